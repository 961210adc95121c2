// The COFF debug file of the acceptance programs: gpvo decodes it (on a
// copy whose optional header carries gputils' own magic, version stamp and
// RAM width, which gpvo insists on) without an error; the code sections
// hold the HEX words; the suite's COFF reader reads back the symbols, line
// numbers and the extension block as written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "coff_dump.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "run_tool.h"

namespace outputtest {
namespace {

struct Program {
  const char* name;
  const char* part;
};
const Program kCoffPrograms[] = {{"statements", "16F505"}, {"structs", "16F505"}, {"pointers", "16F57"},
                                 {"consttables", "16C54"}, {"bits", "16C54"}};

TEST_F(OutputTest, CoffFilesDecodeInGpvoAndReadBack) {
  for (const Program& p : kCoffPrograms) {
    SCOPED_TRACE(p.name);
    const pic12::Part& part = *pic12::FindPart(p.part);
    const std::string source = "#device PIC" + std::string(p.part) + (part.bankCount > 1 ? " *=8" : "") + "\n" +
                               testsupport::ReadFile(std::string(ACCEPTANCE_DIR) + "/programs/" + p.name + ".c");
    Options o;
    o.debug_type = 4;
    o.list_format = 0;
    o.defines = "EXTRA=1";
    ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
    const std::string cof = Read("prog.cof");
    ASSERT_GT(cof.size(), 100u);
    dir.Write("gpvo.cof", GpvoCopy(cof));
    const std::string out = dir / "gpvo.txt";
    ASSERT_EQ(testsupport::RunCaptured({"gpvo", "-f", "-s", "-t", dir / "gpvo.cof"}, out), 0);
    const std::string decoded = testsupport::ReadFile(out);
    EXPECT_EQ(Lower(decoded).find("error"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(".text"), std::string::npos);
    EXPECT_NE(decoded.find(".vixext"), std::string::npos);

    coff::TCoff reader;
    ASSERT_NO_THROW(reader.LoadFile(dir / "prog.cof"));
    pic12::ProgramWords all;
    std::string error;
    ASSERT_TRUE(pic12::ReadInhx8m(Read("prog.hex"), all, error)) << error;
    std::map<uint32_t, uint16_t> hex, sections;
    for (const auto& [a, w] : all)
      if (a < uint32_t(part.programWords)) hex[a] = w;
    size_t line_entries = 0;
    for (size_t i = 0; i < reader.SectionCount(); ++i) {
      const coff::tSectionInfo& s = reader.Section(int64_t(i));
      line_entries += s.lines.size();
      if (!(s.header.s_flags & coff::STYP_TEXT)) continue;
      for (size_t k = 0; k + 1 < s.data.size(); k += 2)
        if (s.header.s_paddr + k / 2 < uint32_t(part.programWords))
          sections[s.header.s_paddr + uint32_t(k / 2)] = uint16_t(s.data[k] | s.data[k + 1] << 8);
    }
    EXPECT_EQ(sections, hex);
    EXPECT_GT(line_entries, 10u);
    ASSERT_TRUE(reader.HasExtension());
    const coff::TCoffExt& ext = *reader.Extension();
    EXPECT_TRUE(ext.HeaderRead());
    EXPECT_GT(ext.ListLineCount(), 10u);
    EXPECT_FALSE(ext.SymbolDump().empty());
    EXPECT_EQ(ext.intWidth, 8);
    EXPECT_EQ(ext.longWidth, 16);
    bool main_found = false, define_found = false;
    for (size_t i = 0; i < reader.SymbolCount(); ++i) {
      const coff::SymbolRecord& s = reader.Symbol(int64_t(i));
      if (s.kind != coff::kPrimary) continue;
      const std::string name = reader.SymbolName(s);
      if (Lower(name) == "main" && s.StorageClass() == coff::C_EXT) main_found = true;
      if (name == "EXTRA" && s.StorageClass() == coff::C_DEFINE) {
        define_found = true;
        EXPECT_EQ(reader.StringAt(s.Value()), "1");
      }
    }
    EXPECT_TRUE(main_found);
    EXPECT_TRUE(define_found);
  }
}

// A bit variable is a one-byte structure at its byte address whose
// auxiliary entry names the ".tbit<b>" tag of its bit number.
TEST_F(OutputTest, CoffBitVariablesNameTheirBitTags) {
  Options o;
  o.debug_type = 4;
  ASSERT_EQ(Compile("#device PIC16C54\nint1 a, b;\nvoid main(void) { a = 1; b = a; }\n", o), 186)
      << Read("prog.err");
  coff::TCoff reader;
  ASSERT_NO_THROW(reader.LoadFile(dir / "prog.cof"));
  const auto symbol = [&](const std::string& name) -> int64_t {
    for (size_t i = 0; i < reader.SymbolCount(); ++i)
      if (reader.Symbol(int64_t(i)).kind == coff::kPrimary && reader.SymbolName(reader.Symbol(int64_t(i))) == name)
        return int64_t(i);
    return -1;
  };
  const int64_t b = symbol("b");
  ASSERT_GE(b, 0);
  const coff::SymbolRecord& entry = reader.Symbol(b);
  EXPECT_EQ(entry.Type(), 8);
  ASSERT_EQ(entry.NumAux(), 1);
  const coff::SymbolRecord& aux = reader.Symbol(b + 1);
  EXPECT_EQ(aux.AuxU16(6), 1);
  // The symbol map's "009.1   b": byte 0x09, bit 1.
  const std::string sym = Read("prog.sym");
  const size_t line = sym.find("   b\r\n");
  ASSERT_NE(line, std::string::npos) << sym;
  EXPECT_EQ(entry.Value(), std::stoul(sym.substr(line - 5, 3), nullptr, 16));
  EXPECT_EQ(reader.SymbolName(reader.Symbol(aux.AuxU32(0))), ".tbit" + sym.substr(line - 1, 1));
}

// The symbol table's order: the main file's ".file", the library routines
// with their blocks, the source's symbols with each include between its
// own ".file" and ".eof" (the includer's ".file" repeated after it), tags
// before the functions that return them, a structure-returning function
// naming its tag in a second auxiliary entry, and no symbol for the
// compiler's unnamed temporaries.
TEST_F(OutputTest, CoffSymbolsFollowFilesLibraryRoutinesAndTags) {
  dir.Write("inc1.h", "int8 from_inc;\n#include \"inc2.h\"\nint8 after_inc2;\n");
  dir.Write("inc2.h", "int8 from_inc2;\n");
  Options o;
  o.debug_type = 4;
  ASSERT_EQ(Compile("#device PIC16F505\nint8 a;\n#include \"inc1.h\"\nstruct pt { int8 x; int8 y; };\n"
                    "struct pt make(void) { struct pt p; p.x = 1; p.y = a; return p; }\n"
                    "void main(void) {\n  struct pt q;\n  int16 w;\n  q = make();\n  w = q.x * (int16)a;\n"
                    "  a = w >> 3;\n  from_inc = q.y;\n}\n",
                    o),
            186)
      << Read("prog.err");
  coff::TCoff reader;
  ASSERT_NO_THROW(reader.LoadFile(dir / "prog.cof"));
  std::string order;
  std::map<std::string, int64_t> index;
  for (size_t i = 0; i < reader.SymbolCount(); ++i) {
    const coff::SymbolRecord& s = reader.Symbol(int64_t(i));
    if (s.kind != coff::kPrimary) continue;
    std::string name = reader.SymbolName(s);
    if (name == ".vixext") break;
    index.emplace(name, int64_t(i));
    if (name == ".file")
      name += "(" +
              std::filesystem::path(reader.StringAt(reader.Symbol(int64_t(i) + 1).AuxU32(0))).filename().string() + ")";
    order += name + " ";
  }
  EXPECT_EQ(
      order,
      ".file(prog.c) @cinit .bf .bb .eb .ef @MUL1616 .bf _invar1 _invar2 .bb .eb .ef _RETURN_ a .eof .file(inc1.h) "
      "from_inc .eof "
      ".file(inc2.h) from_inc2 .eof .file(inc1.h) after_inc2 .eof .file(prog.c) pt x y .eos make .bf .bb p .eb "
      ".ef MAIN .bf .bb q w .eb .ef .eof ");
  const coff::SymbolRecord& make = reader.Symbol(index["make"]);
  ASSERT_EQ(make.NumAux(), 2);
  EXPECT_EQ(reader.Symbol(index["make"] + 2).AuxU32(0), uint32_t(index["pt"]));
  EXPECT_EQ(reader.Symbol(index["make"] + 2).AuxU16(6), 2);
  // The function's and ".bf"'s auxiliary entries point past ".ef"'s.
  const int64_t after_ef = index["MAIN"];
  EXPECT_EQ(reader.Symbol(index["make"] + 1).AuxU32(12), uint32_t(after_ef));
}

// An inline function expanded twice has two code blocks: its symbols from
// the function to ".ef" come again for the second, with the function's and
// ".bf"'s value at that block's start and ".ef"'s at its end.
TEST_F(OutputTest, CoffFunctionPlacedTwiceIsCopied) {
  Options o;
  o.debug_type = 4;
  ASSERT_EQ(Compile("#device PIC16F505\nint8 a, b;\n#inline\nvoid twice(int8 k) { int8 t; t = k + 1; a += t; }\n"
                    "void main(void) {\n  twice(3);\n  b = a;\n  twice(4);\n}\n",
                    o),
            186)
      << Read("prog.err");
  coff::TCoff reader;
  ASSERT_NO_THROW(reader.LoadFile(dir / "prog.cof"));
  std::vector<int64_t> copies;
  for (size_t i = 0; i < reader.SymbolCount(); ++i)
    if (reader.Symbol(int64_t(i)).kind == coff::kPrimary && reader.SymbolName(reader.Symbol(int64_t(i))) == "twice")
      copies.push_back(int64_t(i));
  ASSERT_EQ(copies.size(), 2u);
  const int64_t length = copies[1] - copies[0];
  auto value = [&](int64_t i) { return reader.Symbol(i).Value(); };
  EXPECT_NE(value(copies[0]), value(copies[1]));
  EXPECT_EQ(value(copies[1] + 2), value(copies[1]));  // .bf
  EXPECT_EQ(reader.SymbolName(reader.Symbol(copies[1] + length - 2)), ".ef");
  EXPECT_GT(value(copies[1] + length - 2), value(copies[1]));
  EXPECT_EQ(value(copies[0] + length - 2) - value(copies[0]), value(copies[1] + length - 2) - value(copies[1]));
  for (int64_t k = 3; k < length - 2; ++k)  // the entries between are the same
    EXPECT_EQ(reader.Symbol(copies[0] + k).raw, reader.Symbol(copies[1] + k).raw) << k;
}

// ".bb" and ".eb" stand at the address of the line record that opens or
// closes the block: the first code the list file shows below the source line
// their auxiliary entry names. That holds for the blocks of an inline
// function too, whose own labels are never placed (its copies carry the
// same values), and gpvo finds each in a code section.
TEST_F(OutputTest, CoffBlocksStandAtTheirLinesAddresses) {
  const std::string source =
      "#device PIC16F505\nint8 a, b;\n#inline\nvoid twice(int8 k)\n{\n  int8 t;\n  t = k + 1;\n  if (t > 3) {\n"
      "    a += t;\n  }\n}\nvoid main(void)\n{\n  twice(3);\n  b = a;\n  if (b) {\n    twice(4);\n  }\n}\n";
  Options o;
  o.debug_type = 4;
  o.list_format = 0;
  ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
  const size_t lines = size_t(std::count(source.begin(), source.end(), '\n'));
  dir.Write("gpvo.cof", GpvoCopy(Read("prog.cof")));
  ASSERT_EQ(testsupport::RunCaptured({"gpvo", "-t", dir / "gpvo.cof"}, dir / "gpvo.txt"), 0);
  // "0021 .bb  .text  0x4  T_NULL  DT_NON  C_BLOCK  1", then the auxiliary
  // entry's bytes, the line number in the third group: "8  0000 0000 0800 ...".
  std::istringstream table(Read("gpvo.txt"));
  int blocks = 0;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string index, name, section, value;
    if (!(fields >> index >> name >> section >> value) || (name != ".bb" && name != ".eb")) continue;
    std::string aux, b0, b1, lnno;
    ASSERT_TRUE(std::getline(table, aux));
    std::istringstream aux_fields(aux);
    aux_fields >> b0 >> b0 >> b1 >> lnno;
    const size_t n =
        size_t(std::stoul(lnno.substr(0, 2), nullptr, 16) | std::stoul(lnno.substr(2, 2), nullptr, 16) << 8);
    ASSERT_LE(n, lines) << line << "\n" << aux;
    SCOPED_TRACE(line + " (line " + std::to_string(n) + ")");
    EXPECT_EQ(section, ".text");
    if (n == 0) continue;  // a library routine's block over its code
    EXPECT_EQ(std::stoi(value, nullptr, 16), ListedAddressOf(Read("prog.lst"), n));
    ++blocks;
  }
  EXPECT_GE(blocks, 12) << Read("gpvo.txt");  // main's two blocks, twice's two, twice copied
}

// Two compiles of one source give the same file (the time stamp aside).
TEST_F(OutputTest, CoffFileIsTheSameForTheSameSource) {
  Options o;
  o.debug_type = 4;
  const std::string source = "#device PIC12F509\nint8 a[3];\nvoid main(void) { int8 i = 2; a[i] = 1; }\n";
  ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
  const std::string first = Read("prog.cof");
  ASSERT_EQ(Compile(source, o), 186) << Read("prog.err");
  EXPECT_EQ(Read("prog.cof"), first);
  // f_timdat: the fixed clock's 13-Dec-26 12:00 local time as seconds since 1970 UTC.
  std::tm local{};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 13;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const uint32_t expected = uint32_t(std::mktime(&local));
  const uint32_t stamp = uint8_t(first[4]) | uint8_t(first[5]) << 8 | uint8_t(first[6]) << 16 | uint32_t(uint8_t(first[7])) << 24;
  EXPECT_EQ(stamp, expected);
}

}  // namespace
}  // namespace outputtest
