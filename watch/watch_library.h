#pragma once
// The state of the watch library and the work behind its fifteen exports:
// one compiled program's debug information (COD or COFF), its symbol
// tables, the current scope and the RAM source of the running call.
#include <cstdint>
#include <string>

#include "watch_cod.h"
#include "watch_coff.h"
#include "watch_eval.h"
#include "watch_output.h"
#include "watch_symbols.h"

namespace watch {

class WatchLibrary {
 public:
  uint16_t LoadCoff(const std::string& fileName);
  uint16_t LoadCod(uint16_t minVersion, const std::string& fileName);
  uint16_t GetFileName(uint16_t index, char* dest);
  uint16_t GetSymbolList(uint16_t fileNo, uint16_t lineNo, uint8_t flags, char* buffer, uint16_t size);
  uint16_t Evaluate(uint16_t fileNo, uint16_t lineNo, const std::string& expr, char* output, uint16_t outputSize,
                    uint32_t flags);
  uint16_t AddDefine(const std::string& name, const std::string& value, char* out);
  uint16_t InterpretStack(uint32_t codeAddress, uint8_t count, const uint32_t* stack, char* output,
                          uint16_t outputSize);
  uint16_t FindFunction(uint32_t address, uint32_t* endAddress, char* name, char* info);
  uint16_t FindLine(uint8_t kind, uint32_t* fileNo, uint32_t* lineNo, uint32_t* listLine, uint32_t* address,
                    uint8_t* exact);
  uint16_t DebuggerIo(uint32_t* locationA, uint32_t* locationB) const;
  uint16_t GetFunctionAddr(const std::string& name, uint32_t* address);
  uint16_t GetFunctionParameters(const std::string& name, char* buffer, uint16_t size);
  uint16_t GetFunctionReturnType(const std::string& name);

  // The RAM source of the next evaluation or stack call.
  RamSource& Ram() { return ram_; }
  SymbolTables& Symbols() { return symbols_; }

  // Return-type code of a COD function record (1 int8 ... 8 other).
  int ReturnTypeCode(const std::string& name) const;

 private:
  bool SomethingLoaded() const { return cod_.Loaded() || coff_.Loaded(); }
  void SetScopeFromPosition(uint32_t fileNo, uint32_t lineNo);
  // Writes "name(values of the parameters)" for a function symbol.
  void WriteCall(uint32_t functionSymbol);
  void WriteCodStackEntry(uint32_t address);
  void WriteCodFunction(const CodFunction& f, int depth);
  void WriteCoffStackEntry(uint32_t address);
  void WriteCoffFunction(const CoffFunctionInfo& f, int depth);
  // The function a copy expanded in line or a routine entered by a jump
  // goes back to. The debug files name the outermost function as the
  // parent of every copy; the copies between are those whose code holds
  // the copy's and that have the same parent.
  const CodFunction* CodCaller(const CodFunction& f) const;
  const CoffFunctionInfo* CoffCaller(const CoffFunctionInfo& f, const coff::FnInfoEntry& entry) const;

  bool coffMode_ = false;
  CodInfo cod_;
  CoffInfo coff_;
  SymbolTables symbols_;
  RamSource ram_;
  OutputText out_;
};

}  // namespace watch
