#pragma once
// Debug information from the compiler's COFF file: files, functions, line
// numbers, the list-file line table and the function entries of the
// extension block. Symbols, types and #defines go into the SymbolTables.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "coff_dump.h"
#include "watch_cod.h"
#include "watch_symbols.h"

namespace watch {

// Pairs of 32-bit numbers kept in ascending unsigned key order.
class TAddrMap {
 public:
  // True when Key is present (Index its position); else false with Index the
  // position of the last pair below Key (-1 when none).
  bool Find(uint32_t key, int64_t& index) const;
  size_t Count() const { return pairs_.size(); }
  const std::pair<uint32_t, uint32_t>& Get(size_t index) const { return pairs_.at(index); }
  void Set(uint32_t key, uint32_t value);

 private:
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
};

struct CoffFunctionInfo {
  uint32_t symbolIndex = 0;
  bool valid = false;
  std::string name;
  uint32_t start = 0, end = 0;
};

class CoffInfo {
 public:
  // 1 loaded; 0x9000 the reader rejected the file; I/O code x 256.
  uint16_t Load(const std::string& path, SymbolTables& symbols);
  void Clear();
  bool Loaded() const { return coff_ && coff_->Loaded(); }
  bool HasExtension() const { return coff_ && coff_->HasExtension(); }
  const coff::TCoff& Reader() const { return *coff_; }

  size_t FileCount() const { return files_.size(); }
  const std::string& FileName(size_t index) const { return files_[index].first; }
  const std::vector<CoffFunctionInfo>& Functions() const { return functions_; }
  // The innermost function at an address.
  const CoffFunctionInfo* FunctionAt(uint32_t address) const;
  const CoffFunctionInfo* FunctionByName(const SymbolTables& symbols, const std::string& name) const;
  // The function-name list's symbol number for a name (0 when none).
  uint32_t FunctionSymbol(const SymbolTables& symbols, const std::string& name) const;
  // The function entry of the extension for a function symbol, or nullptr.
  const coff::FnInfoEntry* FunctionEntryOf(uint32_t symbolIndex) const;
  const CoffFunctionInfo* FunctionOfEntry(const coff::FnInfoEntry& entry) const;
  uint16_t FindLine(int kind, LinePosition& pos) const;
  uint32_t ScopeAt(const SymbolTables& symbols, uint32_t fileNo, uint32_t lineNo) const;

 private:
  struct LineKey {
    uint32_t fileSymbol;
    uint32_t line;
    coff::LineEntry entry;
  };
  void BuildTables(SymbolTables& symbols);
  bool FileSymbol(uint32_t fileNo, uint32_t& symbol) const;
  bool FileNumber(uint32_t symbol, uint32_t& fileNo) const;
  // Binary search of the line list; Index of the entry or the one before.
  bool FindLineKey(uint32_t fileSymbol, uint32_t line, int64_t& index) const;
  bool LineToAddress(uint32_t fileSymbol, uint32_t line, uint32_t& address, bool& exact) const;
  bool AddressToList(uint32_t address, uint32_t& listLine, bool& exact) const;
  bool ListToAddress(uint32_t listLine, uint32_t& address, bool& exact) const;
  bool AddressToSource(uint32_t address, uint32_t& fileSymbol, uint32_t& line, bool& exact) const;

  std::unique_ptr<coff::TCoff> coff_;
  std::vector<std::pair<std::string, uint32_t>> files_;
  std::vector<CoffFunctionInfo> functions_;
  std::vector<std::pair<uint32_t, std::string>> functionNames_;
  std::vector<LineKey> lines_;
  TAddrMap addressToLine_, addressToList_;
  std::vector<coff::ListLineEntry> listLines_;
};

}  // namespace watch
