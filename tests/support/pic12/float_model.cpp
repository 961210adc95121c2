/*
 * Does float arithmetic, comparison and integer conversion with integer operations on four-byte
 * values, so the host's float rounding plays no part. Multiply, divide and add each work out an
 * exponent and a 24-bit mantissa with its top bit set, round through RoundUp and hand the pair to
 * Make, which packs it or gives zero. No state is kept between calls. FromHost and ToHost only
 * rearrange bits between this layout and the host's float.
 */
#include "float_model.h"

#include <cstring>

namespace pic12 {

namespace {

// The leading 1 of the mantissa, which the layout leaves out because the sign takes its place in
// f[1].
constexpr uint32_t kImplied = 1u << 23;

uint32_t Mantissa(const MchpFloat& f) { return kImplied | uint32_t(f[1] & 0x7F) << 16 | uint32_t(f[2]) << 8 | f[3]; }
bool Negative(const MchpFloat& f) { return f[1] & 0x80; }

// A result from exponent, 24-bit mantissa (bit 23 set) and sign; an
// exponent outside 1 .. 255 gives zero.
MchpFloat Make(int exponent, uint32_t mantissa, bool negative) {
  if (exponent <= 0 || exponent > 255) return {0, 0, 0, 0};
  return {uint8_t(exponent), uint8_t(((mantissa >> 16) & 0x7F) | (negative ? 0x80 : 0)), uint8_t(mantissa >> 8),
          uint8_t(mantissa)};
}

// Rounding up of a 24-bit mantissa: a carry makes it 1.0, one exponent up.
void RoundUp(int& exponent, uint32_t& mantissa) {
  if (++mantissa == 1u << 24) mantissa = kImplied, ++exponent;
}

}  // namespace

MchpFloat FloatMul(const MchpFloat& a, const MchpFloat& b) {
  if (a[0] == 0 || b[0] == 0) return {0, 0, 0, 0};
  int e = a[0] + b[0] - 127;
  if (e <= 0 || e > 255) return {0, 0, 0, 0};
  uint64_t p = uint64_t(Mantissa(a)) * Mantissa(b);  // bits 47 .. 0
  // Assumes a mantissa product of 2 or more; the branch below takes the step back if it is less.
  // For 1.5 * 1.5, e goes from 127 to 128, p is 0x900000000000 with bit 47 set, and m = 0x900000
  // gives 2.25. An e of 255 gives zero here whatever the mantissas are.
  if (++e > 255) return {0, 0, 0, 0};
  if (!(p >> 47)) {
    p <<= 1;
    if (--e == 0) return {0, 0, 0, 0};
  }
  uint32_t m = uint32_t(p >> 24) & 0xFFFFFF;
  if ((p >> 23) & 1) RoundUp(e, m);
  return Make(e, m, Negative(a) != Negative(b));
}

MchpFloat FloatDiv(const MchpFloat& a, const MchpFloat& b) {
  if (a[0] == 0 || b[0] == 0) return {0, 0, 0, 0};
  int e = a[0] - b[0] + 127;
  if (e <= 0 || e > 255) return {0, 0, 0, 0};
  const uint64_t d = Mantissa(b);
  uint64_t r = Mantissa(a), q = 0;
  // The first step gives the integer bit and the next 24 the fraction; the last leaves r unshifted
  // as the remainder for rounding. For 1.0 / 3.0 the integer bit is 0, so e drops from 126 to 125,
  // q is 0xAAAAAA, and 2r >= d rounds it up to 0xAAAAAB.
  for (int step = 0; step < 25; ++step) {
    if (r >= d) r -= d, q |= 1;
    if (step < 24) r <<= 1, q <<= 1;
  }
  uint32_t m;
  bool dropped = false;
  if (q >> 24) {
    m = uint32_t(q >> 1);
    dropped = q & 1;
  } else {
    m = uint32_t(q);
    if (--e == 0) return {0, 0, 0, 0};
  }
  if (dropped || (r << 1) >= d) RoundUp(e, m);
  return Make(e, m, Negative(a) != Negative(b));
}

MchpFloat FloatAdd(const MchpFloat& a, const MchpFloat& given_b, bool subtract) {
  MchpFloat b = given_b;
  if (subtract) b[1] ^= 0x80;
  if (a[0] == 0) return b;
  if (b[0] == 0) return a;
  const bool differ = Negative(a) != Negative(b);
  int e = a[0];
  uint32_t sum = 0;  // w:A:B:x
  bool negative = false;
  if (a[0] != b[0]) {
    const MchpFloat& large = a[0] > b[0] ? a : b;
    const MchpFloat& small = a[0] > b[0] ? b : a;
    e = large[0];
    negative = Negative(large);
    const int shift = large[0] - small[0];
    // The low 8 bits form the extension byte that later decides the rounding. Shifting a 32-bit
    // value by 32 or more is undefined, hence the test.
    const uint32_t aligned = shift >= 32 ? 0 : (Mantissa(small) << 8) >> shift;
    const uint64_t total = differ ? uint64_t(Mantissa(large) << 8) - aligned : uint64_t(Mantissa(large) << 8) + aligned;
    if (!differ && (total >> 32)) {
      sum = uint32_t(total >> 1);
      if (++e > 255) return {0, 0, 0, 0};
    } else {
      sum = uint32_t(total);
      while (!(sum >> 31)) {
        sum <<= 1;
        if (--e == 0) return {0, 0, 0, 0};
      }
    }
  } else if (!differ) {
    negative = Negative(a);
    // Two mantissas with bit 23 set add up to 25 bits, so << 7 brings the top bit to bit 31.
    sum = (Mantissa(a) + Mantissa(b)) << 7;
    if (++e > 255) return {0, 0, 0, 0};
  } else {
    int64_t d = int64_t(Mantissa(a)) - int64_t(Mantissa(b));
    negative = d < 0 ? Negative(b) : Negative(a);
    if (d < 0) d = -d;
    if (d == 0) return {0, 0, 0, 0};
    while (!(d >> 23)) {
      d <<= 1;
      if (--e == 0) return {0, 0, 0, 0};
    }
    sum = uint32_t(d) << 8;
  }
  uint32_t m = sum >> 8;
  if (sum & 0x80) RoundUp(e, m);
  return Make(e, m, negative);
}

FloatOrder FloatCompare(const MchpFloat& a, const MchpFloat& b) {
  if (Negative(a) != Negative(b)) return {Negative(a), false};
  for (int k = 0; k < 4; ++k) {
    if (a[k] == b[k]) continue;
    const bool b_above = b[k] > a[k];
    // Below zero, the larger magnitude is the lesser value.
    return {Negative(a) ? !b_above : b_above, false};
  }
  return {false, true};
}

MchpFloat WordToFloat(uint16_t x, bool is_signed) {
  const bool negative = is_signed && (x & 0x8000);
  uint32_t m = negative ? uint16_t(-x) : x;
  if (m == 0) return {0, 0, 0, 0};
  int e = 127 + 15;
  m <<= 8;
  while (!(m & kImplied)) m <<= 1, --e;
  return Make(e, m, negative);
}

MchpFloat LongToFloat(uint32_t x, bool is_signed) {
  const bool negative = is_signed && (x & 0x80000000u);
  uint64_t m = negative ? uint32_t(0u - x) : x;
  if (m == 0) return {0, 0, 0, 0};
  int e = 127 + 31;
  while (!(m >> 31)) m <<= 1, --e;
  return Make(e, uint32_t(m >> 8), negative);
}

uint16_t FloatToWord(const MchpFloat& f) {
  // 1.0 shifts by 15 and gives 1; an exponent above 142 wraps to a count of at least 143 and gives
  // 0.
  const int shifts = (127 + 15 - f[0]) & 0xFF;
  uint32_t v = 0x8000u | uint32_t(f[1] & 0x7F) << 8 | f[2];
  v = shifts >= 16 ? 0 : v >> shifts;
  return uint16_t(Negative(f) ? 0u - v : v);
}

uint32_t FloatToLong(const MchpFloat& f) {
  int shifts = (127 + 55 - f[0]) & 0xFF;
  // Exponent 182 thus gives zero like those above it, while 159 to 181 keep the low 32 bits.
  if (shifts == 0) shifts = 256;
  // The 24-bit mantissa sits at the top of 56 bits.
  const uint64_t v = shifts >= 56 ? 0 : (uint64_t(Mantissa(f)) << 32) >> shifts;
  return Negative(f) ? 0u - uint32_t(v) : uint32_t(v);
}

MchpFloat FromHost(float x) {
  uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const uint32_t e = (bits >> 23) & 0xFF;
  if (e == 0) return {0, 0, 0, 0};
  return {uint8_t(e), uint8_t(((bits >> 16) & 0x7F) | ((bits >> 31) << 7)), uint8_t(bits >> 8), uint8_t(bits)};
}

float ToHost(const MchpFloat& f) {
  if (f[0] == 0) return 0.0f;
  const uint32_t bits =
      uint32_t(f[1] >> 7) << 31 | uint32_t(f[0]) << 23 | uint32_t(f[1] & 0x7F) << 16 | uint32_t(f[2]) << 8 | f[3];
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace pic12
