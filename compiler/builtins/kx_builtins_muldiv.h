#pragma once
// The integer division routines for other library routines to call.
#include <cstdint>

namespace lusk {

// The identifier of the division routine of 1, 2 or 4 bytes ("DIV88",
// "DIVS1616" ...), defined once per program. Where quotient and remainder
// are left is written at the head of kx_builtins_muldiv.cpp.
uint16_t INT_DIVIDE_ROUTINE(int bytes, bool is_signed);

}  // namespace lusk
