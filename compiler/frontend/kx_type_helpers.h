#pragma once
// Small pure functions over type codes and constants: sizes, signedness,
// value ranges, the type of a constant, the result type of a binary
// operation, fixed-point and pointer flags, and the bit patterns of
// floating constants. Outside inputs: the data-pointer size and the
// program-memory size of the current device.
#include <cstdint>

#include "frontend/kx_ids.h"

namespace lusk {

bool IS_POWER_OF_TWO(uint32_t v);
unsigned LOG2_FLOOR(uint32_t v);
unsigned COUNT_SET_BITS(uint16_t v);
TYPE_CODE POINTER_INT_TYPE();
uint32_t TYPE_SIZE(TYPE_CODE t);
bool TYPE_VALUE_RANGE(TYPE_CODE t, int64_t& max, int64_t& min);
// The maximum as an unsigned 64-bit value (types 20 and pointers).
bool TYPE_VALUE_RANGE_UNSIGNED(TYPE_CODE t, uint64_t& max);
TYPE_CODE CONST_TYPE(int64_t v);
TYPE_CODE UNSIGNED_TYPE_OF_SIZE(uint32_t n);
TYPE_CODE UNSIGNED_TYPE(TYPE_CODE t);
TYPE_CODE SIGNED_TYPE(TYPE_CODE t);
bool IS_SIGNED_TYPE(TYPE_CODE t);
bool IS_FLOAT_TYPE(TYPE_CODE t);
bool IS_FIXED_TYPE(TYPE_CODE t);
TYPE_CODE FIXED_BASE_TYPE(TYPE_CODE t);
unsigned FIXED_DECIMALS(TYPE_CODE t);
uint32_t FIXED_SCALE(TYPE_CODE t);
inline TYPE_CODE POINTER_TO(TYPE_CODE t) { return TYPE_CODE(t | kPointerFlag); }
inline bool IS_POINTER_TYPE(TYPE_CODE t) { return (t & kPointerFlag) != 0; }
inline TYPE_CODE POINTED_TYPE(TYPE_CODE t) { return TYPE_CODE(t & ~kPointerFlag); }
bool RESOLVE_TYPE_IS_STRUCT(TYPE_CODE& t);
uint16_t BIT_FIELD_MASK(TYPE_CODE t);
TYPE_CODE COMMON_TYPE(TYPE_CODE a, TYPE_CODE b);
uint32_t ENCODE_FLOAT_CONST(TYPE_CODE t, uint32_t default_value, double x);
double DECODE_FLOAT_CONST(uint32_t v, TYPE_CODE t);

}  // namespace lusk
