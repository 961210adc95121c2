// The expression parser joined to the function table: the constant tables
// it reads and the string-literal tables it defines are routines of the
// function table.
#include "backend/kx_prc_generated.h"

#include "backend/kx_prc.h"
#include "expr/kx_expr.h"
#include "expr/kx_expr_links.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_indirect.h"

namespace lusk {

uint16_t DEFINE_GOTOPTR_ROUTINE(uint8_t& status) {
  if (status != STATUS_NO_ERROR) return 0;
  const uint16_t id = DEFINE_LIBRARY_ROUTINE(
      "GOTOPTR", "", [](uint16_t name) { return DECLARE_INTERNAL_FUNCTION(name, 0, 0, TC_BYTE); },
      [](EXPR_RECORD& body, uint16_t) {
        // A jump to the program address the caller has put in place for it.
        EMIT_OP(body, OP_GOTO, OPERAND_ADDR_TYPED(0, ROM_ADDRESS_TYPE()), OPERAND_NONE(), OPERAND_NONE());
      },
      0);
  return FIND_FUNCTION_SYMBOL(id, status);
}

void InstallExpressionTables() {
  CallHooks().goto_pointer_routine = [] {
    uint8_t status = STATUS_NO_ERROR;
    const uint16_t routine = DEFINE_GOTOPTR_ROUTINE(status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "GOTOPTR");
    return routine;
  };
  CallHooks().current_function = CURRENT_FUNCTION;
  CallHooks().const_table_label = CONST_TABLE_LABEL;
  ExpressionHooks().const_table_element = CONST_TABLE_ELEMENT;
  ExpressionHooks().const_table_element_kind = CONST_TABLE_ELEMENT_KIND;
  SetTableDefinitionHook(
      [](const std::string& text, const EXPR_RECORD& body) { return DEFINE_GENERATED_FUNCTION(text, body); });
}

}  // namespace lusk
