#pragma once
// Intel HEX text of program words at word addresses: a comment line, one
// data record a word (low byte first) and the end record.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace testsupport {

inline std::string WordRecords(std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
  std::string text = ";a comment line\n";
  for (const auto& [address, word] : words) {
    const unsigned byteAddress = 2 * address;
    const uint8_t bytes[] = {2, uint8_t(byteAddress >> 8), uint8_t(byteAddress), 0, uint8_t(word), uint8_t(word >> 8)};
    unsigned sum = 0;
    char digits[4];
    std::string record = ":";
    for (uint8_t b : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", b);
      record += digits;
      sum += b;
    }
    std::snprintf(digits, sizeof digits, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    text += record + digits + "\n";
  }
  return text + ":00000001FF\n";
}

}  // namespace testsupport
