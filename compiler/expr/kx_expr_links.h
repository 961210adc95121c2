#pragma once
// What the expression parser needs of the function table: the elements of
// the constant tables, read at compile time. The function table installs
// its functions here; until then every element reads as 0.
#include <cstdint>
#include <functional>

namespace lusk {

struct ExpressionLinks {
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
