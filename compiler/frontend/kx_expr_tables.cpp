// The expression parser joined to the function table: the constant tables
// it reads and the string-literal tables it defines are routines of the
// function table. Built with the function table's library.
#include "backend/kx_gen_indirect.h"
#include "kx_expr.h"
#include "kx_expr_links.h"
#include "kx_prc.h"
#include "kx_prc_generated.h"

namespace lusk {

void InstallExpressionTables() {
  ExprHooks().const_table_element = CONST_TABLE_ELEMENT;
  ExprHooks().const_table_element_kind = CONST_TABLE_ELEMENT_KIND;
  SetTableDefinitionHook(
      [](const std::string& text, const EXPR_RECORD& body) { return DEFINE_GENERATED_FUNCTION(text, body); });
}

}  // namespace lusk
