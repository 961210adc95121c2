// The host model of the float routines against its rules' own examples and
// against the host's IEEE single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "float_model.h"

namespace {

using pic12::FromHost;
using pic12::MchpFloat;
using pic12::ToHost;

const MchpFloat kZero = {0, 0, 0, 0};

TEST(FloatModel, EdgeCasesOfTheRules) {
  EXPECT_EQ(pic12::FloatMul(FromHost(1.0f), FromHost(1.0f)), (MchpFloat{127, 0, 0, 0}));
  EXPECT_EQ(ToHost(pic12::FloatMul(FromHost(2.0f), FromHost(3.0f))), 6.0f);
  EXPECT_EQ(ToHost(pic12::FloatMul(FromHost(-1.5f), FromHost(2.0f))), -3.0f);
  EXPECT_EQ(pic12::FloatMul(FromHost(1e30f), FromHost(1e30f)), kZero);
  EXPECT_EQ(pic12::FloatMul(FromHost(1e-30f), FromHost(1e-30f)), kZero);
  EXPECT_EQ(pic12::FloatDiv(FromHost(5.0f), kZero), kZero);
  EXPECT_EQ(pic12::FloatDiv(kZero, FromHost(5.0f)), kZero);
  EXPECT_EQ(pic12::FloatDiv(FromHost(1.0f), FromHost(3.0f)), (MchpFloat{125, 0x2A, 0xAA, 0xAB}));
  EXPECT_EQ(pic12::FloatToWord(FromHost(40000.0f)), 40000);
  EXPECT_EQ(int16_t(pic12::FloatToWord(FromHost(-2.7f))), -2);
  EXPECT_EQ(pic12::FloatToWord(FromHost(70000.0f)), 0);
  EXPECT_EQ(pic12::WordToFloat(0x8000, true), (MchpFloat{142, 0x80, 0, 0}));
  EXPECT_EQ(pic12::WordToFloat(0, false), kZero);
  EXPECT_EQ(ToHost(pic12::LongToFloat(0x80000001u, false)), 2147483648.0f);
  EXPECT_TRUE(pic12::FloatCompare(FromHost(-2.0f), FromHost(-1.0f)).less);
  const pic12::FloatOrder same = pic12::FloatCompare(FromHost(3.0f), FromHost(3.0f));
  EXPECT_TRUE(same.equal && !same.less);
  const pic12::FloatOrder signs = pic12::FloatCompare(FromHost(-1.0f), FromHost(1.0f));
  EXPECT_TRUE(signs.less && !signs.equal);
  EXPECT_EQ(pic12::FloatAdd(FromHost(1.25f), FromHost(1.25f), true), kZero);
}

// Distance in units of the last place between two normal floats of one sign.
int64_t Ulps(float x, float y) {
  int32_t a = 0, b = 0;
  std::memcpy(&a, &x, 4);
  std::memcpy(&b, &y, 4);
  if ((a < 0) != (b < 0)) return x == y ? 0 : INT64_MAX;
  return std::llabs(int64_t(a) - int64_t(b));
}

// Random floats over the whole exponent range, both signs.
MchpFloat RandomFloat(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255), exponent(1, 254);
  return {uint8_t(exponent(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
}

// Within 1 ulp of the host wherever the host's result is a normal single
// (above 2^-125: MULFF checks the exponent sum for underflow before the
// product's normalisation, so it gives 0 one binade early).
TEST(FloatModel, WithinOneUlpOfTheHost) {
  std::mt19937 rng(20261214);
  for (int n = 0; n < 100000; ++n) {
    MchpFloat a = RandomFloat(rng), b = RandomFloat(rng);
    if (n % 4 == 0) b[0] = uint8_t(std::max(1, std::min(254, a[0] + int(rng() % 9) - 4)));  // near exponents
    const float x = ToHost(a), y = ToHost(b);
    const struct {
      const char* name;
      float host;
      MchpFloat ours;
    } results[] = {{"*", x * y, pic12::FloatMul(a, b)},
                   {"/", x / y, pic12::FloatDiv(a, b)},
                   {"+", x + y, pic12::FloatAdd(a, b, false)},
                   {"-", x - y, pic12::FloatAdd(a, b, true)}};
    for (const auto& r : results) {
      if (!std::isnormal(r.host) || std::fabs(r.host) < std::ldexp(1.0f, -125)) continue;
      ASSERT_LE(Ulps(ToHost(r.ours), r.host), 1) << x << " " << r.name << " " << y;
    }
  }
}

}  // namespace
