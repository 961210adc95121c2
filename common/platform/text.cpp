/*
 * Byte-wise text helpers: ASCII case folding, trimming, replacing, and conversion between integers
 * and text. The functions that alter a text work on a copy and return it, so the caller's text
 * stays as it was. ParseInteger trims its input first, so blanks around a number do no harm.
 */
#include "text.h"

#include <charconv>
#include <cstdio>

namespace plat {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = ToUpperAscii(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = ToLowerAscii(c);
  return r;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  return true;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// The cast keeps bytes from 128 up out of this test where char is signed; they would otherwise be
// negative and count as blanks.
static bool IsControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsControlOrSpace(s[b])) ++b;
  while (e > b && IsControlOrSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsControlOrSpace(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty `from` is found at every position, so the loop below would not end.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Going on behind the inserted text keeps it from being searched again, so replacing "a" by
    // "aa" ends.
    pos += to.size();
  }
  return s;
}

bool ParseInteger(std::string_view s, long long& value) {
  std::string t = Trim(s);
  std::string_view v = t;
  bool negative = false;
  // The sign stands before the base mark: "-$1F" gives -31, while "$-1F" fails.
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  if (!v.empty() && v[0] == '$') {
    base = 16;
    v.remove_prefix(1);
  } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  if (v.empty()) return false;
  unsigned long long u = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), u, base);
  // The digits must reach the end of the text, so "12a" fails, as does a number too big for 64
  // bits; `value` is then left unchanged.
  if (ec != std::errc() || end != v.data() + v.size()) return false;
  value = negative ? -static_cast<long long>(u) : static_cast<long long>(u);
  return true;
}

std::string PrefixedHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(value));
  return text;
}

}  // namespace plat
