// The stack levels the placed program's CALL words really use.
#pragma once

#include <cstdint>

namespace lusk {

// The deepest chain of CALLs from main() in the placed code: each CALL
// followed through its stub to the function it reaches, jumps into
// another function counted at the level they were made from.
uint16_t PLACED_CALL_DEPTH();

// Warns when that chain is deeper than the stack the program may use.
void CHECK_PLACED_CALL_DEPTH();

}  // namespace lusk
