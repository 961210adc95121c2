// The unary level: prefix operators, ++ and --, parenthesized expressions
// with casts, and sizeof.
#include <algorithm>

#include "expr/kx_expr_calls.h"
#include "expr/kx_expr_parse.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "shape/kx_gen_indirect.h"

namespace lusk::expr {

namespace {

// The codes 1 to 7 and 23 to 30, both ends included, are the types AddressOf refuses with
// kBitNotPermitted and BitsAsByte turns into a byte.
bool IsBitVariableType(TYPE_CODE t) { return (t >= 1 && t <= 7) || (t >= 23 && t <= 30); }

// A constant without a pointer type is taken to point at a byte, so *5 is a one-byte access at
// address 5; a cast to a pointer type beforehand supplies another width.
TYPE_CODE PointedAtConstant(const OPERAND_RECORD& c) {
  return IS_POINTER_TYPE(c.type) ? POINTED_TYPE(c.type) : TYPE_CODE(TC_BYTE);
}

// On the parts that select the bank of a direct address with MOVLB, which
// the code generator does not emit for data, bytes at a constant address
// beyond bank 0 are reached through FSR and INDF, which select the bank
// from FSR's own bits.
bool ConstantAddressBeyondBankZero(const OPERAND_RECORD& c) {
  // The last byte counts, not just the first: a two-byte value at 30 ends exactly at 32 and stays
  // direct, while at 31 it gives 33 > 32 and goes through FSR. A type of size 0 counts as one
  // byte.
  constexpr uint32_t kBankBytes = 32;
  if (!SELECTS_BANK_WITH_MOVLB() || c.kind != OK_CONST) return false;
  const uint32_t bytes = std::max<uint32_t>(1, TYPE_SIZE(RESOLVE_TYPEDEF(PointedAtConstant(c))));
  return uint16_t(c.value) + bytes > kBankBytes;
}

// Works on the operand in place and adds no operation to the record. A token without a case leaves
// the constant as it is.
void FoldUnary(OPERAND_RECORD& c, uint8_t token, uint8_t& status) {
  switch (token) {
    case kOpStar: {
      c = OPERAND_ADDR_TYPED(uint16_t(c.value), PointedAtConstant(c));
      return;
    }
    case kOpMinus:
      if (IS_FLOAT_TYPE(c.type)) {
        const double x = DECODE_FLOAT_CONST(uint32_t(c.value), c.type);
        c.value = int32_t(ENCODE_FLOAT_CONST(c.type, uint32_t(c.value), -x));
        return;
      }
    {
      // The signed type of the operand's size when the negated value fits
      // it, else the type of the value itself.
      const int64_t negated = int64_t(uint64_t(0) - uint64_t(WIDEN_CONSTANT(c)));
      const TYPE_CODE same = SIGNED_TYPE(c.type == TC_BIT ? TYPE_CODE(TC_BYTE) : c.type);
      int64_t max = 0, min = 0;
      // For a one-byte operand, 100 becomes -100, which fits the signed byte and keeps that size;
      // 200 becomes -200, which does not, so CONST_TYPE picks a type from the value.
      const bool fits = TYPE_VALUE_RANGE(same, max, min) && negated >= min && negated <= max;
      // The subtraction above and this narrowing go through unsigned types, so extreme values wrap
      // instead of overflowing a signed integer. The low 32 bits are stored.
      c.value = int32_t(uint32_t(uint64_t(negated)));
      c.type = fits ? same : CONST_TYPE(negated);
      return;
    }
    // A string literal already stands for its address and passes unchanged; a plain number has no
    // address.
    case kOpAmp:
      if (c.kind != OK_STR) SET_FIRST_ERROR(status, kExpectingIdentifier);
      return;
    case kOpNot:
      if (IS_FLOAT_TYPE(c.type)) return SET_FIRST_ERROR(status, kOnlyIntegers);
      c.value = WIDEN_CONSTANT(c) == 0 ? 1 : 0;
      return;
    case kOpTilde: {
      if (IS_FLOAT_TYPE(c.type)) return SET_FIRST_ERROR(status, kOnlyIntegers);
      // The complement is taken on the widened value and then cut back to the operand's type: 5
      // gives -6, which in an unsigned byte is 250.
      c.value = CUT_CONSTANT(~WIDEN_CONSTANT(c), c.type);
      return;
    }
    default: return;
  }
}

// The address of an address-space variable, an integer of the space's
// pointer type: a constant, or the sum with a run-time offset.
void SpaceAddress(EXPR_RECORD& r) {
  // The value is the index of the OP_USA operation that describes the access. That operation is
  // copied out first, because the truncation below drops it and everything after it.
  const OPERAND_RECORD v = CURRENT_VALUE(r);
  --r.op_count;
  const OP_RECORD usa = r.operations[v.value];
  TRUNCATE_EXPR(r, uint16_t(v.value - 1));
  // The low 24 bits are the address within the space; the bits above them carry the space's
  // number, which the pointer type from SPACE_ADDRESS_TYPE stands for from here on.
  const int32_t address = int32_t(uint32_t(usa.operand2.value) & 0xFFFFFF);
  const TYPE_CODE c = SPACE_ADDRESS_TYPE(usa);
  const OPERAND_RECORD& offset = usa.operand3;
  // A missing offset counts as 0, so address 0x10 with constant offset 2 folds to 0x12 without any
  // code. Otherwise the sum is worked out at run time and left in W.
  if (offset.kind == OK_CONST || offset.kind == OK_NONE)
    return PUSH_CONST(r, address + (offset.kind == OK_CONST ? offset.value : 0), c);
  EMIT_OP(r, OP_ADD, OPERAND_W_TYPED(c), OPERAND_CONST_TYPED(address, c), offset);
  EMIT_RESULT_IN_W(r, c);
}

// Mostly rewrites the operand in place instead of emitting code. The value must sit in a plain
// OP_NOP; a last operation that computes something has no address and is refused.
void AddressOf(EXPR_RECORD& r, uint8_t& status) {
  OP_RECORD& last = LAST_OP(r);
  OPERAND_RECORD& v = last.operand1;
  if (last.op_code == OP_NOP && v.kind == OK_USA && v.value >= 1 && v.value < r.op_count &&
      r.operations[v.value].op_code == OP_USA)
    return SpaceAddress(r);
  if (last.op_code == OP_NOP && v.kind == OK_STR) return;
  if (last.op_code == OP_NOP && v.kind == OK_FUNCT) return;
  if (last.op_code == OP_NOP && (v.kind == OK_BITA || (v.kind == OK_VAR && v.type == TC_BIT && v.bit != 0)))
    return SET_FIRST_ERROR(status, kBitPointer);
  if (last.op_code != OP_NOP) return SET_FIRST_ERROR(status, kExpectingIdentifier);
  if (v.kind == OK_VAR && IsBitVariableType(v.type)) return SET_FIRST_ERROR(status, kBitNotPermitted);
  const char mode = COMPATIBILITY_MODE();
  // An array yields a pointer to its resolved element type, not to the array as a whole. In modes
  // '2' and '3' the result is a byte pointer whatever the variable's type.
  const TYPE_CODE pointed = (mode == '2' || mode == '3') ? TYPE_CODE(TC_BYTE) : (IS_SYMBOL_INDEX(v.type) && IS_ARRAY_TYPE(v.type) ? RESOLVE_TYPEDEF(ELEMENT_TYPE(v.type)) : v.type);
  if (v.kind == OK_VAR) {
    v.kind = OK_VAR_ADDRESS;
    v.type = POINTER_TYPE_TO(pointed);
    return;
  }
  if (v.kind == OK_VAR_ADDRESS) return;
  // The address is already in W, so & only cancels the indirection: &*p ends as the pointer value
  // itself, with no memory read.
  if (v.kind == OK_INDIRECT_W) {
    v.kind = OK_W;
    v.type = POINTER_TYPE_TO(pointed);
    return;
  }
  SET_FIRST_ERROR(status, kExpectingIdentifier);
}

// Tries a function pointer first, then a pointer into an address space, then an ordinary pointer.
// The order matters because the first two must see the operand before EXPR_TO_VALUE turns it into
// a loaded value.
void Dereference(EXPR_RECORD& r, uint8_t& status) {
  const OP_RECORD& last = LAST_OP(r);
  // *fp only marks the function pointer, so that (*fp)(...) calls through it.
  const OPERAND_KIND kind = last.operand1.kind;
  if (last.op_code == OP_NOP && (kind == OK_VAR || kind == OK_DYN) && FUNCTION_POINTER_SIGNATURE(last.operand1) != 0) {
    LAST_OP(r).operand1.type |= kPointerFlag;
    return;
  }
  const TYPE_CODE type = last.operand1.type;
  uint32_t space = last.op_code == OP_NOP && last.operand1.kind == OK_VAR
                       ? SPACE_POINTER_LOCATION(uint16_t(last.operand1.value))
                       : 0;
  // A value cast to a pointer into a space.
  if (space == 0 && IS_POINTER_TYPE(type) && IS_SYMBOL_INDEX(POINTED_TYPE(type)))
    space = ADDRESS_SPACE_LOCATION(POINTED_TYPE(type));
  if (space != 0) {
    // A pointer into a space is read through the space's functions.
    TYPE_CODE pointed = RESOLVE_TYPEDEF(ELEMENT_TYPE(DECAYED_TYPE(last.operand1)));
    if (pointed == 0 && IS_POINTER_TYPE(type)) pointed = RESOLVE_TYPEDEF(ENTRY(POINTED_TYPE(type)).type);
    return SPACE_ACCESS_AT(r, space, pointed == 0 ? TYPE_CODE(TC_BYTE) : pointed, 0, status);
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE t = DECAYED_TYPE(CURRENT_VALUE(r));
  // A value that is neither a pointer nor an array is still accepted and read as the address of a
  // byte.
  TYPE_CODE pointed = TC_BYTE;
  if (IS_POINTER_TYPE(t)) pointed = RESOLVE_TYPEDEF(POINTED_TYPE(t));
  else if (ELEMENT_TYPE(t) != 0) pointed = RESOLVE_TYPEDEF(ELEMENT_TYPE(t));
  MAKE_INDIRECT(r, pointed == 0 ? TYPE_CODE(TC_BYTE) : pointed, 0);
}

// A bit or bit field that EXPR_TO_VALUE leaves where it lies (one reached
// through FSR, a bit-array element in its scratch bit) is read as the byte
// it holds, as a named one is, before - or ~ works on it: an operation
// typed as the field would cut its result to the field's bits.
void BitsAsByte(EXPR_RECORD& r, uint8_t& status) {
  if (status == STATUS_NO_ERROR && IsBitVariableType(CURRENT_VALUE(r).type)) CONVERT_TYPE(r, TC_BYTE, 0, status, false);
}

// Folding is tried before EXPR_TO_VALUE, so an operand whose value is known costs no load.
void Negate(EXPR_RECORD& r, uint8_t& status) {
  if (FOLD_KNOWN_UNARY(r, OP_SUB)) return;
  EXPR_TO_VALUE(r, status);
  BitsAsByte(r, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE t = CURRENT_VALUE(r).type;
  if (IS_FLOAT_TYPE(t)) {
    LOAD_INTO_W(r);
    // For a float no subtraction is added: the constant 255 in the third operand is what sets this
    // load apart from a plain one.
    LAST_OP(r).operand3 = OPERAND_CONST(255);
    NEW_OP_ON_RESULT(r);
    return;
  }
  // The value goes to the third operand because subtraction is not symmetric: the operation must
  // read W = 0 - value.
  LOAD_INTO_W_SLOT3(r);
  OP_RECORD& o = LAST_OP(r);
  o.op_code = OP_SUB;
  o.operand2 = OPERAND_CONST_TYPED(0, t);
  o.operand1 = OPERAND_W_TYPED(t);
  NEW_OP_ON_RESULT(r);
}

void Complement(EXPR_RECORD& r, uint8_t& status) {
  if (FOLD_KNOWN_UNARY(r, OP_NOT)) return;
  EXPR_TO_INT_VALUE(r, status);
  BitsAsByte(r, status);
  if (status != STATUS_NO_ERROR) return;
  // Copied before LOAD_INTO_W rewrites the operation, since the result takes its type from the
  // value as it was.
  const OPERAND_RECORD v = CURRENT_VALUE(r);
  LOAD_INTO_W(r);
  OP_RECORD& o = LAST_OP(r);
  o.op_code = OP_NOT;
  o.operand1 = OPERAND_W_TYPED(v.type);
  NEW_OP_ON_RESULT(r);
}

// The token is tested first because the token value is looked up as a name number, which only an
// identifier carries.
bool IsSpaceName() {
  return Tok() == kTokIdentifier && ADDRESSMOD_OF_NAME(uint16_t(CURRENT_TOKEN_VALUE()), false) != 0;
}

// Decides from the current token alone and consumes nothing, so PARSE_PARENTHESIZED and
// PARSE_SIZEOF can still parse an ordinary expression when the answer is no.
bool IsCastStart() {
  const uint8_t t = Tok();
  if (t >= 2 && t <= 33) return true;
  return (t == kTokIdentifier && IS_TYPEDEF_NAME(uint16_t(CURRENT_TOKEN_VALUE()))) || IsSpaceName();
}

// Reads "[space] type *...": the type code, or 0 for void; the name of a
// space written in front (0 for none).
TYPE_CODE ReadCastType(uint8_t& status, int& stars, uint16_t& space_name) {
  TYPE_CODE type = 0;
  space_name = 0;
  if (IsSpaceName()) {
    space_name = uint16_t(CURRENT_TOKEN_VALUE());
    Advance(status);
  }
  if (Tok() == kTokVoid) {
    Advance(status);
  } else {
    bool tag_body = false, is_char = false;
    type = PARSE_TYPE_SPECIFIER(status, false, tag_body, is_char);
  }
  stars = 0;
  // The status is checked on each round, so a failed Advance ends the loop.
  while (status == STATUS_NO_ERROR && Tok() == kOpStar) {
    Advance(status);
    ++stars;
  }
  if (stars > 0 && space_name != 0) {
    // A pointer into the space.
    type = POINTER_TO(MAKE_SPACE_POINTER_TYPE(space_name, type == 0 ? TYPE_CODE(TC_BYTE) : type));
  } else if (stars > 0) {
    // void * becomes a pointer to byte, as 0 is no type to point at. Each star wraps the type once
    // more, so two stars give a pointer to a pointer.
    type = type == 0 ? TYPE_CODE(TC_BYTE) : type;
    for (int k = 0; k < stars; ++k) type = POINTER_TYPE_TO(type);
  }
  return type;
}

// Goes from cheapest to dearest: constants are folded, known values folded, addresses merely
// retyped, and only what remains gets conversion code.
void Cast(EXPR_RECORD& r, TYPE_CODE type, uint8_t& status) {
  if (type == 0) return;  // (void): the value stays unused and unconverted
  if (IS_CONST_EXPR(r)) {
    OPERAND_RECORD& c = LAST_OP(r).operand1;
    // Must come before the integer path below, which would take the stored number of a fixed type
    // as a plain integer.
    if (IS_FIXED_TYPE(type) || IS_FIXED_TYPE(c.type)) return CONVERT_TYPE(r, type, 0, status, false);
    if (IS_FLOAT_TYPE(type) || IS_POINTER_TYPE(type)) {
      if (IS_POINTER_TYPE(type)) {
        // Only the type changes and the number stays. A following * then finds the pointed type
        // through PointedAtConstant.
        c.type = type;
        return;
      }
      CONVERT_TYPE(r, type, 0, status, false);
      return;
    }
    int64_t value = WIDEN_CONSTANT(c);
    if (IS_FLOAT_TYPE(c.type)) {
      const double x = DECODE_FLOAT_CONST(uint32_t(c.value), c.type);
      // NaN (the only value unequal to itself) and magnitudes above 9.2e18 give 0, since
      // converting a double outside the 64-bit range is undefined in C++. Other values lose their
      // fraction: 3.7 gives 3.
      value = x != x || x > 9.2e18 || x < -9.2e18 ? 0 : int64_t(x);
    }
    // The value is cut to the new type's width: 300 cast to an unsigned byte leaves 300 - 256 =
    // 44.
    c.value = CUT_CONSTANT(value, type);
    c.type = type;
    return;
  }
  if (FOLD_KNOWN_CAST(r, type)) return;
  // The address of a variable is the same number under any pointer type, so retyping the operand
  // is enough.
  if (LAST_OP(r).op_code == OP_NOP && LAST_OP(r).operand1.kind == OK_VAR_ADDRESS && IS_POINTER_TYPE(type)) {
    LAST_OP(r).operand1.type = type;
    return;
  }
  if (IS_POINTER_TYPE(type) && IS_SYMBOL_INDEX(POINTED_TYPE(type)) && ADDRESS_SPACE_LOCATION(POINTED_TYPE(type))) {
    // An address in a space: the value is taken as it is.
    EXPR_TO_VALUE(r, status);
    if (status == STATUS_NO_ERROR) LAST_OP(r).operand1.type = type;
    return;
  }
  CONVERT_TYPE(r, type, 0, status, false);
}

}  // namespace

// The operand is parsed by PARSE_UNARY before the operator is applied, so in -~x the ~ takes
// effect first.
void PARSE_UNARY_OPERATOR(EXPR_RECORD& r, uint8_t& status) {
  const uint8_t token = Tok();
  Advance(status);
  // Index of the first operation the operand will add, taken before parsing. NEGATE_CONDITION
  // needs it to leave the tests of the surrounding expression alone.
  const uint16_t first = uint16_t(r.op_count + 1);
  PARSE_UNARY(r, status);
  if (status != STATUS_NO_ERROR) return;
  // CURRENT_VALUE below needs at least one operation on the record.
  if (r.op_count == 0) return SET_FIRST_ERROR(status, kExpectingNumeric);
  const TYPE_CODE type = CURRENT_VALUE(r).type;
  const bool space_address = IS_POINTER_TYPE(type) && IS_SYMBOL_INDEX(POINTED_TYPE(type)) &&
                             ADDRESS_SPACE_LOCATION(POINTED_TYPE(type)) != 0;
  // This has to precede the constant folding: FoldUnary would turn the constant into a direct
  // address, which reaches neither a user address space nor data beyond bank 0 on these parts.
  if (token == kOpStar && (space_address || ConstantAddressBeyondBankZero(CURRENT_VALUE(r))))
    return Dereference(r, status);
  if (IS_CONST_EXPR(r) || (token == kOpAmp && LAST_OP(r).op_code == OP_NOP && LAST_OP(r).operand1.kind == OK_STR)) {
    FoldUnary(LAST_OP(r).operand1, token, status);
    return;
  }
  switch (token) {
    case kOpStar: return Dereference(r, status);
    case kOpAmp: return AddressOf(r, status);
    case kOpMinus: return Negate(r, status);
    case kOpNot: return NEGATE_CONDITION(r, first, status);
    case kOpTilde:
      // On a single bit ~ is the same as !, swapping 0 and 1. Complement would widen the bit to a
      // byte first and give 255 or 254.
      if (LAST_OP(r).op_code == OP_NOP && LAST_OP(r).operand1.type == TC_BIT) return NEGATE_CONDITION(r, first, status);
      return Complement(r, status);
    default: return;
  }
}

// Negates without computing a new value: the final test is inverted and the earlier jumps of the
// same operand exchange their two destinations.
void NEGATE_CONDITION(EXPR_RECORD& r, uint16_t first, uint8_t& status) {
  DECIDE_KNOWN_TRUTH(r);
  EXPR_TO_CONDITION(r, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD& test = LAST_OP(r);
  if (test.op_code == OP_NOP && test.operand1.kind == OK_CONST) {
    test.operand1.value = test.operand1.value == 0 ? 1 : 0;
    return;
  }
  // After EXPR_TO_CONDITION the last operation has to be a constant or a test, because the code
  // below reads its two labels.
  if (!IS_TEST_OP(test.op_code)) {
    SET_ERROR_DETAIL("NOT-E");
    return SET_FIRST_ERROR(status, kInternalError);
  }
  test.op_code = test.op_code == OP_BIT_TEST ? OP_NOT_BIT_TEST : OP_BIT_TEST;
  // In !(a && b) the test of a jumps straight to one of the final test's labels, and that outcome
  // is now the opposite one. With labels 7 and 8, an earlier 7 becomes 8 and an 8 becomes 7. The
  // final test keeps its labels, since its own operation was inverted; hence the loop stops before
  // it.
  const int32_t f = test.operand2.value, t = test.operand3.value;
  for (uint16_t i = first; i < r.op_count; ++i) {
    OP_RECORD& o = r.operations[i];
    if (!IS_TEST_OP(o.op_code)) continue;
    for (OPERAND_RECORD* label : {&o.operand2, &o.operand3}) {
      if (label->kind != OK_LAB) continue;
      // The second comparison must stay an else, or a label just changed to t would be changed
      // straight back.
      if (label->value == f) label->value = t;
      else if (label->value == t) label->value = f;
    }
  }
}

namespace {

// ++ and -- of an address-space variable: read, step, write back; the
// postfix form keeps the value read.
void StepSpaceVariable(EXPR_RECORD& r, bool increment, bool postfix, uint8_t& status) {
  VALUE_DESCRIPTOR target;
  EXPR_TO_LVALUE(r, target, status);
  if (status != STATUS_NO_ERROR) return;
  PUSH_SPACE_READ(r, target.operand);
  EXPR_TO_VALUE(r, status);
  VALUE_DESCRIPTOR old;
  // The value read is kept in a descriptor of its own because the addition and the store use up
  // the current value, and the postfix form needs it again at the end.
  SAVE_LEFT_OPERAND(r, old, status);
  if (status != STATUS_NO_ERROR) return;
  // Puts the saved value back on the record so that it can become the left operand, leaving `old`
  // untouched for the postfix result.
  r.operations[NEW_OP(r)].operand1 = old.operand;
  VALUE_DESCRIPTOR left;
  SAVE_LEFT_OPERAND(r, left, status);
  PUSH_CONST(r, 1, TC_BYTE);
  GEN_BINARY_OP(r, left, increment ? OP_ADD : OP_SUB, status);
  GEN_ASSIGNMENT(r, target, r.op_count, status);
  if (status == STATUS_NO_ERROR && postfix) r.operations[NEW_OP(r)].operand1 = old.operand;
}

// Shared by both forms of ++ and --. The operand must be the current value of the record, and the
// stepped or the old value replaces it there.
void StepInPlace(EXPR_RECORD& r, bool increment, bool postfix, uint8_t& status) {
  S().effect_seen = true;
  FOLD_PART_SELECT(r);
  if (!IS_LVALUE_EXPR(r)) return SET_FIRST_ERROR(status, kExpectingLvalue);
  // A copy, because the operation that holds the operand is overwritten below by the step or by
  // the load of FSR.
  OPERAND_RECORD target = CURRENT_VALUE(r);
  if (IS_FLOAT_TYPE(target.type)) return SET_FIRST_ERROR(status, kOnlyIntegers);
  if (target.kind == OK_USA) return StepSpaceVariable(r, increment, postfix, status);
  // The target's address is in W, which the step itself needs. It moves to FSR, and the target
  // becomes INDF with the same type, offset and bit.
  if (target.kind == OK_INDIRECT_W) {
    OP_RECORD& load = LAST_OP(r);
    load.op_code = OP_MOVE;
    load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
    load.operand2 = OPERAND_W_TYPED(TC_BYTE_POINTER);
    // FSR now points at the stepped variable, no longer at a target loaded
    // before (`*s = (*p)++` stores through s again).
    r.pending_pointer_op = 0;
    // The last operation is now the load of FSR, so the step needs one of its own after it.
    NEW_OP(r);
    const OPERAND_RECORD indirect = target;
    target = OPERAND_ADDR_TYPED(ADDR_INDF, indirect.type);
    target.offset = indirect.offset;
    target.bit = indirect.bit;
  }
  OP_RECORD& o = LAST_OP(r);
  // Adding or subtracting 1 both flip a single bit, so ++ and -- share one OP_NOT.
  if (target.type == TC_BIT) {
    o.op_code = OP_NOT;
    o.operand1 = o.operand2 = target;
    // The old bit is the opposite of the new one, so no copy is kept: a bit that was 1 is now 0,
    // and the inverted test on it yields 1.
    if (postfix) {
      const uint16_t i = NEW_OP(r);
      r.operations[i].op_code = OP_NOT_BIT_TEST;
      r.operations[i].operand1 = target;
      r.operations[i].operand2 = OPERAND_LABEL(NEW_LABEL());
      r.operations[i].operand3 = OPERAND_LABEL(NEW_LABEL());
      return;
    }
    NEW_OP_ON_RESULT(r);
    return;
  }
  uint32_t step = 1;
  const TYPE_CODE t = DECAYED_TYPE(target);
  // A pointer moves by the size of what it points at, rounded up to whole bytes: 16 bits give (16
  // + 7) / 8 = 2. A pointed type of no size steps by 1.
  if (IS_POINTER_TYPE(t)) step = std::max<uint32_t>(1, (TYPE_BITS(POINTED_TYPE(t)) + 7) / 8);
  o.op_code = postfix ? (increment ? OP_INC_POST : OP_DEC_POST) : (increment ? OP_INC : OP_DEC);
  o.operand1 = o.operand2 = target;
  o.operand3 = OPERAND_CONST_TYPED(int32_t(step), step > 255 ? TC_WORD : TC_BYTE);
  // The prefix forms yield the stepped variable; the postfix forms the
  // value before the step, which the step leaves in W.
  if (postfix) r.operations[NEW_OP(r)].operand1 = OPERAND_W_TYPED(target.type);
  else NEW_OP_ON_RESULT(r);
}

}  // namespace

// The operator is noted before Advance replaces the token, and the operand is parsed before it is
// stepped.
void PARSE_PREFIX_INCDEC(EXPR_RECORD& r, uint8_t& status) {
  const bool increment = Tok() == kOpIncrement;
  Advance(status);
  PARSE_UNARY(r, status);
  if (status != STATUS_NO_ERROR) return;
  StepInPlace(r, increment, false, status);
}

// The operand is already on the record when this is called, so only the operator is consumed.
void PARSE_POSTFIX_INCDEC(EXPR_RECORD& r, uint8_t& status) {
  const bool increment = Tok() == kOpIncrement;
  Advance(status);
  StepInPlace(r, increment, true, status);
}

uint16_t FUNCTION_POINTER_SIGNATURE(const OPERAND_RECORD& v) {
  // A temporary counts as a function pointer only while it is the one recorded in the parse state;
  // number 0 means none is recorded.
  if (v.kind == OK_DYN) return v.value == S().callee_temp && v.value != 0 ? S().callee_signature : 0;
  if (v.kind == OK_VAR && IS_SYMBOL_INDEX(uint32_t(v.value))) {
    const uint16_t signature = FUNCTION_POINTER_TYPE(ENTRY(uint16_t(v.value)).type);
    if (signature != 0) return signature;
  }
  // The flag that Dereference sets on *fp is removed first, so fp and *fp give the same signature.
  return FUNCTION_POINTER_TYPE(TYPE_CODE(v.type & ~kPointerFlag));
}

void PARSE_PARENTHESIZED(EXPR_RECORD& r, uint8_t& status) {
  Advance(status);
  // Cleared on entry and again after the closing parenthesis, so operators inside do not count as
  // part of the expression around them.
  S().bitwise_seen = S().shift_seen = false;
  if (IsCastStart()) {
    int stars = 0;
    uint16_t space_name = 0;
    const TYPE_CODE type = ReadCastType(status, stars, space_name);
    if (status != STATUS_NO_ERROR) return;
    if (space_name != 0 && stars == 0) return SET_FIRST_ERROR(status, kBadQualifier);  // spaces qualify pointers
    if (Tok() != kOpRParen) return SET_FIRST_ERROR(status, kExpectingCloseParen);
    Advance(status);
    // A cast binds to one unary operand: in (T)a + b only a is converted.
    PARSE_UNARY(r, status);
    if (status != STATUS_NO_ERROR) return;
    return Cast(r, type, status);
  }
  PARSE_COMMA_EXPRESSION(r, status);
  if (status != STATUS_NO_ERROR) return;
  if (Tok() != kOpRParen) return SET_STATUS_HERE(status, kExpectingCloseParen);
  Advance(status);
  S().bitwise_seen = S().shift_seen = false;
  // A second parenthesis after a function or function pointer, as in (*fp)(x), is a call and is
  // handled here. Anything else is left to the caller.
  if (Tok() == kOpLParen && r.op_count != 0 && LAST_OP(r).op_code == OP_NOP) {
    // Copied because parsing the call changes the record, while the temporary still has to be
    // identified and freed afterwards.
    const OPERAND_RECORD v = LAST_OP(r).operand1;
    if (v.kind == OK_FUNCT || FUNCTION_POINTER_SIGNATURE(v) != 0) {
      S().effect_seen = true;
      PARSE_CALL_AT_TOKEN(r, 0, true, S().value_used, status);
      if (v.kind != OK_DYN) return;
      // The element read for the call is no longer needed.
      FREE_TEMP(r, v.value, v.type & ~kPointerFlag);
      // Cleared together with the signature, or a later temporary given the same number would pass
      // for a function pointer.
      S().callee_temp = 0;
      S().callee_signature = 0;
      return;
    }
  }
}

namespace {

bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.type == b.type && a.value == b.value && a.offset == b.offset && a.bit == b.bit;
}

uint32_t SizeOfOperand(const EXPR_RECORD& r) {
  const OPERAND_RECORD& v = CURRENT_VALUE(r);
  const ParseState::OpenArray& open = S().open_array;
  // The recorded array size holds only if nothing was added to the record since and the value is
  // still the same operand. Otherwise the array has been used as a pointer and the rules below
  // apply.
  if (open.bytes != 0 && open.op_count == r.op_count && SameOperand(open.value, v)) return open.bytes;
  const uint32_t pointer_bytes = TYPE_SIZE(TC_BYTE_POINTER);
  if (v.kind == OK_STR) {
    const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(v.value));
    return table ? uint32_t(table->bytes.size()) : 1;
  }
  // An array's name has become its address by now, but with offset 0 it still means the whole
  // array, so its full size is given rather than a pointer's.
  if (v.kind == OK_VAR_ADDRESS && v.offset == 0 && IS_SYMBOL_INDEX(uint32_t(v.value)) &&
      (ENTRY(uint16_t(v.value)).attributes & Attr(kAttrArray)))
    return SYMBOL_BYTES(uint32_t(v.value));
  if (v.kind == OK_VAR && IS_SYMBOL_INDEX(v.type) && v.type == v.value) return SYMBOL_BYTES(uint32_t(v.value));
  if (IS_POINTER_TYPE(v.type)) return pointer_bytes;
  const uint32_t size = TYPE_SIZE(v.type);
  // A type of unknown size counts as one byte, so the result is never 0 here.
  return size == 0 ? 1 : size;
}

}  // namespace

void PARSE_SIZEOF(EXPR_RECORD& r, uint8_t& status) {
  Advance(status);
  // Forgets arrays seen earlier in the expression, so that only an access inside this operand can
  // supply the size.
  S().open_array = {};
  uint32_t size = 0;
  // The operand is parsed like any other and adds operations. All beyond this mark are dropped at
  // the end, so sizeof(i++) leaves no step of i in the record.
  const uint16_t mark = r.op_count;
  if (Tok() == kOpLParen) {
    Advance(status);
    if (IsCastStart()) {
      int stars = 0;
      uint16_t space_name = 0;
      const TYPE_CODE type = ReadCastType(status, stars, space_name);
      // A pointer into a space is as wide as the space's pointer integer.
      const uint8_t space = space_name != 0 ? ADDRESSMOD_OF_NAME(space_name, false) : 0;
      // Without a star the size is the type's bits rounded up to bytes, so a one-bit type gives 1.
      if (stars > 0) size = space != 0 ? TYPE_SIZE(POINTER_TYPE_FOR_SPACE(space, false)) : TYPE_SIZE(TC_BYTE_POINTER);
      else size = (TYPE_BITS(type) + 7) / 8;
    } else {
      PARSE_COMMA_EXPRESSION(r, status);
      if (status == STATUS_NO_ERROR && r.op_count > mark) size = SizeOfOperand(r);
    }
    if (status != STATUS_NO_ERROR) return;
    if (Tok() != kOpRParen) return SET_FIRST_ERROR(status, kExpectingCloseParen);
    Advance(status);
  } else {
    PARSE_UNARY(r, status);
    if (status != STATUS_NO_ERROR) return;
    if (r.op_count > mark) size = SizeOfOperand(r);
  }
  TRUNCATE_EXPR(r, mark);
  // The constant takes the narrower type that holds it: 255 is still a byte, 256 a word.
  PUSH_CONST(r, int32_t(size), size > 255 ? TC_WORD : TC_BYTE);
}

}  // namespace lusk::expr
