#pragma once
// #import of program images: the bytes of an Intel HEX file or of a raw
// binary file go into the ROM data list at their addresses, and the
// program memory they occupy is reserved so that no code is placed there.
// Bounds are program words; 0xFFFFFF means not given.
#include <cstdint>
#include <string>

namespace lusk {

constexpr uint32_t kBoundNotGiven = 0xFFFFFF;

// Failures raise Ecerror: 13 for a file that cannot be opened, 123 naming
// the file and line of a malformed record, whatever the ROM data list
// reports.
void IMPORT_HEX_FILE(const std::string& file_name, uint32_t lower, uint32_t upper);
// The bounds not given are chosen here (the top of the highest free
// segment that holds the file) and handed back; 60 when none has room.
void IMPORT_BINARY_FILE(const std::string& file_name, uint32_t& lower, uint32_t& upper);

}  // namespace lusk
