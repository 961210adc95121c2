// The Microchip 32- and 48-bit float layouts that real constants become,
// checked bit for bit against exact integer arithmetic on the binary value
// of each double (no floating-point rounding in the reference).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "kx_float.h"

namespace {

// A finite non-zero double as sign, integer significand and power of two.
struct Exact {
  bool negative;
  uint64_t m;  // below 2^53
  int e;       // value = m * 2^e
};

// Splits the bits of the double. 1075 is the bias 1023 plus the 52 fraction bits, so 1.0 (field
// 1023) becomes m = 2^52 and e = -52. A denormal has field 0: it gets no hidden bit and uses the
// exponent of field 1.
Exact Decompose(double d) {
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  const int field = int((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((1ull << 52) - 1);
  if (field) m |= 1ull << 52;
  return Exact{bool(bits >> 63), m, (field ? field : 1) - 1075};
}

// Position of the highest set bit counted from one: 1 gives 1, 8 gives 4, and 0 gives 0.
int BitLength(uint64_t v) { return v ? 64 - std::countl_zero(v) : 0; }

// m * 2^shift rounded to an integer, ties to even.
uint64_t RoundShift(uint64_t m, int shift) {
  if (shift >= 0) return m << shift;
  const int s = -shift;
  // With m below 2^53, a shift this large leaves less than half a unit, so the result is 0.
  // Returning here also keeps the shifts below under 64, where they are defined.
  if (s > 60) return 0;
  const uint64_t kept = m >> s, rest = m & ((1ull << s) - 1), half = 1ull << (s - 1);
  // A tie goes up only when the kept part is odd. 6 shifted by -2 keeps 1 with rest 2 = half and
  // gives 2; 10 shifted by -2 keeps 2 with the same rest and stays 2.
  return kept + ((rest > half || (rest == half && (kept & 1))) ? 1 : 0);
}

// Rounds to `bits` significant bits with the given smallest exponent of a
// normal number; nullopt on overflow past `max_exponent`; 0 below normal.
struct Rounded {
  uint64_t n;  // 0, or the significand with its hidden bit
  int exponent;
};
std::optional<Rounded> RoundTo(const Exact& x, int bits, int min_exponent, int max_exponent, int denormal_bits) {
  const int top = BitLength(x.m) - 1 + x.e;  // floor(log2(value))
  // Exponent of the last bit that is kept. For 1.0 with 24 bits, top is 0 and quantum -23, so the
  // shift is -52 + 23 = -29 and n becomes 2^23. Under `min_exponent` the quantum stops shrinking,
  // so n gets fewer bits.
  const int quantum = std::max(top, min_exponent) - (top >= min_exponent ? bits - 1 : denormal_bits);
  uint64_t n = RoundShift(x.m, x.e - quantum);
  int exponent = top >= min_exponent ? top : min_exponent;
  // Rounding up a significand of all ones carries into one more bit, as 2^24 for 24 bits. Its low
  // bits are then zero, so halving loses nothing.
  if (BitLength(n) > bits) {
    n >>= 1;
    ++exponent;
  }
  // Both range checks come after rounding. A value just under the smallest normal that rounds up
  // to a full significand is kept, and one that rounds past the largest is an overflow.
  if (BitLength(n) < bits) return Rounded{0, 0};  // below the normal range
  if (exponent > max_exponent) return std::nullopt;
  return Rounded{n, exponent};
}

// Returns nullopt on overflow. Zero and values below the normal range give a plain 0, without the
// sign.
std::optional<uint32_t> Reference32(double d) {
  if (d == 0) return 0u;
  const Exact x = Decompose(d);
  const auto r = RoundTo(x, 24, -126, 127, 23);
  if (!r) return std::nullopt;
  if (!r->n) return 0u;
  const uint32_t mantissa = uint32_t(r->n) & 0x7FFFFF;
  // The exponent is in the lowest byte. The sign is bit 15, above the top seven mantissa bits, and
  // the middle and low mantissa bytes follow in bits 16 and 24. -1.0 gives 127 + 0x8000 = 0x807F.
  return uint32_t(r->exponent + 127) | (uint32_t(x.negative) << 15) | ((mantissa >> 16) << 8) |
         (((mantissa >> 8) & 0xFF) << 16) | ((mantissa & 0xFF) << 24);
}

std::optional<kx::MchpFloat48> Reference48(double d) {
  if (d == 0) return kx::MchpFloat48{};
  const Exact x = Decompose(d);
  // The largest exponent is 128 here against 127 in the 32-bit layout, so the field value 128 +
  // 127 = 255 is an ordinary number in this format.
  const auto r = RoundTo(x, 40, -126, 128, 39);
  if (!r) return std::nullopt;
  if (!r->n) return kx::MchpFloat48{};
  const uint64_t mantissa = r->n & ((1ull << 39) - 1);
  // `low` takes 32 mantissa bits. `high` has the other seven at the bottom, then eight exponent
  // bits from bit 7 and the sign in bit 15.
  return kx::MchpFloat48{uint32_t(mantissa),
                         uint16_t((mantissa >> 32) | (uint32_t(r->exponent + 127) << 7) | (uint32_t(x.negative) << 15))};
}

// Draws the exponent evenly from min_exp to max_exp, both included, so small and large magnitudes
// are equally likely. Both limits must lie within -1022 to 1023 for the result to be a normal
// double.
double RandomDouble(std::mt19937_64& random, int min_exp, int max_exp) {
  const uint64_t mantissa = random() & ((1ull << 52) - 1);
  const int exponent = min_exp + int(random() % uint64_t(max_exp - min_exp + 1));
  const uint64_t bits = (random() & (1ull << 63)) | (uint64_t(exponent + 1023) << 52) | mantissa;
  return std::bit_cast<double>(bits);
}

TEST(FloatFormats, Real32MatchesExactRoundingOverARandomSample) {
  std::mt19937_64 random(32);
  for (int i = 0; i < 300000; ++i) {
    // The range goes past -126 and 127 on purpose: the sample also has values that become zero and
    // values that overflow.
    double d = RandomDouble(random, -152, 130);
    if (i % 3 == 1) {  // exactly halfway between two singles: ties go to even
      const float f = float(d);
      // Neighbouring singles from 1.0 up are 2^-23 apart, so adding 2^-24 to 1.0 lands in the
      // middle. The sum needs 25 significant bits, which a double holds exactly.
      d = double(f) + std::ldexp(1.0, std::ilogb(f) - 24);
    }
    const auto got = kx::REAL_TO_MCHP_FLOAT32(d);
    const auto want = Reference32(d);
    ASSERT_EQ(got.has_value(), want.has_value()) << d;
    if (got) {
      ASSERT_EQ(*got, *want) << d;
    }
  }
}

TEST(FloatFormats, Real48MatchesExactRoundingOverARandomSample) {
  std::mt19937_64 random(48);
  for (int i = 0; i < 300000; ++i) {
    double d = RandomDouble(random, -130, 130);
    if (i % 3 == 1) d = std::ldexp(std::round(std::ldexp(d, 40 - std::ilogb(d))) + 0.5, std::ilogb(d) - 40);
    const auto got = kx::REAL_TO_MCHP_FLOAT48(d);
    const auto want = Reference48(d);
    ASSERT_EQ(got.has_value(), want.has_value()) << d;
    if (got) {
      ASSERT_EQ(got->low, want->low) << d;
      ASSERT_EQ(got->high, want->high) << d;
    }
  }
}

TEST(FloatFormats, PatternsReadBackExactly) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    uint32_t p = uint32_t(random());
    if ((p & 0xFF) == 0 || (p & 0xFF) == 0xFF) p = (p & ~0xFFu) | 0x80;  // 0 is zero; 255 has no IEEE single
    const double v = kx::MCHP_FLOAT32_TO_REAL(p);
    // exact value: (2^23 + mantissa) * 2^(exponent - 150)
    const uint32_t mantissa = (((p >> 8) & 0x7F) << 16) | (((p >> 16) & 0xFF) << 8) | (p >> 24);
    const Exact x = Decompose(v);
    // The double has 53 significand bits and the pattern 24, so both sides drop their trailing
    // zeros before they are compared. For 1.0 both odd parts are 1, and the exponents are -52 + 52
    // and 127 - 150 + 23, both 0.
    const int shift = std::countr_zero(x.m);
    const uint64_t n = (1u << 23) | mantissa;
    const int nshift = std::countr_zero(n);
    ASSERT_EQ(x.m >> shift, n >> nshift) << p;
    ASSERT_EQ(x.e + shift, int(p & 0xFF) - 150 + nshift) << p;
    ASSERT_EQ(x.negative, bool(p & 0x8000)) << p;
    ASSERT_EQ(kx::REAL_TO_MCHP_FLOAT32(v).value_or(0), p) << p;

    // 0x80 is the lowest bit of the exponent field, so the field is never 0. A field of 255 may
    // occur, since this format reads it as a number.
    const kx::MchpFloat48 q{uint32_t(random()), uint16_t(random() | 0x80)};
    const double w = kx::MCHP_FLOAT48_TO_REAL(q.low, q.high);
    const auto back = kx::REAL_TO_MCHP_FLOAT48(w);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->low, q.low);
    ASSERT_EQ(back->high, q.high);
  }
}

TEST(FloatFormats, KnownPatterns) {
  EXPECT_EQ(*kx::REAL_TO_MCHP_FLOAT32(1.0), 0x0000007Fu);
  EXPECT_EQ(*kx::REAL_TO_MCHP_FLOAT32(-1.0), 0x0000807Fu);
  EXPECT_EQ(*kx::REAL_TO_MCHP_FLOAT32(0.5), 0x0000007Eu);
  EXPECT_EQ(*kx::REAL_TO_MCHP_FLOAT32(-0.0), 0u);
  EXPECT_EQ(kx::MCHP_FLOAT32_TO_REAL(0), 0.0);
  // The largest single is about 3.4e38, so this has no pattern and the result is empty, not
  // infinity.
  EXPECT_FALSE(kx::REAL_TO_MCHP_FLOAT32(1e39).has_value());
  const auto one = *kx::REAL_TO_MCHP_FLOAT48(1.0);
  EXPECT_EQ(one.low, 0u);
  EXPECT_EQ(one.high, 127u << 7);
  EXPECT_EQ(kx::MCHP_FLOAT48_TO_REAL(one.low, one.high), 1.0);
  uint32_t low, high;
  // The double comes back as two halves, low word first. The sign, exponent and top fraction bits
  // of 1.0 are all in `high`.
  kx::REAL_TO_FLOAT64(1.0, low, high);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 0x3FF00000u);
  EXPECT_EQ(kx::FLOAT64_TO_REAL(low, high), 1.0);
}

}  // namespace
