#pragma once
// The whole-file COFF reader: strings, symbols with the kind of their
// auxiliary entries, sections with raw data, line numbers and relocations,
// and this compiler's extension block (TCoffExt). Every count and offset is
// checked against the file before anything is allocated for it.
#include <memory>
#include <utility>

#include "coff_dump_base.h"

namespace coff {

class TCoff;

// One section: its header, raw data, line numbers and relocation entries.
struct tSectionInfo {
  SectionHeader header;
  std::vector<uint8_t> data;
  std::vector<LineEntry> lines;
  std::vector<RelocEntry> relocs;
};

// One record of the compiler's symbol dump that follows the extension
// tables: the identifier's name and its 19-byte symbol entry.
struct SymbolDumpRecord {
  std::string name;
  std::array<uint8_t, 19> entry{};
};

// The extension block: compiler settings from the setting symbols, the
// list-file line table, the function-information table and the symbol dump.
class TCoffExt {
 public:
  explicit TCoffExt(const TCoff& owner) : owner_(owner) {}

  int32_t pointerSize = -1;
  bool caseSensitive = false;
  int32_t shortWidth = 1, intWidth = 8, longWidth = 16;
  int32_t family = 1;
  int64_t headerOffset = -1;

  // Reads the header and tables from the file bytes (nothing when the
  // header offset was not given).
  void ReadBlock(const std::vector<uint8_t>& file);
  void Dump(std::ostream& out) const;

  bool HeaderRead() const { return header_.f_magic == kExtMagic; }
  const ExtHeader& Header() const { return header_; }
  const std::string& ListFileName() const { return listFileName_; }
  const std::vector<ListLineEntry>& ListLines() const { return listLines_; }
  size_t ListLineCount() const { return listLines_.size(); }
  size_t FunctionEntryCount() const { return fnInfos_.size(); }
  // Throws TCoffError "Error: Function entry #i is out of range".
  const FnInfoEntry& FunctionEntry(int64_t index) const;
  const std::vector<FnInfoEntry>& FunctionEntries() const { return fnInfos_; }
  const std::vector<SymbolDumpRecord>& SymbolDump() const { return symbolDump_; }

 private:
  void ReadSymbolDump(const std::vector<uint8_t>& file, uint64_t offset);

  const TCoff& owner_;
  ExtHeader header_;
  std::string listFileName_;
  std::vector<ListLineEntry> listLines_;
  std::vector<FnInfoEntry> fnInfos_;
  std::vector<SymbolDumpRecord> symbolDump_;
};

class TCoff : public TCoffBase {
 public:
  TCoff();
  ~TCoff() override;

  int LoadFile(const std::string& fileName) override;
  void DumpHeaders(std::ostream& out) const override;

  bool HasExtension() const { return ext_ != nullptr; }
  const TCoffExt* Extension() const { return ext_.get(); }

  // The text at a string-table offset, or "Wrong reference to symbol
  // table:" and the offset when no string starts there (counted).
  std::string StringAt(uint32_t offset) const;
  unsigned WrongReferences() const { return wrongReferences_; }
  const std::string& StringByIndex(int64_t index) const;
  size_t StringCount() const { return strings_.size(); }
  uint32_t AddString(const std::string& text);

  // The text of an 8-byte name field: inline, or through the string table
  // when its first four bytes are 0.
  std::string FieldName(const uint8_t* nameField) const;
  std::string SymbolName(const SymbolRecord& entry) const { return FieldName(entry.NameField()); }
  const SymbolRecord& Symbol(int64_t index) const;
  // A linker moves symbols and patches sections in place; both throw
  // TCoffError for an index out of range, as their read-only forms do.
  SymbolRecord& MutableSymbol(int64_t index);
  size_t SymbolCount() const { return symbols_.size(); }

  const tSectionInfo& Section(int64_t index) const;
  tSectionInfo& MutableSection(int64_t index);
  size_t SectionCount() const { return sections_.size(); }

  // Stores a name into an 8-byte name field: inline up to 7 characters,
  // else through the string table.
  void SetName(uint8_t* nameField, const std::string& text);

 protected:
  int ReadHeaders() override;

 private:
  void Clear();
  void ReadStrings();
  void ReadSymbols();
  void ReadSections();
  void NoteExtensionSymbol(const SymbolRecord& entry);
  uint8_t AuxKindFor(const SymbolRecord& owner) const;
  TCoffExt& Ext();
  void DumpSymbol(std::ostream& out, const SymbolRecord& entry) const;

  std::vector<std::pair<uint32_t, std::string>> strings_;
  mutable unsigned wrongReferences_ = 0;
  std::vector<SymbolRecord> symbols_;
  std::vector<tSectionInfo> sections_;
  std::unique_ptr<TCoffExt> ext_;
};

}  // namespace coff
