// Printing, float and serial calls made from a function that main calls,
// on a part with a two-level stack: the library routines sit two and three
// calls below main there, so the call tree must make some of those calls
// jumps (or refuse the program). Each program's text comes from gpsim, and
// the rig's simulator runs it again counting the return addresses a call
// pushed out of the stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "debug_database.h"
#include "float_model.h"
#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "uart_decode.h"
#include "uart_rig.h"

namespace {

constexpr int kDepthOut = 0x30;

struct Ran {
  bool ok = false;
  std::string messages;
  std::string text;  // the characters written into `out`, from gpsim
  pic12::RegisterWrites port;  // gpsim's writes of port B
  int overflows = -1;          // from the rig's simulator
  std::vector<uint8_t> ram;    // gpsim's RAM at the end
};

// Runs `source` for `cycles` in gpsim (the writes of `out` and of port B)
// and in the rig's simulator (the stack).
Ran RunBoth(const std::string& source, uint64_t cycles) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, source);
  Ran ran;
  ran.ok = built.ok;
  ran.messages = built.messages;
  if (!built.ok) return ran;
  const pic12::Part& part = *pic12::FindPart("16F505");
  for (const auto& [cycle, value] : pic12::GpsimRegisterWrites(part, built.words, kDepthOut, cycles))
    if (value != 0) ran.text += char(value);
  ran.port = pic12::GpsimRegisterWrites(part, built.words, 6, cycles);
  pic12::RunOptions options;
  options.maxCycles = cycles;
  const pic12::RunResult run = pic12::RunInGpsim(part, built.words, options);
  ran.ram = run.ram;
  pic12::Simulator sim(part);
  sim.Load(built.words);
  while (sim.cycles < cycles && sim.Step()) {
  }
  ran.overflows = sim.stackOverflows;
  return ran;
}

const char* const kHead = "#device PIC16F505\n#fuses NOWDT\n#use delay(clock=4000000)\n";

// Every integer conversion from a function main calls twice, the second
// time from a function of its own.
TEST(CallDepth, PrintfBelowMain) {
  const Ran ran = RunBoth(std::string(kHead) +
                          "char out;\n#locate out = 0x30\nsigned int8 s;\n#locate s = 0x31\nint16 w;\n#locate w = 0x32\n"
                          "signed int32 l;\n#locate l = 0x34\n"
                          "void put(char c) { out = c; }\n"
                          "#separate\nvoid show(int8 n) { printf(put, \"%u|%3d|%x|%lu|%s|\", n, s, n, w, \"ab\"); }\n"
                          "#separate\nvoid wide(void) { printf(put, \"%ld|\", l); }\n"
                          "#separate\nvoid again(void) { show(200); wide(); }\n"
                          "void main(void) {\n  s = -5; w = 1234; l = -123456;\n  show(7);\n  wide();\n  again();\n"
                          "  while (1) ;\n}\n",
                      200000);
  ASSERT_TRUE(ran.ok) << ran.messages;
  EXPECT_EQ(ran.text, "7| -5|07|1234|ab|-123456|200| -5|c8|1234|ab|-123456|");
  EXPECT_EQ(ran.overflows, 0);
}

// The float routines and their conversions from a function main calls.
TEST(CallDepth, FloatBelowMain) {
  const Ran ran = RunBoth(std::string(kHead) +
                          "float a, b, c, d;\n#locate a = 0x30\n#locate b = 0x34\n#locate c = 0x38\n#locate d = 0x3C\n"
                          "int16 i;\n#locate i = 0x50\nint8 r;\n#locate r = 0x52\n"
                          "#separate\nvoid grow(void) {\n  c = a * b;\n  c = c + a;\n}\n"
                          "#separate\nvoid shrink(void) {\n  c = c / b;\n  d = c - a;\n  i = d;\n  d = i;\n"
                          "  r = 0;\n  if (a < b) r = 1;\n}\n"
                          "void main(void) {\n  a = 1.5; b = 3.25;\n  grow(); shrink();\n  a = -2.0;\n"
                          "  grow(); shrink();\n"
                          "  while (1) ;\n}\n",
                      200000);
  ASSERT_TRUE(ran.ok) << ran.messages;
  ASSERT_GT(ran.ram.size(), size_t(0x52));
  // The second call's values, from the model.
  const pic12::MchpFloat a = pic12::FromHost(-2.0f), b = pic12::FromHost(3.25f);
  const pic12::MchpFloat c =
      pic12::FloatDiv(pic12::FloatAdd(pic12::FloatMul(a, b), a, false), b);
  const pic12::MchpFloat d = pic12::FloatAdd(c, a, true);
  const uint16_t i = pic12::FloatToWord(d);
  EXPECT_EQ((pic12::MchpFloat{ran.ram[0x38], ran.ram[0x39], ran.ram[0x3A], ran.ram[0x3B]}), c);
  EXPECT_EQ((pic12::MchpFloat{ran.ram[0x3C], ran.ram[0x3D], ran.ram[0x3E], ran.ram[0x3F]}),
            pic12::WordToFloat(i, false));
  EXPECT_EQ(ran.ram[0x50] | ran.ram[0x51] << 8, i);
  EXPECT_EQ(ran.ram[0x52], 1);
  EXPECT_EQ(ran.overflows, 0);
}

// PUTCHAR, PUTS, a stream printf and a GETCH with a time-out (whose wait
// may call the delay routine) from a function main calls.
TEST(CallDepth, SerialBelowMain) {
  const Ran ran =
      RunBoth(std::string(kHead) +
              "#use rs232(baud=9600, xmit=48, rcv=49, timeout=1)\nint8 got;\n#locate got = 0x30\n"
              "#separate\nvoid talk(int8 n) {\n  putchar(n);\n  puts(\"ok\");\n  printf(\"%u\", n);\n"
              "  got = getch();\n}\n"
              "void main(void) {\n  delay_us(100);\n  talk('A');\n  talk(42);\n  while (1) ;\n}\n",
          104 * 12 * 16);
  ASSERT_TRUE(ran.ok) << ran.messages;
  pic12::UartFormat format;
  format.bitCycles = 104;
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(ran.port, 0, format)), "65 111 107 13 10 54 53 42 111 107 13 10 52 50");
  EXPECT_EQ(ran.overflows, 0);
}

// The CALL words of the placed code, not the call tree, decide the stack
// warning: main -> f1 -> f2 -> the 16-bit multiply overflows the 2-level
// stack (the rig's simulator loses a return address) and is reported; the
// same functions reached by jumps (f1 called once) stay silent and run
// without an overflow.
TEST(CallDepth, PlacedCallsDeeperThanTheStackWarn) {
  const std::string head = "#include <16F57.h>\n#fuses NOWDT\nint16 a, b, r1, r2, r3;\n"
                           "#separate\nint16 f2(int16 x) { return x * b; }\n"
                           "#separate\nint16 f1(int16 x) { return f2(x) + 1; }\n";
  struct Case {
    const char* body;
    bool warns;
    int deepest;
  };
  const Case cases[] = {
      {"void main(void) { a = 3; b = 5; r1 = f1(a); r3 = f1(b); r2 = f2(a) + a * b; for (;;) {} }\n", true, 3},
      {"void main(void) { a = 3; b = 5; r1 = f1(a); r2 = a * b; for (;;) {} }\n", false, 1},
  };
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const pic12::CompiledProgram built = pic12::CompileWithVixc(dir, head + c.body, {"+EW", pic12::DeviceHeaderOption()});
    ASSERT_TRUE(built.ok) << built.messages;
    const bool warned = built.messages.find("Warning 212") != std::string::npos;
    EXPECT_EQ(warned, c.warns) << built.messages;
    if (c.warns) {
      EXPECT_NE(built.messages.find("3 levels, the stack holds 2"), std::string::npos) << built.messages;
    }
    pic12::Simulator deep(part, 4);
    deep.Load(built.words);
    for (int k = 0; k < 5000 && deep.Step(); ++k) {
    }
    EXPECT_EQ(deep.deepestCall, c.deepest) << c.body;
    pic12::Simulator real(part);
    real.Load(built.words);
    for (int k = 0; k < 5000 && real.Step(); ++k) {
    }
    EXPECT_EQ(real.stackOverflows > 0, c.warns) << c.body;
  }
}

// A debugger build leaves the program one stack level fewer (the debugger
// takes one): a program whose calls nest one deep fits it and runs without
// an overflow on a one-level stack, with no warning and the statistics
// counting one level available; one nesting two deep is warned about at
// the line of main() that starts the chain, inside the file.
TEST(CallDepth, DebuggerBuildCountsTheLevelItLeaves) {
  // Vixc reads the database with the debugger records from its user data
  // folder: the configuration folder's "suite/", named after the
  // installation's folder.
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "config/suite");
  ASSERT_EQ(debugunit::WriteDebugDatabase(dir / "config/suite/devices4.dat"), "");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  struct Restore {
    ~Restore() { unsetenv("XDG_CONFIG_HOME"); }
  } restore;
  const std::string head = "#include <16F505.h>\n#device ICD=TRUE\n#fuses NOWDT\nint16 a, b, r;\n#locate r = 0x10\n"
                           "#separate\nint16 f2(int16 x) { return x + b; }\n"
                           "#separate\nint16 f1(int16 x) { return f2(x) + f2(b); }\n";  // lines 1-9
  struct Case {
    const char* body;
    const char* warning;  // "" for none
  };
  const Case cases[] = {
      {"void main(void) {\n  a = 3; b = 5;\n  r = f2(a);\n  r = f2(r);\n  for (;;) {}\n}\n", ""},
      {"void main(void) {\n  a = 3; b = 5;\n  r = f1(a);\n  r = f1(r);\n  for (;;) {}\n}\n",
       "2 levels, the stack holds 1 in prog.c line 12"},
  };
  const pic12::Part& part = *pic12::FindPart("16F505");
  for (const Case& c : cases) {
    testsupport::TempDir work;
    const pic12::CompiledProgram built =
        pic12::CompileWithVixc(work, head + c.body, {"+EW", "+A", pic12::DeviceHeaderOption()});
    ASSERT_TRUE(built.ok) << built.messages;
    const bool warned = built.messages.find("Warning 212") != std::string::npos;
    EXPECT_EQ(warned, *c.warning != 0) << built.messages;
    if (warned) {
      EXPECT_NE(built.messages.find(c.warning), std::string::npos) << built.messages;
      EXPECT_NE(built.messages.find("Line 12("), std::string::npos) << built.messages;
    }
    EXPECT_NE(testsupport::ReadFile(work / "prog.sta").find("(out of 1 total available)"), std::string::npos);
    pic12::Simulator one_level(part, 1);
    one_level.Load(built.words);
    for (int k = 0; k < 5000 && one_level.Step(); ++k) {
    }
    EXPECT_EQ(one_level.stackOverflows > 0, warned) << c.body;
    if (!warned) {
      EXPECT_EQ(one_level.ReadRegister(0x10), 13);
    }
  }
}

}  // namespace
