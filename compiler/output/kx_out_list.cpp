/*
 * Lays out the list file by merging the replayed source lines with the program words sorted by
 * source line. WRITE_LIST_FILE settles the format bits, builds the table, writes the header, runs
 * the walk and adds the trailer. The header has to come before the walk, because its length sets
 * the list line at which the records start. The walk also runs without an output file, so the line
 * records do not depend on a listing being written. The table and the header length stay in
 * statics for later readers.
 */
#include "output/kx_out_list.h"

#include <algorithm>
#include <sstream>

#include "backend/kx_ins_hex.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_tree.h"
#include "base/kx_base_services.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_files.h"
#include "ins/kx_ins.h"
#include "output/kx_out_file.h"
#include "output/kx_out_lines.h"
#include "output/kx_out_usage.h"
#include "platform/paths.h"

namespace lusk {

namespace {

// Words for which SOURCE_LINE_AT gives this key stay out of the table, so they get neither a list
// line nor a record.
constexpr uint32_t kNoSourceLine = 0x0FFFFFFF;
// The filler in front of a source line; the long one is the last 31
// characters, the short one its last 21.
constexpr std::string_view kLongFiller = ".............................. ";

std::vector<LISTING_ENTRY>& Table() {
  static std::vector<LISTING_ENTRY> table;
  return table;
}
uint32_t header_lines = 0;

void BuildListingTable() {
  std::vector<LISTING_ENTRY>& table = Table();
  table.clear();
  for (uint32_t a = ROM_START(); a < ROM_SIZE(); ++a) {
    INSTRUCTION_RECORD record;
    READ_ROM_WORD(record, a);
    if (record.code == IC_EMPTY) continue;
    const uint32_t key = SOURCE_LINE_AT(a);
    if (key != kNoSourceLine) table.push_back(LISTING_ENTRY{0, a, key, 0});
  }
  // The walk takes the table front to back with a single index, so the entries must be in line key
  // order.
  std::stable_sort(table.begin(), table.end(), [](const LISTING_ENTRY& x, const LISTING_ENTRY& y) {
    return x.line_key != y.line_key ? x.line_key < y.line_key : x.address < y.address;
  });
}

LISTING_SYMBOLS SymbolicOperands() {
  LISTING_SYMBOLS s;
  s.symbolic = true;
  s.scratchStart = SCRATCH_START();
  s.scratchSize = SCRATCH_SIZE();
  RamMap initial{};
  COPY_INITIAL_RAM_MAP(initial);
  // The map is captured by value because the function outlives this call. An address counts as
  // general purpose when it lies inside the map and its initial entry is 0.
  s.isGeneralPurpose = [initial](uint16_t address) { return address < initial.size() && initial[address] == 0; };
  s.functionName = [](uint16_t index) { return SYMBOL_NAME_TEXT(FUNCTION(index).symbol); };
  s.variableText = [](uint16_t entry, uint16_t address, int bit) {
    return SYMBOLIC_ADDRESS_TEXT(entry, address, uint8_t(bit));
  };
  return s;
}

// The walk over the replayed source and the sorted table that lays out
// the list file's body and makes the line records.
class ListingWalk {
 public:
  // Symbolic listings use the plain style 0 whatever the low two bits say, so the rest of the
  // class only meets styles 0, 1 and 2.
  ListingWalk(OutputTextFile* file, uint8_t format, uint32_t headers)
      : file_(file), records_(headers), style_(format & kListSymbolic ? 0 : format & 3),
        opcode_layout_(format & kListOpcodeLayout), long_filler_(format & kListLongFiller) {
    if (format & kListSymbolic) symbols_ = SymbolicOperands();
    const uint32_t size = ROM_SIZE();
    address_digits_ = size < 0x10000 ? 4 : size > 0x100000 ? 6 : 5;
  }

  void Run() {
    std::vector<LISTING_ENTRY>& table = Table();
    RESET_LISTING_SOURCE();
    uint32_t k = 1;
    REPLAYED_LINE current;
    while (!LISTING_SOURCE_DONE()) {
      const uint8_t previous_file = current.file;
      const uint16_t previous_line = current.line;
      READ_LISTING_SOURCE(current);
      records_.SetMarks(current.marks);
      ++k;
      // The words of a line come out once the next line has been read. The first line read makes k
      // 2; words with key 2 wait until the second makes it 3, and are then given the file and
      // number of the line before.
      for (; i_ < table.size() && table[i_].line_key < k; ++i_) {
        table[i_].listed_line = previous_line;
        table[i_].listed_file = previous_file;
        CodeLine(table[i_], current, false);
      }
      // A source line's record carries the address of the next word to be listed, or of the last
      // one listed when none is left.
      SourceLine(current, i_ < table.size() ? table[i_].address : previous_address_);
    }
    records_.SetMarks("");
    // Code after the last source line belongs to that line.
    for (; i_ < table.size(); ++i_) {
      table[i_].listed_line = current.line;
      table[i_].listed_file = current.file;
      CodeLine(table[i_], current, true);
    }
    records_.Publish();
  }

 private:
  void Put(std::string_view text) {
    if (file_) file_->Line(text);
  }
  // A line of a head and a source line's text.
  void Put(std::string_view head, std::string_view text) {
    if (!file_) return;
    file_->Text(head);
    file_->Line(text);
  }
  // Dropping the first 10 of the 31 characters leaves the short filler of 21.
  std::string_view Filler() const { return long_filler_ ? kLongFiller : kLongFiller.substr(10); }

  void CodeLine(const LISTING_ENTRY& entry, const REPLAYED_LINE& source, bool after_source) {
    const uint32_t a = entry.address;
    INSTRUCTION_RECORD record;
    READ_ROM_WORD(record, a);
    const uint16_t w = ENCODE_INSTRUCTION(record);
    const std::string t = INSTRUCTION_LIST_TEXT(w, record, symbols_);
    // True when the word does not follow the one listed before it. The starting value 0xFFFF makes
    // a first word at address 0 count as a jump too.
    const bool jump = a != previous_address_ + 1;
    LINE_RECORD base{a, 0, entry.listed_file, uint16_t(entry.listed_line), 0, uint8_t(source.listed), 0, 0, ' ', 0};
    // The gap record is written while base.code is still 0, which makes the program word after it
    // the first one after a gap.
    if (jump && !after_source && style_ == 0 && !opcode_layout_ && source.listed) {
      Put("*");
      records_.Write(base);
    } else if (jump && after_source && (style_ == 0 || style_ == 2) && !opcode_layout_) {
      Put("*");
      // The star takes a line of the file but gets no record, so the count has to be moved by hand
      // or the later records would be one line off.
      records_.SkipListLine();
    }
    previous_address_ = a;
    // A word that is not written still gets its record below, with listed 0, so the list line does
    // not move on for it.
    const bool written = source.listed || (after_source && (opcode_layout_ || style_ == 0));
    const std::string address = HEX_DIGITS(a, address_digits_);
    if (written) {
      if (opcode_layout_)
        Put(address + " " + HEX4(w) + "          " + ZERO_PADDED(n_, after_source ? 4 : 5) + " " + t);
      else if (style_ == 2)
        Put(ZERO_PADDED(n_, 4) + "   0" + address + "  " + HEX4(w) + "  " + t);
      else
        Put(address + ":  " + t);
    }
    // The printed number also counts rows that were left out, so gaps in the numbering are normal.
    if (opcode_layout_ || style_ == 2) ++n_;
    base.code = 1;
    base.listed = written;
    records_.Write(base);
  }

  void SourceLine(const REPLAYED_LINE& source, uint32_t address) {
    if (source.listed) {
      if (opcode_layout_)
        Put(std::string(16, ' ') + ZERO_PADDED(n_, 5) + " " + std::string(Filler()), source.text);
      else if (style_ == 2)
        Put(ZERO_PADDED(n_, 4) + std::string(13, ' ') + std::string(Filler()), source.text);
      else
        Put(Filler(), source.text);
    }
    if (opcode_layout_ || style_ == 2) ++n_;
    records_.Write(LINE_RECORD{address, 0, source.file, source.line, 0, uint8_t(source.listed), 0, 0, ' ', 0});
  }

  OutputTextFile* file_;
  LineRecordBuilder records_;
  uint8_t style_;
  bool opcode_layout_, long_filler_;
  LISTING_SYMBOLS symbols_;
  size_t address_digits_ = 4;
  size_t i_ = 0;
  uint32_t previous_address_ = 0xFFFF;
  uint32_t n_ = 1;
};

// The header; gives the number of lines written.
uint32_t WriteHeader(OutputTextFile& file, uint8_t style, const std::string& path, const std::string& version,
                     const std::string& family) {
  const std::string margin(15, ' ');
  // Each return value must equal the number of lines written on its path (3 here, 10 for the plain
  // header, 12 with the two lines of style 1), or the list lines in the records shift.
  if (style == 2) {
    file.Line("PIC C COMPILER" + std::string(15, ' ') + DATE_TIME_STAMP() + std::string(23, ' ') + "Page 1");
    file.Line();
    file.Line("Line   PC    Opcode");
    return 3;
  }
  uint32_t lines = 0;
  if (style == 1) {
    file.Line("MPASM");
    file.Line();
    lines = 2;
  }
  const RomUsage rom = ROM_USAGE();
  const RamUsage ram = RAM_USAGE();
  uint16_t main_depth = 0, interrupt_depth = 0;
  STACK_DEPTH(main_depth, interrupt_depth);
  file.Line("VIX " + family + " C Compiler, Version " + version + margin + DATE_TIME_STAMP());
  file.Line();
  file.Line(margin + "Filename: " + path);
  file.Line();
  file.Line(margin + "ROM used: " + std::to_string(rom.used) + " words (" + std::to_string(rom.percent) + "%)");
  file.Line(margin + "          Largest free fragment is " + std::to_string(rom.largest_free));
  file.Line(margin + "RAM used: " + std::to_string(ram.main_level) + " (" + std::to_string(ram.main_percent) +
            "%) at main() level");
  file.Line(margin + "          " + std::to_string(ram.worst_case) + " (" + std::to_string(ram.worst_percent) +
            "%) worst case");
  // With 5 levels in main and 3 for interrupts this reads "8 worst case (5 in main + 3 for
  // interrupts)".
  if (interrupt_depth == 0)
    file.Line(margin + "Stack:    " + std::to_string(main_depth) + " locations");
  else
    file.Line(margin + "Stack:    " + std::to_string(main_depth + interrupt_depth) + " worst case (" +
              std::to_string(main_depth) + " in main + " + std::to_string(interrupt_depth) + " for interrupts)");
  file.Line();
  return lines + 10;
}

void WriteTrailer(OutputTextFile& file) {
  const ProgramImageState& image = PROGRAM_IMAGE();
  if (image.fuses_given && !image.fuses_none) {
    file.Line();
    file.Line("Configuration Fuses:");
    // Configuration words are numbered from 1; the second test keeps the index inside the array
    // when the part has more words than it holds.
    for (uint8_t w = 1; w <= CONFIG_WORD_COUNT() && w < image.config_words.size(); ++w)
      file.Line("   Word " + RIGHT_ALIGNED(std::to_string(w), 2) + ": " + HEX4(image.config_words[w]) + "  " +
                FUSE_NAMES_FOR_WORD(w, image.config_words[w]));
  }
  if (image.id_mode != 4) {
    file.Line();
    file.Line("ID Locations:");
    std::string line = "   ";
    // Each ID word is printed low byte first: 0x1234 gives "34 12".
    for (size_t k = 1; k <= 4; ++k) line += HEX2(image.id_words[k] & 0xFF) + " " + HEX2(image.id_words[k] >> 8) + " ";
    file.Line(line);
  }
  std::vector<const ROM_DATA_ENTRY*> data;
  for (const ROM_DATA_ENTRY& entry : image.rom_data)
    if (entry.kind == ' ') data.push_back(&entry);
  std::stable_sort(data.begin(), data.end(), [](auto* x, auto* y) { return x->start < y->start; });
  if (!data.empty()) {
    file.Line();
    file.Line("ROM data:");
  }
  for (const ROM_DATA_ENTRY* entry : data) {
    std::string line;
    // Data is held low byte first and printed as words, so the bytes 34 12 appear as "1234". A
    // last byte without a partner is printed alone as two digits.
    for (size_t k = 0; k < entry->data.size(); k += 2) {
      if (k % 16 == 0) {
        if (!line.empty()) file.Line(line);
        // A row holds 16 bytes, and its address is in words: data from byte 0x4200 starts the rows
        // 002100 and 002108.
        line = HEX_DIGITS((entry->start + uint32_t(k)) / 2, 6) + ": ";
      }
      const uint8_t low = uint8_t(entry->data[k]);
      line += k + 1 < entry->data.size() ? HEX2(uint8_t(entry->data[k + 1])) + HEX2(low) + " " : HEX2(low) + " ";
    }
    if (!line.empty()) file.Line(line);
  }
}

// The symbol table of the assembler-style listing, read back from the
// symbol map.
void WriteListSymbols(OutputTextFile& file, const std::string& symbol_path) {
  file.Line();
  file.Line("SYMBOL TABLE");
  file.Line("  LABEL                             VALUE");
  file.Line();
  // The symbol map must have been written before this point, since the table is made from its
  // text.
  std::istringstream in(OUTPUT_FILE_BYTES(plat::ToInternalPath(symbol_path)));
  std::string line;
  bool past_empty = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("Proj")) break;
    if (line.empty()) {
      past_empty = true;
      continue;
    }
    if (line.find('@') != std::string::npos || line[0] == '?' || line[0] == ' ') continue;
    // Addresses in the map have three hex digits before the first empty line and four after it. A
    // line that does not begin with that many is skipped, so the conversion below always gets
    // valid digits.
    const size_t digits = past_empty ? 4 : 3;
    const std::string head = line.substr(0, digits);
    if (head.size() < digits || head.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
    const size_t field_end = line.find(' ');
    const size_t name_start = field_end == std::string::npos ? line.size() : line.find_first_not_of(' ', field_end);
    // The name follows the first field and its blanks. It is cut to 33 characters and padded to
    // 34, which leaves at least one blank before the value: "020 counter" gives "counter", blanks
    // and 00000020.
    std::string name = name_start == std::string::npos ? std::string() : line.substr(name_start, 33);
    name.resize(34, ' ');
    file.Line(name + HEX_DIGITS(uint32_t(std::stoul(head, nullptr, 16)), 8));
  }
  file.Line();
  file.Line("MEMORY USAGE");
}

}  // namespace

const std::vector<LISTING_ENTRY>& LISTING_TABLE() { return Table(); }
uint32_t LIST_HEADER_LINES() { return header_lines; }

void WRITE_LIST_FILE(const std::string& path, const std::string& symbol_path, uint8_t format,
                     const std::string& version, const std::string& family) {
  // Kept from before the bits are added, because it also picks the kind of file from kKinds.
  const uint8_t given = format & 3;
  if (given == 1) format |= kListOpcodeLayout;
  if (given == 3) format |= kListSymbolic;
  BuildListingTable();
  if (path.empty()) {
    // No header is written here; the records are numbered as if the plain header of 10 lines stood
    // above them.
    header_lines = 10;
    ListingWalk(nullptr, format, header_lines).Run();
    return;
  }
  static const char* const kKinds[] = {"List", "List/Opcode", "List/Old", "List/Sym"};
  OutputTextFile file(path, kKinds[given]);
  SET_LIST_FILE_NAME(path);
  if (!file.IsOpen()) return;
  const uint8_t style = format & kListSymbolic ? 0 : format & 3;
  header_lines = WriteHeader(file, style, path, version, family);
  ListingWalk(&file, format, header_lines).Run();
  WriteTrailer(file);
  if (style == 1) WriteListSymbols(file, symbol_path);
  file.Finish();
}

}  // namespace lusk
