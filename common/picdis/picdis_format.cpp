/*
 * Builds the hex numbers, padded columns and sign-extended offsets that the decoders put into
 * their text, and holds the operation names that they look up by opcode bits.
 */
#include "picdis_format.h"

#include <cstdio>

namespace picdis::detail {

const char* const kByteOperationNames[16] = {
    nullptr, nullptr, "SUBWF", "DECF", "IORWF",  "ANDWF", "XORWF", "ADDWF",
    "MOVF",  "COMF",  "INCF",  "DECFSZ", "RRF",  "RLF",   "SWAPF", "INCFSZ"};

const char* const kBitOperationNames[4] = {"BCF", "BSF", "BTFSC", "BTFSS"};

std::string Hex(int64_t value, int digits) {
  char buffer[24];
  if (value < 0) {
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(static_cast<uint32_t>(value)));
  } else {
    std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  }
  return buffer;
}

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Mnemonics of up to six letters keep at least one blank before the operands.
std::string WithOperands(const char* mnemonic, const std::string& operands) { return Pad(mnemonic, 7) + operands; }

// Flipping the sign bit and subtracting it again extends the value: 0x1FE with 9 bits becomes 0xFE
// - 0x100 = -2. `bits` must be 1..31, as a shift by 32 is undefined.
int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t mask = (1u << bits) - 1;
  const uint32_t sign = 1u << (bits - 1);
  value &= mask;
  return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

}  // namespace picdis::detail
