// The float routines the compiler generates, run in the rig's simulator
// (random pairs, in this process) and in gpsim (a table), against the host
// model bit for bit; the comparisons and conversions against g++.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "float_model.h"
#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using pic12::MchpFloat;

struct Program {
  pic12::ProgramWords words;
  uint16_t stop = 0;  // the address of the closing "while (1) ;"
  std::string messages;
  std::map<std::string, uint16_t> symbols;  // RAM addresses from the symbol map
};

std::map<std::string, uint16_t> Symbols(const std::string& map) {
  std::map<std::string, uint16_t> symbols;
  static const std::regex line(R"(^([0-9A-F]{3})(?:-[0-9A-F]{3})?\s+(\S+)\s*$)");
  std::istringstream in(map);
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, m, line)) symbols.emplace(m[2], uint16_t(std::stoi(m[1], nullptr, 16)));
  return symbols;
}

// A program on the 16F505 with the floats a and b and `declarations`
// after them, all located in banks 1 and 2 (bank 0 holds the routines'
// parameters); `body` runs once, then the program loops.
Program Build(const std::string& declarations, const std::string& body) {
  testsupport::TempDir dir;
  const std::string source = "#device PIC16F505\n#fuses NOWDT\nfloat a, b;\n#locate a = 0x30\n#locate b = 0x34\n" +
                             declarations + "\nvoid main(void) {\n" + body + "\n  while (1) ;\n}\n";
  const std::string path = dir.Write("prog.c", source);
  testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", path}, dir / "prog.out");
  Program p;
  p.messages = testsupport::ReadFile(dir / "prog.err");
  p.symbols = Symbols(testsupport::ReadFile(dir / "prog.sym"));
  if (!p.symbols.count("a") || !p.symbols.count("b")) p.stop = 0;
  pic12::ProgramWords all;
  std::string error;
  if (!pic12::ReadInhx8m(testsupport::ReadFile(dir / "prog.hex"), all, error)) return p;
  for (const auto& [address, word] : all) {
    if (address >= 0x400) continue;
    p.words[address] = word;
    if ((word & 0xE00) == 0xA00 && (word & 0x1FF) == (address & 0x1FF)) p.stop = address;
  }
  return p;
}

void Put(pic12::Simulator& sim, uint16_t at, const MchpFloat& f) {
  for (int k = 0; k < 4; ++k) sim.WriteRegister(at + k, f[k]);
}
MchpFloat Get(const pic12::Simulator& sim, uint16_t at) {
  return {sim.ReadRegister(at), sim.ReadRegister(at + 1), sim.ReadRegister(at + 2), sim.ReadRegister(at + 3)};
}

// Pairs that reach the routines' special paths: zeros, equal and near
// exponents, exponents near over- and underflow, and near-cancellation.
std::vector<std::pair<MchpFloat, MchpFloat>> Pairs(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::pair<MchpFloat, MchpFloat>> pairs;
  for (int n = 0; n < count; ++n) {
    MchpFloat a = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
    MchpFloat b = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
    switch (n % 8) {
      case 0: b[0] = a[0]; break;                                          // equal exponents
      case 1: b = a, b[1] ^= 0x80, b[3] ^= uint8_t(1 + rng() % 3); break;  // near cancellation
      case 2: b[0] = uint8_t(a[0] + rng() % 5 - 2); break;                 // near exponents
      case 3: a[0] = uint8_t(rng() % 4 == 0 ? 0 : a[0]), b[0] = uint8_t(rng() % 4 == 0 ? 0 : b[0]); break;
      case 4: a[0] = uint8_t(250 + rng() % 6), b[0] = uint8_t(120 + rng() % 20); break;  // near overflow
      case 5: a[0] = uint8_t(1 + rng() % 6), b[0] = uint8_t(120 + rng() % 20); break;    // near underflow
      default: break;
    }
    pairs.emplace_back(a, b);
  }
  return pairs;
}

std::string Text(const MchpFloat& f) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%02X,%02X,%02X", f[0], f[1], f[2], f[3]);
  return text;
}

// Runs from reset to `stop`, counting apart the cycles spent outside
// main() (from the target of the jump at address 0 to `stop`): in the
// routines the statement reaches, by call or by jump.
struct TimedRun {
  bool reachedStop = false;
  uint64_t inRoutines = 0;
};

TimedRun RunTimingRoutines(pic12::Simulator& sim, uint16_t main, uint16_t stop, uint64_t maxCycles) {
  TimedRun run;
  while (sim.cycles < maxCycles && !(run.reachedStop = sim.pc == stop)) {
    const bool outside = sim.pc < main || sim.pc > stop;
    const uint64_t before = sim.cycles;
    if (!sim.Step()) break;
    if (outside) run.inRoutines += sim.cycles - before;
  }
  return run;
}

struct Operation {
  const char* statement;
  std::function<MchpFloat(const MchpFloat&, const MchpFloat&)> model;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"c = a * b;", pic12::FloatMul},
      {"c = a / b;", pic12::FloatDiv},
      {"c = a + b;", [](const MchpFloat& a, const MchpFloat& b) { return pic12::FloatAdd(a, b, false); }},
      {"c = a - b;", [](const MchpFloat& a, const MchpFloat& b) { return pic12::FloatAdd(a, b, true); }}};
  return ops;
}

const std::string kResult = "float c;\n#locate c = 0x38";

// 100,000 pairs per routine through the simulator, bit for bit.
TEST(FloatRoutines, RandomPairsMatchTheModel) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  for (const Operation& op : Operations()) {
    const Program p = Build(kResult, op.statement);
    ASSERT_NE(p.stop, 0) << op.statement << "\n" << p.messages;
    const uint16_t at_a = p.symbols.at("a"), at_b = p.symbols.at("b"), at_c = p.symbols.at("c");
    pic12::Simulator sim(part);
    sim.Load(p.words);
    ASSERT_EQ(p.words.at(0) & 0xE00, 0xA00) << "no jump to main() at address 0";
    const uint16_t main = p.words.at(0) & 0x1FF;
    int failures = 0;
    uint64_t worst = 0;
    for (const auto& [a, b] : Pairs(100000, 7)) {
      sim.Reset();
      Put(sim, at_a, a);
      Put(sim, at_b, b);
      const TimedRun run = RunTimingRoutines(sim, main, p.stop, 200000);
      worst = std::max(worst, run.inRoutines);
      const MchpFloat want = op.model(a, b), got = Get(sim, at_c);
      if (run.reachedStop && got == want) continue;
      ADD_FAILURE() << op.statement << " a=" << Text(a) << " b=" << Text(b) << " want " << Text(want) << " got "
                    << Text(got) << (run.reachedStop ? "" : " (no stop)");
      if (++failures == 10) break;
    }
    // The longest time in the routine, its way back included.
    RecordProperty(op.statement, std::to_string(worst));
  }
}

// A table of the rules' examples through gpsim.
TEST(FloatRoutines, TableInGpsim) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  const std::vector<std::pair<float, float>> table = {{1, 1},           {2, 3},          {-1.5f, 2},    {1e30f, 1e30f},
                                                      {1e-30f, 1e-30f}, {5, 0},          {0, 5},        {1, 3},
                                                      {1.25f, 1.25f},   {-7.5f, 0.001f}, {3e38f, 3e38f}};
  for (const Operation& op : Operations()) {
    const Program p = Build(kResult, op.statement);
    ASSERT_NE(p.stop, 0) << p.messages;
    const uint16_t at_a = p.symbols.at("a"), at_b = p.symbols.at("b"), at_c = p.symbols.at("c");
    for (const auto& [x, y] : table) {
      const MchpFloat a = pic12::FromHost(x), b = pic12::FromHost(y);
      pic12::RunOptions options = pic12::StopAt(p.stop, 200000);
      for (int k = 0; k < 4; ++k) options.initialRam[at_a + k] = a[k], options.initialRam[at_b + k] = b[k];
      const pic12::RunResult run = pic12::RunInGpsim(part, p.words, options);
      ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
      const MchpFloat got = {run.ram[at_c], run.ram[at_c + 1], run.ram[at_c + 2], run.ram[at_c + 3]};
      EXPECT_EQ(got, op.model(a, b)) << op.statement << " " << x << ", " << y;
    }
  }
}

// The value of a float in double precision, which holds every one
// (exponents up to 255 included).
double Value(const MchpFloat& f) {
  if (f[0] == 0) return 0;
  const double mantissa = double(0x800000 | (f[1] & 0x7F) << 16 | f[2] << 8 | f[3]) / 0x800000;
  return (f[1] & 0x80 ? -1 : 1) * std::ldexp(mantissa, f[0] - 127);
}

// The six comparisons against g++ on pairs with equal, near and opposite
// values, then on random pairs.
TEST(FloatRoutines, ComparisonsAgreeWithTheHost) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  const Program p = Build("int8 r;\n#locate r = 0x38",
                          "  r = 0;\n  if (a < b) r |= 1;\n  if (a <= b) r |= 2;\n  if (a == b) r |= 4;\n"
                          "  if (a != b) r |= 8;\n  if (a > b) r |= 16;\n  if (a >= b) r |= 32;");
  ASSERT_NE(p.stop, 0) << p.messages;
  const uint16_t at_a = p.symbols.at("a"), at_b = p.symbols.at("b"), at_r = p.symbols.at("r");
  pic12::Simulator sim(part);
  sim.Load(p.words);
  const auto expect = [&](const MchpFloat& a, const MchpFloat& b) {
    const double x = Value(a), y = Value(b);
    sim.Reset();
    Put(sim, at_a, a);
    Put(sim, at_b, b);
    ASSERT_TRUE(sim.Run(pic12::StopAt(p.stop, 100000)).reachedStop);
    const int want = (x < y) | (x <= y) << 1 | (x == y) << 2 | (x != y) << 3 | (x > y) << 4 | (x >= y) << 5;
    ASSERT_EQ(sim.ReadRegister(at_r), want) << x << " vs " << y;
  };
  const std::vector<float> values = {0, 1, -1, 2, -2, 0.5f, -0.5f, 3.25f, 3.2500002f, -3.25f, 1e20f, -1e-20f};
  for (float x : values)
    for (float y : values) expect(pic12::FromHost(x), pic12::FromHost(y));
  // 100,000 random pairs, zeros written as the routines write them (all
  // four bytes 0).
  for (auto [a, b] : Pairs(100000, 13)) {
    if (a[0] == 0) a = {0, 0, 0, 0};
    if (b[0] == 0) b = {0, 0, 0, 0};
    expect(a, b);
  }
}

// The integers and floats the conversion programs convert between.
const char* const kConversionVariables =
    "int16 i;\n#locate i = 0x38\nint32 l;\n#locate l = 0x3C\nfloat c, d, e, g;\n#locate c = 0x50\n"
    "#locate d = 0x54\n#locate e = 0x58\n#locate g = 0x5C";

// Conversions at their edges, against the model and g++.
TEST(FloatRoutines, ConversionsAtTheirEdges) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  const Program p = Build(
      kConversionVariables,
      "  i = a;\n  l = a;\n  c = (float)(signed int16)i;\n  d = (float)(signed int32)l;\n  e = i;\n  g = l;");
  ASSERT_NE(p.stop, 0) << p.messages;
  for (const char* name : {"i", "l", "c", "d", "e", "g"})
    ASSERT_TRUE(p.symbols.count(name)) << name << "\n" << p.messages;
  const uint16_t at_i = p.symbols.at("i"), at_l = p.symbols.at("l"), at_d = p.symbols.at("d");
  pic12::Simulator sim(part);
  sim.Load(p.words);
  for (float x : {0.0f, 1.0f, -1.0f, 40000.0f, -2.7f, 70000.0f, 32767.0f, -32768.0f, 0.99f, 123456.75f, -2147483520.0f,
                  1e-3f, 16777217.0f, 65535.0f, 65536.0f, -65536.0f, 0.5f, -0.5f, 2147483648.0f, -2147483648.0f,
                  4294967296.0f, 1e20f, -1e-38f, 8388607.5f}) {
    sim.Reset();
    const MchpFloat f = pic12::FromHost(x);
    Put(sim, p.symbols.at("a"), f);
    ASSERT_TRUE(sim.Run(pic12::StopAt(p.stop, 100000)).reachedStop);
    const uint16_t i = uint16_t(sim.ReadRegister(at_i) | sim.ReadRegister(at_i + 1) << 8);
    uint32_t l = 0;
    for (int k = 3; k >= 0; --k) l = l << 8 | sim.ReadRegister(at_l + k);
    EXPECT_EQ(i, pic12::FloatToWord(f)) << x;
    EXPECT_EQ(l, pic12::FloatToLong(f)) << x;
    if (std::fabs(x) < 2147483648.0f || x == -2147483648.0f) {
      EXPECT_EQ(int32_t(l), int32_t(x)) << x;
    }
    EXPECT_EQ(Get(sim, p.symbols.at("c")), pic12::WordToFloat(i, true)) << x;
    EXPECT_EQ(Get(sim, at_d), pic12::LongToFloat(l, true)) << x;
    EXPECT_EQ(Get(sim, p.symbols.at("e")), pic12::WordToFloat(i, false)) << x;
    EXPECT_EQ(Get(sim, p.symbols.at("g")), pic12::LongToFloat(l, false)) << x;
  }
}

// The host's float of an integer, rounded toward zero (the routines drop
// the bits below the mantissa).
float Truncated(int64_t v) {
  float f = float(v);
  if (std::fabs(double(f)) > std::fabs(double(v))) f = std::nextafter(f, 0.0f);
  return f;
}

// Every 16-bit value and 65536 32-bit values (edges, then spread over the
// range) through the four integer-to-float routines, against the model
// and the host.
TEST(FloatRoutines, IntegersToFloat) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  const Program p = Build(
      kConversionVariables, "  c = i;\n  d = (signed int16)i;\n  e = l;\n  g = (signed int32)l;");
  ASSERT_NE(p.stop, 0) << p.messages;
  const uint16_t at_w = p.symbols.at("i"), at_l = p.symbols.at("l");
  pic12::Simulator sim(part);
  sim.Load(p.words);
  std::mt19937 rng(31);
  const std::vector<uint32_t> edges = {0,          1,          0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF,
                                       0x00FFFFFF, 0x01000000, 0x01000001, 0xFEFFFFFF, 0xFF000000, 0x00800000};
  for (uint32_t n = 0; n < 65536; ++n) {
    const uint16_t w = uint16_t(n);
    const uint32_t l = n < edges.size() ? edges[n] : rng() >> (rng() % 32);
    sim.Reset();
    sim.WriteRegister(at_w, uint8_t(w));
    sim.WriteRegister(at_w + 1, uint8_t(w >> 8));
    for (int k = 0; k < 4; ++k) sim.WriteRegister(at_l + k, uint8_t(l >> (8 * k)));
    ASSERT_TRUE(sim.Run(pic12::StopAt(p.stop, 100000)).reachedStop);
    const MchpFloat c = Get(sim, p.symbols.at("c")), d = Get(sim, p.symbols.at("d"));
    const MchpFloat e = Get(sim, p.symbols.at("e")), g = Get(sim, p.symbols.at("g"));
    ASSERT_EQ(c, pic12::WordToFloat(w, false)) << w;
    ASSERT_EQ(d, pic12::WordToFloat(w, true)) << w;
    ASSERT_EQ(e, pic12::LongToFloat(l, false)) << l;
    ASSERT_EQ(g, pic12::LongToFloat(l, true)) << l;
    ASSERT_EQ(pic12::ToHost(c), float(w)) << w;
    ASSERT_EQ(pic12::ToHost(d), float(int16_t(w))) << w;
    ASSERT_EQ(pic12::ToHost(e), Truncated(l)) << l;
    ASSERT_EQ(pic12::ToHost(g), Truncated(int32_t(l))) << l;
  }
}

}  // namespace
