#pragma once
// What the expression parser needs of the function-call module: a call of
// a user function, a function pointer or a built-in at the current token,
// and the built-in table. The function-call module installs its functions
// here; until then a call is "Undefined identifier" (raise code 9) with
// the name as the subject.
#include <cstdint>
#include <functional>

#include "backend/kx_gen_code.h"

namespace lusk {

struct ExpressionLinks {
  // PARSE_CALL: the current token is the "(" after the name `name_id`;
  // `pointer` is true for a call through the function pointer that is the
  // current value of the record.
  std::function<void(EXPR_RECORD& record, uint16_t name_id, bool pointer, bool value_used, uint8_t& status)>
      parse_call;
  // IS_BUILTIN of the built-in table.
  std::function<bool(uint16_t name_id)> is_builtin = [](uint16_t) { return false; };
};

ExpressionLinks& ExprHooks();

}  // namespace lusk
