/*
 * Reshapes the value at the end of an expression record into the form its next user needs: a plain
 * value, a condition, a place to store to, a temporary, or a value of another type. Operations are
 * numbered from 1 and op_count is the number of the last one; when that one is a NOP, its operand1
 * names the current value, and the conversions here work by replacing that NOP or adding ops after
 * it. The SAVE_ functions and EXPR_TO_LVALUE move the value out into a descriptor, so that the
 * other operand can be built on the same record. Status is shared along the chain: once it holds
 * an error, the conversions that take it return without touching the record. Type conversion comes
 * last and leans on EXPR_TO_VALUE to bring its input into a known form first.
 */
#include "shape/kx_gen_shape.h"

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_indirect.h"

namespace lusk {

namespace {

// For types 2 to 7 the code is also the width in bits; CONVERT_TYPE builds its mask straight from
// it.
bool IsBitType(TYPE_CODE t) { return t >= 1 && t <= 7; }
// The width in bits is the code less 15, so 23 is 8 bits and 30 is 15 bits. These fields are read
// as a word.
bool IsWideBitField(TYPE_CODE t) { return t >= 23 && t <= 30; }

// Two new labels on a test: false label in operand 2, true label in operand 3.
void AddTestLabels(OP_RECORD& op) {
  op.operand2 = OPERAND_LABEL(NEW_LABEL());
  op.operand3 = OPERAND_LABEL(NEW_LABEL());
}

bool IsComputing(const OP_RECORD& op) { return op.op_code != OP_NOP; }

// Drops the NOP that only names the value at the end of the record; returns
// the label it carries (the end of a ?:, whose arms jump there), which the
// op taking its place must carry, else 0.
uint16_t DropValueNop(EXPR_RECORD& record) {
  const OP_RECORD& last = record.operations[record.op_count];
  if (last.op_code != OP_NOP) return 0;
  --record.op_count;
  return last.label;
}

// The bit number is not compared, so two operands that differ only in their bit count as the same.
bool SameShapeOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.value == b.value && a.type == b.type && a.offset == b.offset;
}

// Looks at operations 1 to end - 1 and leaves out end itself. A caller that passes the position of
// a test therefore does not find the test's own two labels, only earlier jumps to them.
bool LabelUsedBefore(const EXPR_RECORD& record, uint16_t label, uint16_t end) {
  for (uint16_t i = 1; i < end; ++i) {
    const OP_RECORD& op = record.operations[i];
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_LAB && o->value == label) return true;
  }
  return false;
}

}  // namespace

OP_RECORD& LAST_OP(EXPR_RECORD& record) {
  // An empty record gets an op first, so the reference returned is to a real operation and not to
  // the unused slot 0.
  if (record.op_count == 0) NEW_OP(record);
  return record.operations[record.op_count];
}

// For an empty record this is a shared operand with default contents. Otherwise it is a reference
// into the record, so a caller that goes on to add, drop or rewrite ops has to copy it first.
const OPERAND_RECORD& CURRENT_VALUE(const EXPR_RECORD& record) {
  static const OPERAND_RECORD none{};
  return record.op_count == 0 ? none : record.operations[record.op_count].operand1;
}

void SET_FIRST_ERROR(uint8_t& status, uint8_t code) {
  // The first error is the one kept; later ones are mostly its consequences.
  if (status == STATUS_NO_ERROR) status = code;
}

void TRUNCATE_EXPR(EXPR_RECORD& record, uint16_t count) {
  if (count < record.op_count) record.op_count = count;
}

void INSERT_OP(EXPR_RECORD& record, uint16_t index) {
  NEW_OP(record);
  // NEW_OP has already made the list one longer, so copying runs from the top down to avoid
  // overwriting ops not yet moved. With 3 ops and index 2, op 3 goes to slot 4, op 2 to slot 3,
  // and slot 2 is cleared. Labels travel with their ops, but op numbers noted elsewhere, as in a
  // descriptor, are not adjusted.
  for (uint16_t i = record.op_count; i > index; --i) record.operations[i] = record.operations[i - 1];
  record.operations[index] = OP_RECORD{};
}

void REMOVE_OP(EXPR_RECORD& record, uint16_t index) {
  // Index 0 and anything past the end are ignored. A label on the removed op goes with it, so a
  // label still jumped to has to be moved by the caller beforehand.
  if (index == 0 || index > record.op_count) return;
  for (uint16_t i = index; i < record.op_count; ++i) record.operations[i] = record.operations[i + 1];
  --record.op_count;
}

// Tells whether x, used by the op at position at, was made by the op just before it from a
// narrower integer, and if so gives that narrower type. For W as a word, filled by a plain move
// from an unsigned byte, the answer is true and from is the byte type. On false, from is left as
// it was.
bool WIDENED_FROM(const EXPR_RECORD& record, uint16_t at, const OPERAND_RECORD& x, TYPE_CODE& from) {
  // A label at this position means that a jump can arrive with a value the op before did not make,
  // so nothing can be concluded from that op.
  if ((x.kind != OK_W && x.kind != OK_DYN) || at < 2 || at > record.op_count || record.operations[at].label != 0)
    return false;
  const OP_RECORD& before = record.operations[at - 1];
  const OPERAND_RECORD& to = before.operand1;
  // Zeros widen an unsigned value, its sign a signed one.
  const OP_CODE widening = IS_SIGNED_TYPE(before.operand2.type) ? OP_MOVE_SE : OP_MOVE;
  if (before.op_code != widening || to.kind != x.kind || (x.kind == OK_DYN && to.value != x.value) ||
      TYPE_SIZE(to.type) != TYPE_SIZE(x.type) || TYPE_SIZE(before.operand2.type) >= TYPE_SIZE(x.type) ||
      IS_FLOAT_TYPE(before.operand2.type) || IS_FLOAT_TYPE(x.type))
    return false;
  from = before.operand2.type;
  return true;
}

bool IS_TEST_OP(OP_CODE op) { return op == OP_BIT_TEST || op == OP_NOT_BIT_TEST; }

bool IS_LVALUE_EXPR(const EXPR_RECORD& record) {
  if (record.op_count == 0) return false;
  const OP_RECORD& op = record.operations[record.op_count];
  // Part codes from 1000 up select a byte by its offset, which is still a place in memory;
  // FOLD_PART_SELECT turns such an op into an ordinary operand. Lower codes are refused.
  if (op.op_code == OP_MOVE_PART) return op.operand3.value >= 1000;
  if (op.op_code != OP_NOP) return false;
  switch (op.operand1.kind) {
    case OK_VAR:
    case OK_INDIRECT_W:
    case OK_USA:
    case OK_BITA:
    case OK_ADDRESSMOD_TARGET: return true;
    // A scratch byte holds a result (a call's, a table element read at run
    // time): storing there would change nothing the program can see.
    case OK_ADDR: return op.operand1.value < SCRATCH_ADDRESS_0;
    default: return false;
  }
}

bool IS_CONST_EXPR(const EXPR_RECORD& record) {
  return record.op_count != 0 && record.operations[record.op_count].op_code == OP_NOP &&
         record.operations[record.op_count].operand1.kind == OK_CONST;
}

bool IS_SIMPLE_EXPR(const EXPR_RECORD& record) {
  if (record.op_count == 0 || record.operations[record.op_count].op_code != OP_NOP) return false;
  const OPERAND_RECORD& o = record.operations[record.op_count].operand1;
  switch (o.kind) {
    case OK_CONST:
    case OK_VAR:
    case OK_DYN:
    case OK_STR:
    case OK_VAR_ADDRESS: return true;
    // The second scratch byte is where masked fields and short routine results are left, so a
    // value there is a passing result that the next operation may overwrite.
    case OK_ADDR: return o.value != SCRATCH_ADDRESS_0 + 1;
    default: return false;
  }
}

// Stricter than IS_CONST_EXPR, which looks at the last op alone. A constant that follows a real
// operation, such as a move, is constant but not pure, because dropping the record would drop that
// operation too.
bool IS_PURE_CONST_EXPR(const EXPR_RECORD& record) {
  if (!IS_CONST_EXPR(record)) return false;
  if (record.op_count == 1) return true;
  for (uint16_t i = 1; i <= record.op_count; ++i)
    if (record.operations[i].op_code != OP_NOP) return false;
  return true;
}

// Reduces a value to what the type can hold, returned sign-extended for signed types. For 300 in
// an unsigned byte, 300 & 0xFF gives 44. For 200 in a signed byte, bit 7 is set, so the upper bits
// are filled with ones and the result is -56. Sizes of 0 or of 4 and more keep the low 32 bits.
int32_t CUT_CONSTANT(int64_t value, TYPE_CODE type) {
  if (IsBitType(type)) return int32_t(value & 1);
  const uint32_t size = TYPE_SIZE(type);
  if (size == 0 || size >= 4) return int32_t(uint32_t(uint64_t(value)));
  const unsigned bits = size * 8;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  uint64_t cut = uint64_t(value) & mask;
  if (IS_SIGNED_TYPE(type) && (cut >> (bits - 1)) & 1) cut |= ~mask;
  return int32_t(uint32_t(cut));
}

// Reads a stored constant as the number its type says it is, in 64 bits so that unsigned 32-bit
// values stay positive. The stored value may hold more bits than the type: 0xFF as a signed byte
// is 255 - 256 = -1, and as an unsigned byte 255. Pointers are taken as unsigned even when their
// type counts as signed.
int64_t WIDEN_CONSTANT(const OPERAND_RECORD& constant) {
  const TYPE_CODE type = constant.type;
  if (IsBitType(type)) return constant.value & 1;
  const uint32_t size = TYPE_SIZE(type);
  const uint32_t value = uint32_t(constant.value);
  if (size == 0 || size >= 4)
    return IS_SIGNED_TYPE(type) && !IS_POINTER_TYPE(type) ? int64_t(constant.value) : int64_t(value);
  const unsigned bits = size * 8;
  const uint32_t cut = value & ((uint32_t(1) << bits) - 1);
  if (IS_SIGNED_TYPE(type) && !IS_POINTER_TYPE(type) && (cut >> (bits - 1)) & 1)
    return int64_t(cut) - (int64_t(1) << bits);
  return int64_t(cut);
}

// Turns the test at the end of the record into 0 or 1 in W. The last op must be a bit test that
// already has its two labels. Either the tested bit is copied, or both outcomes are written out as
// branches that meet at a new label.
void CONDITION_TO_VALUE(EXPR_RECORD& record) {
  OP_RECORD test = record.operations[record.op_count];
  const uint16_t f = uint16_t(test.operand2.value), t = uint16_t(test.operand3.value);
  // A test that follows a comparison asks for the outcome of that comparison, so there is no bit
  // operand to copy.
  const bool after_compare = record.op_count > 1 && ((record.operations[record.op_count - 1].op_code >= OP_LESS &&
                                                      record.operations[record.op_count - 1].op_code <= OP_NOT_EQUAL) ||
                                                     record.operations[record.op_count - 1].op_code == OP_BIT_COMP);
  // Copying the tested operand gives 0 or 1 only for a one-bit operand; a
  // byte tested for non-zero takes the branches too.
  const bool one_bit =
      test.operand1.kind != OK_NONE && (test.operand1.type == TC_BIT || test.operand1.bit == BIT_ADDRESS_MARK);
  // Earlier ops that already jump to the false or true label, as in a chain of conditions, need
  // both labels to exist as places in the code. The short copy would leave them without a target.
  if (after_compare || !one_bit || LabelUsedBefore(record, f, record.op_count) ||
      LabelUsedBefore(record, t, record.op_count)) {
    const uint16_t end = NEW_LABEL();
    // W = 0 stands at the false label and jumps to the end; W = 1 stands at the true label and
    // runs on into it. The end label gets a result op of its own, so the last op, which names the
    // value, carries no label and can be replaced freely.
    EMIT_MOVE(record, OPERAND_W(), OPERAND_CONST(0));
    SET_OP_LABEL(record, f);
    EMIT_OP(record, OP_GOTO, OPERAND_LABEL(end), OPERAND_NONE(), OPERAND_NONE());
    EMIT_MOVE(record, OPERAND_W(), OPERAND_CONST(1));
    SET_OP_LABEL(record, t);
    EMIT_RESULT_IN_W(record, TC_BYTE);
    SET_OP_LABEL(record, end);
    EMIT_RESULT_IN_W(record, TC_BYTE);
    return;
  }
  OP_RECORD& op = record.operations[record.op_count];
  const bool inverted = op.op_code == OP_NOT_BIT_TEST;
  // Copied first because the next lines overwrite operand1 with W. An inverted test is marked by
  // the constant 1 in operand3 of the move.
  const OPERAND_RECORD bit = op.operand1;
  op.op_code = OP_MOVE;
  op.operand1 = OPERAND_W();
  op.operand2 = bit;
  op.operand3 = inverted ? OPERAND_CONST(1) : OPERAND_NONE();
  EMIT_RESULT_IN_W(record, TC_BYTE);
}

// Brings the current value into a form that arithmetic can use: a constant, W, an address, or
// memory of a plain type. Bits, bit fields, bit-array elements, tests and pointer targets are
// first read into such a form. Ordinary variables stay where they are and cost no code. An empty
// record counts as a missing number.
void EXPR_TO_VALUE(EXPR_RECORD& record, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (record.op_count == 0) return SET_FIRST_ERROR(status, kExpectingNumeric);
  OP_RECORD* op = &record.operations[record.op_count];
  if (op->op_code == OP_MOVE || op->op_code == OP_MOVE_PART) {
    // The result of a move needs an op that names it before it can be looked at as a value, and
    // the pointer to the last op is fetched again because the end of the record has changed.
    NEW_OP_ON_RESULT(record);
    op = &record.operations[record.op_count];
  }
  if (op->operand1.kind == OK_BITA) return EMIT_BIT_ARRAY_LOAD(record, status);
  if (op->op_code == OP_USA || op->operand1.kind == OK_USA) return EMIT_ADDRESSMOD_LOAD(record, OPERAND_NONE(), status);
  if (op->op_code != OP_NOP) {
    if (IS_TEST_OP(op->op_code)) return CONDITION_TO_VALUE(record);
    return SET_FIRST_ERROR(status, kExpectingNumeric);
  }
  OPERAND_RECORD& value = op->operand1;
  switch (value.kind) {
    case OK_CONST:
    case OK_W:
    case OK_VAR_ADDRESS:
    case OK_DYN_ADDRESS:
    case OK_REGISTER: return;
    case OK_VAR:
    case OK_ADDR:
    case OK_DYN: {
      const TYPE_CODE t = value.type;
      // Pointers, fixed-point values and types with an element type pass unchanged; the range
      // checks below are for plain numbers only.
      if (IS_POINTER_TYPE(t) || IS_FIXED_TYPE(t) || ELEMENT_TYPE(t) != 0) return;
      // A single bit is made into a test and then at once into a value, which leaves 0 or 1 as a
      // byte in W.
      if (t == TC_BIT) {
        op->op_code = OP_BIT_TEST;
        AddTestLabels(*op);
        return CONDITION_TO_VALUE(record);
      }
      if (IsBitType(t) || IsWideBitField(t)) {
        // value refers to the operand that is about to be overwritten with W, so the field is
        // copied before that.
        const OPERAND_RECORD field = value;
        op->op_code = OP_MOVE;
        op->operand1 = OPERAND_W_TYPED(IsBitType(t) ? TC_BYTE : TC_WORD);
        op->operand2 = field;
        EMIT_RESULT_IN_W(record, IsBitType(t) ? TC_BYTE : TC_WORD);
        return;
      }
      if ((t >= 8 && t <= 14) || (t >= 15 && t <= 21) || t == 31) return;
      return SET_FIRST_ERROR(status, kExpectingNumeric);
    }
    case OK_STR: {
      const char mode = COMPATIBILITY_MODE();
      if (mode != '4' && mode != 'A') return SET_FIRST_ERROR(status, kBadExpressionSyntax);
      // A table in program memory has no data address: this core reads it
      // only through its table routine, so it cannot become a pointer.
      return SET_FIRST_ERROR(status, kPointerToConstant);
    }
    case OK_INDIRECT_W: {
      // W holds a pointer here, not the value. The NOP is dropped and the pointer handed to the
      // dereference as a plain W operand; the copy is needed because value points into the op
      // being dropped.
      const OPERAND_RECORD target = value;
      --record.op_count;
      OPERAND_RECORD pointer = target;
      pointer.kind = OK_W;
      EMIT_DEREFERENCE(record, OPERAND_NONE(), pointer);
      return;
    }
    case OK_ADDRESSMOD_TARGET: {
      const uint16_t usa = uint16_t(value.value);
      // The operand holds the number of an earlier op, and the value meant is operand3 of that op.
      // A number outside 1 to op_count - 1 leaves the operand as it is.
      if (usa >= 1 && usa < record.op_count) value = record.operations[usa].operand3;
      return;
    }
    default: return SET_FIRST_ERROR(status, kExpectingNumeric);
  }
}

void EXPR_TO_INT_VALUE(EXPR_RECORD& record, uint8_t& status) {
  EXPR_TO_VALUE(record, status);
  if (status == STATUS_NO_ERROR && IS_FLOAT_TYPE(CURRENT_VALUE(record).type)) status = kOnlyIntegers;
}

// On success the record ends either in a bit test with two labels or in a constant, which is left
// for the caller to decide at compile time. Callers have to handle both, as SAVE_CONDITION_OPERAND
// does.
void EXPR_TO_CONDITION(EXPR_RECORD& record, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (record.op_count == 0) return SET_FIRST_ERROR(status, kExpectingNumeric);
  if (record.op_count >= 2) {
    // A mask whose result only passes through W: test the masked bit itself.
    const OP_RECORD& last = record.operations[record.op_count];
    const OP_RECORD& before = record.operations[record.op_count - 1];
    // The NOP is dropped so that the AND becomes the last op and can be turned into a test below.
    // A label on the NOP prevents this, since a jump to it brings a value the AND did not make.
    if (last.op_code == OP_NOP && last.label == 0 && last.operand1.kind == OK_W && before.op_code == OP_BIT_AND &&
        before.operand1.kind == OK_W && before.operand3.kind == OK_CONST &&
        IS_POWER_OF_TWO(uint32_t(before.operand3.value) & 0xFF) && TYPE_SIZE(before.operand1.type) == 1)
      --record.op_count;
  }
  OP_RECORD& op = record.operations[record.op_count];
  if (IS_TEST_OP(op.op_code)) return;
  if (op.op_code == OP_BIT_AND && TYPE_SIZE(op.operand1.type) == 1 && op.operand3.kind == OK_CONST &&
      IS_POWER_OF_TWO(uint32_t(op.operand3.value) & 0xFF) &&
      (op.operand2.kind == OK_VAR || op.operand2.kind == OK_ADDR || op.operand2.kind == OK_DYN)) {
    // A mask with one bit set is a test of that bit in memory, with no need for W: for a mask of
    // 0x08 the logarithm is 3, so bit 3 of the operand is tested.
    OPERAND_RECORD bit = op.operand2;
    bit.type = TC_BIT;
    bit.bit = uint8_t(LOG2_FLOOR(uint32_t(op.operand3.value) & 0xFF));
    op.op_code = OP_BIT_TEST;
    op.operand1 = bit;
    AddTestLabels(op);
    return;
  }
  // A bit-array element is read into its scratch bit, which is tested.
  if (op.op_code == OP_NOP && op.operand1.kind == OK_BITA) {
    EMIT_BIT_ARRAY_LOAD(record, status);
    return EXPR_TO_CONDITION(record, status);
  }
  if (op.op_code == OP_NOP) {
    OPERAND_RECORD& v = op.operand1;
    if (v.kind == OK_CONST) return;
    if ((v.kind == OK_VAR || v.kind == OK_ADDR) && v.type == TC_BIT) {
      op.op_code = OP_BIT_TEST;
      AddTestLabels(op);
      return;
    }
    if (v.kind == OK_INDIRECT_W) {
      // v lies in the op that becomes the pointer load, so the target is copied first. The pointer
      // goes from W to FSR, the index register, and INDF then stands for the byte it points at.
      // The number of the load is kept in pending_pointer_op.
      const OPERAND_RECORD target = v;
      op.op_code = OP_MOVE;
      op.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
      op.operand2 = OPERAND_W_TYPED(TC_BYTE_POINTER);
      record.pending_pointer_op = uint8_t(record.op_count);
      OPERAND_RECORD indf = OPERAND_ADDR_TYPED(ADDR_INDF, target.type);
      indf.offset = target.offset;
      indf.bit = target.bit;
      // A bit can be tested through INDF directly. Other types are compared with 0, followed by a
      // test without an operand, which means the outcome of the comparison just before it.
      if (target.type == TC_BIT) {
        const uint16_t i = NEW_OP(record);
        record.operations[i].op_code = OP_BIT_TEST;
        record.operations[i].operand1 = indf;
        AddTestLabels(record.operations[i]);
        return;
      }
      EMIT_OP(record, OP_NOT_EQUAL, OPERAND_W(), indf, OPERAND_CONST(0));
      const uint16_t i = NEW_OP(record);
      record.operations[i].op_code = OP_BIT_TEST;
      record.operations[i].operand1 = OPERAND_NONE();
      AddTestLabels(record.operations[i]);
      return;
    }
  }
  EXPR_TO_INT_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD value = CURRENT_VALUE(record);
  if (value.kind == OK_CONST) return;
  const uint32_t size = TYPE_SIZE(value.type);
  // Two bytes ORed, each read where it lies; a value reached through FSR has
  // its high byte one step further on, which the comparison below walks to.
  if (size == 2 && !IS_INDF_OPERAND(value)) {
    OPERAND_RECORD low = value, high = value;
    low.type = high.type = TC_BYTE;
    // A two-byte value in W has its low byte in W and its high byte in the fourth scratch byte. In
    // memory the high byte is the next one up.
    if (value.kind == OK_W) high = OPERAND_ADDR(SCRATCH_ADDRESS_0 + 3);
    else high.offset = int16_t(high.offset + 1);
    const uint16_t label = DropValueNop(record);
    EMIT_OP(record, OP_BIT_OR, OPERAND_W(), low, high);
    SET_OP_LABEL(record, label);
    const uint16_t i = NEW_OP(record);
    OP_RECORD& test = record.operations[i];
    // The OR sets the zero flag, bit 2 of STATUS, when both bytes are zero, so the condition is
    // true when the flag is clear. For 0x0100 the bytes 0x00 and 0x01 give 1, the flag is clear
    // and the test succeeds. Nothing that changes the flag may come between the two ops.
    test.op_code = OP_NOT_BIT_TEST;
    test.operand1 = OPERAND_ADDR_TYPED(ADDR_STATUS, TC_BIT);
    test.operand1.bit = 2;
    AddTestLabels(test);
    return;
  }
  // One byte and the wider sizes: compared with 0. (A BIT TEST of the byte
  // itself would be read by the code generator as a test of its bit 0.)
  const uint16_t label = DropValueNop(record);
  EMIT_OP(record, OP_NOT_EQUAL, OPERAND_W(), value, OPERAND_CONST(0));
  SET_OP_LABEL(record, label);
  const uint16_t i = NEW_OP(record);
  record.operations[i].op_code = OP_BIT_TEST;
  AddTestLabels(record.operations[i]);
}

// Takes the left side of a logical operator. A test has to stay in the record, because its jumps
// are part of the code, so the descriptor only notes its position. A constant needs no code: it
// moves into the descriptor and its op is dropped.
void SAVE_CONDITION_OPERAND(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status) {
  EXPR_TO_CONDITION(record, status);
  if (status != STATUS_NO_ERROR) return;
  descriptor = VALUE_DESCRIPTOR{};
  if (IS_TEST_OP(record.operations[record.op_count].op_code)) {
    descriptor.kind = VD_TEST;
    descriptor.position = record.op_count;
    descriptor.op_index = record.op_count;
    return;
  }
  descriptor.kind = VD_PLAIN;
  descriptor.operand = CURRENT_VALUE(record);
  --record.op_count;
  descriptor.op_index = record.op_count;
}

// Puts the current value into a new temporary and describes it. Where it can, it makes the op that
// computed the value write to the temporary directly; otherwise it adds a move. Pointers, and
// values with an element type, are kept as byte pointers.
void SAVE_VALUE_TO_TEMP(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, TYPE_CODE type, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  if (value.kind == OK_INDIRECT_W || IS_POINTER_TYPE(type) || ELEMENT_TYPE(type) != 0) type = TC_BYTE_POINTER;
  const uint8_t temp = ALLOC_TEMP(record, type, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD destination = OPERAND_TEMP_TYPED(temp, type);
  const uint16_t n = record.op_count;
  OP_RECORD& last = record.operations[n];
  if (n >= 2 && last.op_code == OP_NOP && last.label == 0) {
    OP_RECORD& before = record.operations[n - 1];
    // With W = a + b followed by a NOP naming W, the sum is sent straight to the temporary and the
    // NOP goes. This holds only where operand1 is purely a result: in a bit test, for one,
    // operand1 is the thing being read.
    if (IsComputing(before) && SameShapeOperand(before.operand1, last.operand1) &&
        !(before.op_code >= OP_INC && before.op_code <= OP_DEC_POST) && before.op_code != OP_END_FUNC &&
        !IS_TEST_OP(before.op_code)) {
      --record.op_count;
      before.operand1 = destination;
      descriptor = VALUE_DESCRIPTOR{VD_TEMP, destination, 0, record.op_count, 0, uint16_t(before.operand3.value)};
      return;
    }
  }
  // Jumps from the arms of a ?: arrive at this label. It is moved to an empty op in front, so the
  // move that follows runs whichever arm was taken and can later be changed without losing the
  // label.
  if (last.label != 0) {
    const uint16_t label = last.label;
    NEW_OP(record);
    record.operations[record.op_count] = record.operations[record.op_count - 1];
    record.operations[record.op_count].label = 0;
    record.operations[record.op_count - 1] = OP_RECORD{};
    record.operations[record.op_count - 1].label = label;
  }
  OP_RECORD& op = record.operations[record.op_count];
  // A NOP is turned into the move itself, so its operand has to be read out before it is
  // overwritten. After a computing op, a new op is added to become the move.
  OPERAND_RECORD source = op.op_code == OP_NOP ? op.operand1 : value;
  if (op.op_code != OP_NOP) {
    NEW_OP_ON_RESULT(record);
  }
  OP_RECORD& move = record.operations[record.op_count];
  // A bit field moved into a wider temporary is read as its own bits.
  const bool field = source.type >= TC_BIT && source.type < TC_BYTE;
  if (value.kind == OK_INDIRECT_W) source.type = value.type;
  else if (!field) source.type = type;
  move.op_code = OP_MOVE;
  move.operand1 = destination;
  move.operand2 = source;
  move.operand3 = type == TC_FLOAT ? OPERAND_CONST(4) : OPERAND_NONE();
  descriptor = VALUE_DESCRIPTOR{VD_TEMP, destination, 0, record.op_count, 0, uint16_t(move.operand3.value)};
}

// Sets the left operand aside while the right one is built on the same record. A value that stays
// put in memory, or a constant, is simply lifted into the descriptor. One in W, in INDF or in a
// scratch byte would be overwritten by the right operand's code and goes to a temporary.
void SAVE_LEFT_OPERAND(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  descriptor = VALUE_DESCRIPTOR{};
  // Notes which op named a single bit, before EXPR_TO_VALUE turns it into a byte, so that the user
  // of the descriptor can still find the bit. Zero means there was none, as ops are numbered from
  // 1.
  uint16_t bit_source = 0;
  if (record.op_count != 0) {
    const OP_RECORD& last = record.operations[record.op_count];
    const OPERAND_KIND k = last.operand1.kind;
    if (last.op_code == OP_NOP && last.operand1.type == TC_BIT && (k == OK_VAR || k == OK_ADDR || k == OK_DYN))
      bit_source = record.op_count;
  }
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD& last = record.operations[record.op_count];
  const OPERAND_RECORD v = last.operand1;
  // A bit a library routine left in the scratch bytes is one of them too:
  // the right operand's own routine call writes the same bit.
  const bool scratch_bit = v.value >= SCRATCH_BIT_ADDRESS_0 && v.value < SCRATCH_BIT_ADDRESS_0 + 32;
  const bool in_register = v.kind == OK_W || (v.kind == OK_ADDR && (v.value == ADDR_INDF || v.value == SCRATCH_ADDRESS_0 ||
                                                                     v.value == SCRATCH_ADDRESS_0 + 1 || scratch_bit));
  if (last.op_code == OP_NOP && v.kind != OK_INDIRECT_W && !in_register) {
    descriptor.operand = v;
    --record.op_count;
    descriptor.op_index = record.op_count;
    descriptor.bit_source = bit_source;
    return;
  }
  if (in_register || last.op_code != OP_NOP) {
    // A bit field kept while the right operand is worked out is kept as the
    // byte it reads as: the right may need W to form its own bits.
    const bool field = v.type >= TC_BIT && v.type < TC_BYTE;
    SAVE_VALUE_TO_TEMP(record, descriptor, field ? TYPE_CODE(TC_BYTE) : v.type, status);
    descriptor.bit_source = bit_source;
    return;
  }
  throw Ecerror(kInternalError, "SLAN");
}

// Like SAVE_LEFT_OPERAND but without EXPR_TO_VALUE, so a bit stays a bit and a pointer target is
// kept as the pointer in W, not as what it points to. An empty record is an internal error here,
// not a message for the user.
void SAVE_LEFT_OPERAND_AS_IS(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  descriptor = VALUE_DESCRIPTOR{};
  if (record.op_count == 0) throw Ecerror(kInternalError, "SL");
  OP_RECORD& last = record.operations[record.op_count];
  OPERAND_RECORD v = last.operand1;
  if (v.kind == OK_INDIRECT_W) v.kind = OK_W;
  if (last.op_code == OP_NOP && v.kind != OK_W) {
    descriptor.operand = v;
    --record.op_count;
    descriptor.op_index = record.op_count;
    return;
  }
  // The changed kind is written back because SAVE_VALUE_TO_TEMP reads the operand from the record
  // again and treats a pointer target differently from W.
  last.operand1 = v;
  SAVE_VALUE_TO_TEMP(record, descriptor, v.type, status);
}

// Takes the place to store to out of the record and leaves room for the value to be stored. The
// descriptor kind tells how to reach it: directly, through an address space, through a saved
// pointer, or as a bit-array element.
void EXPR_TO_LVALUE(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  descriptor = VALUE_DESCRIPTOR{};
  if (record.op_count == 0 || record.operations[record.op_count].op_code != OP_NOP)
    return SET_FIRST_ERROR(status, kExpectingLvalue);
  OP_RECORD& last = record.operations[record.op_count];
  const OPERAND_RECORD v = last.operand1;
  switch (v.kind) {
    case OK_VAR:
    case OK_ADDR:
      descriptor.operand = v;
      --record.op_count;
      descriptor.op_index = record.op_count;
      return;
    case OK_USA:
    case OK_ADDRESSMOD_TARGET:
      descriptor.kind = VD_SPACE;
      descriptor.operand = v;
      --record.op_count;
      descriptor.op_index = record.op_count;
      return;
    case OK_INDIRECT_W: {
      // The pointer is in W, which the value to be stored will need, so it is kept in a temporary.
      // The move treats it as a byte pointer, while the descriptor gives the same temporary the
      // type, offset and bit of the target.
      const uint8_t temp = ALLOC_TEMP(record, TC_BYTE_POINTER, status);
      if (status != STATUS_NO_ERROR) return;
      last.op_code = OP_MOVE;
      last.operand1 = OPERAND_TEMP_TYPED(temp, TC_BYTE_POINTER);
      last.operand2 = OPERAND_W_TYPED(TC_BYTE_POINTER);
      record.pending_pointer_op = uint8_t(record.op_count);
      descriptor.kind = VD_POINTER;
      descriptor.operand = OPERAND_TEMP_TYPED(temp, v.type);
      descriptor.operand.offset = v.offset;
      descriptor.operand.bit = v.bit;
      descriptor.position = record.op_count;
      descriptor.op_index = record.op_count;
      return;
    }
    case OK_BITA:
      descriptor.kind = VD_BIT_ARRAY;
      descriptor.operand = last.operand3;
      descriptor.extra = uint16_t(v.value);
      --record.op_count;
      descriptor.op_index = record.op_count;
      return;
    default: return SET_FIRST_ERROR(status, kExpectingLvalue);
  }
}

// Only the kind of the operand changes, and no code is emitted: a target reached through a pointer
// has that pointer as its address. Type and offset stay as they were. On an error, out still holds
// a copy of the operand.
void OPERAND_ADDRESS_OF(const OPERAND_RECORD& operand, uint8_t& status, OPERAND_RECORD& out) {
  out = operand;
  switch (operand.kind) {
    case OK_VAR: out.kind = OK_VAR_ADDRESS; return;
    case OK_DYN: out.kind = OK_DYN_ADDRESS; return;
    case OK_INDIRECT_W: out.kind = OK_W; return;
    case OK_INDIRECT_DYN: out.kind = OK_DYN; return;
    case OK_NONE: return;
    default:
      if (operand.kind >= 18) return;
      SET_FIRST_ERROR(status, kExpectingLvalue);
  }
}

void MAKE_ADDRESSABLE(EXPR_RECORD& record, uint8_t& status) {
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  if (last.op_code != OP_NOP) return SET_FIRST_ERROR(status, kExpectingLvalue);
  switch (last.operand1.kind) {
    case OK_VAR:
    case OK_ADDR:
    case OK_USA:
    case OK_BITA: return;
    case OK_INDIRECT_W: {
      OPERAND_RECORD pointer = last.operand1;
      pointer.kind = OK_W;
      --record.op_count;
      EMIT_DEREFERENCE(record, OPERAND_NONE(), pointer);
      // The dereference has made the pointer load a settled part of the record, so it is no longer
      // marked as pending.
      record.pending_pointer_op = 0;
      return;
    }
    default: SET_FIRST_ERROR(status, kExpectingLvalue);
  }
}

// Joins a constant offset to a known address at compile time. When a temporary gets the address of
// a variable at offset 2 and W is then that temporary plus 3, the three ops become one that names
// the address at offset 5. The temporary is no longer written, so the caller must know that
// nothing later reads it.
void FOLD_POINTER_OFFSET(EXPR_RECORD& record) {
  const uint16_t n = record.op_count;
  if (n < 3) return;
  OP_RECORD& a = record.operations[n - 2];
  const OP_RECORD& b = record.operations[n - 1];
  const OP_RECORD& c = record.operations[n];
  if (a.op_code != OP_MOVE || a.operand1.kind != OK_DYN || a.operand2.kind != OK_VAR_ADDRESS) return;
  if (b.op_code != OP_ADD || b.operand1.kind != OK_W || b.operand2.kind != OK_DYN ||
      b.operand2.value != a.operand1.value || b.operand3.kind != OK_CONST)
    return;
  // A label on either later op means that a jump can skip the ops before it, and then the sum is
  // not known.
  if (c.op_code != OP_NOP || c.operand1.kind != OK_W || b.label != 0 || c.label != 0) return;
  OPERAND_RECORD address = a.operand2;
  address.offset = int16_t(address.offset + b.operand3.value);
  RESET_OP(a);
  a.operand1 = address;
  record.op_count = uint16_t(n - 2);
}

// Leaves a load of W as the last op, with no NOP behind it. A result already in W is left alone, a
// NOP is turned into the load, and for a result elsewhere a move is added. The third operand of an
// earlier move goes along, since it qualifies how the value is moved.
void LOAD_INTO_W(EXPR_RECORD& record) {
  if (record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  if (last.op_code != OP_NOP) {
    const OPERAND_RECORD result = last.operand1;
    const OPERAND_RECORD extra = last.op_code == OP_MOVE ? last.operand3 : OPERAND_NONE();
    if (result.kind == OK_W) return;
    EMIT_OP(record, OP_MOVE, OPERAND_W_TYPED(result.type), result, extra);
    return;
  }
  const OPERAND_RECORD source = last.operand1;
  last.op_code = OP_MOVE;
  last.operand1 = OPERAND_W_TYPED(source.type);
  last.operand2 = source;
}

// The source goes into operand3 and operand2 stays empty, for users that fill in a second operand
// there. Unlike LOAD_INTO_W, this adds a move even when the result is already in W.
void LOAD_INTO_W_SLOT3(EXPR_RECORD& record) {
  if (record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  // A labelled result (the end of a ?:) keeps its op: the operation that
  // uses it may yet be folded away.
  if (last.op_code != OP_NOP || last.label != 0) {
    const OPERAND_RECORD result = last.operand1;
    EMIT_OP(record, OP_MOVE, OPERAND_W_TYPED(result.type), OPERAND_NONE(), result);
    return;
  }
  const OPERAND_RECORD source = last.operand1;
  last.op_code = OP_MOVE;
  last.operand1 = OPERAND_W_TYPED(source.type);
  last.operand2 = OPERAND_NONE();
  last.operand3 = source;
}

void COPY_OPERAND_TO_TEMP(EXPR_RECORD& record, OPERAND_RECORD& operand, uint8_t& status) {
  const uint8_t temp = ALLOC_TEMP(record, operand.type, status);
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  // The move has to run before the last op, which uses the operand, so it is put in front of it.
  // The operand passed in must be the caller's own copy: the insertion shifts the last op up and
  // clears its old slot.
  INSERT_OP(record, record.op_count);
  OP_RECORD& move = record.operations[record.op_count - 1];
  move.op_code = OP_MOVE;
  move.operand1 = OPERAND_TEMP_TYPED(temp, operand.type);
  move.operand2 = operand;
  operand = move.operand1;
}

void MOVE_RESULT_TO_TEMP(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status) {
  const uint8_t temp = ALLOC_TEMP(record, type, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD result = CURRENT_VALUE(record);
  EMIT_MOVE(record, OPERAND_TEMP_TYPED(temp, type), result);
  NEW_OP_ON_RESULT(record);
}

// Says whether a copy needs no conversion beyond its size. Signed, float, fixed and symbol-index
// types match only themselves, unless both sides are pointers. Sizes are not compared, so an
// unsigned byte and an unsigned word pass.
bool TYPES_COPY_COMPATIBLE(TYPE_CODE a, TYPE_CODE b) {
  if (a == b) return true;
  if (IS_POINTER_TYPE(a) && IS_POINTER_TYPE(b)) return true;
  auto plain = [](TYPE_CODE t) {
    return !IS_SIGNED_TYPE(t) && !IS_FLOAT_TYPE(t) && !IS_FIXED_TYPE(t) && !IS_SYMBOL_INDEX(t);
  };
  return plain(a) && plain(b);
}

void FOLD_PART_SELECT(EXPR_RECORD& record) {
  if (record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  if (last.op_code != OP_MOVE_PART || last.operand3.value < 1000) return;
  OPERAND_RECORD part = last.operand2;
  part.type = TC_BYTE;
  // A part code of 1002 on an operand at offset 4 becomes the byte at offset 6.
  part.offset = int16_t(part.offset + (last.operand3.value - 1000));
  // If the op before is a NOP naming the whole value, the byte takes its place and the record gets
  // one shorter. A label on the select must survive, so in that case the select itself is turned
  // into the NOP.
  if (record.op_count > 1 && record.operations[record.op_count - 1].op_code == OP_NOP && last.label == 0) {
    --record.op_count;
    record.operations[record.op_count].operand1 = part;
    return;
  }
  RESET_OP(last);
  last.operand1 = part;
}

namespace {

void ConvertConstant(OPERAND_RECORD& c, TYPE_CODE t) {
  if (IS_FLOAT_TYPE(t)) {
    const double x = IS_FLOAT_TYPE(c.type) ? DECODE_FLOAT_CONST(uint32_t(c.value), c.type) : double(WIDEN_CONSTANT(c));
    c.value = int32_t(ENCODE_FLOAT_CONST(t, uint32_t(c.value), x));
  } else if (IS_FLOAT_TYPE(c.type)) {
    const double x = DECODE_FLOAT_CONST(uint32_t(c.value), c.type);
    const double limit = 9.2e18;
    // Turning a double into a 64-bit integer is undefined when it does not fit, so values near
    // that limit and beyond, and NaN, become 0. Others lose their fraction towards zero: -2.7
    // becomes -2, which an unsigned byte holds as 254.
    c.value = CUT_CONSTANT(x > limit || x < -limit || x != x ? 0 : int64_t(x), t);
  }
  // Between two integer types only the type changes. The value is not cut here; WIDEN_CONSTANT
  // cuts it by its new type when it is read.
  c.type = t;
}

}  // namespace

namespace {

// Fits in 32 bits up to n = 9; from 10 on the product wraps.
uint32_t PowerOfTen(unsigned n) {
  uint32_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Multiplies (or divides) the current value by 10^n, as a run-time
// operation or on the constant.
void ScaleBy(EXPR_RECORD& record, unsigned n, bool divide, TYPE_CODE base, uint8_t& status) {
  if (n == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  const uint32_t scale = PowerOfTen(n);
  if (last.op_code == OP_NOP && last.operand1.kind == OK_CONST) {
    const int64_t v = WIDEN_CONSTANT(last.operand1);
    // Computed in 64 bits and then cut to the base type. Division drops the remainder: 1299
    // divided by 100 gives 12.
    last.operand1.value = CUT_CONSTANT(divide ? v / int64_t(scale) : v * int64_t(scale), base);
    return;
  }
  if (last.op_code != OP_NOP) NEW_OP_ON_RESULT(record);
  const OPERAND_RECORD v = CURRENT_VALUE(record);
  // The NOP is dropped because its operand, copied just above, becomes the left operand of the
  // multiplication or division that takes its place.
  --record.op_count;
  EMIT_OP(record, divide ? OP_DIV : OP_MUL, OPERAND_W_TYPED(base), v,
          OPERAND_CONST_TYPED(int32_t(scale), CONST_TYPE(scale)));
  Builtins().GEN_INT_MULDIV(record, status);
  NEW_OP_ON_RESULT(record);
}

// Conversions where fixed point is involved (t or the current value).
void ConvertFixed(EXPR_RECORD& record, TYPE_CODE t, uint8_t& status) {
  const OPERAND_RECORD v = CURRENT_VALUE(record);
  if (v.type == t) return;
  // A fixed-point number is stored as an integer scaled by a power of ten, so the integer 5 with
  // two decimals is 500. The conversion to the base type comes first, so that the multiplication
  // has the full width to work in.
  if (IS_FIXED_TYPE(t) && !IS_FIXED_TYPE(v.type)) {
    const TYPE_CODE base = FIXED_BASE_TYPE(t);
    OP_RECORD& last = record.operations[record.op_count];
    if (last.op_code == OP_NOP && v.kind == OK_CONST && IS_FLOAT_TYPE(v.type)) {
      // A float constant keeps its decimals: rounded at the fixed scale.
      const double x = DECODE_FLOAT_CONST(uint32_t(v.value), v.type) * double(PowerOfTen(FIXED_DECIMALS(t)));
      // Adding a half away from zero rounds to the nearest step, since the cast cuts towards zero:
      // 3.14159 with two decimals is 314.159, then 314.659, stored as 314.
      last.operand1 = OPERAND_CONST_TYPED(CUT_CONSTANT(int64_t(x < 0 ? x - 0.5 : x + 0.5), base), t);
      return;
    }
    CONVERT_TYPE(record, base, 0, status, false);
    if (status != STATUS_NO_ERROR) return;
    ScaleBy(record, FIXED_DECIMALS(t), false, base, status);
    record.operations[record.op_count].operand1.type = t;
    return;
  }
  if (IS_FIXED_TYPE(t)) {
    const unsigned have = FIXED_DECIMALS(v.type), want = FIXED_DECIMALS(t);
    // Marked as its plain base integer first, because CONVERT_TYPE would come straight back here
    // for a fixed type. Then only the difference in decimals is scaled: 1.50 stored as 150 becomes
    // 15 with one decimal and 1500 with three.
    record.operations[record.op_count].operand1.type = FIXED_BASE_TYPE(v.type);
    CONVERT_TYPE(record, FIXED_BASE_TYPE(t), 0, status, false);
    if (status != STATUS_NO_ERROR) return;
    ScaleBy(record, want > have ? want - have : have - want, want < have, FIXED_BASE_TYPE(t), status);
    record.operations[record.op_count].operand1.type = t;
    return;
  }
  record.operations[record.op_count].operand1.type = FIXED_BASE_TYPE(v.type);
  // The scale is taken out while the value still has its own width; a narrower target could cut it
  // before the division.
  ScaleBy(record, FIXED_DECIMALS(v.type), true, FIXED_BASE_TYPE(v.type), status);
  if (status == STATUS_NO_ERROR) CONVERT_TYPE(record, t, 0, status, false);
}

}  // namespace

// Gives the current value type t. The order of the cases matters: fixed point, functions, single
// bits and bit fields each have rules of their own and return before the general part, which deals
// with constants, float against integer, and size. The value argument is used only for type
// 0x800F, where it goes into operand3. An empty record is left alone.
void CONVERT_TYPE(EXPR_RECORD& record, TYPE_CODE t, int32_t value, uint8_t& status, bool /*flag*/) {
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  if (IS_FIXED_TYPE(t) || IS_FIXED_TYPE(CURRENT_VALUE(record).type)) {
    if (record.operations[record.op_count].op_code != OP_NOP) NEW_OP_ON_RESULT(record);
    EXPR_TO_VALUE(record, status);
    if (status == STATUS_NO_ERROR) ConvertFixed(record, t, status);
    return;
  }
  OP_RECORD* last = &record.operations[record.op_count];
  if (last->op_code == OP_NOP && last->operand1.kind == OK_FUNCT) {
    if (t != ROM_ADDRESS_TYPE()) return SET_FIRST_ERROR(status, kBadFunctionUse);
    // The function's entry address: high byte to scratch 3, low byte in W.
    const uint16_t label = TAKE_FUNCTION_ADDRESS(uint16_t(last->operand1.value));
    --record.op_count;
    // The high byte passes through W on its way to the scratch byte, so the low byte has to be
    // loaded last.
    EMIT_MACH_CODE(record, IC_MOVPHW, OK_LAB, label, 0);
    EMIT_MOVE(record, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 3), OPERAND_W());
    EMIT_MACH_CODE(record, IC_MOVPLW, OK_LAB, label, 0);
    EMIT_RESULT_IN_W(record, t);
    return;
  }
  if (t == TC_BIT) {
    // In this mode any non-zero value counts as true. In the others the lowest bit is taken, so 2
    // becomes 0.
    if (COMPATIBILITY_MODE() == '2') return EXPR_TO_CONDITION(record, status);
    if (!(last->op_code == OP_NOP && last->operand1.type == TC_BIT)) {
      EXPR_TO_VALUE(record, status);
      if (status != STATUS_NO_ERROR) return;
      last = &record.operations[record.op_count];
      // A bit operand needs a byte in memory to lie in, so W is stored in the second scratch byte
      // and bit 0 of that byte becomes the value.
      if (last->operand1.kind == OK_W) {
        EMIT_MOVE(record, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), last->operand1);
        EMIT_RESULT_IN_W(record, TC_BYTE);
        last = &record.operations[record.op_count];
        last->operand1 = OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1);
      }
    }
    if (last->operand1.kind == OK_CONST) last->operand1.value &= 1;
    last->operand1.type = TC_BIT;
    last->operand1.bit = 0;
    return;
  }
  if ((t >= 2 && t <= 7) || IsWideBitField(t)) {
    EXPR_TO_VALUE(record, status);
    if (status != STATUS_NO_ERROR) return;
    const unsigned n = IsWideBitField(t) ? t - 15 : t;
    const OPERAND_RECORD v = CURRENT_VALUE(record);
    if (v.kind == OK_CONST) {
      // The mask has as many ones as the field has bits: for type 5 it is 31, for type 25, which
      // is 10 bits wide, 1023. A constant of -1 in a field of three bits becomes 7.
      record.operations[record.op_count].operand1.value = int32_t(uint32_t(v.value) & ((1u << n) - 1));
      record.operations[record.op_count].operand1.type = t;
      return;
    }
    EMIT_OP(record, OP_BIT_AND, OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, IsWideBitField(t) ? TC_WORD : TC_BYTE),
            OPERAND_CONST_TYPED(int32_t((1u << n) - 1), IsWideBitField(t) ? TC_WORD : TC_BYTE), v);
    NEW_OP_ON_RESULT(record);
    record.operations[record.op_count].operand1.type = t;
    return;
  }
  // A test is left as it is, because EXPR_TO_VALUE turns it into 0 or 1; other computing ops need
  // an op that names their result first.
  if (last->op_code != OP_NOP && !IS_TEST_OP(last->op_code)) NEW_OP_ON_RESULT(record);
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  last = &record.operations[record.op_count];
  OPERAND_RECORD& v = last->operand1;
  if (v.kind == OK_CONST) {
    ConvertConstant(v, t);
    return;
  }
  const bool from_float = IS_FLOAT_TYPE(v.type), to_float = IS_FLOAT_TYPE(t);
  if (from_float != to_float && !IS_POINTER_TYPE(t)) {
    // A run-time conversion between integer and float calls a library
    // routine; its result arrives in the scratch bytes.
    OPERAND_RECORD argument = v;
    // W holds at most the low part of a value; one of more than two bytes lies in the scratch
    // bytes from the first one on, and the routine has to get it from there.
    if (argument.kind == OK_W && TYPE_SIZE(argument.type) > 2) argument = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, v.type);
    // The routine is looked up before the NOP is dropped, so a failure leaves the record as it
    // was.
    const uint16_t routine =
        to_float ? Builtins().INT_TO_FLOAT_ROUTINE(v.type, status) : Builtins().FLOAT_TO_INT_ROUTINE(t, status);
    if (status != STATUS_NO_ERROR) return;
    --record.op_count;
    EMIT_ROUTINE_CALL(record, routine, {argument}, status);
    // Floats and results of more than two bytes start at the first scratch byte, one-byte and
    // two-byte results at the second.
    const int32_t result = to_float || TYPE_SIZE(t) > 2 ? SCRATCH_ADDRESS_0 : SCRATCH_ADDRESS_0 + 1;
    record.operations[NEW_OP(record)].operand1 = OPERAND_ADDR_TYPED(uint16_t(result), t);
    return;
  }
  if (from_float && to_float) {
    v.type = t;
    return;
  }
  const uint32_t have = TYPE_SIZE(v.type), want = TYPE_SIZE(t);
  // Narrowing costs no code: the low byte comes first in memory, so the same operand read with the
  // smaller type gives the low part, and 0x1234 as a byte is 0x34. An address is only given its
  // new type, whatever the sizes.
  if (have >= want || v.kind == OK_VAR_ADDRESS) {
    if (v.kind == OK_W && have >= 3) v = OPERAND_ADDR(SCRATCH_ADDRESS_0);
    v.type = t;
    if (t == 0x800F) last->operand3.value = value;
    return;
  }
  if (want > 4) return SET_FIRST_ERROR(status, kBadConversion);
  const OPERAND_RECORD source = v;
  // The source type decides how the upper bytes are filled, not the target: a signed byte of -1
  // becomes 0xFFFF even in an unsigned word, while an unsigned 0xFF becomes 0x00FF. WIDENED_FROM
  // recognizes these same two moves, so the two functions have to agree.
  last->op_code = IS_SIGNED_TYPE(source.type) ? OP_MOVE_SE : OP_MOVE;
  last->operand1 = OPERAND_W_TYPED(t);
  last->operand2 = source;
  EMIT_RESULT_IN_W(record, t);
  // last still points at the widening move, not at the result op added after it.
  if (t == 0x800F) last->operand3.value = value;
}

}  // namespace lusk
