// The precedence levels of the expression parser, from the comma operator
// down to primary expressions.
#include "expr/kx_expr_parse.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "optimize/kx_const_cond.h"
#include "shape/kx_gen_indirect.h"

namespace lusk::expr {

ParseState& S() {
  static ParseState state;
  return state;
}

uint8_t Advance(uint8_t& status) {
  uint8_t code, token_status = STATUS_NO_ERROR;
  uint32_t value;
  ADVANCE_TOKEN(code, value, token_status);
  if (token_status != STATUS_NO_ERROR) SET_FIRST_ERROR(status, token_status);
  return code;
}

void Warn(uint8_t code, int mode) { REPORT_DIAGNOSTIC(code, mode); }

void PUSH_CONST(EXPR_RECORD& r, int32_t value, TYPE_CODE type) {
  r.operations[NEW_OP(r)].operand1 = OPERAND_CONST_TYPED(value, type);
}

namespace {

struct BinaryRow {
  uint8_t token;
  OP_CODE op;
};

using Level = void (*)(EXPR_RECORD&, uint8_t&);

const BinaryRow* FindRow(const BinaryRow* rows, size_t count, uint8_t token) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].token == token) return &rows[i];
  return nullptr;
}

enum class Check { None, Both, Bitwise };

// The left operand of a comparison: a plain bit stays a bit, so that two
// bits are compared as bits; anything else as any left operand.
void SaveComparedLeft(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, uint8_t& status) {
  const OP_RECORD& last = LAST_OP(r);
  const OPERAND_KIND k = last.operand1.kind;
  if (last.op_code == OP_NOP && last.label == 0 && last.operand1.type == TC_BIT &&
      (k == OK_VAR || k == OK_ADDR || k == OK_DYN)) {
    left = VALUE_DESCRIPTOR{};
    left.operand = last.operand1;
    --r.op_count;
    left.op_index = r.op_count;
    return;
  }
  SAVE_LEFT_OPERAND(r, left, status);
}

// One left-associative level: operand, then operator and operand while the
// current token is one of the level's operators.
template <size_t N>
void LeftAssociative(EXPR_RECORD& r, uint8_t& status, const BinaryRow (&rows)[N], Level next, Check check,
                     bool bitwise_flag, bool shift_flag) {
  next(r, status);
  while (status == STATUS_NO_ERROR) {
    const BinaryRow* row = FindRow(rows, N, Tok());
    if (!row) return;
    if (check == Check::Both && (S().bitwise_seen || S().shift_seen)) {
      Warn(kPrecedenceUnclear, kPosTokenColumnsOne);
      S().bitwise_seen = S().shift_seen = false;
    } else if (check == Check::Bitwise && S().bitwise_seen) {
      Warn(kPrecedenceUnclear, kPosTokenColumnsOne);
      S().bitwise_seen = false;
    }
    VALUE_DESCRIPTOR left;
    if (check == Check::Bitwise) SaveComparedLeft(r, left, status);
    else SAVE_LEFT_OPERAND(r, left, status);
    Advance(status);
    if (bitwise_flag) S().bitwise_seen = true;
    if (shift_flag) S().shift_seen = true;
    next(r, status);
    // The flag covers this operator's right operand only: an operator met
    // after it (`a[x & 7] + 1`, `x & 1 || y + 1`) works on the finished
    // result, which nobody misreads.
    if (bitwise_flag) S().bitwise_seen = false;
    if (shift_flag) S().shift_seen = false;
    if (status != STATUS_NO_ERROR) return;
    GEN_BINARY_OP(r, left, row->op, status);
  }
}

constexpr BinaryRow kBitOr[] = {{kOpBar, OP_BIT_OR}};
constexpr BinaryRow kBitXor[] = {{kOpCaret, OP_XOR}};
constexpr BinaryRow kBitAnd[] = {{kOpAmp, OP_BIT_AND}};
constexpr BinaryRow kRelational[] = {
    {kOpLess, OP_LESS}, {kOpGreater, OP_GREATER}, {kOpLessEqual, OP_LESS_EQUAL}, {kOpGreaterEqual, OP_GREATER_EQUAL}};
constexpr BinaryRow kMultiplicative[] = {{kOpSlash, OP_DIV}, {kOpStar, OP_MUL}, {kOpPercent, OP_MOD}};

bool IsStringLiteral(const EXPR_RECORD& r) {
  return r.op_count != 0 && r.operations[r.op_count].op_code == OP_NOP &&
         r.operations[r.op_count].operand1.kind == OK_STR;
}

// "a" == "b": the two ROM strings compared at compile time.
void CompareStrings(EXPR_RECORD& r, OP_CODE op, uint8_t& status) {
  const OPERAND_RECORD left = CURRENT_VALUE(r);
  --r.op_count;
  Advance(status);
  PARSE_RELATIONAL(r, status);
  if (status != STATUS_NO_ERROR) return;
  if (!IsStringLiteral(r)) return SET_FIRST_ERROR(status, kNotConstant);
  const OPERAND_RECORD right = CURRENT_VALUE(r);
  --r.op_count;
  const STRING_CONST_TABLE* a = FIND_STRING_CONST_TABLE(uint16_t(left.value));
  const STRING_CONST_TABLE* b = FIND_STRING_CONST_TABLE(uint16_t(right.value));
  bool equal = a && b;
  for (size_t i = 0; equal; ++i) {
    const size_t ia = size_t(left.offset) + i, ib = size_t(right.offset) + i;
    const char ca = ia < a->bytes.size() ? a->bytes[ia] : 0, cb = ib < b->bytes.size() ? b->bytes[ib] : 0;
    if (ca != cb) equal = false;
    if (ca == 0 || cb == 0) break;
  }
  PUSH_CONST(r, (equal == (op == OP_EQUAL)) ? 1 : 0, TC_BYTE);
}

// The shortcut of || and &&: the left constant decides, the right operand
// is parsed and checked and its operations dropped. The result is a truth
// value: 1 for a || whose left constant is not 0 (3 || x is 1, not 3).
bool ShortCut(EXPR_RECORD& r, OP_CODE op, Level next, uint8_t& status) {
  if (!IS_CONST_EXPR(r)) return false;
  const int32_t value = CURRENT_VALUE(r).value;
  if ((op == OP_LOG_OR) != (value != 0)) return false;
  const uint16_t mark = r.op_count;
  const bool skipping = S().skipping;
  if (op == OP_LOG_AND) S().skipping = true;
  Advance(status);
  next(r, status);
  S().skipping = skipping;
  TRUNCATE_EXPR(r, mark);
  if (op == OP_LOG_OR) LAST_OP(r).operand1 = OPERAND_CONST_TYPED(1, TC_BYTE);
  return true;
}

void Logical(EXPR_RECORD& r, uint8_t& status, uint8_t token, OP_CODE op, Level next) {
  next(r, status);
  while (status == STATUS_NO_ERROR && Tok() == token) {
    DECIDE_KNOWN_TRUTH(r);
    if (ShortCut(r, op, next, status)) continue;
    VALUE_DESCRIPTOR left;
    SAVE_CONDITION_OPERAND(r, left, status);
    if (status != STATUS_NO_ERROR) return;
    NEW_OP(r);
    Advance(status);
    next(r, status);
    if (status != STATUS_NO_ERROR) return;
    DECIDE_KNOWN_TRUTH(r);
    COMBINE_LOGICAL(r, left, op, status);
  }
}

// One arm of a run-time ?: : a value of type t in W, its first operation
// carrying `label`.
void ConditionalArm(EXPR_RECORD& r, uint16_t first, TYPE_CODE t, uint16_t label, uint8_t& status) {
  if (TYPE_SIZE(t) > 1) NEED_SCRATCH_FOR_WIDE_VALUES();  // the value passes through the scratch bytes
  EXPR_TO_VALUE(r, status);
  CONVERT_TYPE(r, t, 0, status, false);
  if (status != STATUS_NO_ERROR) return;
  LOAD_INTO_W(r);
  r.operations[r.op_count].operand1.type = t;
  if (first <= r.op_count) {
    if (r.operations[first].label != 0) {
      INSERT_OP(r, first);
    }
    r.operations[first].label = label;
  }
}

bool IsIntegerArm(TYPE_CODE arm) {
  int64_t max, min;
  return !IS_POINTER_TYPE(arm) && TYPE_VALUE_RANGE(arm, max, min);
}

// The type a run-time ?: gives an arm of type `arm`: an integer arm keeps
// its own (a bit becomes a byte), anything else takes the type of the
// context.
TYPE_CODE ArmType(TYPE_CODE arm, TYPE_CODE context) {
  if (!IsIntegerArm(arm)) return context;
  return arm < TC_BYTE ? TYPE_CODE(TC_BYTE) : arm;
}

// The type of a run-time ?: : the common type of its integer arms, as in
// any other operation of the two; the context's beside any other arm.
TYPE_CODE ConditionalType(TYPE_CODE first, TYPE_CODE second, TYPE_CODE context) {
  if (!IsIntegerArm(first) || !IsIntegerArm(second)) return context;
  return COMMON_TYPE(ArmType(first, context), ArmType(second, context));
}

// The value of the arm just parsed, and its type.
TYPE_CODE ArmValueType(EXPR_RECORD& r, uint8_t& status) {
  EXPR_TO_VALUE(r, status);
  return CURRENT_VALUE(r).type;
}

// The arm a decided ?: keeps, converted as the run-time form converts it:
// the first arm to its own arm type, then to the common type of both.
void RunTimeArmType(EXPR_RECORD& r, bool first_taken, TYPE_CODE first_value, TYPE_CODE second_value,
                    TYPE_CODE context, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (first_taken) CONVERT_TYPE(r, ArmType(first_value, context), 0, status, false);
  if (status != STATUS_NO_ERROR) return;
  CONVERT_TYPE(r, ConditionalType(first_value, second_value, context), 0, status, false);
}

}  // namespace

void KEEP_SHIFT_COUNT(EXPR_RECORD& r, uint8_t& status) {
  if (IS_TEST_OP(LAST_OP(r).op_code)) return;
  const OPERAND_RECORD count = CURRENT_VALUE(r);
  const bool in_scratch = count.kind == OK_W || (count.kind == OK_ADDR && count.value >= SCRATCH_ADDRESS_0 &&
                                                 count.value < SCRATCH_ADDRESS_0 + 4);
  if (in_scratch && TYPE_SIZE(count.type) > 1) MOVE_RESULT_TO_TEMP(r, count.type, status);
}

void PARSE_COMMA_EXPRESSION(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  uint16_t mark = r.op_count;
  PARSE_ASSIGNMENT(r, status);
  while (status == STATUS_NO_ERROR && Tok() == kOpComma && r.op_count != mark) {
    S().assignment_seen = false;
    if (IS_TEST_OP(LAST_OP(r).op_code)) EXPR_TO_VALUE(r, status);
    Advance(status);
    mark = r.op_count;
    PARSE_ASSIGNMENT(r, status);
    if (status == STATUS_NO_ERROR && r.op_count == mark) SET_FIRST_ERROR(status, kExpectingNumeric);
  }
}

void PARSE_CONDITIONAL(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  const uint32_t decided_before = KNOWN_DECISIONS();
  PARSE_LOGICAL_OR(r, status);
  if (status != STATUS_NO_ERROR || Tok() != kOpQuestion) return;
  DECIDE_KNOWN_TRUTH(r);
  // A condition decided by carried values stands for a run-time test: the
  // arm taken gets the type the run-time form would give it.
  const bool decided = KNOWN_DECISIONS() != decided_before && IS_CONST_EXPR(r);
  if (S().target_type < TC_BYTE) S().target_type = TC_BYTE;
  const TYPE_CODE context = S().target_type;
  VALUE_DESCRIPTOR condition;
  SAVE_CONDITION_OPERAND(r, condition, status);
  if (status != STATUS_NO_ERROR) return;
  const uint16_t first_arm = NEW_OP(r);
  Advance(status);
  ++S().open_arms;
  PARSE_CONDITIONAL(r, status);
  --S().open_arms;
  if (status != STATUS_NO_ERROR) return;
  if (condition.kind == VD_PLAIN) {
    const bool take_first = condition.operand.value != 0;
    const TYPE_CODE first_value = decided ? ArmValueType(r, status) : TYPE_CODE(0);
    if (!take_first) TRUNCATE_EXPR(r, first_arm - 1);
    const uint16_t second_arm = r.op_count;
    if (Tok() != kOpColon) return SET_FIRST_ERROR(status, kExpectingColon);
    Advance(status);
    PARSE_CONDITIONAL(r, status);
    const TYPE_CODE second_value = decided ? ArmValueType(r, status) : TYPE_CODE(0);
    if (take_first) TRUNCATE_EXPR(r, second_arm);
    if (decided) RunTimeArmType(r, take_first, first_value, second_value, context, status);
    return;
  }
  // The arms give the type, not the context: the first arm keeps its own
  // and, where the second's makes the common type wider, is converted on
  // its way to the end.
  const OP_RECORD test = r.operations[condition.position];
  const TYPE_CODE first_value = ArmValueType(r, status), first_type = ArmType(first_value, context);
  ConditionalArm(r, first_arm, first_type, uint16_t(test.operand3.value), status);
  if (status != STATUS_NO_ERROR) return;
  const uint16_t first_end = NEW_LABEL();
  EMIT_OP(r, OP_GOTO, OPERAND_LABEL(first_end), OPERAND_NONE(), OPERAND_NONE());
  if (Tok() != kOpColon) return SET_FIRST_ERROR(status, kExpectingColon);
  Advance(status);
  const uint16_t second_arm = uint16_t(r.op_count + 1);
  PARSE_CONDITIONAL(r, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE t = ConditionalType(first_value, ArmValueType(r, status), context);
  ConditionalArm(r, second_arm, t, uint16_t(test.operand2.value), status);
  if (status != STATUS_NO_ERROR) return;
  if (TYPE_SIZE(t) != TYPE_SIZE(first_type)) {
    const uint16_t end = NEW_LABEL();
    EMIT_OP(r, OP_GOTO, OPERAND_LABEL(end), OPERAND_NONE(), OPERAND_NONE());
    EMIT_RESULT_IN_W(r, first_type);
    SET_OP_LABEL(r, first_end);
    CONVERT_TYPE(r, t, 0, status, false);
    if (LAST_OP(r).op_code != OP_NOP) LOAD_INTO_W(r);
    EMIT_RESULT_IN_W(r, t);
    SET_OP_LABEL(r, end);
    return;
  }
  EMIT_RESULT_IN_W(r, t);
  SET_OP_LABEL(r, first_end);
}

void PARSE_LOGICAL_OR(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  Logical(r, status, kOpLogOr, OP_LOG_OR, PARSE_LOGICAL_AND);
}

void PARSE_LOGICAL_AND(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  Logical(r, status, kOpLogAnd, OP_LOG_AND, PARSE_BIT_OR);
}

void PARSE_BIT_OR(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  LeftAssociative(r, status, kBitOr, PARSE_BIT_XOR, Check::None, true, false);
}

void PARSE_BIT_XOR(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  LeftAssociative(r, status, kBitXor, PARSE_BIT_AND, Check::None, true, false);
}

void PARSE_BIT_AND(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  LeftAssociative(r, status, kBitAnd, PARSE_EQUALITY, Check::None, true, false);
}

namespace {

// A function's name compared with == or != stands for its address, the
// value a function pointer to it holds.
void FunctionNameAsAddress(EXPR_RECORD& r, uint8_t& status) {
  if (status == STATUS_NO_ERROR && r.op_count != 0 && LAST_OP(r).op_code == OP_NOP &&
      LAST_OP(r).operand1.kind == OK_FUNCT)
    CONVERT_TYPE(r, ROM_ADDRESS_TYPE(), 0, status, false);
}

}  // namespace

void PARSE_EQUALITY(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  PARSE_RELATIONAL(r, status);
  while (status == STATUS_NO_ERROR && (Tok() == kOpEqual || Tok() == kOpNotEqual)) {
    const OP_CODE op = Tok() == kOpEqual ? OP_EQUAL : OP_NOT_EQUAL;
    if (IsStringLiteral(r)) {
      CompareStrings(r, op, status);
      continue;
    }
    if (S().bitwise_seen) {
      Warn(kPrecedenceUnclear, kPosTokenColumnsOne);
      S().bitwise_seen = false;
    }
    FunctionNameAsAddress(r, status);
    VALUE_DESCRIPTOR left;
    SaveComparedLeft(r, left, status);
    Advance(status);
    PARSE_RELATIONAL(r, status);
    FunctionNameAsAddress(r, status);
    if (status != STATUS_NO_ERROR) return;
    GEN_BINARY_OP(r, left, op, status);
  }
}

void PARSE_RELATIONAL(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (S().no_relational) return PARSE_SHIFT(r, status);
  LeftAssociative(r, status, kRelational, PARSE_SHIFT, Check::Bitwise, false, false);
}

void PARSE_SHIFT(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  PARSE_ADDITIVE(r, status);
  while (status == STATUS_NO_ERROR && (Tok() == kOpShiftRight || Tok() == kOpShiftLeft)) {
    const OP_CODE op = Tok() == kOpShiftRight ? OP_SHIFT_RIGHT : OP_SHIFT_LEFT;
    VALUE_DESCRIPTOR left;
    SAVE_LEFT_OPERAND(r, left, status);
    Advance(status);
    S().shift_seen = true;
    PARSE_ADDITIVE(r, status);
    S().shift_seen = false;
    if (status != STATUS_NO_ERROR) return;
    KEEP_SHIFT_COUNT(r, status);
    if (status != STATUS_NO_ERROR) return;
    const TYPE_CODE wider =
        TYPE_SIZE(S().target_type) > TYPE_SIZE(left.operand.type) ? S().target_type : left.operand.type;
    RESERVE_32BIT_SCRATCH(r, wider, CURRENT_VALUE(r).type, status);
    const bool reserved = r.op_count >= 2 && r.operations[r.op_count - 1].op_code == OP_CGEN;
    GEN_BINARY_OP(r, left, op, status);
    if (status != STATUS_NO_ERROR) return;
    // A folded left shift keeps the sign of its value ((-5) << 1 is -10).
    OPERAND_RECORD& result = LAST_OP(r).operand1;
    const bool folded_left_shift = op == OP_SHIFT_LEFT && IS_CONST_EXPR(r);
    if (!IS_FLOAT_TYPE(result.type) && !IS_POINTER_TYPE(result.type) && !folded_left_shift)
      result.type = UNSIGNED_TYPE(result.type);
    if (reserved && IS_CONST_EXPR(r) && r.op_count >= 2 && r.operations[r.op_count - 1].op_code == OP_CGEN)
      REMOVE_OP(r, r.op_count - 1);
  }
}

void PARSE_ADDITIVE(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  PARSE_MULTIPLICATIVE(r, status);
  while (status == STATUS_NO_ERROR && (Tok() == kOpPlus || Tok() == kOpMinus)) {
    const OP_CODE op = Tok() == kOpPlus ? OP_ADD : OP_SUB;
    if (S().bitwise_seen || S().shift_seen) {
      Warn(kPrecedenceUnclear, kPosTokenColumnsOne);
      S().bitwise_seen = S().shift_seen = false;
    }
    VALUE_DESCRIPTOR left;
    SAVE_LEFT_OPERAND(r, left, status);
    Advance(status);
    PARSE_MULTIPLICATIVE(r, status);
    if (status != STATUS_NO_ERROR) return;
    GEN_ADDITIVE_OP(r, left, op, status);
  }
}

void PARSE_MULTIPLICATIVE(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  LeftAssociative(r, status, kMultiplicative, PARSE_UNARY, Check::Both, false, false);
}

void PARSE_UNARY(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (S().depth >= kMaxDepth) {
    if (status == STATUS_NO_ERROR) SET_ERROR_DETAIL("expressions nest at most " + std::to_string(kMaxDepth) + " deep");
    return SET_FIRST_ERROR(status, kLimitReached);
  }
  ++S().depth;
  switch (Tok()) {
    case kTokSizeof: PARSE_SIZEOF(r, status); break;
    case kOpStar: case kOpMinus: case kOpAmp: case kOpPlus: case kOpNot: case kOpTilde:
      PARSE_UNARY_OPERATOR(r, status);
      break;
    case kOpIncrement: case kOpDecrement: PARSE_PREFIX_INCDEC(r, status); break;
    default:
      PARSE_POSTFIX(r, status);
      if (status == STATUS_NO_ERROR && (Tok() == kOpIncrement || Tok() == kOpDecrement))
        PARSE_POSTFIX_INCDEC(r, status);
  }
  --S().depth;
}

namespace {

// "(" after a value that is not a call (an element of a table of function
// pointers, a call's result, a parenthesized value): only a function
// pointer is called, and only as (*pointer)(...).
void RefuseCallOfValue(EXPR_RECORD& r, uint8_t& status) {
  const OP_RECORD& last = LAST_OP(r);
  const bool pointer = last.op_code == OP_NOP && FUNCTION_POINTER_SIGNATURE(last.operand1) != 0;
  SET_ERROR_DETAIL(pointer ? POINTER_CALL_FORM("pointer") : "only a function or a function pointer can be called");
  SET_FIRST_ERROR(status, kExpectingFunctionName);
}

}  // namespace

void PARSE_POSTFIX(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  PARSE_PRIMARY(r, status);
  while (status == STATUS_NO_ERROR) {
    const uint8_t t = Tok();
    // In assembly mode "." after a constant or a variable that is not a
    // structure separates the bit number (BSF PORTB.3).
    const bool asm_bit = AsmMode() && (IS_CONST_EXPR(r) || !IS_STRUCT_TYPE(LAST_OP(r).operand1.type));
    if (t == kOpArrow || (t == kOpDot && !asm_bit) || t == kOpLBracket) {
      PARSE_VARIABLE_ACCESS(r, t, 0, status);
      continue;
    }
    if (t == kOpLParen && !S().preprocessor_mode && !AsmMode() && r.op_count != 0) RefuseCallOfValue(r, status);
    return;
  }
}

namespace {

void ParseCall(EXPR_RECORD& r, uint16_t name, bool pointer, uint8_t& status) {
  S().effect_seen = true;
  PARSE_CALL_AT_TOKEN(r, name, pointer, S().value_used, status);
}

void ParseIdentifier(EXPR_RECORD& r, uint8_t& status) {
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  const bool empty = r.op_count == 0;
  Advance(status);
  if (Tok() == kOpLParen && !S().preprocessor_mode) {
    NEW_OP(r);
    ParseCall(r, name, false, status);
    // A returned function pointer right before ")" may be called:
    // (f(x))(...) and (*f(x))(...); f(x)(...) is refused with that form.
    uint8_t lookup = STATUS_NO_ERROR;
    const bool callee = Tok() == kOpRParen || Tok() == kOpLParen;
    const uint16_t function = status == STATUS_NO_ERROR && callee ? FIND_FUNCTION_SYMBOL(name, lookup) : 0;
    const uint16_t signature = function != 0 && lookup == STATUS_NO_ERROR ? FUNCTION_POINTER_TYPE(ENTRY(function).type) : 0;
    if (signature != 0) KEEP_FUNCTION_POINTER(r, ROM_ADDRESS_TYPE(), signature, status);
    return;
  }
  if (Tok() == kOpColon && !S().constant_only && S().open_arms == 0) {
    if (!empty) return SET_FIRST_ERROR(status, kBadLabel);
    OPERAND_RECORD label;
    SET_OPERAND(label, OK_LAB, name, TC_NONE, 0, 0);
    r.operations[NEW_OP(r)].operand1 = label;
    Advance(status);
    return SET_FIRST_ERROR(status, kLabelNotPermitted);
  }
  PARSE_VARIABLE_ACCESS(r, kTokIdentifier, name, status);
}

}  // namespace

void PARSE_PRIMARY(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  switch (Tok()) {
    case kTokIdentifier: return ParseIdentifier(r, status);
    case kTokInteger: {
      const uint32_t value = CURRENT_TOKEN_VALUE();
      const uint32_t bits = GET_CONSTANT_BITS();
      PUSH_CONST(r, int32_t(value), UNSIGNED_TYPE_OF_SIZE(std::max<uint32_t>(1, (bits + 7) / 8)));
      Advance(status);
      return;
    }
    case kTokReal: {
      const TYPE_CODE t = GET_CONSTANT_BITS() > 63 ? 19 : TC_FLOAT;
      PUSH_CONST(r, int32_t(CURRENT_TOKEN_VALUE()), t);
      Advance(status);
      return;
    }
    case kTokString: {
      std::string text;
      TAKE_STRING_LITERAL(text);
      const uint16_t table = DEFINE_STRING_CONST_TABLE(text, status);
      OPERAND_RECORD literal;
      SET_OPERAND(literal, OK_STR, table, TC_BYTE_POINTER, 0, 0);
      r.operations[NEW_OP(r)].operand1 = literal;
      return;
    }
    case kOpLParen: return PARSE_PARENTHESIZED(r, status);
    case kOpLBracket: return PARSE_VARIABLE_ACCESS(r, kOpLBracket, 0, status);
    case kTokError: Advance(status); return;
    default: SET_STATUS_HERE(status, kExpectingNumeric);
  }
}

}  // namespace lusk::expr
