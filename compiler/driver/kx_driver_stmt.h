#pragma once
// The statement compiler: one statement of a function body into the
// current function's intermediate code, and the emission helpers.
#include <cstdint>

#include "gen/kx_gen_code.h"

namespace lusk {

// Position 0: the current token's line; kPreviousLine: the line of the
// token consumed last.
constexpr uint32_t kPreviousLine = 0xFFFFFFF;

void COMPILE_STATEMENT(uint8_t& status, bool emit, uint16_t continue_label, uint16_t break_label);
void COMMIT_STATEMENT(const EXPR_RECORD& record, uint32_t position, uint8_t& status);
void EMIT_LABEL_AT(uint16_t label, uint32_t position);
void EMIT_GOTO_AT(uint16_t label, uint32_t position);
void EXPECT_SEMICOLON(uint8_t& status);
// Consumes the current token; the current token's code.
void TAKE_TOKEN();
uint8_t TOKEN_CODE();
void RELABEL(EXPR_RECORD& record, uint16_t from, uint16_t to);
// Whether code was committed since the flag was last cleared.
bool& CODE_EMITTED();
// Compiles the next statement of a block or a function's body. Where the
// code committed last ends in a jump, the statement runs only if a goto
// reaches a label in it: it is left out like a branch never taken (unless
// dead code is kept), and compiled from a label of its own on.
void COMPILE_NEXT_STATEMENT(uint8_t& status, bool emit);

// A label the program names (a C label, one in inline assembly), defined
// here: placed, or only known when its code is left out.
void PLACE_PROGRAM_LABEL(uint16_t label, uint16_t symbol);
// A function starts: none of its labels seen yet.
void START_FUNCTION_LABELS();
// The function ends: code that runs jumps to a label of code left out. The
// first time the compile starts again keeping dead code; after that the
// jump is refused.
void CHECK_JUMPS_INTO_LEFT_OUT_CODE(uint8_t& status);

}  // namespace lusk
