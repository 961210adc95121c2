#pragma once
// #ROM, #FILL_ROM and #ORG: data and check words at fixed program
// addresses, the fill value of unused program memory and the program
// segments of the functions that follow.
#include <cstdint>

namespace lusk {

// The directive of token code `code` (kTokRom, kTokFillRom, kTokOrg), read
// after its token.
void RomDirective(uint8_t code, uint32_t value, uint8_t& status);

}  // namespace lusk
