#pragma once
// Peephole clean-up of the instructions of one statement, and the pass
// over a whole function that inverts skips over a single GOTO.
#include <cstdint>

namespace lusk {

void PEEPHOLE_STATEMENT(uint16_t first, uint16_t last, bool endsFunction, uint16_t nextLabel);
void INVERT_SKIPS_IN_FUNCTION();

}  // namespace lusk
