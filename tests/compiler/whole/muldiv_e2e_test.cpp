// Multiply, divide and modulo through the library routines, against g++:
// edge operands of every width and signedness in gpsim (16F505) and the
// rig's simulator (16F57); every pair of bytes and random 16- and 32-bit
// pairs in the rig's simulator, one compiled program run again and again
// in-process with fresh operands; division by zero as the routines define
// it; `_MUL`; widths the routines lack and a signed `_MUL` refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "pic12_sim.h"
#include "temp_dir.h"

namespace {

using acceptance::Route;

struct Width {
  int bits;
  bool is_signed;
  std::vector<int64_t> dividends, divisors;  // divisors never 0
};

std::string TypeOfWidth(int bits, bool is_signed) {
  return std::string(is_signed ? "signed " : "") + "int" + std::to_string(bits);
}

std::string List(const std::vector<int64_t>& values) {
  std::string text;
  for (int64_t v : values)
    text += (text.empty() ? "" : ", ") + (v == INT32_MIN ? std::string("(-2147483647 - 1)") : std::to_string(v));
  return text;
}

// Loops over the edge operands; the results of each operator are summed in
// a checksum of their width, unsigned, which the program leaves at 0x10 ...
std::string EdgeProgram(const Width& w) {
  const std::string t = TypeOfWidth(w.bits, w.is_signed), u = TypeOfWidth(w.bits, false);
  const int bytes = w.bits / 8;
  std::string source;
  source += "const " + t + " ta[" + std::to_string(w.dividends.size()) + "] = {" + List(w.dividends) + "};\n";
  source += "const " + t + " tb[" + std::to_string(w.divisors.size()) + "] = {" + List(w.divisors) + "};\n";
  source += u + " hm, hq, hr;\n#ifdef __LUSK__\n";
  source += "#locate hm = 0x10\n#locate hq = " + std::to_string(0x10 + bytes) +
            "\n#locate hr = " + std::to_string(0x10 + 2 * bytes) + "\n#endif\n";
  source += "void main(void) {\n  int8 i, j;\n  " + t + " a, b, v;\n  hm = 0; hq = 0; hr = 0;\n";
  source += "  for (i = 0; i < " + std::to_string(w.dividends.size()) + "; i++) {\n";
  source += "    for (j = 0; j < " + std::to_string(w.divisors.size()) + "; j++) {\n";
  source += "      a = ta[i]; b = tb[j];\n";
  for (const char* op : {"m = a * b", "q = a / b", "r = a % b"}) {
    const std::string h = std::string("h") + op[0];
    source += "      v" + std::string(op + 1) + ";\n      " + h + " += (" + u + ")v;\n";
  }
  source += "    }\n  }\n}\n";
  return source;
}

const std::vector<Width>& EdgeWidths() {
  static const std::vector<Width> widths = {
      {8, false, {0, 1, 2, 7, 127, 128, 129, 254, 255}, {1, 2, 3, 7, 128, 200, 255}},
      {8, true, {-128, -127, -7, -1, 0, 1, 7, 100, 127}, {-128, -7, -2, -1, 1, 2, 7, 127}},
      {16, false, {0, 1, 255, 256, 12345, 32767, 32768, 65535}, {1, 2, 255, 256, 1000, 32768, 65535}},
      {16, true, {-32768, -32767, -12345, -1, 0, 1, 255, 32767}, {-32768, -256, -7, -1, 1, 7, 256, 32767}},
      {32,
       false,
       {0, 1, 65535, 65536, 123456789, 2147483647, 2147483648, 4294967295},
       {1, 2, 7, 65535, 65536, 2147483648, 4294967295}},
      {32,
       true,
       {-2147483648LL, -2147483647, -123456789, -1, 0, 1, 65536, 2147483647},
       {-2147483648LL, -65536, -7, 1, 7, 65536, 2147483647}},
  };
  return widths;
}

class EdgeOperands : public testing::TestWithParam<int> {};

// The program leaves g++'s values in gpsim (16F505) and the rig's
// simulator (16F57).
void ExpectGxxValuesOnBothParts(const std::string& source) {
  for (const char* part : {"16F505", "16F57"}) {
    testsupport::TempDir dir;
    EXPECT_EQ(acceptance::RunLikeTheHost(source, *pic12::FindPart(part), Route::Library, dir.path()), "")
        << part << "\n"
        << source;
  }
}

TEST_P(EdgeOperands, LeaveGxxValuesInGpsimAndTheSimulator) {
  ExpectGxxValuesOnBothParts(EdgeProgram(EdgeWidths()[size_t(GetParam())]));
}

INSTANTIATE_TEST_SUITE_P(Widths, EdgeOperands, testing::Range(0, 6), [](const testing::TestParamInfo<int>& info) {
  const Width& w = EdgeWidths()[size_t(info.param)];
  return (w.is_signed ? "Signed" : "Unsigned") + std::to_string(w.bits);
});

// One compiled program run in-process once per operand pair: the operands
// are written into its located variables before each run, the results read
// back after its SLEEP.
class PairRunner {
 public:
  PairRunner(const std::string& source, const std::string& dir) : part_(*pic12::FindPart("16F57")), sim_(part_) {
    const acceptance::CompileOutcome compiled = acceptance::CompileForPart(source, part_, Route::Library, dir);
    error_ = compiled.error;
    if (!compiled.ok) return;
    sim_.Load(compiled.words);
    ok_ = true;
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Runs with `bytes` bytes of each operand written little-endian from its
  // address; false when the program did not end in a SLEEP or overflowed
  // the stack.
  bool Run(const std::vector<std::pair<uint16_t, uint64_t>>& operands, int bytes) {
    sim_.Reset();
    for (const auto& [address, value] : operands)
      for (int k = 0; k < bytes; ++k) sim_.WriteRegister(address + k, uint8_t(value >> (8 * k)));
    pic12::RunOptions options;
    options.maxCycles = 200000;
    const pic12::RunResult run = sim_.Run(options);
    return run.sleeping && run.stackOverflows.value_or(0) == 0;
  }
  uint64_t Read(uint16_t address, int bytes) const {
    uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k) value = value << 8 | sim_.ReadRegister(address + k);
    return value;
  }

 private:
  const pic12::Part& part_;
  pic12::Simulator sim_;
  bool ok_ = false;
  std::string error_;
};

// Operands a, b at 0x10 and 0x10 + bytes; the unsigned product, quotient
// and remainder and the signed quotient and remainder from 0x30 on.
std::string PairProgram(int bits) {
  const std::string u = TypeOfWidth(bits, false), s = TypeOfWidth(bits, true);
  const int bytes = bits / 8;
  auto at = [](int address) { return std::to_string(address); };
  return u + " a, b, m, q, r;\n" + s + " sq, sr;\n#locate a = 0x10\n#locate b = " + at(0x10 + bytes) +
         "\n#locate m = 0x30\n#locate q = " + at(0x30 + bytes) + "\n#locate r = " + at(0x30 + 2 * bytes) +
         "\n#locate sq = " + at(0x50) + "\n#locate sr = " + at(0x50 + bytes) + "\n" +
         "void main(void) {\n  m = a * b;\n  q = a / b;\n  r = a % b;\n  sq = (" + s + ")a / (" + s + ")b;\n  sr = (" +
         s + ")a % (" + s + ")b;\n}\n";
}

// g++'s values of the program, or the routines' own for a 0 divisor: the
// byte routine leaves quotient 255 and the dividend, the wider ones 0 and 0.
struct Expected {
  uint64_t m, q, r, sq, sr;
};

Expected Compute(int bits, uint64_t a, uint64_t b) {
  const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
  auto sign = [&](uint64_t v) { return int64_t(v << (64 - bits)) >> (64 - bits); };
  Expected e{};
  e.m = (a * b) & mask;
  if (b == 0) {
    e.q = bits == 8 ? 255 : 0;
    e.r = bits == 8 ? a : 0;
    return e;
  }
  e.q = a / b;
  e.r = a % b;
  e.sq = uint64_t(sign(a) / sign(b)) & mask;
  e.sr = uint64_t(sign(a) % sign(b)) & mask;
  return e;
}

// Runs the pairs `next` yields; "" when every one leaves the expected values.
std::string CheckPairs(int bits, size_t count, const std::function<std::pair<uint64_t, uint64_t>(size_t)>& next) {
  testsupport::TempDir dir;
  PairRunner runner(PairProgram(bits), dir.path());
  if (!runner.ok()) return "compile failed: " + runner.error();
  const int bytes = bits / 8;
  for (size_t n = 0; n < count; ++n) {
    const auto [a, b] = next(n);
    if (!runner.Run({{0x10, a}, {uint16_t(0x10 + bytes), b}}, bytes)) return "run failed for " + std::to_string(a);
    const Expected e = Compute(bits, a, b);
    const bool signed_defined = b != 0 && !(bits == 32 && a == 0x80000000u && b == 0xFFFFFFFFu);
    const uint64_t got[] = {runner.Read(0x30, bytes), runner.Read(0x30 + bytes, bytes),
                            runner.Read(0x30 + 2 * bytes, bytes), runner.Read(0x50, bytes),
                            runner.Read(0x50 + bytes, bytes)};
    const uint64_t want[] = {e.m, e.q, e.r, e.sq, e.sr};
    for (int k = 0; k < (signed_defined ? 5 : 3); ++k) {
      if (got[k] != want[k])
        return std::to_string(bits) + "-bit " + "*/%/%"[k] + std::string(k >= 3 ? " signed" : "") + " of " +
               std::to_string(a) + ", " + std::to_string(b) + ": " + std::to_string(got[k]) + ", expected " +
               std::to_string(want[k]);
    }
  }
  return "";
}

TEST(MulDivPairs, EveryPairOfBytes) {
  EXPECT_EQ(CheckPairs(8, 65536, [](size_t n) { return std::make_pair(uint64_t(n >> 8), uint64_t(n & 0xFF)); }), "");
}

// 100,000 random pairs, half of them 16-bit, half 32-bit; the operands'
// widths vary, so that short dividends and divisors come up as often as
// long ones.
TEST(MulDivPairs, RandomWidePairs) {
  for (int bits : {16, 32}) {
    std::mt19937_64 random(uint64_t(bits) * 7919);
    auto operand = [&]() {
      const int width = int(random() % uint64_t(bits)) + 1;
      return random() & ((width == 64 ? 0 : 1ull << width) - 1);
    };
    EXPECT_EQ(CheckPairs(bits, 50000, [&](size_t) { return std::make_pair(operand(), operand()); }), "");
  }
}

// Every byte times every byte constant (in line or through the routine, as
// each is shorter): sixteen factors a program, each product stored at
// 0x30 on, the operand written at 0x10 before each of the 256 runs.
TEST(MulDivPairs, EveryByteTimesEveryConstant) {
  constexpr int kFactorsPerProgram = 16;
  for (int first = 0; first < 256; first += kFactorsPerProgram) {
    std::string source = "int8 a;\n#locate a = 0x10\n";
    std::string body;
    for (int k = 0; k < kFactorsPerProgram; ++k) {
      source +=
          "int8 m" + std::to_string(k) + ";\n#locate m" + std::to_string(k) + " = " + std::to_string(0x30 + k) + "\n";
      body += "  m" + std::to_string(k) + " = a * " + std::to_string(first + k) + ";\n";
    }
    source += "void main(void) {\n" + body + "}\n";
    testsupport::TempDir dir;
    PairRunner runner(source, dir.path());
    ASSERT_TRUE(runner.ok()) << runner.error();
    for (uint64_t a = 0; a < 256; ++a) {
      ASSERT_TRUE(runner.Run({{0x10, a}}, 1)) << a;
      for (int k = 0; k < kFactorsPerProgram; ++k)
        ASSERT_EQ(runner.Read(uint16_t(0x30 + k), 1), (a * uint64_t(first + k)) & 0xFF) << a << " * " << first + k;
    }
  }
}

// Multiplies by constants (in line where that is shorter, else through the
// routine) against g++ in the rig's simulator (16F57) and, for bytes, gpsim
// (16F505):
// every factor 0 .. 20, powers of two and their neighbours, large and
// negative ones, each over edge values of the other operand of its width;
// the products cut to that width, some of a byte's also widened first, and
// a factor beside a value in W, beside a table element and beside an
// element of RAM read and stored through FSR; the operand in bank 1. The
// factors are spread over two programs, each of functions of a few, so that they fit
// the part and each function a page.
std::string ConstantFactorProgram(const std::string& t, const std::string& u, int bits,
                                  const std::vector<int64_t>& values, const std::vector<int64_t>& factors) {
  std::string source = "const " + t + " tx[" + std::to_string(values.size()) + "] = {" + List(values) + "};\n";
  source += u + " h;\nint16 hw;\n" + t +
            " x;\n#ifdef __LUSK__\n#locate h = 0x10\n#locate hw = 0x14\n#locate x = 0x30\n#endif\n";
  constexpr size_t kPerFunction = 6;
  std::string calls;
  for (size_t first = 0; first < factors.size(); first += kPerFunction) {
    const std::string name = "group" + std::to_string(first / kPerFunction);
    source += "void " + name + "(void) {\n";
    for (size_t k = first; k < std::min(factors.size(), first + kPerFunction); ++k) {
      const std::string factor = "(" + std::to_string(factors[k]) + ")";
      source += "  h += (" + u + ")(x * " + factor + ");\n";
      if (bits == 8 && k % 3 == 0) source += "  hw += (int16)x * " + factor + ";\n";
    }
    source += "}\n";
    calls += "    " + name + "();\n";
  }
  // A byte cut from the operand stored through FSR, an element read
  // through FSR and a signed byte, each times a constant.
  source += "int8 ra[4];\nvoid shapes(int8 i) {\n  h += (" + u + ")((x + 1) * 9) + (" + u + ")(tx[i] * 10);\n";
  source += "  ra[i & 3] = (int8)x * 7;\n  h += (int8)(ra[i & 3] * 37);\n  h += (int8)((signed int8)x * -3);\n}\n";
  source += "void main(void) {\n  int8 i;\n  h = 0; hw = 0;\n";
  source += "  for (i = 0; i < " + std::to_string(values.size()) + "; i++) {\n    x = tx[i];\n" + calls;
  source += "    shapes(i);\n  }\n}\n";
  return source;
}

std::vector<std::string> ConstantFactorPrograms(int bits, bool is_signed) {
  std::vector<int64_t> values = bits == 8 ? std::vector<int64_t>{0, 1, 2, 7, 100, 127, 128, 129, 200, 255}
                                          : std::vector<int64_t>{0, 1, 255, 256, 1000, 32767, 32768, 65535};
  if (is_signed)
    for (int64_t& v : values) v = int64_t(uint64_t(v) << (64 - bits)) >> (64 - bits);
  std::vector<int64_t> factors;
  for (int64_t f = 0; f <= 20; ++f) factors.push_back(f);
  for (int64_t f : {31, 32, 33, 63, 64, 65, 127, 128, 129, 100, 255, 256, 300, 1000, 0x7FFF}) factors.push_back(f);
  if (is_signed)
    for (int64_t f : {-1, -2, -3, -7, -10, -100, -128}) factors.push_back(f);
  const std::string t = TypeOfWidth(bits, is_signed), u = TypeOfWidth(bits, false);
  const auto half = factors.begin() + long(factors.size() / 2);
  return {ConstantFactorProgram(t, u, bits, values, {factors.begin(), half}),
          ConstantFactorProgram(t, u, bits, values, {half, factors.end()})};
}

class ConstantFactors : public testing::TestWithParam<int> {};

TEST_P(ConstantFactors, LeaveGxxValuesInGpsimAndTheSimulator) {
  const int bits = 8 << (GetParam() / 2);
  // The wider programs are too large for the 16F505; the in-line byte
  // multiplies run there too.
  for (const std::string& source : ConstantFactorPrograms(bits, GetParam() % 2 == 1)) {
    for (const char* part : {"16F505", "16F57"}) {
      if (bits > 8 && std::string(part) == "16F505") continue;
      testsupport::TempDir dir;
      EXPECT_EQ(acceptance::RunLikeTheHost(source, *pic12::FindPart(part), Route::Library, dir.path()), "")
          << part << "\n"
          << source;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ConstantFactors, testing::Range(0, 6), [](const testing::TestParamInfo<int>& info) {
  return (info.param % 2 ? "Signed" : "Unsigned") + std::to_string(8 << (info.param / 2));
});

// Unsigned divides by constants above half the dividend's largest value
// (a quotient of 0 or 1, worked out in line) and, beside them, constants
// below that (the routine) and above every value of the dividend: `/`,
// `%`, `/=` and `%=` on a variable of bank 2, through FSR, on a value
// worked out first and on a ?: of two, over the dividends 0, 1, c - 1, c, c + 1 and the
// largest; a program a divisor, against g++ in gpsim (16F505) and the
// rig's simulator (16F57).
std::string LargeDivisorProgram(int bits, uint64_t c) {
  const std::string u = TypeOfWidth(bits, false), d = std::to_string(c);
  const uint64_t max = bits == 32 ? 0xFFFFFFFFu : (uint64_t(1) << bits) - 1;
  std::vector<int64_t> dividends;
  for (uint64_t v : {uint64_t(0), uint64_t(1), c - 1, c, c + 1, max}) dividends.push_back(int64_t(v & max));
  std::string source = "const " + u + " t[6] = {" + List(dividends) + "};\n";
  source += u + " far[2];\nint32 hq, hr, hc;\n#ifdef __LUSK__\n#locate far = 0x50\n";
  source += "#locate hq = 0x10\n#locate hr = 0x14\n#locate hc = 0x18\n#endif\n";
  source += "void step(" + u + " a) {\n  hq += a / " + d + ";\n  hr += a % " + d + ";\n";
  source += "  hr += (" + u + ")(a + 1) % " + d + ";\n  hq += (" + u + ")(a ^ 3) / " + d + ";\n";
  source += "}\nvoid choice_step(" + u + " a) {\n  hr += ((a & 1) ? a : (" + u + ")(a - 9)) % " + d + ";\n}\n";
  source += "void signed_step(" + u + " a) {\n  hq += (signed int16)a / 0x4000;\n}\n";
  source += "void compound_step(" + u + " a) {\n  " + u + " *p;\n";
  source += "  far[0] = a;\n  far[0] /= " + d + ";\n  far[1] = a;\n  p = &far[1];\n  *p %= " + d + ";\n";
  source += "  hc += far[0];\n  hc += (int32)far[1] << 2;\n  hc += *p / " + d + ";\n}\n";
  source += "void main(void) {\n  int8 i;\n  hq = 0; hr = 0; hc = 0;\n";
  return source +
         "  for (i = 0; i < 6; i++) {\n    step(t[i]);\n    choice_step(t[i]);\n    signed_step(t[i]);\n    "
         "compound_step(t[i]);\n  }\n}\n";
}

class LargeDivisors : public testing::TestWithParam<int> {};

TEST_P(LargeDivisors, LeaveGxxValuesInGpsimAndTheSimulator) {
  const int bits = 8 << GetParam();
  const std::vector<uint64_t> divisors =
      bits == 8    ? std::vector<uint64_t>{0x80, 0xC8, 0xFF, 0x7F, 0x8000, 46091, 0x80000000, 0xFFFFFFFF}
      : bits == 16 ? std::vector<uint64_t>{0x8000, 0x8001, 46091, 0xFFFF, 0x7FFF, 0xFF, 0x10000, 0xFFFFFFFF}
                   : std::vector<uint64_t>{0x80000000, 0x80000001, 0xFFFFFFFF, 0x7FFFFFFF, 46091};
  for (uint64_t c : divisors) ExpectGxxValuesOnBothParts(LargeDivisorProgram(bits, c));
}

INSTANTIATE_TEST_SUITE_P(Widths, LargeDivisors, testing::Range(0, 3), [](const testing::TestParamInfo<int>& info) {
  return "Unsigned" + std::to_string(8 << info.param);
});

// A byte or word widened by a cast and divided by a constant above its own
// largest value (not the cast type's): the quotient 0 and the remainder
// the value itself; a constant above half of it: one compare and one
// subtraction. Beside them the signed casts, which keep the routine.
TEST(LargeDivisors, OfValuesWidenedByACast) {
  const char source[] =
      "const int8 tb[6] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};\n"
      "const int16 tw[5] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};\n"
      "int8 b;\nint16 w;\nint32 r, q;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate q = 0x14\n#endif\n"
      "void bytes(int8 i) {\n  b = tb[i];\n"
      "  r += (int16)b % 14511;\n  q += (int16)b / 300;\n  r = r * 3 + (int16)b % 255;\n"
      "  q = q * 5 + (int16)b / 200;\n  r += (int16)b % 256;\n  r = r * 7 + (int32)b % 0x10000;\n"
      "  r += (int16)(int8)(b + 1) % 129;\n  q += (signed int16)(signed int8)b % 300;\n"
      "  q += (signed int16)(signed int8)b / 100;\n}\n"
      "void words(int8 i) {\n  w = tw[i];\n  r = r * 3 + (int32)w % 70000;\n"
      "  q = q * 3 + (int32)w / 65536;\n  r += (int32)w % 40000;\n  q += (int32)w / 40000;\n}\n"
      "void main(void) {\n  int8 i;\n  r = 0; q = 0;\n  for (i = 0; i < 6; i++) bytes(i);\n"
      "  for (i = 0; i < 5; i++) words(i);\n}\n";
  ExpectGxxValuesOnBothParts(source);
}

// The same divides cost no call: the words of each statement in a
// function of a 16-bit parameter (the program with it less the program
// without it, on the 16F57) stay below those of the routine alone.
struct Statement {
  const char* text;
  size_t words;
};

// Each statement, put between `head` and `tail`, adds at most its words to
// the program compiled for the 16F57.
void ExpectStatementsWithin(const std::string& head, const std::string& tail, const std::vector<Statement>& statements) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& statement) {
    testsupport::TempDir dir;
    const acceptance::CompileOutcome compiled =
        acceptance::CompileForPart(head + statement + tail, part, Route::Vixc, dir.path());
    EXPECT_TRUE(compiled.ok) << compiled.error;
    return compiled.words.size();
  };
  const size_t without = words("");
  for (const Statement& s : statements) EXPECT_LE(words(s.text) - without, s.words) << s.text;
}

TEST(LargeDivisors, AreWorkedOutInLine) {
  const std::vector<Statement> statements = {
      {"w = x % 46091;", 21}, {"w = x / 46091;", 11}, {"w %= 0x8001;", 14},     {"b = b % 200;", 9},
      {"b = b / 0xFF;", 6},   {"w = b % 300;", 4},    {"l %= 0x80000001;", 25}, {"l = l / 0xFFFFFFFF;", 15},
      {"w = (int16)b % 14511;", 6}, {"w = (int16)b / 300;", 3}, {"l += (int32)w % 70000;", 16},
  };
  ExpectStatementsWithin(
      "int8 b;\nint16 w;\nint32 l;\n#locate b = 0x10\n#locate w = 0x11\n#locate l = 0x13\n"
      "void work(int16 x) {\n  b = x;\n  w = x + 1;\n  l = x * 3;\n  ",
      "\n}\nvoid main(void) {\n  work(5);\n  work(0xB40C);\n}\n", statements);
}

// Fixed-point statements of 16-bit values take few words: a product of a
// signed value by a power of two by a shift, the top byte of a sum or difference formed
// without a skip where a bank select comes between, and two signed values
// compared with their sign bits flipped, not tested first. The words of each
// statement in a function of two parameters (the program with it less the
// program without it, on the 16F57) stay at what the in-line form takes;
// `f` lies in bank 1, the others in bank 0.
TEST(FixedPointWords, StatementsAreWorkedOutInLine) {
  const std::vector<Statement> statements = {
      {"s = x * 4;", 4},   {"f = s - t;", 12},     {"f = u + t;", 12},
      {"t = f - s;", 8},   {"s = f + t;", 8},           {"if (s < t) u = 1;", 15}, {"if (f >= s) u = 1;", 19},
      {"u = s > t;", 15},
  };
  ExpectStatementsWithin(
      "signed int16 s, t, f;\nint16 u;\n#locate s = 0x10\n#locate t = 0x12\n#locate u = 0x14\n"
      "#locate f = 0x30\nvoid work(signed int16 x, int16 y) {\n  s = x;\n  t = y;\n  u = y;\n  ",
      "\n}\nvoid main(void) {\n  work(5, 7);\n  work(-300, 0xB40C);\n}\n", statements);
}

// The widening multiply: bytes give the Word product, Words the DWord one.
TEST(WideningMultiply, GivesTheFullProduct) {
  const char source[] =
      "int8 a, b;\nint16 p16, x, y;\nint32 p32;\n#ifdef __LUSK__\n#locate p16 = 0x10\n#locate p32 = 0x12\n"
      "#define WIDE16(a, b) _mul(a, b)\n#define WIDE32(a, b) _mul(a, b)\n#else\n"
      "#define WIDE16(a, b) ((int16)(a) * (b))\n#define WIDE32(a, b) ((int32)(a) * (b))\n#endif\n"
      "void main(void) {\n  a = 200; b = 200; x = 65535; y = 40000;\n  p16 = WIDE16(a, b);\n"
      "  p32 = WIDE32(x, y);\n}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(acceptance::RunLikeTheHost(source, *pic12::FindPart("16F505"), Route::Library, dir.path()), "");
}

}  // namespace

namespace {

// Products whose high bytes nobody reads go to the narrower routine: cut
// into a byte or a word, stored, passed, returned and compared, inside
// sums, through FSR and from 32 bits down; beside them products whose high
// bytes are read. Every operand pair of the edge values, results in bank 1;
// on the 16F505 `more_bytes` is left empty for want of ROM.
const char kCutProductsHead[] =
    "int8 r8[6];\nint16 r16[3];\n#ifdef __LUSK__\n#locate r8 = 0x30\n#locate r16 = 0x36\n#endif\n"
    "const int16 edge[9] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF};\n"
    "int8 b, c, k, i, j;\nint16 w, x;\nint32 l, m;\nint16 wa[3];\nint8 ba[3];\n"
    "void mix8(int8 n, int8 v) { r8[n] = ((r8[n] << 1) | (r8[n] >> 7)) ^ v; }\n"
    "void mix16(int8 n, int16 v) { r16[n] = ((r16[n] << 3) | (r16[n] >> 13)) ^ v; }\n"
    "int8 cut(int16 p, int16 q) { return p * q; }\n"
    "void bytes(void) {\n"
    "  mix8(0, w * x);\n  mix8(1, (int8)(w * x) + c);\n  k = w * x + c; mix8(2, k);\n"
    "  k = (w + 1) * (x - 3) + c; mix8(3, k);\n  k = (signed int16)w * (signed int16)x; mix8(4, k);\n"
    "  k = b * c; mix8(5, k);\n}\n"
    "void words(void) {\n"
    "  mix16(0, l * m);\n  mix16(1, l * m + w);\n  mix16(2, (int16)(w * x) >> 8);\n"
    "  mix16(0, (int16)((signed int32)w * (signed int16)x) + (int8)(b * c));\n"
    "  wa[k % 3] = l * m; mix16(1, wa[0] ^ wa[1] ^ wa[2]);\n}\n";
const char kCutProductsMore[] =
    "void more_bytes(void) {\n"
    "  k = b * c + w * x; mix8(0, k);\n  k = l * m; mix8(1, k);\n  k = (l * m) >> 8; mix8(2, k);\n"
    "  k = cut(w, x); mix8(3, k);\n  if ((int8)(w * x) == c) mix8(4, 1);\n"
    "  ba[b % 3] = wa[c % 3] * wa[1]; mix8(5, ba[0] ^ ba[1] ^ ba[2]);\n  mix16(2, (int16)((l * m) >> 16));\n"
    "  k = (l + w) * (m - x); mix8(0, k);\n  mix16(1, (l ^ w) * (m + 1));\n}\n";
const char kCutProductsMain[] =
    "void main(void) {\n  for (k = 0; k < 6; k++) r8[k] = 0;\n  for (k = 0; k < 3; k++) r16[k] = 0;\n"
    "  wa[0] = 3; wa[1] = 0x8081; wa[2] = 0xFFFF; ba[0] = 0; ba[1] = 0; ba[2] = 0;\n"
    "  for (i = 0; i < 9; i++)\n    for (j = 0; j < 9; j++) {\n"
    "      w = edge[i]; x = edge[j]; b = w; c = x;\n"
    "      l = ((int32)w << 16) | x; m = ((int32)x << 8) ^ w;\n      bytes(); words(); more_bytes();\n    }\n}\n";

class CutProducts : public testing::TestWithParam<const char*> {};

TEST_P(CutProducts, LeaveGxxValues) {
  testsupport::TempDir dir;
  const pic12::Part& part = *pic12::FindPart(GetParam());
  const std::string more = part.programWords > 1024 ? kCutProductsMore : "void more_bytes(void) {}\n";
  EXPECT_EQ(acceptance::RunLikeTheHost(kCutProductsHead + more + kCutProductsMain, part, Route::Vixc, dir.path()),
            "");
}

INSTANTIATE_TEST_SUITE_P(Parts, CutProducts, testing::Values("16F57", "16F505"));

}  // namespace
