#pragma once
// Relocatable COFF objects taken in with #import(COFF, file=...): each file
// stays loaded for the rest of the build; its exported names become
// functions (code) and variables (data) of the program; its RAM sections
// are placed while RAM is allocated, its code sections in the free program
// memory after the compiler's own code, relocated and copied into the
// program image. The COFF debug file merges the imported files afterwards.
//
// 12- and 14-bit objects keep word addresses in `s_paddr`, symbol values
// and line numbers, as the assemblers that make them do; PIC18 objects
// keep byte addresses.
#include <cstdint>
#include <string>

#include "frontend/kx_chips.h"

namespace coff {
class TCoff;
}

namespace lusk {

// #import(COFF): loads the file and declares its names. A file that cannot
// be read gives 170, a malformed one 169 (both naming the path); either
// forgets every file imported so far. Diagnostics are reported here.
void IMPORT_COFF_FILE(const std::string& path);

// RAM placement (called while globals are placed, then after the locals):
// `set_address` stores a variable's address, `emit_byte` adds an initial
// value to the start-up code. False when there is no import or a section
// could not be placed (reported).
using SetAddressFn = void (*)(uint16_t symbol, uint32_t address);
using EmitByteFn = void (*)(uint16_t address, uint8_t value);
bool PLACE_ABSOLUTE_COFF_DATA(RamMap& map, SetAddressFn set_address, EmitByteFn emit_byte);
bool PLACE_RELOCATABLE_COFF_DATA(RamMap& map, SetAddressFn set_address, EmitByteFn emit_byte);

// Link step 'I': places, relocates and labels the code; step 'J': copies
// the code words into the program image. False when there is no import or
// the step failed (reported).
bool PLACE_IMPORTED_CODE();
bool LOAD_IMPORTED_CODE();

// The files imported in this build, for the COFF debug file.
size_t COFF_IMPORT_COUNT();
const coff::TCoff& COFF_IMPORT_FILE(size_t index);

void FREE_COFF_IMPORTS();

}  // namespace lusk
