#pragma once
// The compiler's raise codes by name, what the status byte and Ecerror
// carry and what the error table (frontend/kx_read_diag.cpp) turns into a
// message; kx_base_diag.def lists each code with its message text. And the
// exception every stage raises where a status cannot travel.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lusk {

enum DiagCode : uint8_t {
#define LUSK_DIAGNOSTIC(name, code, flags, shown, text) name = code,
#include "base/kx_base_diag.def"
#undef LUSK_DIAGNOSTIC
};

// The status byte while all is well.
constexpr uint8_t STATUS_NO_ERROR = kNoErrors;

class Ecerror : public std::runtime_error {
 public:
  Ecerror(uint8_t code, const std::string& text) : std::runtime_error(text), raise_code(code) {}
  uint8_t raise_code;
};

}  // namespace lusk
