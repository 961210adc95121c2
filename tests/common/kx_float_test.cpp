/*
 * Checks the conversions between doubles and the 32-bit, 48-bit and 64-bit patterns, first on
 * known values, then by round trips over pseudo-random IEEE singles from a fixed seed, so that a
 * failure repeats.
 */
#include "kx_float.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kx;

TEST(MchpFloat, KnownPatterns) {
  // The exponent sits in the lowest byte and the sign in bit 15: 1.0 has the biased exponent 127,
  // which gives 0x7F, and -1.0 adds 0x8000.
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(1.0), 0x0000007Fu);
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(-1.0), 0x0000807Fu);
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(0.5), 0x0000007Eu);
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(-0.0), 0u);
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(1e-45), 0u) << "below the normal range becomes 0";
  EXPECT_FALSE(REAL_TO_MCHP_FLOAT32(1e39));
  EXPECT_EQ(MCHP_FLOAT32_TO_REAL(0), 0.0);
  // 3.14159274 is 0x40490FDB as an IEEE single.
  EXPECT_EQ(REAL_TO_MCHP_FLOAT32(3.14159274101257324), 0xDB0F4980u);

  auto one = REAL_TO_MCHP_FLOAT48(1.0);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->low, 0u);
  EXPECT_EQ(one->high, 127u << 7);
  EXPECT_EQ(MCHP_FLOAT48_TO_REAL(one->low, one->high), 1.0);
  EXPECT_EQ(MCHP_FLOAT48_TO_REAL(0, 0), 0.0);
  EXPECT_FALSE(REAL_TO_MCHP_FLOAT48(1e300));
}

TEST(MchpFloat, EveryPatternReadsBackToTheValueThatMadeIt) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t ieee = rng();
    uint32_t exponent = (ieee >> 23) & 0xFF;
    // Zeros, subnormals, infinities and NaNs are skipped, as the exact round trip below holds for
    // normal numbers.
    if (exponent == 0 || exponent == 0xFF) continue;
    float f;
    std::memcpy(&f, &ieee, 4);
    auto p = REAL_TO_MCHP_FLOAT32(f);
    ASSERT_TRUE(p);
    ASSERT_EQ(MCHP_FLOAT32_TO_REAL(*p), static_cast<double>(f));
    ASSERT_EQ(MchpFloat32ToIeee(*p), ieee);

    double d = static_cast<double>(f) * 1.000000123;
    auto q = REAL_TO_MCHP_FLOAT48(d);
    ASSERT_TRUE(q);
    double back = MCHP_FLOAT48_TO_REAL(q->low, q->high);
    // Of 48 bits, 39 are left for the fraction after the sign and eight exponent bits, hence a
    // relative tolerance of 2^-39.
    ASSERT_NEAR(back, d, std::abs(d) * 0x1p-39);
    auto again = REAL_TO_MCHP_FLOAT48(back);
    ASSERT_EQ(again->low, q->low);
    ASSERT_EQ(again->high, q->high);
  }
  uint32_t lo, hi;
  REAL_TO_FLOAT64(-2.5, lo, hi);
  EXPECT_EQ(FLOAT64_TO_REAL(lo, hi), -2.5);
  EXPECT_EQ(hi, 0xC0040000u);
}
