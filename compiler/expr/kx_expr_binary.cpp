// Binary operations: folding of constants, address offsets, range
// simplification, the operation itself with its result type, comparisons
// completed by a test, and the label chains of || and &&.
#include <cmath>
#include <cstdio>
#include <limits>

#include "expr/kx_expr_parse.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "optimize/kx_dead_locals.h"
#include "shape/kx_gen_shape.h"
#include "shape/kx_gen_indirect.h"

namespace lusk::expr {

namespace {

bool IsComparison(OP_CODE op) { return op >= OP_LESS && op <= OP_NOT_EQUAL; }
bool IsFloatFoldable(OP_CODE op) {
  switch (op) {
    case OP_MUL:
    case OP_ADD:
    case OP_DIV:
    case OP_SUB:
    case OP_LESS:
    case OP_GREATER:
    case OP_LESS_EQUAL:
    case OP_GREATER_EQUAL:
    case OP_EQUAL:
    case OP_NOT_EQUAL: return true;
    default: return false;
  }
}

OP_CODE Mirror(OP_CODE op) {
  switch (op) {
    case OP_LESS: return OP_GREATER;
    case OP_GREATER: return OP_LESS;
    case OP_LESS_EQUAL: return OP_GREATER_EQUAL;
    case OP_GREATER_EQUAL: return OP_LESS_EQUAL;
    default: return op;
  }
}

void InternalBop() { std::fprintf(stderr, "*** INTERNAL ERROR: BOP\n"); }

// A float constant as a 64-bit integer, truncated toward zero; values
// beyond the 64-bit range saturate.
int64_t TruncateFloat(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (x <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return int64_t(x);
}

int64_t IntegerOf(const OPERAND_RECORD& c) {
  if (IS_FLOAT_TYPE(c.type)) return TruncateFloat(DECODE_FLOAT_CONST(uint32_t(c.value), c.type));
  return WIDEN_CONSTANT(c);
}

double RealOf(const OPERAND_RECORD& c) {
  if (IS_FLOAT_TYPE(c.type)) return DECODE_FLOAT_CONST(uint32_t(c.value), c.type);
  return double(WIDEN_CONSTANT(c));
}

TYPE_CODE FloatRank(TYPE_CODE a, TYPE_CODE b) {
  auto rank = [](TYPE_CODE t) { return t == 19 ? 3 : t == 17 ? 2 : t == TC_FLOAT ? 1 : 0; };
  return rank(a) >= rank(b) ? (IS_FLOAT_TYPE(a) ? a : b) : b;
}

bool IsStructOperand(const OPERAND_RECORD& o) {
  return !IS_POINTER_TYPE(o.type) && IS_SYMBOL_INDEX(o.type) && IS_STRUCT_TYPE(o.type);
}

TYPE_CODE PointerInt() { return POINTER_INT_TYPE(); }

void ClearSources(OP_RECORD& o) {
  o.operand2 = OPERAND_NONE();
  o.operand3 = OPERAND_NONE();
}

void ResultOperand(OP_RECORD& o, const OPERAND_RECORD& x) {
  o.op_code = OP_NOP;
  o.operand1 = x;
  ClearSources(o);
}

void ResultConstant(OP_RECORD& o, int32_t value) { ResultOperand(o, OPERAND_CONST(value)); }

bool OutsideRange(const OPERAND_RECORD& constant, TYPE_CODE t) {
  int64_t max = 0, min = 0;
  if (IS_FLOAT_TYPE(constant.type) || !TYPE_VALUE_RANGE(t, max, min)) return false;
  const int64_t c = WIDEN_CONSTANT(constant);
  return c < min || c > max;
}

// A comparison with the constant c of a value a cast widened (x, the last
// op's other operand) that decides itself over the narrower value's range:
// 1 or 0; -1 where it does not. A signed value widened into an unsigned
// type holds two runs of values: only == and != are decided there. The
// widening, read from a variable or constant into W, goes with it.
int DecidedByWidenedRange(const EXPR_RECORD& r, OP_CODE op, const OPERAND_RECORD& x, int64_t c) {
  TYPE_CODE from = 0;
  int64_t max = 0, min = 0, x_max = 0, x_min = 0;
  if (x.kind != OK_W || !WIDENED_FROM(r, r.op_count, x, from)) return -1;
  // The widening goes with the test: only a value in W read with no effect.
  const OP_RECORD& widening = r.operations[r.op_count - 1];
  const OPERAND_RECORD& read = widening.operand2;
  if (widening.label != 0 ||
      (read.kind != OK_CONST && !(read.kind == OK_VAR && read.bit == 0 && READ_HAS_NO_EFFECT(read.value))))
    return -1;
  if (!TYPE_VALUE_RANGE(from, max, min) || !TYPE_VALUE_RANGE(x.type, x_max, x_min) || c < x_min || c > x_max)
    return -1;
  if (min < 0 && x_min >= 0) {
    if (op != OP_EQUAL && op != OP_NOT_EQUAL) return -1;
    const bool reachable = (c >= 0 && c <= max) || (c >= x_max + 1 + min && c <= x_max);
    return reachable ? -1 : op == OP_NOT_EQUAL;
  }
  switch (op) {
    case OP_LESS: return max < c ? 1 : min >= c ? 0 : -1;
    case OP_LESS_EQUAL: return max <= c ? 1 : min > c ? 0 : -1;
    case OP_GREATER: return min > c ? 1 : max <= c ? 0 : -1;
    case OP_GREATER_EQUAL: return min >= c ? 1 : max < c ? 0 : -1;
    case OP_EQUAL: return (c < min || c > max) ? 0 : -1;
    case OP_NOT_EQUAL: return (c < min || c > max) ? 1 : -1;
    default: return -1;
  }
}

void SIMPLIFY_CONSTANT_OPERAND(EXPR_RECORD& r, uint8_t& status) {
  OP_RECORD& o = LAST_OP(r);
  const bool first_const = o.operand2.kind == OK_CONST, second_const = o.operand3.kind == OK_CONST;
  if (first_const == second_const) return;
  const OPERAND_RECORD& constant = first_const ? o.operand2 : o.operand3;
  if (IS_FLOAT_TYPE(constant.type)) return;
  const OPERAND_RECORD x = first_const ? o.operand3 : o.operand2;
  int64_t max = 0, min = 0;
  if (!TYPE_VALUE_RANGE(x.type, max, min)) return;
  const int64_t c = WIDEN_CONSTANT(constant);
  const OP_CODE op = o.op_code;
  if (first_const && (op == OP_LESS || op == OP_GREATER || op == OP_LESS_EQUAL || op == OP_GREATER_EQUAL)) {
    std::swap(o.operand2, o.operand3);
    o.op_code = Mirror(op);
    // A constant outside the other operand's range decides the test, on
    // either side.
    if (c < min || c > max) SIMPLIFY_CONSTANT_OPERAND(r, status);
    return;
  }
  const bool right = second_const;
  const bool unsigned_x = min >= 0;
  // x stands for the result only at the result's width: a narrower x
  // would reach the next operation unwidened.
  const bool x_is_result = TYPE_SIZE(x.type) == TYPE_SIZE(o.operand1.type);
  const bool power = c > 0 && c <= 0xFFFFFFFFLL && IS_POWER_OF_TWO(uint32_t(c));
  if (IsComparison(op) && right) {
    if (op == OP_LESS && c <= min) Warn(kUnsignedNeverNegative, kPosTokenColumnsOne);
    if ((op == OP_GREATER && c >= max) || (op == OP_GREATER_EQUAL && c > max))
      Warn(kNeverGreaterThanConstant, kPosTokenColumnsOne);
  }
  if (IsComparison(op) && (right || op == OP_EQUAL || op == OP_NOT_EQUAL))
    if (const int decided = DecidedByWidenedRange(r, op, x, c); decided >= 0) {
      ResultConstant(o, decided);
      return ResultOperand(r.operations[r.op_count - 1], OPERAND_NONE());
    }
  auto make_compare = [&](OP_CODE new_op, int64_t value) {
    o.op_code = new_op;
    o.operand2 = x;
    o.operand3 = OPERAND_CONST_TYPED(int32_t(value), x.type);
  };
  switch (op) {
    case OP_ADD:
      if (c == 0 && x_is_result) return ResultOperand(o, x);
      break;
    case OP_SUB:
      if (c == 0 && right && x_is_result) return ResultOperand(o, x);
      break;
    case OP_MUL:
      if (c == 0) return ResultConstant(o, 0);
      if (c == 1 && x_is_result) return ResultOperand(o, x);
      // A left shift forms the same bits as the product for a signed value
      // too, once it is as wide as the result.
      if (power && (unsigned_x || x_is_result)) {
        TYPE_CODE count_type = constant.type;
        if (TYPE_SIZE(count_type) == 1 && TYPE_SIZE(o.operand1.type) == 2) count_type = o.operand1.type;
        o.op_code = OP_SHIFT_LEFT;
        o.operand2 = x;
        o.operand3 = OPERAND_CONST_TYPED(int32_t(LOG2_FLOOR(uint32_t(c))), count_type);
      }
      return;
    case OP_DIV:
    case OP_MOD:
      if (c == 0 && right) return SET_FIRST_ERROR(status, kDivideByZero);
      if (c == 0) return ResultConstant(o, 0);
      if (!right) return;
      if (op == OP_DIV && c == 1 && x_is_result) return ResultOperand(o, x);
      if (op == OP_DIV && power && unsigned_x && !IS_SIGNED_TYPE(x.type)) {
        o.op_code = OP_SHIFT_RIGHT;
        o.operand3 = OPERAND_CONST_TYPED(int32_t(LOG2_FLOOR(uint32_t(c))), constant.type);
      } else if (op == OP_MOD && power && unsigned_x) {
        o.op_code = OP_BIT_AND;
        o.operand3 = OPERAND_CONST_TYPED(int32_t(c - 1), constant.type);
      }
      return;
    case OP_LESS:
      if (c <= min) return ResultConstant(o, 0);
      if (c > max) return ResultConstant(o, 1);
      if (c == 1 && min == 0) return make_compare(OP_EQUAL, 0);
      if (c == max) return make_compare(OP_NOT_EQUAL, max);
      break;
    case OP_GREATER:
      if (c >= max) return ResultConstant(o, 0);
      if (c < min) return ResultConstant(o, 1);
      if (c == min) return make_compare(OP_NOT_EQUAL, min);
      break;
    case OP_LESS_EQUAL:
      if (c < min) return ResultConstant(o, 0);
      if (c >= max) return ResultConstant(o, 1);
      if (c == min) return make_compare(OP_EQUAL, min);
      break;
    case OP_GREATER_EQUAL:
      if (c > max) return ResultConstant(o, 0);
      if (c <= min) return ResultConstant(o, 1);
      if (c == max) return make_compare(OP_EQUAL, max);
      break;
    case OP_EQUAL:
    case OP_NOT_EQUAL:
      // A constant outside the operand's range decides the test: compared
      // in the operand's width it would be cut to a value it may hold.
      if (c < min || c > max) return ResultConstant(o, op == OP_NOT_EQUAL);
      break;
    default: break;
  }
  if (IsComparison(op) && right) o.operand3.type = x.type;
}

void SIMPLIFY_BIT_OPERAND(EXPR_RECORD& r) {
  OP_RECORD& o = LAST_OP(r);
  if (o.op_code != OP_ADD && o.op_code != OP_SUB) return;
  if (o.operand2.type == TC_BIT && o.operand3.type != TC_BIT) std::swap(o.operand2, o.operand3);
  if (o.operand3.kind == OK_CONST) {
    if ((o.operand3.value & 1) == 0) {
      o.op_code = OP_MOVE;
      o.operand3 = OPERAND_NONE();
    } else {
      ResultOperand(o, o.operand2);
    }
  }
}

// A signed left operand narrower than the right is sign-extended before
// use. A left value the record saved by a plain MOVE gets that MOVE as a
// MOVE SE into a temporary of the wider size, the right operand keeping its
// own type (an unsigned one is compared by value); a left variable is extended by a MOVE SE inserted
// after the left's operations into a temporary as wide as the right
// operand. (A sign extension into W would leave the value where the
// code generator reads the sign from the wrong byte.) A left constant takes
// the wider signed type, as a right one does: it stays negative beside an
// unsigned operand.
void WidenSignedLeft(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, uint8_t& status) {
  const TYPE_CODE wide = SIGNED_TYPE(UNSIGNED_TYPE_OF_SIZE(TYPE_SIZE(CURRENT_VALUE(r).type)));
  if (left.operand.kind == OK_CONST && !IS_POINTER_TYPE(CURRENT_VALUE(r).type)) {
    left.operand.type = wide;
    return;
  }
  OP_RECORD* saved = left.kind == VD_TEMP && left.op_index >= 1 && left.op_index <= r.op_count
                         ? &r.operations[left.op_index]
                         : nullptr;
  if (saved && saved->op_code == OP_MOVE && saved->operand1.kind == OK_DYN &&
      saved->operand1.value == left.operand.value) {
    FREE_TEMP(r, left.operand.value, left.operand.type);
    const uint8_t temp = ALLOC_TEMP_LIVE_ACROSS(r, wide, uint16_t(left.op_index + 1), status);
    if (status != STATUS_NO_ERROR) return;
    saved = &r.operations[left.op_index];
    // A MOVE that widened a narrower source (a cast) extends that source
    // by its own sign; a copy or a narrowing one reads the left's width.
    const bool widened = TYPE_SIZE(saved->operand2.type) < TYPE_SIZE(left.operand.type);
    if (!widened) saved->operand2.type = left.operand.type;
    saved->op_code = widened && !IS_SIGNED_TYPE(saved->operand2.type) ? OP_MOVE : OP_MOVE_SE;
    saved->operand1 = OPERAND_TEMP_TYPED(temp, wide);
    left.operand = saved->operand1;
    return;
  }
  const OPERAND_KIND k = left.operand.kind;
  if (k != OK_VAR && k != OK_DYN && k != OK_ADDR) return;
  const uint8_t temp = ALLOC_TEMP_LIVE_ACROSS(r, wide, uint16_t(left.op_index + 1), status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD destination = OPERAND_TEMP_TYPED(temp, wide);
  INSERT_OP(r, uint16_t(left.op_index + 1));
  OP_RECORD& widen = r.operations[left.op_index + 1];
  widen.op_code = OP_MOVE_SE;
  widen.operand1 = destination;
  widen.operand2 = left.operand;
  left.operand = destination;
  ++left.op_index;
}

// The general case: the right value in the second source, the left operand
// in the first, the destination W with the result type.
void BUILD_BINARY_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD right = CURRENT_VALUE(r);
  const uint32_t left_size = TYPE_SIZE(left.operand.type), right_size = TYPE_SIZE(right.type);
  if (IS_SIGNED_TYPE(right.type) && !IS_FLOAT_TYPE(right.type) && right_size < left_size &&
      !IS_FLOAT_TYPE(left.operand.type) && !IS_POINTER_TYPE(left.operand.type)) {
    CONVERT_TYPE(r, SIGNED_TYPE(UNSIGNED_TYPE_OF_SIZE(left_size)), 0, status, false);
    if (status != STATUS_NO_ERROR) return;
    right = CURRENT_VALUE(r);
  }
  if (left_size < TYPE_SIZE(right.type) && IS_SIGNED_TYPE(left.operand.type) && !IS_FLOAT_TYPE(right.type)) {
    WidenSignedLeft(r, left, status);
    if (status != STATUS_NO_ERROR) return;
  }
  if (IS_FLOAT_TYPE(right.type) && !IS_FLOAT_TYPE(left.operand.type) && left.operand.kind != OK_CONST) {
    // An integer left side of a float operation is converted into a
    // temporary; the right value is kept aside meanwhile.
    VALUE_DESCRIPTOR kept;
    SAVE_LEFT_OPERAND(r, kept, status);
    r.operations[NEW_OP(r)].operand1 = left.operand;
    CONVERT_TYPE(r, right.type, 0, status, false);
    SAVE_VALUE_TO_TEMP(r, left, right.type, status);
    if (status != STATUS_NO_ERROR) return;
    r.operations[NEW_OP(r)].operand1 = kept.operand;
  }
  LOAD_INTO_W_SLOT3(r);
  OP_RECORD& o = LAST_OP(r);
  o.op_code = op;
  o.operand2 = left.operand;
  const bool pointer = IS_POINTER_TYPE(left.operand.type) || IS_POINTER_TYPE(o.operand3.type);
  const TYPE_CODE pointer_type = IS_POINTER_TYPE(left.operand.type) ? left.operand.type : o.operand3.type;
  const TYPE_CODE lt = IS_POINTER_TYPE(left.operand.type) ? PointerInt() : left.operand.type;
  const TYPE_CODE rt = IS_POINTER_TYPE(o.operand3.type) ? PointerInt() : o.operand3.type;
  const TYPE_CODE common = COMMON_TYPE(lt, rt);
  const TYPE_CODE result = common == lt ? lt : rt;
  o.operand1 = OPERAND_W_TYPED(result);
  // A result wider than a byte passes through the scratch bytes past the
  // first two, which a program without wider declarations gives away.
  if (TYPE_SIZE(result) > 1) NEED_SCRATCH_FOR_WIDE_VALUES();
  for (OPERAND_RECORD* source : {&o.operand2, &o.operand3}) {
    if (source->kind != OK_CONST || source->type == result || IS_POINTER_TYPE(source->type)) continue;
    // A comparison is decided by value: a constant the result type cannot
    // hold (an unsigned 0x80000000 beside a signed 32-bit value) keeps its
    // own type, so that its range decides the outcome below.
    if (IsComparison(op) && OutsideRange(*source, result)) continue;
    if (IS_FLOAT_TYPE(result))
      source->value = int32_t(ENCODE_FLOAT_CONST(result, uint32_t(source->value), RealOf(*source)));
    else if (IS_FLOAT_TYPE(source->type)) source->value = int32_t(IntegerOf(*source));
    source->type = result;
  }
  if (o.operand2.type == TC_BIT || o.operand3.type == TC_BIT) SIMPLIFY_BIT_OPERAND(r);
  else SIMPLIFY_CONSTANT_OPERAND(r, status);
  if (pointer && !IsComparison(LAST_OP(r).op_code) && (LAST_OP(r).op_code != OP_NOP || IS_CONST_EXPR(r)))
    LAST_OP(r).operand1.type = pointer_type;
}

// Byte i of a 4-byte operand.
OPERAND_RECORD ByteOf(const OPERAND_RECORD& operand, int i) {
  OPERAND_RECORD part = operand;
  part.type = TC_BYTE;
  if (operand.kind == OK_CONST) part.value = int32_t((uint32_t(operand.value) >> (8 * i)) & 0xFF);
  else if (operand.kind == OK_DYN) part.value = operand.value + i;
  else part.offset = int16_t(operand.offset + i);
  return part;
}

// Float == and != compare the four bytes in turn; the first difference
// decides. Operands in W are first kept in temporaries.
void SPLIT_FLOAT_EQUALITY(EXPR_RECORD& r, uint8_t& status) {
  OP_RECORD compare = LAST_OP(r);
  --r.op_count;
  for (OPERAND_RECORD* source : {&compare.operand2, &compare.operand3}) {
    if (source->kind != OK_W) continue;
    const uint8_t temp = ALLOC_TEMP(r, TC_FLOAT, status);
    if (status != STATUS_NO_ERROR) return;
    EMIT_MOVE(r, OPERAND_TEMP_TYPED(temp, TC_FLOAT), *source);
    *source = OPERAND_TEMP_TYPED(temp, TC_FLOAT);
  }
  const bool equal = compare.op_code == OP_EQUAL;
  const uint16_t false_label = NEW_LABEL(), true_label = NEW_LABEL();
  uint16_t next = 0;
  for (int i = 0; i < 4; ++i) {
    EMIT_OP(r, compare.op_code, OPERAND_W(), ByteOf(compare.operand2, i), ByteOf(compare.operand3, i));
    if (next != 0) r.operations[r.op_count].label = next;
    next = i < 3 ? NEW_LABEL() : 0;
    const uint16_t i_test = NEW_OP(r);
    OP_RECORD& test = r.operations[i_test];
    test.op_code = OP_BIT_TEST;
    test.operand1 = OPERAND_NONE();
    test.operand2 = OPERAND_LABEL(i == 3 || !equal ? (i == 3 ? false_label : next) : false_label);
    test.operand3 = OPERAND_LABEL(i == 3 || equal ? (i == 3 ? true_label : next) : true_label);
  }
}

void APPEND_CONDITION_TEST(EXPR_RECORD& r, uint8_t& status) {
  OP_RECORD& o = LAST_OP(r);
  if (IS_FLOAT_TYPE(o.operand2.type) && (o.op_code == OP_LESS || o.op_code == OP_LESS_EQUAL))
    return SET_FIRST_ERROR(status, kOnlyIntegers);
  if (IS_FLOAT_TYPE(o.operand2.type)) return SPLIT_FLOAT_EQUALITY(r, status);
  const bool is_signed = (IS_SIGNED_TYPE(o.operand2.type) && !IS_POINTER_TYPE(o.operand2.type)) ||
                         (IS_SIGNED_TYPE(o.operand3.type) && !IS_POINTER_TYPE(o.operand3.type));
  if (is_signed && o.op_code == OP_LESS) o.op_code = OP_LESS_SIGNED;
  if (is_signed && o.op_code == OP_LESS_EQUAL) o.op_code = OP_LESS_EQUAL_SIGNED;
  for (OPERAND_RECORD* source : {&o.operand2, &o.operand3})
    if (IS_POINTER_TYPE(source->type)) source->type = TC_BYTE_POINTER;
  const uint16_t i = NEW_OP(r);
  OP_RECORD& test = r.operations[i];
  test.op_code = OP_BIT_TEST;
  test.operand1 = OPERAND_NONE();
  test.operand2 = OPERAND_LABEL(NEW_LABEL());
  test.operand3 = OPERAND_LABEL(NEW_LABEL());
}

bool IsPlainBit(const OPERAND_RECORD& o) {
  return o.type == TC_BIT && (o.kind == OK_VAR || o.kind == OK_ADDR || o.kind == OK_DYN);
}

// A test of `bit` on operation `o` with the false and true labels given.
void MakeTest(OP_RECORD& o, OP_CODE op, const OPERAND_RECORD& bit, uint16_t false_label, uint16_t true_label) {
  RESET_OP(o);
  o.op_code = op;
  o.operand1 = bit;
  o.operand2 = OPERAND_LABEL(false_label);
  o.operand3 = OPERAND_LABEL(true_label);
}

// A comparison with a bit on the left: against 0 or 1 (== and !=) the bit
// is tested directly; against another bit == and != compare the two bits
// (BIT COMP), < and <= chain a test of each bit (x < y holds only for
// x 0 and y 1, x <= y fails only for x 1 and y 0). False when neither
// applies.
bool COMPARE_BITS(EXPR_RECORD& r, const VALUE_DESCRIPTOR& left, OP_CODE op) {
  if (!IsComparison(op) || left.kind != VD_PLAIN || !IsPlainBit(left.operand)) return false;
  OP_RECORD& right = LAST_OP(r);
  if (right.op_code != OP_NOP || r.op_count != left.op_index + 1) return false;
  const OPERAND_RECORD value = right.operand1;
  const bool equality = op == OP_EQUAL || op == OP_NOT_EQUAL;
  if (value.kind == OK_CONST && equality) {
    const int64_t c = WIDEN_CONSTANT(value);
    if (c != 0 && c != 1) {
      right.operand1 = OPERAND_CONST(op == OP_NOT_EQUAL ? 1 : 0);
      return true;
    }
    MakeTest(right, (op == OP_EQUAL) == (c == 1) ? OP_BIT_TEST : OP_NOT_BIT_TEST, left.operand, NEW_LABEL(),
             NEW_LABEL());
    return true;
  }
  if (!IsPlainBit(value)) return false;
  if (equality) {
    right.op_code = OP_BIT_COMP;
    right.operand1 = OPERAND_W_TYPED(TC_BIT);
    right.operand2 = left.operand;
    right.operand3 = value;
    const uint16_t false_label = NEW_LABEL(), true_label = NEW_LABEL();
    MakeTest(r.operations[NEW_OP(r)], op == OP_EQUAL ? OP_BIT_TEST : OP_NOT_BIT_TEST, OPERAND_NONE(), false_label,
             true_label);
    return true;
  }
  // > and >= are < and <= with the bits exchanged.
  const bool mirrored = op == OP_GREATER || op == OP_GREATER_EQUAL;
  const OPERAND_RECORD x = mirrored ? value : left.operand, y = mirrored ? left.operand : value;
  const bool or_equal = op == OP_LESS_EQUAL || op == OP_GREATER_EQUAL;
  const uint16_t false_label = NEW_LABEL(), true_label = NEW_LABEL(), second = NEW_LABEL();
  if (or_equal) MakeTest(right, OP_BIT_TEST, x, true_label, second);
  else MakeTest(right, OP_BIT_TEST, x, second, false_label);
  OP_RECORD& last = r.operations[NEW_OP(r)];
  MakeTest(last, OP_BIT_TEST, y, false_label, true_label);
  last.label = second;
  return true;
}

// A left bit the comparison could not take as a bit becomes its 0/1 value
// in a temporary; the right value is kept aside meanwhile.
void LeftBitToValue(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, uint8_t& status) {
  VALUE_DESCRIPTOR right;
  SAVE_LEFT_OPERAND(r, right, status);
  r.operations[NEW_OP(r)].operand1 = left.operand;
  SAVE_LEFT_OPERAND(r, left, status);
  if (status != STATUS_NO_ERROR) return;
  r.operations[NEW_OP(r)].operand1 = right.operand;
}

}  // namespace

void REPLACE_LABEL_IN_EXPR(EXPR_RECORD& r, uint16_t from, uint16_t to, uint16_t first) {
  for (uint16_t i = first; i <= r.op_count; ++i) {
    OP_RECORD& o = r.operations[i];
    for (OPERAND_RECORD* operand : {&o.operand1, &o.operand2, &o.operand3})
      if (operand->kind == OK_LAB && operand->value == from) operand->value = to;
  }
}

void FOLD_INT_CONSTANTS(const OPERAND_RECORD& left, OPERAND_RECORD& right, OP_CODE op, uint8_t& status) {
  const int64_t a = IntegerOf(left), b = IntegerOf(right);
  const TYPE_CODE size_type = TYPE_SIZE(left.type) > TYPE_SIZE(right.type) ? left.type : right.type;
  const uint64_t ua = uint64_t(a), ub = uint64_t(b);
  uint64_t result = 0;
  switch (op) {
    case OP_MUL: result = ua * ub; break;
    case OP_ADD: result = ua + ub; break;
    case OP_SUB: result = ua - ub; break;
    case OP_DIV:
    case OP_MOD:
      if (b == 0) return SET_FIRST_ERROR(status, kDivideByZero);
      if (a == std::numeric_limits<int64_t>::min() && b == -1) result = op == OP_DIV ? ua : 0;
      else result = uint64_t(op == OP_DIV ? a / b : a % b);
      break;
    case OP_SHIFT_RIGHT: result = (b < 0 || b >= 64) ? 0 : ua >> b; break;
    case OP_SHIFT_LEFT: result = (b < 0 || b >= 64) ? 0 : ua << b; break;
    case OP_BIT_AND: result = ua & ub; break;
    case OP_XOR: result = ua ^ ub; break;
    case OP_BIT_OR: result = ua | ub; break;
    case OP_LESS: result = a < b; break;
    case OP_GREATER: result = a > b; break;
    case OP_LESS_EQUAL: result = a <= b; break;
    case OP_GREATER_EQUAL: result = a >= b; break;
    case OP_EQUAL: result = a == b; break;
    case OP_NOT_EQUAL: result = a != b; break;
    default: InternalBop(); return;
  }
  const int64_t value = int64_t(result);
  TYPE_CODE type = CONST_TYPE(value);
  const uint32_t size = TYPE_SIZE(size_type);
  if (TYPE_SIZE(type) <= size) {
    const TYPE_CODE same_size = UNSIGNED_TYPE_OF_SIZE(size);
    type = value < 0 ? SIGNED_TYPE(same_size) : same_size;
  }
  right = OPERAND_CONST_TYPED(int32_t(uint32_t(result)), type);
}

void FOLD_FLOAT_CONSTANTS(const OPERAND_RECORD& left, OPERAND_RECORD& right, OP_CODE op, uint8_t& status) {
  const double a = RealOf(left), b = RealOf(right);
  const TYPE_CODE type = FloatRank(left.type, right.type);
  double result = 0;
  switch (op) {
    case OP_MUL: result = a * b; break;
    case OP_ADD: result = a + b; break;
    case OP_SUB: result = a - b; break;
    case OP_DIV:
      if (b == 0.0) return SET_FIRST_ERROR(status, kDivideByZero);
      result = a / b;
      break;
    case OP_LESS: right = OPERAND_CONST(a < b); return;
    case OP_GREATER: right = OPERAND_CONST(a > b); return;
    case OP_LESS_EQUAL: right = OPERAND_CONST(a <= b); return;
    case OP_GREATER_EQUAL: right = OPERAND_CONST(a >= b); return;
    case OP_EQUAL: right = OPERAND_CONST(a == b); return;
    case OP_NOT_EQUAL: right = OPERAND_CONST(a != b); return;
    default: InternalBop(); return;
  }
  right = OPERAND_CONST_TYPED(int32_t(ENCODE_FLOAT_CONST(type, 0, result)), type);
}

namespace {

TYPE_CODE FixedType(unsigned decimals, TYPE_CODE base) { return TYPE_CODE(kFixedFlag | decimals << 10 | base); }

// Converts a fixed-point or plain value in the record to fixed type t.
void ToFixed(EXPR_RECORD& r, TYPE_CODE t, uint8_t& status) { CONVERT_TYPE(r, t, 0, status, false); }

// Fixed-point operands: both are brought to one working type with the
// larger base and the larger number of decimals, and operated on as their
// base integers. The result's type: the working type, 2d decimals for a
// product, none for a quotient. Returns the type to give the result (0 when
// no fixed point is involved).
TYPE_CODE FIXED_POINT_PREPARE(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  const TYPE_CODE lt = left.operand.type, rt = CURRENT_VALUE(r).type;
  if (!IS_FIXED_TYPE(lt) && !IS_FIXED_TYPE(rt)) return 0;
  if ((!IS_FIXED_TYPE(lt) && IS_SYMBOL_INDEX(lt)) || (!IS_FIXED_TYPE(rt) && IS_SYMBOL_INDEX(rt)) || op == OP_MOD ||
      op == OP_SHIFT_LEFT || op == OP_SHIFT_RIGHT || op == OP_BIT_AND || op == OP_XOR || op == OP_BIT_OR) {
    SET_FIRST_ERROR(status, kOnlyIntegers);
    return 0;
  }
  const bool right_fixed = IS_FIXED_TYPE(rt);
  const OPERAND_RECORD& other = right_fixed ? left.operand : CURRENT_VALUE(r);
  if ((op == OP_MUL || op == OP_DIV) && other.kind == OK_CONST && !IS_FLOAT_TYPE(other.type) &&
      (!IS_FIXED_TYPE(lt) || !right_fixed)) {
    const TYPE_CODE fixed = right_fixed ? rt : lt;
    if (right_fixed) LAST_OP(r).operand1.type = FIXED_BASE_TYPE(fixed);
    else left.operand.type = FIXED_BASE_TYPE(fixed);
    return fixed;
  }
  auto base_of = [](TYPE_CODE t) {
    if (IS_FIXED_TYPE(t)) return FIXED_BASE_TYPE(t);
    return IS_FLOAT_TYPE(t) ? TYPE_CODE(TC_BYTE) : t;
  };
  const TYPE_CODE base = TYPE_SIZE(base_of(lt)) >= TYPE_SIZE(base_of(rt)) ? base_of(lt) : base_of(rt);
  const unsigned decimals =
      std::max(IS_FIXED_TYPE(lt) ? FIXED_DECIMALS(lt) : 0u, IS_FIXED_TYPE(rt) ? FIXED_DECIMALS(rt) : 0u);
  const TYPE_CODE working = FixedType(decimals, base);
  if (rt != working) ToFixed(r, working, status);
  if (status != STATUS_NO_ERROR) return 0;
  if (lt != working) {
    // The right value is kept aside while the left one is converted.
    VALUE_DESCRIPTOR right;
    SAVE_LEFT_OPERAND(r, right, status);
    r.operations[NEW_OP(r)].operand1 = left.operand;
    ToFixed(r, working, status);
    SAVE_LEFT_OPERAND(r, left, status);
    r.operations[NEW_OP(r)].operand1 = right.operand;
    if (status != STATUS_NO_ERROR) return 0;
  }
  left.operand.type = base;
  LAST_OP(r).operand1.type = base;
  if (op == OP_MUL) return FixedType(2 * decimals, base);
  if (op == OP_DIV) return FixedType(0, base);
  return working;
}

}  // namespace

namespace {

// A 16-bit call result left in scratch bytes 1 and 2 moves to W (its high
// byte to scratch 3) before the next call can overwrite it.
void MoveOutCallResult(EXPR_RECORD& r) {
  OP_RECORD& last = LAST_OP(r);
  const OPERAND_RECORD v = last.operand1;
  if (last.op_code != OP_NOP || v.kind != OK_ADDR || v.value != SCRATCH_ADDRESS_0 + 1 || TYPE_SIZE(v.type) != 2) return;
  RESET_OP(last);
  last.op_code = OP_MOVE;
  last.operand1 = OPERAND_ADDR(SCRATCH_ADDRESS_0 + 3);
  last.operand2 = OPERAND_ADDR(SCRATCH_ADDRESS_0 + 2);
  EMIT_MOVE(r, OPERAND_W_TYPED(v.type), v);
  NEW_OP_ON_RESULT(r);
}


// (x & c1) & c2 of an integer variable x: x & (c1 & c2), one operation
// (likewise | and ^), so that the joined constant is seen as a whole
// (x & 0 is 0). The inner operation kept its result in a temporary only
// for this one, and x is read once either way. The left operand becomes x.
void JoinConstantOperands(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op) {
  if (op != OP_BIT_AND && op != OP_BIT_OR && op != OP_XOR) return;
  if (left.kind != VD_TEMP || left.op_index == 0 || left.op_index + 1 != r.op_count) return;
  if (r.pending_pointer_op >= left.op_index) return;
  const OP_RECORD& inner = r.operations[left.op_index];
  const OPERAND_RECORD right = LAST_OP(r).operand1;
  const TYPE_CODE type = left.operand.type;
  if (type < TC_BYTE || type > TC_SDWORD) return;
  if (LAST_OP(r).op_code != OP_NOP || LAST_OP(r).label != 0 || right.kind != OK_CONST || IS_FLOAT_TYPE(right.type) ||
      OutsideRange(right, type))
    return;
  if (inner.op_code != op || inner.label != 0 || inner.operand1.kind != OK_DYN ||
      inner.operand1.value != left.operand.value || inner.operand1.type != type)
    return;
  const bool constant_first = inner.operand2.kind == OK_CONST;
  const OPERAND_RECORD x = constant_first ? inner.operand3 : inner.operand2;
  const OPERAND_RECORD c = constant_first ? inner.operand2 : inner.operand3;
  if (x.kind != OK_VAR || x.bit != 0 || x.type != type || c.kind != OK_CONST || c.type != type) return;
  const int64_t a = WIDEN_CONSTANT(c), b = WIDEN_CONSTANT(right);
  const int64_t joined = op == OP_BIT_AND ? (a & b) : op == OP_BIT_OR ? (a | b) : (a ^ b);
  FREE_TEMP(r, left.operand.value, type);
  REMOVE_OP(r, left.op_index);
  LAST_OP(r).operand1 = OPERAND_CONST_TYPED(CUT_CONSTANT(joined, type), type);
  left = VALUE_DESCRIPTOR{};
  left.operand = x;
  left.op_index = uint16_t(r.op_count - 1);
}

}  // namespace

void GEN_BINARY_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (r.op_count == 0) return SET_FIRST_ERROR(status, kExpectingNumeric);
  JoinConstantOperands(r, left, op);
  if (FOLD_KNOWN_OPERANDS(r, left, op)) return;
  const TYPE_CODE fixed_result = FIXED_POINT_PREPARE(r, left, op, status);
  if (status != STATUS_NO_ERROR) return;
  if (fixed_result != 0) {
    GEN_BINARY_OP(r, left, op, status);
    // FIXED_POINT_FINISH: the result carries the fixed-point type.
    if (status == STATUS_NO_ERROR && !IS_TEST_OP(LAST_OP(r).op_code)) LAST_OP(r).operand1.type = fixed_result;
    return;
  }
  MoveOutCallResult(r);
  OPERAND_RECORD& right_value = LAST_OP(r).operand1;
  if (op == OP_SHIFT_RIGHT || op == OP_SHIFT_LEFT) {
    // A negative constant shifted left by a constant folds as the shift of
    // its full value ((-5) << 1 is -10, not 0x1F6).
    const bool folded_left_shift =
        op == OP_SHIFT_LEFT && IS_CONST_EXPR(r) && left.kind == VD_PLAIN && left.operand.kind == OK_CONST;
    for (OPERAND_RECORD* o : {&left.operand, &right_value})
      if (IS_SIGNED_TYPE(o->type) && !IS_FLOAT_TYPE(o->type) && !IS_POINTER_TYPE(o->type) &&
          !(folded_left_shift && o == &left.operand))
        o->type = UNSIGNED_TYPE(o->type);
  }
  if (LAST_OP(r).op_code == OP_NOP && right_value.kind == OK_FUNCT) return SET_FIRST_ERROR(status, kExpectingOpenParen);
  if (IsStructOperand(left.operand) || (LAST_OP(r).op_code == OP_NOP && IsStructOperand(right_value)))
    return SET_FIRST_ERROR(status, kFieldNameRequired);
  if (IS_CONST_EXPR(r) && left.kind == VD_PLAIN && left.operand.kind == OK_CONST) {
    const bool is_float = IS_FLOAT_TYPE(left.operand.type) || IS_FLOAT_TYPE(right_value.type);
    if (is_float && IsFloatFoldable(op)) FOLD_FLOAT_CONSTANTS(left.operand, right_value, op, status);
    else FOLD_INT_CONSTANTS(left.operand, right_value, op, status);
    return;
  }
  if (IS_CONST_EXPR(r) && left.kind == VD_PLAIN && left.operand.kind == OK_VAR_ADDRESS &&
      (op == OP_ADD || op == OP_SUB)) {
    const uint32_t c = uint32_t(right_value.value) & 0xFFFF;
    OPERAND_RECORD address = left.operand;
    address.offset = int16_t(uint16_t(uint32_t(uint16_t(address.offset)) + (op == OP_ADD ? c : 0x10000 - c)));
    right_value = address;
    return;
  }
  if (COMPARE_BITS(r, left, op)) return;
  if (left.kind == VD_PLAIN && IsPlainBit(left.operand) && IsComparison(op)) LeftBitToValue(r, left, status);
  BUILD_BINARY_OP(r, left, op, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD& o = LAST_OP(r);
  if (o.op_code == OP_GREATER || o.op_code == OP_GREATER_EQUAL) {
    std::swap(o.operand2, o.operand3);
    o.op_code = o.op_code == OP_GREATER ? OP_LESS : OP_LESS_EQUAL;
  }
  if (o.op_code == OP_NOP) return;
  const OP_CODE built = o.op_code;
  if (IS_FLOAT_TYPE(o.operand1.type) || IS_FLOAT_TYPE(o.operand2.type)) {
    if (!IsFloatFoldable(built)) return SET_FIRST_ERROR(status, kOnlyIntegers);
    Builtins().GEN_FLOAT_OPERATION(r, status);
  } else if (built == OP_MUL || built == OP_DIV || built == OP_MOD) {
    Builtins().GEN_INT_MULDIV(r, status);
  }
  if (status != STATUS_NO_ERROR) return;
  if (IsComparison(LAST_OP(r).op_code)) {
    if (FOLD_KNOWN_COMPARISON(r)) return;
    return APPEND_CONDITION_TEST(r, status);
  }
  if (LAST_OP(r).op_code != OP_NOP && LAST_OP(r).op_code != OP_BIT_COMP) NEW_OP_ON_RESULT(r);
}

TYPE_CODE DECAYED_TYPE(const OPERAND_RECORD& operand) {
  TYPE_CODE t = operand.type;
  if (!IS_POINTER_TYPE(t) && IS_SYMBOL_INDEX(t) && IS_ARRAY_TYPE(t)) t = POINTER_TO(ELEMENT_TYPE(t));
  return t;
}

namespace {

uint32_t ElementSize(const OPERAND_RECORD& operand) {
  if (operand.kind != OK_CONST && operand.kind != OK_VAR && operand.kind != OK_DYN && operand.kind != OK_VAR_ADDRESS &&
      operand.kind != OK_W)
    return 0;
  const TYPE_CODE t = DECAYED_TYPE(operand);
  if (!IS_POINTER_TYPE(t)) return 0;
  return (TYPE_BITS(POINTED_TYPE(t)) + 7) / 8;
}

}  // namespace

namespace {

// Elements above 2048 bits are scaled by the widening multiply, whose
// product is 16 bits.
constexpr uint32_t kLargeElementBytes = 256;

// The current value (an integer) multiplied by an element size.
void ScaleIndex(EXPR_RECORD& r, uint32_t size, uint8_t& status) {
  if (size <= kLargeElementBytes) {
    VALUE_DESCRIPTOR index;
    SAVE_LEFT_OPERAND(r, index, status);
    PUSH_CONST(r, int32_t(size), size > 255 ? TC_WORD : TC_BYTE);
    return GEN_BINARY_OP(r, index, OP_MUL, status);
  }
  if (IS_CONST_EXPR(r)) {
    OPERAND_RECORD& c = LAST_OP(r).operand1;
    c = OPERAND_CONST_TYPED(int32_t(uint32_t(WIDEN_CONSTANT(c)) * size), TC_WORD);
    return;
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD index = CURRENT_VALUE(r);
  --r.op_count;
  const OPERAND_RECORD arguments[2] = {index, OPERAND_CONST_WORD(int32_t(size))};
  Builtins().GEN_WIDENING_MULTIPLY(r, arguments, 2, 0);
  if (r.op_count != 0) LAST_OP(r).operand1.type = TC_WORD;
}

}  // namespace

void GEN_ADDITIVE_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  const uint32_t left_size = ElementSize(left.operand);
  const uint32_t right_size = ElementSize(LAST_OP(r).op_code == OP_NOP ? LAST_OP(r).operand1 : OPERAND_RECORD{});
  if (left_size != 0) left.operand.type = DECAYED_TYPE(left.operand);
  if (right_size != 0) LAST_OP(r).operand1.type = DECAYED_TYPE(LAST_OP(r).operand1);
  if (left_size > 1 && right_size == 0) {
    ScaleIndex(r, left_size, status);
  } else if (right_size > 1 && left_size == 0) {
    // The index stands on the left: the pointer is kept aside while it is
    // scaled.
    VALUE_DESCRIPTOR pointer;
    SAVE_LEFT_OPERAND(r, pointer, status);
    r.operations[NEW_OP(r)].operand1 = left.operand;
    ScaleIndex(r, right_size, status);
    SAVE_LEFT_OPERAND(r, left, status);
    if (status != STATUS_NO_ERROR) return;
    r.operations[NEW_OP(r)].operand1 = pointer.operand;
  }
  GEN_BINARY_OP(r, left, op, status);
  if (status != STATUS_NO_ERROR) return;
  if (op == OP_SUB && left_size > 1 && left_size == right_size) {
    const TYPE_CODE t = POINTER_INT_TYPE();
    LAST_OP(r).operand1.type = t;
    VALUE_DESCRIPTOR difference;
    SAVE_LEFT_OPERAND(r, difference, status);
    PUSH_CONST(r, int32_t(left_size), TC_BYTE);
    GEN_BINARY_OP(r, difference, OP_DIV, status);
    if (status == STATUS_NO_ERROR) LAST_OP(r).operand1.type = t;
  }
}

void REMOVE_TEST_CHAIN(EXPR_RECORD& r, uint16_t test) {
  if (test == 0 || test > r.op_count) return;
  OP_RECORD& t = r.operations[test];
  if (!IS_TEST_OP(t.op_code)) return;
  const int32_t f = t.operand2.value, tr = t.operand3.value;
  // The operation before goes with the test only when it made what the test
  // reads: the flags (or STATUS.Z) of a comparison or an OR into W. A test
  // of a bit of its own follows whatever the operand before it left.
  const bool reads_flags =
      t.operand1.kind == OK_NONE || (t.operand1.kind == OK_ADDR && t.operand1.value == ADDR_STATUS);
  // A removed operation keeps its label: jumps from before it (the end of
  // a ?: arm) still land there.
  RESET_OP(t);
  if (test > 1 && reads_flags) {
    OP_RECORD& before = r.operations[test - 1];
    const bool feeds_test =
        IsComparison(before.op_code) || before.op_code == OP_BIT_COMP || before.op_code == OP_BIT_OR;
    if (feeds_test && before.operand1.kind == OK_W) RESET_OP(before);
  }
  for (uint16_t i = 1; i <= r.op_count; ++i) {
    const OP_RECORD& o = r.operations[i];
    if (IS_TEST_OP(o.op_code) && ((o.operand2.kind == OK_LAB && (o.operand2.value == f || o.operand2.value == tr)) ||
                                  (o.operand3.kind == OK_LAB && (o.operand3.value == f || o.operand3.value == tr))))
      REMOVE_TEST_CHAIN(r, i);
  }
  while (r.op_count > 0) {
    const OP_RECORD& last = r.operations[r.op_count];
    if (last.op_code != OP_NOP || last.label != 0 || last.operand1.kind != OK_NONE) break;
    --r.op_count;
  }
}

namespace {

// Moves the test at `position` to the end of the record.
void MoveTestToEnd(EXPR_RECORD& r, uint16_t position) {
  const OP_RECORD test = r.operations[position];
  r.operations[position] = OP_RECORD{};
  r.operations[NEW_OP(r)] = test;
}

// The label `label` on the first operation of the right side (one after
// the left test), with a blank operation inserted when it carries one.
void LabelRightSide(EXPR_RECORD& r, uint16_t left_test, uint16_t label) {
  uint16_t first = uint16_t(left_test + 1);
  if (first > r.op_count || r.operations[first].label != 0) INSERT_OP(r, first);
  r.operations[first].label = label;
}

// Whether the right operand of && or || does more than give its value:
// operations before its last (a step, a call) that must run when the left
// leaves the right to be evaluated, whatever the value.
bool RightHasOperations(const EXPR_RECORD& r, const VALUE_DESCRIPTOR& left) {
  const uint16_t first = uint16_t((left.kind == VD_PLAIN ? left.op_index : left.position) + 1);
  for (uint16_t i = first; i < r.op_count; ++i) {
    const OP_RECORD& o = r.operations[i];
    if (o.op_code != OP_NOP || o.label != 0 || o.operand1.kind != OK_NONE) return true;
  }
  return false;
}

// Whether the test at `position` is a chain of its own: no other test
// jumps to its labels (a left operand of && or || has none inside it).
bool SingleTest(const EXPR_RECORD& r, uint16_t position) {
  const OP_RECORD& t = r.operations[position];
  for (uint16_t i = 1; i <= r.op_count; ++i) {
    const OP_RECORD& o = r.operations[i];
    if (i == position || !IS_TEST_OP(o.op_code)) continue;
    for (const OPERAND_RECORD* label : {&o.operand2, &o.operand3})
      if (label->kind == OK_LAB && (label->value == t.operand2.value || label->value == t.operand3.value)) return false;
  }
  return true;
}

// A constant right operand that must stay a run-time test: its truth value
// in W, tested, so that its operations run only where the left lets them.
void ConstantToTest(EXPR_RECORD& r, uint8_t& status) {
  LAST_OP(r).operand1 = OPERAND_CONST(CURRENT_VALUE(r).value != 0 ? 1 : 0);
  LOAD_INTO_W(r);
  EXPR_TO_CONDITION(r, status);
}

}  // namespace

void COMBINE_LOGICAL(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (op != OP_LOG_OR && op != OP_LOG_AND) {
    SET_ERROR_DETAIL("BINREL");
    return SET_FIRST_ERROR(status, kInternalError);
  }
  const bool is_or = op == OP_LOG_OR;
  const bool left_const = left.kind == VD_PLAIN;
  if (!IS_CONST_EXPR(r)) EXPR_TO_CONDITION(r, status);
  if (status != STATUS_NO_ERROR) return;
  // A constant right operand is folded only where that drops nothing that
  // must run: no operations of its own, and a left test without others
  // inside it when the constant decides.
  if (IS_CONST_EXPR(r) && !left_const &&
      (RightHasOperations(r, left) ||
       ((CURRENT_VALUE(r).value != 0) == is_or && !SingleTest(r, uint16_t(left.position)))))
    ConstantToTest(r, status);
  if (status != STATUS_NO_ERROR) return;
  const bool right_const = IS_CONST_EXPR(r);
  const int32_t right_value = right_const ? CURRENT_VALUE(r).value : 0;
  if (left_const && right_const) {
    const bool a = left.operand.value != 0, b = right_value != 0;
    LAST_OP(r).operand1 = OPERAND_CONST(is_or ? (a || b) : (a && b));
    return;
  }
  const bool deciding_left = left_const && ((left.operand.value != 0) == is_or);
  const bool deciding_right = right_const && ((right_value != 0) == is_or);
  if (deciding_left || deciding_right) {
    TRUNCATE_EXPR(r, left_const ? left.op_index : uint16_t(left.position));
    if (!left_const) REMOVE_TEST_CHAIN(r, left.position);
    PUSH_CONST(r, is_or ? 1 : 0, TC_BYTE);
    return;
  }
  if (left_const) return;  // the right test alone decides
  if (right_const) {
    --r.op_count;
    while (r.op_count > left.position && r.operations[r.op_count].op_code == OP_NOP &&
           r.operations[r.op_count].label == 0)
      --r.op_count;
    if (r.op_count != left.position) MoveTestToEnd(r, left.position);
    return;
  }
  const OP_RECORD left_test = r.operations[left.position];
  const OP_RECORD right_test = LAST_OP(r);
  const uint16_t lf = uint16_t(left_test.operand2.value), lt = uint16_t(left_test.operand3.value);
  const uint16_t rf = uint16_t(right_test.operand2.value), rt = uint16_t(right_test.operand3.value);
  if (is_or) {
    REPLACE_LABEL_IN_EXPR(r, rt, lt, uint16_t(left.position + 1));
    LabelRightSide(r, left.position, lf);
  } else {
    REPLACE_LABEL_IN_EXPR(r, rf, lf, uint16_t(left.position + 1));
    LabelRightSide(r, left.position, lt);
  }
}

}  // namespace lusk::expr
