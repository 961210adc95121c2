// Floating point: the 32-bit float routines and the lowering of float
// operations into their calls. A float is 4 bytes: the exponent biased by
// 127 (0: the value zero), then the sign with mantissa bits 22-16, then
// bits 15-8 and 7-0 of the mantissa, whose leading 1 is implied. There are
// no infinities or denormals: a result that overflows or underflows, and a
// division by zero, gives 0 (all bytes 0).
//
// A float result is left in the scratch bytes s1 (exponent) .. s4. The
// routines' parameters are a and b (a0 .. a3, b0 .. b3) and are changed.
// ADDFF subtracts when STATUS.DC is set on entry; FLT sets STATUS.C when
// a < b and STATUS.Z when a == b.
#include "builtins/kx_builtins_float.h"

#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

using code::AddBytes;
using code::ByteOf;
using code::Code;
using code::Scratch;
using code::Status;
using code::SubtractBytes;

using code::kCarry;
using code::kDigitCarry;
using code::kZero;
constexpr int kSign = 7;

// The float parameter n (1 or 2) of a routine, and its byte k.
OPERAND_RECORD Param(uint16_t routine, int n) { return code::Parameter(routine, n, TC_FLOAT); }
OPERAND_RECORD ParamByte(uint16_t routine, int n, int k) { return ByteOf(Param(routine, n), k); }

// Instruction helpers over Code.
void SkipIfClear(Code& c, const OPERAND_RECORD& f, int bit) { c.Bit(IC_BTFSC, f, bit); }
void SkipIfSet(Code& c, const OPERAND_RECORD& f, int bit) { c.Bit(IC_BTFSS, f, bit); }
void GotoIfSet(Code& c, const OPERAND_RECORD& f, int bit, uint16_t label) { SkipIfClear(c, f, bit), c.Goto(label); }
void GotoIfClear(Code& c, const OPERAND_RECORD& f, int bit, uint16_t label) { SkipIfSet(c, f, bit), c.Goto(label); }
void GotoIfZero(Code& c, uint16_t label) { GotoIfSet(c, Status(), kZero, label); }
void GotoIfNotZero(Code& c, uint16_t label) { GotoIfClear(c, Status(), kZero, label); }
void GotoIfCarry(Code& c, uint16_t label) { GotoIfSet(c, Status(), kCarry, label); }
void GotoIfNoCarry(Code& c, uint16_t label) { GotoIfClear(c, Status(), kCarry, label); }
void ClearCarry(Code& c) { c.Bit(IC_BCF, Status(), kCarry); }
void Load(Code& c, const OPERAND_RECORD& to, int k) { c.Literal(IC_MOVLW, k), c.F(IC_MOVWF, to); }
void Copy(Code& c, const OPERAND_RECORD& to, const OPERAND_RECORD& from) { c.F(IC_MOVF_W, from), c.F(IC_MOVWF, to); }
void TestZero(Code& c, const OPERAND_RECORD& f) { c.F(IC_MOVF_F, f); }

// Rotations of a list of bytes, through STATUS.C, in the order given.
void RotateRight(Code& c, std::initializer_list<OPERAND_RECORD> bytes) {
  for (const OPERAND_RECORD& b : bytes) c.F(IC_RRF_F, b);
}
void RotateLeft(Code& c, std::initializer_list<OPERAND_RECORD> bytes) {
  for (const OPERAND_RECORD& b : bytes) c.F(IC_RLF_F, b);
}

// Increments a number whose bytes are listed from the lowest; the jump to
// `done` leaves as soon as a byte does not wrap to 0. Falls through with
// every byte 0 (a carry out of the top byte).
void IncrementChain(Code& c, std::initializer_list<OPERAND_RECORD> low_first, uint16_t done) {
  for (const OPERAND_RECORD& b : low_first) {
    c.F(IC_INCF_F, b);
    GotoIfNotZero(c, done);
  }
}

// Two's complement of a number whose bytes are listed from the lowest.
void Negate(Code& c, std::initializer_list<OPERAND_RECORD> low_first) {
  for (const OPERAND_RECORD& b : low_first) c.F(IC_COMF_F, b);
  const uint16_t done = NEW_LABEL();
  IncrementChain(c, low_first, done);
  c.Label(done);
}

void ClearResult(Code& c) {
  for (int k = 1; k <= 4; ++k) c.F(IC_CLRF, Scratch(k));
}

// Ends a routine with the zero result at `zero`; `end` is the exit.
void ZeroExit(Code& c, uint16_t zero, uint16_t end) {
  c.Goto(end);
  c.Label(zero);
  ClearResult(c);
  c.Label(end);
}

// s2 bit 7 (the implied 1) := bit 7 of `sign`.
void PutSign(Code& c, const OPERAND_RECORD& sign) {
  c.Bit(IC_BCF, Scratch(2), kSign);
  SkipIfClear(c, sign, kSign);
  c.Bit(IC_BSF, Scratch(2), kSign);
}

// Rounding up of the mantissa s2:s3:s4; a carry out of s2 makes it 1.0
// with the exponent one higher, which may overflow to `zero`.
void RoundUp(Code& c, uint16_t zero, uint16_t done) {
  IncrementChain(c, {Scratch(4), Scratch(3), Scratch(2)}, done);
  c.Bit(IC_BSF, Scratch(2), kSign);
  c.F(IC_INCF_F, Scratch(1));
  GotoIfZero(c, zero);
}

// ---- conversions ------------------------------------------------------------

// ITOF and SITOF: a 16-bit integer, exactly.
void BuildWordToFloat(Code& c, uint16_t routine, bool is_signed) {
  const OPERAND_RECORD x = code::Parameter(routine, 1, is_signed ? TC_SWORD : TC_WORD);
  const uint16_t positive = NEW_LABEL(), normalize = NEW_LABEL(), loop = NEW_LABEL(), sign = NEW_LABEL(),
                 zero = NEW_LABEL(), end = NEW_LABEL();
  Load(c, Scratch(1), 127 + 15);
  Copy(c, Scratch(2), ByteOf(x, 1));
  Copy(c, Scratch(3), ByteOf(x, 0));
  c.F(IC_CLRF, Scratch(4));
  if (is_signed) {
    GotoIfClear(c, Scratch(2), kSign, positive);
    Negate(c, {Scratch(3), Scratch(2)});
    c.Label(positive);
  }
  TestZero(c, Scratch(2));
  GotoIfNotZero(c, normalize);
  Copy(c, Scratch(2), Scratch(3));
  c.F(IC_CLRF, Scratch(3));
  c.Literal(IC_MOVLW, 8);
  c.F(IC_SUBWF_F, Scratch(1));
  TestZero(c, Scratch(2));
  GotoIfZero(c, zero);
  c.Label(normalize);
  ClearCarry(c);
  c.Label(loop);
  GotoIfSet(c, Scratch(2), kSign, sign);
  RotateLeft(c, {Scratch(3), Scratch(2)});
  c.F(IC_DECF_F, Scratch(1));
  c.Goto(loop);
  c.Label(sign);
  if (is_signed) SkipIfSet(c, ByteOf(x, 1), kSign);
  c.Bit(IC_BCF, Scratch(2), kSign);
  ZeroExit(c, zero, end);
}

// DTOF and SDTOF: a 32-bit integer, truncated to 24 significant bits.
void BuildLongToFloat(Code& c, uint16_t routine, bool is_signed) {
  const OPERAND_RECORD x = code::Parameter(routine, 1, is_signed ? TC_SDWORD : TC_DWORD);
  const OPERAND_RECORD x0 = ByteOf(x, 0), x1 = ByteOf(x, 1), x2 = ByteOf(x, 2), x3 = ByteOf(x, 3);
  const uint16_t positive = NEW_LABEL(), loop = NEW_LABEL(), done = NEW_LABEL(), zero = NEW_LABEL(), end = NEW_LABEL();
  Load(c, Scratch(1), 127 + 55);
  for (int k : {4, 3, 2}) c.F(IC_CLRF, Scratch(k));
  OPERAND_RECORD flag;
  if (is_signed) {
    flag = c.Temporary(TC_BYTE);
    c.F(IC_CLRF, flag);
    GotoIfClear(c, x3, kSign, positive);
    c.Bit(IC_BSF, flag, kSign);
    Negate(c, {x0, x1, x2, x3});
    c.Label(positive);
  }
  c.F(IC_MOVF_W, x0);
  for (const OPERAND_RECORD& b : {x1, x2, x3}) c.F(IC_IORWF_W, b);
  GotoIfZero(c, zero);
  c.Label(loop);
  ClearCarry(c);
  GotoIfSet(c, Scratch(2), kSign, done);
  RotateLeft(c, {x0, x1, x2, x3, Scratch(4), Scratch(3), Scratch(2)});
  c.F(IC_DECFSZ_F, Scratch(1));
  c.Goto(loop);
  c.Label(done);
  if (is_signed) PutSign(c, flag);
  else c.Bit(IC_BCF, Scratch(2), kSign);
  ZeroExit(c, zero, end);
}

// SFTOI: the 16-bit integer part (s3 high, s2 low), truncated; magnitudes
// of 65536 and above give 0.
void BuildFloatToWord(Code& c, uint16_t routine) {
  const uint16_t loop = NEW_LABEL(), sign = NEW_LABEL(), end = NEW_LABEL();
  Load(c, Scratch(1), 127 + 15);
  c.F(IC_MOVF_W, ParamByte(routine, 1, 0));
  c.F(IC_SUBWF_F, Scratch(1));
  Copy(c, Scratch(3), ParamByte(routine, 1, 1));
  Copy(c, Scratch(2), ParamByte(routine, 1, 2));
  c.Bit(IC_BSF, Scratch(3), kSign);
  TestZero(c, Scratch(1));
  GotoIfZero(c, sign);
  c.Label(loop);
  ClearCarry(c);
  c.F(IC_MOVF_W, Scratch(3));
  c.F(IC_IORWF_W, Scratch(2));
  GotoIfZero(c, sign);
  RotateRight(c, {Scratch(3), Scratch(2)});
  c.F(IC_DECFSZ_F, Scratch(1));
  c.Goto(loop);
  c.Label(sign);
  GotoIfClear(c, ParamByte(routine, 1, 1), kSign, end);
  Negate(c, {Scratch(2), Scratch(3)});
  c.Label(end);
}

// FTOSD: the 32-bit integer part (s1 lowest .. s4), truncated.
void BuildFloatToLong(Code& c, uint16_t routine) {
  const OPERAND_RECORD f0 = ParamByte(routine, 1, 0), f1 = ParamByte(routine, 1, 1), f2 = ParamByte(routine, 1, 2),
                       f3 = ParamByte(routine, 1, 3);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  Load(c, Scratch(1), 127 + 55);
  c.F(IC_MOVF_W, f0);
  c.F(IC_SUBWF_W, Scratch(1));
  c.F(IC_MOVWF, f0);
  c.F(IC_CLRF, Scratch(4));
  const OPERAND_RECORD sign = c.Temporary(TC_BYTE);
  Copy(c, sign, f1);
  c.Bit(IC_BSF, f1, kSign);
  c.Label(loop);
  ClearCarry(c);
  RotateRight(c, {f1, f2, f3, Scratch(4), Scratch(3), Scratch(2), Scratch(1)});
  c.F(IC_DECFSZ_F, f0);
  c.Goto(loop);
  GotoIfClear(c, sign, kSign, end);
  Negate(c, {Scratch(1), Scratch(2), Scratch(3), Scratch(4)});
  c.Label(end);
}

// ---- arithmetic ------------------------------------------------------------

// Either operand zero goes to `zero`.
void ZeroOperands(Code& c, uint16_t routine, uint16_t zero) {
  TestZero(c, ParamByte(routine, 1, 0));
  GotoIfZero(c, zero);
  TestZero(c, ParamByte(routine, 2, 0));
  GotoIfZero(c, zero);
}

// The result's exponent s1 (the operands' exponents summed or subtracted
// so far, mod 256) moved by k: lowered, where a borrow or 0 underflows, or
// raised, where a carry overflows; both go to `zero`.
void LowerExponent(Code& c, int k, uint16_t zero) {
  c.Literal(IC_MOVLW, k);
  c.F(IC_SUBWF_F, Scratch(1));
  GotoIfNoCarry(c, zero);
  GotoIfZero(c, zero);
}
void RaiseExponent(Code& c, int k, uint16_t zero) {
  c.Literal(IC_MOVLW, k);
  c.F(IC_ADDWF_F, Scratch(1));
  GotoIfCarry(c, zero);
}

void BuildMul(Code& c, uint16_t routine) {
  const OPERAND_RECORD a0 = ParamByte(routine, 1, 0), a1 = ParamByte(routine, 1, 1), a2 = ParamByte(routine, 1, 2),
                       a3 = ParamByte(routine, 1, 3);
  const OPERAND_RECORD b0 = ParamByte(routine, 2, 0), b1 = ParamByte(routine, 2, 1), b2 = ParamByte(routine, 2, 2),
                       b3 = ParamByte(routine, 2, 3);
  const uint16_t zero = NEW_LABEL(), end = NEW_LABEL(), carry = NEW_LABEL(), mantissa = NEW_LABEL(), step = NEW_LABEL(),
                 add2 = NEW_LABEL(), add1 = NEW_LABEL(), shift = NEW_LABEL(), round = NEW_LABEL(), sign = NEW_LABEL();
  ZeroOperands(c, routine, zero);
  // s1 := a0 + b0 - 127, within 1 .. 255.
  c.F(IC_MOVF_W, a0);
  c.F(IC_ADDWF_W, b0);
  c.F(IC_MOVWF, Scratch(1));
  GotoIfCarry(c, carry);
  LowerExponent(c, 127, zero);
  c.Goto(mantissa);
  c.Label(carry);
  RaiseExponent(c, 129, zero);
  c.Label(mantissa);
  // b1 := the sign of the product, a1 := b's top mantissa byte with the
  // implied 1, top := a's.
  const OPERAND_RECORD top = c.Temporary(TC_BYTE), u = c.Temporary(TC_BYTE), t = c.Temporary(TC_BYTE);
  Copy(c, top, a1);
  c.Bit(IC_BSF, top, kSign);
  c.F(IC_MOVF_W, a1);
  c.F(IC_XORWF_F, b1);
  c.F(IC_XORWF_W, b1);
  c.F(IC_MOVWF, a1);
  c.Bit(IC_BSF, a1, kSign);
  for (int k : {2, 3, 4}) c.F(IC_CLRF, Scratch(k));
  Load(c, t, 24);
  // 24 steps: add b's mantissa when the low bit of a's is set, then shift
  // the 48-bit product s2:s3:s4:top:a2:a3 right, the carry entering at the top.
  c.Label(step);
  c.F(IC_CLRF, u);
  GotoIfClear(c, a3, 0, shift);
  c.F(IC_MOVF_W, b3);
  c.F(IC_ADDWF_F, Scratch(4));
  GotoIfNoCarry(c, add2);
  c.F(IC_INCF_F, Scratch(3));
  GotoIfNotZero(c, add2);
  c.F(IC_INCF_F, Scratch(2));
  SkipIfClear(c, Status(), kZero);
  c.Bit(IC_BSF, u, kSign);
  c.Label(add2);
  c.F(IC_MOVF_W, b2);
  c.F(IC_ADDWF_F, Scratch(3));
  GotoIfNoCarry(c, add1);
  c.F(IC_INCF_F, Scratch(2));
  SkipIfClear(c, Status(), kZero);
  c.Bit(IC_BSF, u, kSign);
  c.Label(add1);
  c.F(IC_MOVF_W, a1);
  c.F(IC_ADDWF_F, Scratch(2));
  SkipIfClear(c, Status(), kCarry);
  c.Bit(IC_BSF, u, kSign);
  c.Label(shift);
  c.F(IC_RLF_F, u);
  RotateRight(c, {Scratch(2), Scratch(3), Scratch(4), top, a2, a3});
  c.F(IC_DECFSZ_F, t);
  c.Goto(step);
  // The product is 1.0 .. 4.0: normalise to s2 bit 7.
  c.F(IC_INCF_F, Scratch(1));
  GotoIfZero(c, zero);
  GotoIfSet(c, Scratch(2), kSign, round);
  RotateLeft(c, {top, Scratch(4), Scratch(3), Scratch(2)});
  c.F(IC_DECF_F, Scratch(1));
  GotoIfZero(c, zero);
  c.Label(round);
  // Round half up on the first bit below the result.
  GotoIfClear(c, top, kSign, sign);
  RoundUp(c, zero, sign);
  c.Label(sign);
  PutSign(c, b1);
  ZeroExit(c, zero, end);
}

void BuildDiv(Code& c, uint16_t routine) {
  const OPERAND_RECORD a0 = ParamByte(routine, 1, 0), a1 = ParamByte(routine, 1, 1), a2 = ParamByte(routine, 1, 2),
                       a3 = ParamByte(routine, 1, 3);
  const OPERAND_RECORD b0 = ParamByte(routine, 2, 0), b1 = ParamByte(routine, 2, 1), b2 = ParamByte(routine, 2, 2),
                       b3 = ParamByte(routine, 2, 3);
  const uint16_t zero = NEW_LABEL(), end = NEW_LABEL(), borrow = NEW_LABEL(), mantissa = NEW_LABEL(),
                 step = NEW_LABEL(), fits = NEW_LABEL(), next = NEW_LABEL(), low = NEW_LABEL(), round = NEW_LABEL(),
                 up = NEW_LABEL(), sign = NEW_LABEL();
  ZeroOperands(c, routine, zero);
  // s1 := a0 - b0 + 127, within 1 .. 255.
  c.F(IC_MOVF_W, b0);
  c.F(IC_SUBWF_W, a0);
  c.F(IC_MOVWF, Scratch(1));
  GotoIfNoCarry(c, borrow);
  RaiseExponent(c, 127, zero);
  c.Goto(mantissa);
  c.Label(borrow);
  LowerExponent(c, 129, zero);
  c.Label(mantissa);
  // The sign in `sg`; remainder r0:a1:a2:a3 := 1.a, divisor 1.b in b1:b2:b3.
  const OPERAND_RECORD sg = c.Temporary(TC_BYTE), r0 = c.Temporary(TC_BYTE), h = c.Temporary(TC_BYTE),
                       t = c.Temporary(TC_BYTE);
  c.F(IC_MOVF_W, a1);
  c.F(IC_XORWF_W, b1);
  c.F(IC_MOVWF, sg);
  c.Bit(IC_BSF, a1, kSign);
  c.Bit(IC_BSF, b1, kSign);
  for (const OPERAND_RECORD& f : {r0, h, Scratch(2), Scratch(3), Scratch(4)}) c.F(IC_CLRF, f);
  Load(c, t, 25);
  const auto subtract = [&] {
    SubtractBytes(c, {{a3, b3}, {a2, b2}, {a1, b1}});
    c.Literal(IC_MOVLW, 0);
    SkipIfSet(c, Status(), kCarry);
    c.Literal(IC_MOVLW, 1);
    c.F(IC_SUBWF_F, r0);
  };
  const auto shift_remainder = [&] {
    ClearCarry(c);
    RotateLeft(c, {a3, a2, a1, r0});
  };
  // 25 restoring steps, the quotient shifted left between them.
  c.Label(step);
  subtract();
  GotoIfCarry(c, fits);
  AddBytes(c, {{a3, b3}, {a2, b2}, {a1, b1}});
  c.Literal(IC_MOVLW, 0);
  SkipIfClear(c, Status(), kCarry);
  c.Literal(IC_MOVLW, 1);
  c.F(IC_ADDWF_F, r0);
  c.Goto(next);
  c.Label(fits);
  c.Bit(IC_BSF, Scratch(4), 0);
  c.Label(next);
  c.F(IC_DECFSZ_F, t);
  c.Goto(low);  // not yet the last step: shift and go on
  c.Goto(round);
  c.Label(low);
  shift_remainder();
  ClearCarry(c);
  RotateLeft(c, {Scratch(4), Scratch(3), Scratch(2), h});
  c.Goto(step);
  // A 25-bit quotient drops its lowest bit into h bit 7; a 24-bit one
  // lowers the exponent.
  c.Label(round);
  const uint16_t narrow = NEW_LABEL(), check = NEW_LABEL();
  GotoIfClear(c, h, 0, narrow);
  c.F(IC_RRF_F, h);
  RotateRight(c, {Scratch(2), Scratch(3), Scratch(4)});
  c.F(IC_CLRF, h);
  c.F(IC_RRF_F, h);
  c.Goto(check);
  c.Label(narrow);
  c.F(IC_DECF_F, Scratch(1));
  GotoIfZero(c, zero);
  // Round up when the dropped bit is set, or when the next quotient bit is.
  c.Label(check);
  GotoIfSet(c, h, kSign, up);
  shift_remainder();
  subtract();
  GotoIfNoCarry(c, sign);
  c.Label(up);
  RoundUp(c, zero, sign);
  c.Label(sign);
  PutSign(c, sg);
  ZeroExit(c, zero, end);
}

// ADDFF: a + b, or a - b with STATUS.DC set. The operand with the smaller
// exponent is aligned into w:A:B with the extension byte x below it, the
// other one added; x bit 7 rounds the result half up.
class Adder {
 public:
  Adder(Code& c, uint16_t routine) : c_(c), routine_(routine) {}

  void Build() {
    const OPERAND_RECORD a0 = A(0), b0 = B(0);
    zero_ = NEW_LABEL(), end_ = NEW_LABEL(), round_ = NEW_LABEL();
    const uint16_t take_b = NEW_LABEL(), take_a = NEW_LABEL(), a_larger = NEW_LABEL(), same = NEW_LABEL();
    c_.Literal(IC_MOVLW, 0x80);
    SkipIfClear(c_, Status(), kDigitCarry);
    c_.F(IC_XORWF_F, B(1));
    TestZero(c_, a0);
    GotoIfZero(c_, take_b);
    TestZero(c_, b0);
    GotoIfZero(c_, take_a);
    w_ = c_.Temporary(TC_BYTE), a_ = c_.Temporary(TC_BYTE), b_ = c_.Temporary(TC_BYTE), x_ = c_.Temporary(TC_BYTE);
    n_ = c_.Temporary(TC_BYTE), sign_ = c_.Temporary(TC_BYTE);
    c_.F(IC_MOVF_W, b0);
    c_.F(IC_SUBWF_W, a0);  // a0 - b0
    GotoIfZero(c_, same);
    GotoIfCarry(c_, a_larger);
    // b has the larger exponent: a and b change places, which leaves the
    // sum as it is (b's sign already says whether it is subtracted).
    for (int k = 0; k < 4; ++k) {
      c_.F(IC_MOVF_W, A(k));
      c_.F(IC_XORWF_W, B(k));
      c_.F(IC_XORWF_F, A(k));
      c_.F(IC_XORWF_F, B(k));
    }
    c_.F(IC_MOVF_W, b0);
    c_.F(IC_SUBWF_W, a0);
    c_.Label(a_larger);
    Unequal();
    c_.Label(same);
    Equal();
    c_.Label(take_b);
    for (int k = 0; k < 4; ++k) Copy(c_, Scratch(k + 1), B(k));
    c_.Goto(end_);
    c_.Label(take_a);
    for (int k = 0; k < 4; ++k) Copy(c_, Scratch(k + 1), A(k));
    c_.Goto(end_);
    c_.Label(zero_);
    ClearResult(c_);
    c_.Label(end_);
  }

 private:
  OPERAND_RECORD A(int k) const { return ParamByte(routine_, 1, k); }
  OPERAND_RECORD B(int k) const { return ParamByte(routine_, 2, k); }

  // Exponents differ, a's the larger; W holds a0 - b0 on entry.
  void Unequal() {
    // n := the exponent difference.
    c_.F(IC_MOVWF, n_);
    Copy(c_, Scratch(1), A(0));
    Copy(c_, sign_, A(1));
    Copy(c_, w_, B(1));
    c_.Bit(IC_BSF, w_, kSign);
    Copy(c_, a_, B(2));
    Copy(c_, b_, B(3));
    c_.F(IC_CLRF, x_);
    const uint16_t align = NEW_LABEL(), add = NEW_LABEL(), carry = NEW_LABEL(), norm = NEW_LABEL(),
                   differ = NEW_LABEL();
    c_.Label(align);
    ClearCarry(c_);
    RotateRight(c_, {w_, a_, b_, x_});
    c_.F(IC_DECFSZ_F, n_);
    c_.Goto(align);
    // Different signs: the aligned value is negated, so that adding
    // subtracts it.
    c_.F(IC_MOVF_W, A(1));
    c_.F(IC_XORWF_W, B(1));
    c_.F(IC_MOVWF, n_);
    GotoIfClear(c_, n_, kSign, add);
    Negate(c_, {x_, b_, a_, w_});
    c_.Label(add);
    const OPERAND_RECORD top = c_.Temporary(TC_BYTE);
    Copy(c_, top, A(1));
    c_.Bit(IC_BSF, top, kSign);
    AddBytes(c_, {{b_, A(3)}, {a_, A(2)}, {w_, top}});
    FREE_TEMP(c_.record(), top.value, TC_BYTE);
    GotoIfSet(c_, n_, kSign, differ);
    // Same signs: a carry out of w makes the sum 2.0 or more.
    GotoIfCarry(c_, carry);
    c_.Goto(round_);
    c_.Label(carry);
    RotateRight(c_, {w_, a_, b_, x_});
    c_.F(IC_INCF_F, Scratch(1));
    GotoIfZero(c_, zero_);
    c_.Goto(round_);
    // Different signs: shift left until the leading 1 reaches w bit 7.
    c_.Label(differ);
    c_.Label(norm);
    GotoIfSet(c_, w_, kSign, round_);
    ClearCarry(c_);
    RotateLeft(c_, {x_, b_, a_, w_});
    c_.F(IC_DECF_F, Scratch(1));
    GotoIfZero(c_, zero_);
    c_.Goto(norm);
  }

  // Equal exponents: the mantissas are added, or the smaller subtracted
  // from the larger, exactly.
  void Equal() {
    const uint16_t differ = NEW_LABEL(), positive = NEW_LABEL(), norm = NEW_LABEL(), carry_done = NEW_LABEL();
    Copy(c_, Scratch(1), A(0));
    Copy(c_, w_, A(1));
    c_.Bit(IC_BSF, w_, kSign);
    Copy(c_, a_, A(2));
    Copy(c_, b_, A(3));
    c_.F(IC_CLRF, x_);
    Copy(c_, sign_, A(1));
    const OPERAND_RECORD top = c_.Temporary(TC_BYTE);
    Copy(c_, top, B(1));
    c_.Bit(IC_BSF, top, kSign);
    c_.F(IC_MOVF_W, A(1));
    c_.F(IC_XORWF_W, B(1));
    c_.F(IC_MOVWF, n_);
    GotoIfSet(c_, n_, kSign, differ);
    AddBytes(c_, {{b_, B(3)}, {a_, B(2)}, {w_, top}});
    // The sum of two mantissas is always 2.0 or more.
    RotateRight(c_, {w_, a_, b_, x_});
    c_.F(IC_INCF_F, Scratch(1));
    GotoIfZero(c_, zero_);
    c_.Goto(carry_done);
    c_.Label(differ);
    SubtractBytes(c_, {{b_, B(3)}, {a_, B(2)}, {w_, top}});
    GotoIfCarry(c_, positive);
    Negate(c_, {b_, a_, w_});
    Copy(c_, sign_, B(1));
    c_.Label(positive);
    c_.F(IC_MOVF_W, w_);
    c_.F(IC_IORWF_W, a_);
    c_.F(IC_IORWF_W, b_);
    GotoIfZero(c_, zero_);
    c_.Label(norm);
    GotoIfSet(c_, w_, kSign, carry_done);
    ClearCarry(c_);
    RotateLeft(c_, {b_, a_, w_});
    c_.F(IC_DECF_F, Scratch(1));
    GotoIfZero(c_, zero_);
    c_.Goto(norm);
    c_.Label(carry_done);
    FREE_TEMP(c_.record(), top.value, TC_BYTE);
    Finish();
  }

  // Rounding, the sign and the result into s1 .. s4.
  void Finish() {
    const uint16_t signed_label = NEW_LABEL();
    c_.Label(round_);
    GotoIfClear(c_, x_, kSign, signed_label);
    IncrementChain(c_, {b_, a_, w_}, signed_label);
    c_.Bit(IC_BSF, w_, kSign);
    c_.F(IC_INCF_F, Scratch(1));
    GotoIfZero(c_, zero_);
    c_.Label(signed_label);
    c_.Bit(IC_BCF, w_, kSign);
    SkipIfClear(c_, sign_, kSign);
    c_.Bit(IC_BSF, w_, kSign);
    Copy(c_, Scratch(2), w_);
    Copy(c_, Scratch(3), a_);
    Copy(c_, Scratch(4), b_);
    c_.Goto(end_);
  }

  Code& c_;
  uint16_t routine_;
  uint16_t zero_ = 0, end_ = 0, round_ = 0;
  OPERAND_RECORD w_, a_, b_, x_, n_, sign_;
};

// FLT: STATUS.C := a < b, STATUS.Z := a == b.
void BuildCompare(Code& c, uint16_t routine) {
  const uint16_t same = NEW_LABEL(), differ = NEW_LABEL(), end = NEW_LABEL();
  const OPERAND_RECORD u = c.Temporary(TC_BYTE);
  c.F(IC_MOVF_W, ParamByte(routine, 1, 1));
  c.F(IC_XORWF_W, ParamByte(routine, 2, 1));
  c.F(IC_MOVWF, u);
  GotoIfClear(c, u, kSign, same);
  // Different signs: never equal; a < b when a is the negative one.
  c.Bit(IC_BCF, Status(), kZero);
  c.Bit(IC_BCF, Status(), kCarry);
  SkipIfClear(c, ParamByte(routine, 1, 1), kSign);
  c.Bit(IC_BSF, Status(), kCarry);
  c.Goto(end);
  c.Label(same);
  for (int k = 0; k < 4; ++k) {
    c.F(IC_MOVF_W, ParamByte(routine, 1, k));
    c.F(IC_SUBWF_W, ParamByte(routine, 2, k));
    GotoIfNotZero(c, differ);
  }
  ClearCarry(c);
  c.Goto(end);
  // The first differing byte decides: b_k above a_k (C set) means a < b
  // for positive numbers, a > b for negative ones.
  c.Label(differ);
  GotoIfClear(c, ParamByte(routine, 1, 1), kSign, end);
  c.F(IC_MOVF_W, Status());
  c.Literal(IC_XORLW, 1 << kCarry);
  c.F(IC_MOVWF, Status());
  c.Label(end);
}

uint16_t FloatRoutine(const std::string& name, TYPE_CODE result, uint8_t count, TYPE_CODE type,
                      void (*build)(Code&, uint16_t)) {
  NEED_EXTRA_SCRATCH();
  return code::LIBRARY_ROUTINE(name, result, count, type, 0, TC_BYTE, build);
}

}  // namespace

uint16_t FLOAT_ROUTINE(FloatRoutineKind kind) {
  switch (kind) {
    case FloatRoutineKind::Multiply: return FloatRoutine("MULFF", TC_FLOAT, 2, TC_FLOAT, BuildMul);
    case FloatRoutineKind::Divide: return FloatRoutine("DIVFF", TC_FLOAT, 2, TC_FLOAT, BuildDiv);
    case FloatRoutineKind::Add:
      return FloatRoutine("ADDFF", TC_FLOAT, 2, TC_FLOAT, [](Code& c, uint16_t r) { Adder(c, r).Build(); });
    case FloatRoutineKind::Compare: break;
  }
  return FloatRoutine("FLT", 0, 2, TC_FLOAT, BuildCompare);
}

namespace {

// The comparison's truth as a byte 0 or 1 in W, from FLT's STATUS.C
// (less) and STATUS.Z (equal): W := `none`, then `hit` when one of the
// listed flags is set.
void FlagsToValue(Code& c, std::initializer_list<int> flags, int none) {
  c.Literal(IC_MOVLW, none);
  for (int flag : flags) {
    SkipIfClear(c, Status(), flag);
    c.Literal(IC_MOVLW, 1 - none);
  }
  EMIT_RESULT_IN_W(c.record(), TC_BYTE);
}

// An operand as a float: a constant converted now, anything else by the
// conversion routine of its type, its result kept in a temporary.
void ToFloat(EXPR_RECORD& r, OPERAND_RECORD& o, uint8_t& status) {
  if (IS_FLOAT_TYPE(o.type)) return;
  if (o.kind == OK_CONST) {
    o.value = int32_t(ENCODE_FLOAT_CONST(TC_FLOAT, 0, double(WIDEN_CONSTANT(o))));
    o.type = TC_FLOAT;
    return;
  }
  const uint16_t routine = Builtins().INT_TO_FLOAT_ROUTINE(o.type, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD argument = o;
  if (argument.kind == OK_W && TYPE_SIZE(argument.type) > 2) argument = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, o.type);
  EMIT_ROUTINE_CALL(r, routine, {argument}, status);
  if (status != STATUS_NO_ERROR) return;
  const uint8_t temp = ALLOC_TEMP(r, TC_FLOAT, status);
  if (status != STATUS_NO_ERROR) return;
  o = OPERAND_TEMP_TYPED(temp, TC_FLOAT);
  EMIT_MOVE(r, o, OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT));
}

// A float held in the scratch bytes is copied to a temporary first.
void KeepFloat(EXPR_RECORD& r, OPERAND_RECORD& o, uint8_t& status) {
  if (o.kind != OK_W && !(o.kind == OK_ADDR && o.value == SCRATCH_ADDRESS_0)) return;
  if (!IS_FLOAT_TYPE(o.type)) return;
  const uint8_t temp = ALLOC_TEMP(r, TC_FLOAT, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD held = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
  o = OPERAND_TEMP_TYPED(temp, TC_FLOAT);
  EMIT_MOVE(r, o, held);
}

}  // namespace

void BuiltinFrame::GEN_FLOAT_OPERATION(EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR || r.op_count == 0) return;
  OP_RECORD op = r.operations[r.op_count];
  const OP_CODE code = op.op_code;
  if (code != OP_MUL && code != OP_ADD && code != OP_DIV && code != OP_SUB && code != OP_LESS &&
      code != OP_LESS_EQUAL && code != OP_EQUAL && code != OP_NOT_EQUAL)
    return;
  OPERAND_RECORD a = op.operand2, b = op.operand3;
  if (op.label != 0) {
    r.operations[r.op_count] = OP_RECORD{};
    r.operations[r.op_count].label = op.label;
  } else {
    --r.op_count;
  }
  for (OPERAND_RECORD* o : {&a, &b}) KeepFloat(r, *o, status);
  for (OPERAND_RECORD* o : {&a, &b}) ToFloat(r, *o, status);
  if (status != STATUS_NO_ERROR) return;
  try {
    const bool sums = code == OP_ADD || code == OP_SUB;
    OPERAND_RECORD saved_fsr;
    const bool save_fsr = sums && r.pending_pointer_op != 0;
    Code c(r);
    if (save_fsr) {
      saved_fsr = c.Temporary(TC_BYTE);
      c.Move(saved_fsr, code::Fsr());
    }
    if (sums) c.Bit(code == OP_SUB ? IC_BSF : IC_BCF, Status(), kDigitCarry);
    const uint16_t routine = FLOAT_ROUTINE(code == OP_MUL   ? FloatRoutineKind::Multiply
                                           : code == OP_DIV ? FloatRoutineKind::Divide
                                           : sums           ? FloatRoutineKind::Add
                                                            : FloatRoutineKind::Compare);
    EMIT_FUNCTION_CALL(r, routine, a, OPERAND_NONE(), b);
    if (save_fsr) {
      c.Move(code::Fsr(), saved_fsr);
      FREE_TEMP(r, saved_fsr.value, TC_BYTE);
    }
    for (OPERAND_RECORD* o : {&a, &b})
      if (o->kind == OK_DYN) FREE_TEMP(r, o->value, TC_FLOAT);
    switch (code) {
      case OP_LESS: FlagsToValue(c, {kCarry}, 0); break;
      case OP_LESS_EQUAL: FlagsToValue(c, {kCarry, kZero}, 0); break;
      case OP_EQUAL: FlagsToValue(c, {kZero}, 0); break;
      case OP_NOT_EQUAL: FlagsToValue(c, {kZero}, 1); break;
      default: r.operations[NEW_OP(r)].operand1 = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
    }
  } catch (const Ecerror& e) {
    status = e.raise_code;
  }
}

uint16_t BuiltinFrame::INT_TO_FLOAT_ROUTINE(uint16_t integer_type, uint8_t& status) {
  try {
    const bool is_signed = IS_SIGNED_TYPE(integer_type), wide = TYPE_SIZE(integer_type) > 2;
    if (wide && is_signed)
      return FloatRoutine("SDTOF", TC_FLOAT, 1, TC_SDWORD, [](Code& c, uint16_t r) { BuildLongToFloat(c, r, true); });
    if (wide)
      return FloatRoutine("DTOF", TC_FLOAT, 1, TC_DWORD, [](Code& c, uint16_t r) { BuildLongToFloat(c, r, false); });
    if (is_signed)
      return FloatRoutine("SITOF", TC_FLOAT, 1, TC_SWORD, [](Code& c, uint16_t r) { BuildWordToFloat(c, r, true); });
    return FloatRoutine("ITOF", TC_FLOAT, 1, TC_WORD, [](Code& c, uint16_t r) { BuildWordToFloat(c, r, false); });
  } catch (const Ecerror& e) {
    status = e.raise_code;
    return 0;
  }
}

uint16_t BuiltinFrame::FLOAT_TO_INT_ROUTINE(uint16_t integer_type, uint8_t& status) {
  try {
    if (TYPE_SIZE(integer_type) > 2) return FloatRoutine("FTOSD", TC_DWORD, 1, TC_FLOAT, BuildFloatToLong);
    return FloatRoutine("SFTOI", TC_WORD, 1, TC_FLOAT, BuildFloatToWord);
  } catch (const Ecerror& e) {
    status = e.raise_code;
    return 0;
  }
}

}  // namespace lusk
