#pragma once
// RAM addresses for the program's variables: globals first, then the
// locals of each function above the bytes its callers' locals occupy (so
// functions on different call paths overlay), frame offsets for re-entrant
// functions, and the names placed at other variables.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "frontend/kx_chips.h"

namespace lusk {

struct RamAllocationState {
  RamMap alloc_map{};
  RamMap globals_map{};
  RamMap final_map{};
  uint16_t highest_ram = 0;
  uint16_t global_mark = 0;
  uint16_t globals_end = 0;
  uint16_t interrupt_area_start = 0;
  uint16_t interrupt_area_size = 0;
};
RamAllocationState& RAM_ALLOCATION();

// One range of a user memory space that locals may be placed into.
struct RamSpaceRange {
  uint32_t start = 0;
  uint32_t size = 0;
  uint16_t used = 0;
};

// The ranges of the user memory space `space` (its #addressmod record) with
// the bytes used so far, kept from the first request until
// FORGET_SPACE_RANGES; null for a space that has no record.
std::vector<RamSpaceRange>* SPACE_RANGES(uint8_t space);
// Starts the ranges afresh (before each link's local RAM).
void FORGET_SPACE_RANGES();

// What the allocation needs of a module built elsewhere: the placement of
// imported RAM sections (which receives the working map and may place
// entries in it).
struct RamAllocationLinks {
  std::function<void(bool absolute, RamMap& map)> place_imported_sections = [](bool, RamMap&) {};
};
RamAllocationLinks& RamAllocationHooks();
void ResetRamAllocationLinks();

// Start of a compilation (with the symbol table).
void CLEAR_FINAL_RAM_MAP();

uint32_t ALLOCATE_BIT(uint32_t start, uint32_t end, bool& full, bool no_mark);
uint16_t ALLOCATE_BYTES(uint32_t start, uint32_t end, uint32_t length, bool no_mark, bool& full, uint16_t& skip);

// How often code works on one variable.
struct VariableUse {
  uint16_t symbol = 0;
  uint32_t count = 0;
};
// Raise 133, 63 or 23 as Ecerror. With `uses`, where RAM beyond bank 0 is
// in reach, the variables the code names most come first (the bytes every
// bank shares, then bank 0, the locals behind them) and the arrays the code
// reaches only through FSR, which brings their bank with their address,
// lie from the top of RAM down; without, every variable follows the one
// declared before it. With `uses`, a `locals` zone of n bytes keeps the
// first n free bytes from the start of its bank's banked bytes for the
// locals, which then start there, the globals around them.
struct LocalsZone {
  uint16_t bank = 0;
  uint16_t bytes = 0;
};
uint16_t ALLOCATE_GLOBAL_VARIABLES(uint16_t save_bytes, uint16_t reserve_bytes,
                                   const std::vector<VariableUse>* uses = nullptr, LocalsZone locals = {});
// The bank a bank select must choose to reach a RAM byte; -1 for a byte
// every bank shares (or any byte of a part with one bank).
int BANK_OF_RAM_BYTE(uint32_t address);
// Where a function's temporaries may go: the first `kept` of them (those a
// call may find holding values) follow its locals; on a part with several
// banks the others go where the code selects no other bank for them, the
// bytes every bank shares first, then the banks of the variables in `uses`,
// the busiest first.
struct TemporaryPlacement {
  std::vector<VariableUse> uses;
  uint16_t kept = 0;
};
// Bit k of `joined` set: temporary byte k + 2 must sit right after byte
// k + 1 (they belong to one temporary the code addresses as a block).
// Without `placement` every temporary follows the locals.
uint16_t ALLOCATE_FUNCTION_LOCALS(uint16_t function, uint16_t level, uint8_t space, uint16_t& shift,
                                  std::array<uint16_t, 64>& slots, uint16_t temporaries, uint64_t joined = 0,
                                  const TemporaryPlacement* placement = nullptr);
uint16_t ALLOCATE_FRAME_LOCALS(uint16_t function, uint16_t& frame_size, std::array<uint16_t, 64>& slots,
                               uint16_t temporaries);
void RESOLVE_OVERLAY_LOCATIONS();
void PLACE_IMPORTED_RAM_SECTIONS(bool absolute);

uint16_t HIGHEST_FREE_RAM();
uint16_t HIGHEST_ALLOCATED_RAM();
void RAM_USAGE_COUNTS(uint16_t& globals_free, uint16_t& final_free, uint16_t& device_free);
void SET_SYMBOL_LOCATION(uint16_t entry, uint32_t address);

// Once every variable is placed: the globals that may lie anywhere (no
// bank named for them, not placed by hand, whole bytes of one bank), on a
// part of several banks; the first address of `length` bytes free together
// in a bank (-1: the bytes every bank shares), -1 where none are (free:
// no variable placed there, or as `free` says); and a move of such a
// global to free bytes.
std::vector<uint16_t> MOVABLE_GLOBALS();
int32_t FREE_RAM_RUN_IN_BANK(int bank, uint32_t length, const std::function<bool(uint32_t)>& free = {});
void MOVE_GLOBAL(uint16_t e, uint32_t address);
// The parameters and locals the locals' pass places for a function (by its
// symbol), and a move of one of them (the function's other declarations'
// parameters with it) to bytes the caller found free of every function
// active beside it.
std::vector<uint16_t> FUNCTION_RAM_VARIABLES(uint16_t function);
void MOVE_FUNCTION_VARIABLE(uint16_t function, uint16_t e, uint32_t address);

}  // namespace lusk
