#pragma once
// Peephole clean-up of the instructions of one statement, and the passes
// over a whole function that invert skips over a single GOTO and choose
// between two constants without jumps.
#include <cstdint>

namespace lusk {

void PEEPHOLE_STATEMENT(uint16_t first, uint16_t last, bool endsFunction, uint16_t nextLabel);
void INVERT_SKIPS_IN_FUNCTION();
// Drops the first of two writes of a page bit that no jump or call reads between.
void PAGE_BITS_WRITTEN_TWICE_IN_FUNCTION();
// A load of FSR that forms again, from the same byte, an address FSR
// already holds or one a little step away from it becomes that step.
void REPEATED_POINTER_LOADS_IN_FUNCTION();
// Stores into scratch bytes that no instruction of the function (nor
// anything it calls, returns or jumps to) reads before they are written
// again.
void DEAD_SCRATCH_WRITES_IN_FUNCTION();
// Jumps to one label that each run the same word before them run it once,
// behind the label's own copy; a jump to the word right behind it goes.
void SHARE_WORDS_BEFORE_JUMPS_IN_FUNCTION();
// Jumps to a RETLW become the RETLW; a RETLW nothing reaches goes.
void JUMPS_TO_RETURNS_IN_FUNCTION();
// A bit's test choosing between two constants for W in three words.
void TWO_VALUE_CHOICES_IN_FUNCTION();

}  // namespace lusk
