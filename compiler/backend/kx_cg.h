#pragma once
// The code generator for the 12-bit core: it walks the operations of one
// function and hands the instructions to the emission interface.
#include <cstdint>

#include "gen/kx_gen_code.h"

namespace lusk {

// Generates ops `index` .. `last` of `ops` (numbered as in the list) for
// the function. The op list is not changed: generation works on a copy, so
// it can run again over the same function. On return index = last + 1.
void GENERATE_FUNCTION_CODE(uint16_t function, const PR_TYPE& ops, int32_t& index, int32_t last);

// The scratch bytes 0..3 (set before the first function is generated).
void SET_SCRATCH_ADDRESSES(uint16_t first, int count);
// Optimisation level of the generator (5 when the library is loaded).
void SET_OPTIMISATION_LEVEL(uint16_t level);

// Code at the end of a function (every function but main) and of main.
void GENERATE_FUNCTION_END(uint16_t function, const PR_TYPE& ops, int32_t first, int32_t last);
void GENERATE_MAIN_END(uint16_t function, const PR_TYPE& ops, int32_t last);

}  // namespace lusk
