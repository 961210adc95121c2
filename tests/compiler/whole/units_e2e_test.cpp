// Programs split into units: each unit compiled into a unit object (Vixc's
// EXPORT= or COMPILE's "E"), the objects linked (LINK= or "L"), and the
// linked program run in gpsim against gcc compiling and linking the same
// units. A function of a header both units include is in the program once;
// the same compile gives the same bytes; the link checks what the units
// must agree on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "compiler_api.h"
#include "driver/kx_driver_unit_file.h"
#include "pic12_gpsim.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "project_build.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "uart_decode.h"
#include "watch_cod.h"

namespace {

using testsupport::ReadFile;

// A header both units include: its function is compiled into both.
const char kHeader[] =
    "#ifdef __LUSK__\n#define SHARED\n#else\n#define SHARED static\n#endif\n"
    "SHARED int8 scale(int8 v, int8 k) {\n  int8 i, r;\n  r = 0;\n  for (i = 0; i < k; i++) r += v;\n"
    "  return r;\n}\n";

// The main unit: globals read by the other unit, a static of the same name
// as one there, calls across the units both ways (arguments worked out into
// the parameters of a function of the other unit, a product among them).
const char kMainUnit[] =
    "#include \"units.h\"\n"
    "int8 r_sum, r_scaled;\nint16 r_wide;\n"
    "#ifdef __LUSK__\n#locate r_sum = 0x10\n#locate r_scaled = 0x11\n#locate r_wide = 0x12\n#endif\n"
    "int8 base = 7;\nstatic int8 hidden;\nextern int8 tally;\nextern int8 total;\n"
    "int8 add_to_tally(int8 v);\nint16 widen(int8 a, int8 b);\n"
    "int8 call_back(int8 v) { return v ^ 0x5A; }\n"
    "void main(void) {\n  hidden = 40;\n  tally = 1;\n"
    "  r_sum = add_to_tally(5) + add_to_tally(hidden);\n  r_scaled = scale(base, 3);\n"
    "  r_wide = widen(hidden + base, base * 3) + total + tally;\n}\n";

const char kLibraryUnit[] =
    "#include \"units.h\"\n"
    "int8 tally;\nint8 total = 100;\nstatic int8 hidden;\nextern int8 base;\nint8 call_back(int8 v);\n"
    "#ifdef __LUSK__\n#org 0x300, 0x33F\n#endif\n"
    "static int8 bump(int8 v) { hidden++; return v + hidden; }\n"
    "int8 add_to_tally(int8 v) { tally = tally + bump(v); return scale(tally, 2); }\n"
    "int16 widen(int8 a, int8 b) { int16 w; w = a; w = w * b + base; tally = call_back(tally); return w; }\n";

const char kThirdUnit[] = "static int8 third_value = 9;\nint8 third(int8 v) { return v + third_value; }\n";

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Part16F57(const std::string& source) { return "#device PIC16F57\n" + source; }

// Vixc in `dir` with its arguments; "" when it succeeded, else its messages.
std::string Vixc(const std::string& dir, const std::vector<std::string>& args, const std::string& err) {
  std::vector<std::string> command = {SUITE_ROOT_DIR "/Vixc", "+CC"};
  command.insert(command.end(), args.begin(), args.end());
  const std::string printed = dir + "/vixc.out";
  // Vixc takes its files relative to the working folder: run it through env -C.
  command.insert(command.begin(), {"env", "-C", dir});
  if (testsupport::RunCaptured(command, printed) == 0) return "";
  std::ifstream errors(dir + "/" + err);
  return errors ? ReadFile(dir + "/" + err) : ReadFile(printed);
}

plat::DynamicLibrary& Library() {
  static plat::DynamicLibrary library;
  if (!library.IsOpen()) library.Open(SUITE_ROOT_DIR "/dll/lusk.so");
  return library;
}

void IgnoreProgress(int32_t, const char*, int32_t) {}

struct CompileResult {
  uint16_t raise = 0;
  std::string message;
};

// COMPILE of `source` with the output files named (option bit 0x04).
CompileResult Compile(const std::string& source, const std::string& output_spec) {
  const auto compile = Library().Bind<CompileFunction>("COMPILE");
  char message[1024] = {}, file[1024] = {};
  uint16_t line = 0, first = 0, host_kind = 0, part = 0, raise = 0;
  compile(source.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10 | 0x04, output_spec.c_str(), "LST",
          message, file, &line, &first, &host_kind, &part, IgnoreProgress, &raise);
  return {raise, message};
}

bool Ok(const CompileResult& r) { return r.raise == 186; }

pic12::ProgramWords Words(const std::string& hex_path) {
  pic12::ProgramWords all, words;
  std::string error;
  EXPECT_TRUE(pic12::ReadInhx8m(ReadFile(hex_path), all, error)) << error;
  for (const auto& [address, word] : all)
    if (address < 2048) words[address] = word;
  return words;
}

// gcc's values of the main unit's located variables against the linked
// program's run.
std::string CompareWithHost(const std::vector<std::string>& units, const std::string& hex_path,
                            const std::string& dir) {
  acceptance::ExpectedRam expected;
  std::string error;
  if (!acceptance::ComputeUnitsOnHost(units, acceptance::LocatedVariables(units[0]), dir, expected, error))
    return error;
  pic12::RunResult run;
  if (!acceptance::RunToEnd(*pic12::FindPart("16F57"), Words(hex_path), run, error)) return "run: " + error;
  return acceptance::CompareRam(expected, run.ram);
}

// The functions the symbol file lists under "ROM Allocation:" with that name.
int Placements(const std::string& sym_path, const std::string& name) {
  const std::string text = ReadFile(sym_path);
  const std::regex line("^[0-9A-F]{4}\\s+" + name + "\\s*$", std::regex::multiline);
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
}

// The data records of a HEX file, without its comment lines.
std::string HexRecords(const std::string& path) {
  std::istringstream lines(ReadFile(path));
  std::string records, line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == ':') records += line + "\n";
  return records;
}

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir_ / "units.h", kHeader);
    WriteText(dir_ / "prog.c", Part16F57(kMainUnit));
    WriteText(dir_ / "lib.c", Part16F57(kLibraryUnit));
    WriteText(dir_ / "third.c", Part16F57(kThirdUnit));
  }
  testsupport::TempDir dir_;
};

TEST_F(Units, LinkedThroughVixcRunsLikeTheHost) {
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=prog.o", "prog.c"}, "prog.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=lib.o", "lib.c"}, "lib.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=third.o", "third.c"}, "third.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"LINK=linked.hex=prog.o,lib.o,third.o"}, "linked.err"), "");
  EXPECT_EQ(CompareWithHost({kMainUnit, kLibraryUnit, kThirdUnit}, dir_ / "linked.hex", dir_.path()), "");
  // The header's function is placed once; the function under #org where
  // its unit put it.
  EXPECT_EQ(Placements(dir_ / "linked.sym", "scale"), 1);
  EXPECT_NE(ReadFile(dir_ / "linked.sym").find("0300  bump"), std::string::npos);
  const std::string sym = ReadFile(dir_ / "linked.sym");
  EXPECT_NE(sym.find("Units:"), std::string::npos);
  EXPECT_EQ(sym.find(" (main)"), std::string::npos) << "an import added a main source to the unit list";
}

TEST_F(Units, LinkedThroughCompileRunsLikeTheHostAndRepeatsByteForByte) {
  ASSERT_TRUE(Ok(Compile(dir_ / "prog.c", "E"))) << ReadFile(dir_ / "prog.err");
  ASSERT_TRUE(Ok(Compile(dir_ / "lib.c", "E"))) << ReadFile(dir_ / "lib.err");
  const std::string prog_o = ReadFile(dir_ / "prog.o"), lib_o = ReadFile(dir_ / "lib.o");
  ASSERT_TRUE(Ok(Compile(dir_ / "prog.c", "Lprog.o,lib.o"))) << ReadFile(dir_ / "prog.err");
  const std::string hex = HexRecords(dir_ / "prog.hex");
  EXPECT_EQ(CompareWithHost({kMainUnit, kLibraryUnit}, dir_ / "prog.hex", dir_.path()), "");
  EXPECT_EQ(Placements(dir_ / "prog.sym", "scale"), 1);
  // Compiling and linking again gives the same bytes (the HEX file's
  // comment carries the time of the link).
  ASSERT_TRUE(Ok(Compile(dir_ / "prog.c", "E")));
  ASSERT_TRUE(Ok(Compile(dir_ / "lib.c", "E")));
  EXPECT_EQ(ReadFile(dir_ / "prog.o"), prog_o);
  EXPECT_EQ(ReadFile(dir_ / "lib.o"), lib_o);
  ASSERT_TRUE(Ok(Compile(dir_ / "prog.c", "Lprog.o,lib.o")));
  EXPECT_EQ(HexRecords(dir_ / "prog.hex"), hex);
}

double FileTime(const std::string& path) { return plat::FileModificationTime(path).value_or(0); }

// BUILD= of a project of three linked units: what changed is compiled, then
// all objects are linked into what the IDE's build links (its steps: each
// out-of-date unit as an object, the last first, then the link text).
TEST_F(Units, BuildOfAProjectCompilesWhatChangedAndLinks) {
  // The user's project file, with what the compiler would write of its own:
  // the build leaves it as it is.
  const std::string project = "; the user's note\r\n[PROJECT]\r\nProcessor=0x1234\r\n[Units]\r\nCount=3\r\n"
                              "1=prog.c (main)\r\n2=lib.c\r\n3=third.c\r\nLink=1\r\n[Opened Files]\r\n1=lib.c\r\n";
  WriteText(dir_ / "prog.pjt", project);
  ASSERT_EQ(Vixc(dir_.path(), {"BUILD=prog.pjt"}, "prog.err"), "");
  EXPECT_EQ(ReadFile(dir_ / "prog.pjt"), project);
  EXPECT_EQ(CompareWithHost({kMainUnit, kLibraryUnit, kThirdUnit}, dir_ / "prog.hex", dir_.path()), "");
  const std::string built = HexRecords(dir_ / "prog.hex");

  const kx::BuildFileLists lists = kx::GetBuildFileLists(dir_ / "prog.pjt", true);
  for (size_t i = lists.compile.size(); i-- > 0;) ASSERT_TRUE(Ok(Compile(dir_ / lists.compile[i], "E")));
  ASSERT_TRUE(Ok(Compile(dir_ / "prog.hex", "L" + kx::LinkText(lists).substr(5))));
  EXPECT_EQ(HexRecords(dir_ / "prog.hex"), built);

  for (const char* name : {"units.h", "prog.c", "lib.c", "third.c"}) testsupport::SetFileTime(dir_ / name, 1000);
  for (const char* name : {"prog.o", "prog.osym", "lib.o", "lib.osym", "third.o", "third.osym", "prog.hex"})
    testsupport::SetFileTime(dir_ / name, 2000);
  testsupport::SetFileTime(dir_ / "lib.c", 3000);
  ASSERT_EQ(Vixc(dir_.path(), {"BUILD=prog.pjt"}, "prog.err"), "");
  EXPECT_EQ(FileTime(dir_ / "prog.o"), 2000);
  EXPECT_EQ(FileTime(dir_ / "third.o"), 2000);
  EXPECT_GT(FileTime(dir_ / "lib.o"), 3000);
  EXPECT_GT(FileTime(dir_ / "prog.hex"), 3000);
  EXPECT_EQ(HexRecords(dir_ / "prog.hex"), built);

  // A unit that fails stops the build before the link.
  WriteText(dir_ / "lib.c", Part16F57("int8 broken(\n"));
  std::filesystem::remove(dir_ / "prog.hex");
  EXPECT_NE(Vixc(dir_.path(), {"BUILD=prog.pjt"}, "prog.err").find("Error"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "prog.hex"));

  // A build list file: one unit a line, linked into the list's own name.
  WriteText(dir_ / "lib.c", Part16F57(kLibraryUnit));
  WriteText(dir_ / "prog.bld", "prog.c\nlib.c\n\nthird.c\n");
  ASSERT_EQ(Vixc(dir_.path(), {"BUILD=prog.bld"}, "prog.err"), "");
  EXPECT_EQ(HexRecords(dir_ / "prog.hex"), built);
}

// Build files that cannot be built: a message naming the file, nothing compiled.
TEST_F(Units, BadBuildFilesAreRefusedBeforeAnyCompile) {
  struct Case {
    const char *buildFile, *list, *message;
  };
  const Case cases[] = {
      {"absent.bld", nullptr, "the build file cannot be read: "},
      {"gone.bld", "prog.c\nmissing.c\n", "missing.c named in "},
      {"twice.bld", "prog.c\nlib.c\nlib.c\n", "the unit lib is named more than once in "},
      {"empty.bld", " \n\n", "no unit is named in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buildFile);
    if (c.list) WriteText(dir_ / c.buildFile, c.list);
    const std::string result = Vixc(dir_.path(), {std::string("BUILD=") + c.buildFile}, "no.err");
    EXPECT_NE(result.find(c.message + dir_ / c.buildFile), std::string::npos) << result;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "prog.o"));
  }
}

// The IDE compiles many programs in one process: each compile leaves
// nothing behind that changes the next one. Two different programs compiled
// in turn, and the first once more, give the bytes of separate processes.
TEST_F(Units, CompilesInOneProcessEqualSeparateProcesses) {
  const std::string first = "#include <16F505.h>\n#use delay(clock=4000000)\nint16 a, b;\nfloat f;\n"
                            "int8 scale(int8 v) { return v * 3; }\n"
                            "void main() { a = 300; b = a * 7 / 3; f = b; f = f * 1.5; delay_ms(2); a = scale(b); }\n";
  const std::string second = Part16F57(kThirdUnit) + "const int8 table[3] = {1, 2, 3};\nint32 big;\n"
                             "void main() { int8 i; for (i = 0; i < 3; i++) big = big * 10 + third(table[i]); }\n";
  WriteText(dir_ / "one.c", first);
  WriteText(dir_ / "two.c", second);
  ASSERT_EQ(Vixc(dir_.path(), {"one.c"}, "one.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"two.c"}, "two.err"), "");
  const std::string one = HexRecords(dir_ / "one.hex"), two = HexRecords(dir_ / "two.hex");
  std::vector<std::string> symbols;
  for (const std::string name : {"one", "two", "one"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Ok(Compile(dir_ / (name + ".c"), "hex"))) << ReadFile(dir_ / (name + ".err"));
    EXPECT_EQ(HexRecords(dir_ / (name + ".hex")), name == "one" ? one : two);
    symbols.push_back(ReadFile(dir_ / (name + ".sym")));
  }
  EXPECT_EQ(symbols[2], symbols[0]);
}

// The link of prog.o and the other units after `lib` (lib.c's text) was
// compiled: "" when it succeeded, else the link's messages.
std::string LinkWithLibrary(const std::string& dir, const std::string& lib, const std::string& units) {
  WriteText(dir + "/lib.c", lib);
  std::string failed = Vixc(dir, {"EXPORT=prog.o", "prog.c"}, "prog.err") + Vixc(dir, {"lib.c"}, "lib.err");
  if (!failed.empty()) return "unit compile: " + failed;
  return Vixc(dir, {"LINK=linked.hex=" + units}, "linked.err");
}

// What the units must agree on, what a link refuses, and what it hides.
TEST_F(Units, LinkChecksWhatTheUnitsShare) {
  // The library unit for a part, with its #export line and more text.
  auto lib = [](const std::string& device, const std::string& exported, const std::string& more = "") {
    return "#device " + device + "\n#export(RELOCATABLE" + exported + ")\n" + kLibraryUnit + more;
  };
  struct Case {
    std::string lib, units, message;  // message "" for a link that succeeds
  };
  const Case cases[] = {
      // The same object twice, whatever its letter case, is read once.
      {lib("PIC16F57", ""), "prog.o,lib.o,PROG.O,Lib.o", ""},
      {lib("PIC12F509", ""), "prog.o,lib.o", "PIC12F509!=PIC16F57"},
      {lib("PIC16F57 *=8", ""), "prog.o,lib.o", "pointer bits mis-match 8!=5"},
      {lib("PIC16F57", "", "void main(void) {}\n"), "prog.o,lib.o", "Duplicate function  main()"},
      {lib("PIC16F57", ""), "prog.o,lib.o,absent.o", "File can not be opened"},
      // Hidden globals: an extern of the other unit no longer finds them.
      {lib("PIC16F57", ", ONLY=add_to_tally widen total"), "prog.o,lib.o", "tally"},
      {lib("PIC16F57", ", EXCEPT=total"), "prog.o,lib.o", "total"},
      {lib("PIC16F57", ", ONLY=add_to_tally widen total tally"), "prog.o,lib.o", ""},
      // A function both units define with different bodies.
      {lib("PIC16F57", "", "int8 call_back(int8 v) { return v; }\n"), "prog.o,lib.o",
       "Identifier is already used in this scope  call_back"},
  };
  for (const Case& c : cases) {
    const std::string result = LinkWithLibrary(dir_.path(), c.lib, c.units);
    if (c.message.empty()) {
      EXPECT_EQ(result, "") << c.units;
    } else {
      EXPECT_NE(result.find(c.message), std::string::npos) << c.message << "\n" << result;
    }
  }
}

// Constant tables in program memory, named after their symbols, in both
// units.
TEST_F(Units, ConstantTablesOfTwoUnitsKeepTheirValues) {
  const std::string main_unit =
      "const int8 tbl2[3] = {20, 30, 40};\nint8 pick(int8 i);\nint8 r1, r2;\n"
      "#ifdef __LUSK__\n#locate r1 = 0x10\n#locate r2 = 0x11\n#endif\n"
      "void main(void) {\n  int8 k;\n  k = 2;\n  r1 = pick(k) + pick(k + 1);\n  r2 = tbl2[k] + tbl2[1];\n}\n";
  const std::string table_unit = "const int8 tbl[4] = {3, 5, 7, 11};\nint8 pick(int8 i) { return tbl[i] + 1; }\n";
  WriteText(dir_ / "c0.c", Part16F57(main_unit));
  WriteText(dir_ / "c1.c", Part16F57(table_unit));
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=c0.o", "c0.c"}, "c0.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=c1.o", "c1.c"}, "c1.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"LINK=tables.hex=c0.o,c1.o"}, "tables.err"), "");
  EXPECT_EQ(CompareWithHost({main_unit, table_unit}, dir_ / "tables.hex", dir_.path()), "");
}

// A serial stream travels in its unit's object: the unit that writes to it
// links with one that does not know it, and the linked program sends its
// bytes (gpsim's port log decoded as 9600 baud frames at 4 MHz).
TEST_F(Units, SerialStreamTravelsWithItsUnit) {
  WriteText(dir_ / "serial.c",
            "#include <16F505.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n"
            "#use rs232(baud=9600, xmit=PIN_B0, rcv=PIN_B1)\nvoid say(int8 c) { putchar(c); }\n");
  WriteText(dir_ / "caller.c",
            "#device PIC16F505\nvoid say(int8 c);\nvoid main(void) { say(0x41); say(0xA5); say(0x00); while (1) ; }\n");
  const std::string devices = std::string("I=") + SUITE_ROOT_DIR + "/Devices";
  ASSERT_EQ(Vixc(dir_.path(), {devices, "EXPORT=serial.o", "serial.c"}, "serial.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=caller.o", "caller.c"}, "caller.err"), "");
  EXPECT_EQ(lusk::DECODE_UNIT_OBJECT(ReadFile(dir_ / "serial.o"), "serial.o").streams.size(), 1u);
  ASSERT_EQ(Vixc(dir_.path(), {"LINK=linked.hex=caller.o,serial.o"}, "linked.err"), "");
  EXPECT_EQ(Placements(dir_ / "linked.sym", "say"), 1);
  pic12::UartFormat format;
  format.bitCycles = 104;  // 1 MHz instruction clock / 9600
  constexpr int kPortB = 6;
  const std::vector<pic12::UartFrame> frames = pic12::DecodeUart(
      pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), Words(dir_ / "linked.hex"), kPortB, 5000), 0, format);
  ASSERT_EQ(frames.size(), 3u) << pic12::FramesText(frames);
  EXPECT_EQ(frames[0].data, 0x41u);
  EXPECT_EQ(frames[1].data, 0xA5u);
  EXPECT_EQ(frames[2].data, 0x00u);
}

// The debug file of a linked program gives a unit's lines the scope of
// the linked program's own function (the unit's scope map is renumbered
// with its symbols), and the list file keeps each unit's code with it.
TEST_F(Units, DebugAndListFilesPlaceAUnitsLines) {
  WriteText(dir_ / "m.c", "#device PIC16F57\nint8 add_to_tally(int8 v);\nvoid main(void) {\n  add_to_tally(3);\n}\n");
  WriteText(dir_ / "t.c",
            "#device PIC16F57\nint8 tally, spare;\nint8 add_to_tally(int8 v) {\n  tally = tally + v;\n"
            "  return tally;\n}\nint8 twice(int8 v) {\n  return v + v;\n}\n");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=m.o", "m.c"}, "m.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=t.o", "t.c"}, "t.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"LINK=linked.hex=m.o,t.o"}, "linked.err"), "");
  watch::SymbolTables symbols;
  watch::CodInfo cod;
  ASSERT_EQ(cod.Load(dir_ / "linked.cod", 1, symbols), 1);
  int unit = -1;
  for (int n = 0; n <= cod.FileCount(); ++n)
    if (cod.FileName(n).size() >= 3 && cod.FileName(n).substr(cod.FileName(n).size() - 3) == "t.c") unit = n;
  ASSERT_GE(unit, 0);
  EXPECT_EQ(symbols.SymbolName(cod.ScopeAt(uint32_t(unit), 4)), "add_to_tally");
  EXPECT_EQ(symbols.SymbolName(cod.ScopeAt(uint32_t(unit), 8)), "twice");
  // The list file shows main's closing SLEEP with the main unit, before the
  // second unit's first line.
  const std::string list = ReadFile(dir_ / "linked.lst");
  const size_t second_unit = list.find("#device PIC16F57", list.find("#device PIC16F57") + 1);
  ASSERT_NE(second_unit, std::string::npos);
  EXPECT_LT(list.find("SLEEP"), second_unit) << list;
}

TEST_F(Units, UnwritableObjectIsReported) {
  EXPECT_NE(
      Vixc(dir_.path(), {"EXPORT=no/such/folder/prog.o", "prog.c"}, "prog.err").find("can not be opened for write"),
      std::string::npos);
}

// A unit object whose numbers point outside its own tables: 123 naming the
// file, never a link that reads past them.
TEST_F(Units, ObjectWithIndexesOutOfRangeIsRefused) {
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=prog.o", "prog.c"}, "prog.err"), "");
  ASSERT_EQ(Vixc(dir_.path(), {"EXPORT=lib.o", "lib.c"}, "lib.err"), "");
  const std::string good = ReadFile(dir_ / "lib.o");
  using Damage = void (*)(lusk::UNIT_OBJECT&);
  const Damage damages[] = {
      [](lusk::UNIT_OBJECT& u) { u.symbols.back().entry[0] = 0xF0; },    // name identifier
      [](lusk::UNIT_OBJECT& u) { u.symbols.back().entry[4] = 0xF0; },    // parent symbol
      [](lusk::UNIT_OBJECT& u) { u.symbols.back().position[8] = 200; },  // source file
      [](lusk::UNIT_OBJECT& u) { u.functions[0].record[0] = 0xEE; },     // function symbol
      [](lusk::UNIT_OBJECT& u) {                                         // a variable of an op
        u.functions[0].ops[0][8] = 2;
        u.functions[0].ops[0][12] = 0x70, u.functions[0].ops[0][13] = 0x17;
      },
      [](lusk::UNIT_OBJECT& u) {
        u.interrupts.push_back({3, 900, 0});
      },                                                      // handler
      [](lusk::UNIT_OBJECT& u) { u.identifiers.resize(3); },  // identifiers the symbols name
  };
  for (size_t n = 0; n < std::size(damages); ++n) {
    lusk::UNIT_OBJECT unit = lusk::DECODE_UNIT_OBJECT(good, "lib.o");
    damages[n](unit);
    WriteText(dir_ / "lib.o", lusk::ENCODE_UNIT_OBJECT(unit));
    const std::string result = Vixc(dir_.path(), {"LINK=linked.hex=prog.o,lib.o"}, "linked.err");
    EXPECT_NE(result.find("Bad file format: " + (dir_ / "lib.o")), std::string::npos) << n << "\n" << result;
  }
}

}  // namespace
