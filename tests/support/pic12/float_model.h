#pragma once
// A host model of the compiler's 32-bit float routines, written from their
// rules with integer mantissas: the layout (exponent byte biased by 127, 0
// meaning zero; sign and mantissa bits 22-16; bits 15-8; bits 7-0), no
// infinities or denormals (overflow and underflow give 0), MULFF rounding
// half up, DIVFF's rounding from the dropped bit or the next quotient bit,
// ADDFF's rounding from the extension byte below the aligned operand.
#include <array>
#include <cstdint>

namespace pic12 {

using MchpFloat = std::array<uint8_t, 4>;

MchpFloat FloatMul(const MchpFloat& a, const MchpFloat& b);
MchpFloat FloatDiv(const MchpFloat& a, const MchpFloat& b);
MchpFloat FloatAdd(const MchpFloat& a, const MchpFloat& b, bool subtract);
// FLT: less (STATUS.C) and equal (STATUS.Z).
struct FloatOrder {
  bool less = false, equal = false;
};
FloatOrder FloatCompare(const MchpFloat& a, const MchpFloat& b);

MchpFloat WordToFloat(uint16_t x, bool is_signed);
MchpFloat LongToFloat(uint32_t x, bool is_signed);
uint16_t FloatToWord(const MchpFloat& f);
uint32_t FloatToLong(const MchpFloat& f);

// Between the layout and the host's float (0 for a zero exponent).
MchpFloat FromHost(float x);
float ToHost(const MchpFloat& f);

}  // namespace pic12
