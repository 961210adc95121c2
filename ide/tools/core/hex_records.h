#pragma once
// The Intel HEX records of a program file as the IDE's file tools read
// them: a ":" line of byte count, 16-bit address, record type and data
// (upper- or lower-case digits). Type 04 sets the upper 16 bits of the
// byte addresses of the data records after it; type 00 is data; the other
// types are skipped. Lines that do not begin with ":" are skipped.
#include <cstdint>
#include <functional>
#include <string>

namespace tools {

// Calls `data`(byte address, byte) for every data byte of the file's text,
// in file order. False, with `error` naming the line, when a ":" line is
// cut short or holds a character that is no hexadecimal digit.
bool ReadHexRecords(const std::string& text, const std::function<void(uint32_t, uint8_t)>& data, std::string& error);

// `value` in at least `digits` upper-case hexadecimal digits.
std::string HexText(uint32_t value, int digits);
// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c);
// The byte of the two digits at `at` of `line`; -1 when they are missing or
// not hexadecimal digits.
int HexByteAt(const std::string& line, size_t at);

}  // namespace tools
