// The COD debug file: 512-byte blocks addressed by number. One directory
// per 64 KB range of program memory names the code blocks of the range and
// the blocks of its tables (memory map, source files, line entries,
// symbols and, in the extended form, the compiler's own records); ROM data
// beyond program memory follows in further directories.
#include <cstring>
#include <filesystem>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "output/kx_out_binary.h"
#include "output/kx_out_debug.h"
#include "output/kx_out_file.h"
#include "output/kx_out_lines.h"
#include "output/kx_out_list.h"
#include "output/kx_out_sym.h"
#include "platform/clock.h"
#include "platform/datetime.h"

namespace lusk {

namespace {

// Counted in words of two bytes: 32768 words are the 65536 bytes one directory covers, which its
// 128 index slots split into chunks of 512 bytes.
constexpr uint32_t kRangeWords = 32768;
constexpr size_t kLineEntries = 84;  // the readers of the format take 84 to a block
// A map entry is two 16-bit offsets, so 128 of them fill a block exactly.
constexpr size_t kMapEntries = 128;
constexpr size_t kDirSourceLength = 40;
constexpr uint16_t kFirstUserEntry = 33;

// Directory fields.
enum : size_t {
  // Byte offsets into a directory block, whose first 256 bytes are the index of 128 block numbers.
  // Files, lines, map, symbols and ext each take four bytes: the first and the last block number
  // of the table.
  kDirSource = 256,
  kDirDate = 320,
  kDirTime = 328,
  kDirVersion = 330,
  kDirCompiler = 350,
  kDirFiles = 430,
  kDirLines = 434,
  kDirRange = 439,
  kDirNext = 441,
  kDirMap = 443,
  kDirOne = 451,
  kDirDevice = 453,
  kDirSymbols = 462,
  kDirExt = 466
};

// A stretch of used bytes, as offsets within its 64 KB range; end is the last byte itself, not the
// one after it.
struct MapRun {
  uint32_t start = 0, end = 0;
};

// Builds the whole file in memory as a list of blocks, where a block's position is its number.
// Each directory goes in before the blocks it names, and its fields are filled in once those
// blocks have been appended and their numbers are known. A table is whatever was appended between
// two readings of NextFree(), so the writers must run one after another and append nothing of each
// other's. Build() is meant for one call per object, since blocks_ and previous_directory_ carry
// over.
class CodWriter {
 public:
  CodWriter(std::string source_name, uint8_t type) : source_name_(std::move(source_name)), type_(type) {}

  std::string Build() {
    words_ = DEBUG_PROGRAM_WORDS();
    uint32_t top = uint32_t(words_.size());
    while (top > 0 && !words_[top - 1]) --top;
    const uint32_t n = top > 1 ? top - 2 : 0;
    // Runs at least once, so a program without any words still gets the directory of range 0,
    // which makes block 0 a directory.
    for (uint32_t r = 0; r <= n / kRangeWords; ++r) WriteRange(r);
    WriteRomBeyondProgram();
    std::string file;
    for (const DebugBlock& b : blocks_) file += BlockBytes(b);
    return file;
  }

 private:
  // Growing blocks_ may move its blocks, so a reference into it must not be kept across this call;
  // callers keep the number instead.
  uint16_t Append(const DebugBlock& block) {
    blocks_.push_back(block);
    return uint16_t(blocks_.size() - 1);
  }
  uint16_t NextFree() const { return uint16_t(blocks_.size()); }

  // Appends a directory with its fixed fields and links it from the one before. The index and
  // table fields stay 0 until the caller fills them, and the last directory of the chain keeps 0
  // as its next.
  uint16_t NewDirectory(uint8_t range) {
    DebugBlock d{};
    PutShortString(&d[kDirSource], source_name_, kDirSourceLength);
    const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%02d", t.day, plat::MonthShortName(t.month), t.year % 100);
    PutShortString(&d[kDirDate], date, 7);
    // The time is a decimal reading of the clock: 14:35 is stored as 1435.
    Put16(&d[kDirTime], uint32_t(t.hour * 100 + t.minute));
    std::string version;
    COMPILER_VERSION(version);
    PutShortString(&d[kDirVersion], "0" + version, 5);
    std::string family;
    FAMILY_NAME(COMPILER_FAMILY(), family);
    PutShortString(&d[kDirCompiler], family, 40);
    d[kDirOne] = 1;
    d[kDirRange] = range;
    const std::string device = DEVICE_NAME();
    // A name that starts with S or has fewer than three characters is kept whole; others lose
    // their first three, so ABC123 becomes 123.
    PutShortString(&d[kDirDevice], device.rfind('S', 0) == 0 || device.size() < 3 ? device : device.substr(3), 40);
    const uint16_t number = Append(d);
    if (previous_directory_) Put16(&blocks_[*previous_directory_][kDirNext], number);
    previous_directory_ = number;
    return number;
  }

  // Stores an inclusive pair of block numbers. A table of blocks 5 to 7 comes with next_free 8 and
  // is stored as 5, 7; a table without blocks is stored with its last number one below its first.
  static void PutTable(DebugBlock& d, size_t field, uint16_t first, uint16_t next_free) {
    Put16(&d[field], first);
    Put16(&d[field + 2], uint16_t(next_free - 1));
  }

  void WriteRange(uint32_t r) {
    const uint16_t d = NewDirectory(uint8_t(r));
    std::array<uint16_t, 128> index{};
    std::vector<MapRun> runs;
    WriteCode(r, index, runs);
    const uint16_t map_first = NextFree();
    WriteMap(runs);
    const uint16_t files_first = NextFree();
    WriteFiles();
    const uint16_t lines_first = NextFree();
    WriteLines(r);
    const uint16_t lines_end = NextFree();
    WriteSymbols(r);
    const uint16_t symbols_end = NextFree();
    // Taken only now, after the writers above have appended their blocks: an earlier reference
    // could have been left dangling by the growth of blocks_.
    DebugBlock& dir = blocks_[d];
    PutTable(dir, kDirFiles, files_first, lines_first);
    PutTable(dir, kDirLines, lines_first, lines_end);
    PutTable(dir, kDirMap, map_first, files_first);
    PutTable(dir, kDirSymbols, lines_end, symbols_end);
    if (type_ == 3 && r == 0) {
      WriteExtensions();
      // Looks the directory up again rather than using dir, because WriteExtensions has appended
      // blocks since. Its blocks start at symbols_end, as nothing else was written in between.
      PutTable(blocks_[d], kDirExt, symbols_end, NextFree());
    }
    for (size_t k = 0; k < index.size(); ++k) Put16(&blocks_[d][2 * k], index[k]);
  }

  // Cuts the range into 512-byte chunks and appends those that hold a word. A chunk without any
  // gets no block and keeps index 0, which no code block can have since block 0 is the first
  // directory. Missing words inside a kept chunk are written as 0, and runs tells them from real
  // zeros.
  void WriteCode(uint32_t r, std::array<uint16_t, 128>& index, std::vector<MapRun>& runs) {
    const uint32_t base = r * kRangeWords;
    const uint32_t end = std::min<uint32_t>(base + kRangeWords, uint32_t(words_.size()));
    DebugBlock buffer{};
    size_t used = 0;
    bool chunk_has_code = false, open = false;
    for (uint32_t w = base; w < end; ++w) {
      const std::optional<uint16_t>& word = words_[w];
      Put16(&buffer[used], word.value_or(0));
      used += 2;
      const uint32_t offset = 2 * (w - base);
      if (word) {
        chunk_has_code = true;
        // The chunk is appended only when it is full, but nothing else is appended before that, so
        // the next free number is the one it will get.
        index[offset / 512] = NextFree();
        if (!open) runs.push_back({offset, 0});
        open = true;
      } else if (open) {
        // The offset is that of the first missing word, so the byte before it ends the run: words
        // 0 to 2 present and word 3 missing give 0 to 5.
        runs.back().end = offset - 1;
        open = false;
      }
      if (used == buffer.size() || w + 1 == end) {
        if (chunk_has_code) Append(buffer);
        buffer.fill(0);
        used = 0;
        chunk_has_code = false;
      }
    }
    // A run that reaches the end of the range has met no missing word to close it; its end is the
    // high byte of the last word.
    if (open) runs.back().end = 2 * (end - 1 - base) + 1;
  }

  void WriteMap(const std::vector<MapRun>& runs) {
    DebugBlock block{};
    for (size_t i = 0; i < runs.size(); ++i) {
      Put16(&block[4 * (i % kMapEntries)], runs[i].start);
      Put16(&block[4 * (i % kMapEntries) + 2], runs[i].end);
      if (i % kMapEntries == kMapEntries - 1) {
        Append(block);
        block.fill(0);
      }
    }
    // Writes the partly filled last block, and one block of zeros when there are no runs, so the
    // map table has at least one block. With exactly 128 runs the loop has already written the
    // block.
    if (runs.empty() || runs.size() % kMapEntries != 0) Append(block);
  }

  void WriteFiles() {
    const std::vector<std::string> paths = DEBUG_SOURCE_PATHS();
    DebugBlock block{};
    for (size_t n = 0; n < paths.size(); ++n) {
      std::string name;
      SHORT_FILE_NAME(paths[n], name);
      if (name.size() >= 64) name = std::filesystem::path(name).filename().string();
      // Eight slots of 64 bytes to a block, each a length byte and up to 63 characters. The slot's
      // position follows the order of DEBUG_SOURCE_PATHS.
      PutShortString(&block[64 * (n % 8)], name, 63);
      if (n % 8 == 7 || n + 1 == paths.size()) {
        Append(block);
        block.fill(0);
      }
    }
  }

  // Writes six-byte entries: file, flags, line and the low 16 bits of the address. Flag 0x04 marks
  // an entry that starts no new list line, 0x02 one without code in this range.
  void WriteLines(uint32_t r) {
    DebugBlock block{};
    size_t used = 0;
    auto put = [&](uint8_t file, uint8_t flags, uint16_t line, uint16_t address) {
      uint8_t* e = &block[6 * used];
      e[0] = file;
      e[1] = flags;
      Put16(e + 2, line);
      Put16(e + 4, address);
      if (++used == kLineEntries) {
        Append(block);
        block.fill(0);
        used = 0;
      }
    };
    put(0, 0xFF, 0, uint16_t(LIST_HEADER_LINES() & 0xFF));
    std::optional<uint32_t> last_list_line;
    for (LINE_RECORD record; NEXT_LINE_RECORD(record);) {
      bool has_list_line = record.listed && record.list_line != last_list_line;
      bool has_line = record.code != 0;
      if (!has_list_line && !has_line) continue;
      if (has_list_line) last_list_line = record.list_line;
      // Tested after the skip above, so a record whose code lies in another range still gets an
      // entry here, flagged 0x02. Address 0x12345 belongs to range 1 and is written there as
      // 0x2345.
      if ((record.address >> 16) != r) has_line = false;
      const uint8_t flags = uint8_t((record.after_gap ? 0x80 : 0) | (record.fourth ? 0x10 : 0) |
                                    (has_list_line ? 0 : 0x04) | (has_line ? 0 : 0x02));
      const uint16_t line = record.file == 0 && record.line == 0 ? 1 : record.line;
      put(record.file, flags, line, uint16_t(record.address));
    }
    if (used > 0) Append(block);
  }

  void WriteSymbols(uint32_t r) {
    DebugBlock block{};
    size_t used = 0;
    IDS_ENTRY e;
    for (uint16_t n = kFirstUserEntry; GET_SYMBOL_FOR_DEBUG(n, e); ++n) {
      std::string id;
      ID_NAME(e.name & 0x7FFF, id);
      std::string name = (SCOPE_PREFIX(e.scope) + id).substr(0, 100);
      // An empty name would give a length byte of 0, the same as the zeros that fill the unused
      // end of a block.
      if (name.empty()) name = "?Unused";
      if (r != 0) name = ("?" + name).substr(0, 100);
      uint32_t value = e.location;
      uint8_t type = SymbolType(e, value);
      if (value == 0xFFFF) type = 139;
      // The length byte, the name and six more bytes: type, three zeros and the value, high byte
      // first. An entry is not split between blocks; one that does not fit starts the next block.
      const size_t size = name.size() + 7;
      if (used + size > block.size()) {
        Append(block);
        block.fill(0);
        used = 0;
      }
      used += PutShortString(&block[used], name, 100);
      block[used] = type;
      block[used + 1] = 0;
      Put16Big(&block[used + 4], value);
      used += 6;
      if (used == block.size()) {
        Append(block);
        block.fill(0);
        used = 0;
      }
    }
    if (used > 0) Append(block);
  }

  // Gives the type code of a symbol and, for a bit, also changes value, so the caller must store
  // value after this call.
  static uint8_t SymbolType(const IDS_ENTRY& e, uint32_t& value) {
    if (e.kind == kKindProc) return 46;
    if (e.kind != kKindVar && e.kind != kKindPara) return 139;
    switch (BASE_TYPE(e.type)) {
      case TC_BIT: {
        // A bit's location counts bits: 0x123 is bit 3 of byte 0x24, giving type 148 and value
        // 0x24.
        const uint8_t type = uint8_t(145 + (value & 7));
        value >>= 3;
        return type;
      }
      case TC_SBYTE: return 2;
      case TC_SWORD:
      case TC_SDWORD: return 3;
      case TC_WORD:
      case TC_DWORD: return 5;
      case TC_FLOAT: return 255;
      default: return 4;
    }
  }

  // The compiler's own records, packed in blocks: its name and settings,
  // the long file names and scope maps, the #defines, the symbol table and
  // the code blocks.
  void WriteExtensions() {
    ext_ = DebugBlock{};
    ext_used_ = 0;
    std::string settings;
    TYPE_SETTINGS_TEXT(settings);
    ExtRecord(1, "VIX Inc. 2 " + settings + STDIO_ROUTINE_ADDRESSES());
    const std::vector<std::string> paths = DEBUG_SOURCE_PATHS();
    for (size_t n = 0; n < paths.size(); ++n) {
      std::error_code ec;
      const std::filesystem::path full = std::filesystem::weakly_canonical(DEBUG_SOURCE_FULL_PATH(paths[n]), ec);
      // Falls back to the path as listed when it cannot be resolved or is empty. The file's number
      // is part of the record kind: file 3 has its path in kind 259 and its scopes in kind 515.
      ExtRecord(uint16_t(256 + n), ec || paths[n].empty() ? paths[n] : full.string());
      std::string name, scopes;
      uint16_t lines = 0, statements = 0;
      bool from_unit = false;
      GET_SOURCE_FILE_INFO(int(n), name, lines, statements, scopes, from_unit);
      ExtRecord(uint16_t(512 + n), scopes);
    }
    std::string define;
    // The list of defines ends at the first empty text.
    for (int n = 1; DEFINE_TEXT(n, define), !define.empty(); ++n) ExtRecord(1024, define);
    std::string pack;
    IDS_ENTRY e;
    for (uint16_t n = kFirstUserEntry; GET_SYMBOL_FOR_DEBUG(n, e); ++n) {
      const std::array<uint8_t, 19> bytes = PackEntry(e);
      pack.append(bytes.begin(), bytes.end());
      // Entries of 19 bytes go out twelve at a time, 228 bytes, which keeps the record below the
      // 255 bytes at which ExtRecord cuts its text. The exchange leaves pack empty for the next
      // batch.
      if (pack.size() > 220) ExtRecord(768, std::exchange(pack, {}));
    }
    if (!pack.empty()) ExtRecord(768, std::exchange(pack, {}));
    CODE_BLOCK_RECORD block;
    for (uint32_t n = 1; GET_CODE_BLOCK(n, block); ++n) {
      uint8_t bytes[12];
      Put16(bytes, block.symbol);
      Put16(bytes + 2, block.flags);
      Put32(bytes + 4, uint32_t(block.start));
      Put32(bytes + 8, uint32_t(block.end));
      pack.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
      // Here nineteen records of 12 bytes make the 228 bytes.
      if (pack.size() > 227) ExtRecord(1281, std::exchange(pack, {}));
    }
    if (!pack.empty()) ExtRecord(1281, pack);
    if (ext_used_ > 0) Append(ext_);
  }

  // Adds one record, a six-byte header and its text, to the block being filled. Text beyond 255
  // bytes is cut, as its length is stored in one byte.
  void ExtRecord(uint16_t kind, std::string text) {
    if (text.size() > 255) text.resize(255);
    // 506 is the block size less the header, so a record that would cross the end of the block
    // starts a new one.
    if (ext_used_ + text.size() > 506) {
      Append(ext_);
      ext_ = DebugBlock{};
      ext_used_ = 0;
    }
    uint8_t* r = &ext_[ext_used_];
    r[0] = 0x80;
    r[1] = 0;
    Put16Big(r + 2, kind);
    r[4] = 'C';
    r[5] = uint8_t(text.size());
    std::memcpy(r + 6, text.data(), text.size());
    ext_used_ += 6 + text.size();
  }

  // ROM data beyond program memory (configuration words, ID locations):
  // one directory per 64 KB range that holds any, with blocks of raw bytes.
  void WriteRomBeyondProgram() {
    const std::vector<ROM_DATA_ENTRY>& list = PROGRAM_IMAGE().rom_data;
    std::vector<const ROM_DATA_ENTRY*> sorted(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      // Slot i of the sorted order is kept in entry i as a number counted from 1: a sort_slot of 3
      // in list[0] puts list[2] first. A number outside the list leaves the entry at its own
      // place.
      const uint16_t slot = list[i].sort_slot;
      sorted[i] = slot >= 1 && slot <= list.size() ? &list[slot - 1] : &list[i];
    }
    uint32_t from = 2 * uint32_t(words_.size());
    // Relies on ascending start addresses: each pass takes the entries of one range and moves from
    // past it, so no range gets a second directory here.
    for (size_t i = 0; i < sorted.size();) {
      while (i < sorted.size() && sorted[i]->start < from) ++i;
      if (i == sorted.size()) return;
      const uint32_t range_start = sorted[i]->start & ~0xFFFFu;
      const uint32_t range_end = range_start + 0x10000;
      const uint16_t d = NewDirectory(uint8_t(sorted[i]->start >> 16));
      std::array<uint16_t, 128> index{};
      std::vector<MapRun> runs;
      DebugBlock buffer{};
      int32_t chunk = -1;
      for (; i < sorted.size() && sorted[i]->start < range_end; ++i) {
        const ROM_DATA_ENTRY& entry = *sorted[i];
        for (size_t k = 0; k < entry.data.size(); ++k) {
          const uint32_t address = entry.start + uint32_t(k);
          if (address >= range_end) break;
          const int32_t this_chunk = int32_t((address & 0xFFFF) >> 9);
          // Bytes must arrive in address order, since coming back to an earlier chunk would start
          // a second block and overwrite its index. Address 0x300205 lies in range 0x30, chunk 1,
          // at byte 5 of the buffer.
          if (this_chunk != chunk) {
            if (chunk >= 0) Append(buffer);
            buffer.fill(0);
            chunk = this_chunk;
            index[size_t(chunk)] = NextFree();
          }
          buffer[address & 0x1FF] = uint8_t(entry.data[k]);
        }
        // An entry without data would give a run that ends before it starts.
        if (!entry.data.empty())
          runs.push_back(
              {entry.start & 0xFFFF, (std::min(entry.start + uint32_t(entry.data.size()), range_end) - 1) & 0xFFFF});
      }
      if (chunk >= 0) Append(buffer);
      const uint16_t map_first = NextFree();
      WriteMap(runs);
      // Only the map is given here; the file, line and symbol fields of these directories stay 0.
      PutTable(blocks_[d], kDirMap, map_first, NextFree());
      for (size_t k = 0; k < index.size(); ++k) Put16(&blocks_[d][2 * k], index[k]);
      from = range_end;
    }
  }

  std::string source_name_;
  uint8_t type_;
  std::vector<std::optional<uint16_t>> words_;
  std::vector<DebugBlock> blocks_;
  std::optional<uint16_t> previous_directory_;
  DebugBlock ext_{};
  size_t ext_used_ = 0;
};

}  // namespace

namespace {

// The directory's source name: the full path, as readers that open the
// source take it wherever they run; a path longer than the field gives way
// to the file name, found beside the COD file.
std::string DirectorySourceName(const std::string& source) {
  std::error_code ec;
  const std::string full = std::filesystem::weakly_canonical(std::filesystem::absolute(source, ec), ec).string();
  if (ec || full.empty()) return source;
  // A path of 40 characters still fits whole; at 41 PutShortString would cut off its end, and with
  // it part of the file name.
  return full.size() <= kDirSourceLength ? full : std::filesystem::path(full).filename().string();
}

}  // namespace

// Type 3 adds the compiler's own records to the file. The content is built only once the output is
// open, and written in one piece because directories are still being changed after later blocks
// exist.
void WRITE_COD_FILE(const std::string& output_base, const std::string& extension, uint8_t type) {
  OutputTextFile file(output_base + ".cod", type == 1 ? "Debug/COD" : "Debug/eCOD");
  if (!file.IsOpen()) return;
  file.Text(CodWriter(DirectorySourceName(output_base + "." + extension), type).Build());
  file.Finish();
}

}  // namespace lusk
