// Integer multiply, divide and modulo: the library routines for 8, 16 and
// 32 bits, the lowering of MUL, DIV and MOD operations into their calls and
// the widening multiply `_MUL`.
//
// Parameters: p1 (the left operand) and p2 (the right one), little-endian;
// the routines change them. Results stay in the scratch bytes s1 .. s4:
//   MUL88          product high s1, low s2
//   MUL8           the product's low byte alone in s2
//   MUL1616        product s4 (highest), s1, s3, s2 (lowest)
//   MUL3232        low 32 bits of the product in s1 (lowest) .. s4
//   DIV(S)88       quotient s2, remainder s1
//   DIV(S)1616     quotient s3:s2, remainder s4:s1
//   DIV(S)3232     quotient s1 .. s4, remainder in the routine's 4-byte
//                  temporary, whose address the routine leaves in FSR.
// Signed division rounds the quotient toward zero and gives the remainder
// the dividend's sign, so that (a / b) * b + a % b == a.
#include "builtins/kx_builtins_muldiv.h"

#include <algorithm>
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "optimize/kx_dead_locals.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::Scratch;
using code::Status;

constexpr int kSuspendOptimisation = 6;
// Bits of a division's sign byte: the quotient is negative, the dividend was.
constexpr int kQuotientNegative = 7, kDividendNegative = 0;

OPERAND_RECORD P1(uint16_t routine, TYPE_CODE type) { return code::Parameter(routine, 1, type); }
OPERAND_RECORD P2(uint16_t routine, TYPE_CODE type) { return code::Parameter(routine, 2, type); }

// cnt := n.
void LoadCounter(Code& c, const OPERAND_RECORD& counter, int n) {
  c.Literal(IC_MOVLW, n);
  c.F(IC_MOVWF, counter);
}

// DECFSZ cnt,F; GOTO loop.
void CountDownLoop(Code& c, const OPERAND_RECORD& counter, uint16_t loop) {
  c.F(IC_DECFSZ_F, counter);
  c.Goto(loop);
}

void BuildMul88(Code& c, uint16_t routine) {
  const OPERAND_RECORD p1 = P1(routine, TC_BYTE), p2 = P2(routine, TC_BYTE);
  c.F(IC_CLRF, Scratch(1));
  c.F(IC_CLRF, Scratch(2));
  c.F(IC_MOVF_W, p1);
  c.Bit(IC_BCF, Status(), code::kCarry);
  for (int i = 0; i < 8; ++i) {
    c.Bit(IC_BTFSC, p2, i);
    c.F(IC_ADDWF_F, Scratch(1));
    c.F(IC_RRF_F, Scratch(1));
    c.F(IC_RRF_F, Scratch(2));
  }
}

// The low byte of the product, for a product whose high byte nobody
// reads: p1 added for each set bit of p2, shifted out low bit first, p1
// doubled on the way; it stops once p2 is 0.
void BuildMulLow8(Code& c, uint16_t routine) {
  const OPERAND_RECORD p1 = P1(routine, TC_BYTE), p2 = P2(routine, TC_BYTE);
  const uint16_t loop = NEW_LABEL();
  c.F(IC_CLRF, Scratch(2));
  c.Label(loop);
  c.F(IC_MOVF_W, p1);
  c.Bit(IC_BTFSC, p2, 0);
  c.F(IC_ADDWF_F, Scratch(2));
  c.F(IC_ADDWF_F, p1);
  c.Bit(IC_BCF, Status(), code::kCarry);
  c.F(IC_RRF_F, p2);
  c.F(IC_MOVF_F, p2);
  c.Bit(IC_BTFSS, Status(), code::kZero);
  c.Goto(loop);
}

// to := to + from over `bytes` bytes, the carry of each byte taken into
// the next and the carry out of the top byte left in STATUS.C.
void AddInto(Code& c, const OPERAND_RECORD& to, const OPERAND_RECORD& from, int bytes) {
  c.F(IC_MOVF_W, ByteOf(from, 0));
  c.F(IC_ADDWF_F, ByteOf(to, 0));
  for (int k = 1; k < bytes; ++k) {
    c.F(IC_MOVF_W, ByteOf(from, k));
    c.Bit(IC_BTFSC, Status(), code::kCarry);
    c.F(IC_INCFSZ_W, ByteOf(from, k));
    c.F(IC_ADDWF_F, ByteOf(to, k));
  }
}

void BuildMul1616(Code& c, uint16_t routine) {
  const OPERAND_RECORD p1 = P1(routine, TC_WORD), p2 = P2(routine, TC_WORD);
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), shift = NEW_LABEL();
  LoadCounter(c, counter, 16);
  c.F(IC_CLRF, Scratch(1));
  c.F(IC_CLRF, Scratch(4));
  c.Label(loop);
  c.F(IC_RRF_F, ByteOf(p1, 1));
  c.F(IC_RRF_F, ByteOf(p1, 0));
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.Goto(shift);
  // The accumulator s4:s1.
  c.F(IC_MOVF_W, ByteOf(p2, 0));
  c.F(IC_ADDWF_F, Scratch(1));
  c.F(IC_MOVF_W, ByteOf(p2, 1));
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.F(IC_INCFSZ_W, ByteOf(p2, 1));
  c.F(IC_ADDWF_F, Scratch(4));
  c.Label(shift);
  for (int s : {4, 1, 3, 2}) c.F(IC_RRF_F, Scratch(s));
  CountDownLoop(c, counter, loop);
}

void BuildMul3232(Code& c, uint16_t routine) {
  const OPERAND_RECORD p1 = P1(routine, TC_DWORD), p2 = P2(routine, TC_DWORD);
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE), accumulator = c.Temporary(TC_DWORD);
  const uint16_t loop = NEW_LABEL(), shift = NEW_LABEL();
  for (int k = 0; k < 4; ++k) c.F(IC_CLRF, ByteOf(accumulator, k));
  for (int k = 3; k >= 0; --k) {
    c.F(IC_MOVF_W, ByteOf(p1, k));
    c.F(IC_MOVWF, Scratch(k + 1));
  }
  c.Bit(IC_BCF, Status(), code::kCarry);
  LoadCounter(c, counter, 32);
  c.Label(loop);
  c.Bit(IC_BTFSS, Scratch(1), 0);
  c.Goto(shift);
  AddInto(c, accumulator, p2, 4);
  c.Label(shift);
  for (int k = 3; k >= 0; --k) c.F(IC_RRF_F, ByteOf(accumulator, k));
  for (int s = 4; s >= 1; --s) c.F(IC_RRF_F, Scratch(s));
  CountDownLoop(c, counter, loop);
}

// The signed prologue: the sign byte gets the quotient's sign in bit 7 and
// the dividend's in bit 0, and both operands become their magnitudes.
OPERAND_RECORD SignedPrologue(Code& c, const OPERAND_RECORD& p1, const OPERAND_RECORD& p2, int bytes) {
  const OPERAND_RECORD sign = c.Temporary(TC_BYTE);
  const int top = bytes - 1;
  const uint16_t divisor = NEW_LABEL(), magnitudes = NEW_LABEL();
  c.F(IC_MOVF_W, ByteOf(p1, top));
  c.F(IC_XORWF_W, ByteOf(p2, top));
  c.Literal(IC_ANDLW, 0x80);
  c.F(IC_MOVWF, sign);
  c.Bit(IC_BTFSS, ByteOf(p1, top), 7);
  c.Goto(divisor);
  c.Negate(p1, bytes);
  c.Bit(IC_BSF, sign, kDividendNegative);
  c.Label(divisor);
  c.Bit(IC_BTFSS, ByteOf(p2, top), 7);
  c.Goto(magnitudes);
  c.Negate(p2, bytes);
  c.Label(magnitudes);
  return sign;
}

// Negates `value` when bit `bit` of the sign byte is set.
void NegateWhen(Code& c, const OPERAND_RECORD& sign, int bit, const OPERAND_RECORD& value, int bytes) {
  const uint16_t done = NEW_LABEL();
  c.Bit(IC_BTFSS, sign, bit);
  c.Goto(done);
  c.Negate(value, bytes);
  c.Label(done);
}

// The signed epilogue: quotient and remainder take their signs.
void SignedEpilogue(Code& c, const OPERAND_RECORD& sign, const OPERAND_RECORD& quotient,
                    const OPERAND_RECORD& remainder, int bytes) {
  NegateWhen(c, sign, kQuotientNegative, quotient, bytes);
  NegateWhen(c, sign, kDividendNegative, remainder, bytes);
}

void BuildDiv88(Code& c, uint16_t routine, bool is_signed) {
  const OPERAND_RECORD p1 = P1(routine, TC_BYTE), p2 = P2(routine, TC_BYTE);
  const OPERAND_RECORD sign = is_signed ? SignedPrologue(c, p1, p2, 1) : OPERAND_NONE();
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE);
  const uint16_t start = NEW_LABEL(), loop = NEW_LABEL(), end = NEW_LABEL();
  c.F(IC_MOVF_W, p2);
  c.F(IC_CLRF, Scratch(2));
  c.F(IC_SUBWF_W, p1);
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Goto(start);
  // A dividend below the divisor: quotient 0, remainder the dividend.
  c.F(IC_MOVF_W, p1);
  c.F(IC_MOVWF, Scratch(1));
  c.Goto(end);
  c.Label(start);
  c.F(IC_CLRF, Scratch(1));
  LoadCounter(c, counter, 8);
  c.Label(loop);
  c.F(IC_RLF_F, p1);
  c.F(IC_RLF_F, Scratch(1));
  c.F(IC_MOVF_W, p2);
  c.F(IC_SUBWF_W, Scratch(1));
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.F(IC_MOVWF, Scratch(1));
  c.F(IC_RLF_F, Scratch(2));
  CountDownLoop(c, counter, loop);
  c.Label(end);
  if (is_signed) SignedEpilogue(c, sign, Scratch(2), Scratch(1), 1);
}

// A register pair (high, low) as the operand of a 16-bit negation: the
// scratch pairs are not adjacent, so they are negated byte by byte.
void NegatePair(Code& c, const OPERAND_RECORD& low, const OPERAND_RECORD& high) {
  c.F(IC_COMF_F, low);
  c.F(IC_COMF_F, high);
  c.F(IC_INCF_F, low);
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.F(IC_INCF_F, high);
}

void NegatePairWhen(Code& c, const OPERAND_RECORD& sign, int bit, const OPERAND_RECORD& low,
                    const OPERAND_RECORD& high) {
  const uint16_t done = NEW_LABEL();
  c.Bit(IC_BTFSS, sign, bit);
  c.Goto(done);
  NegatePair(c, low, high);
  c.Label(done);
}

// Ends at `end` when the `bytes`-byte divisor is 0.
void EndWhenZero(Code& c, const OPERAND_RECORD& divisor, int bytes, uint16_t end) {
  c.F(IC_MOVF_W, ByteOf(divisor, 0));
  for (int k = 1; k < bytes; ++k) c.F(IC_IORWF_W, ByteOf(divisor, k));
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.Goto(end);
}

void BuildDiv1616(Code& c, uint16_t routine, bool is_signed) {
  const OPERAND_RECORD p1 = P1(routine, TC_WORD), p2 = P2(routine, TC_WORD);
  const OPERAND_RECORD sign = is_signed ? SignedPrologue(c, p1, p2, 2) : OPERAND_NONE();
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), compare = NEW_LABEL(), bit = NEW_LABEL(), end = NEW_LABEL();
  for (int s : {2, 3, 1, 4}) c.F(IC_CLRF, Scratch(s));
  EndWhenZero(c, p2, 2, end);
  LoadCounter(c, counter, 16);
  c.Label(loop);
  c.Bit(IC_BCF, Status(), code::kCarry);
  c.F(IC_RLF_F, ByteOf(p1, 0));
  c.F(IC_RLF_F, ByteOf(p1, 1));
  c.F(IC_RLF_F, Scratch(1));
  c.F(IC_RLF_F, Scratch(4));
  // Remainder s4:s1 against the divisor, high bytes first.
  c.F(IC_MOVF_W, ByteOf(p2, 1));
  c.F(IC_SUBWF_W, Scratch(4));
  c.Bit(IC_BTFSS, Status(), code::kZero);
  c.Goto(compare);
  c.F(IC_MOVF_W, ByteOf(p2, 0));
  c.F(IC_SUBWF_W, Scratch(1));
  c.Label(compare);
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.Goto(bit);
  c.F(IC_MOVF_W, ByteOf(p2, 0));
  c.F(IC_SUBWF_F, Scratch(1));
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.F(IC_DECF_F, Scratch(4));
  c.F(IC_MOVF_W, ByteOf(p2, 1));
  c.F(IC_SUBWF_F, Scratch(4));
  c.Bit(IC_BSF, Status(), code::kCarry);
  c.Label(bit);
  c.F(IC_RLF_F, Scratch(2));
  c.F(IC_RLF_F, Scratch(3));
  CountDownLoop(c, counter, loop);
  c.Label(end);
  if (!is_signed) return;
  NegatePairWhen(c, sign, kQuotientNegative, Scratch(2), Scratch(3));
  NegatePairWhen(c, sign, kDividendNegative, Scratch(1), Scratch(4));
}

void BuildDiv3232(Code& c, uint16_t routine, bool is_signed) {
  const OPERAND_RECORD p1 = P1(routine, TC_DWORD), p2 = P2(routine, TC_DWORD);
  const OPERAND_RECORD sign = is_signed ? SignedPrologue(c, p1, p2, 4) : OPERAND_NONE();
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE), remainder = c.Temporary(TC_DWORD);
  const uint16_t loop = NEW_LABEL(), compare = NEW_LABEL(), bit = NEW_LABEL(), end = NEW_LABEL();
  for (int s = 1; s <= 4; ++s) c.F(IC_CLRF, Scratch(s));
  for (int k = 0; k < 4; ++k) c.F(IC_CLRF, ByteOf(remainder, k));
  EndWhenZero(c, p2, 4, end);
  LoadCounter(c, counter, 32);
  c.Label(loop);
  c.Bit(IC_BCF, Status(), code::kCarry);
  for (int k = 0; k < 4; ++k) c.F(IC_RLF_F, ByteOf(p1, k));
  for (int k = 0; k < 4; ++k) c.F(IC_RLF_F, ByteOf(remainder, k));
  for (int k = 3; k >= 1; --k) {
    c.F(IC_MOVF_W, ByteOf(p2, k));
    c.F(IC_SUBWF_W, ByteOf(remainder, k));
    c.Bit(IC_BTFSS, Status(), code::kZero);
    c.Goto(compare);
  }
  c.F(IC_MOVF_W, ByteOf(p2, 0));
  c.F(IC_SUBWF_W, ByteOf(remainder, 0));
  c.Label(compare);
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.Goto(bit);
  c.F(IC_MOVF_W, ByteOf(p2, 0));
  c.F(IC_SUBWF_F, ByteOf(remainder, 0));
  for (int k = 1; k < 4; ++k) {
    c.F(IC_MOVF_W, ByteOf(p2, k));
    c.Bit(IC_BTFSS, Status(), code::kCarry);
    c.F(IC_INCFSZ_W, ByteOf(p2, k));
    c.F(IC_SUBWF_F, ByteOf(remainder, k));
  }
  c.Bit(IC_BSF, Status(), code::kCarry);
  c.Label(bit);
  for (int s = 1; s <= 4; ++s) c.F(IC_RLF_F, Scratch(s));
  CountDownLoop(c, counter, loop);
  c.Label(end);
  if (is_signed) {
    NegateWhen(c, sign, kQuotientNegative, Scratch(1), 4);
    NegateWhen(c, sign, kDividendNegative, remainder, 4);
  }
  EMIT_CGEN(c.record(), kSuspendOptimisation, 1);
  c.Move(code::Fsr(), OPERAND_DYN_ADDRESS(remainder.value, TC_BYTE));
  EMIT_CGEN(c.record(), kSuspendOptimisation, 0);
}

TYPE_CODE Width(int bytes) { return bytes == 1 ? TC_BYTE : bytes == 2 ? TC_WORD : TC_DWORD; }

uint16_t MulRoutine(int bytes) {
  static void (*const builders[])(Code&, uint16_t) = {BuildMul88, BuildMul1616, BuildMul3232};
  const int n = bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
  static const char* const names[] = {"MUL88", "MUL1616", "MUL3232"};
  return code::LIBRARY_ROUTINE(names[n], Width(bytes), 2, Width(bytes), 0, TC_BYTE, builders[n]);
}

}  // namespace

uint16_t INT_DIVIDE_ROUTINE(int bytes, bool is_signed) {
  static void (*const builders[])(Code&, uint16_t, bool) = {BuildDiv88, BuildDiv1616, BuildDiv3232};
  const int n = bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
  const std::string digits = bytes == 1 ? "88" : bytes == 2 ? "1616" : "3232";
  const TYPE_CODE type = is_signed ? SIGNED_TYPE(Width(bytes)) : Width(bytes);
  return code::LIBRARY_ROUTINE(std::string(is_signed ? "DIVS" : "DIV") + digits, Width(bytes), 2, type, 0, TC_BYTE,
                               [n, is_signed](Code& c, uint16_t routine) { builders[n](c, routine, is_signed); });
}

namespace {

OPERAND_RECORD BaseType(OPERAND_RECORD operand) {
  if (IS_FIXED_TYPE(operand.type)) operand.type = FIXED_BASE_TYPE(operand.type);
  return operand;
}

// The source of the call's final move (W := s2) becomes `source`.
void ResultFrom(EXPR_RECORD& r, const OPERAND_RECORD& source) { r.operations[r.op_count].operand2 = source; }

// A byte multiplied by a constant in line: the other operand is kept in W
// and the product formed in a scratch byte (which the routine itself would
// use) from the constant's highest bit down, doubled at each bit (the first
// time by adding W, later by a shift with the carry cleared) and W added at
// each set bit; the last step leaves the product in W. Up to 16 words: a
// call with its argument moves takes about 7, and the routine's 41 leave
// the program once no call is left (most programs multiply bytes only by
// constants); a larger constant is called for.
constexpr int kInlineByteMultiplyWords = 16;

int InlineByteMultiplyWords(int factor, bool value_in_w) {
  int words = value_in_w ? 1 : 2;
  for (int top = int(LOG2_FLOOR(uint32_t(factor))), bit = top - 1; bit >= 0; --bit)
    words += (bit == top - 1 ? 1 : 2) + ((factor >> bit) & 1);
  return words;
}

bool MultiplyByteByConstant(EXPR_RECORD& r, const OPERAND_RECORD& left, const OPERAND_RECORD& right, TYPE_CODE result) {
  const bool right_constant = right.kind == OK_CONST;
  if (right_constant == (left.kind == OK_CONST)) return false;
  const OPERAND_RECORD& value = right_constant ? left : right;
  if (TYPE_SIZE(COMMON_TYPE(UNSIGNED_TYPE(left.type), UNSIGNED_TYPE(right.type))) != 1) return false;
  const int factor = int(WIDEN_CONSTANT(right_constant ? right : left) & 0xFF);
  if (value.type == TC_BIT || TYPE_SIZE(value.type) != 1 || IS_FLOAT_TYPE(value.type) || factor < 2 ||
      InlineByteMultiplyWords(factor, value.kind == OK_W) > kInlineByteMultiplyWords)
    return false;
  const uint16_t start = r.op_count, label = r.operations[start].label;
  --r.op_count;
  Code c(r);
  const OPERAND_RECORD product = Scratch(2);
  c.Move(OPERAND_W_TYPED(TC_BYTE), value);
  c.F(IC_MOVWF, product);
  const int top = int(LOG2_FLOOR(uint32_t(factor)));
  for (int bit = top - 1; bit >= 0; --bit) {
    const bool add = (factor >> bit) & 1, last = bit == 0;
    if (bit == top - 1) {
      c.F(last && !add ? IC_ADDWF_W : IC_ADDWF_F, product);
    } else {
      c.Bit(IC_BCF, Status(), code::kCarry);
      c.F(last && !add ? IC_RLF_W : IC_RLF_F, product);
    }
    if (add) c.F(last ? IC_ADDWF_W : IC_ADDWF_F, product);
  }
  r.operations[start].label = label;
  EMIT_RESULT_IN_W(r, result);
  if (value.kind == OK_DYN) FREE_TEMP(r, value.value, value.type);
  return true;
}

// A plain unsigned integer the divide can read twice: a temporary or a
// variable whose read is only a read of RAM. Anything else is copied into
// a temporary first (read once, as the routine's call reads it); false
// where that cannot be done.
bool ReadableTwice(EXPR_RECORD& r, OPERAND_RECORD& x, uint8_t& status) {
  if (x.kind == OK_DYN || (x.kind == OK_VAR && READ_HAS_NO_EFFECT(x.value))) return true;
  if (x.kind != OK_VAR && x.kind != OK_ADDR) return false;
  const uint8_t temp = ALLOC_TEMP(r, x.type, status);
  if (status != STATUS_NO_ERROR) return false;
  EMIT_MOVE(r, OPERAND_TEMP_TYPED(temp, x.type), x);
  x = OPERAND_TEMP_TYPED(temp, x.type);
  return true;
}

// The test c <= x (x >= c), unsigned, with its false and true labels.
void TestAtLeast(EXPR_RECORD& r, const OPERAND_RECORD& x, uint32_t c, uint16_t false_label, uint16_t true_label) {
  EMIT_OP(r, OP_LESS_EQUAL, OPERAND_W_TYPED(x.type), OPERAND_CONST_TYPED(int32_t(c), x.type), x);
  EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(false_label), OPERAND_LABEL(true_label));
}

// x >= c ? x - c : x in W, as the parser forms a ?: of those arms.
void RemainderOfOneStep(EXPR_RECORD& r, const OPERAND_RECORD& x, uint32_t c) {
  const uint16_t below = NEW_LABEL(), at_least = NEW_LABEL(), end = NEW_LABEL();
  const OPERAND_RECORD w = OPERAND_W_TYPED(x.type);
  TestAtLeast(r, x, c, below, at_least);
  EMIT_LABEL(r, at_least);
  EMIT_OP(r, OP_SUB, w, x, OPERAND_CONST_TYPED(int32_t(c), x.type));
  EMIT_OP(r, OP_GOTO, OPERAND_LABEL(end), OPERAND_NONE(), OPERAND_NONE());
  EMIT_MOVE(r, w, x);
  SET_OP_LABEL(r, below);
  EMIT_RESULT_IN_W(r, x.type);
  SET_OP_LABEL(r, end);
}

// An unsigned divide by a constant above half the dividend's largest value
// leaves a quotient of 0 or 1: x / c is x >= c and x % c is
// x >= c ? x - c : x, a compare and a subtraction in line in place of the
// routine's call (with a divisor above every value of x, 0 and x). The
// result is the current value of the record, `width` bytes wide.
bool DivideByLargeConstant(EXPR_RECORD& r, OP_CODE op, OPERAND_RECORD x, const OPERAND_RECORD& divisor, TYPE_CODE width,
                           uint64_t widened_max, uint8_t& status) {
  if (op == OP_MUL || divisor.kind != OK_CONST || IS_SIGNED_TYPE(divisor.type)) return false;
  if (x.type != TC_BYTE && x.type != TC_WORD && x.type != TC_DWORD) return false;
  uint64_t max = 0;
  if (!TYPE_VALUE_RANGE_UNSIGNED(x.type, max)) return false;
  max = std::min(max, widened_max);
  const uint64_t c = uint64_t(WIDEN_CONSTANT(divisor)) & 0xFFFFFFFFu;
  if (c == 0 || 2 * c <= max) return false;
  if (!ReadableTwice(r, x, status)) return false;
  if (c > max && op == OP_DIV) {
    r.operations[NEW_OP(r)].operand1 = OPERAND_CONST_TYPED(0, width);
  } else if (c > max) {
    r.operations[NEW_OP(r)].operand1 = x;
  } else if (op == OP_DIV) {
    TestAtLeast(r, x, uint32_t(c), NEW_LABEL(), NEW_LABEL());
  } else {
    if (TYPE_SIZE(x.type) > 1) NEED_SCRATCH_FOR_WIDE_VALUES();
    RemainderOfOneStep(r, x, uint32_t(c));
  }
  if (TYPE_SIZE(x.type) != TYPE_SIZE(width) || IS_TEST_OP(LAST_OP(r).op_code)) CONVERT_TYPE(r, width, 0, status, false);
  if (x.kind == OK_DYN && CURRENT_VALUE(r).kind != OK_DYN) FREE_TEMP(r, x.value, x.type);
  return true;
}

// The largest value of an operand that a cast widened from a narrower
// unsigned value: that value's largest; the largest of any value otherwise.
uint64_t LargestWidenedOperand(const EXPR_RECORD& r, uint16_t at, const OPERAND_RECORD& x) {
  TYPE_CODE from = 0;
  uint64_t narrow = 0;
  if (!WIDENED_FROM(r, at, x, from) || IS_SIGNED_TYPE(from) || !TYPE_VALUE_RANGE_UNSIGNED(from, narrow))
    return UINT64_MAX;
  return narrow;
}

void WidenedMultiplyHandler(EXPR_RECORD& r, OPERAND_RECORD* arguments, uint8_t count, uint16_t variant) {
  Builtins().GEN_WIDENING_MULTIPLY(r, arguments, count, uint8_t(variant));
}

}  // namespace

void BuiltinFrame::GEN_INT_MULDIV(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR || r.op_count == 0) return;
  const OP_CODE op = r.operations[r.op_count].op_code;
  if (op != OP_MUL && op != OP_DIV && op != OP_MOD) return;
  OPERAND_RECORD left = BaseType(r.operations[r.op_count].operand2);
  OPERAND_RECORD right = BaseType(r.operations[r.op_count].operand3);
  const bool is_signed = IS_SIGNED_TYPE(left.type) || IS_SIGNED_TYPE(right.type);
  if (op == OP_MUL && MultiplyByteByConstant(r, left, right, is_signed ? SIGNED_TYPE(TC_BYTE) : TYPE_CODE(TC_BYTE)))
    return;
  // The op may carry the label where the arms of a ?: operand meet: the
  // operations that replace it start there.
  const uint16_t start = r.op_count, label = r.operations[start].label;
  const uint64_t widened_max = LargestWidenedOperand(r, start, left);
  r.operations[start].label = 0;
  // An operand in W is copied ahead of the op, which is then removed.
  for (OPERAND_RECORD* o : {&left, &right})
    if (o->kind == OK_W) COPY_OPERAND_TO_TEMP(r, *o, status);
  if (status != STATUS_NO_ERROR) return;
  --r.op_count;
  const uint32_t bytes = TYPE_SIZE(COMMON_TYPE(UNSIGNED_TYPE(left.type), UNSIGNED_TYPE(right.type)));
  if (bytes != 1 && bytes != 2 && bytes != 4) throw Ecerror(kInternalError, "MULDIV width " + std::to_string(bytes));
  const TYPE_CODE width = Width(int(bytes));
  if (!is_signed && DivideByLargeConstant(r, op, left, right, width, widened_max, status)) {
    if (start <= r.op_count) r.operations[start].label = label;
    return;
  }
  NEED_EXTRA_SCRATCH();
  // The 32-bit division routines leave the remainder's address in FSR.
  const bool fsr_in_use = bytes == 4 && op != OP_MUL && r.pending_pointer_op != 0;
  OPERAND_RECORD saved_fsr;
  if (fsr_in_use) {
    code::Code c(r);
    saved_fsr = c.Temporary(TC_BYTE);
    c.Move(saved_fsr, code::Fsr());
  }
  const uint16_t routine = op == OP_MUL ? MulRoutine(int(bytes)) : INT_DIVIDE_ROUTINE(int(bytes), is_signed);
  EMIT_FUNCTION_CALL(r, routine, left, OPERAND_W_TYPED(width), right);
  r.operations[start].label = label;
  if (op == OP_MOD && bytes == 4) {
    ResultFrom(r, OPERAND_ADDR_TYPED(code::kIndf, TC_DWORD));
  } else if (op == OP_MOD || bytes == 4) {
    ResultFrom(r, OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0), bytes == 4 ? TC_DWORD : TC_BYTE));
    if (op == OP_MOD) r.operations[r.op_count].operand1.type = TC_BYTE;
  }
  if (fsr_in_use) {
    EMIT_MOVE(r, code::Fsr(), saved_fsr);
    FREE_TEMP(r, saved_fsr.value, TC_BYTE);
  }
  if (op == OP_MOD || fsr_in_use) APPEND_BLANK_OP(r);
  const TYPE_CODE result = is_signed ? SIGNED_TYPE(width) : width;
  EMIT_RESULT_IN_W(r, result);
  for (const OPERAND_RECORD* o : {&left, &right})
    if (o->kind == OK_DYN) FREE_TEMP(r, o->value, o->type);
}

uint16_t BuiltinFrame::MULTIPLY_ROUTINE_SYMBOL(int bytes) {
  if (bytes != 1) return FIND_FUNCTION_SYMBOL_OR_RAISE(MulRoutine(bytes));
  return FIND_FUNCTION_SYMBOL_OR_RAISE(
      code::LIBRARY_ROUTINE("MUL8", TC_BYTE, 2, TC_BYTE, 0, TC_BYTE, BuildMulLow8));
}

void BuiltinFrame::GEN_WIDENING_MULTIPLY(EXPR_RECORD& r, const OPERAND_RECORD* arguments, uint8_t count, uint8_t) {
  if (count < 2) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD a = BaseType(arguments[0]), b = BaseType(arguments[1]);
  if (IS_SIGNED_TYPE(a.type) || IS_SIGNED_TYPE(b.type)) throw Ecerror(kBadConversion, "Must be unsigned");
  NEED_EXTRA_SCRATCH();
  Code c(r);
  if (TYPE_SIZE(a.type) == 1 && TYPE_SIZE(b.type) == 1) {
    EMIT_FUNCTION_CALL(r, MulRoutine(1), a, OPERAND_W_TYPED(TC_BYTE), b);
    // The product moves to s3:s2, the place of a Word result, and from
    // there into W (high byte in s4).
    --r.op_count;
    c.Move(Scratch(3), Scratch(1));
    c.Move(OPERAND_W_TYPED(TC_WORD), OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + 1), TC_WORD));
    EMIT_RESULT_IN_W(r, TC_WORD);
    return;
  }
  EMIT_FUNCTION_CALL(r, MulRoutine(2), a, OPERAND_W_TYPED(TC_WORD), b);
  --r.op_count;
  const OPERAND_RECORD t = c.Temporary(TC_BYTE);
  c.Move(t, Scratch(1));
  c.Move(Scratch(1), Scratch(2));
  c.Move(Scratch(2), Scratch(3));
  c.Move(Scratch(3), t);
  FREE_TEMP(r, t.value, TC_BYTE);
  EMIT_RESULT_IN_W(r, TC_DWORD);
}

void InstallArithmeticBuiltins() { ADD_BUILTIN(BuiltinGroup::Misc, "_MUL", WidenedMultiplyHandler, 2); }

}  // namespace lusk
