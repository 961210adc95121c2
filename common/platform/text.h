#pragma once
// Small byte-string helpers shared by every module. Texts are 8-bit bytes;
// case folding is ASCII only, as the suite's files are ASCII.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);
// Trims blanks and control characters (bytes up to 32) at both ends.
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
// Parses a decimal or hexadecimal ("$1F", "0x1F") integer; false on junk.
bool ParseInteger(std::string_view s, long long& value);
// "0x" and `value` in upper-case hexadecimal, at least `digits` digits.
std::string PrefixedHex(uint32_t value, int digits);

}  // namespace plat
