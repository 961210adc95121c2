#pragma once
// Text helpers shared by the decoders.
#include <cstdint>
#include <string>

namespace picdis::detail {

// Upper-case hex with at least `digits` digits; a negative value prints as
// the eight digits of its 32-bit two's complement.
std::string Hex(int64_t value, int digits);

// `text` blank-padded on the right to `width` characters (longer texts stay).
std::string Pad(std::string text, size_t width);

// A mnemonic and its operands, the operands from column 8.
std::string WithOperands(const char* mnemonic, const std::string& operands);

// Names of the 12-bit and 14-bit file-register operations by opcode bits
// (0 and 1 are no byte operations), and of the four bit operations.
extern const char* const kByteOperationNames[16];
extern const char* const kBitOperationNames[4];

// Sign extension of the low `bits` bits of `value`.
int32_t SignExtend(uint32_t value, int bits);

}  // namespace picdis::detail
