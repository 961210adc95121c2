#include "frontend/kx_const_cond.h"

#include <algorithm>
#include <optional>

#include "frontend/kx_const_prop.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {
namespace {

uint32_t decisions = 0;
bool conditions_decided = true;

bool IsPlainIntegerType(TYPE_CODE t) { return t >= TC_BYTE && t <= TC_SDWORD; }

// The comparison as the run-time test makes it: by value, each operand as
// its own type holds it (a signed operand's sign is tested first, an
// unsigned one is never negative). A narrower signed operand is widened
// before the test is built; one that is not is left to the run-time test.
std::optional<bool> Decide(OP_CODE op, int64_t a, TYPE_CODE a_type, int64_t b, TYPE_CODE b_type) {
  const uint32_t width = std::max(TYPE_SIZE(a_type), TYPE_SIZE(b_type));
  for (const TYPE_CODE t : {a_type, b_type})
    if (IS_SIGNED_TYPE(t) && TYPE_SIZE(t) < width) return std::nullopt;
  a = VALUE_AS_TYPE(a, a_type);
  b = VALUE_AS_TYPE(b, b_type);
  switch (op) {
    case OP_LESS: return a < b;
    case OP_LESS_EQUAL: return a <= b;
    case OP_EQUAL: return a == b;
    case OP_NOT_EQUAL: return a != b;
    default: return std::nullopt;
  }
}

}  // namespace

bool FOLD_KNOWN_COMPARISON(EXPR_RECORD& r) {
  if (r.op_count == 0) return false;
  OP_RECORD& o = LAST_OP(r);
  const OPERAND_RECORD& left = o.operand2;
  const OPERAND_RECORD& right = o.operand3;
  if (o.label != 0 || (left.kind == OK_CONST && right.kind == OK_CONST)) return false;
  if (!IsPlainIntegerType(left.type) || !IsPlainIntegerType(right.type)) return false;
  const std::optional<int64_t> a = KNOWN_OPERAND_VALUE(r, left), b = KNOWN_OPERAND_VALUE(r, right);
  if (!a || !b) return false;
  const std::optional<bool> result = Decide(o.op_code, *a, left.type, *b, right.type);
  if (!result) return false;
  RESET_OP(o);
  o.operand1 = OPERAND_CONST(*result ? 1 : 0);
  ++decisions;
  return true;
}

void DECIDE_KNOWN_TRUTH(EXPR_RECORD& r) {
  if (r.op_count != 1 || LAST_OP(r).op_code != OP_NOP || LAST_OP(r).label != 0) return;
  const OPERAND_RECORD& value = LAST_OP(r).operand1;
  if (value.kind != OK_VAR || !IsPlainIntegerType(value.type)) return;
  const std::optional<int64_t> known = KNOWN_OPERAND_VALUE(r, value);
  if (!known) return;
  LAST_OP(r).operand1 = OPERAND_CONST(VALUE_AS_TYPE(*known, value.type) != 0 ? 1 : 0);
  ++decisions;
}

uint32_t KNOWN_DECISIONS() { return decisions; }

void DECIDE_CONDITIONS(bool decided) { conditions_decided = decided; }
bool CONDITIONS_DECIDED() { return conditions_decided; }

}  // namespace lusk
