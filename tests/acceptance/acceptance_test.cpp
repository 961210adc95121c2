// The acceptance programs in programs/*.c, each compiled for a 12-bit part
// through Vixc or the library's COMPILE, run to the end of main() and
// checked against the values gcc computes from the same source; and the
// rig's own pieces on known programs.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace acceptance {
namespace {

// What the compiler still lacks, and the text by which a failure shows that
// gap. A failure that does not show it is a failure like any other.
struct Gap {
  const char* what;
  const char* shows;
};

// Skips the test when `failure` is the named gap, fails it otherwise.
void SkipOnlyForTheGap(const Gap* gap, const std::string& failure) {
  if (gap && failure.find(gap->shows) != std::string::npos) GTEST_SKIP() << gap->what << "\n" << failure;
  FAIL() << (gap ? "not the known gap (" + std::string(gap->what) + "):\n" : "") << failure;
}

struct Case {
  const char* program;  // programs/<program>.c
  const char* part;
  Route route;
  // What the compiler still lacks for this program: a failure that shows
  // it is reported as skipped; nullptr when the program must pass.
  const Gap* missing;
  // A range of program memory that must hold code (#org), when not 0..0.
  uint16_t codeFrom = 0, codeTo = 0;
};

// Gaps of the compiler as it stands, each shown by the smallest source that
// fails in the same way.

const Case kCases[] = {
    {"statements", "16C54", Route::Vixc, nullptr},
    {"statements", "16F57", Route::Library, nullptr},
    {"init", "12F509", Route::Library, nullptr},
    {"copy", "16F505", Route::Vixc, nullptr},
    {"logic", "16C54", Route::Vixc, nullptr},
    {"switch", "16C54", Route::Library, nullptr},
    {"bits", "16C54", Route::Vixc, nullptr},
    {"loops", "12F508", Route::Vixc, nullptr},
    {"arith8", "12F508", Route::Library, nullptr},
    {"located", "12F508", Route::Vixc, nullptr},
    {"arrays", "12F509", Route::Vixc, nullptr},
    {"functions", "12F509", Route::Library, nullptr},
    {"org", "12F509", Route::Library, nullptr, 0x300, 0x33F},
    {"signed", "12F509", Route::Vixc, nullptr},
    {"arith16", "16F505", Route::Vixc, nullptr},
    {"conversions", "16F505", Route::Library, nullptr},
    {"structs", "16F505", Route::Library, nullptr},
    {"matrix", "16F505", Route::Vixc, nullptr},
    {"consttables", "16F505", Route::Library, nullptr},
    {"org", "16F505", Route::Vixc, nullptr, 0x300, 0x33F},
    {"functions", "16F57", Route::Vixc, nullptr},
    {"arith16", "16F57", Route::Library, nullptr},
    {"arith32", "16F57", Route::Vixc, nullptr},
    {"pages", "16F57", Route::Library, nullptr},
    {"muldiv", "16F57", Route::Library, nullptr},
    {"pointers", "16F57", Route::Vixc, nullptr},
    {"strings", "16F57", Route::Vixc, nullptr},
    {"choose", "16F57", Route::Vixc, nullptr},
    {"flags", "16F505", Route::Vixc, nullptr},
    {"elements", "16F57", Route::Library, nullptr},
    {"sparse", "16C54", Route::Vixc, nullptr},
    {"switches", "16F57", Route::Vixc, nullptr},
    {"controller", "16F57", Route::Library, nullptr},
    // Over the two pages of a part gpsim models, and over 8 banks.
    {"controller", "16F505", Route::Vixc, nullptr},
    {"controller", "16F59", Route::Library, nullptr},
    {"switches", "16F505", Route::Library, nullptr},
    {"statics", "12F509", Route::Vixc, nullptr},
    {"overlays", "16F505", Route::Library, nullptr},
    {"large", "16F57", Route::Vixc, nullptr},
    {"bitmembers", "16F505", Route::Vixc, nullptr},
    {"bitmembers", "16F57", Route::Library, nullptr},
    {"bitarrays", "16F505", Route::Library, nullptr},
    {"bitarrays", "16F57", Route::Vixc, nullptr},
    {"bitsets", "16F505", Route::Vixc, nullptr},
    {"bitsets", "16F57", Route::Library, nullptr},
    {"stores", "16F505", Route::Library, nullptr},
    {"stores", "16F57", Route::Vixc, nullptr},
    {"keyqueue", "16F57", Route::Library, nullptr},
    {"keyqueue", "16F505", Route::Library, nullptr},
    {"keyqueue", "16F59", Route::Library, nullptr},
    {"decoders", "16C54", Route::Vixc, nullptr},
    {"decoders", "16F57", Route::Library, nullptr},
    {"decoders", "16F505", Route::Vixc, nullptr},
    {"relays", "16F57", Route::Vixc, nullptr},
    {"relays", "16F505", Route::Library, nullptr},
    {"relays", "16F59", Route::Library, nullptr},
    {"wideupdates", "16F57", Route::Library, nullptr},
    {"wideupdates", "16F59", Route::Vixc, nullptr},
    {"countdowns", "16F57", Route::Vixc, nullptr},
    {"countdowns", "16F505", Route::Library, nullptr},
    {"timeouts", "16F57", Route::Library, nullptr},
    {"timeouts", "16F59", Route::Vixc, nullptr},
    {"faders", "16F57", Route::Vixc, nullptr},
    {"faders", "16F505", Route::Library, nullptr},
    {"records", "16F57", Route::Vixc, nullptr},
    {"records", "16F505", Route::Library, nullptr},
    {"bitmasks", "16F57", Route::Vixc, nullptr},
    {"bitmasks", "12F509", Route::Library, nullptr},
    {"logbook", "16F57", Route::Vixc, nullptr},
    {"logbook", "16F505", Route::Library, nullptr},
    {"logbook", "16F59", Route::Library, nullptr},
    {"helpers", "16F57", Route::Vixc, nullptr},
    {"helpers", "16F505", Route::Library, nullptr},
};

// How a case shows in test listings.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.program << ".c for the " << c.part << (c.route == Route::Vixc ? " through Vixc" : " through COMPILE");
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.program) + "_" + info.param.part + (info.param.route == Route::Vixc ? "_Vixc" : "_COMPILE");
}

// Compile, run and compare; "" when the program passes.
std::string CompileRunAndCompare(const std::string& source, const pic12::Part& part, const Case& c,
                                 const std::string& dir) {
  const CompileOutcome compiled = CompileForPart(source, part, c.route, dir);
  if (!compiled.ok) return "compile failed: " + compiled.error;
  if (c.codeTo != 0) {
    const auto first = compiled.words.lower_bound(c.codeFrom);
    if (first == compiled.words.end() || first->first > c.codeTo)
      return "no code in the #org range";
  }
  return CompareWithHost(source, part, compiled.words, dir);
}

class Program : public testing::TestWithParam<Case> {};

TEST_P(Program, LeavesTheHostsResultsInRam) {
  const Case& c = GetParam();
  const pic12::Part* part = pic12::FindPart(c.part);
  ASSERT_NE(part, nullptr) << c.part;
  const std::string source = testsupport::ReadFile(ACCEPTANCE_DIR "/programs/" + std::string(c.program) + ".c");
  ASSERT_FALSE(source.empty()) << c.program;
  testsupport::TempDir dir;
  const std::string failure = CompileRunAndCompare(source, *part, c, dir.path());
  if (failure.empty()) {
    if (c.missing) std::cout << "[   NOTE   ] passes now: its gap in the table is closed\n";
    return;
  }
  SkipOnlyForTheGap(c.missing, failure);
}

INSTANTIATE_TEST_SUITE_P(Acceptance, Program, testing::ValuesIn(kCases), CaseName);

// The example programs of examples/ compile as they stand, each for the
// part its #device line names; those that end run and leave gcc's values
// in their located variables.
struct Example {
  const char* name;
  const Gap* missing;  // as in Case
  bool ends;           // main() ends: the program runs like the acceptance programs
};

const Example kExamples[] = {
    {"blink", nullptr, false},
    {"segments", nullptr, false},
    {"traffic", nullptr, false},
    {"stats", nullptr, true},
};

// The part of the source's #device line ("PIC16F57 *=8" -> the 16F57).
const pic12::Part* DevicePart(const std::string& source) {
  static const std::regex device(R"(^[ \t]*#[ \t]*device[ \t]+(\w+))", std::regex::multiline);
  std::smatch m;
  return std::regex_search(source, m, device) ? pic12::FindPart(m[1].str()) : nullptr;
}

// Compiles the example through Vixc in `dir`; "" when it compiled and, for
// a program that ends, ran like the host.
std::string CompileAndRunExample(const Example& example, const std::string& source, testsupport::TempDir& dir) {
  const std::string name = example.name;
  const int rc = testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", dir.Write(name + ".c", source)}, dir / "vixc.out");
  const std::string hex = testsupport::ReadFile(dir / (name + ".hex"));
  if (rc != 0 || hex.empty())
    return "exit code " + std::to_string(rc) + "\n" + testsupport::ReadFile(dir / (name + ".err"));
  if (!example.ends) return "";
  const pic12::Part* part = DevicePart(source);
  if (!part) return "no part of the rig for the #device line";
  pic12::ProgramWords all, words;
  std::string error;
  if (!pic12::ReadInhx8m(hex, all, error)) return name + ".hex: " + error;
  for (const auto& [address, word] : all)
    if (address < uint32_t(part->programWords)) words[address] = word;
  return CompareWithHost(source, *part, words, dir.path());
}

void PrintTo(const Example& e, std::ostream* out) { *out << "examples/" << e.name << ".c"; }

class ExampleProgram : public testing::TestWithParam<Example> {};

TEST_P(ExampleProgram, CompilesThroughVixcAndRunsLikeTheHost) {
  testsupport::TempDir dir;
  const std::string source = testsupport::ReadFile(SUITE_SOURCE_DIR "/examples/" + std::string(GetParam().name) + ".c");
  ASSERT_FALSE(source.empty());
  const std::string failure = CompileAndRunExample(GetParam(), source, dir);
  if (failure.empty()) return;
  SkipOnlyForTheGap(GetParam().missing, failure);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProgram, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The examples that never end, compiled through Vixc and run in gpsim with
// a log of the writes of their port register (6).
pic12::RegisterWrites ExamplePortWrites(const std::string& name, uint64_t cycles, const std::string& setup = "") {
  testsupport::TempDir dir;
  const std::string source = testsupport::ReadFile(SUITE_SOURCE_DIR "/examples/" + name + ".c");
  testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", dir.Write(name + ".c", source)}, dir / "vixc.out");
  pic12::ProgramWords all, words;
  std::string error;
  const pic12::Part* part = DevicePart(source);
  if (!part || !pic12::ReadInhx8m(testsupport::ReadFile(dir / (name + ".hex")), all, error)) return {};
  for (const auto& [address, word] : all)
    if (address < uint32_t(part->programWords)) words[address] = word;
  return pic12::GpsimRegisterWrites(*part, words, 6, cycles, setup);
}

// The levels of some port bits each time they change, with the cycle.
pic12::RegisterWrites Changes(const pic12::RegisterWrites& writes, uint8_t mask) {
  pic12::RegisterWrites changes;
  for (const auto& [cycle, value] : writes)
    if (changes.empty() || (value & mask) != changes.back().second) changes.emplace_back(cycle, value & mask);
  return changes;
}

// B0 toggles every 250 ms at 4 MHz: 250,000 cycles, give or take one call
// of the delay routine (k + 8 = 21 cycles) and the loop around it.
TEST(ExampleRun, BlinkTogglesB0EveryQuarterSecond) {
  const pic12::RegisterWrites toggles = Changes(ExamplePortWrites("blink", 1300000), 1);
  ASSERT_GE(toggles.size(), 5u);
  for (size_t k = 2; k < toggles.size(); ++k) {
    const int64_t period = int64_t(toggles[k].first - toggles[k - 1].first);
    EXPECT_NEAR(double(period), 250000.0, 21 + 10) << "toggle " << k;
    EXPECT_NE(toggles[k].second, toggles[k - 1].second);
  }
}

TEST(ExampleRun, SegmentsShowsTheTenDigitsInOrder) {
  const uint8_t digits[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x3F};
  const pic12::RegisterWrites shown = Changes(ExamplePortWrites("segments", 7000000), 0xFF);
  ASSERT_GE(shown.size(), 11u);
  for (size_t k = 0; k < 11; ++k) EXPECT_EQ(shown[k].second, digits[k]) << "digit " << k % 10;
}

// GP3 held high by a stimulus, pulled low for a moment when `press` is
// set: the lights stay green, or run through their cycle back to green.
TEST(ExampleRun, TrafficCyclesOnlyAfterTheButtonIsPressed) {
  const auto stimulus = [](bool press) {
    return std::string("stimulus asynchronous_stimulus\ninitial_state 1\nstart_cycle 0\n{ ") +
           (press ? "3000000, 0, 3100000, 1" : "100, 1") + " }\nname button\nend\nnode gp3\nattach gp3 button gpio3\n";
  };
  constexpr uint8_t kLights = 0x07;
  const pic12::RegisterWrites idle = Changes(ExamplePortWrites("traffic", 12000000, stimulus(false)), kLights);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].second, 0x04);
  const pic12::RegisterWrites run = Changes(ExamplePortWrites("traffic", 12000000, stimulus(true)), kLights);
  std::vector<int> seen;
  for (const auto& change : run) seen.push_back(change.second);
  EXPECT_EQ(seen, (std::vector<int>{0x04, 0x02, 0x01, 0x03, 0x04}));
}

// ./run's main job on a user's file: the compiler's messages, the files it
// wrote beside the source and the ROM share of the part.
TEST(MainJob, CompilesTheGivenFileAndShowsItsFilesAndRom) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("my prog/stats.c", testsupport::ReadFile(SUITE_SOURCE_DIR "/examples/stats.c"));
  const std::string output = dir / "run.out";
  ASSERT_EQ(testsupport::RunCaptured({"env", "BUILD_DIR=" SUITE_BUILD_DIR, "bash", SUITE_SOURCE_DIR "/scripts/run", source},
                                     output),
            0)
      << testsupport::ReadFile(output);
  const std::string text = testsupport::ReadFile(output);
  for (const char* expected : {"No Errors", "Files written:", "stats.hex", "stats.err", "of 2048 program words"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_TRUE(std::ifstream(dir / "my prog/stats.hex").good());
}

// The library finds its device database through the installation folder
// the host names, though this test program stands outside it: the program
// compiles for the part and its code runs.
TEST(AcceptanceRig, LibraryFindsTheDevicesOfTheNamedInstallation) {
  testsupport::TempDir dir;
  const std::string source = "int8 x;\n#locate x = 0x10\nvoid set(void) { x = 0x5C; }\nvoid main(void) { set(); }\n";
  EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("16F57"), Route::Library, dir.path()), "");
}

// A program that locates no result is a failure, not an empty comparison
// that passes.
TEST(AcceptanceRig, ProgramWithoutAResultFails) {
  testsupport::TempDir dir;
  const std::string failure =
      RunLikeTheHost("int8 x;\nvoid main(void) { x = 1; }\n", *pic12::FindPart("12F508"), Route::Vixc, dir.path());
  EXPECT_NE(failure.find("locates no result"), std::string::npos) << failure;
}

// A host compiles many times with one loaded library (the IDE does): every
// COMPILE starts its label numbers afresh, so the 16-bit label counter
// never runs out however many compiles came before.
TEST(AcceptanceRig, LibraryCompilesTheSameProgramAgainAndAgain) {
  std::string source = "int8 x;\n";
  for (int f = 0; f < 20; ++f) {
    source += "void wait" + std::to_string(f) + "(void) {\n";
    for (int loop = 0; loop < 50; ++loop) source += "  while (x) x--;\n";
    source += "}\n";
  }
  source += "void main(void) { x = 1; }\n";
  testsupport::TempDir dir;
  pic12::ProgramWords first;
  for (int round = 0; round < 40; ++round) {
    const CompileOutcome outcome = CompileForPart(source, *pic12::FindPart("16F57"), Route::Library, dir.path());
    ASSERT_TRUE(outcome.ok) << "compile " << round << ": " << outcome.error;
    if (round == 0) first = outcome.words;
    ASSERT_EQ(outcome.words, first) << "compile " << round << " built another program";
  }
}

// The host side: "signed int8" and friends, packed structures and the
// dialect lines hidden from gcc.
TEST(AcceptanceRig, HostComputesTheDialectsValues) {
  testsupport::TempDir dir;
  const std::string source =
      "struct pair { int8 a; int16 b; };\n"
      "signed int8 s; unsigned int16 u; struct pair p; int8 c;\n"
      "#ifdef __LUSK__\n#fuses XT\n#locate s = 0x10\n#locate u = 0x11\n#locate p = 0x13\n#locate c = 0x16\n#endif\n"
      "void main(void) { s = -7; s = s / 2; u = 0; u = u - 1; p.a = 1; p.b = 0x1234; c = 250; c += 10; }\n";
  const std::vector<LocatedVariable> variables = LocatedVariables(source);
  ASSERT_EQ(variables.size(), 4u);
  ExpectedRam expected;
  std::string error;
  ASSERT_TRUE(ComputeOnHost(source, variables, dir.path(), expected, error)) << error;
  const std::map<uint16_t, uint8_t> want = {{0x10, 0xFD}, {0x11, 0xFF}, {0x12, 0xFF}, {0x13, 0x01},
                                            {0x14, 0x34}, {0x15, 0x12}, {0x16, 0x04}};
  ASSERT_EQ(expected.size(), want.size());
  for (const auto& [address, value] : want) EXPECT_EQ(expected.at(address).value, value) << expected.at(address).where;
  EXPECT_EQ(expected.at(0x15).where, "p+2");
}

// Programs whose values are worked out ahead in one host build keep their
// names to themselves (the same globals, and a function of the same name,
// in each, also called through a macro): each leaves its own values,
// found later without a build of its own (no host.c in the folder of the
// check). A program gcc refuses spoils the shared build for no other
// source: each is built alone then, and the refused one reports gcc's
// messages.
TEST(AcceptanceRig, ValuesWorkedOutAheadAreEachProgramsOwn) {
  auto program = [](int value) {
    const std::string n = std::to_string(value);
    return "int8 r; int16 w;\n#locate r = 0x10\n#locate w = 0x12\n"
           "#define TWICE(v) twice(v)\nint8 twice(int8 x) { return x * 2 + " + n + "; }\n"
           "void main(void) { r = TWICE(" + n + "); w = r * 300; }\n";
  };
  auto computed = [](const std::string& source, ExpectedRam& expected, std::string& error) {
    testsupport::TempDir dir;
    const bool ok = ComputeOnHost(source, LocatedVariables(source), dir.path(), expected, error);
    return ok && !std::ifstream(dir / "host.c").good() ? "ahead" : ok ? "built alone" : "failed";
  };
  for (const bool refused : {false, true}) {
    // Programs of other values in each pass, so that each works out its own.
    const int first = refused ? 10 : 1, count = refused ? 1 : 2;
    std::vector<std::string> sources;
    for (int value = first; value < first + count; ++value) sources.push_back(program(value));
    if (refused) sources.push_back("int8 r;\n#locate r = 0x10\nvoid main(void) { r = ; }\n");
    testsupport::TempDir ahead;
    ComputeAheadOnHost(sources, ahead.path());
    for (int value = first; value < first + count; ++value) {
      ExpectedRam expected;
      std::string error;
      EXPECT_STREQ(computed(program(value), expected, error), refused ? "built alone" : "ahead") << error;
      const uint8_t r = uint8_t(value * 3);
      const uint16_t w = uint16_t(r * 300);
      EXPECT_EQ(expected[0x10].value, r) << value;
      EXPECT_EQ(expected[0x12].value | expected[0x13].value << 8, w) << value;
    }
    if (!refused) continue;
    ExpectedRam expected;
    std::string error;
    EXPECT_STREQ(computed(sources.back(), expected, error), "failed");
    EXPECT_NE(error.find("gcc failed"), std::string::npos) << error;
  }
}

// The target side on a hand-made program (gpasm): run to the SLEEP, read RAM,
// name a wrong byte; and a program that never gets to its SLEEP is caught.
TEST(AcceptanceRig, RunsToTheSleepAndComparesRam) {
  testsupport::TempDir dir;
  const std::string asmPath = dir.Write("t.asm",
                                        "  movlw 0x2A\n  movwf 0x10\n  movlw 0x05\n  movwf 0x11\n  sleep\nloop\n"
                                        "  goto loop\n  end\n");
  const std::string loopPath = dir.Write("l.asm", "loop\n  goto loop\n  sleep\n  end\n");
  for (const char* name : {"12F508", "16F57"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    const std::string processor = "p" + std::string(name);
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-p", processor, asmPath, "-o", dir / "t.hex"}, dir / "gpasm.out"), 0);
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-p", processor, loopPath, "-o", dir / "l.hex"}, dir / "gpasm.out"), 0);
    pic12::ProgramWords words, loop;
    std::string error;
    ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "t.hex"), words, error)) << error;
    ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "l.hex"), loop, error)) << error;
    words.erase(0xFFF);
    loop.erase(0xFFF);

    pic12::RunResult run;
    ASSERT_TRUE(RunToEnd(part, words, run, error)) << name << ": " << error;
    const ExpectedRam expected = {{0x10, {0x2A, "x+0"}}, {0x11, {0x06, "y+0"}}};
    EXPECT_EQ(CompareRam(expected, run.ram), "y+0 at 0x11: 0x05, expected 0x06\n") << name;
    EXPECT_EQ(run.ram.at(0x12), 0xA5) << name << ": a register the program leaves alone keeps the fill";
    EXPECT_FALSE(RunToEnd(part, loop, run, error)) << name;
    EXPECT_NE(error.find("did not end"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace acceptance
