#pragma once
// The printing routines of the printf family, generated once per program
// for each character routine they print through. The format compiler
// (kx_builtins_printf.cpp) calls them; each maker defines its routine on
// first use and returns its identifier.
//
// Parameters, in the order passed:
//   PRINTF_U_, PRINTF_D_   value (byte), format: bits 0-2 the positions in
//                          front of the ones digit (0, 1, 3 or 7), bit 3
//                          no padding, bit 4 blank fill (else zero fill)
//   PRINTF_X_              value (byte), letter offset (55 or 87), plus
//                          128 for the low digit only
//   PRINTF_LU_, PRINTF_LD_ value (16 bits), format: bits 0-2 the digit
//                          positions dropped from the left, bit 3 zero
//                          fill, bit 4 no width given
//   PRINTF_L32U_, _L32D_   value (32 bits, or the float in the FPF form),
//                          format: bits 0-5 the field width, bit 6 zero
//                          fill, bit 7 the narrowest field (the FPF form:
//                          the integer part's field, its sign included);
//                          the FP forms then take the digits after the
//                          point (the FPF form: bit 4 rounds, bit 6 fills
//                          with zeros)
// The 12-bit core's FSR has unimplemented bits and carries the bank
// bits, so the format byte travels as a parameter and not in FSR.
#include <cstdint>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

// The character routine a call prints through: its function symbol and
// the suffix its printing routines' names take.
struct PRINTF_OUTPUT {
  uint16_t symbol = 0;
  std::string suffix;
};

// The forms of the 32-bit routine: a plain integer, a fixed-point value
// with a point before its last digits, or a float (the routine named with
// "FPF" too) printed with the places given from its exact value: cut after
// the places or, with bit 4 of the format, rounded half to even, as C
// does; a float of 2^32 or more is left in the scratch bytes for
// PRINTF_WHOLE_, else the first of them is 0.
enum class L32Form { Integer, Point, Float };

uint16_t PRINTF_U_ROUTINE(const PRINTF_OUTPUT& out);
uint16_t PRINTF_D_ROUTINE(const PRINTF_OUTPUT& out);
uint16_t PRINTF_X_ROUTINE(const PRINTF_OUTPUT& out);
uint16_t PRINTF_L16_ROUTINE(const PRINTF_OUTPUT& out, bool is_signed);
uint16_t PRINTF_L32_ROUTINE(const PRINTF_OUTPUT& out, bool is_signed, L32Form form);
// "PRINTF_WHOLE_" (the places in W), called after the FPF form: nothing
// when the first scratch byte is 0, else the float of 2^32 or more that the
// FPF form left in the scratch bytes (printing nothing), a whole number,
// with its sign and all its digits as C prints them, then the point and
// that many zeros when there are places. For an integer part's field
// that such a number may not fill (more than ten positions, its sign
// included), "PRINTF_WHOLEF_" (the field; the places plus 16 for zero
// fill) prints it in that field. The exponent byte (byte 0) of a float of
// 2^32 or more is PRINTF_WHOLE_EXPONENT or above.
constexpr int PRINTF_WHOLE_EXPONENT = 159;
uint16_t PRINTF_WHOLE_ROUTINE(const PRINTF_OUTPUT& out, bool fielded);
// A float to print in exponent form with `places` digits after the point:
// brought into 1 .. 10 by "PRINTF_E_", which counts the steps in the
// global `exponent` names, then scaled by 10 `places` times in the float
// routines and converted to a 32-bit integer, left in the scratch bytes.
OPERAND_RECORD PRINTF_EXPONENT_FORM(EXPR_RECORD& record, const OPERAND_RECORD& value, int places,
                                    OPERAND_RECORD& exponent);
// "SPRINTF" (character): stores the character where `@sprintf_string`
// points, a 0 after it, and moves the pointer on.
uint16_t SPRINTF_ROUTINE();
// The global `@sprintf_string`, declared on first use.
uint16_t SPRINTF_STRING_VAR();

void InstallPrintfBuiltins();

}  // namespace lusk
