/*
 * Reads a COD debug file into tables and answers line, function and scope queries from them. Load
 * follows the chain of 512-byte directory blocks and hands the block ranges found there to the
 * Take methods, which fill this object's tables and the caller's SymbolTables. After the chain,
 * BuildLineMaps and TidyFunctions sort the tables, and the queries rely on that order. The file's
 * bytes are dropped when a load ends, so queries use the tables alone. Positions in the line maps
 * count from 1, which leaves 0 to mean no line.
 */
#include "watch_cod.h"

#include <algorithm>
#include <map>
#include <set>

#include "coff_dump_base.h"

namespace watch {

namespace {

constexpr size_t kBlockSize = 512;
// Marks a list line without code. Such a line still takes a slot in listLines_, because the index
// plus 1 is the list line number.
constexpr uint32_t kNoAddress = 0xFFFFFFFF;
// Function entries beyond this count are dropped without an error.
constexpr size_t kMaxFunctions = 1000;
constexpr size_t kMaxScopeRecords = 127;
// Nine characters including the last space; the version digit follows at index 9.
constexpr char kCompilerName[] = "VIX Inc. ";

// Low byte first: the bytes 34 12 give 0x1234.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (uint32_t(U16(p + 2)) << 16); }

// Directory fields.
constexpr size_t kDirLineFirst = 434, kDirLineLast = 436, kDirHighWord = 439, kDirNext = 441,
                 kDirLongFirst = 462, kDirLongLast = 464, kDirDebugFirst = 466, kDirDebugLast = 468;

}  // namespace

// The pointer leads into file_ and is good until file_ is cleared. A file of 20 blocks allows 4 *
// 20 + 64 = 144 reads per load; the next one throws.
const uint8_t* CodInfo::Block(uint32_t number) const {
  // A sound file is read about once; block ranges of a damaged directory
  // chain could make the load run for hours.
  if (++blocksRead_ > 4 * (file_.size() / kBlockSize) + 64) throw ShortRead{};
  // Computed in 64 bits so that a large block number cannot wrap round to a valid offset.
  uint64_t offset = uint64_t(number) * kBlockSize;
  if (offset + kBlockSize > file_.size()) throw ShortRead{};
  return file_.data() + offset;
}

// Returns 1 for a loaded program, 2 when the compiler name does not match, 3 when the version is
// below minVersion, 4 when minVersion is 0, 0x8000 for a damaged file, or a read error in the high
// byte. The object counts as loaded with result 1 alone, though the tables are also filled for 2,
// 3 and 4.
uint16_t CodInfo::Load(const std::string& path, uint16_t minVersion, SymbolTables& symbols) {
  loaded_ = false;
  ioA_ = ioB_ = 0;
  symbols.ResetSymbols();
  functions_.clear();
  try {
    file_ = coff::ReadWholeFile(path);
  } catch (const coff::CoffIoError& e) {
    // Error code 2 becomes 0x0200, which keeps read errors apart from the small results 1 to 4.
    return uint16_t((e.Code() & 0xFF) * 256);
  }
  uint16_t result = 0x8000;
  blocksRead_ = 0;
  symbols.ResetIdentifiers();
  fileCount_ = 0;
  fileNames_.fill("");
  scopes_.assign(256, {});
  listLines_.clear();
  sourceLines_.clear();
  fileStart_.clear();
  sourceMap_.clear();
  listMap_.clear();
  hasMap_ = false;
  highest_ = 0;
  compilerText_.clear();
  version_ = 0;
  try {
    std::set<uint32_t> visited;  // a damaged chain of directories may loop
    for (uint32_t dir = 0, index = 0; visited.insert(dir).second; ++index) {
      const uint8_t* d = Block(dir);
      // Supplies the upper 16 address bits for this directory's line entries: 1 with an entry of
      // 0x2345 gives 0x12345. The first directory uses 0.
      uint32_t highWord = index == 0 ? 0 : U16(d + kDirHighWord);
      if (uint16_t first = U16(d + kDirLineFirst)) {
        // `b` is wider than the 16-bit block numbers, so a last block of 0xFFFF still ends the
        // loop. The first block of the range alone has a header entry.
        for (uint32_t b = first; b <= U16(d + kDirLineLast); ++b) TakeLineBlock(Block(b), b == first, highWord);
      }
      uint16_t debugFirst = U16(d + kDirDebugFirst);
      // The compiler's settings must reach `symbols` before names are added below; names that come
      // without them raise WatchError.
      if (debugFirst) ApplyCompilerRecord(Block(debugFirst), symbols);
      if (uint16_t first = U16(d + kDirLongFirst); first && index == 0) {
        for (uint32_t b = first; b <= U16(d + kDirLongLast); ++b) TakeLongSymbols(Block(b), symbols);
      }
      if (debugFirst) {
        for (uint32_t b = debugFirst; b <= U16(d + kDirDebugLast); ++b) TakeDebugRecords(Block(b), symbols);
      }
      // Judged again for each directory, so the last one decides. compilerText_ keeps its value
      // between directories, so one compiler record is enough for the chain.
      if (compilerText_.compare(0, 9, kCompilerName) != 0) {
        result = 2;
      } else if (minVersion != 0 && version_ >= minVersion) {
        result = 1;
      } else {
        result = minVersion == 0 ? 4 : 3;
      }
      dir = U16(d + kDirNext);
      if (dir == 0) break;
    }
  } catch (const ShortRead&) {
    // A truncated file is no loaded program, whatever its first directory said.
    file_.clear();
    return 0x8000;
  } catch (const WatchError&) {
    // Names met before any compiler record: no file of our compiler.
    file_.clear();
    // With the compiler name already seen, the file is ours but damaged; without it, it counts as
    // foreign.
    return compilerText_.compare(0, 9, kCompilerName) == 0 ? 0x8000 : 2;
  }
  file_.clear();
  file_.shrink_to_fit();
  BuildLineMaps();
  TidyFunctions();
  loaded_ = result == 1;
  return result;
}

// Looks at the first record of the block: type at byte 4, text length at byte 5, text from byte 6.
// Other record types are ignored.
void CodInfo::ApplyCompilerRecord(const uint8_t* block, SymbolTables& symbols) {
  if (block[0] == 0 || block[4] != 'C') return;
  size_t n = block[5];
  // Cuts a length that runs past the block to the 506 bytes left after the record's head.
  if (6 + n > kBlockSize) n = kBlockSize - 6;
  std::string text(reinterpret_cast<const char*>(block + 6), n);
  version_ = text.size() >= 10 ? text[9] - '0' : 0;
  // The settings after "VIX Inc. n ": nine bytes from format 2 on, five
  // before; the I/O locations A and B follow them.
  const size_t settings_size = version_ >= 2 ? 9 : 5;
  if (text.size() > 10) {
    // Settings start at index 11, after the name, the digit and one separator. Bytes missing from
    // a short text read as 0.
    uint8_t settings[2] = {};
    for (size_t i = 0; i < 2 && 11 + i < text.size(); ++i) settings[i] = uint8_t(text[11 + i]);
    symbols.ApplyCompilerSettings(settings[0], settings[1], 1);
  }
  auto location = [&](size_t at) {
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < 4 && at + i < text.size(); ++i) bytes[i] = uint8_t(text[at + i]);
    return U32(bytes);
  };
  // For version 2 the settings fill 11 to 19, so A is at 20 to 23 and B at 24 to 27. A location
  // with no bytes in the text keeps its earlier value.
  const size_t io_at = 11 + settings_size;
  if (text.size() > io_at) ioA_ = location(io_at);
  if (text.size() > io_at + 4) ioB_ = location(io_at + 4);
  compilerText_ = text.substr(0, 9);
}

void CodInfo::TakeLineBlock(const uint8_t* block, bool withHeader, uint32_t highWord) {
  // 85 entries of 6 bytes fill 510 of the 512 bytes.
  for (int i = 0; i < 85; ++i) {
    const uint8_t* e = block + 6 * i;
    if (withHeader && i == 0) {
      // The header gives the number of list lines without code that come first. With 3 of them,
      // the next list line added is number 4.
      listLines_.insert(listLines_.end(), e[4], kNoAddress);
      continue;
    }
    uint8_t flags = e[1];
    uint16_t line = U16(e + 2);
    uint32_t address = (highWord << 16) | U16(e + 4);
    if (line == 0 || (flags & 0x06) == 0x06) continue;
    // Flag 0x02 means a list line without an address, and 0x04 an address without a list line; the
    // latter still counts towards highest_.
    if (!(flags & 0x04)) listLines_.push_back(flags & 0x02 ? kNoAddress : address);
    if (!(flags & 0x02)) {
      highest_ = hasMap_ ? std::max(highest_, address) : address;
      hasMap_ = true;
    }
    if ((flags & 0x80) && !(flags & 0x06)) sourceLines_.push_back({e[0], line, address});
  }
}

// A record is a length byte, the name and 6 further bytes that are skipped, so a 3-letter name
// moves on by 10. A zero length or a name running past the block ends the scan.
void CodInfo::TakeLongSymbols(const uint8_t* block, SymbolTables& symbols) {
  for (size_t at = 0; at < kBlockSize && block[at] != 0;) {
    size_t n = block[at];
    if (at + 1 + n > kBlockSize) break;
    std::string name(reinterpret_cast<const char*>(block + at + 1), n);
    if (name.size() >= 2 && name[0] == '?' && name[1] != '?') name.erase(0, 1);
    symbols.AddSymbolName(symbols.AddIdentifier(name));
    at += n + 7;
  }
}

void CodInfo::TakeDebugRecords(const uint8_t* block, SymbolTables& symbols) {
  for (size_t at = 0; at + 6 <= kBlockSize && block[at] != 0;) {
    const uint8_t* r = block + at;
    size_t n = r[5];
    if (at + 6 + n > kBlockSize) break;
    // Moves on before the type test, so that `continue` goes to the next record instead of
    // repeating this one.
    at += n + 6;
    if (r[4] != 'C') continue;
    // High byte first, unlike U16. The high byte selects the kind of record and the low byte often
    // a file: 0x0203 holds scope records of file 3.
    uint16_t code = uint16_t((r[2] << 8) | r[3]);
    const uint8_t* text = r + 6;
    uint8_t high = code >> 8, low = code & 0xFF;
    if (code == 0x0001) {
      ApplyCompilerRecord(block, symbols);
    } else if (high == 1) {
      fileNames_[low] = std::string(reinterpret_cast<const char*>(text), n);
      // Takes the number of the latest name record. FindLine and ScopeAt refuse file numbers above
      // it.
      fileCount_ = low;
    } else if (high == 2) {
      for (size_t i = 0; i + 4 <= n; i += 4)
        if (scopes_[low].size() < kMaxScopeRecords) scopes_[low].push_back({U16(text + i), U16(text + i + 2)});
    } else if (high == 3) {
      for (size_t i = 0; i + kSymbolEntrySize <= n; i += kSymbolEntrySize) symbols.AddSymbolEntry(text + i);
    } else if (high == 4) {
      symbols.AddDefine(std::string(reinterpret_cast<const char*>(text), n));
    } else if (code == 0x0500) {
      // Code 0x0500 has 8-byte entries with 16-bit addresses, other 5xx codes 12-byte entries with
      // 32-bit ones, so this exact code must be tested first.
      for (size_t i = 0; i + 8 <= n && functions_.size() < kMaxFunctions; i += 8)
        functions_.push_back({U16(text + i), U16(text + i + 2), U16(text + i + 4), U16(text + i + 6)});
    } else if (high == 5) {
      for (size_t i = 0; i + 12 <= n && functions_.size() < kMaxFunctions; i += 12)
        functions_.push_back({U16(text + i), U16(text + i + 2), U32(text + i + 4), U32(text + i + 8)});
    }
  }
}

void CodInfo::BuildLineMaps() {
  // Must come before the maps are built, since they store positions in the sorted table.
  std::stable_sort(sourceLines_.begin(), sourceLines_.end(), [](const SourceLine& a, const SourceLine& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  for (size_t i = 0; i < sourceLines_.size(); ++i)
    if (i == 0 || sourceLines_[i].file != sourceLines_[i - 1].file) fileStart_.push_back({sourceLines_[i].file, i});
  std::map<uint32_t, uint32_t> source, list;
  for (size_t j = 0; j < sourceLines_.size(); ++j) source[sourceLines_[j].address] = uint32_t(j + 1);
  for (size_t p = 0; p < listLines_.size(); ++p)
    if (listLines_[p] != kNoAddress) list[listLines_[p]] = uint32_t(p + 1);
  sourceMap_.assign(source.begin(), source.end());
  listMap_.assign(list.begin(), list.end());
}

void CodInfo::TidyFunctions() {
  // A flagged function whose end lies before its start has no code; it is moved to 0xFFFF before
  // the sort, so that it is ordered by its new start.
  for (CodFunction& f : functions_)
    if ((f.parent & 0x8000) && f.end < f.start) f.start = f.end = 0xFFFF;
  std::stable_sort(functions_.begin(), functions_.end(),
                   [](const CodFunction& a, const CodFunction& b) { return a.start < b.start; });
}

// Gives the value of the last entry at or below `address`: with entries at 0x10 and 0x20, 0x1F
// finds the first and 0x0F gives 0. The map must be sorted by address.
static uint32_t Lookup(const std::vector<std::pair<uint32_t, uint32_t>>& map, uint32_t address) {
  auto it = std::upper_bound(map.begin(), map.end(), address,
                             [](uint32_t a, const std::pair<uint32_t, uint32_t>& e) { return a < e.first; });
  return it == map.begin() ? 0 : std::prev(it)->second;
}

// Lookup has no upper limit and would give its last entry to an address however high, so InMap is
// asked first.
uint32_t CodInfo::SourceAt(uint32_t address) const { return InMap(address) ? Lookup(sourceMap_, address) : 0; }
uint32_t CodInfo::ListAt(uint32_t address) const { return InMap(address) ? Lookup(listMap_, address) : 0; }

// `kind` names the known part of `pos`: 1 file and line, 2 list line, 3 address. The rest is
// filled in. Returns 1 when found, 4 when not, with the unknown parts zeroed, and 0 for another
// kind, leaving `pos` alone.
uint16_t CodInfo::FindLine(int kind, LinePosition& pos) const {
  auto notFound = [&]() -> uint16_t {
    if (kind == 1) pos.listLine = pos.address = 0;
    if (kind == 2) pos.fileNo = pos.lineNo = pos.address = 0;
    if (kind == 3) pos.fileNo = pos.lineNo = pos.listLine = 0;
    pos.exact = 0;
    return 4;
  };
  auto setSource = [&](uint32_t address) {
    uint32_t j = SourceAt(address);
    pos.fileNo = j ? sourceLines_[j - 1].file : 0;
    pos.lineNo = j ? sourceLines_[j - 1].line : 1;
    return j != 0;
  };
  if (kind == 1) {
    if (pos.fileNo > uint32_t(fileCount_)) return notFound();
    auto start = std::find_if(fileStart_.begin(), fileStart_.end(), [&](const auto& f) { return f.first == pos.fileNo; });
    if (start == fileStart_.end()) return notFound();
    for (size_t i = start->second; i < sourceLines_.size() && sourceLines_[i].file == pos.fileNo; ++i) {
      // Takes the first line with code at or after the wanted one: with code on 10 and 14, asking
      // for 11 gives 14 and exact 0. Past the file's last such line nothing is found.
      if (sourceLines_[i].line < pos.lineNo) continue;
      pos.exact = sourceLines_[i].line == pos.lineNo;
      pos.address = sourceLines_[i].address;
      pos.listLine = ListAt(pos.address);
      return 1;
    }
    return notFound();
  }
  if (kind == 2) {
    if (pos.listLine < 1 || pos.listLine > listLines_.size()) return notFound();
    pos.exact = 1;
    size_t p = pos.listLine - 1;
    if (listLines_[p] != kNoAddress) {
      pos.address = listLines_[p];
    } else {
      // A list line without code takes the address of the next one that has code, and is then not
      // exact.
      while (++p < listLines_.size() && listLines_[p] == kNoAddress) {}
      if (p < listLines_.size()) {
        pos.address = listLines_[p];
        pos.exact = 0;
      }
    }
    setSource(pos.address);
    return 1;
  }
  if (kind == 3) {
    if (!InMap(pos.address)) return notFound();
    pos.listLine = ListAt(pos.address);
    pos.exact = setSource(pos.address);
    return 1;
  }
  return 0;
}

// A flagged function that holds the address wins over one starting before it. With one at 0x100 to
// 0x1FF and a flagged one at 0x120 to 0x12F, 0x125 gives the second and 0x130 the first. The
// pointer is good until the next Load.
const CodFunction* CodInfo::FunctionAt(uint32_t address) const {
  for (size_t i = 0; i < functions_.size(); ++i) {
    const CodFunction& f = functions_[i];
    if (f.start > address) break;
    if (address > f.end) continue;
    bool inner = false;
    for (size_t j = i + 1; j < functions_.size() && functions_[j].start <= address && !inner; ++j)
      inner = (functions_[j].parent & 0x8000) && address <= functions_[j].end;
    if (!inner) return &f;
  }
  return nullptr;
}

// The table is sorted by start, so of several entries for one symbol the one with the lowest start
// is returned.
const CodFunction* CodInfo::FunctionBySymbol(uint32_t symbol) const {
  for (const CodFunction& f : functions_)
    if (f.symbol == symbol) return &f;
  return nullptr;
}

const CodFunction* CodInfo::FunctionByName(const SymbolTables& symbols, const std::string& name) const {
  for (const CodFunction& f : functions_)
    if (symbols.SymbolName(f.symbol) == name) return &f;
  return nullptr;
}

uint32_t CodInfo::ScopeAt(uint32_t fileNo, uint32_t lineNo) const {
  if (fileNo > uint32_t(fileCount_) || fileNo > 255) return 0;
  // Records are numbered from 1; a missing record reads as zeros.
  const auto& records = scopes_.size() > fileNo ? scopes_[fileNo] : std::vector<std::pair<uint16_t, uint16_t>>();
  auto record = [&](size_t n) { return n >= 1 && n <= records.size() ? records[n - 1] : std::pair<uint16_t, uint16_t>{0, 0}; };
  size_t n = 2;
  while (n <= kMaxScopeRecords && record(n).second != 0 && record(n).second < lineNo) ++n;
  return record(n - 1).first;
}

}  // namespace watch
