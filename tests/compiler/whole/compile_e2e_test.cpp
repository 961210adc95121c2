// Small programs through the whole compiler, the way a user runs them: the
// command-line compiler loads dll/lusk.so, and a host of its own calls the
// exported COMPILE. The program files run in gpsim or in the rig's own
// simulator; the results in RAM are compared with what g++ computes from
// the same source on the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler_api.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string kCompiler = SUITE_ROOT_DIR "/Vixc";
const std::string kLibrary = SUITE_ROOT_DIR "/dll/lusk.so";

// A result variable: the program keeps it at a fixed RAM address.
struct Result {
  std::string name;
  uint16_t address;
  int size;  // bytes
};

struct Program {
  const char* title;
  const char* part;  // with #device options after a blank
  const char* globals;  // declarations of the result variables and others
  const char* code;     // functions, main() last
  std::vector<Result> results;
};

// The type names the programs use, for this compiler and for the host.
const char kPicPrelude[] = "typedef signed int8 sint8;\ntypedef signed int16 sint16;\n";
const char kHostPrelude[] =
    "#include <cstdint>\n#include <cstdio>\ntypedef uint8_t int8; typedef uint16_t int16; typedef uint32_t int32;\n"
    "typedef int8_t sint8; typedef int16_t sint16;\n#define main pic_main\n";

std::string PicSource(const Program& p) {
  std::string text = "#device PIC" + std::string(p.part) + "\n#fuses NOWDT\n" + kPicPrelude + p.globals;
  // An array element or a member places its variable: the first one named
  // locates it.
  char line[96];
  std::string located;
  for (const Result& r : p.results) {
    const std::string variable = r.name.substr(0, r.name.find_first_of("[."));
    if (located.find(" " + variable + " ") != std::string::npos) continue;
    located += " " + variable + " ";
    std::snprintf(line, sizeof line, "#locate %s = 0x%02X\n", variable.c_str(), r.address);
    text += line;
  }
  return text + p.code;
}

// Lines of the source without the directives, for the host.
std::string WithoutDirectives(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '#') out += line + "\n";
  return out;
}

// The values g++ computes: the program built for the host, its results
// printed one per line.
std::vector<uint64_t> HostResults(testsupport::TempDir& dir, const Program& p) {
  std::string text = std::string(kHostPrelude) + p.globals + WithoutDirectives(p.code) +
                     "#undef main\nint main() {\n  pic_main();\n";
  for (const Result& r : p.results) text += "  std::printf(\"%llu\\n\", (unsigned long long)" + r.name + ");\n";
  text += "}\n";
  const std::string source = dir.Write("host.cpp", text);
  const std::string program = dir / "host";
  EXPECT_EQ(testsupport::RunCaptured({"g++", "-O0", "-w", "-o", program, source}, dir / "gxx.txt"), 0)
      << testsupport::ReadFile(dir / "gxx.txt");
  testsupport::RunCaptured({program}, dir / "host.txt");
  std::istringstream in(testsupport::ReadFile(dir / "host.txt"));
  std::vector<uint64_t> values;
  for (uint64_t v; in >> v;) values.push_back(v);
  return values;
}

// Through the command-line compiler: its exit code.
int CompileWithVixc(const std::string& source, const std::string& log) {
  return testsupport::RunCaptured({kCompiler, "+CC", source}, log);
}

// Through the library's export, as a host outside the installation does.
uint16_t CompileWithLibrary(plat::DynamicLibrary& library, const std::string& source) {
  auto compile = library.Bind<CompileFunction>("COMPILE");
  if (!compile) return 0;
  char message[1024] = "", file[1024] = "";
  uint16_t line = 0, first = 0, last = 0, part = 0, raise = 0;
  compile(source.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line,
          &first, &last, &part, nullptr, &raise);
  return raise;
}

enum class Route { Vixc, Library };

const pic12::Part& PartOf(const Program& p) {
  const std::string name(p.part);
  return *pic12::FindPart(name.substr(0, name.find(' ')));
}

// The program-memory words of a HEX file for the part.
pic12::ProgramWords ProgramMemory(const std::string& hex_path, const pic12::Part& part) {
  pic12::ProgramWords words, program;
  std::string error;
  EXPECT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(hex_path), words, error)) << hex_path << ": " << error;
  for (const auto& [address, word] : words)
    if (address < uint32_t(part.programWords)) program[address] = word;
  return program;
}

// Compiles the program; the program-memory words of its HEX file.
pic12::ProgramWords Build(testsupport::TempDir& dir, const Program& p, Route route) {
  const std::string source = dir.Write("prog.c", PicSource(p));
  if (route == Route::Vixc) {
    EXPECT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  } else {
    plat::DynamicLibrary library;
    EXPECT_TRUE(library.Open(kLibrary)) << library.Error();
    EXPECT_EQ(CompileWithLibrary(library, source), 186) << testsupport::ReadFile(dir / "prog.err");
  }
  return ProgramMemory(dir / "prog.hex", PartOf(p));
}

// Runs until main() ends in SLEEP (the first SLEEP word of the program).
pic12::RunResult RunToSleep(const pic12::Part& part, const pic12::ProgramWords& words) {
  pic12::RunOptions options;
  options.maxCycles = 500000;
  for (const auto& [address, word] : words)
    if (word == 0x003) {
      options.stopAddress = uint16_t(address);
      break;
    }
  return part.gpsimName.empty() ? pic12::RunInSimulator(part, words, options)
                                : pic12::RunInBoth(part, words, options);
}

uint64_t ReadRam(const pic12::RunResult& run, const Result& r) {
  uint64_t value = 0;
  for (int k = r.size - 1; k >= 0; --k)
    value = value << 8 | (r.address + k < int(run.ram.size()) ? run.ram[size_t(r.address + k)] : 0);
  return value;
}

// Every result of the run against the host's value, cut to its size.
void ExpectHostResults(const pic12::RunResult& run, const Program& p, const std::vector<uint64_t>& expected) {
  ASSERT_EQ(expected.size(), p.results.size());
  for (size_t k = 0; k < p.results.size(); ++k) {
    const uint64_t mask = p.results[k].size >= 8 ? ~0ull : (1ull << 8 * p.results[k].size) - 1;
    EXPECT_EQ(ReadRam(run, p.results[k]), expected[k] & mask) << p.results[k].name;
  }
}

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"AssignmentsAndALoop", "16F54",
       "int8 a, b, sum, count, last;\n",
       // note() has one call site: it is entered by a jump and left by one.
       "void note(int8 v) { last = v + 1; }\n"
       "void main() {\n  int8 i;\n  a = 7; b = a + 3; b -= 1;\n  sum = 0; count = 0;\n"
       "  for (i = 0; i < 10; i++) { sum += i + i + 1; if (i & 1) count++; note(i); }\n}\n",
       {{"a", 0x18, 1}, {"b", 0x19, 1}, {"sum", 0x1A, 1}, {"count", 0x1B, 1}, {"last", 0x1C, 1}}},
      {"CallWithParameterAndResult", "12F509",
       "int8 r1, r2, x;\n",
       "int8 twice_plus(int8 v, int8 w) { return v + v + w; }\n"
       "void set(int8 a) { x = a + 1; }\n"
       "void main() {\n  int8 i;\n  for (i = 0; i < 3; i++) set(i);\n"
       "  r1 = twice_plus(5, 3);\n  r2 = twice_plus(r1, x);\n}\n",
       {{"r1", 0x18, 1}, {"r2", 0x19, 1}, {"x", 0x1A, 1}}},
      {"SixteenBitArithmetic", "16F505",
       "int16 p, q, s, d, sh;\nsint16 n;\n",
       "void main() {\n  p = 1000; q = 2345;\n  s = p + q; d = q - p - 1;\n  sh = (p << 3) | 5;\n"
       "  n = -300; n = n + 44;\n}\n",
       {{"p", 0x10, 2}, {"q", 0x12, 2}, {"s", 0x14, 2}, {"d", 0x16, 2}, {"sh", 0x18, 2}, {"n", 0x1A, 2}}},
      {"CallAcrossPages", "16F57",
       "int8 far_result, near_result;\n",
       "#org 0x200, 0x2FF\nint8 far_add(int8 v) { return v + 40; }\n"
       "int8 near_add(int8 v) { return far_add(v) + 1; }\n"
       "void main() {\n  near_result = near_add(2);\n  far_result = far_add(near_result);\n}\n",
       {{"far_result", 0x18, 1}, {"near_result", 0x19, 1}}},
      {"CallAcrossPagesInGpsim", "12F509",
       "int8 far_result, near_result, twice;\n",
       "#org 0x200, 0x2FF\nint8 far_add(int8 v) { return v + 40; }\n"
       "int8 near_add(int8 v) { return far_add(v) + 1; }\n"
       "void main() {\n  near_result = near_add(2);\n  far_result = far_add(near_result);\n"
       "  twice = far_add(far_add(1));\n}\n",
       {{"far_result", 0x18, 1}, {"near_result", 0x19, 1}, {"twice", 0x1A, 1}}},
      {"StatementsArraysAndPointers", "16F57",
       "int8 r[6];\nint16 w;\n",
       "int8 sel(int8 k) {\n  switch (k) { case 0: return 10; case 1: return 20; case 5: return 50; default: return 99; }\n}\n"
       "int16 add16(int16 a, int16 b) { return a + b; }\n"
       "void main() {\n  int8 i, j, *p;\n  i = 0; j = 0;\n  while (i < 5) { j += i; i++; }\n  r[0] = j;\n"
       "  do { j--; } while (j > 3);\n  r[1] = j;\n  r[2] = sel(1) + sel(5); r[3] = sel(7);\n"
       "  p = &r[4]; *p = 77;\n  w = add16(1000, 2500);\n  w = w + w + w;\n"
       "  r[5] = (w > 10000) ? (int8)(w >> 4) : 2;\n}\n",
       {{"r[0]", 0x14, 1}, {"r[1]", 0x15, 1}, {"r[2]", 0x16, 1}, {"r[3]", 0x17, 1}, {"r[4]", 0x18, 1},
        {"r[5]", 0x19, 1}, {"w", 0x1A, 2}}},
      {"StructuresAndWideValues", "16F505",
       "struct pt { int8 x; int8 y; };\nstruct pt a;\nint32 big;\nsint8 s;\nint8 flag;\n",
       "void main() {\n  a.x = 3; a.y = a.x + 4;\n  big = 100000; big = big + 70000 - a.y;\n"
       "  s = -5; if (s < 0) flag = 1; else flag = 2;\n  if (big > 65536) flag += 4;\n}\n",
       {{"a.x", 0x10, 1}, {"a.y", 0x11, 1}, {"big", 0x12, 4}, {"flag", 0x16, 1}}},
      {"NestedCallsAndBitOperations", "16C54",
       "int8 r1, r2, r3, r4;\nsint8 neg;\n",
       "int8 inner(int8 v) { return (v << 2) ^ 0x5A; }\n"
       "int8 middle(int8 v) { return inner(v) + inner(v + 1); }\n"
       "int8 outer(int8 v) { return middle(v) | 1; }\n"
       "void main() {\n  r1 = outer(3);\n  r2 = outer(r1) >> 3;\n  r3 = ~r2 & 0x3C;\n"
       "  neg = -7; neg = neg + 2;\n  r4 = (neg < -3) ? 11 : 22;\n}\n",
       {{"r1", 0x18, 1}, {"r2", 0x19, 1}, {"r3", 0x1A, 1}, {"r4", 0x1B, 1}, {"neg", 0x1C, 1}}},
      {"BankedRamWithWidePointers", "16F57 *=8",
       "int8 table[12];\nint8 total, first;\nint32 wide;\n",
       "void fill(int8* p, int8 n) { int8 k; for (k = 0; k < n; k++) p[k] = k + k + k + 1; }\n"
       "int32 mix(int32 a, int8 b) { return a + b - 70000; }\n"
       "void main() {\n  int8 k;\n  fill(table, 12);\n  total = 0;\n  for (k = 0; k < 12; k++) total += table[k];\n"
       "  first = table[11];\n  wide = mix(100000, first) + mix(5, 1);\n}\n",
       {{"table[0]", 0x30, 1}, {"table[11]", 0x3B, 1}, {"total", 0x50, 1}, {"first", 0x51, 1}, {"wide", 0x52, 4}}},
      {"InitialValuesBeforeMain", "16F505",
       "int8 g = 5;\nint16 w = 1234;\nint8 arr[3] = {7, 8, 9};\nint8 h;\n",
       "void main() {\n  int8 i = 2;\n  int16 step = 300;\n  h = g + arr[i];\n  w = w + arr[0] + step;\n}\n",
       {{"h", 0x10, 1}, {"w", 0x11, 2}, {"arr[0]", 0x13, 1}, {"arr[1]", 0x14, 1}, {"g", 0x16, 1}}},
      {"CalledOnceEndingInAnotherBank", "16F57 *=8",
       "int8 fill[14];\nint32 r;\nint8 done;\n",
       // work() has one call site and ends in bank 2: it returns by a jump
       // that first selects bank 0 again.
       "void work(void) {\n  int32 x, y;\n  x = 0x00FFFFFF; y = 0x12345678;\n  fill[3] = 7;\n  r = x + y;\n}\n"
       "void main(void) {\n  int8 k;\n  for (k = 0; k < 14; k++) fill[k] = k;\n  work();\n  done = fill[3] + fill[13];\n}\n",
       {{"r", 0x50, 4}, {"done", 0x54, 1}}},
  };
  return programs;
}

class RunsLikeTheHost : public ::testing::TestWithParam<std::tuple<size_t, Route>> {};

TEST_P(RunsLikeTheHost, ResultsInRamMatchGxx) {
  const Program& p = Programs()[std::get<0>(GetParam())];
  testsupport::TempDir dir;
  const std::vector<uint64_t> expected = HostResults(dir, p);
  ASSERT_EQ(expected.size(), p.results.size());
  const pic12::ProgramWords words = Build(dir, p, std::get<1>(GetParam()));
  ASSERT_FALSE(words.empty());
  const pic12::Part& part = PartOf(p);
  const pic12::RunResult run = RunToSleep(part, words);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.reachedStop) << "pc " << run.pc;
  ExpectHostResults(run, p, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, RunsLikeTheHost,
                         ::testing::Combine(::testing::Range<size_t>(0, Programs().size()),
                                            ::testing::Values(Route::Vixc, Route::Library)),
                         [](const auto& info) {
                           return std::string(Programs()[std::get<0>(info.param)].title) +
                                  (std::get<1>(info.param) == Route::Vixc ? "_Vixc" : "_Library");
                         });

// One loaded library compiles one program after another: a four-page
// program, a one-page one and the first again give the first's HEX file
// twice, and the second runs like g++'s build.
TEST(CompileEndToEnd, CompilesInOneLibraryDoNotLeakIntoEachOther) {
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
  testsupport::TempDir first, second;
  const Program& paged = Programs()[3];
  const Program& small = Programs()[0];
  const std::string paged_source = first.Write("prog.c", PicSource(paged));
  ASSERT_EQ(CompileWithLibrary(library, paged_source), 186) << testsupport::ReadFile(first / "prog.err");
  const std::string hex = testsupport::ReadFile(first / "prog.hex");
  ASSERT_EQ(CompileWithLibrary(library, second.Write("prog.c", PicSource(small))), 186)
      << testsupport::ReadFile(second / "prog.err");
  ASSERT_EQ(CompileWithLibrary(library, paged_source), 186) << testsupport::ReadFile(first / "prog.err");
  const auto data_records = [](const std::string& text) { return text.substr(0, text.find(';')); };
  EXPECT_EQ(data_records(testsupport::ReadFile(first / "prog.hex")), data_records(hex));

  const std::vector<uint64_t> expected = HostResults(second, small);
  const pic12::RunResult run = RunToSleep(PartOf(small), ProgramMemory(second / "prog.hex", PartOf(small)));
  ASSERT_TRUE(run.ok) << run.error;
  ExpectHostResults(run, small, expected);
}

// A source named by a relative path with a folder, from the folder above
// it: every output lands beside the source, and the program runs like
// g++'s build.
TEST(CompileEndToEnd, RelativeSourcePathWithAFolderWritesBesideTheSource) {
  testsupport::TempDir dir;
  const Program& p = Programs()[2];
  const std::vector<uint64_t> expected = HostResults(dir, p);
  plat::CreateDirectories(dir / "sub");
  dir.Write("sub/p.c", PicSource(p));
  for (const char* options : {"+FB", ""}) {
    const std::string command = "cd '" + dir.path() + "' && exec '" + kCompiler + "' " + options + " sub/p.c";
    ASSERT_EQ(testsupport::RunCaptured({"sh", "-c", command}, dir / "vixc.txt"), 0)
        << options << "\n"
        << testsupport::ReadFile(dir / "sub/p.err");
    for (const char* extension : {".hex", ".err", ".lst", ".sym"})
      EXPECT_TRUE(plat::FileExists(dir / ("sub/p" + std::string(extension)))) << options << extension;
    EXPECT_FALSE(plat::FileExists(dir / "p.lst"));
    const pic12::RunResult run = RunToSleep(PartOf(p), ProgramMemory(dir / "sub/p.hex", PartOf(p)));
    ASSERT_TRUE(run.ok) << run.error;
    ExpectHostResults(run, p, expected);
  }
}

struct Progress {
  int32_t value;
  std::string text;
  int32_t code;
};
std::vector<Progress>& Reports() {
  static std::vector<Progress> reports;
  return reports;
}
void RecordProgress(int32_t value, const char* text, int32_t code) {
  Reports().push_back({value, text ? text : "", code});
}

// An interactive host follows a linked compile: the link and the program
// file are announced, and the ROM figure of the summary is the share of
// program memory the HEX file fills.
TEST(CompileEndToEnd, InteractiveHostFollowsTheLink) {
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
  auto compile = library.Bind<CompileFunction>("COMPILE");
  ASSERT_TRUE(compile);
  testsupport::TempDir dir;
  const Program& p = Programs()[0];
  const std::string source = dir.Write("prog.c", PicSource(p));
  char message[1024] = "", file[1024] = "";
  uint16_t line = 0, first = 0, last = 8516, part = 0, raise = 0;
  Reports().clear();
  compile(source.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line,
          &first, &last, &part, RecordProgress, &raise);
  ASSERT_EQ(raise, 186) << testsupport::ReadFile(dir / "prog.err");
  std::vector<int32_t> codes;
  for (const Progress& r : Reports())
    if (r.code != 75 && r.code != 213) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{10, 11, 0, 70, 80, 90, 100, 101, 102, 20, 21}));
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  const int size = PartOf(p).programWords;
  int used = 0;
  for (const auto& [address, word] : words) used += int(address) < size;
  for (const Progress& r : Reports()) {
    if (r.code == 80) {
      EXPECT_EQ(r.text, "     Writing prog.hex");
    } else if (r.code == 101) {
      EXPECT_EQ(r.value, (used * 100 + size / 2) / size) << r.text;
    }
  }
}

// The configuration word of #fuses is the one gpasm makes from the
// processor's own register file for the same settings.
TEST(CompileEndToEnd, FusesGiveTheConfigurationWordOfGpasm) {
  testsupport::TempDir dir;
  const std::string source =
      dir.Write("prog.c", "#device PIC16F54\n#fuses XT,NOWDT,NOPROTECT\nvoid main() { }\n");
  ASSERT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  const std::string assembly =
      dir.Write("conf.asm", "  list p=16f54\n  include <p16f54.inc>\n  __config _XT_OSC & _WDT_OFF & _CP_OFF\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-o", dir / "conf.hex", assembly}, dir / "gpasm.txt"), 0)
      << testsupport::ReadFile(dir / "gpasm.txt");
  pic12::ProgramWords ours, theirs;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), ours, error)) << error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "conf.hex"), theirs, error)) << error;
  ASSERT_TRUE(theirs.count(0xFFF));
  ASSERT_TRUE(ours.count(0xFFF));
  EXPECT_EQ(ours[0xFFF], theirs[0xFFF]);
}

// #rom data and #org code at the words asked for: two-byte values and
// strings one character a word, CHAR packing two characters a word, the
// function of an #org range at its start, the #fill_rom value elsewhere;
// srecord reads the file with one value per address.
TEST(CompileEndToEnd, RomDataAndOrgCodeLandWhereAsked) {
  testsupport::TempDir dir;
  const std::string source = dir.Write(
      "prog.c",
      "#device PIC16F54\n#rom 0x100 = {\"AB\", 0x123}\n#rom char 0x110 = {\"abc\"}\n#fill_rom 0x555\nint8 x;\n"
      "#org 0x104, 0x10F\nvoid put() { x = 9; }\nvoid main() { put(); }\n");
  ASSERT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  EXPECT_EQ(testsupport::RunCaptured({"srec_cat", dir / "prog.hex", "-Intel", "-o", dir / "copy.hex", "-Intel"},
                                     dir / "srec.txt"),
            0)
      << testsupport::ReadFile(dir / "srec.txt");
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  EXPECT_EQ(words[0x100], 'A');
  EXPECT_EQ(words[0x101], 'B');
  EXPECT_EQ(words[0x102], 0);
  EXPECT_EQ(words[0x103], 0x123);
  EXPECT_EQ(words[0x104], 0xC09);  // MOVLW 9, the first word of put()
  EXPECT_EQ(words[0x110], 'a' + 'b' * 128);
  EXPECT_EQ(words[0x111], 'c');
  EXPECT_EQ(words[0x120], 0x555);
}

// A function-pointer declarator declares its variable under its own name:
// the program can take its size, and stores that of a function pointer.
TEST(CompileEndToEnd, FunctionPointerDeclaratorNamesItsVariable) {
  testsupport::TempDir dir;
  const std::string source = dir.Write(
      "prog.c", "#device PIC16F54\nint8 x;\n#locate x = 0x10\nvoid (*fp)(int8);\nvoid main() { x = sizeof(fp); }\n");
  ASSERT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  words.erase(0xFFF);
  const pic12::RunResult run = RunToSleep(*pic12::FindPart("16F54"), words);
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  EXPECT_EQ(run.ram[0x10], 2);  // a function pointer holds a 16-bit value
}

// A function whose every return is a byte constant returns by RETLW of
// it: each case of its switch leaves straight from the test chain
// (BTFSC STATUS,Z; RETLW k), and its callers find the value in W.
TEST(CompileEndToEnd, ConstantReturnsLeaveByRetlwFromTheTests) {
  testsupport::TempDir dir;
  const std::string source = dir.Write(
      "prog.c",
      "#device PIC16F54\nint8 r;\n#locate r = 0x10\n"
      "int8 code(int8 k) {\n"
      "  switch (k) { case 200: return 1; case 3: return 2; case 47: return 3; default: return 9; }\n}\n"
      "void main() { r = code(3) + code(47) * 16; if (code(5) == 9) r += 100; }\n");
  ASSERT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0) << testsupport::ReadFile(dir / "prog.err");
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), words, error)) << error;
  words.erase(0xFFF);
  const auto leavesFromTest = [&words](uint16_t value) {
    for (const auto& [at, word] : words)
      if (word == 0x643 && words.count(at + 1) && words.at(at + 1) == 0x800 + value) return true;
    return false;
  };
  for (uint16_t value : {1, 2, 3}) EXPECT_TRUE(leavesFromTest(value)) << "RETLW " << value;
  const pic12::RunResult run = RunToSleep(*pic12::FindPart("16F54"), words);
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  EXPECT_EQ(run.ram[0x10], 2 + 3 * 16 + 100);
}

// A switch selector is a value: no "Code has no effect" warning.
TEST(CompileEndToEnd, SwitchSelectorGivesNoWarning) {
  testsupport::TempDir dir;
  const std::string source = dir.Write(
      "prog.c", "#device PIC16F54\nint8 x, k;\nvoid main() { switch (k) { case 1: x = 2; break; default: x = 3; } }\n");
  EXPECT_EQ(testsupport::RunCaptured({kCompiler, "+CC", "+EW", source}, dir / "vixc.txt"), 0);
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_NE(errors.find("0 Warnings"), std::string::npos) << errors;
}

// #bit on a new name looks the name up first: that look-up leaves nothing
// for the no-error line to show.
TEST(CompileEndToEnd, NewLocatedNameLeavesTheNoErrorLineClean) {
  testsupport::TempDir dir;
  const std::string source =
      dir.Write("prog.c", "#device PIC16F54\nint8 flags;\n#bit flag3 = flags.3\nvoid main() { flags = 0; flag3 = 1; }\n");
  EXPECT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 0);
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_EQ(errors.substr(0, errors.find_first_of("\r\n")), "No Errors");
}

// #org ranges that cannot be had: the reset range, and words #rom holds.
TEST(CompileEndToEnd, OrgRangesThatCannotBeHadAreRefused) {
  const char* sources[] = {
      "#device PIC16F54\nint8 x;\n#org 0\nvoid main() { x = 1; }\n",
      "#device PIC16F54\n#rom 0x100 = {\"AB\"}\nint8 x;\n#org 0x102, 0x10F\nvoid put() { x = 9; }\n"
      "void main() { put(); }\n",
  };
  for (const char* text : sources) {
    testsupport::TempDir dir;
    EXPECT_EQ(CompileWithVixc(dir.Write("prog.c", text), dir / "vixc.txt"), 1) << text;
    EXPECT_NE(testsupport::ReadFile(dir / "prog.err").find("Invalid ORG range"), std::string::npos) << text;
    EXPECT_FALSE(plat::FileExists(dir / "prog.hex")) << text;
  }
}

// A link phase that fails: the error file says why, the exit code is 1 and
// no program file claims a success, not even one an earlier compile left.
TEST(CompileEndToEnd, LinkPhaseErrorsLeaveNoProgramFile) {
  struct Case {
    std::string source;
    const char* message;
  };
  std::string too_long = "#device PIC16F54\nint8 a, b;\nvoid main() {\n";
  for (int i = 0; i < 300; ++i) too_long += "  a = b + " + std::to_string(i) + "; b = a ^ " + std::to_string(i % 7) + ";\n";
  const Case cases[] = {
      {"#device PIC16F54\nint8 x;\nvoid set() { x = 1; }\n", "No main() function found"},
      {"#device PIC16F54\nint8 a[10], b[10], c[10];\nvoid main() { a[1] = 2; b[1] = 3; c[1] = 4; }\n",
       "Not enough RAM"},
      {too_long + "}\n", "Out of ROM"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const std::string source = dir.Write("prog.c", c.source);
    dir.Write("prog.hex", ":00000001FF\n");  // an earlier compile's
    EXPECT_EQ(CompileWithVixc(source, dir / "vixc.txt"), 1) << c.source;
    const std::string errors = testsupport::ReadFile(dir / "prog.err");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_FALSE(plat::FileExists(dir / "prog.hex")) << c.source;
  }
}

}  // namespace
