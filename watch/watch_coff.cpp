/*
 * Turns a parsed COFF file into sorted lookup tables and answers queries about source lines,
 * list-file lines, addresses, functions and scopes from them. Load drops the old state, lets the
 * COFF reader parse the file and then has BuildTables fill both the shared SymbolTables and the
 * lists held here. The line queries are binary searches, so they depend on the sort orders
 * BuildTables sets up. Callers name a source file by its index in files_, while the line entries
 * name it by a symbol number; FindLine and ScopeAt translate between the two.
 */
#include "watch_coff.h"

#include <algorithm>

#include "function_ranges.h"
#include "platform/text.h"

namespace watch {

using coff::C_DEFINE;
using coff::CoffIoError;
using coff::FnInfoEntry;
using coff::LineEntry;
using coff::ListLineEntry;
using coff::SymbolDumpRecord;
using coff::SymbolRecord;
using coff::TCoff;
using coff::TCoffError;
using coff::TCoffExt;
using coff::kAuxEobf;
using coff::kAuxFile;
using coff::kAuxFunction;
using coff::kPrimary;

// The signed 64-bit bounds let high reach -1, which covers an empty list and a key below the
// first. With keys 10, 20, 30 and key 25 the search ends at low = 2, so index is 1, the pair with
// key 20.
bool TAddrMap::Find(uint32_t key, int64_t& index) const {
  int64_t low = 0, high = int64_t(pairs_.size()) - 1;
  while (high >= low) {
    int64_t middle = (low + high) / 2;
    uint32_t k = pairs_[size_t(middle)].first;
    if (k == key) {
      index = middle;
      return true;
    }
    if (key < k) high = middle - 1;
    else low = middle + 1;
  }
  index = low - 1;
  return false;
}

// A miss leaves index on the last smaller key, so inserting one place later keeps the order Find
// needs. A repeated key has its value replaced: the last write wins.
void TAddrMap::Set(uint32_t key, uint32_t value) {
  int64_t index;
  if (Find(key, index)) {
    pairs_[size_t(index)].second = value;
    return;
  }
  pairs_.insert(pairs_.begin() + (index + 1), {key, value});
}

void CoffInfo::Clear() {
  coff_.reset();
  files_.clear();
  functions_.clear();
  functionNames_.clear();
  lines_.clear();
  addressToLine_ = TAddrMap();
  addressToList_ = TAddrMap();
  listLines_.clear();
}

// Both failure paths clear this object again, so no half-built tables stay behind; the
// SymbolTables are left as BuildTables had them at that point. An I/O code keeps its low byte,
// moved to the high byte: code 2 returns 512.
uint16_t CoffInfo::Load(const std::string& path, SymbolTables& symbols) {
  Clear();
  coff_ = std::make_unique<TCoff>();
  try {
    coff_->LoadFile(path);
    BuildTables(symbols);
    return 1;
  } catch (const TCoffError&) {
    Clear();
    return 0x9000;
  } catch (const CoffIoError& e) {
    Clear();
    return uint16_t((e.Code() & 0xFF) * 256);
  }
}

void CoffInfo::BuildTables(SymbolTables& symbols) {
  const TCoff& c = *coff_;
  symbols.ResetSymbols();
  symbols.ResetIdentifiers();
  const TCoffExt* ext = c.Extension();
  // Without a ".vixptr" symbol the pointer size is not given: 8 bits then.
  uint8_t pointerBits = ext && ext->pointerSize > 0 && ext->pointerSize <= 32 ? uint8_t(ext->pointerSize) : 8;
  if (ext) symbols.ApplyCompilerSettings(ext->caseSensitive ? 1 : 0, pointerBits, ext->family);
  else symbols.ApplyCompilerSettings(1, 8, 1);

  if (ext) {
    // A function's symbol number is its position in the dump counted from kFirstSymbol, so the
    // entries have to be added in dump order, without gaps, for these numbers to match.
    for (size_t i = 0; i < ext->SymbolDump().size(); ++i) {
      const SymbolDumpRecord& r = ext->SymbolDump()[i];
      if (r.entry[14] == kKindFunction) functionNames_.push_back({uint32_t(kFirstSymbol + i), r.name});
      symbols.AddSymbolName(symbols.AddIdentifier(r.name));
      symbols.AddSymbolEntry(r.entry.data());
    }
  }

  // Holds indexes into functions_, not pointers, because push_back can move the elements.
  std::vector<size_t> awaitingEnd;  // functions still looking for their ".ef"
  for (size_t i = 0; i < c.SymbolCount(); ++i) {
    const SymbolRecord& s = c.Symbol(int64_t(i));
    // An auxiliary record directly follows the symbol it describes, so i - 1 is the owning symbol.
    // For a file that number is the key its line entries use.
    if (s.kind == kAuxFile) {
      std::string name = c.StringAt(s.AuxU32(0));
      bool known = std::any_of(files_.begin(), files_.end(),
                               [&](const auto& f) { return plat::EqualsIgnoreCase(f.first, name); });
      if (!known) files_.push_back({name, uint32_t(i - 1)});
    } else if (s.kind == kAuxFunction) {
      CoffFunctionInfo info;
      info.symbolIndex = uint32_t(i - 1);
      const SymbolRecord& f = c.Symbol(int64_t(i - 1));
      info.name = c.SymbolName(f);
      info.start = f.Value();
      awaitingEnd.push_back(functions_.size());
      functions_.push_back(info);
    } else if (s.kind == kAuxEobf && c.SymbolName(c.Symbol(int64_t(i - 1))) == ".ef") {
      // One ".ef" gives its address to all functions still waiting. A function that never meets
      // one keeps valid = false and is passed over by the address and name lookups.
      for (size_t f : awaitingEnd) {
        functions_[f].end = c.Symbol(int64_t(i - 1)).Value();
        functions_[f].valid = true;
      }
      awaitingEnd.clear();
    } else if (s.kind == kPrimary && s.StorageClass() == C_DEFINE && ext) {
      symbols.AddDefine(c.SymbolName(s) + " " + c.StringAt(s.Value()));
    }
  }

  // Builds lines_ in order of file symbol, then line. When a line has several code ranges the
  // lowest address is kept: entries at 0x40 and 0x22 for one line leave 0x22.
  for (size_t s = 0; s < c.SectionCount(); ++s) {
    for (const LineEntry& e : c.Section(int64_t(s)).lines) {
      int64_t index;
      if (FindLineKey(e.l_srcndx, e.l_lnno, index)) {
        if (e.l_paddr < lines_[size_t(index)].entry.l_paddr) lines_[size_t(index)].entry = e;
      } else {
        lines_.insert(lines_.begin() + (index + 1), {e.l_srcndx, e.l_lnno, e});
      }
    }
  }
  if (ext) {
    listLines_ = ext->ListLines();
    // This sort has to come before addressToList_ is filled, since that map stores positions in
    // listLines_. Being stable, it keeps entries with equal line numbers in file order, and
    // ListToAddress takes the first of them.
    std::stable_sort(listLines_.begin(), listLines_.end(),
                     [](const ListLineEntry& a, const ListLineEntry& b) { return a.l_lstlnno < b.l_lstlnno; });
  }
  for (size_t s = 0; s < c.SectionCount(); ++s) {
    const auto& lines = c.Section(int64_t(s)).lines;
    // The value packs the section into the top 8 bits and the line index into the low 24, so
    // section 2, entry 5 becomes 0x02000005. The loop limits keep both parts within their bits;
    // AddressToSource unpacks them.
    for (size_t j = 0; j < lines.size() && s < 256 && j < (1u << 24); ++j)
      addressToLine_.Set(lines[j].l_paddr, uint32_t(s << 24 | j));
  }
  for (size_t i = 0; i < listLines_.size(); ++i) addressToList_.Set(listLines_[i].l_paddr, uint32_t(i));
}

// On a miss the entry before may belong to another file, or be -1, so callers have to check
// fileSymbol themselves.
bool CoffInfo::FindLineKey(uint32_t fileSymbol, uint32_t line, int64_t& index) const {
  int64_t low = 0, high = int64_t(lines_.size()) - 1;
  while (high >= low) {
    int64_t middle = (low + high) / 2;
    const LineKey& k = lines_[size_t(middle)];
    if (k.fileSymbol == fileSymbol && k.line == line) {
      index = middle;
      return true;
    }
    bool before = fileSymbol != k.fileSymbol ? fileSymbol < k.fileSymbol : line < k.line;
    if (before) high = middle - 1;
    else low = middle + 1;
  }
  index = low - 1;
  return false;
}

const CoffFunctionInfo* CoffInfo::FunctionAt(uint32_t address) const {
  return LeastCodeHolding(functions_, address, address, [](const CoffFunctionInfo& f) { return f.valid; });
}

const CoffFunctionInfo* CoffInfo::FunctionByName(const SymbolTables& symbols, const std::string& name) const {
  for (const CoffFunctionInfo& f : functions_)
    if (f.valid && symbols.Equal(f.name, name)) return &f;
  return nullptr;
}

uint32_t CoffInfo::FunctionSymbol(const SymbolTables& symbols, const std::string& name) const {
  for (const auto& f : functionNames_)
    if (symbols.Equal(f.second, name)) return f.first;
  return 0;
}

const FnInfoEntry* CoffInfo::FunctionEntryOf(uint32_t symbolIndex) const {
  if (!HasExtension()) return nullptr;
  for (const FnInfoEntry& e : coff_->Extension()->FunctionEntries())
    if (e.f_symndx == symbolIndex) return &e;
  return nullptr;
}

// Goes from the entry to its parent entry and matches that one's symbol number. The extension
// block is used without a check, so a file that has one must be loaded.
const CoffFunctionInfo* CoffInfo::FunctionOfEntry(const FnInfoEntry& entry) const {
  const FnInfoEntry& parent = coff_->Extension()->FunctionEntry(int64_t(entry.f_parentfn));
  for (const CoffFunctionInfo& f : functions_)
    if (f.symbolIndex == parent.f_symndx) return &f;
  return nullptr;
}

bool CoffInfo::FileSymbol(uint32_t fileNo, uint32_t& symbol) const {
  if (fileNo >= files_.size()) return false;
  symbol = files_[fileNo].second;
  return true;
}

bool CoffInfo::FileNumber(uint32_t symbol, uint32_t& fileNo) const {
  for (size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].second == symbol) {
      fileNo = uint32_t(i);
      return true;
    }
  }
  return false;
}

bool CoffInfo::LineToAddress(uint32_t fileSymbol, uint32_t line, uint32_t& address, bool& exact) const {
  int64_t index;
  exact = FindLineKey(fileSymbol, line, index);
  if (!exact) {
    ++index;
    if (size_t(index) >= lines_.size() || lines_[size_t(index)].fileSymbol != fileSymbol) return false;
  }
  address = lines_[size_t(index)].entry.l_paddr;
  return true;
}

// Rounds up: an address between two entries takes the list line of the next higher one, and an
// address past the last entry fails.
bool CoffInfo::AddressToList(uint32_t address, uint32_t& listLine, bool& exact) const {
  if (!HasExtension()) return false;
  int64_t index;
  exact = addressToList_.Find(address, index);
  if (!exact) {
    ++index;
    if (size_t(index) >= addressToList_.Count()) return false;
  }
  listLine = listLines_[addressToList_.Get(size_t(index)).second].l_lstlnno;
  return true;
}

bool CoffInfo::ListToAddress(uint32_t listLine, uint32_t& address, bool& exact) const {
  if (!HasExtension()) return false;
  auto it = std::lower_bound(listLines_.begin(), listLines_.end(), listLine,
                             [](const ListLineEntry& e, uint32_t key) { return e.l_lstlnno < key; });
  if (it == listLines_.end()) return false;
  exact = it->l_lstlnno == listLine;
  address = it->l_paddr;
  return true;
}

// Rounds down, unlike AddressToList, because a source line's code runs on from its first address.
// With entries at 0x10 and 0x18, address 0x14 belongs to the line at 0x10.
bool CoffInfo::AddressToSource(uint32_t address, uint32_t& fileSymbol, uint32_t& line, bool& exact) const {
  int64_t index;
  exact = addressToLine_.Find(address, index);
  // Index -1 means the address lies below the first line entry.
  if (index < 0) return false;
  uint32_t value = addressToLine_.Get(size_t(index)).second;
  const LineEntry& e = coff_->Section(value >> 24).lines.at(value & 0xFFFFFF);
  fileSymbol = e.l_srcndx;
  line = e.l_lnno;
  return true;
}

// Kind 1 starts from a source line, 2 from a list line, 3 from an address, and the other fields
// are filled in. The work is done on a copy, so pos is unchanged when 4 is returned.
uint16_t CoffInfo::FindLine(int kind, LinePosition& pos) const {
  LinePosition out = pos;
  bool exact = false, listExact = true;
  uint32_t fileSymbol = 0;
  if (kind == 1) {
    if (!FileSymbol(pos.fileNo, fileSymbol)) return 4;
    if (!LineToAddress(fileSymbol, pos.lineNo, out.address, exact)) return 4;
    if (HasExtension() && !AddressToList(out.address, out.listLine, listExact)) return 4;
  } else if (kind == 2) {
    if (!HasExtension() || !ListToAddress(pos.listLine, out.address, exact)) return 4;
    // For kind 2, exact tells whether the list line itself was found; the precision of the source
    // step is dropped.
    bool sourceExact;
    if (!AddressToSource(out.address, fileSymbol, out.lineNo, sourceExact)) return 4;
    if (!FileNumber(fileSymbol, out.fileNo)) return 4;
  } else if (kind == 3) {
    if (!AddressToSource(pos.address, fileSymbol, out.lineNo, exact)) return 4;
    if (!FileNumber(fileSymbol, out.fileNo)) return 4;
    if (HasExtension() && !AddressToList(pos.address, out.listLine, listExact)) return 4;
    exact = exact && listExact;
  } else {
    return 4;
  }
  out.exact = exact;
  pos = out;
  return 1;
}

uint32_t CoffInfo::ScopeAt(const SymbolTables& symbols, uint32_t fileNo, uint32_t lineNo) const {
  uint32_t fileSymbol;
  if (!FileSymbol(fileNo, fileSymbol)) return 0;
  int64_t index;
  // A line without an entry takes the entry before it, so a blank or comment line inside a
  // function gets the scope of the code above it. The checks below reject an entry of another
  // file.
  if (!FindLineKey(fileSymbol, lineNo, index) && index < 0) return 0;
  const LineKey& k = lines_[size_t(index)];
  if (k.fileSymbol != fileSymbol || !(k.entry.l_flags & 1)) return 0;
  if (k.entry.l_fcnndx >= coff_->SymbolCount()) return 0;
  std::string name = coff_->SymbolName(coff_->Symbol(k.entry.l_fcnndx));
  return FunctionSymbol(symbols, name);
}

}  // namespace watch
