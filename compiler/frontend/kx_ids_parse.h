#pragma once
// Token helpers shared by the declaration parsers (internal).
#include <cstdint>

#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_tokens.h"

namespace lusk::decl {

inline uint8_t Next() { return CURRENT_TOKEN(); }
inline uint32_t NextValue() { return CURRENT_TOKEN_VALUE(); }

// Consumes the current token; its code (and value).
inline uint8_t Take(uint32_t* value = nullptr) {
  uint8_t code, status;
  uint32_t v;
  ADVANCE_TOKEN(code, v, status);
  if (value) *value = v;
  return code;
}

// A constant expression through the expression parser when it is linked;
// otherwise an integer literal with an optional minus sign (status 21).
inline int64_t ConstantExpression(uint8_t& status) {
  if (DeclarationHooks().parse_constant_expression) return DeclarationHooks().parse_constant_expression(status);
  const bool negative = Next() == 69;
  if (negative) Take();
  if (Next() != kTokInteger) {
    SET_STATUS_HERE(status, kNotConstant);
    return 0;
  }
  uint32_t value = 0;
  Take(&value);
  return negative ? -int64_t(value) : int64_t(value);
}

}  // namespace lusk::decl
