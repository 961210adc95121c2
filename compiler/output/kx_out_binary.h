#pragma once
// Little helpers for the binary debug files: fixed-size blocks with
// little- and big-endian fields and length-prefixed strings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lusk {

using DebugBlock = std::array<uint8_t, 512>;

inline void Put16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
inline void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}
inline void Put16Big(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}
// A length byte and at most `limit` characters; gives the bytes used.
inline size_t PutShortString(uint8_t* at, std::string_view text, size_t limit) {
  const size_t n = std::min(text.size(), std::min<size_t>(limit, 255));
  at[0] = uint8_t(n);
  for (size_t i = 0; i < n; ++i) at[1 + i] = uint8_t(text[i]);
  return n + 1;
}
inline std::string BlockBytes(const DebugBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

}  // namespace lusk
