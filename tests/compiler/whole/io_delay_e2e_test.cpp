// Delays and digital I/O through the command-line compiler, judged by
// outside tools: gpsim's cycle counts and port latches, our simulator's
// direction registers, gpasm's configuration word and gpdasm's listing;
// timer 0, the watchdog and the restart cause the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using Built = pic12::CompiledProgram;

Built Compile(testsupport::TempDir& dir, const std::string& source, const std::string& name = "prog") {
  return pic12::CompileWithVixc(dir, source, {}, name);
}

using Writes = pic12::RegisterWrites;

Writes RunAndLog(const pic12::Part& part, const pic12::ProgramWords& words, int reg, uint64_t cycles) {
  return part.gpsimName.empty() ? pic12::SimulatorRegisterWrites(part, words, reg, cycles)
                                : pic12::GpsimRegisterWrites(part, words, reg, cycles);
}

// Marks around waits: "mark = k;" between them, so that the cycles between
// two writes of the mark are the wait plus the two cycles of the write.
constexpr int kMark = 0x0F;

std::string Program(const std::string& part, const std::string& head, const std::vector<std::string>& waits) {
  std::string text = "#device PIC" + part + "\n#fuses NOWDT\n" + head + "\nvolatile int8 mark;\n#locate mark = 0x0F\n";
  text += "int8 b8;\nint16 b16;\nvoid main(void) {\n  b8 = 0; b16 = 0;\n  mark = 1;\n  mark = 2;\n";
  for (size_t k = 0; k < waits.size(); ++k) text += "  " + waits[k] + "\n  mark = " + std::to_string(k + 3) + ";\n";
  return text + "}\n";
}

// The cycles each wait took: the intervals between the marks, less the
// interval of the two marks without a wait between them.
std::vector<int64_t> MeasuredWaits(const Writes& writes, size_t count, std::string& error) {
  std::vector<int64_t> waits;
  if (writes.size() < count + 2) {
    error = "only " + std::to_string(writes.size()) + " writes of the mark";
    return waits;
  }
  const int64_t bare = int64_t(writes[1].first - writes[0].first);
  for (size_t k = 0; k < count; ++k) waits.push_back(int64_t(writes[k + 2].first - writes[k + 1].first) - bare);
  return waits;
}

// ---- DELAY_CYCLES ----------------------------------------------------------

// Every constant wait of 0..765 cycles takes exactly that many cycles:
// groups of waits in one program each, below 512 words.
TEST(DelayCycles, EveryCountIsExactInGpsim) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  constexpr int kGroup = 60;
  for (int first = 0; first < 766; first += kGroup) {
    testsupport::TempDir dir;
    std::vector<std::string> waits;
    for (int n = first; n < std::min(first + kGroup, 766); ++n)
      waits.push_back("delay_cycles(" + std::to_string(n) + ");");
    const Built built = Compile(dir, Program("16F505", "", waits));
    ASSERT_TRUE(built.ok) << built.messages;
    std::string error;
    const std::vector<int64_t> measured =
        MeasuredWaits(pic12::GpsimRegisterWrites(part, built.words, kMark, 200000), waits.size(), error);
    ASSERT_TRUE(error.empty()) << error;
    for (size_t k = 0; k < measured.size(); ++k) EXPECT_EQ(measured[k], int64_t(first + k)) << waits[k];
  }
}

// The intervals between the marks of a function in the second page whose
// branches and loop end in waits of `n` cycles: each wait is the last word
// before a jump of the program's own.
std::vector<int64_t> BranchIntervals(int n, std::string& error) {
  const std::string wait = "delay_cycles(" + std::to_string(n) + ");";
  const std::string text = "#device PIC16F505\n#fuses NOWDT\nvolatile int8 mark;\n#locate mark = 0x0F\nint8 k;\n"
                           "#org 0x200, 0x2FF\nvoid branches(int8 v) {\n  mark = 1;\n"
                           "  if (v) { " + wait + " } else { v = 2; " + wait + " }\n  mark = 2;\n"
                           "  while (v) { v--; " + wait + " }\n  mark = 3;\n}\n"
                           "void main(void) {\n  k = 1; branches(k);\n  k = 0; branches(k);\n  mark = 4;\n}\n";
  testsupport::TempDir dir;
  const Built built = Compile(dir, text);
  if (!built.ok) {
    error = built.messages;
    return {};
  }
  const Writes writes = pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, kMark, 20000);
  std::vector<int64_t> intervals;
  for (size_t k = 1; k < writes.size(); ++k) intervals.push_back(int64_t(writes[k].first - writes[k - 1].first));
  if (intervals.size() != 6) error = "took " + std::to_string(writes.size()) + " writes of the mark";
  return intervals;
}

// A wait ending a branch or a loop body in a function called across the
// pages keeps its cycles: each interval grows by exactly the cycles added
// to the waits it passes (one in a branch, one per pass of the loop).
TEST(DelayCycles, WaitsBeforeJumpsInAnotherPageAreExact) {
  std::string error;
  const std::vector<int64_t> base = BranchIntervals(1, error);
  ASSERT_TRUE(error.empty()) << error;
  // Passes of the loop between each pair of marks: v = 1, then v = 2.
  const int passes[6] = {1, 1, 0, 1, 2, 0};
  for (int n : {2, 3, 4, 5, 8}) {
    const std::vector<int64_t> longer = BranchIntervals(n, error);
    ASSERT_TRUE(error.empty()) << error;
    for (size_t k = 0; k < 6; ++k)
      EXPECT_EQ(longer[k] - base[k], int64_t(passes[k] * (n - 1))) << "delay_cycles(" << n << "), interval " << k;
  }
}

// ---- DELAY_MS and DELAY_US -------------------------------------------------

// The error a wait of n time units may have: the Part's own bound. x is
// the instruction cycles per unit; b, c and k as the routine builder
// chooses them for x.
struct Plan {
  int b = 1, c = 0, k = 13;
};

Plan PlanFor(double x) {
  Plan plan;
  if (x < 10) {
    double best = 2;
    for (int candidate : {1, 2, 4, 8}) {
      const double v = candidate * x, d = std::min(v - std::floor(v), std::ceil(v) - v);
      if (d < best) best = d, plan.b = candidate;
    }
  }
  plan.c = int(std::nearbyint(plan.b * x));
  if (plan.c < 2 && plan.b < 8) plan.c *= 2, plan.b *= 2;
  if (plan.c < 3 && plan.b < 8) plan.c *= 2, plan.b *= 2;
  plan.k = plan.b == 1 ? 13 : plan.b == 2 ? 15 : plan.b == 4 ? 18 : 20;
  return plan;
}

// Rounding of the count, each pass's mismatch, each routine call and each
// 255-unit step (a variable's high byte, or a split of a constant).
double ErrorBound(double x, uint32_t n) {
  const Plan plan = PlanFor(x);
  const double calls = n / 255 + 2, p = std::max(plan.c, 3);
  const double passes = double(n) / plan.b + calls;
  return calls * (plan.b - 1) * x + passes * std::fabs(p - plan.b * x) + calls * (plan.k + 8) + calls * x + 2;
}

struct DelayCase {
  const char* part;
  uint32_t clock;
  const char* options = "";  // further #use delay options
};

class DelayWaits : public testing::TestWithParam<DelayCase> {};

// Constant and variable counts of delay_ms and delay_us wait n units
// within the bound; the worst error against its bound is printed.
TEST_P(DelayWaits, StayWithinTheirErrorBound) {
  const DelayCase& c = GetParam();
  const pic12::Part& part = *pic12::FindPart(c.part);
  struct Wait {
    std::string code;
    bool ms;
    uint32_t n;
  };
  std::vector<Wait> cases;
  for (uint32_t n : {1u, 2u, 7u, 100u, 255u, 256u, 300u, 997u, 1000u, 1500u}) {
    cases.push_back({"delay_ms(" + std::to_string(n) + ");", true, n});
    cases.push_back({"delay_us(" + std::to_string(n) + ");", false, n});
  }
  for (uint32_t n : {3u, 200u, 258u, 0x0102u}) {
    const std::string var = n > 255 ? "b16" : "b8";
    cases.push_back({var + " = " + std::to_string(n) + "; delay_ms(" + var + ");", true, n});
    cases.push_back({var + " = " + std::to_string(n) + "; delay_us(" + var + ");", false, n});
  }
  // Long waits at fast clocks would take gpsim long: millisecond counts
  // are kept to about 20 million cycles in all.
  std::vector<Wait> kept;
  double total = 0;
  for (const Wait& w : cases) {
    const double cycles = w.n * (w.ms ? c.clock / 4000.0 : c.clock / 4e6);
    if (total + cycles > 2e7) continue;
    total += cycles;
    kept.push_back(w);
  }
  std::vector<std::string> code;
  for (const Wait& w : kept) code.push_back(w.code);
  testsupport::TempDir dir;
  const Built built =
      Compile(dir, Program(c.part, "#use delay(clock=" + std::to_string(c.clock) + c.options + ")", code));
  ASSERT_TRUE(built.ok) << built.messages;
  std::string error;
  const std::vector<int64_t> measured =
      MeasuredWaits(RunAndLog(part, built.words, kMark, uint64_t(total) + 1000000), kept.size(), error);
  ASSERT_TRUE(error.empty()) << error;
  double worst = 0;
  std::string worst_case;
  for (size_t k = 0; k < kept.size(); ++k) {
    const Wait& w = kept[k];
    const double x = w.ms ? c.clock / 4000.0 : c.clock / 4e6;
    // A variable's setup ("b = n;") is part of the measured interval.
    const double setup = w.code.find(" = ") != std::string::npos ? 4 : 0;
    const double err = std::fabs(double(measured[k]) - setup - w.n * x), bound = ErrorBound(x, w.n);
    EXPECT_LE(err, bound) << w.code << " at " << c.clock << " Hz: " << measured[k] << " cycles for " << w.n * x;
    if (err / bound > worst)
      worst = err / bound, worst_case = w.code + " (" + std::to_string(int64_t(err)) + " cycles)";
  }
  std::printf("[   NOTE   ] %s at %u Hz: worst %.0f%% of its bound, %s\n", c.part, c.clock, worst * 100,
              worst_case.c_str());
}

INSTANTIATE_TEST_SUITE_P(Clocks, DelayWaits,
                         // 3,088,000 and 3,096,000 Hz leave a millisecond pass 769 and
                         // 771 cycles for the short loop and the filler.
                         testing::Values(DelayCase{"16F505", 32768}, DelayCase{"16F505", 1000000},
                                         DelayCase{"16F505", 3088000}, DelayCase{"16F505", 3096000},
                                         DelayCase{"16F505", 4000000}, DelayCase{"16F505", 20000000},
                                         DelayCase{"16F57", 32768}, DelayCase{"16F57", 4000000},
                                         DelayCase{"16F57", 20000000},
                                         // Waits that restart the watchdog as they pass.
                                         DelayCase{"16F505", 4000000, ",restart_wdt"},
                                         DelayCase{"16F57", 32768, ",restart_wdt"}),
                         [](const testing::TestParamInfo<DelayCase>& info) {
                           return std::string(info.param.part) + "_" + std::to_string(info.param.clock) +
                                  (*info.param.options ? "_restart_wdt" : "");
                         });

// A later #use delay makes later waits use its routines and clock.
TEST(DelayDirective, ASecondDirectiveTakesOver) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const Built built =
      Compile(dir, Program("16F505", "#use delay(clock=4000000)\n#use delay(clock=20000000)", {"delay_ms(2);"}));
  ASSERT_TRUE(built.ok) << built.messages;
  std::string error;
  const std::vector<int64_t> measured =
      MeasuredWaits(pic12::GpsimRegisterWrites(part, built.words, kMark, 100000), 1, error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_NEAR(double(measured[0]), 10000.0, ErrorBound(5000, 2));
}

// ---- Oscillator fuses against gpasm ------------------------------------------

struct FuseCase {
  const char* part;
  const char* fuses;   // our #fuses line besides the oscillator
  const char* delay;   // the #use delay options
  const char* config;  // gputils' names for __config
};

class OscillatorFuses : public testing::TestWithParam<FuseCase> {};

TEST_P(OscillatorFuses, ConfigurationWordIsGpasms) {
  const FuseCase& c = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(dir, "#device PIC" + std::string(c.part) + "\n#fuses " + c.fuses + "\n#use delay(" +
                                       c.delay + ")\nvoid main(void) {}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  std::string lower = c.part;
  for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
  const std::string source = dir.Write(
      "cfg.asm", "  processor p" + lower + "\n  #include <p" + lower + ".inc>\n  __config " + c.config + "\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-p", "p" + lower, source, "-o", dir / "cfg.hex"}, dir / "gpasm.out"), 0)
      << testsupport::ReadFile(dir / "gpasm.out");
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "cfg.hex"), words, error)) << error;
  ASSERT_TRUE(words.count(0xFFF));
  EXPECT_EQ(built.config, words.at(0xFFF)) << c.delay << " / " << c.config;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, OscillatorFuses,
    testing::Values(
        FuseCase{"12F508", "NOWDT,NOPROTECT,MCLR", "internal", "_IntRC_OSC & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"12F508", "NOWDT,NOPROTECT,MCLR", "rc=4MHz", "_ExtRC_OSC & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"12F508", "NOWDT,NOPROTECT,MCLR", "xtal=32768", "_LP_OSC & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"12F508", "NOWDT,NOPROTECT,NOMCLR", "clock=4M,crystal", "_XT_OSC & _WDT_OFF & _CP_OFF & _MCLRE_OFF"},
        FuseCase{"12F510", "NOWDT,NOPROTECT,MCLR", "internal=8MHz",
                 "_IntRC_OSC & _IOSCFS_ON & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"12F510", "NOWDT,NOPROTECT,MCLR", "internal=4MHz",
                 "_IntRC_OSC & _IOSCFS_OFF & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"16F505", "NOWDT,NOPROTECT,MCLR", "crystal=20MHz", "_HS_OSC & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"16F505", "NOWDT,NOPROTECT,MCLR", "osc=20M", "_OSC_EC & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"16F505", "NOWDT,NOPROTECT,MCLR", "int", "_IntRC_OSC_RB4EN & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"16F505", "NOWDT,NOPROTECT,MCLR", "rc=4M", "_ExtRC_OSC_RB4EN & _WDT_OFF & _CP_OFF & _MCLRE_ON"},
        FuseCase{"16C54", "NOWDT,NOPROTECT", "xtal=20M", "_HS_OSC & _WDT_OFF & _CP_OFF"},
        FuseCase{"16C54", "NOWDT,NOPROTECT", "rc=4M", "_RC_OSC & _WDT_OFF & _CP_OFF"},
        FuseCase{"16C54", "NOWDT,NOPROTECT", "clock=4000000,xtal=4000000", "_XT_OSC & _WDT_OFF & _CP_OFF"}),
    [](const testing::TestParamInfo<FuseCase>& info) {
      return std::string(info.param.part) + "_" + std::to_string(info.index);
    });

// ---- Digital I/O -------------------------------------------------------------

// gpdasm's listing of the program, one "mnemonic operands" line a word.
std::vector<std::string> Listing(testsupport::TempDir& dir, const pic12::Part& part, const pic12::ProgramWords& words) {
  const std::string hex = dir.Write("list.hex", pic12::WriteInhx8m(part, words));
  testsupport::RunCaptured(
      {"gpdasm", "-p", "p" + std::string(part.gpsimName.empty() ? part.name : part.gpsimName.substr(1)), hex},
      dir / "list.txt");
  std::istringstream in(testsupport::ReadFile(dir / "list.txt"));
  static const std::regex word(R"(^[0-9a-f]+:\s+[0-9a-f]+\s+(\S+)\s*(.*)$)");
  std::vector<std::string> lines;
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, word)) lines.push_back(m[1].str() + (m[2].length() ? " " + m[2].str() : ""));
  return lines;
}

// Whether the listing holds the lines in a row; each expected line is a
// regular expression ("S" stands for any register address).
bool HoldsInARow(const std::vector<std::string>& listing, const std::vector<std::string>& expected) {
  std::vector<std::regex> patterns;
  for (std::string e : expected) {
    e = std::regex_replace(e, std::regex(R"(\bS\b)"), "0x[0-9a-f]+");
    patterns.emplace_back(e);
  }
  for (size_t at = 0; at + patterns.size() <= listing.size(); ++at) {
    size_t k = 0;
    while (k < patterns.size() && std::regex_match(listing[at + k], patterns[k])) ++k;
    if (k == patterns.size()) return true;
  }
  return false;
}

struct IoSequence {
  const char* name;
  const char* head;
  const char* body;
  std::vector<std::string> expected;
};

class PinCode : public testing::TestWithParam<IoSequence> {};

// The op sequences of each mode on a 16F505, read back with gpdasm.
TEST_P(PinCode, ListingHoldsTheSequence) {
  const IoSequence& c = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(dir, std::string("#device PIC16F505\n#fuses NOWDT\n") + c.head +
                                       "\nvolatile int8 v;\nvoid main(void) {\n" + c.body + "\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const std::vector<std::string> listing = Listing(dir, *pic12::FindPart("16F505"), built.words);
  std::string text;
  for (const std::string& line : listing) text += line + "\n";
  EXPECT_TRUE(HoldsInARow(listing, c.expected)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PinCode,
    testing::Values(
        IoSequence{"standard",
                   "",
                   "output_high(48); output_high(49);",
                   {"bcf S, 0x0", "movf S, 0x0", "tris 0x6", "bsf 0x06, 0x0", "bcf S, 0x1", "movf S, 0x0", "tris 0x6",
                    "bsf 0x06, 0x1"}},
        IoSequence{"shadow_starts_all_inputs", "", "output_high(48);", {"movlw 0xff", "movwf S"}},
        IoSequence{
            "fast", "#use fast_io(B)", "v = 1; output_high(48); v = 2;", {"movwf S", "bsf 0x06, 0x0", "movlw 0x02"}},
        IoSequence{
            "fixed", "#use fixed_io(B_OUTPUTS=48,51)", "output_low(51);", {"movlw 0xf6", "tris 0x6", "bcf 0x06, 0x3"}},
        IoSequence{"set_and_get_tris",
                   "",
                   "set_tris_b(15); v = 1; v = get_tris_b();",
                   {"movlw 0x0f", "tris 0x6", "movwf S", "movlw 0x01", "movwf S", "movf S, 0x0", "movwf S"}},
        IoSequence{"float_in_fast_io",
                   "#use fast_io(ALL)",
                   "output_float(48); output_high(49);",
                   {"bsf S, 0x0", "movf S, 0x0", "tris 0x6", "bsf 0x06, 0x1"}},
        IoSequence{"bit_before_direction",
                   "",
                   "output_bit(48, 1);",
                   {"bsf 0x06, 0x0", "bcf S, 0x0", "movf S, 0x0", "tris 0x6"}},
        IoSequence{"standard_all_port_c",
                   "#use standard_io(ALL)",
                   "output_high(56);",
                   {"bcf S, 0x0", "movf S, 0x0", "tris 0x7", "bsf 0x07, 0x0"}}),
    [](const testing::TestParamInfo<IoSequence>& info) { return std::string(info.param.name); });

struct IoRun {
  const char* name;
  const char* head;
  const char* body;
  uint8_t tris_b, tris_c;        // our simulator's TRIS registers at the end
  uint8_t outputs_b, outputs_c;  // output pins whose latches gpsim reads
  uint8_t latch_b, latch_c;
};

class PinRun : public testing::TestWithParam<IoRun> {};

// Each mode, and pins held in variables, on a 16F505: gpsim's port
// latches of the output pins and our simulator's TRIS values.
TEST_P(PinRun, LatchesAndDirections) {
  const IoRun& c = GetParam();
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const Built built = Compile(dir, std::string("#device PIC16F505\n#fuses NOWDT\n") + c.head +
                                       "\nint8 v, w, seen;\nvoid main(void) {\n" + c.body + "\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  uint16_t sleep = 0;
  for (const auto& [address, word] : built.words)
    if (word == 0x003) sleep = uint16_t(address);
  const pic12::RunOptions options = pic12::StopAt(sleep, 100000);
  const pic12::RunResult gpsim = pic12::RunInBoth(part, built.words, options);
  ASSERT_TRUE(gpsim.ok && gpsim.reachedStop) << gpsim.error;
  EXPECT_EQ(gpsim.ram.at(6) & c.outputs_b, c.latch_b);
  EXPECT_EQ(gpsim.ram.at(7) & c.outputs_c, c.latch_c);
  pic12::Simulator ours(part);
  ours.Load(built.words);
  ASSERT_TRUE(ours.Run(options).reachedStop);
  EXPECT_EQ(ours.tris[6] & 0x3F, c.tris_b);
  EXPECT_EQ(ours.tris[7] & 0x3F, c.tris_c);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PinRun,
    testing::Values(
        IoRun{"standard", "", "output_high(48); output_low(49); output_high(56); seen = input(57); output_float(50);",
              0x3C, 0x3E, 0x03, 0x01, 0x01, 0x01},
        IoRun{"fast", "#use fast_io(B)", "set_tris_b(0x30); output_high(48); output_high(49); output_low(50);", 0x30,
              0x3F, 0x07, 0, 0x03, 0},
        IoRun{"fixed", "#use fixed_io(B_OUTPUTS=48,49)", "output_high(48); output_low(49); seen = input(50);", 0x3C,
              0x3F, 0x03, 0, 0x01, 0},
        IoRun{"variable_pins", "",
              "v = 48; output_high(v); v = 57; output_high(v); v = 49; output_low(v); w = 1; v = 58; output_bit(v, w); "
              "v = 50; seen = input(v);",
              0x3C, 0x39, 0x03, 0x06, 0x01, 0x06},
        IoRun{"variable_pins_fast_and_fixed", "#use fast_io(B)\n#use fixed_io(C_OUTPUTS=56)",
              "set_tris_b(0); v = 49; output_high(v); v = 56; output_high(v); v = 57; output_low(v);", 0x00, 0x3E, 0x02,
              0x01, 0x02, 0x01}),
    [](const testing::TestParamInfo<IoRun>& info) { return std::string(info.param.name); });

// Ports after C on a 16F59 (our simulator): fixed I/O issues their TRIS,
// and port E keeps pin E4 an input when its list leaves the pin out.
TEST(PinRun16F59, FixedIoReachesPortsDAndE) {
  const pic12::Part& part = *pic12::FindPart("16F59");
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#device PIC16F59 *=8\n#fuses NOWDT\n#use fixed_io(D_OUTPUTS=64,71)\n"
                              "#use fixed_io(E_OUTPUTS=77)\nvoid main(void) {\n  output_high(64);\n  output_low(77);\n"
                              "  set_tris_c(0x0F);\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::Simulator sim(part);
  sim.Load(built.words);
  uint16_t sleep = 0;
  for (const auto& [address, word] : built.words)
    if (word == 0x003) sleep = uint16_t(address);
  ASSERT_TRUE(sim.Run(pic12::StopAt(sleep)).reachedStop);
  EXPECT_EQ(sim.tris[8], 0x7E);
  EXPECT_EQ(sim.tris[9], 0xDF);
  EXPECT_EQ(sim.tris[7], 0x0F);
  EXPECT_EQ(sim.ReadRegister(8) & 0x01, 0x01);
}

// ---- Timer 0 and the watchdog ------------------------------------------------

// The address of the SLEEP that ends main: the last one.
uint16_t EndOfMain(const pic12::ProgramWords& words) {
  uint16_t sleep = 0;
  for (const auto& [address, word] : words)
    if (word == 0x003) sleep = uint16_t(address);
  return sleep;
}

// Timer 0 counted from 0 over 200 cycles with each prescaler (and none),
// read with GET_RTCC in gpsim: the count lies between the cycles the wait
// takes (less the two the write holds the timer) and those plus the
// instructions around it, divided by the prescaler.
TEST(Timer0, CountsTheCyclesOfEachPrescaler) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  std::string body;
  for (int option = 0; option <= 8; ++option)
    body += "  setup_timer_0(" + std::to_string(option) + "); set_rtcc(0); delay_cycles(200); r[" +
            std::to_string(option) + "] = get_rtcc();\n";
  const Built built =
      Compile(dir, "#device PIC16F505\n#fuses NOWDT\nint8 r[9];\n#locate r = 0x10\nvoid main(void) {\n" + body + "}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  // Our simulator has no timer 0.
  const pic12::RunResult run = pic12::RunInGpsim(part, built.words, pic12::StopAt(EndOfMain(built.words), 100000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  for (int option = 0; option <= 8; ++option) {
    const int divide = option == 8 ? 1 : 2 << option;
    const int count = run.ram.at(0x10 + option);
    EXPECT_GE(count, (200 - 2) / divide) << "option " << option;
    EXPECT_LE(count, (200 + 6) / divide) << "option " << option;
  }
}

// SETUP_WDT hands the prescaler over with the timer and the watchdog
// cleared, then loads the option value; SETUP_COUNTERS of two values
// that name no watchdog rate keeps them as they are. The 16F505 has
// pull-ups, so the final value goes to the copy of OPTION too.
INSTANTIATE_TEST_SUITE_P(
    Timer, PinCode,
    testing::Values(IoSequence{"setup_wdt",
                               "",
                               "setup_wdt(0x0E);",
                               {"movlw 0x0e", "clrf 0x01", "movlw 0x0f", "option", "clrwdt", "movlw 0x0e", "movwf S",
                                "option"}},
                    IoSequence{"setup_counters",
                               "",
                               "setup_counters(0x20, 0x03);",
                               {"movlw 0x23", "clrf 0x01", "movlw 0x0f", "option", "clrwdt", "movlw 0x23", "movwf S",
                                "option"}},
                    IoSequence{"restart_wdt", "", "restart_wdt();", {"clrwdt"}},
                    IoSequence{"setup_timer_0", "", "setup_timer_0(0x05);", {"movlw 0x05", "movwf S", "option"}}),
    [](const testing::TestParamInfo<IoSequence>& info) { return std::string(info.param.name); });

// RESTART_CAUSE after power-up: time-out and power-down bits set, 0x1B, in
// our simulator, which starts STATUS as the data sheet has it. (gpsim's
// 16F505 starts with both bits clear, and does not run on after its own
// watchdog reset, a gpasm program alike: it judges neither here.)
TEST(RestartCause, PowerUp) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#device PIC16F505\n#fuses NOWDT\nint8 cause;\n#locate cause = 0x10\n"
                              "void main(void) {\n  cause = restart_cause();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RunResult run = pic12::RunInSimulator(part, built.words, pic12::StopAt(EndOfMain(built.words), 1000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  EXPECT_EQ(run.ram.at(0x10), 0x1B);
}

// The pull-up switch of the 12-bit core rewrites OPTION from its copy:
// after SETUP_TIMER_0 (internal clock, no prescaler), switching the pull-ups off and on leaves Timer 0
// counting each cycle (gpsim counts the timer), and the open pins of port
// B read high only while the pull-ups are on. A part without pull-ups in
// its database entry refuses the built-in.
TEST(Pullups, SwitchKeepsTimer0AndReachesThePins) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#device PIC16F505\n#fuses NOWDT\nint8 r[4];\n#locate r = 0x10\n"
                              "void main(void) {\n  setup_timer_0(8);\n"
                              "  port_b_pullups(0);\n  r[0] = input_b();\n  port_b_pullups(1);\n"
                              "  r[1] = input_b();\n  set_rtcc(0);\n  delay_cycles(100);\n  r[2] = get_rtcc();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RunResult run = pic12::RunInGpsim(part, built.words, pic12::StopAt(EndOfMain(built.words), 100000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  EXPECT_EQ(run.ram.at(0x10), 0x00) << "pull-ups off: open pins low";
  EXPECT_EQ(run.ram.at(0x11), 0x1B) << "pull-ups on: gpsim's pins with pull-ups high";
  EXPECT_GE(run.ram.at(0x12), 98);
  EXPECT_LE(run.ram.at(0x12), 106);
  const Built none = Compile(dir, "#device PIC16F54\nvoid main(void) {\n  port_b_pullups(1);\n}\n", "none");
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.messages.find("Invalid parameters to built in function"), std::string::npos) << none.messages;
}

// RESTART_CAUSE after each reset kind on the 10F200 (whose STATUS carries
// the wake-up flag), in our simulator, which models the MCLR and watchdog
// resets: each start records its cause and sleeps, the third on clears the
// watchdog (TO and PD are read-only but for CLRWDT) and waits in a loop. Power-up, then MCLR and the watchdog in sleep, then the
// watchdog and MCLR while running: the header's NORMAL_POWER_UP,
// MCLR_FROM_SLEEP, WDT_FROM_SLEEP, WDT_TIMEOUT, and NORMAL_POWER_UP again
// (MCLR while running leaves TO and PD as they were).
TEST(RestartCause, EachResetKind) {
  const pic12::Part& part = *pic12::FindPart("10F200");
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#device PIC10F200\n#fuses NOWDT\nint8 cause[5];\n#locate cause = 0x18\n"
                              "int8 n;\n#locate n = 0x1D\nvoid main(void) {\n  cause[n] = restart_cause();\n"
                              "  n++;\n  if (n >= 3) {\n    restart_wdt();\n    while (1);\n  }\n  sleep();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::Simulator sim(part);
  sim.Load(built.words);
  using Cause = pic12::Simulator::Cause;
  const pic12::RunOptions guard = pic12::StopAt(0xFFFF, 2000);
  const std::vector<std::pair<Cause, bool>> resets = {
      {Cause::Mclr, true}, {Cause::Watchdog, false}, {Cause::Watchdog, false}, {Cause::Mclr, false}};
  ASSERT_TRUE(sim.Run(guard).sleeping);
  for (const auto& [cause, asleep] : resets) {
    sim.Reset(cause);
    EXPECT_EQ(sim.Run(guard).sleeping, asleep) << "after reset " << int(cause);
  }
  const std::vector<uint8_t> expected = {0x1B, 0x13, 0x03, 0x0B, 0x1B};
  const std::vector<uint8_t> ram = sim.Ram();
  EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x18, ram.begin() + 0x1D), expected);
}

// ---- Bad input -------------------------------------------------------------

struct BadCase {
  const char* head;   // lines before main
  const char* body;   // the statement in main
  const char* shows;  // what the error file must show
  int line;           // the line it must name
};

class BadInput : public testing::TestWithParam<BadCase> {};

// Each bad line gets its diagnostic at its line; the compiler neither
// crashes nor writes a HEX file.
TEST_P(BadInput, DiagnosticAtItsLineAndNoHex) {
  const BadCase& c = GetParam();
  testsupport::TempDir dir;
  const std::string source =
      std::string("#device PIC16F505\n") + c.head + "\nint8 v;\nvoid main(void) {\n  " + c.body + "\n}\n";
  const std::string path = dir.Write("bad.c", source);
  const int rc = testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", path}, dir / "bad.out");
  EXPECT_EQ(rc, 1) << "a crash or a success";
  const std::string messages = testsupport::ReadFile(dir / "bad.err");
  EXPECT_NE(messages.find(c.shows), std::string::npos) << messages;
  EXPECT_NE(messages.find("bad.c " + std::to_string(c.line) + " :"), std::string::npos) << messages;
  EXPECT_FALSE(std::ifstream(dir / "bad.hex").good());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadInput,
    testing::Values(BadCase{"", "delay_cycles(766);", "Expression must be a constant or simple variable", 5},
                    BadCase{"", "delay_cycles(v);", "A numeric expression must appear here", 5},
                    BadCase{"#use delay(xtal,rc)", "", "Invalid combination", 2},
                    BadCase{"#use delay(xtal=4M,clock=20M)", "", "Invalid combination", 2},
                    BadCase{"#use delay()", "", "No clock", 2},
                    BadCase{"#use delay(clock=4M", "", "Expecting a close paren", 2},
                    BadCase{"#use delay(clock=4M) x", "", "Extra characters", 2},
                    BadCase{"#use delay(clock=4M,xtal=1M)", "", "No PLL", 2},
                    BadCase{"#use fixed_io(B_OUTPUTS=56)", "", "Not a valid pin: B_OUTPUTS", 2},
                    BadCase{"#use fixed_io(B_OUTPUTS=48", "", "Expecting a close paren", 2},
                    BadCase{"#use fixed_io(Q_OUTPUTS=48)", "", "Not a valid port: Q_OUTPUTS", 2},
                    BadCase{"#use fast_io(BCD)", "", "\"CD\"", 2},
                    BadCase{"#use standard_io(Q)", "", "Not a valid port: Q", 2},
                    BadCase{"", "input_state(v);", "Expression must evaluate to a constant", 5},
                    BadCase{"", "output_toggle(v);", "Expression must evaluate to a constant", 5},
                    BadCase{"", "port_a_pullups(1);", "Invalid parameters to built in function", 5},
                    BadCase{"", "port_b_pullups(v);", "Expression must evaluate to a constant", 5}));

}  // namespace
