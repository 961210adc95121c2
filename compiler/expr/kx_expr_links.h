#pragma once
// What the expression parser needs of the function-call module: a call of
// a user function, a function pointer or a built-in at the current token,
// and the built-in table. The function-call module installs its functions
// here; until then a call is "Undefined identifier" (raise code 9) with
// the name as the subject.
#include <cstdint>
#include <functional>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

struct ExpressionLinks {
  // PARSE_CALL: the current token is the "(" after the name `name_id`;
  // `pointer` is true for a call through the function pointer that is the
  // current value of the record.
  std::function<void(EXPR_RECORD& record, uint16_t name_id, bool pointer, bool value_used, uint8_t& status)>
      parse_call;
  // Constant tables in program memory: each is the routine "@const" + its
  // number, the number being the entry of the routine's symbol.
  // Element n (counted from 0 after the table's ADDWF PCL,F) of table
  // `table`: the data operand's value and kind (a label for a table of
  // program addresses). Unknown tables read as 0.
  std::function<uint16_t(uint32_t table, uint32_t n)> const_table_element = [](uint32_t, uint32_t) {
    return uint16_t(0);
  };
  std::function<uint8_t(uint32_t table, uint32_t n)> const_table_element_kind = [](uint32_t, uint32_t) {
    return uint8_t(0);
  };
};

ExpressionLinks& ExpressionHooks();
void ResetExpressionLinks();

}  // namespace lusk
