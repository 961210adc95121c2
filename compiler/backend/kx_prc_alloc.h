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

// Installs what the code generator asks of the placement in progress
// (kx_cg_links.h: stubs and the code blocks of expansions), and joins the page
// images to the ROM segments (a page image per program page, functions
// attached to #org segments), to the function table (entry and label
// addresses) and to the program image (its words and labels).
void InstallFunctionTargets();

}  // namespace lusk
