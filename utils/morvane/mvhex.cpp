/*
 * Reads Intel HEX text line by line into single bytes with full addresses. Record decodes and
 * checks one line, and ReadIntelHex then acts on its type, carrying the upper address from one
 * record to the next. A bad line empties the result, so a caller never gets part of a refused
 * file.
 */
#include "mvhex.h"

namespace mv {

namespace {

// The longest record: 255 data bytes, with count, address, type and
// checksum, as digits after the ':'.
constexpr size_t kLongestRecord = 1 + 2 * (255 + 5);

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Checks one record; its bytes (count, address, type, data, checksum) go
// to `out`. The reason when it is bad.
std::string Record(std::string_view line, std::vector<uint8_t>& out) {
  if (line.size() > kLongestRecord) return "the line is too long for a record";
  // Needs a line that is not empty; ReadIntelHex skips empty ones before calling.
  if (line[0] != ':') return "a record must begin with ':'";
  const std::string_view digits = line.substr(1);
  // Ten digits are the five bytes of a record without data: count, two address bytes, type and
  // checksum.
  if (digits.size() < 10 || digits.size() % 2 != 0) return "the record is too short or has an odd number of digits";
  out.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = Digit(digits[i]), low = Digit(digits[i + 1]);
    if (high < 0 || low < 0) return "the record holds a character that is no hexadecimal digit";
    out.push_back(uint8_t(high * 16 + low));
  }
  if (out.size() != size_t(out[0]) + 5) return "the record's length does not match its byte count";
  // The checksum byte brings the sum of all bytes to 0 modulo 256. For ":02000000AABB99" it is 2 +
  // 170 + 187 + 153 = 512, which leaves 0.
  uint8_t sum = 0;
  for (uint8_t b : out) sum = uint8_t(sum + b);
  if (sum != 0) return "the record's checksum is wrong";
  // The caller reads bytes 4 and 5 of such a record as the upper address, so both must be data.
  if (out[3] == 4 && out[0] != 2) return "an upper-address record must hold two bytes";
  return {};
}

}  // namespace

bool ReadIntelHex(std::string_view text, std::vector<HexByte>& bytes, std::string& error) {
  bytes.clear();
  error.clear();
  uint64_t upper = 0;
  size_t start = 0;
  std::vector<uint8_t> record;
  // The number also counts skipped lines, so a message gives the line as an editor shows it.
  for (size_t number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (const std::string reason = Record(line, record); !reason.empty()) {
      bytes.clear();
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    const uint8_t type = record[3];
    // Text after the end record is not looked at; a file without an end record is accepted too.
    if (type == 1) return true;
    if (type == 4) upper = uint64_t(record[4]) << 24 | uint64_t(record[5]) << 16;
    if (type != 0) continue;
    // With upper bytes 00 01 and record address 0200 the first byte lands at 10200. The sum is 64
    // bits wide, so a record running past FFFF continues into the next 64K.
    const uint64_t address = upper + (uint64_t(record[1]) << 8 | record[2]);
    for (size_t i = 0; i < record[0]; ++i) bytes.push_back({address + i, record[4 + i]});
  }
  return true;
}

}  // namespace mv
