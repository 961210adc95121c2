#pragma once
// The symbol map (.sym): where every variable, temporary and scratch byte
// lies in RAM, the functions and goto labels in program memory, the user
// memory spaces, the project's files and the compiler settings; and the
// shorter unit symbol file (.osym) of an object build.
#include <cstdint>
#include <string>

#include "output/kx_out_file.h"

namespace lusk {

void WRITE_SYMBOL_FILE(const std::string& path, bool map_format);
void WRITE_UNIT_SYMBOL_FILE(const std::string& path);
void WRITE_COMPILER_SETTINGS(OutputTextFile& file);
// The name of scope entry `scope` and ".", or nothing for no entry.
std::string SCOPE_PREFIX(uint16_t scope);
// Bits of a type given by its token code (the settings block's widths).
uint8_t TYPE_SIZE_BITS(uint8_t token_code);

}  // namespace lusk
