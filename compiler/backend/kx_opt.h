#pragma once
// Peephole clean-up of the instructions of one statement, and the passes
// over a whole function that invert skips over a single GOTO and choose
// between two loads of W without jumps.
#include <cstdint>
#include <functional>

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
// A word returned from scratch bytes 2 and 3 is worked out in bytes 1
// and 2, where the return wants it, and the moves turning it round go.
void WORDS_RETURNED_IN_PLACE_IN_FUNCTION();
// Jumps to a GOTO go where it goes; a GOTO nothing reaches then goes.
void JUMPS_TO_JUMPS_IN_FUNCTION();
// Jumps to a RETLW become the RETLW; a RETLW nothing reaches goes.
void JUMPS_TO_RETURNS_IN_FUNCTION();
// A bit's test choosing between two loads of W (constants, RAM bytes) in three words.
void TWO_VALUE_CHOICES_IN_FUNCTION();
// What code entered at a label does with the bank bits (bit b for FSR bit
// 5 + b): those it reads before setting them (all where that is not known;
// -1 where its words were left as written), and whether it leaves them
// alone altogether (a table of RETLWs, a routine of shared bytes only).
struct BANK_USE {
  int readsOnEntry = 0xFF;
  bool leavesBankAlone = false;
};
// Bank selects of a bit every way in has already set so, or that every way
// on sets again before anything reads it. A function its callers enter in
// bank 0 starts there; any other starts in an unknown bank. A call does
// what `callees` says of the label it calls. Returns what the function's
// own code does with the bank.
BANK_USE NEEDLESS_BANK_SELECTS_IN_FUNCTION(bool enteredInBankZero, const std::function<BANK_USE(uint16_t)>& callees);
// Page selects of a bit every way in has already set so. The function runs
// in page `ownPage`; behind a call of a label the bits hold the page
// `pageAfterCall` names for it (-1: not known).
void NEEDLESS_PAGE_SELECTS_IN_FUNCTION(int ownPage, const std::function<int(uint16_t)>& pageAfterCall);

}  // namespace lusk
