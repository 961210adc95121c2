#pragma once
// The compiler's raise codes by name: what the status byte and Ecerror
// carry and what the error table (kx_read_diag.cpp) turns into a message.
// kx_read_diag_codes.def lists each code with its message text.
#include <cstdint>

namespace lusk {

enum DiagCode : uint8_t {
#define LUSK_DIAGNOSTIC(name, code, flags, shown, text) name = code,
#include "frontend/kx_read_diag_codes.def"
#undef LUSK_DIAGNOSTIC
};

// The status byte while all is well.
constexpr uint8_t STATUS_NO_ERROR = kNoErrors;

}  // namespace lusk
