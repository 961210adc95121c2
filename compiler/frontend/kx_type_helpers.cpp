/*
 * Answers questions about numeric type codes: byte size, value range, signedness, the type a
 * constant or a binary operation gets, and the bit patterns of floating constants. The functions
 * keep no state of their own; pointer and gate sizes are read from the device settings on each
 * call, so those answers change with the device. Typedefs are resolved in the fixed-point and
 * struct tests, while the range and signedness switches compare the code exactly as passed.
 */
#include "frontend/kx_type_helpers.h"

#include "frontend/kx_chips.h"
#include "kx_float.h"

namespace lusk {

bool IS_POWER_OF_TWO(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

unsigned LOG2_FLOOR(uint32_t v) {
  unsigned n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Each pass clears the lowest set bit, so 12 (binary 1100) goes to 8, then 0, and gives 2.
unsigned COUNT_SET_BITS(uint16_t v) {
  unsigned n = 0;
  for (; v; v &= uint16_t(v - 1)) ++n;
  return n;
}

TYPE_CODE POINTER_INT_TYPE() { return DEVICE_SETTINGS().pointer_bytes == 2 ? 10 : 8; }

uint32_t TYPE_SIZE(TYPE_CODE t) {
  // A code below 32 is a plain type: no symbol, pointer or fixed-point bits.
  if (t >= 32) {
    // Pointers are tested first, so the size of what they point to never matters.
    if (ELEMENT_TYPE(t) != 0) return DEVICE_SETTINGS().pointer_bytes;
    if (t == 32) return 255;
    if (IS_FIXED_TYPE(t)) return TYPE_SIZE(FIXED_BASE_TYPE(t));
    if (IS_SYMBOL_INDEX(t)) {
      if (HAS_ATTRIBUTE(kAttrGate, t)) return ROM_SIZE() < 32768 ? 2 : 4;
      // Bits round up to whole bytes: 9 bits take 2.
      return (SYMBOL_BITS(t) + 7) / 8;
    }
  }
  switch (t & 0x3FF) {
    case 8: case 9: return 1;
    case 10: case 11: case 31: return 2;
    case 15: return 3;
    case 12: case 13: case 14: return 4;
    case 16: case 17: case 18: return 6;
    case 19: case 20: case 21: return 8;
    case 32: return 255;
    default: return 0;
  }
}

bool TYPE_VALUE_RANGE(TYPE_CODE t, int64_t& max, int64_t& min) {
  // Pointers of any target share one code here, so a single case below gives their range.
  if (IS_POINTER_TYPE(t)) t = 0x8008;
  min = 0;
  switch (t) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: max = 255; return true;
    case 9: min = -128; max = 127; return true;
    case 10: max = 65535; return true;
    case 11: min = -32768; max = 32767; return true;
    case 12: max = 4294967295LL; return true;
    case 13: min = -2147483648LL; max = 2147483647LL; return true;
    case 15: max = 16777215; return true;
    case 16: max = 281474976710655LL; return true;
    case 18: min = -140737488355328LL; max = 140737488355327LL; return true;
    case 20: max = -1; return true;  // all 64 bits set
    case 21: min = INT64_MIN; max = INT64_MAX; return true;
    case 0x8008: max = DEVICE_SETTINGS().pointer_bytes == 1 ? 255 : 65535; return true;
    default: return false;
  }
}

bool TYPE_VALUE_RANGE_UNSIGNED(TYPE_CODE t, uint64_t& max) {
  int64_t hi, lo;
  if (!TYPE_VALUE_RANGE(t, hi, lo)) return false;
  // The cast turns the -1 stored for type 20 into the largest 64-bit value; on failure max is left
  // untouched.
  max = uint64_t(hi);
  return true;
}

TYPE_CODE CONST_TYPE(int64_t v) {
  if (v >= 0) return v < 256 ? 8 : v < 65536 ? 10 : 12;
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing. -128 has magnitude 128 and
  // gives 9, while -129 gives 11.
  const uint64_t magnitude = uint64_t(0) - uint64_t(v);
  return magnitude <= 128 ? 9 : magnitude <= 32768 ? 11 : 13;
}

TYPE_CODE UNSIGNED_TYPE_OF_SIZE(uint32_t n) {
  switch (n) {
    case 0: return 0;
    case 1: return 8;
    case 2: return 10;
    case 3: return 15;
    case 4: return 12;
    case 6: return 16;
    case 8: return 20;
    // Sizes with no integer code, such as 5 or 7, get the code that TYPE_VALUE_RANGE uses for
    // pointers.
    default: return 0x8008;
  }
}

TYPE_CODE UNSIGNED_TYPE(TYPE_CODE t) {
  switch (t) {
    case 9: return 8;
    case 11: return 10;
    case 13: return 12;
    case 18: return 16;
    case 21: return 20;
    default: return t;
  }
}

TYPE_CODE SIGNED_TYPE(TYPE_CODE t) {
  switch (t) {
    case 8: return 9;
    case 10: return 11;
    case 12: return 13;
    case 16: return 18;
    case 20: return 21;
    default: return t;
  }
}

bool IS_SIGNED_TYPE(TYPE_CODE t) { return t == 9 || t == 11 || t == 13 || t == 18 || t == 21; }
bool IS_FLOAT_TYPE(TYPE_CODE t) { return t == 14 || t == 17 || t == 19; }
bool IS_FIXED_TYPE(TYPE_CODE t) { return (RESOLVE_TYPEDEF(t) & 0xC000) == kFixedFlag; }
TYPE_CODE FIXED_BASE_TYPE(TYPE_CODE t) { return TYPE_CODE(RESOLVE_TYPEDEF(t) & 0x3FF); }
unsigned FIXED_DECIMALS(TYPE_CODE t) { return (t >> 10) & 0xF; }

uint32_t FIXED_SCALE(TYPE_CODE t) {
  uint32_t scale = 1;
  // One factor of ten per decimal place, so 2 decimals give 100. FIXED_DECIMALS does not resolve
  // typedefs, hence the call here.
  for (unsigned i = FIXED_DECIMALS(RESOLVE_TYPEDEF(t)); i > 0; --i) scale *= 10;
  return scale;
}

// Replaces t with its resolved type even when the answer is false.
bool RESOLVE_TYPE_IS_STRUCT(TYPE_CODE& t) {
  t = RESOLVE_TYPEDEF(t);
  return IS_SYMBOL_INDEX(t) && !IS_POINTER_TYPE(t);
}

uint16_t BIT_FIELD_MASK(TYPE_CODE t) {
  if (t >= 1 && t <= 7) return uint16_t((1u << t) - 1);
  // Codes 24 to 30 stand for widths 9 to 15: code 24 gives 511.
  if (t >= 24 && t <= 30) return uint16_t((1u << (t - 15)) - 1);
  return 255;
}

// A floating type beats an integer of any size, and otherwise the wider type wins. At equal size
// the signed one wins in either order: 8 with 9 and 9 with 8 both give 9.
TYPE_CODE COMMON_TYPE(TYPE_CODE a, TYPE_CODE b) {
  const uint32_t sa = TYPE_SIZE(a), sb = TYPE_SIZE(b);
  if (IS_FLOAT_TYPE(a)) return IS_FLOAT_TYPE(b) && sb > sa ? b : a;
  if (IS_FLOAT_TYPE(b) || sb > sa || (sa == sb && !IS_SIGNED_TYPE(a))) return b;
  return a;
}

// The default comes back for a non-floating type, and for types 14 and 17 when the conversion
// yields no value.
uint32_t ENCODE_FLOAT_CONST(TYPE_CODE t, uint32_t default_value, double x) {
  switch (t) {
    case 14: return kx::REAL_TO_MCHP_FLOAT32(x).value_or(default_value);
    case 17: {
      const auto pattern = kx::REAL_TO_MCHP_FLOAT48(x);
      return pattern ? pattern->low : default_value;
    }
    case 19: {
      uint32_t low, high;
      kx::REAL_TO_FLOAT64(x, low, high);
      return low;
    }
    default: return default_value;
  }
}

double DECODE_FLOAT_CONST(uint32_t v, TYPE_CODE t) {
  const uint32_t high = (v & 0x80000000u) ? 0xFFFFFFFFu : 0;
  switch (t) {
    case 14: return kx::MCHP_FLOAT32_TO_REAL(v);
    case 17: return kx::MCHP_FLOAT48_TO_REAL(v, uint16_t(high));
    case 19: return kx::FLOAT64_TO_REAL(v, high);
    default: return 0.0;
  }
}

}  // namespace lusk
