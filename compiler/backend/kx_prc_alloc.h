#pragma once
// Placing the program's functions in program memory: each function that
// needs code of its own is generated for a candidate segment (its code
// depends on the page it lies in) and generated again when it has to move;
// callees go first so a caller knows where they lie. Every page then gets
// its entry stubs at its start and page 0 the start-up words.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/kx_ids_ram.h"

namespace lusk {

// Link phase: places every function. Raises 59 (no main()), 60 (out of
// ROM, with the name and the segments examined) and 67 (stubs and tables
// at the start of page 0 exceed 254 words).
void ALLOCATE_ROM();

// The "ROM Allocation:" list of the symbol file: every placed function
// with its entry address, long (name first) or short (address first).
void WRITE_ROM_ALLOCATION(std::ostream& out, bool long_format);
std::string ROM_ALLOCATION_TEXT(bool long_format);

// Sum of (ops + 14) over the constant tables the function owns.
uint32_t PRIVATE_TABLES_SIZE(uint16_t function);

// Bit k set: the function's code addresses its temporary byte k + 2
// together with byte k + 1 (both belong to one temporary of several bytes).
uint64_t JOINED_TEMPORARIES(uint16_t function);

// The name of the address-taken function whose entry label this is (the
// label of a function no call reached, never placed: warning 161); false
// for any other label.
bool UNCALLED_FUNCTION_OF_LABEL(uint16_t label, std::string& name);

// How often the function's operations on a temporary name each variable
// beside it.
std::vector<VariableUse> VARIABLE_USES(uint16_t function);
// The bank bits set or cleared between the function's operations, taken
// in order, for the RAM bytes they name (bank 0 at the start, at calls and
// at the end; no bank known behind a label or a jump): roughly the bank
// selects of its code with its RAM placed as it is now.
uint32_t BANK_SELECTS_OF_OPERATIONS(uint16_t function);
// The same walk as steps: a RAM byte named (in a bank; of a variable, when
// `symbol` is not 0), bank 0 (`kByte` of bank 0 and no symbol: a call or a
// return), no bank known (a label or a jump) or the end (back to bank 0
// where a bank is known). Temporaries' bytes every bank shares are left
// out, and a step like the one before it.
struct BankStep {
  enum Kind : uint8_t { kByte, kUnknown, kEnd } kind = kByte;
  int16_t bank = 0;
  uint16_t symbol = 0;
};
std::vector<BankStep> BANK_STEPS_OF_OPERATIONS(uint16_t function);
// The bank bits the steps set or clear; with `banks`, a variable's byte
// lies in the bank `banks` holds for it (-1: a byte every bank shares).
uint32_t BANK_SELECTS_OF_STEPS(const std::vector<BankStep>& steps, const std::vector<int8_t>* banks = nullptr);
// How often the operations of every function the program calls name each
// variable.
std::vector<VariableUse> PROGRAM_VARIABLE_USES();

// One function's code as the placement lays it: begun for page image
// `image` with its first word at `start` (the emission buffer emptied), then
// generated; the stubs and the code blocks of expansions its code asks for
// are kept with it until it is committed: its words, labels, stub requests
// and code blocks join the image and the function table (raises 60 when the
// page's stubs would exceed 50).
void BEGIN_FUNCTION_CODE(uint16_t function, uint8_t image, uint32_t start);
void COMMIT_FUNCTION_CODE(uint16_t function);

// What the code generator asks of the function being generated.
// Program page of its image.
int GENERATING_PAGE();
// The stub label a call from it takes to reach `function`: the page's stub
// for the function, or one requested for it.
uint16_t STUB_LABEL_FOR(uint16_t function);
// Notes a call by jump from it into `function` that selects the page itself
// and jumps straight to the entry (no stub).
void NOTE_JUMP_INTO(uint16_t function);
// The code block of an in-line expansion of `callee` in its code, from label
// `start` to label `end`.
void ADD_EXPANSION_BLOCK(uint16_t callee, uint16_t start, uint16_t end);

}  // namespace lusk
