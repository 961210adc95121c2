// The COD dump against gpvc: the directory fields, the code words, the
// long symbols and the line entries of gpasm's COD files (one and two
// directory pages) and of our compiler's; a COD file made for the cases of
// the dump's own rules; damaged files.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "coddump.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

unsigned long Hex(const std::string& text) { return std::stoul(text, nullptr, 16); }

// What gpvc and our dump both show of a COD file.
struct CodFacts {
  std::vector<std::map<std::string, std::string>> pages;  // field -> value, per directory page
  std::map<uint32_t, uint16_t> words;                     // used ROM, by byte address
  std::map<std::string, uint32_t> longSymbols;            // name -> low 16 bits of the value
  std::vector<std::string> lineEntries;                   // "line address flags"
};

// gpvc's addresses are word addresses, of PIC18 parts byte addresses.
CodFacts FromGpvc(const std::string& text, bool byteAddresses) {
  CodFacts f;
  static const std::regex field(R"(^[0-9a-f]{3} - ([A-Za-z0-9 ]+):\s*(.*)$)"),
      rom(R"(^using ROM ([0-9a-f]+) to ([0-9a-f]+)$)"), code(R"(^([0-9a-f]{6}):  (.*)$)"),
      symbol(R"(^(\S+) = ([0-9a-f]+), type = )"), entry(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+([0-9a-fA-F]+) )");
  std::vector<std::pair<uint32_t, uint32_t>> used;
  std::map<uint32_t, uint16_t> all;
  std::string section;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (line.rfind("Directory block:", 0) == 0) f.pages.emplace_back();
    if (line.rfind("Long Symbol Table", 0) == 0 || line.rfind("Line Number Information", 0) == 0 ||
        line.rfind("Formatted Code Dump", 0) == 0)
      section = line;
    if (std::regex_match(line, m, field) && !f.pages.empty()) f.pages.back()[m[1]] = m[2];
    if (std::regex_match(line, m, rom)) used.push_back({uint32_t(Hex(m[1])), uint32_t(Hex(m[2]))});
    if (section.rfind("Formatted", 0) == 0 && std::regex_match(line, m, code)) {
      std::istringstream words(m[2].str());
      uint32_t at = uint32_t(Hex(m[1])) * (byteAddresses ? 1 : 2);
      for (std::string w; words >> w; at += 2) all[at] = uint16_t(Hex(w));
    }
    if (section.rfind("Long", 0) == 0 && std::regex_search(line, m, symbol)) f.longSymbols[m[1]] = Hex(m[2]) & 0xFFFF;
    if (section.rfind("Line", 0) == 0 && std::regex_search(line, m, entry))
      f.lineEntries.push_back(m[1].str() + " " + std::to_string(Hex(m[2])) + " " + std::to_string(Hex(m[3])));
  }
  for (auto [first, last] : used) {
    if (!byteAddresses) first *= 2, last = 2 * last + 1;
    for (uint32_t a = first & ~1u; a <= last; a += 2) f.words[a] = all[a];
  }
  return f;
}

CodFacts FromDump(const std::string& text) {
  CodFacts f;
  static const std::regex code(R"(^([0-9A-F]{2})([0-9A-F]{4}): (.*)$)"),
      symbol(R"(^\s*\d+: +\S*\(\d+\) +([0-9A-F]{4}) {6}(\S+)$)"),
      address(R"(^Code Address: ([0-9A-F]{4,6}) Flags: ?(.*)$)"), source(R"(^Source file: \d+:(\d+))");
  static const char* const kFlags[8] = {"ASSERT",     "NO_CODE",         "NO_LIST_LINE",   "CONSTANTS_IN_CODE",
                                        "DEFINITION", "INTERRUPT_START", "FUNCTION_START", "SOURCE_LINE"};
  std::string section, entryAddress, entryFlags;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (line.rfind("Directory page #", 0) == 0) f.pages.emplace_back();
    for (const char* s : {"Code Table", "Long Symbol Table", "Local Symbol Table", "Source/Listing"})
      if (line == s || line.rfind(s, 0) == 0) section = s;
    static const std::regex header(R"(^(Source path|Date/Time|Compiler|Address base|Processor): *(.*)$)");
    if (!f.pages.empty() && std::regex_match(line, m, header)) f.pages.back()[m[1]] = m[2];
    if (section == "Code Table" && std::regex_match(line, m, code)) {
      std::istringstream words(m[3].str());
      uint32_t at = uint32_t(Hex(m[1]) << 16 | Hex(m[2]));
      for (std::string w; words >> w; at += 2)
        if (w != "----") f.words[at] = uint16_t(Hex(w));
    }
    if (section == "Long Symbol Table" && std::regex_match(line, m, symbol)) f.longSymbols[m[2]] = Hex(m[1]);
    if (section == "Source/Listing" && std::regex_match(line, m, address)) {
      entryAddress = std::to_string(Hex(m[1]));
      unsigned flags = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (m[2].str().find(std::string(kFlags[bit]) + " ") != std::string::npos || m[2].str().ends_with(kFlags[bit]))
          flags |= 1u << bit;
      entryFlags = std::to_string(flags);
    }
    if (section == "Source/Listing" && std::regex_search(line, m, source))
      f.lineEntries.push_back(m[1].str() + " " + entryAddress + " " + entryFlags);
  }
  return f;
}

// Runs of blanks as one blank, none at the ends.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The dump of `cod` against gpvc's reading of it.
void CompareWithGpvc(const testsupport::TempDir& dir, const std::string& cod, size_t pages,
                     bool byteAddresses = false) {
  ASSERT_EQ(testsupport::RunCaptured({"gpvc", cod}, dir / "gpvc.txt"), 0);
  std::string error;
  ASSERT_TRUE(tools::DumpCodFile(cod, dir / "dump.txt", dir / "none.lst", false, error)) << error;
  const CodFacts theirs = FromGpvc(ReadFile(dir / "gpvc.txt"), byteAddresses),
                 ours = FromDump(ReadFile(dir / "dump.txt"));
  ASSERT_EQ(ours.pages.size(), pages);
  ASSERT_EQ(theirs.pages.size(), pages);
  for (size_t p = 0; p < pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const auto& g = theirs.pages[p];
    const auto& o = ours.pages[p];
    EXPECT_EQ(o.at("Source path"), g.at("Source file"));
    EXPECT_EQ(o.at("Processor"), g.at("Processor"));
    EXPECT_EQ(o.at("Address base"), g.at("High word of 64k address") + "0000");
    EXPECT_EQ(Collapsed(o.at("Compiler")).rfind(Collapsed(g.at("Compiler") + " " + g.at("Compiler version")), 0), 0u)
        << o.at("Compiler");
    // gpvc writes the hours with two digits, the dump as a number.
    const std::string time = g.at("Time");
    const std::string expected = std::to_string(std::stoi(time.substr(0, 2))) + ":" + time.substr(3);
    EXPECT_EQ(Collapsed(o.at("Date/Time")), Collapsed(g.at("Date") + " " + expected));
  }
  EXPECT_FALSE(theirs.words.empty());
  for (const auto& [address, word] : theirs.words) {
    const auto it = ours.words.find(address);
    ASSERT_NE(it, ours.words.end()) << std::hex << address;
    EXPECT_EQ(it->second, word) << std::hex << address;
  }
  EXPECT_EQ(ours.longSymbols, theirs.longSymbols);
  // Every line entry gpvc shows, in its order (the dump shows every entry
  // of the table, also those gpvc leaves out, such as the unused ones at
  // the end of its last block).
  ASSERT_FALSE(theirs.lineEntries.empty());
  size_t found = 0;
  for (const std::string& entry : ours.lineEntries)
    if (found < theirs.lineEntries.size() && entry == theirs.lineEntries[found]) ++found;
  EXPECT_EQ(found, theirs.lineEntries.size())
      << "gpvc's entry " << found << " (" << theirs.lineEntries[std::min(found, theirs.lineEntries.size() - 1)]
      << ") is not in the dump in its place";
}

TEST(CodDump, GpasmFileOfOnePageAgreesWithGpvc) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("a.asm",
                                       "  list p=16f877a\n  org 0\n  goto start\n  org 0x10\nstart:\n  movlw 0x12\n"
                                       "  bsf 3,5\n  movwf 5\n  call sub\n  bsf 0x0A,3\n  goto far\nsub:\n  return\n"
                                       "  org 0x800\nfar:\n  nop\n  goto far\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gpasm", "-p", "16f877a", "a.asm"}, dir / "gpasm.out"),
            0);
  CompareWithGpvc(dir, dir / "a.cod", 1);
}

TEST(CodDump, GpasmFileOfTwoPagesAgreesWithGpvc) {
  testsupport::TempDir dir;
  dir.Write("f.asm", "  list p=18f8722\n  org 0\n  goto far\n  org 0x10000\nfar:\n  nop\n  goto far\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gpasm", "-p", "18f8722", "f.asm"}, dir / "gpasm.out"),
            0);
  CompareWithGpvc(dir, dir / "f.cod", 2, true);
}

// gplink's file of a PIC18 program with configuration words: a second
// directory page for the range 0x300000, whose rows and line entries keep
// their high address word.
TEST(CodDump, LinkersFileWithConfigurationWordsAgreesWithGpvc) {
  testsupport::TempDir dir;
  dir.Write("t.asm",
            "  list p=18f452\n  include <p18f452.inc>\n  config OSC=HS, WDT=OFF, LVP=OFF\n  udata\ncnt res 1\n"
            "  code 0\nstart:\n  movlw 5\n  movwf cnt, A\nloop:\n  decfsz cnt, f, A\n  bra loop\n  bra start\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gpasm", "-c", "t.asm"}, dir / "gpasm.out"), 0)
      << ReadFile(dir / "gpasm.out");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gplink", "-o", "t.hex", "t.o"}, dir / "gplink.out"), 0)
      << ReadFile(dir / "gplink.out");
  CompareWithGpvc(dir, dir / "t.cod", 2, true);
  std::string error;
  ASSERT_TRUE(tools::DumpCodFile(dir / "t.cod", dir / "dump.txt", dir / "t.lst", false, error)) << error;
  const std::string dump = ReadFile(dir / "dump.txt");
  EXPECT_NE(dump.find("Code Address: 300001 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("  300000  300003"), std::string::npos) << "the memory map of the second range";
}

TEST(CodDump, CompilersFileAgreesWithGpvc) {
  testsupport::TempDir dir;
  const std::string c = dir.Write("prog.c",
                                  "#device PIC16F54\nint8 x, y;\nint8 twice(int8 a) { return a + a; }\n"
                                  "void main() {\n  x = twice(3);\n  y = x + 1;\n}\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", "+DC", c}, dir / "vixc.out"), 0)
      << ReadFile(dir / "prog.err");
  const std::string cod = ReadFile(dir / "prog.cod");
  ASSERT_FALSE(cod.empty());
  size_t pages = 0;
  for (size_t block = 0;; ++pages) {
    const size_t next = 512 * block + 441;
    if (next + 1 >= cod.size()) break;
    block = uint8_t(cod[next]) | uint8_t(cod[next + 1]) << 8;
    if (block == 0) {
      ++pages;
      break;
    }
  }
  CompareWithGpvc(dir, dir / "prog.cod", pages);
}

// A COD file made for the dump's own rules: the time 905 as 9:05, the words
// of the code block outside the memory map as "---- ", a first short
// symbol, the source file found by its bare name beside the COD file, and
// a directory chain that comes back to its first page.
TEST(CodDump, RulesOfTheDump) {
  std::string cod(4 * 512, '\0');
  auto put16 = [&cod](size_t at, unsigned v) {
    cod[at] = char(v);
    cod[at + 1] = char(v >> 8);
  };
  auto putString = [&cod](size_t at, const std::string& s) {
    cod[at] = char(s.size());
    cod.replace(at + 1, s.size(), s);
  };
  putString(256, "c:\\work\\prog.c");
  putString(320, "01Jan26");
  put16(328, 905);
  putString(453, "16F54");
  put16(0, 1);                   // code block of 0..511 is block 1
  put16(443, 2), put16(445, 2);  // memory map in block 2
  put16(426, 3), put16(428, 3);  // short symbols in block 3
  put16(441, 0);
  put16(512 + 0, 0x0A05);                  // word 0
  put16(512 + 2, 0x0C12);                  // word 1, outside the map
  put16(1024 + 0, 0), put16(1024 + 2, 1);  // the map: bytes 0..1
  putString(1536, "x");
  cod[1536 + 13] = 4;
  put16(1536 + 14, 0x20);
  const std::string text = tools::CodDumpText(cod, "/nonexistent", "", false, false);
  EXPECT_NE(text.find("Date/Time:    01Jan26  9:05\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("000000: 0A05 ---- ---- ---- ---- ---- ---- ---- \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   0:   BYTE(4)    0020      x\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   Block   0 Range: 000000 to 00FFFF\r\n"), std::string::npos);
  // A chain that returns to block 0 lists it once.
  put16(441, 0);
  std::string looping = cod;
  looping[441] = 0, looping[442] = 0;
  EXPECT_EQ(
      tools::CodDumpText(looping, "", "", false, false).find("Directory page #", text.find("Directory page #") + 1),
      std::string::npos);
  cod[441] = 3;  // block 3 says its next page is block 0 again
  const std::string twice = tools::CodDumpText(cod, "", "", false, false);
  size_t pages = 0;
  for (size_t at = twice.find("Directory page #"); at != std::string::npos; at = twice.find("Directory page #", at + 1))
    ++pages;
  EXPECT_EQ(pages, 2u);
}

TEST(CodDump, DamagedFilesAreDumpedWithoutReadingPastThem) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(tools::DumpCodFile(dir.Write("empty.cod", ""), dir / "empty.txt", "", false, error));
  EXPECT_EQ(error, "Cannot dump " + dir / "empty.cod" + ": the file is empty");
  EXPECT_EQ(ReadFile(dir / "empty.txt"), "");
  EXPECT_FALSE(tools::DumpCodFile(dir / "missing.cod", dir / "missing.txt", "", false, error));
  // A directory whose tables lie past the end of the file and whose
  // lengths are all 255; and the same block cut short.
  std::string cod(512, '\xFF');
  cod[441] = 0, cod[442] = 0;
  std::string text = tools::CodDumpText(cod, "", "", false, true);
  EXPECT_NE(text.find("**** Error reading block 65535"), std::string::npos);
  EXPECT_NE(text.find("Processor:    \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\r\n"), std::string::npos);
  text = tools::CodDumpText(cod.substr(0, 300), "", "", false, true);
  EXPECT_NE(text.find("**** Error reading block 0"), std::string::npos);
}

}  // namespace
