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
  // A one-bit operand is compared as the byte (0 or 1) it is read as.
  const TYPE_CODE left_type = left.type == TC_BIT ? TYPE_CODE(TC_BYTE) : left.type;
  const TYPE_CODE right_type = right.type == TC_BIT ? TYPE_CODE(TC_BYTE) : right.type;
  if (!IsPlainIntegerType(left_type) || !IsPlainIntegerType(right_type)) return false;
  const std::optional<int64_t> a = KNOWN_OPERAND_VALUE(r, left), b = KNOWN_OPERAND_VALUE(r, right);
  if (!a || !b) return false;
  const std::optional<bool> result = Decide(o.op_code, *a, left_type, *b, right_type);
  if (!result) return false;
  RESET_OP(o);
  o.operand1 = OPERAND_CONST(*result ? 1 : 0);
  ++decisions;
  return true;
}

std::optional<bool> FIRST_TEST_OUTCOME(const EXPR_RECORD& r) {
  if (r.op_count != 2) return std::nullopt;
  const OP_RECORD &compare = r.operations[1], &test = r.operations[2];
  if (compare.label != 0 || test.label != 0 || test.op_code != OP_BIT_TEST || test.operand1.kind != OK_NONE)
    return std::nullopt;
  const OPERAND_RECORD &left = compare.operand2, &right = compare.operand3;
  if (!IsPlainIntegerType(left.type) || !IsPlainIntegerType(right.type)) return std::nullopt;
  // The test as its operation code says: an unsigned or a signed order of
  // operands of that kind, or an equality of operands of one kind.
  const bool both_signed = IS_SIGNED_TYPE(left.type) && IS_SIGNED_TYPE(right.type);
  const bool both_unsigned = !IS_SIGNED_TYPE(left.type) && !IS_SIGNED_TYPE(right.type);
  OP_CODE op = compare.op_code;
  switch (op) {
    case OP_LESS: case OP_LESS_EQUAL:
      if (!both_unsigned) return std::nullopt;
      break;
    case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED:
      if (!both_signed || TYPE_SIZE(left.type) != TYPE_SIZE(right.type)) return std::nullopt;
      op = op == OP_LESS_SIGNED ? OP_LESS : OP_LESS_EQUAL;
      break;
    case OP_EQUAL: case OP_NOT_EQUAL:
      if (!both_signed && !both_unsigned) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  const std::optional<int64_t> a = KNOWN_OPERAND_VALUE(r, left), b = KNOWN_OPERAND_VALUE(r, right);
  if (!a || !b) return std::nullopt;
  return Decide(op, *a, left.type, *b, right.type);
}

std::optional<KnownSelector> TAKE_KNOWN_SELECTOR(EXPR_RECORD& r) {
  bool in_w = false;
  const std::optional<int64_t> known = KNOWN_CURRENT_VALUE(r, in_w);
  if (!known) return std::nullopt;
  const TYPE_CODE type = LAST_OP(r).operand1.type;
  if (!IsPlainIntegerType(type)) return std::nullopt;
  r.op_count = uint16_t(r.op_count - (in_w ? 2 : 1));
  return KnownSelector{VALUE_AS_TYPE(*known, type), TYPE_SIZE(type)};
}

bool DECIDE_KNOWN_BIT(EXPR_RECORD& r) {
  if (r.op_count == 0 || LAST_OP(r).op_code != OP_NOP || LAST_OP(r).label != 0) return false;
  const OPERAND_RECORD& value = LAST_OP(r).operand1;
  if (value.kind != OK_VAR || value.type != TC_BIT) return false;
  const std::optional<int64_t> known = KNOWN_OPERAND_VALUE(r, value);
  if (!known) return false;
  LAST_OP(r).operand1 = OPERAND_CONST(*known != 0 ? 1 : 0);
  ++decisions;
  return true;
}

void DECIDE_KNOWN_TRUTH(EXPR_RECORD& r) {
  if (r.op_count == 0 || LAST_OP(r).operand1.kind == OK_CONST) return;  // a written constant stays as it is
  const TYPE_CODE type = LAST_OP(r).operand1.type;
  if (type == TC_BIT) {
    DECIDE_KNOWN_BIT(r);
    return;
  }
  bool in_w = false;
  const std::optional<int64_t> known = KNOWN_CURRENT_VALUE(r, in_w);
  if (!known || !IsPlainIntegerType(type)) return;
  // A value folded into W: the move that put it there goes too.
  if (in_w) --r.op_count;
  RESET_OP(LAST_OP(r));
  LAST_OP(r).operand1 = OPERAND_CONST(VALUE_AS_TYPE(*known, type) != 0 ? 1 : 0);
  ++decisions;
}

uint32_t KNOWN_DECISIONS() { return decisions; }

void DECIDE_CONDITIONS(bool decided) { conditions_decided = decided; }
bool CONDITIONS_DECIDED() { return conditions_decided; }

}  // namespace lusk
