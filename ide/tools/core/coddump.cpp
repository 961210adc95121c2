/*
 * Renders a COD debug file as readable text, one section after another for each 64K directory
 * page. DumpCodFile reads the inputs, CodDumpText runs a Dump over them, and the finished text is
 * written in one step. Dump follows the chain of directory pages; its sections take block numbers
 * from the page and fetch those blocks through Read, which pads and reports short ones. The order
 * of sections matters: MemoryMap marks the addresses Code prints, and SourceNames finds the files
 * LineNumbers quotes. Damaged input yields error lines or shortened sections rather than a failed
 * dump.
 */
#include "coddump.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "hex_records.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace tools {

namespace {

constexpr size_t kBlock = 512;
using Block = std::array<uint8_t, kBlock>;

std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Types 145 to 152 name bits 0 to 7, so 147 gives BIT 2(147). An unlisted type has an empty name
// and shows as its number in brackets.
std::string TypeName(unsigned type) {
  std::string name;
  switch (type) {
    case 2: name = "SBYTE"; break;
    case 3: name = "SWORD"; break;
    case 4: name = "BYTE"; break;
    case 5: name = "WORD"; break;
    case 255: name = "FLOAT"; break;
    case 46: name = "ROM"; break;
    default:
      if (type >= 145 && type <= 152) name = "BIT " + std::to_string(type - 145);
  }
  return name + "(" + std::to_string(type) + ")";
}

class Dump {
 public:
  Dump(const std::string& bytes, std::string folder, const std::string& list, bool hasList, bool verbose)
      : bytes_(bytes), folder_(std::move(folder)), list_(list), hasList_(hasList), verbose_(verbose) {}

  std::string Run() {
    Line("");
    Line("");
    Line("Directory page list:");
    const std::vector<uint16_t> pages = Pages();
    for (uint16_t page : pages) {
      const Block dir = Read(page);
      Line("   Block" + Right(std::to_string(page), 4) + " Range: " + HexText(U16(dir, 439), 2) + "0000 to " +
           HexText(U16(dir, 439), 2) + "FFFF");
    }
    for (uint16_t page : pages) {
      Line("");
      Line("");
      Line("Directory page #" + std::to_string(page));
      const Block dir = Read(page);
      Header(dir);
      MemoryMap(dir);
      Code(dir);
      SourceNames(dir);
      ShortSymbols(dir);
      LongSymbols(dir);
      LocalSymbols(dir);
      Line("Debug Message Table");
      Line("-------------------");
      Line(U16(dir, 466) ? "  Exists, but this utility is unable to display the information"
                         : " Debug message table does not exist");
      Gap();
      LineNumbers(dir);
    }
    return out_;
  }

 private:
  // Low byte first: 34 12 reads as 0x1234. The caller must keep at + 1 inside the block.
  static uint16_t U16(const Block& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
  // An address of the directory page's 64K range: four hex digits in the
  // first range, the range's high word in front of them in the others.
  static std::string Address(const Block& dir, uint16_t low) {
    return HexText(uint32_t(U16(dir, 439)) << 16 | low, 4);
  }
  // A short string of at most `width` characters at `at`, inside the block.
  static std::string Str(const Block& b, size_t at, size_t width) {
    // A damaged length byte can't lead past the field or the block: at 448 with length 200 and
    // width 63, the result is min(200, 63, 63) = 63 characters.
    const size_t length = std::min<size_t>({b[at], width, kBlock - at - 1});
    return std::string(reinterpret_cast<const char*>(&b[at + 1]), length);
  }
  // The date: a short string, or (as gpasm writes it) seven characters
  // after a zero length byte.
  static std::string Date(const Block& b) {
    if (b[320] != 0) return Str(b, 320, 7);
    std::string date(reinterpret_cast<const char*>(&b[321]), 7);
    return date.substr(0, date.find('\0'));
  }

  // Block n; a block the file does not hold whole is reported and reads as
  // zeros where it is missing.
  Block Read(size_t n) {
    Block b{};
    const size_t at = n * kBlock;
    const size_t have = at < bytes_.size() ? std::min(kBlock, bytes_.size() - at) : 0;
    for (size_t i = 0; i < have; ++i) b[i] = uint8_t(bytes_[at + i]);
    if (have < kBlock) Line("**** Error reading block " + std::to_string(n));
    return b;
  }
  // The blocks from `first` to `last` that the file holds (one read past
  // its end is reported).
  std::vector<Block> Range(uint16_t first, uint16_t last) {
    std::vector<Block> blocks;
    // n is wider than last, so a range ending at block 65535 still terminates. A last below first
    // gives no blocks.
    for (size_t n = first; n <= last; ++n) {
      blocks.push_back(Read(n));
      if ((n + 1) * kBlock > bytes_.size()) break;
    }
    return blocks;
  }
  // The directory chain from block 0; a block met again ends it.
  std::vector<uint16_t> Pages() {
    std::vector<uint16_t> pages;
    std::set<uint16_t> seen;
    uint16_t page = 0;
    do {
      // Without the set, a damaged link back to an earlier page would loop forever.
      if (!seen.insert(page).second) break;
      pages.push_back(page);
      // A page cut off by the end of the file is listed, but its next link may be missing, so it
      // isn't followed.
      if (size_t(page + 1) * kBlock > bytes_.size()) break;
      page = U16(Read(page), 441);
    } while (page != 0);
    return pages;
  }
  void Line(const std::string& text) { out_ += text + "\r\n"; }
  void Gap() {
    Line("");
    Line("");
  }
  void Missing(const char* what) {
    Line("");
    Line(what);
    Gap();
  }

  void Header(const Block& d) {
    Line("");
    Line("Source path:  " + Str(d, 256, 63));
    const uint16_t time = U16(d, 328);
    // The time is stored as a decimal number of hours and minutes: 1435 prints as 14:35.
    char clock[16];
    std::snprintf(clock, sizeof clock, "%u:%02u", unsigned(time / 100), unsigned(time % 100));
    Line("Date/Time:    " + Date(d) + "  " + clock);
    Line("Compiler:     " + Str(d, 350, 11) + "  " + Str(d, 330, 19) + "  " + Str(d, 362, 63) +
         "  COD type=" + std::to_string(U16(d, 451)));
    Line("Address base: " + HexText(U16(d, 439), 4) + "0000");
    Line("Processor:    " + Str(d, 453, 8));
    if (verbose_) {
      Line("Address Size: " + std::to_string(d[438]));
      Line("Next directory block: " + std::to_string(U16(d, 441)));
      Line("");
      const std::pair<const char*, size_t> ranges[] = {{"Block range for the symbol table: ", 426},
                                                       {"Block range for the source file name table: ", 430},
                                                       {"Block range for the line number information: ", 434},
                                                       {"Block range for the memory map: ", 443},
                                                       {"Block range for the local symbol information: ", 447},
                                                       {"Block range for the long symbol name table: ", 462},
                                                       {"Block range for the debug message table: ", 466}};
      for (const auto& [caption, at] : ranges)
        Line(caption + std::to_string(U16(d, at)) + "-" + std::to_string(U16(d, at + 2)));
      Line("Blocks for code: ");
      for (int row = 0; row < 8; ++row) {
        std::string text;
        for (int i = 0; i < 16; ++i) text += Right(std::to_string(U16(d, 2 * size_t(row * 16 + i))), 5);
        Line(text);
      }
    }
    Gap();
  }

  void MemoryMap(const Block& d) {
    Line("Memory Map");
    Line("----------");
    // Cleared before the early return, so a page without a map shows no code rows and doesn't use
    // the marks of the page before.
    mapped_.assign(65536, false);
    const uint16_t first = U16(d, 443);
    if (!first) return Missing("Memory map does not exist");
    Line("         Start     End");
    int index = 0;
    for (const Block& b : Range(first, U16(d, 445))) {
      for (size_t e = 0; e < 128; ++e, ++index) {
        const uint16_t start = U16(b, 4 * e), end = U16(b, 4 * e + 2);
        // A zero pair ends the block's list, except in first place, where it can be a real range
        // covering just address 0.
        if (e > 0 && start == 0 && end == 0) break;
        // Both ends are included. The 32-bit counter lets a range up to 0xFFFF end, and a range
        // whose end lies below its start marks nothing.
        for (uint32_t a = start; a <= end && end >= start; ++a) mapped_[a] = true;
        Line(Right(std::to_string(index), 4) + ": " + Right(Address(d, start), 8) + Right(Address(d, end), 8));
      }
      // Rounds up so that numbers match slots in the table: after 5 entries in the first block,
      // the next block starts at 128, not 5.
      index = ((index + 127) / 128) * 128;
    }
    Gap();
  }

  // Slot i of the page stands for the 512 bytes from i * 512, so 128 slots cover the 64K range; a
  // zero slot has no code block.
  void Code(const Block& d) {
    Line("Code Table");
    Line("-------------------");
    for (size_t i = 0; i < 128; ++i) {
      const uint16_t n = U16(d, 2 * i);
      if (!n) continue;
      const Block b = Read(n);
      for (size_t r = 0; r < 32; ++r) {
        std::string items;
        bool any = false;
        for (size_t w = 0; w < 8; ++w) {
          // Slot 2, row 1, word 3 is at 1024 + 16 + 6 = 1046, or 0x416.
          const size_t address = i * kBlock + r * 16 + 2 * w;
          const bool shown = address < mapped_.size() && mapped_[address];
          items += shown ? HexText(U16(b, r * 16 + 2 * w), 4) + " " : "---- ";
          any |= shown;
        }
        if (any) Line(HexText(d[439], 2) + HexText(uint32_t(i * kBlock + r * 16), 4) + ": " + items);
      }
    }
    Gap();
  }

  void SourceNames(const Block& d) {
    Line("Source File Name Table");
    Line("----------------------");
    // Line records hold file numbers that index this list, so it is reset to 128 empty names for
    // every page, even one without a table.
    sources_.assign(128, "");
    const uint16_t first = U16(d, 430);
    if (!first) return Missing("Source name table does not exist");
    Line("File#      Source File Name");
    size_t blockIndex = 0;
    for (const Block& b : Range(first, U16(d, 432))) {
      for (size_t e = 0; e < 8 && b[64 * e] != 0; ++e) {
        std::string name = Str(b, 64 * e, 63);
        bool found = plat::FileExists(plat::ToInternalPath(name));
        // If the recorded path isn't there, the bare file name is tried in folder_, so sources
        // moved together with the COD file are still found.
        if (!found) {
          const std::string internal = plat::ToInternalPath(name);
          name = plat::JoinPath(folder_, plat::NameOf(internal));
          found = plat::FileExists(name);
        }
        // Block 1, entry 2 is file 10. Numbers from 128 up are listed but not kept, and a file not
        // found is kept as an empty name so that SourceLine skips it.
        const size_t number = blockIndex * 8 + e;
        if (number < sources_.size()) sources_[number] = found ? name : "";
        Line(Right(std::to_string(number), 4) + ": " + Right(found ? "Found" : "Not Found", 10) + "  " + name);
      }
      ++blockIndex;
    }
    Gap();
  }

  void SymbolLine(size_t number, unsigned type, unsigned value, const std::string& name) {
    Line(Right(std::to_string(number), 4) + ": " + Right(TypeName(type), 9) + Right(HexText(value & 0xFFFF, 4), 8) +
         "      " + name);
  }
  void Columns() { Line(" Sym#      Type   Value      Symbol Name"); }

  void ShortSymbols(const Block& d) {
    Line("Symbol Table Information");
    Line("------------------------");
    const uint16_t first = U16(d, 426);
    if (!first) return Missing("Symbol table does not exist");
    Columns();
    size_t blockIndex = 0;
    for (const Block& b : Range(first, U16(d, 428))) {
      // A 16-byte record is a length byte, up to 12 characters, the type at 13 and a
      // low-byte-first value at 14.
      for (size_t e = 0; e < 32 && b[16 * e] != 0; ++e)
        SymbolLine(e + blockIndex * 32, b[16 * e + 13], U16(b, 16 * e + 14), Str(b, 16 * e, 12));
      ++blockIndex;
    }
    Gap();
  }

  // Long (`local` false) or local symbol records: a length byte, the name,
  // then the type and the value.
  void VariableSymbols(const Block& d, size_t firstAt, bool local, const char* title, const char* rule,
                       const char* missing) {
    Line(title);
    Line(rule);
    const uint16_t first = U16(d, firstAt);
    if (!first) return Missing(missing);
    Columns();
    size_t number = 0;
    for (const Block& b : Range(first, U16(d, firstAt + 2))) {
      for (size_t at = 0; at < kBlock && b[at] != 0; ++number) {
        const std::string name = Str(b, at, 255);
        const size_t tail = at + 1 + name.size();
        // Under this name a local record holds two 32-bit addresses instead of a type and a value.
        const bool range = local && name == "__LOCAL";
        // Length byte, name, then 8, 3 or 6 bytes: a long symbol called count takes 1 + 5 + 6 =
        // 12.
        const size_t size = 1 + name.size() + (range ? 8 : local ? 3 : 6);
        // This must come before the reads at tail. At 500 with length 20, Str cuts the name to 11,
        // and a local record's 500 + 15 exceeds 512, so it is dropped with the rest of its block.
        if (at + size > kBlock) break;  // a record past its block
        if (range) {
          const auto u32 = [&b](size_t p) {
            return uint32_t(b[p] | b[p + 1] << 8 | b[p + 2] << 16 | uint32_t(b[p + 3]) << 24);
          };
          Line(Right(std::to_string(number), 4) + ": <<< ROM Range " + HexText(u32(tail), 6) + " to " +
               HexText(u32(tail + 4), 6) + " >>>");
        } else if (local) {
          // These values are stored high byte first, unlike the short table's: 01 20 is 0x0120.
          SymbolLine(number, b[tail], unsigned(b[tail + 1] << 8 | b[tail + 2]), name);
        } else {
          // The value starts two bytes after the type. The cast keeps a top byte of 0x80 or more
          // from shifting into an int's sign bit.
          const uint32_t value = uint32_t(b[tail + 2]) << 24 | b[tail + 3] << 16 | b[tail + 4] << 8 | b[tail + 5];
          SymbolLine(number, b[tail], value, name);
        }
        at += size;
      }
    }
    Gap();
  }
  void LongSymbols(const Block& d) {
    VariableSymbols(d, 462, false, "Long Symbol Table", "------------------", "Long symbol table does not exist");
  }
  void LocalSymbols(const Block& d) {
    VariableSymbols(d, 447, true, "Local Symbol Table", "------------------", "Local symbol table does not exist");
  }

  // The line `n` (from 1) of a source file; empty for 0 or past its end.
  std::string SourceLine(unsigned file, unsigned n) {
    if (file >= sources_.size() || sources_[file].empty() || n == 0) return "";
    std::string text;
    if (!cache_.count(file)) {
      std::string error;
      plat::ReadWholeFile(sources_[file], text, error);
      std::vector<std::string> lines;
      std::istringstream in(text);
      for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l.substr(0, 150));
      }
      cache_[file] = std::move(lines);
    }
    const std::vector<std::string>& lines = cache_[file];
    return n <= lines.size() ? lines[n - 1] : (lines.empty() ? "" : lines.back());
  }

  void LineNumbers(const Block& d) {
    Line("Source/Listing File Information Table");
    Line(std::string(37, '-'));
    const uint16_t first = U16(d, 434);
    if (!first) return Missing("Source/listing file table does not exist");
    std::istringstream list(list_);
    std::string current;
    unsigned counter = 0;
    // The counter goes on without a listing or past its end, with the text left empty.
    auto nextListLine = [&] {
      ++counter;
      if (!hasList_ || !std::getline(list, current)) current.clear();
      if (!current.empty() && current.back() == '\r') current.pop_back();
    };
    bool heading = true;
    for (const Block& b : Range(first, U16(d, 436))) {
      for (size_t e = 0; e < 85; ++e) {
        const uint8_t* r = &b[6 * e];
        if (heading) {
          heading = false;
          for (unsigned k = 0; k < r[4]; ++k) nextListLine();
          continue;
        }
        const uint8_t flags = r[1];
        // Such a record has no listing line of its own, so the listing stays put and the counter
        // keeps its number.
        if (flags & 0x04) {
          current.clear();
        } else {
          nextListLine();
        }
        const unsigned file = r[0], number = unsigned(r[2] | r[3] << 8);
        std::string flagNames;
        static const char* const kFlags[8] = {
            "ASSERT ",     "NO_CODE ",         "NO_LIST_LINE ",   "CONSTANTS_IN_CODE ",
            "DEFINITION ", "INTERRUPT_START ", "FUNCTION_START ", "SOURCE_LINE "};
        // Bit n selects name n, so 0x84 gives NO_LIST_LINE SOURCE_LINE.
        for (int bit = 0; bit < 8; ++bit)
          if (flags & (1 << bit)) flagNames += kFlags[bit];
        Line("Code Address: " + Address(d, uint16_t(r[4] | r[5] << 8)) + " Flags: " + flagNames);
        std::string listColumn = "List File:   " + std::to_string(counter);
        // Pads to 21 columns, as the 13-character caption and 8-character pair do below, so the >
        // signs line up; at least one blank stays.
        listColumn += std::string(listColumn.size() < 21 ? 21 - listColumn.size() : 1, ' ');
        Line(listColumn + "> " + current);
        std::string pair = std::to_string(file) + ":" + std::to_string(number);
        pair += std::string(pair.size() < 8 ? 8 - pair.size() : 1, ' ');
        Line("Source file: " + pair + "> " + SourceLine(file, number));
        Line("");
      }
    }
    Gap();
  }

  // Held by reference, so the caller's string must outlive the Dump.
  const std::string& bytes_;
  std::string folder_, list_;
  bool hasList_, verbose_;
  std::string out_;
  std::vector<bool> mapped_;
  std::vector<std::string> sources_;
  std::map<unsigned, std::vector<std::string>> cache_;
};

}  // namespace

std::string CodDumpText(const std::string& codBytes, const std::string& codFolder, const std::string& listText,
                        bool hasList, bool verbose) {
  return Dump(codBytes, codFolder, listText, hasList, verbose).Run();
}

bool DumpCodFile(const std::string& codFile, const std::string& textFile, const std::string& listFile, bool verbose,
                 std::string& error) {
  std::string cod, list, ignored;
  if (!plat::ReadWholeFile(codFile, cod, error)) return false;
  if (cod.empty()) {
    error = "Cannot dump " + codFile + ": the file is empty";
    return false;
  }
  // A listing that can't be read is no failure: the dump goes on with empty listing lines.
  const bool hasList = plat::ReadWholeFile(listFile, list, ignored);
  return plat::WriteFileAtomically(textFile, CodDumpText(cod, plat::FolderOf(codFile), list, hasList, verbose), error);
}

}  // namespace tools
