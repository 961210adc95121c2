#pragma once
// The statement compiler: one statement of a function body.
#include <cstdint>

namespace lusk {

// Compiles the statement at the current token; `break_label` and
// `continue_label` are the targets of break and continue (0: none).
void COMPILE_STATEMENT(uint8_t& status, bool emit, uint16_t break_label, uint16_t continue_label);

}  // namespace lusk
