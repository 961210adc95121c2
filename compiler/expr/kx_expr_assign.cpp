// The assignment level: plain and compound assignments and the store of
// the right side into the target.
#include <algorithm>
#include <map>
#include <string>

#include "expr/kx_expr_parse.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "shape/kx_gen_indirect.h"

namespace lusk::expr {

namespace {

OP_CODE ASSIGN_OP_CODE(uint8_t token) {
  switch (token) {
    case kOpDivAssign: return OP_DIV;
    case kOpMulAssign: return OP_MUL;
    case kOpAndAssign: return OP_BIT_AND;
    case kOpSubAssign: return OP_SUB;
    case kOpAddAssign: return OP_ADD;
    case kOpXorAssign: return OP_XOR;
    case kOpOrAssign: return OP_BIT_OR;
    case kOpShrAssign: return OP_SHIFT_RIGHT;
    case kOpShlAssign: return OP_SHIFT_LEFT;
    case kOpModAssign: return OP_MOD;
    case kOpAssign: return OP_MOVE;
    default: return OP_NOP;
  }
}

bool LabelUsedBefore(const EXPR_RECORD& r, int32_t label, uint16_t end) {
  for (uint16_t i = 1; i < end; ++i) {
    const OP_RECORD& o = r.operations[i];
    for (const OPERAND_RECORD* operand : {&o.operand1, &o.operand2, &o.operand3})
      if (operand->kind == OK_LAB && operand->value == label) return true;
  }
  return false;
}

bool OperandUsed(const EXPR_RECORD& r, const OPERAND_RECORD& target, uint16_t first) {
  for (uint16_t i = first; i <= r.op_count; ++i) {
    const OP_RECORD& o = r.operations[i];
    for (const OPERAND_RECORD* operand : {&o.operand1, &o.operand2, &o.operand3})
      if (operand->kind == target.kind && operand->value == target.value && operand->offset == target.offset)
        return true;
  }
  return false;
}

// A call from `first` on: the function called may read any global.
bool CallFrom(const EXPR_RECORD& r, uint16_t first) {
  for (uint16_t i = first; i <= r.op_count; ++i)
    if (r.operations[i].op_code == OP_FUNCTION) return true;
  return false;
}

// A compound assignment through a pointer whose pointer FSR still holds:
// the pointer is loaded into FSR by the operation that saved it, the reload
// of the target becomes no operation and the left operand is INDF itself.
// Only where nothing between could move FSR: no call on the right side and
// no operation that becomes a library call (an int1 element read at run
// time becomes one when its value is taken).
void STORE_UPDATE_VIA_FSR(EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, VALUE_DESCRIPTOR& left, OP_CODE op) {
  const uint16_t i = target.position;
  if (i == 0 || r.pending_pointer_op != i || i > r.op_count || CURRENT_VALUE(r).kind == OK_INDIRECT_W) return;
  if (op == OP_MUL || op == OP_DIV || op == OP_MOD || left.kind != VD_TEMP) return;
  for (uint16_t k = i; k <= r.op_count; ++k)
    if (r.operations[k].op_code == OP_FUNCTION || r.operations[k].op_code == OP_MACH_CODE ||
        r.operations[k].operand1.kind == OK_BITA)
      return;
  OP_RECORD& reload = r.operations[left.op_index];
  if (reload.op_code != OP_MOVE || !IS_INDF_OPERAND(reload.operand2)) return;
  const OPERAND_RECORD indf = reload.operand2;
  OP_RECORD& load = r.operations[i];
  load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE);
  RESET_OP(reload);
  FREE_TEMP(r, left.operand.value, left.operand.type);
  left = VALUE_DESCRIPTOR{};
  left.operand = indf;
  left.op_index = uint16_t(i + 1);
}

bool IsBitField(TYPE_CODE type) { return type >= TC_BIT && type < TC_BYTE; }

// The right operand of x & y, x | y or x ^ y leaves every byte of x above
// the first as it is: a constant whose upper bytes are the operation's
// identity (0xFF for &, 0 for | and ^), or for | and ^ an unsigned byte
// (widened by zeros), in a variable or worked out in W.
bool KeepsUpperBytes(OP_CODE op, const OPERAND_RECORD& right, uint32_t size) {
  if (right.kind == OK_VAR || right.kind == OK_W) return op != OP_BIT_AND && right.type == TC_BYTE && right.bit == 0;
  if (right.kind != OK_CONST) return false;
  const uint32_t upper = uint32_t(WIDEN_CONSTANT(right)) >> 8;
  const uint32_t identity = op == OP_BIT_AND ? (size == 4 ? 0xFFFFFFu : 0xFFu) : 0u;
  return (upper & (size == 4 ? 0xFFFFFFu : 0xFFu)) == identity;
}

// A compound & | ^ whose target is read and written through FSR (the left
// operand INDF itself) and whose right side changes its first byte alone
// updates that byte only: the other bytes are neither read nor written
// back. The assignment's value is the whole target read again through
// FSR, which still points at it. False (nothing changed) otherwise.
bool UPDATE_FIRST_BYTE_THROUGH_FSR(EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, uint8_t& status) {
  const TYPE_CODE type = target.operand.type;
  if (status != STATUS_NO_ERROR || target.kind != VD_POINTER || type < TC_WORD || type > TC_SDWORD || r.op_count < 2)
    return false;
  OP_RECORD& update = r.operations[r.op_count - 1];
  OP_RECORD& result = LAST_OP(r);
  const OP_CODE op = update.op_code;
  if (op != OP_BIT_AND && op != OP_BIT_OR && op != OP_XOR) return false;
  if (result.op_code != OP_NOP || result.label != 0 || result.operand1.kind != OK_W || update.label != 0 ||
      update.operand1.kind != OK_W || update.operand1.type != type || !IS_INDF_OPERAND(update.operand2) ||
      update.operand2.type != type || update.operand2.bit != 0 || !KeepsUpperBytes(op, update.operand3, TYPE_SIZE(type)))
    return false;
  const OPERAND_RECORD whole = update.operand2;
  update.operand1.type = TC_BYTE;
  update.operand2.type = TC_BYTE;
  if (update.operand3.kind == OK_CONST) {
    update.operand3.value = CUT_CONSTANT(WIDEN_CONSTANT(update.operand3), TC_BYTE);
    update.operand3.type = TC_BYTE;
  }
  result.operand1.type = TC_BYTE;
  VALUE_DESCRIPTOR first_byte = target;
  first_byte.operand.type = TC_BYTE;
  EMIT_POINTER_STORE(r, first_byte, status);
  EMIT_MOVE(r, OPERAND_W_TYPED(type), whole);
  EMIT_RESULT_IN_W(r, type);
  return true;
}

// The right operand of a + or - that may update a wider target through FSR
// in place: a constant, W, a value waiting in the scratch bytes, or an
// unsigned byte in a variable (read once, before any byte of the target is
// written).
bool UpdatesInPlace(const OPERAND_RECORD& right) {
  if (right.kind == OK_CONST || right.kind == OK_W) return true;
  if (right.kind == OK_ADDR) return right.value >= SCRATCH_ADDRESS_0 && right.value < SCRATCH_ADDRESS_0 + 4;
  return right.kind == OK_VAR && right.type == TC_BYTE && right.bit == 0;
}

// A compound + or - whose multi-byte target is read and written through
// FSR (the left operand INDF itself) adds into or subtracts from the
// target's bytes where they lie, carry by carry, instead of forming the
// sum in the scratch bytes and storing it back. The assignment's value is
// the whole target read again through FSR. False (nothing changed)
// otherwise.
bool UPDATE_IN_PLACE_THROUGH_FSR(EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, uint8_t& status) {
  const TYPE_CODE type = target.operand.type;
  if (status != STATUS_NO_ERROR || target.kind != VD_POINTER || type < TC_WORD || type > TC_SDWORD || r.op_count < 2)
    return false;
  OP_RECORD& update = r.operations[r.op_count - 1];
  const OP_RECORD& result = LAST_OP(r);
  if (update.op_code != OP_ADD && update.op_code != OP_SUB) return false;
  if (result.op_code != OP_NOP || result.label != 0 || result.operand1.kind != OK_W || update.label != 0 ||
      update.operand1.kind != OK_W || update.operand1.type != type || !IS_INDF_OPERAND(update.operand2) ||
      update.operand2.type != type || update.operand2.bit != 0 || !UpdatesInPlace(update.operand3))
    return false;
  update.operand1 = update.operand2;
  --r.op_count;
  EMIT_MOVE(r, OPERAND_W_TYPED(type), update.operand2);
  EMIT_RESULT_IN_W(r, type);
  return true;
}

// The operation of a compound assignment, once the target's value (left)
// and the right side are in place.
void GEN_UPDATE_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& target, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status) {
  if (status == STATUS_NO_ERROR && target.kind == VD_POINTER &&
      !UPDATE_TARGET_AFTER_RIGHT_SIDE(r, target, left, op, status))
    STORE_UPDATE_VIA_FSR(r, target, left, op);
  if (status != STATUS_NO_ERROR) return;
  if (op == OP_SHIFT_LEFT || op == OP_SHIFT_RIGHT) {
    KEEP_SHIFT_COUNT(r, status);
    RESERVE_32BIT_SCRATCH(r, target.operand.type, CURRENT_VALUE(r).type, status);
  }
  InPlaceUpdateScope in_place;
  if (op == OP_ADD || op == OP_SUB) GEN_ADDITIVE_OP(r, left, op, status);
  else GEN_BINARY_OP(r, left, op, status);
}

// A compound assignment into a bit field reached through a pointer: the
// right side is worked out first (it may need W, FSR or routines of its
// own) and set aside, a computed one in a temporary; then the field is read
// through FSR and updated. The field takes only the low bits of the result,
// so for + - * & | ^ the right side's low byte is all it needs (a wide
// product would call a routine whose bytes the smallest parts lack).
void UPDATE_FIELD_THROUGH_POINTER(EXPR_RECORD& r, VALUE_DESCRIPTOR& target, OP_CODE op, uint8_t& status) {
  Advance(status);
  PARSE_ASSIGNMENT(r, status);
  if (status != STATUS_NO_ERROR) return;
  if (IS_TEST_OP(LAST_OP(r).op_code)) EXPR_TO_VALUE(r, status);
  const TYPE_CODE have = CURRENT_VALUE(r).type;
  const bool low_byte_enough = target.operand.type != TC_BIT && (op == OP_ADD || op == OP_SUB || op == OP_MUL ||
                                                                 op == OP_BIT_AND || op == OP_BIT_OR || op == OP_XOR);
  const TYPE_CODE keep = low_byte_enough || IsBitField(have) ? TYPE_CODE(TC_BYTE) : have;
  if (have != keep) CONVERT_TYPE(r, keep, 0, status, false);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD right = CURRENT_VALUE(r);
  const bool plain = LAST_OP(r).op_code == OP_NOP && LAST_OP(r).label == 0 &&
                     (right.kind == OK_CONST || (right.kind == OK_VAR && !IsBitField(right.type)));
  if (plain) {
    --r.op_count;
  } else {
    EXPR_TO_VALUE(r, status);
    VALUE_DESCRIPTOR saved;
    SAVE_VALUE_TO_TEMP(r, saved, keep, status);
    right = saved.operand;
  }
  if (status != STATUS_NO_ERROR) return;
  LOAD_POINTER_TARGET_FOR_UPDATE(r, target, status);
  VALUE_DESCRIPTOR left;
  SAVE_LEFT_OPERAND(r, left, status);
  r.operations[NEW_OP(r)].operand1 = right;
  GEN_UPDATE_OP(r, target, left, op, status);
}

OPERAND_RECORD IndirectBit(const VALUE_DESCRIPTOR& target) {
  OPERAND_RECORD bit = OPERAND_ADDR_TYPED(ADDR_INDF, TC_BIT);
  bit.bit = target.operand.bit;
  return bit;
}

// Inserts at `at` the load of FSR with a bit target's pointer; the pointer
// saved just before goes to FSR straight away.
void LoadBitTargetPointer(EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, uint16_t at) {
  INSERT_OP(r, at);
  OP_RECORD& load = r.operations[at];
  load.op_code = OP_MOVE;
  load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
  load.operand2 = OPERAND_TEMP_TYPED(target.operand.value, TC_BYTE_POINTER);
  const uint16_t save = uint16_t(at - 1);
  const OP_RECORD& saved = r.operations[save];
  if (save >= 1 && save == target.position && saved.op_code == OP_MOVE && saved.operand1.kind == OK_DYN &&
      saved.operand1.value == target.operand.value) {
    load.operand2 = saved.operand2;
    load.operand2.type = TC_BYTE_POINTER;
    REMOVE_OP(r, save);
    FREE_TEMP(r, target.operand.value, TC_BYTE_POINTER);
  }
}

// Two operands alike, a temporary of one standing for a temporary of the
// other as `temporaries` pairs them.
bool AlikeUpToTemporaries(const OPERAND_RECORD& a, const OPERAND_RECORD& b, std::map<int32_t, int32_t>& temporaries) {
  if (a.kind != b.kind || a.type != b.type || a.offset != b.offset || a.bit != b.bit) return false;
  switch (a.kind) {
    case OK_NONE: case OK_W: return true;
    case OK_CONST: case OK_VAR_ADDRESS: return a.value == b.value;
    case OK_VAR: return a.value == b.value && IS_PLAIN_RAM_READ(a);
    case OK_DYN: return temporaries.emplace(a.value, b.value).first->second == b.value;
    default: return false;
  }
}

// An instruction of a multiply by a constant worked out in line (an
// element's size above 2 that is no power of two): it changes W, STATUS
// and the scratch byte it names alone, and reads that byte and the carry
// only after the steps before have set them (`known` holds the scratch
// bytes set so far, by their offset from the first, and kCarryKnown). The
// same steps on the same W give the same result.
constexpr uint16_t kCarryKnown = 0x100;

bool IsInlineMultiplyStep(const OP_RECORD& op, uint16_t& known) {
  const OPERAND_RECORD& f = op.operand3;
  if (op.op_code != OP_MACH_CODE || op.operand2.kind != OK_CONST || f.kind != OK_ADDR) return false;
  const auto code = INSTRUCTION_CODE(op.operand2.value);
  if (code == IC_BCF) {
    known |= kCarryKnown;
    return f.value == ADDR_STATUS && f.bit == BIT_ADDRESS_MARK && f.offset == 0;  // the carry
  }
  const int32_t scratch = f.value - SCRATCH_ADDRESS_0;
  if (scratch < 0 || scratch >= 8 || f.offset != 0 || f.bit != 0) return false;
  const uint16_t byte = uint16_t(1u << scratch);
  if (code == IC_MOVWF) {
    known |= byte;
    return true;
  }
  const bool add = code == IC_ADDWF_F || code == IC_ADDWF_W, rotate = code == IC_RLF_F || code == IC_RLF_W;
  if ((!add && !rotate) || (known & byte) == 0 || (rotate && (known & kCarryKnown) == 0)) return false;
  known |= kCarryKnown;
  return true;
}

// Whether the right side of a store into the bit at a pointer is the
// negation of that same bit: its address worked out again, by the same
// operations on the same plain variables, into FSR just before the test.
bool IsNegationOfPointerTarget(const EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, uint16_t right_start) {
  const OP_RECORD& test = r.operations[r.op_count];
  const OP_RECORD& saved = r.operations[target.position];
  if (test.op_code != OP_NOT_BIT_TEST || test.label != 0 || test.operand1.kind != OK_ADDR ||
      test.operand1.value != ADDR_INDF || test.operand1.bit != target.operand.bit || right_start < 2 ||
      target.position != right_start - 1 || target.operand.kind != OK_DYN || saved.op_code != OP_MOVE ||
      saved.operand1.kind != OK_DYN || saved.operand1.value != target.operand.value)
    return false;
  const uint16_t length = uint16_t(r.op_count - right_start);
  if (length == 0 || length > target.position) return false;
  std::map<int32_t, int32_t> temporaries;
  uint16_t mine_known = 0, again_known = 0;
  for (uint16_t k = 0; k < length; ++k) {
    const OP_RECORD& mine = r.operations[target.position - length + 1 + k];
    const OP_RECORD& again = r.operations[right_start + k];
    if (mine.label != 0 || again.label != 0) return false;
    if (again.op_code == OP_MACH_CODE) {
      if (!IsInlineMultiplyStep(mine, mine_known) || !IsInlineMultiplyStep(again, again_known) ||
          mine.operand2.value != again.operand2.value || mine.operand3.value != again.operand3.value ||
          mine.operand3.offset != again.operand3.offset)
        return false;
      continue;
    }
    // W named as the value just worked out: no code.
    const bool marks_w = again.op_code == OP_NOP && again.operand1.kind == OK_W && again.operand2.kind == OK_NONE &&
                         again.operand3.kind == OK_NONE;
    const bool pure = again.op_code == OP_MOVE || again.op_code == OP_ADD || again.op_code == OP_SUB ||
                      again.op_code == OP_SHIFT_LEFT || again.op_code == OP_MUL || marks_w;
    if (!pure || mine.op_code != again.op_code) return false;
    const bool last = k + 1 == length;
    if (last) {
      const OPERAND_RECORD& fsr = again.operand1;
      if (fsr.kind != OK_ADDR || fsr.value != ADDR_FSR || mine.operand1.value != target.operand.value) return false;
    } else if (!AlikeUpToTemporaries(mine.operand1, again.operand1, temporaries)) {
      return false;
    }
    if (!AlikeUpToTemporaries(mine.operand2, again.operand2, temporaries) ||
        !AlikeUpToTemporaries(mine.operand3, again.operand3, temporaries))
      return false;
  }
  return true;
}

void STORE_BIT(EXPR_RECORD& r, const VALUE_DESCRIPTOR& target, uint16_t right_start, uint8_t& status) {
  DECIDE_KNOWN_BIT(r);
  if (IS_CONST_EXPR(r)) {
    const int64_t value = WIDEN_CONSTANT(CURRENT_VALUE(r));
    if (value != 0 && value != 1) {
      SET_ERROR_DETAIL(std::to_string(value) + " is not 0..1");
      return SET_FIRST_ERROR(status, kConstantOutOfRange);
    }
    OP_RECORD& o = LAST_OP(r);
    o.op_code = OP_MOVE;
    o.operand2 = OPERAND_CONST_BIT(uint16_t(value));
    o.operand1 = target.operand;
    if (target.kind == VD_POINTER) {
      o.operand1 = IndirectBit(target);
      LoadBitTargetPointer(r, target, r.op_count);
    }
    NEW_OP_ON_RESULT(r);
    return;
  }
  EXPR_TO_CONDITION(r, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD test = LAST_OP(r);
  if (!IS_TEST_OP(test.op_code)) return SET_FIRST_ERROR(status, kExpectingNumeric);
  if (target.kind == VD_POINTER && IsNegationOfPointerTarget(r, target, right_start)) {
    // p->b = !p->b: one XOR through the target's pointer.
    const OPERAND_RECORD bit = IndirectBit(target);
    TRUNCATE_EXPR(r, uint16_t(right_start - 1));
    LoadBitTargetPointer(r, target, uint16_t(r.op_count + 1));
    EMIT_OP(r, OP_BIT_NBIT, bit, bit, OPERAND_NONE());
    r.operations[NEW_OP(r)].operand1 = bit;
    return;
  }
  const int32_t f = test.operand2.value, t = test.operand3.value;
  if (test.label == 0 && target.kind == VD_PLAIN && test.operand1.kind != OK_NONE &&
      !LabelUsedBefore(r, f, r.op_count) && !LabelUsedBefore(r, t, r.op_count)) {
    OP_RECORD& o = LAST_OP(r);
    o.op_code = test.op_code == OP_BIT_TEST ? OP_BIT_BIT : OP_BIT_NBIT;
    o.operand2 = test.operand1;
    o.operand1 = target.operand;
    o.operand3 = OPERAND_NONE();
    r.operations[NEW_OP(r)].operand1 = target.operand;
    return;
  }
  const OPERAND_RECORD destination = target.kind == VD_POINTER ? IndirectBit(target) : target.operand;
  auto load_pointer = [&] {
    if (target.kind == VD_POINTER)
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER),
                OPERAND_TEMP_TYPED(target.operand.value, TC_BYTE_POINTER));
  };
  // The bit is cleared ahead of the right side only where the right side
  // cannot read it.
  if (target.kind == VD_POINTER || OperandUsed(r, target.operand, right_start) || CallFrom(r, right_start)) {
    const uint16_t end = NEW_LABEL();
    load_pointer();
    if (target.kind == VD_POINTER) SET_OP_LABEL(r, uint16_t(f));
    EMIT_MOVE(r, destination, OPERAND_CONST_BIT(0));
    if (target.kind != VD_POINTER) SET_OP_LABEL(r, uint16_t(f));
    EMIT_OP(r, OP_GOTO, OPERAND_LABEL(end), OPERAND_NONE(), OPERAND_NONE());
    load_pointer();
    const uint16_t set_at = r.op_count + 1;
    EMIT_MOVE(r, destination, OPERAND_CONST_BIT(1));
    if (target.kind == VD_POINTER) r.operations[set_at - 1].label = uint16_t(t);
    else SET_OP_LABEL(r, uint16_t(t));
    r.operations[NEW_OP(r)].operand1 = destination;
    SET_OP_LABEL(r, end);
    return;
  }
  INSERT_OP(r, right_start);
  OP_RECORD& clear = r.operations[right_start];
  clear.op_code = OP_MOVE;
  clear.operand1 = destination;
  clear.operand2 = OPERAND_CONST_BIT(0);
  EMIT_MOVE(r, destination, OPERAND_CONST_BIT(1));
  SET_OP_LABEL(r, uint16_t(t));
  r.operations[NEW_OP(r)].operand1 = destination;
  SET_OP_LABEL(r, uint16_t(f));
}

// Whether the operation that last put a value into W made every byte of it
// the target takes. A value of more than one byte in W keeps its high byte
// in the scratch bytes; the operation may have put only the low byte into W
// (a value stored through FSR and read back from its first byte).
bool MakesBytesTaken(const OPERAND_RECORD& made, const OPERAND_RECORD& value, const OPERAND_RECORD& target) {
  return TYPE_SIZE(made.type) >= std::min(TYPE_SIZE(value.type), TYPE_SIZE(target.type));
}

void STORE_DIRECT(EXPR_RECORD& r, const OPERAND_RECORD& target) {
  OP_RECORD& last = LAST_OP(r);
  const OPERAND_RECORD value = last.operand1;
  if (last.op_code == OP_NOP && value.kind != OK_W && TYPES_COPY_COMPATIBLE(target.type, value.type)) {
    last.op_code = OP_MOVE;
    last.operand1 = target;
    last.operand2 = value;
  } else if (last.op_code == OP_NOP && value.kind == OK_W && r.op_count >= 2 &&
             r.operations[r.op_count - 1].op_code != OP_NOP && r.operations[r.op_count - 1].operand1.kind == OK_W &&
             MakesBytesTaken(r.operations[r.op_count - 1].operand1, value, target) &&
             !IS_TEST_OP(r.operations[r.op_count - 1].op_code) && last.label == 0 &&
             r.operations[r.op_count - 1].op_code != OP_END_FUNC &&
             TYPES_COPY_COMPATIBLE(target.type, r.operations[r.op_count - 1].operand1.type)) {
    --r.op_count;
    LAST_OP(r).operand1 = target;
  } else {
    if (last.op_code != OP_NOP || value.kind != OK_W) LOAD_INTO_W(r);
    EMIT_MOVE(r, target, OPERAND_W_TYPED(target.type));
  }
  r.operations[NEW_OP(r)].operand1 = target;
}

// A string literal into an array: copied by the string copy when the array
// was declared with CHAR, else by the block copy. The copy never runs past
// either end: a literal longer than the array is "String too long".
void STORE_STRING_LITERAL(EXPR_RECORD& r, const OPERAND_RECORD& target, uint8_t& status) {
  const OPERAND_RECORD literal = CURRENT_VALUE(r);
  const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(literal.value));
  const uint16_t entry = uint16_t(target.value);
  const uint32_t room =
      SYMBOL_BYTES(entry) > uint32_t(target.offset) ? SYMBOL_BYTES(entry) - uint32_t(target.offset) : 0;
  const uint32_t length = table ? uint32_t(table->bytes.size()) : 1;
  if (length > room) return SET_FIRST_ERROR(status, kStringTooLong);
  --r.op_count;
  OPERAND_RECORD destination = target;
  destination.kind = OK_VAR_ADDRESS;
  destination.type = TC_BYTE_POINTER;
  const OPERAND_RECORD arguments[3] = {destination, literal, OPERAND_CONST_TYPED(int32_t(length), TC_WORD)};
  if (HAS_ATTRIBUTE(kAttrChar, entry)) Builtins().GEN_STRCPY(r, arguments, 3, 0);
  else Builtins().GEN_MEMCPY(r, arguments, 3, 0);
  r.operations[NEW_OP(r)].operand1 = target;
}

// The address of a structure value for the block copy: a variable's
// address, or the pointer a value read through a pointer came from (kept in
// a temporary; the operation that stores it there stays).
bool StructureAddress(EXPR_RECORD& r, OPERAND_RECORD& address, uint8_t& status) {
  OP_RECORD& last = LAST_OP(r);
  const OPERAND_RECORD v = last.operand1;
  if (last.op_code != OP_NOP) return false;
  if (v.kind == OK_VAR) {
    address = v;
    address.kind = OK_VAR_ADDRESS;
    address.type = TC_BYTE_POINTER;
    --r.op_count;
    return true;
  }
  if (v.kind != OK_INDIRECT_W) return false;
  last.operand1.kind = OK_W;
  last.operand1.type = TC_BYTE_POINTER;
  VALUE_DESCRIPTOR saved;
  SAVE_VALUE_TO_TEMP(r, saved, TC_BYTE_POINTER, status);
  address = saved.operand;
  return status == STATUS_NO_ERROR;
}

// A structure assigned: up to four bytes it is moved as an integer of its
// size (the caller goes on with the target retyped), unless both sides lie
// at addresses worked out in temporaries (`a[i] = a[j]`), where the integer
// would wait in a temporary between the two; a larger one, or one of
// those, is copied by the block copy between the two addresses, which
// steps such temporaries in place. False when the assignment is complete
// or failed.
bool STORE_STRUCTURE(EXPR_RECORD& r, VALUE_DESCRIPTOR& target, uint8_t& status) {
  const uint32_t size = TYPE_SIZE(target.operand.type);
  OP_RECORD& right = LAST_OP(r);
  const bool structure =
      right.op_code == OP_NOP && IS_STRUCT_TYPE(right.operand1.type) && !IS_POINTER_TYPE(right.operand1.type);
  const bool pointer_to_pointer = structure && size > 2 && target.kind == VD_POINTER &&
                                  target.operand.kind == OK_DYN && right.operand1.kind == OK_INDIRECT_W;
  if (size <= 4 && !pointer_to_pointer) {
    const TYPE_CODE as_integer = UNSIGNED_TYPE_OF_SIZE(std::max<uint32_t>(1, size));
    target.operand.type = as_integer;
    if (structure) right.operand1.type = as_integer;
    return true;
  }
  if (!structure || (target.kind != VD_PLAIN && target.kind != VD_POINTER) ||
      (target.kind == VD_PLAIN && target.operand.kind != OK_VAR)) {
    SET_FIRST_ERROR(status, kBadConversion);
    return false;
  }
  const OPERAND_RECORD value = target.operand;
  OPERAND_RECORD source;
  if (!StructureAddress(r, source, status)) {
    SET_FIRST_ERROR(status, kBadConversion);
    return false;
  }
  OPERAND_RECORD destination = value;
  destination.type = TC_BYTE_POINTER;
  destination.bit = 0;
  uint8_t member_address = 0;
  if (target.kind == VD_POINTER) {
    // The pointer itself; a member further in is reached from a temporary
    // holding pointer + offset.
    destination.offset = 0;
    if (value.offset != 0) {
      member_address = ALLOC_TEMP(r, TC_BYTE_POINTER, status);
      if (status != STATUS_NO_ERROR) return false;
      const OPERAND_RECORD sum = OPERAND_TEMP_TYPED(member_address, TC_BYTE_POINTER);
      EMIT_OP(r, OP_ADD, sum, destination, OPERAND_CONST_TYPED(value.offset, TC_BYTE));
      destination = sum;
    }
  } else {
    destination.kind = OK_VAR_ADDRESS;
  }
  const OPERAND_RECORD arguments[3] = {destination, source, OPERAND_CONST_TYPED(int32_t(size), TC_WORD)};
  Builtins().GEN_MEMCPY(r, arguments, 3, kCopyWalksTemporaries);
  if (member_address) FREE_TEMP(r, member_address, TC_BYTE_POINTER);
  if (target.kind == VD_POINTER && value.kind == OK_DYN) FREE_TEMP(r, value.value, TC_BYTE_POINTER);
  r.operations[NEW_OP(r)].operand1 = target.kind == VD_POINTER ? OPERAND_NONE() : value;
  return false;
}

}  // namespace

void GEN_ASSIGNMENT(EXPR_RECORD& r, VALUE_DESCRIPTOR& target, uint16_t right_start, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (target.kind == VD_PLAIN && target.operand.kind == OK_VAR &&
      HAS_ATTRIBUTE(kAttrReadOnly, uint32_t(target.operand.value)))
    return SET_FIRST_ERROR(status, kReadOnlyAssignment);
  if (target.operand.type == TC_BIT && target.kind != VD_BIT_ARRAY) return STORE_BIT(r, target, right_start, status);
  if (target.kind == VD_BIT_ARRAY) {
    EMIT_BIT_ARRAY_STORE(r, target.operand, target.extra, status);
    return;
  }
  const OP_RECORD& right = LAST_OP(r);
  const bool array_target = target.kind == VD_PLAIN && target.operand.kind == OK_VAR &&
                            IS_SYMBOL_INDEX(uint32_t(target.operand.value)) &&
                            (ENTRY(uint16_t(target.operand.value)).attributes & Attr(kAttrArray));
  if (array_target && target.operand.type == TYPE_CODE(target.operand.value)) {
    if (right.op_code == OP_NOP && right.operand1.kind == OK_STR)
      return STORE_STRING_LITERAL(r, target.operand, status);
    return SET_FIRST_ERROR(status, kExpectingLvalue);
  }
  if (IS_STRUCT_TYPE(target.operand.type) && !IS_POINTER_TYPE(target.operand.type)) {
    if (!STORE_STRUCTURE(r, target, status)) return;
  }
  const TYPE_CODE t = target.operand.type;
  TYPE_CODE want = t;
  // A function pointer holds a program address.
  if (FUNCTION_POINTER_TYPE(t) != 0) want = ROM_ADDRESS_TYPE();
  if ((t >= 2 && t <= 7) || t == 23) want = TC_BYTE;
  else if (t >= 24 && t <= 30) want = TC_WORD;
  if (IS_TEST_OP(LAST_OP(r).op_code)) EXPR_TO_VALUE(r, status);
  // A variable stored into itself (x = x, x += 0) writes nothing as it stands.
  const OPERAND_RECORD& value = CURRENT_VALUE(r);
  const bool itself = value.kind == OK_VAR && value.value == target.operand.value;
  if (target.kind == VD_PLAIN && target.operand.kind == OK_VAR && !itself) FOLD_KNOWN_STORED_VALUE(r, want);
  if (CURRENT_VALUE(r).type != want) CONVERT_TYPE(r, want, 0, status, false);
  if (status != STATUS_NO_ERROR) return;
  if (IS_CONST_EXPR(r) && !IS_FLOAT_TYPE(want) && !IS_POINTER_TYPE(want))
    LAST_OP(r).operand1.value = CUT_CONSTANT(WIDEN_CONSTANT(CURRENT_VALUE(r)), want);
  if (target.kind == VD_POINTER) {
    EXPR_TO_VALUE(r, status);
    return EMIT_POINTER_STORE(r, target, status);
  }
  if (target.kind == VD_SPACE) {
    EXPR_TO_VALUE(r, status);
    return EMIT_ADDRESSMOD_STORE(r, target.operand, status);
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  STORE_DIRECT(r, target.operand);
}

void PUSH_SPACE_READ(EXPR_RECORD& r, const OPERAND_RECORD& target) {
  const OP_RECORD usa = r.operations[target.value];
  const uint16_t copy = NEW_OP(r);
  r.operations[copy] = usa;
  r.operations[copy].operand1.value = copy;
  r.operations[NEW_OP(r)].operand1 = r.operations[copy].operand1;
}

void PARSE_ASSIGNMENT(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  PARSE_CONDITIONAL(r, status);
  if (Tok() == kOpAssign) S().assignment_seen = true;
  if (status != STATUS_NO_ERROR) return;
  const uint8_t token = Tok();
  const OP_CODE op = ASSIGN_OP_CODE(token);
  if (op == OP_NOP) return;
  FOLD_PART_SELECT(r);
  OPERAND_RECORD& left = LAST_OP(r).operand1;
  if (op == OP_MOVE && LAST_OP(r).op_code == OP_NOP && left.kind == OK_VAR_ADDRESS &&
      IS_SYMBOL_INDEX(uint32_t(left.value)) && (ENTRY(uint16_t(left.value)).attributes & Attr(kAttrArray))) {
    // A whole array receives a string literal.
    left.kind = OK_VAR;
    left.type = TYPE_CODE(left.value);
  }
  if (!IS_LVALUE_EXPR(r)) return SET_FIRST_ERROR(status, kExpectingLvalue);
  S().effect_seen = true;
  VALUE_DESCRIPTOR target;
  EXPR_TO_LVALUE(r, target, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE saved_target = S().target_type;
  S().target_type = target.operand.type;
  const uint16_t right_start = uint16_t(r.op_count + 1);
  if (op == OP_MOVE) {
    Advance(status);
    PARSE_ASSIGNMENT(r, status);
  } else if (target.kind == VD_POINTER && IsBitField(target.operand.type)) {
    UPDATE_FIELD_THROUGH_POINTER(r, target, op, status);
  } else {
    if (target.kind == VD_POINTER) LOAD_POINTER_TARGET_FOR_UPDATE(r, target, status);
    else if (target.kind == VD_SPACE) PUSH_SPACE_READ(r, target.operand);
    else if (target.kind == VD_BIT_ARRAY) LOAD_BIT_ARRAY_TARGET_FOR_UPDATE(r, target, status);
    else r.operations[NEW_OP(r)].operand1 = target.operand;
    VALUE_DESCRIPTOR left;
    SAVE_LEFT_OPERAND(r, left, status);
    Advance(status);
    PARSE_ASSIGNMENT(r, status);
    GEN_UPDATE_OP(r, target, left, op, status);
    if (UPDATE_FIRST_BYTE_THROUGH_FSR(r, target, status) || UPDATE_IN_PLACE_THROUGH_FSR(r, target, status)) {
      S().target_type = saved_target;
      return;
    }
  }
  S().target_type = saved_target;
  if (status != STATUS_NO_ERROR) return;
  GEN_ASSIGNMENT(r, target, right_start, status);
}

}  // namespace lusk::expr
