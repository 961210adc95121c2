#pragma once
// The shape every unit and target command shares: one packet out, one
// expected reply back, a failure passed on with the command's prefix.
#include <cstdint>
#include <string>

#include "icd_errors.h"

namespace icd {

// Runs `work`, putting `prefix` in front of a failure of the family.
template <typename F>
auto WithPrefix(const char* prefix, F&& work) -> decltype(work()) {
  try {
    return work();
  } catch (EICDException& e) {
    if (prefix) e.Prefix(prefix);
    throw;
  }
}

// One exchange; the reply's payload.
std::string Exchange(uint8_t code, const std::string& payload, uint8_t replyCode, uint64_t timeoutMs,
                     const char* prefix = nullptr);

// Little-endian address fields as the wire carries them.
std::string Address16(uint32_t a);
std::string Address24(uint32_t a);
// Byte i of a payload, 0 past its end.
uint8_t At(const std::string& s, size_t i);
uint32_t Le(const std::string& s, size_t at, size_t bytes);

}  // namespace icd
