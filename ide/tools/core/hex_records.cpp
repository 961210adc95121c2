/*
 * Turns Intel HEX text into a stream of address and byte callbacks, and supplies the digit helpers
 * for it. ReadHexRecords goes line by line, reads its fields through HexByteAt and passes on a
 * record's bytes after the whole record has parsed. A broken record therefore delivers nothing,
 * while the records before it have already been delivered. The checksum is not examined.
 */
#include "hex_records.h"

#include <cstdio>

namespace tools {

std::string HexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int HexByteAt(const std::string& line, size_t at) {
  if (at + 2 > line.size()) return -1;
  const int high = HexDigit(line[at]), low = HexDigit(line[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool ReadHexRecords(const std::string& text, const std::function<void(uint32_t, uint8_t)>& data, std::string& error) {
  uint32_t upper = 0;
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] != ':') continue;
    // The colon is character 0, so the count stands at 1, the address at 3 to 6, the type at 7 and
    // the data from 9.
    const int count = HexByteAt(line, 1), high = HexByteAt(line, 3), low = HexByteAt(line, 5),
              type = HexByteAt(line, 7);
    if (count < 0 || high < 0 || low < 0 || type < 0) {
      error = "line " + std::to_string(number) + " is no Intel HEX record";
      return false;
    }
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      const int b = HexByteAt(line, 9 + 2 * size_t(i));
      if (b < 0) {
        error = "line " + std::to_string(number) + " is cut short or holds a character that is no hexadecimal digit";
        return false;
      }
      bytes += char(b);
    }
    // Data bytes 00 01 give an upper of 0x00010000, which stays in force until the next type 04
    // record.
    if (type == 4 && count >= 2) upper = uint32_t(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1])) << 16;
    if (type != 0) continue;
    const uint32_t address = upper + uint32_t(high << 8 | low);
    for (int i = 0; i < count; ++i) data(address + uint32_t(i), uint8_t(bytes[size_t(i)]));
  }
  return true;
}

}  // namespace tools
