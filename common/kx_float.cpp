/*
 * Converts doubles to and from the Microchip 32-bit and 48-bit float patterns, and splits an IEEE
 * double into two halves. The 32-bit routines pass through a host float and only reorder its bits.
 * The 48-bit ones scale and round by themselves, since a float has too few mantissa bits for 39. A
 * zero exponent stands for 0.0 in both Microchip layouts, so subnormals and negative zero come out
 * as plain zero.
 */
#include "kx_float.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kx {

namespace {

template <typename To, typename From>
To BitCast(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace

// Moves fields without rounding: -2.5 is 0xC0200000 in IEEE and becomes 0x0000A080, with exponent
// 0x80 in the low byte, the sign in bit 15 and the top seven mantissa bits just below it.
uint32_t IeeeToMchpFloat32(uint32_t ieee) {
  uint32_t sign = ieee >> 31, exponent = (ieee >> 23) & 0xFF, mantissa = ieee & 0x7FFFFF;
  if (exponent == 0) return 0;
  return exponent | (sign << 15) | ((mantissa >> 16) << 8) | (((mantissa >> 8) & 0xFF) << 16) |
         ((mantissa & 0xFF) << 24);
}

uint32_t MchpFloat32ToIeee(uint32_t p) {
  uint32_t exponent = p & 0xFF;
  if (exponent == 0) return 0;
  uint32_t sign = (p >> 15) & 1;
  uint32_t mantissa = (((p >> 8) & 0x7F) << 16) | (((p >> 16) & 0xFF) << 8) | ((p >> 24) & 0xFF);
  return (sign << 31) | (exponent << 23) | mantissa;
}

double MCHP_FLOAT32_TO_REAL(uint32_t pattern) {
  return static_cast<double>(BitCast<float>(MchpFloat32ToIeee(pattern)));
}

std::optional<uint32_t> REAL_TO_MCHP_FLOAT32(double value) {
  if (std::isnan(value)) return std::nullopt;
  float f = static_cast<float>(value);
  // Narrowing can turn a finite double into infinity, so overflow is tested after the cast.
  if (std::isinf(f)) return std::nullopt;
  uint32_t ieee = BitCast<uint32_t>(f);
  if (((ieee >> 23) & 0xFF) == 0) return 0;  // zero and values below the normal range
  return IeeeToMchpFloat32(ieee);
}

double MCHP_FLOAT48_TO_REAL(uint32_t low, uint16_t high) {
  uint32_t exponent = (high >> 7) & 0xFF;
  if (exponent == 0) return 0.0;
  uint64_t mantissa = (static_cast<uint64_t>(high & 0x7F) << 32) | low;  // 39 bits
  // Bit 39 is the hidden one: high 0x3F80 with low 0 gives 2^39 scaled by 2^(127 - 127 - 39),
  // which is 1.0.
  double v = std::ldexp(static_cast<double>(mantissa | (1ull << 39)), static_cast<int>(exponent) - 127 - 39);
  return (high & 0x8000) ? -v : v;
}

std::optional<MchpFloat48> REAL_TO_MCHP_FLOAT48(double value) {
  if (std::isnan(value) || std::isinf(value)) return std::nullopt;
  if (value == 0.0) return MchpFloat48{};
  uint64_t bits = BitCast<uint64_t>(value);
  const uint32_t sign = static_cast<uint32_t>(bits >> 63);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((1ull << 52) - 1);
  if (exponent == 0) return MchpFloat48{};  // subnormal doubles are far below the range
  // Round the 52-bit mantissa to 39 bits, to nearest with ties to even.
  const int drop = 52 - 39;
  uint64_t kept = mantissa >> drop;
  uint64_t rest = mantissa & ((1ull << drop) - 1);
  const uint64_t half = 1ull << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  // A mantissa of all ones rounds up to 2^39, which is mantissa 0 at the next exponent.
  if (kept >> 39) {  // carried into the hidden bit
    kept = 0;
    ++exponent;
  }
  int biased = exponent - 1023 + 127;
  // Exponent 255 is an ordinary value here, matching MCHP_FLOAT48_TO_REAL, which gives it no
  // special meaning.
  if (biased > 255) return std::nullopt;
  if (biased <= 0) return MchpFloat48{};
  MchpFloat48 r;
  r.low = static_cast<uint32_t>(kept);
  r.high = static_cast<uint16_t>((kept >> 32) | (static_cast<uint32_t>(biased) << 7) | (sign << 15));
  return r;
}

double FLOAT64_TO_REAL(uint32_t low, uint32_t high) {
  return BitCast<double>((static_cast<uint64_t>(high) << 32) | low);
}

void REAL_TO_FLOAT64(double value, uint32_t& low, uint32_t& high) {
  uint64_t bits = BitCast<uint64_t>(value);
  low = static_cast<uint32_t>(bits);
  high = static_cast<uint32_t>(bits >> 32);
}

}  // namespace kx
