// Constant tables, strings, copies between indirect places and initial
// values, compiled by the command-line compiler and run in gpsim or the
// rig's own simulator. Every program keeps its results in one byte array
// `r` at a fixed address; g++ builds the same source for the host and
// prints the array, which is what the part's RAM must hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string kCompiler = SUITE_ROOT_DIR "/Vixc";

struct Program {
  const char* title;
  const char* device;  // the part, with #device options after a blank
  const char* source;  // main() last; lines starting with '#' are the compiler's only
  int results;         // bytes of r[], declared in front of the source
  const char* host = "";  // host-only declarations in front of the source
};

const char kPicPrelude[] = "typedef signed int8 sint8;\n";
const char kHostPrelude[] =
    "#include <cstdint>\n#include <cstdio>\ntypedef uint8_t int8; typedef uint16_t int16; typedef uint32_t int32;\n"
    "typedef int8_t sint8; typedef bool int1;\n#define main pic_main\n";

// r[] ends bank 0, leaving the rest of it in one piece.
int ResultAddress(const Program& p) { return 0x20 - p.results; }

std::string ResultArray(const Program& p) { return "int8 r[" + std::to_string(p.results) + "];\n"; }

std::string PicSource(const Program& p) {
  return "#device PIC" + std::string(p.device) + "\n#fuses NOWDT\n" + kPicPrelude + ResultArray(p) +
         "#locate r = " + std::to_string(ResultAddress(p)) + "\n" + p.source;
}

std::string WithoutDirectives(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '#') out += line + "\n";
  return out;
}

// r[] as g++'s build of the program leaves it.
std::vector<int> HostResults(const testsupport::TempDir& dir, const Program& p) {
  const std::string text = std::string(kHostPrelude) + ResultArray(p) + p.host + WithoutDirectives(p.source) +
                           "#undef main\nint main() {\n  pic_main();\n  for (int k = 0; k < " +
                           std::to_string(p.results) + "; ++k) std::printf(\"%d\\n\", int(r[k]) & 255);\n}\n";
  const std::string source = dir.Write("host.cpp", text);
  EXPECT_EQ(testsupport::RunCaptured({"g++", "-O0", "-w", "-fpermissive", "-o", dir / "host", source}, dir / "gxx.txt"),
            0)
      << testsupport::ReadFile(dir / "gxx.txt");
  testsupport::RunCaptured({dir / "host"}, dir / "host.txt");
  std::istringstream in(testsupport::ReadFile(dir / "host.txt"));
  std::vector<int> values;
  for (int v; in >> v;) values.push_back(v);
  return values;
}

const pic12::Part& PartOf(const Program& p) {
  const std::string name(p.device);
  return *pic12::FindPart(name.substr(0, name.find(' ')));
}

// Compiles with Vixc, runs until main() ends in SLEEP, gives r[].
std::vector<int> PicResults(const testsupport::TempDir& dir, const Program& p) {
  const std::string source = dir.Write("prog.c", PicSource(p));
  EXPECT_EQ(testsupport::RunCaptured({kCompiler, "+CC", source}, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  pic12::ProgramWords words, program;
  std::string error;
  EXPECT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  const pic12::Part& part = PartOf(p);
  pic12::RunOptions options;
  options.maxCycles = 500000;
  for (const auto& [address, word] : words) {
    if (address >= uint32_t(part.programWords)) continue;
    program[address] = word;
    if (word == 0x003 && !options.stopAddress) options.stopAddress = uint16_t(address);
  }
  if (program.empty()) return {};
  const pic12::RunResult run = part.gpsimName.empty() ? pic12::RunInSimulator(part, program, options)
                                                      : pic12::RunInBoth(part, program, options);
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.reachedStop) << "pc " << run.pc;
  std::vector<int> values;
  for (int k = 0; k < p.results; ++k)
    values.push_back(run.ram.at(size_t(ResultAddress(p) + k)));
  return values;
}

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      // A table on page 1 of a two-page part, read at every index with a
      // constant and with a variable index.
      // A table read from both pages by a variable index.
      {"ConstTableOnPageOne", "12F509",
       "#org 0x200, 0x27F\nconst int8 t[6] = {11, 22, 33, 44, 55, 66};\n"
       "const int16 w[3] = {0x1111, 0x2345, 0x3333};\n"
       "#org 0x300, 0x3FE\nint8 far_read(int8 k) { return (w[k] >> 4) + t[k]; }\n"
       "void main() {\n  int8 i;\n  r[0] = t[0]; r[1] = t[5];\n"
       "  for (i = 0; i < 6; i++) r[i + 2] = t[i] + i;\n  r[8] = far_read(1); i = 2; r[9] = far_read(2) + w[i];\n}\n",
       10},
      // Four-byte, two-level and one-bit elements, tables on the last page
      // of a four-page part.
      {"WideTwoLevelAndBitTables", "16F57",
       "#org 0x600, 0x67F\nconst int32 t32[3] = {1, 0x12345678, 0xFEDCBA98};\n"
       "const int8 m[2][3] = {{1, 2, 3}, {4, 5, 6}};\n"
       "#org 0x680, 0x6FF\nconst int1 bits[10] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};\n"
       "int32 z;\n"
       "void main() {\n  int8 i;\n  i = 1; z = t32[i]; r[0] = z; r[1] = z >> 8; r[2] = z >> 16; r[3] = z >> 24;\n"
       "  i = 2; z = t32[i]; r[4] = z >> 24; r[5] = m[1][i] + m[0][i];\n"
       "  r[6] = 0; for (i = 0; i < 10; i++) { r[6] = r[6] + r[6]; if (bits[i]) r[6]++; }\n}\n",
       7},
      // CONST in the older compatibility modes, and as a read-only RAM variable.
      {"ConstInOlderMode", "16F54 VIX2",
       "const int8 t[3] = {4, 5, 6};\nvoid main() {\n  int8 i;\n  i = 2; r[0] = t[i]; r[1] = t[0];\n}\n", 2},
      {"ConstAsReadOnlyVariable", "16F54 CONST=READ_ONLY",
       "const int8 t[3] = {4, 5, 6};\nvoid main() {\n  int8 i;\n  i = 2; r[0] = t[i]; r[1] = t[0];\n}\n", 2},
      {"ConstStringAndLocalTable", "16F54",
       "const char s[] = \"Hello\";\nconst int16 w[3] = {1000, 2, 40000};\n"
       "void main() {\n  int8 i, n;\n  const int8 local[4] = {9, 8, 7, 6};\n  n = 0;\n"
       "  for (i = 0; s[i] != 0; i++) n += s[i];\n  r[0] = n; r[1] = i; r[2] = s[4];\n"
       "  i = 2; r[3] = w[i] >> 8; r[4] = w[i]; r[5] = w[0] >> 8;\n  i = 3; r[6] = local[i] + local[1];\n}\n",
       7},
      // Literals copied into the string buffer: in line up to six bytes,
      // by a loop over the literal's table beyond.
      // A table of strings read by constant and run-time indexes.
      {"StringTableOfCharPointers", "16F54",
       "const char *names[] = {\"ab\", \"cde\", \"fghij\"};\n"
       "void main() {\n  int8 i, k;\n"
       "  for (k = 0; k < 3; k++) { r[k] = 0; for (i = 0; names[k][i]; i++) r[k] += names[k][i]; }\n"
       "  r[3] = names[2][4]; k = 1; r[4] = names[k][0]; i = 2; r[5] = names[0][i];\n}\n",
       6},
      {"StringArgumentsInRam", "16F505 PASS_STRINGS=IN_RAM",
       "int8 sum(char* p) { int8 n; n = 0; while (*p) { n += *p; p++; } return n; }\n"
       "void main() {\n  r[0] = sum(\"\"); r[1] = sum(\"a\"); r[2] = sum(\"abcdef\"); r[3] = sum(\"Twelve chars\");\n}\n",
       4},
      // A one-character parameter takes a literal one character a call,
      // read from its table.
      {"CharacterRoutineCalledPerCharacter", "12F509",
       "int8 sum, count;\n"
       "void put(char c) { sum += c; count++; }\n"
       "void main() {\n  sum = 0; count = 0; put(\"\"); r[0] = count;\n  put(\"Q\"); r[1] = sum;\n"
       "  put(\"abcdef\"); r[2] = sum; r[3] = count;\n  put(\"The quick brown fox!\"); r[4] = sum; r[5] = count;\n}\n",
       6, "void put(char c);\nvoid put(const char* s) { while (*s) put(*s++); }\n"},
      {"IndirectOnBothSides", "16F54",
       "int8 a[5];\nint8 b, c, *p, *q;\n"
       "void main() {\n  int8 i, j;\n  for (i = 0; i < 5; i++) a[i] = i + i + i + 1;\n  i = 1; j = 4;\n"
       "  a[i] = a[j]; a[0] = a[j - 1];\n  c = 77; p = &b; q = &c; *p = *q;\n"
       "  r[0] = a[0]; r[1] = a[1]; r[2] = a[2]; r[3] = b;\n"
       "  a[i] += a[j]; *p += *q; r[4] = a[1]; r[5] = b;\n}\n",
       6},
      // By name and through a pointer; RAM is tight on this part.
      {"SixByteStructureCopy", "16F505",
       "struct six { int8 v[4]; int16 w; };\nstruct six s1, s2, *ps;\n"
       "void main() {\n  s1.v[0] = 5; s1.v[1] = 6; s1.v[2] = 7; s1.v[3] = 8; s1.w = 0x1234;\n  s2 = s1;\n"
       "  r[0] = s2.v[0] + s2.v[3]; r[1] = s2.w; r[2] = s2.w >> 8;\n"
       "  s1.v[1] = 66; ps = &s2; *ps = s1; r[3] = s2.v[1] + s2.v[2];\n}\n",
       4},
      {"StructureIntoAMemberThroughAPointer", "16F57",
       "struct five { int8 v[5]; };\nstruct outer { int8 a; struct five in; };\nstruct outer o, *po;\nstruct five f;\n"
       "void main() {\n  o.a = 1; f.v[0] = 10; f.v[4] = 14; o.in.v[4] = 0;\n  po = &o; po->in = f;\n"
       "  r[0] = o.a; r[1] = o.in.v[0]; r[2] = o.in.v[4];\n}\n",
       3},
      {"InitialisedGlobalsAndLocals", "16F54",
       "int8 g = 9;\nint16 big = 0x1234;\nint8 arr[3] = {4, 5, 6};\n"
       "int8 local_sum() { int8 x = 11; int8 la[3] = {1, 2, 3}; x += la[2]; return x; }\n"
       "int8 counter() { static int8 k = 5; k++; return k; }\n"
       "void main() {\n  int8 y = 20;\n  r[0] = g; r[1] = big; r[2] = big >> 8; r[3] = arr[0] + arr[2];\n"
       "  r[4] = local_sum(); r[5] = y + local_sum();\n  counter(); r[6] = counter();\n}\n",
       7},
      {"InitialisedStringsAndStructures", "16F505",
       "char msg[4] = \"hi\";\nstruct pt { int8 x; int16 y; } p0 = {3, 0x456};\n"
       "int8 local_text() { char lm[4] = \"ab\"; return lm[0] + lm[1] + lm[2]; }\n"
       "void main() {\n  r[0] = msg[0]; r[1] = msg[1]; r[2] = msg[2] + msg[3];\n"
       "  r[3] = p0.x; r[4] = p0.y; r[5] = p0.y >> 8; r[6] = local_text();\n}\n",
       7},
  };
  return programs;
}

class ConstStringsRun : public ::testing::TestWithParam<size_t> {};

TEST_P(ConstStringsRun, ResultsMatchGxx) {
  const Program& p = Programs()[GetParam()];
  testsupport::TempDir dir;
  const std::vector<int> expected = HostResults(dir, p);
  ASSERT_EQ(int(expected.size()), p.results);
  EXPECT_EQ(PicResults(dir, p), expected) << PicSource(p);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConstStringsRun, ::testing::Range<size_t>(0, Programs().size()),
                         [](const auto& info) { return std::string(Programs()[info.param].title); });

// A table in program memory is read, never written or pointed at: each
// misuse is a diagnostic and no program file.
TEST(ConstTables, WritesAndPointersAreRefused) {
  struct Case {
    const char* statement;
    const char* message;
  };
  const Case cases[] = {
      {"t[i] = 5;", "Expecting LVALUE"},
      {"t[i] += 5;", "Expecting LVALUE"},
      {"t[1] = 5;", "Expecting LVALUE"},
      {"p = t;", "Attempt to create a pointer to a constant"},
      {"x = *t;", "Attempt to create a pointer to a constant"},
      {"p = \"abc\";", "Attempt to create a pointer to a constant"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const std::string source = dir.Write(
        "prog.c", std::string("#device PIC16F54\nconst int8 t[3] = {1, 2, 3};\nint8 x, i, *p;\nvoid main() { i = 1; ") +
                      c.statement + " }\n");
    EXPECT_EQ(testsupport::RunCaptured({kCompiler, "+CC", source}, dir / "vixc.txt"), 1) << c.statement;
    const std::string errors = testsupport::ReadFile(dir / "prog.err");
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.statement << "\n" << errors;
    EXPECT_EQ(errors.find("Internal Error"), std::string::npos) << c.statement << "\n" << errors;
    EXPECT_FALSE(plat::FileExists(dir / "prog.hex")) << c.statement;
  }
}

}  // namespace
