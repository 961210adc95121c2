#pragma once
// The token codes by name (kx_read_tokens.def lists each code once).
#include <cstdint>

namespace lusk {

enum TokenCode : uint8_t {
#define LUSK_TOKEN(name, code, spelling) name = code,
#include "frontend/kx_read_tokens.def"
#undef LUSK_TOKEN
};
constexpr int kTokenCodes = kTokEndOfFile + 1;

// The words that can start a basic type: INT ... ENUM.
constexpr bool IsTypeWordToken(uint8_t code) { return code >= kTokWord8 && code <= kTokEnum; }

}  // namespace lusk
