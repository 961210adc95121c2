// The stack levels the placed program's CALL words really use.
#pragma once

#include <cstdint>

namespace lusk {

// Warns, at the statement that starts it, when the deepest chain of CALLs
// from main() in the placed code is deeper than the stack the program may
// use: each CALL followed through its stub to the function it reaches,
// jumps into another function counted at the level they were made from.
void CHECK_PLACED_CALL_DEPTH();

}  // namespace lusk
