#pragma once
// Cursor files and .ani files for the animated icon tests.
#include <cstdint>
#include <string>
#include <vector>

namespace anitest {

inline std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A cursor file of `size` bytes: header, one directory entry and a 4-bit
// bitmap header whose pixels are `fill`.
inline std::string Cursor(uint8_t width, uint8_t height, char fill, size_t size = 766) {
  std::string c("\0\0\2\0\1\0", 6);
  c += std::string{char(width), char(height), 16, 0, 0, 0, 0, 0};
  c += Le32(uint32_t(size - 22)) + Le32(22);
  c += Le32(40) + Le32(width) + Le32(uint32_t(height) * 2) + std::string("\1\0\4\0", 4);
  c += std::string(24, '\0');
  c.resize(size, fill);
  return c;
}

inline std::vector<std::string> Frames(int count) {
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) frames.push_back(Cursor(32, 32, char(i)));
  return frames;
}

}  // namespace anitest
