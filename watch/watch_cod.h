#pragma once
// Debug information from a COD file: the line tables, file names, scope
// records and function records, and the compiler record's settings. The
// symbols, identifiers and #defines go into the shared SymbolTables.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "watch_symbols.h"

namespace watch {

struct CodFunction {
  uint16_t symbol = 0;
  uint16_t parent = 0;
  uint32_t start = 0, end = 0;
};

// A source position, list-file line and code address as exchanged by the
// line queries.
struct LinePosition {
  uint32_t fileNo = 0, lineNo = 0, listLine = 0, address = 0;
  uint8_t exact = 0;
};

class CodInfo {
 public:
  // Result codes of the load (1, 2, 3, 4, 0x8000, I/O code x 256).
  uint16_t Load(const std::string& path, uint16_t minVersion, SymbolTables& symbols);
  void ClearIo() { ioA_ = ioB_ = 0; }
  bool Loaded() const { return loaded_; }
  void ClearLoaded() { loaded_ = false; }

  // Kind 1 to 3 line conversions; 1 found, 4 not found.
  uint16_t FindLine(int kind, LinePosition& pos) const;
  // The function record holding an address, or nullptr.
  const CodFunction* FunctionAt(uint32_t address) const;
  const CodFunction* FunctionBySymbol(uint32_t symbol) const;
  const CodFunction* FunctionByName(const SymbolTables& symbols, const std::string& name) const;
  const std::vector<CodFunction>& Functions() const { return functions_; }
  uint32_t ScopeAt(uint32_t fileNo, uint32_t lineNo) const;

  int FileCount() const { return fileCount_; }
  const std::string& FileName(int index) const { return fileNames_[size_t(index) & 0xFF]; }
  uint32_t IoA() const { return ioA_; }
  uint32_t IoB() const { return ioB_; }

 private:
  struct SourceLine {
    uint32_t file, line, address;
  };
  struct ShortRead {};

  const uint8_t* Block(uint32_t number) const;
  void TakeLineBlock(const uint8_t* block, bool withHeader, uint32_t highWord);
  void TakeLongSymbols(const uint8_t* block, SymbolTables& symbols);
  void TakeDebugRecords(const uint8_t* block, SymbolTables& symbols);
  void ApplyCompilerRecord(const uint8_t* block, SymbolTables& symbols);
  void BuildLineMaps();
  void TidyFunctions();
  uint32_t SourceAt(uint32_t address) const;
  uint32_t ListAt(uint32_t address) const;
  bool InMap(uint32_t address) const { return hasMap_ && address <= highest_; }

  std::vector<uint8_t> file_;
  mutable size_t blocksRead_ = 0;
  bool loaded_ = false;
  std::string compilerText_;
  int version_ = 0;
  uint32_t ioA_ = 0, ioB_ = 0;
  std::array<std::string, 256> fileNames_;
  int fileCount_ = 0;
  std::vector<std::vector<std::pair<uint16_t, uint16_t>>> scopes_;  // per file, records from 1
  std::vector<uint32_t> listLines_;  // address, or kNoAddress
  std::vector<SourceLine> sourceLines_;
  std::vector<std::pair<uint32_t, size_t>> fileStart_;
  std::vector<std::pair<uint32_t, uint32_t>> sourceMap_, listMap_;  // address -> 1-based number
  bool hasMap_ = false;
  uint32_t highest_ = 0;
  std::vector<CodFunction> functions_;
};

}  // namespace watch
