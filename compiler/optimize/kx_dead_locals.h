#pragma once
// Stores nobody reads: a store into a function's own automatic local or
// parameter that no operation can read before the local is written again
// or the function ends goes, and the computations in W or temporaries that
// fed only such stores go with it. Side effects stay: calls, stores to other
// variables, steps, reads of volatile variables, special registers or
// memory through a pointer are never dropped.
#include <cstdint>

#include "gen/kx_gen_code.h"

namespace lusk {

// Works on ops[1..count] of the function whose locals have the scope
// `function`; a dropped operation becomes a NOP that keeps its label.
// A program built for the debugger keeps the stores it always kept: only
// values formed in straight code are followed, no element read by index
// goes, and code nothing reaches stays.
// Returns the number of operations dropped.
uint32_t DROP_STORES_NOBODY_READS(PR_TYPE& ops, uint32_t count, uint16_t function, bool for_debugger);

// Whether a read of the variable is a read of general-purpose RAM and
// nothing more: not volatile, and placed by the allocator or #located on
// plain RAM of the part.
bool READ_HAS_NO_EFFECT(int32_t symbol);

// The last of ops[1..count] whose work goes beyond W, the scratch bytes,
// the flags and temporaries: a call, a store into a variable or register, a
// step, a read of a volatile variable, a special register or memory through
// a pointer. 0 when every operation only computes and jumps; -1 when that
// operation only reads (a volatile variable, a register), which a value
// nothing uses would not keep.
int32_t LAST_OP_WITH_EFFECT(const EXPR_RECORD& record);

}  // namespace lusk
