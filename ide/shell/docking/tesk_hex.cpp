/*
 * Turns bytes into pairs of hexadecimal digits, high half first, and back again; encoding writes
 * upper case, while decoding takes either case.
 */
#include "tesk_hex.h"

namespace shell {

std::string EncodeHexText(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  // Unsigned, so that a byte such as 0xE9 picks digits 14 and 9 instead of giving a negative
  // index.
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

namespace {
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool DecodeHexText(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 2) return false;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = Nibble(text[i]), low = Nibble(text[i + 1]);
    if (high < 0 || low < 0) {
      bytes.clear();
      return false;
    }
    bytes += char(high << 4 | low);
  }
  return true;
}

}  // namespace shell
