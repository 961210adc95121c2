#include "optimize/kx_const_cond.h"

#include <algorithm>
#include <optional>

#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_const_prop.h"

namespace lusk {
namespace {

uint32_t decisions = 0;
bool conditions_decided = true;

bool IsPlainIntegerType(TYPE_CODE t) { return t >= TC_BYTE && t <= TC_SDWORD; }

// The values an operand may hold, each as its own type holds it.
struct Range {
  int64_t low = 0, high = 0;
  bool IsPoint() const { return low == high; }
};

Range Point(int64_t value) { return {value, value}; }

Range TypeRange(TYPE_CODE type) {
  const int bits = 8 * int(TYPE_SIZE(type));
  if (IS_SIGNED_TYPE(type)) return {-(int64_t(1) << (bits - 1)), (int64_t(1) << (bits - 1)) - 1};
  return {0, (int64_t(1) << bits) - 1};
}

// The comparison as the run-time test makes it: by value, each operand as
// its own type holds it (a signed operand's sign is tested first, an
// unsigned one is never negative). Decided when every value the operands
// may hold gives one outcome.
std::optional<bool> Compare(OP_CODE op, const Range& a, const Range& b) {
  switch (op) {
    case OP_LESS:
      if (a.high < b.low) return true;
      if (a.low >= b.high) return false;
      return std::nullopt;
    case OP_LESS_EQUAL:
      if (a.high <= b.low) return true;
      if (a.low > b.high) return false;
      return std::nullopt;
    case OP_EQUAL: case OP_NOT_EQUAL:
      if (a.high < b.low || b.high < a.low) return op == OP_NOT_EQUAL;
      if (a.IsPoint() && b.IsPoint()) return op == OP_EQUAL;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Two known values compared. A narrower signed operand is widened before
// the test is built; one that is not is left to the run-time test.
std::optional<bool> Decide(OP_CODE op, int64_t a, TYPE_CODE a_type, int64_t b, TYPE_CODE b_type) {
  const uint32_t width = std::max(TYPE_SIZE(a_type), TYPE_SIZE(b_type));
  for (const TYPE_CODE t : {a_type, b_type})
    if (IS_SIGNED_TYPE(t) && TYPE_SIZE(t) < width) return std::nullopt;
  return Compare(op, Point(VALUE_AS_TYPE(a, a_type)), Point(VALUE_AS_TYPE(b, b_type)));
}

bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.value == b.value && a.offset == b.offset && a.bit == b.bit && a.type == b.type;
}

bool IsPlainMove(const OP_RECORD& op) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && op.operand3.kind == OK_NONE &&
         IsPlainIntegerType(op.operand1.type) && IsPlainIntegerType(op.operand2.type);
}

// A constant whose stored value agrees with its type.
bool HoldsPlainConstant(const OPERAND_RECORD& o) {
  return o.kind == OK_CONST && IsPlainIntegerType(o.type) && CUT_CONSTANT(WIDEN_CONSTANT(o), o.type) == o.value;
}

// The operation just before the comparison, when it is a plain move into
// one of its operands (W or a temporary): the move, else nothing.
const OP_RECORD* MoveInto(const EXPR_RECORD& r, const OPERAND_RECORD& o) {
  if ((o.kind != OK_W && o.kind != OK_DYN) || o.offset != 0 || r.op_count < 2) return nullptr;
  const OP_RECORD& move = r.operations[r.op_count - 1];
  return IsPlainMove(move) && SameOperand(move.operand1, o) ? &move : nullptr;
}

// The values a move gives its destination from those of its source. The
// code generator copies the bytes and fills the rest with 0 (an unsigned
// value moved plainly) or with the sign (a signed value moved into a
// signed place); any other widening, and a narrowing, is left to the
// run-time test.
std::optional<Range> ThroughMove(OP_CODE op, TYPE_CODE from, const Range& source, TYPE_CODE to) {
  if (TYPE_SIZE(from) == TYPE_SIZE(to)) {
    if (source.IsPoint()) return Point(VALUE_AS_TYPE(source.low, to));
    return IS_SIGNED_TYPE(from) == IS_SIGNED_TYPE(to) ? std::optional(source) : std::nullopt;
  }
  if (TYPE_SIZE(from) > TYPE_SIZE(to)) return std::nullopt;
  if (!IS_SIGNED_TYPE(from)) return op == OP_MOVE ? std::optional(source) : std::nullopt;
  return IS_SIGNED_TYPE(to) ? std::optional(source) : std::nullopt;
}

// A constant put in W just before the move at `at` that stores W.
const OP_RECORD* ConstantIntoW(const EXPR_RECORD& r, uint16_t at) {
  const OP_RECORD& move = r.operations[at];
  if (at < 2 || move.op_code != OP_MOVE || move.operand2.kind != OK_W || move.label != 0) return nullptr;
  const OP_RECORD& load = r.operations[at - 1];
  return load.op_code == OP_MOVE && load.operand1.kind == OK_W && load.operand1.type == move.operand2.type &&
                 load.operand3.kind == OK_NONE && HoldsPlainConstant(load.operand2) &&
                 TYPE_SIZE(load.operand2.type) == TYPE_SIZE(load.operand1.type)
             ? &load
             : nullptr;
}

// The value W holds for the move at `at` that stores it, where the step
// just before it (x++, x--) left there what a known variable held before.
std::optional<int64_t> OldValueOfStep(const EXPR_RECORD& r, uint16_t at) {
  const OP_RECORD& move = r.operations[at];
  if (at < 2 || move.op_code != OP_MOVE || move.operand2.kind != OK_W || move.label != 0) return std::nullopt;
  const OP_RECORD& step = r.operations[at - 1];
  if ((step.op_code != OP_INC_POST && step.op_code != OP_DEC_POST) || step.operand1.kind != OK_VAR ||
      step.operand1.type != move.operand2.type || !HoldsPlainConstant(step.operand3))
    return std::nullopt;
  const std::optional<int64_t> after = KNOWN_OPERAND_VALUE(r, step.operand1);
  if (!after) return std::nullopt;
  const int64_t amount = WIDEN_CONSTANT(step.operand3);
  return VALUE_AS_TYPE(step.op_code == OP_INC_POST ? *after - amount : *after + amount, move.operand2.type);
}

// The values the plain move at `at` leaves in its destination: those of a
// constant, a known variable, a constant put in W just before, the old
// value of a known variable stepped just before, or else of the source's
// type, through the move.
std::optional<Range> MovedValues(const EXPR_RECORD& r, uint16_t at) {
  const OP_RECORD& move = r.operations[at];
  const OPERAND_RECORD& from = move.operand2;
  Range source = TypeRange(from.type);
  if (from.kind == OK_CONST) {
    if (!HoldsPlainConstant(from)) return std::nullopt;
    source = Point(WIDEN_CONSTANT(from));
  } else if (const std::optional<int64_t> known = KNOWN_OPERAND_VALUE(r, from)) {
    source = Point(VALUE_AS_TYPE(*known, from.type));
  } else if (const OP_RECORD* load = ConstantIntoW(r, at)) {
    source = Point(VALUE_AS_TYPE(WIDEN_CONSTANT(load->operand2), from.type));
  } else if (const std::optional<int64_t> old_value = OldValueOfStep(r, at)) {
    source = Point(*old_value);
  }
  return ThroughMove(move.op_code, from.type, source, move.operand1.type);
}

// The values an operand of a comparison may hold where it is read: a
// known value, or those of its type (of what was moved into it just
// before). Nothing for an operand whose read may do more than give a
// value (volatile, a special register), which the test must keep.
std::optional<Range> OperandRange(const EXPR_RECORD& r, const OPERAND_RECORD& o, TYPE_CODE type) {
  if (const std::optional<int64_t> known = KNOWN_OPERAND_VALUE(r, o)) return Point(VALUE_AS_TYPE(*known, type));
  if (!USING_KNOWN_VALUES()) return std::nullopt;
  if (o.kind == OK_VAR && IS_PLAIN_RAM_READ(o)) return TypeRange(type);
  if (o.kind != OK_W && o.kind != OK_DYN) return std::nullopt;
  if (MoveInto(r, o))
    if (const std::optional<Range> moved = MovedValues(r, uint16_t(r.op_count - 1))) return moved;
  return TypeRange(type);
}

// A variable compared with itself (x < x, x == x): one read gives both.
std::optional<bool> CompareWithItself(OP_CODE op, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (!USING_KNOWN_VALUES() || a.kind != OK_VAR || b.kind != a.kind || a.value != b.value ||
      a.offset != b.offset || a.bit != b.bit || a.type != b.type || !IS_PLAIN_RAM_READ(a))
    return std::nullopt;
  return Compare(op, Point(0), Point(0));
}

// The moves just before a decided comparison that fill one of its
// operands from a constant, a plain variable or the W a step left, for it
// alone: they go too (the step stays), and the temporary they filled is
// free again.
void DropFeedingMoves(EXPR_RECORD& r) {
  const OP_RECORD compare = LAST_OP(r);
  for (const OPERAND_RECORD* operand : {&compare.operand2, &compare.operand3}) {
    const OP_RECORD* move = MoveInto(r, *operand);
    if (!move || move->label != 0) continue;
    const OP_RECORD* load = ConstantIntoW(r, uint16_t(r.op_count - 1));
    uint16_t count = 1;
    const uint16_t at = uint16_t(r.op_count - 1);
    if (load && load->label == 0) {
      count = 2;
    } else if (OldValueOfStep(r, at)) {
      // Nothing reads the old value the step leaves in W any more.
      OP_RECORD& step = r.operations[at - 1];
      step.op_code = step.op_code == OP_INC_POST ? OP_CODE(OP_INC) : OP_CODE(OP_DEC);
    } else if (!HoldsPlainConstant(move->operand2) && !IS_PLAIN_RAM_READ(move->operand2)) {
      continue;
    }
    r.op_count = uint16_t(r.op_count - count);
    r.operations[r.op_count] = compare;
    if (operand->kind == OK_DYN) FREE_TEMP(r, operand->value, operand->type);
    return;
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
  std::optional<bool> result = CompareWithItself(o.op_code, left, right);
  if (!result) {
    // A narrower signed operand is widened before the test is built (a
    // constant's missing bytes are its sign); one that is not is left to
    // the run-time test.
    const uint32_t width = std::max(TYPE_SIZE(left_type), TYPE_SIZE(right_type));
    for (const OPERAND_RECORD* operand : {&left, &right})
      if (operand->kind != OK_CONST && IS_SIGNED_TYPE(operand->type) && TYPE_SIZE(operand->type) < width) return false;
    const std::optional<Range> a = OperandRange(r, left, left_type), b = OperandRange(r, right, right_type);
    if (!a || !b) return false;
    result = Compare(o.op_code, *a, *b);
  }
  if (!result) return false;
  DropFeedingMoves(r);
  OP_RECORD& decided = LAST_OP(r);
  RESET_OP(decided);
  decided.operand1 = OPERAND_CONST(*result ? 1 : 0);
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
