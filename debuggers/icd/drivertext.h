#pragma once
// The length-prefixed texts that cross the driver libraries' exports: one
// length byte, then at most 255 characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace icd {

inline std::string FromPascal(const uint8_t* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// A text for an export: built from a string (cut at 255 characters) as an
// argument, or handed out empty as a buffer the driver fills.
class PascalText {
 public:
  static constexpr int32_t kCapacity = 255;
  explicit PascalText(std::string_view text = "") {
    bytes_[0] = uint8_t(text.size() > size_t(kCapacity) ? kCapacity : text.size());
    std::memcpy(bytes_ + 1, text.data(), bytes_[0]);
  }
  const uint8_t* in() const { return bytes_; }
  uint8_t* out() { return bytes_; }
  std::string str() const { return FromPascal(bytes_); }

 private:
  uint8_t bytes_[kCapacity + 1] = {};
};

}  // namespace icd
