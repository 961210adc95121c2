// The printing routines of the printf family for floats: the float brought
// into 1 .. 10 with its decimal exponent, the exact fixed-point form of
// %f and %g, and floats of 2^32 and more.
#include <functional>
#include <string>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_float.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_printf.h"
#include "builtins/kx_builtins_printf_digits.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::kCarry;
using code::kZero;
using code::Scratch;
using code::Status;
using printf_code::BytesOf;
using printf_code::DecimalPositions;
using printf_code::Half;
using printf_code::kBlank;
using printf_code::kDigitZero;
using printf_code::kFloatWorkFirst;
using printf_code::kMinus;
using printf_code::kNegative32;
using printf_code::kPoint;
using printf_code::kPositions32;
using printf_code::kStarted32;
using printf_code::kZeroFill32;
using printf_code::Name;
using printf_code::OperandBytes;
using printf_code::Pairs;
using printf_code::Printer;
using printf_code::RotateBytesRight;
using printf_code::Twice;

// The float in the scratch bytes.
OPERAND_RECORD ScaledFloat() { return OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT); }

OPERAND_RECORD FloatConstant(double x) {
  return OPERAND_CONST_TYPED(int32_t(ENCODE_FLOAT_CONST(TC_FLOAT, 0, x)), TC_FLOAT);
}

// ---- the float in 1 .. 10 -------------------------------------------------

// The float in the scratch bytes brought into 1 .. 10 by dividing or
// multiplying it by 10, the steps counted in `exponent`; zero stays zero.
void Normalise(Code& c, const OPERAND_RECORD& exponent, uint16_t done) {
  Printer p(c, 0);
  const OPERAND_RECORD scaled = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
  const uint16_t up = NEW_LABEL(), down = NEW_LABEL();
  const auto step = [&](FloatRoutineKind kind, INSTRUCTION_CODE count, uint16_t back) {
    EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(kind), scaled, OPERAND_NONE(), FloatConstant(10.0));
    c.F(count, exponent);
    c.Goto(back);
  };
  c.F(IC_CLRF, exponent);
  c.F(IC_MOVF_F, ByteOf(scaled, 0));
  p.GotoIfSet(Status(), kZero, done);
  c.Label(up);
  EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(FloatRoutineKind::Compare), scaled, OPERAND_NONE(), FloatConstant(10.0));
  p.GotoIfSet(Status(), kCarry, down);
  step(FloatRoutineKind::Divide, IC_INCF_F, up);
  c.Label(down);
  EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(FloatRoutineKind::Compare), scaled, OPERAND_NONE(), FloatConstant(1.0));
  p.GotoIfClear(Status(), kCarry, done);
  // A product just below 10 rounds up to 10: it is checked again.
  step(FloatRoutineKind::Multiply, IC_DECF_F, up);
}

// The float in the scratch bytes without its sign, normalised (going on
// at `done`); the sign is kept in a temporary, returned.
OPERAND_RECORD NormaliseMagnitude(Code& c, const OPERAND_RECORD& exponent, uint16_t done) {
  const OPERAND_RECORD high = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, TC_BYTE);
  const OPERAND_RECORD sign = c.Temporary(TC_BYTE);
  Printer(c, 0).Copy(sign, high);
  c.Bit(IC_BCF, high, 7);
  Normalise(c, exponent, done);
  return sign;
}

void RestoreSign(Code& c, const OPERAND_RECORD& sign) {
  c.Bit(IC_BTFSC, sign, 7);
  c.Bit(IC_BSF, OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, TC_BYTE), 7);
}

// PRINTF_E_: the float in the scratch bytes normalised, then times 10 as
// often as W says and converted to its 32-bit integer part, left in the
// scratch bytes. The value stays where each float routine leaves its
// result; their calls copy the arguments before they overwrite them. No
// parameters: the routines it calls sit right above its one byte.
void BuildExponentForm(Code& c, const OPERAND_RECORD& exponent) {
  Printer p(c, 0);
  const OPERAND_RECORD scaled = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
  const OPERAND_RECORD count = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.F(IC_MOVWF, count);
  // The magnitude is normalised; the sign returns before the conversion.
  const OPERAND_RECORD sign = NormaliseMagnitude(c, exponent, loop);
  c.Label(loop);
  c.F(IC_MOVF_F, count);
  p.GotoIfSet(Status(), kZero, done);
  EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(FloatRoutineKind::Multiply), scaled, OPERAND_NONE(),
                     FloatConstant(10.0));
  c.F(IC_DECF_F, count);
  c.Goto(loop);
  c.Label(done);
  RestoreSign(c, sign);
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t convert = Builtins().FLOAT_TO_INT_ROUTINE(TC_SDWORD, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  EMIT_FUNCTION_CALL(c.record(), convert, scaled, OPERAND_NONE(), OPERAND_NONE());
}

// The call of PRINTF_E_ with the float and the places.
OPERAND_RECORD CallScale(EXPR_RECORD& record, uint16_t routine, const OPERAND_RECORD& value, int places) {
  Code c(record);
  c.Move(OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT), value);
  c.Literal(IC_MOVLW, places);
  EMIT_FUNCTION_CALL(record, routine, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  return OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_SDWORD);
}

// Bits of the exact float form: bit 4 of the places byte asks for
// rounding, bit 6 for zero fill; both go to the flags, where the routine
// keeps the last bit shifted out of the scaled value and whether any bit
// below it was set in bits 0 and 1, then the places in bits 0-3. The
// negative flag, of no more use once the places are printed, then says so.
constexpr int kRounded = 4, kHalfBit = 0, kBitsBelowHalf = 1, kPlacesBits = 0x0F, kPrintingPlaces = kNegative32;
// The exponent of a float whose mantissa, hidden bit included, is its value.
constexpr int kIntegerExponent = 150;

// d := 10 to the `count` (counted down to 0), d * 10 formed as
// (d * 4 + d) * 2 with the copy in the scratch bytes.
void PowerOfTen(Code& c, const OperandBytes& d, const OPERAND_RECORD& count) {
  Printer p(c, 0);
  const OperandBytes copy = {Scratch(1), Scratch(2), Scratch(3), Scratch(4)};
  const uint16_t times = NEW_LABEL(), done = NEW_LABEL();
  for (size_t k = 1; k < d.size(); ++k) c.F(IC_CLRF, d[k]);
  p.Load(d[0], 1);
  c.Label(times);
  c.F(IC_MOVF_F, count);
  p.GotoIfSet(Status(), kZero, done);
  for (size_t k = 0; k < d.size(); ++k) p.Copy(copy[k], d[k]);
  Twice(c, d);
  Twice(c, d);
  code::AddBytes(c, Pairs(d, copy));
  Twice(c, d);
  c.F(IC_DECF_F, count);
  c.Goto(times);
  c.Label(done);
}

// "PRINTF_TEN_": PowerOfTen on the exact float form's divisor and counter,
// a routine of its own (entered by a jump from its one call) that the form
// needs no page room for.
uint16_t PowerOfTenStep(const PRINTF_OUTPUT& out, const OperandBytes& d, const OPERAND_RECORD& count) {
  return code::LIBRARY_ROUTINE(
      Name("PRINTF_TEN_", out), 0, 0, TC_BYTE, 0, TC_BYTE, [&](Code& c, uint16_t) { PowerOfTen(c, d, count); }, 0,
      true);
}

// n (8 bytes) := its low 4 bytes times d, adding d to the high 4 bytes for
// each set bit of the multiplier as it is shifted out at the bottom; the
// bits counted in `count`.
void Multiply(Code& c, const OperandBytes& n, const OperandBytes& d, const OPERAND_RECORD& count) {
  Printer p(c, 0);
  const OperandBytes high(n.begin() + 4, n.end());
  const uint16_t bit = NEW_LABEL(), shift = NEW_LABEL();
  for (const OPERAND_RECORD& b : high) c.F(IC_CLRF, b);
  p.Load(count, 32);
  c.Label(bit);
  c.Bit(IC_BCF, Status(), kCarry);
  p.GotoIfClear(n[0], 0, shift);
  code::AddBytes(c, Pairs(high, d));
  c.Label(shift);
  RotateBytesRight(c, n);
  c.F(IC_DECFSZ_F, count);
  c.Goto(bit);
}

// The float in the low 4 bytes of n (8 bytes) becomes its magnitude times
// d (10 to the places), truncated, or rounded half to even when the format
// asks: the mantissa times d, shifted by the binary exponent. A set sign
// bit of a nonzero float sets the negative flag; a zero exponent, the
// float 0, shifts the product 150 places right, which leaves 0 and nothing
// to round (the product is below 2^62). The float is below 2^32 and d at most 10^9, so that the value stays
// below 2^62.
void ScaleExactly(Code& c, const OperandBytes& n, const OperandBytes& d, const OPERAND_RECORD& flags,
                  const OPERAND_RECORD& shift, const OPERAND_RECORD& count) {
  Printer p(c, 0);
  const uint16_t positive = NEW_LABEL(), right = NEW_LABEL(), left = NEW_LABEL();
  const uint16_t up = NEW_LABEL(), done = NEW_LABEL();
  p.Copy(shift, n[0]);
  p.GotoIfSet(Status(), kZero, positive);
  p.GotoIfClear(n[1], 7, positive);
  c.Bit(IC_BSF, flags, kNegative32);
  c.Label(positive);
  // The mantissa, lowest byte first, its hidden bit set.
  p.Copy(n[0], n[3]);
  c.F(IC_MOVF_W, n[1]);
  c.Literal(IC_IORLW, 0x80);
  c.F(IC_MOVWF, n[3]);
  p.Copy(n[1], n[2]);
  p.Copy(n[2], n[3]);
  c.F(IC_CLRF, n[3]);
  Multiply(c, n, d, count);
  // shift := exponent - 150: that many places left, or 150 - exponent right.
  c.Literal(IC_MOVLW, kIntegerExponent);
  c.F(IC_SUBWF_F, shift);
  p.GotoIfSet(Status(), kZero, done);
  p.GotoIfSet(Status(), kCarry, left);
  c.F(IC_COMF_F, shift);
  c.F(IC_INCF_F, shift);
  c.Label(right);
  c.Bit(IC_BTFSC, flags, kHalfBit);
  c.Bit(IC_BSF, flags, kBitsBelowHalf);
  c.Bit(IC_BCF, flags, kHalfBit);
  Half(c, n);
  c.Bit(IC_BTFSC, Status(), kCarry);
  c.Bit(IC_BSF, flags, kHalfBit);
  c.F(IC_DECFSZ_F, shift);
  c.Goto(right);
  // Half a unit or more rounds up, exactly half only to an even number.
  p.GotoIfClear(flags, kRounded, done);
  p.GotoIfClear(flags, kHalfBit, done);
  p.GotoIfSet(flags, kBitsBelowHalf, up);
  p.GotoIfClear(n[0], 0, done);
  c.Label(up);
  c.F(IC_INCF_F, n[0]);
  for (size_t k = 1; k < n.size(); ++k) {
    c.Bit(IC_BTFSC, Status(), kZero);
    c.F(IC_INCF_F, n[k]);
  }
  c.Goto(done);
  c.Label(left);
  Twice(c, n);
  c.F(IC_DECFSZ_F, shift);
  c.Goto(left);
  c.Label(done);
}

// n (8 bytes) divided by d: the quotient, which must be below 2^32, in
// its low 4 bytes, the remainder in r.
void SplitAtThePoint(Code& c, const OperandBytes& n, const OperandBytes& d, const OperandBytes& r,
                     const OPERAND_RECORD& count) {
  Printer p(c, 0);
  for (const OPERAND_RECORD& b : r) c.F(IC_CLRF, b);
  p.Load(count, 64);
  const uint16_t bit = NEW_LABEL(), fits = NEW_LABEL(), next = NEW_LABEL();
  OperandBytes both = n;
  both.insert(both.end(), r.begin(), r.end());
  c.Label(bit);
  Twice(c, both);
  code::SubtractBytes(c, Pairs(r, d));
  p.GotoIfSet(Status(), kCarry, fits);
  code::AddBytes(c, Pairs(r, d));
  c.Goto(next);
  c.Label(fits);
  c.Bit(IC_BSF, n[0], 0);
  c.Label(next);
  c.F(IC_DECFSZ_F, count);
  c.Goto(bit);
}

// While `width` is at least the number `limit` puts in W: the fill, which
// `fill` puts in W, printed and `width` one less.
void FillBeyond(Code& c, Printer& p, const OPERAND_RECORD& width, const std::function<void()>& limit,
                const std::function<void()>& fill) {
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.Label(loop);
  limit();
  c.F(IC_SUBWF_W, width);
  p.GotoIfClear(Status(), kCarry, done);
  fill();
  p.Out(OPERAND_W());
  c.F(IC_DECF_F, width);
  c.Goto(loop);
  c.Label(done);
}

// The field of the exact float form's integer part, in `width`: the
// format's field less the sign. The ten positions fill at most ten of it;
// the rest is filled in front, with zeros after the sign.
void IntegerPartField(Code& c, Printer& p, const OPERAND_RECORD& m, const OPERAND_RECORD& flags,
                      const OPERAND_RECORD& width) {
  const uint16_t positive = NEW_LABEL(), fill = NEW_LABEL();
  p.Copy(width, m);
  p.GotoIfClear(flags, kNegative32, positive);
  p.DecrementToZero(width);
  c.Label(positive);
  p.GotoIfBelow(width, kPositions32 + 1, fill);
  p.GotoIfClear(flags, kZeroFill32, fill);
  p.OutSignIf(flags, kNegative32);
  c.Bit(IC_BCF, flags, kNegative32);
  c.Label(fill);
  FillBeyond(c, p, width, [&] { c.Literal(IC_MOVLW, kPositions32 + 1); }, [&] {
    c.Literal(IC_MOVLW, kBlank);
    c.Bit(IC_BTFSC, flags, kZeroFill32);
    c.Literal(IC_MOVLW, kDigitZero);
  });
}

// ---- floats of 2^32 and more ----------------------------------------------

// PRINTF_WHOLE_ prints the integer N = m * 2^s of a float of 2^32 or more
// (s = exponent - 150, 9 .. 104): digit p of N, from p = 38 down, is
// Y / K for Y = (N mod 10^(p+1)) * 10^(38-p) / 2^19 and K = 10^38 / 2^19,
// and the next Y is 10 * (Y mod K). Y stays below 10 * K < 2^111, so that
// fourteen bytes hold it with a sign, and it is a whole number from the
// start: N / 2^19 when s >= 19, else m * 5^(19-s) for the first p that N
// can reach, 19 + s. Y mod K is not restored after the subtraction that
// overshoots: 10 * (Y mod K - K) is negative, and its complement C gives
// the next digit as 9 less the K that C holds, the remainder as C's
// complement after one subtraction more.
constexpr int kWideBytes = 14, kWidePositions = 39, kWideShift = 19;
// The exponent of the float whose N is m * 2^19.
constexpr int kWideExponent = kIntegerExponent + kWideShift;
static_assert(PRINTF_WHOLE_EXPONENT == kIntegerExponent + 9, "m * 2^9 is 2^32 or more");

unsigned __int128 DigitUnit() {
  unsigned __int128 k = 1;
  for (int i = 0; i < kWidePositions - 1; ++i) k *= 10;
  return k >> kWideShift;
}

// n := n - k for the constant k: the low bytes k leaves alone are skipped;
// a borrow comes in as k's next byte plus one. STATUS.C clear afterwards
// means the whole subtraction borrowed.
void SubtractConstant(Code& c, const OperandBytes& n, unsigned __int128 k) {
  size_t first = 0;
  while (first < n.size() && ((k >> (8 * first)) & 0xFF) == 0) ++first;
  for (size_t i = first; i < n.size(); ++i) {
    const int b = int((k >> (8 * i)) & 0xFF);
    c.Literal(IC_MOVLW, b);
    if (i != first && b == 0xFF) {
      // 256 with the borrow: the byte keeps its value and passes the borrow on.
      c.Bit(IC_BTFSC, Status(), kCarry);
    } else if (i != first) {
      c.Bit(IC_BTFSS, Status(), kCarry);
      c.Literal(IC_MOVLW, b + 1);
    }
    c.F(IC_SUBWF_F, n[i]);
  }
}

// n := n * 10, or n * 5 while `fives` is 16 or more, a byte at a time
// from the lowest: each byte times 10 (5) plus the carry below it, formed
// in scratch bytes 2 and 3, the carry kept in scratch byte 1; the bytes
// turn one place down after each, so that the lowest is always the next
// one, and are back in place at the end.
void TimesTenInPlace(Code& c, const OperandBytes& n, const OPERAND_RECORD& fives) {
  const OPERAND_RECORD carry = Scratch(1), low = Scratch(2), high = Scratch(3), left = Scratch(4);
  Printer p(c, 0);
  const uint16_t loop = NEW_LABEL(), plus = NEW_LABEL();
  const auto add_carry = [&] {
    c.Bit(IC_BTFSC, Status(), kCarry);
    c.F(IC_INCF_F, high);
  };
  c.F(IC_CLRF, carry);
  p.Load(left, int(n.size()));
  c.Label(loop);
  // low and high := the byte times 4 (high's top bit, 0, keeps the carry
  // clear between the shifts), then plus the byte, still in W.
  p.Copy(low, n[0]);
  c.F(IC_CLRF, high);
  Twice(c, {low, high});
  c.F(IC_RLF_F, low);
  c.F(IC_RLF_F, high);
  c.F(IC_ADDWF_F, low);
  add_carry();
  c.Literal(IC_MOVLW, 16);
  c.F(IC_SUBWF_W, fives);
  p.GotoIfSet(Status(), kCarry, plus);
  Twice(c, {low, high});
  c.Label(plus);
  c.F(IC_MOVF_W, carry);
  c.F(IC_ADDWF_F, low);
  add_carry();
  p.Copy(carry, high);
  for (size_t k = 0; k + 1 < n.size(); ++k) p.Copy(n[k], n[k + 1]);
  p.Copy(n.back(), low);
  c.F(IC_DECFSZ_F, left);
  c.Goto(loop);
}

// PRINTF_WHOLEF_'s start: flags := the places; `fill` := the fill
// character; a negative float (`sign` bit 7) takes a position of the
// field, its sign printed at once before zeros, or waiting for the first
// digit after blanks.
constexpr int kZerosWhole = 4, kSignWaits = 7;
void StartWholeField(Code& c, Printer& p, const OPERAND_RECORD& field, const OPERAND_RECORD& fill,
                     const OPERAND_RECORD& flags, const OPERAND_RECORD& sign) {
  const uint16_t positive = NEW_LABEL(), waits = NEW_LABEL();
  c.F(IC_MOVF_W, fill);
  c.Literal(IC_ANDLW, 0x0F);
  c.F(IC_MOVWF, flags);
  c.F(IC_XORWF_F, fill);
  c.Literal(IC_MOVLW, kBlank);
  c.F(IC_IORWF_F, fill);
  p.GotoIfClear(sign, 7, positive);
  p.DecrementToZero(field);
  p.GotoIfClear(fill, kZerosWhole, waits);
  p.OutChar(kMinus);
  c.Goto(positive);
  c.Label(waits);
  c.Bit(IC_BSF, fill, kSignWaits);
  c.Label(positive);
}

// PRINTF_WHOLE_: the float (2^32 or more) printed whole: its sign, the
// digits of N, and a point with as many zeros as W says. Y takes the
// float's bytes and the temporaries but `flags` and `counter`; flags holds
// the places, bit 4 while Y is complemented, and while Y becomes m * 5^j
// the j still to go in its high four bits; counter counts the positions
// after the current one, plus 64, bit 7 set once a digit is printed.
// PRINTF_WHOLEF_, made for fields that N may not fill, prints N in the
// field its first parameter gives the integer part (the sign included);
// its second parameter gives the places in bits 0-3 and zero fill in bit
// 4, and becomes the fill character, bit 7 set while a sign waits for the
// first digit after blanks.
void BuildWholeFloat(Code& c, uint16_t routine, uint16_t out, bool fielded) {
  constexpr int kDigitSeen = 7, kLastPosition = 6, kComplemented = 4, kStepOfJ = 16;
  Printer p(c, out);
  const OPERAND_RECORD field = code::Parameter(routine, 1, TC_BYTE), fill = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD value = c.Temporary(TC_DWORD), flags = c.Temporary(TC_BYTE), counter = c.Temporary(TC_BYTE);
  const OPERAND_RECORD low = c.Temporary(TC_DWORD), high = c.Temporary(TC_DWORD), top = c.Temporary(TC_WORD);
  const uint16_t done = NEW_LABEL();
  if (!fielded) c.F(IC_MOVWF, flags);
  // counter := the exponent; 0 is no float.
  c.F(IC_MOVF_W, ByteOf(ScaledFloat(), 0));
  p.GotoIfSet(Status(), kZero, done);
  c.F(IC_MOVWF, counter);
  for (int k = 1; k < 4; ++k) p.Copy(ByteOf(value, k), ByteOf(ScaledFloat(), k));
  if (!fielded) {
    p.OutSignIf(ByteOf(value, 1), 7);
  } else {
    StartWholeField(c, p, field, fill, flags, ByteOf(value, 1));
  }
  OperandBytes y = {ByteOf(value, 3), ByteOf(value, 2), ByteOf(value, 1), ByteOf(value, 0)};
  for (const OPERAND_RECORD& b : BytesOf(low, 4, &high)) y.push_back(b);
  y.push_back(ByteOf(top, 0));
  y.push_back(ByteOf(top, 1));
  if (y.size() != kWideBytes) throw Ecerror(kInternalError, "printf wide bytes");
  const OPERAND_RECORD digit = Scratch(4);
  const uint16_t shift = NEW_LABEL(), start = NEW_LABEL(), position = NEW_LABEL();
  const uint16_t flip = NEW_LABEL(), count = NEW_LABEL(), borrowed = NEW_LABEL();
  const uint16_t found = NEW_LABEL(), next = NEW_LABEL(), times = NEW_LABEL();
  const uint16_t zeros = NEW_LABEL(), show = NEW_LABEL(), print = NEW_LABEL();
  c.Bit(IC_BSF, ByteOf(value, 1), 7);
  for (size_t k = 3; k < y.size(); ++k) c.F(IC_CLRF, y[k]);
  // counter := s - 19: shifted left that far, or j = 19 - s for m * 5^j.
  c.Literal(IC_MOVLW, kWideExponent);
  c.F(IC_SUBWF_F, counter);
  p.GotoIfClear(Status(), kCarry, start);
  c.Label(shift);
  c.F(IC_MOVF_F, counter);
  p.GotoIfSet(Status(), kZero, start);
  Twice(c, y);
  c.F(IC_DECF_F, counter);
  c.Goto(shift);
  c.Label(start);
  // counter is -j, or 0 once shifted. While Y becomes m * 5^j the first j
  // positions pass unprinted; PRINTF_WHOLEF_ fills its field beyond the
  // other 39 - j first.
  if (fielded) {
    FillBeyond(
        c, p, field,
        [&] {
          c.Literal(IC_MOVLW, kWidePositions + 1);
          c.F(IC_ADDWF_W, counter);
        },
        [&] {
          c.F(IC_MOVF_W, fill);
          c.Literal(IC_ANDLW, 0x7F);
        });
  }
  c.Negate(counter, 1);
  c.F(IC_SWAPF_W, counter);
  c.F(IC_IORWF_F, flags);
  p.Load(counter, (1 << kLastPosition) + kWidePositions - 1);
  // A position: while j is left, Y := Y * 5; then the digit.
  c.Label(position);
  c.Literal(IC_MOVLW, kStepOfJ);
  c.F(IC_SUBWF_W, flags);
  p.GotoIfSet(Status(), kCarry, times);
  c.F(IC_CLRF, digit);
  p.GotoIfClear(y.back(), 7, count);
  c.Bit(IC_BSF, flags, kComplemented);
  // Complemented before the count and after it.
  c.Label(flip);
  for (const OPERAND_RECORD& b : y) c.F(IC_COMF_F, b);
  p.GotoIfClear(flags, kComplemented, found);
  c.Label(count);
  SubtractConstant(c, y, DigitUnit());
  p.GotoIfClear(Status(), kCarry, borrowed);
  c.F(IC_INCF_F, digit);
  c.Goto(count);
  c.Label(borrowed);
  p.GotoIfClear(flags, kComplemented, found);
  // digit := 9 - digit.
  c.Bit(IC_BCF, flags, kComplemented);
  c.F(IC_COMF_F, digit);
  c.Literal(IC_MOVLW, 10);
  c.F(IC_ADDWF_F, digit);
  c.Goto(flip);
  c.Label(found);
  // Leading zeros are not printed; in PRINTF_WHOLEF_'s field (counter
  // below the field plus 64) they are a zero or a blank, the digit that
  // "0" makes a blank.
  c.F(IC_MOVF_F, digit);
  c.Bit(IC_BTFSS, Status(), kZero);
  c.Bit(IC_BSF, counter, kDigitSeen);
  if (!fielded) {
    p.GotoIfClear(counter, kDigitSeen, next);
  } else {
    p.GotoIfSet(counter, kDigitSeen, show);
    c.Literal(IC_MOVLW, 1 << kLastPosition);
    c.F(IC_ADDWF_W, field);
    c.F(IC_SUBWF_W, counter);
    p.GotoIfSet(Status(), kCarry, next);
    p.GotoIfSet(fill, kZerosWhole, print);
    p.Load(digit, kBlank - kDigitZero);
    c.Goto(print);
    // The sign that waits; the digit kept in the fill's byte over its call.
    c.Label(show);
    p.GotoIfClear(fill, kSignWaits, print);
    p.Copy(fill, digit);
    p.OutChar(kMinus);
    p.Copy(digit, fill);
  }
  c.Label(print);
  p.OutDigit(digit);
  c.Label(next);
  c.F(IC_DECF_F, counter);
  p.GotoIfClear(counter, kLastPosition, zeros);
  c.Label(times);
  TimesTenInPlace(c, y, flags);
  p.GotoIfBelow(flags, kStepOfJ, position);
  c.F(IC_MOVWF, flags);
  c.F(IC_DECF_F, counter);
  c.Goto(position);
  // The point and the places, all zeros.
  c.Label(zeros);
  c.F(IC_MOVF_W, flags);
  p.GotoIfSet(Status(), kZero, done);
  c.F(IC_MOVWF, counter);
  c.F(IC_INCF_F, counter);
  c.Literal(IC_MOVLW, kPoint);
  const uint16_t character = NEW_LABEL();
  c.Label(character);
  p.Out(OPERAND_W());
  c.Literal(IC_MOVLW, kDigitZero);
  c.F(IC_DECFSZ_F, counter);
  c.Goto(character);
  c.Label(done);
}

}  // namespace

namespace printf_code {

// PRINTF_L32D_ ... FPF, the exact float form: the float's magnitude times
// 10 to the places, exactly, split at the point into the integer part and
// the places. The integer part goes through the ten positions in the
// field the format's byte gives it (the sign included, any width the
// format allows); after the point the places go through
// their own positions, from 10 to the places less one. Both powers of ten
// come from one loop, which ends in either part. A float of 2^32 or more
// is left for PRINTF_WHOLE_ in the scratch bytes, else the first of them is
// cleared. The digit goes in the format's byte, the bits are counted in a
// scratch byte; while the integer part prints, the places wait in the
// flags' low bits and the field's width takes their byte. The working bytes (flags, counter, divisor, fraction)
// are parameters no call passes: placed a byte at a time right after the
// float, they share its bank as far as it has room, where a run of ten
// temporaries would go whole to the next bank, and most instructions need
// no bank selection of their own.
void BuildFloatDecimal(Code& c, uint16_t routine, const PRINTF_OUTPUT& out) {
  Printer p(c, out.symbol);
  const OPERAND_RECORD value = code::Parameter(routine, 1, TC_FLOAT), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD places = code::Parameter(routine, 3, TC_BYTE);
  const auto work = [&](int k) { return code::Parameter(routine, kFloatWorkFirst + k, TC_BYTE); };
  const OPERAND_RECORD flags = work(0), counter = work(1);
  OperandBytes number = BytesOf(value, 4), divisor, fraction;
  for (int k = 0; k < 4; ++k) divisor.push_back(work(2 + k)), fraction.push_back(work(6 + k));
  // The product's high half in the scratch bytes, which no call
  // overwrites before the split leaves its remainder in the fraction.
  OperandBytes wide = number;
  for (int k = 1; k <= 4; ++k) wide.push_back(Scratch(k));
  const uint16_t power = NEW_LABEL(), places_power = NEW_LABEL();
  const uint16_t positions = NEW_LABEL(), done = NEW_LABEL(), below = NEW_LABEL(), left = NEW_LABEL();
  // 2^32 or more: the float left in the scratch bytes for PRINTF_WHOLE_.
  p.GotoIfBelow(ByteOf(value, 0), PRINTF_WHOLE_EXPONENT, below);
  for (int k = 0; k < 4; ++k) p.Copy(ByteOf(ScaledFloat(), k), ByteOf(value, k));
  c.Goto(left);
  c.Label(below);
  // The rounding and zero fill bits of the places byte go to the flags.
  c.F(IC_MOVF_W, places);
  c.Literal(IC_ANDLW, (1 << kRounded) | (1 << kZeroFill32));
  c.F(IC_MOVWF, flags);
  c.F(IC_XORWF_F, places);
  p.Copy(counter, places);
  c.Label(power);
  EMIT_FUNCTION_CALL(c.record(), PowerOfTenStep(out, divisor, counter), OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  p.GotoIfSet(flags, kPrintingPlaces, places_power);
  ScaleExactly(c, wide, divisor, flags, counter, fraction[0]);
  SplitAtThePoint(c, wide, divisor, fraction, counter);
  IntegerPartField(c, p, m, flags, counter);
  c.F(IC_MOVF_W, flags);
  c.Literal(IC_ANDLW, (1 << kNegative32) | (1 << kZeroFill32));
  c.F(IC_IORWF_W, places);
  c.F(IC_MOVWF, flags);
  p.Copy(places, counter);
  DecimalPositions(c, p, number, divisor, flags, places, OPERAND_NONE(), counter, m, Scratch(1), OPERAND_NONE(),
                   positions);
  // The places after the point, once: every position printed.
  c.F(IC_MOVF_W, flags);
  c.Literal(IC_ANDLW, kPlacesBits);
  p.GotoIfSet(Status(), kZero, done);
  c.F(IC_MOVWF, places);
  c.F(IC_XORWF_F, flags);
  c.Bit(IC_BSF, flags, kStarted32);
  c.Bit(IC_BSF, flags, kPrintingPlaces);
  p.OutChar(kPoint);
  for (int k = 0; k < 4; ++k) p.Copy(number[k], fraction[k]);
  c.F(IC_DECF_W, places);
  c.F(IC_MOVWF, counter);
  c.Goto(power);
  c.Label(places_power);
  p.Copy(counter, places);
  c.Goto(positions);
  c.Label(done);
  c.F(IC_CLRF, ByteOf(ScaledFloat(), 0));
  c.Label(left);
}

}  // namespace printf_code

namespace {

// The global `@printf_exponent`, the decimal exponent of a normalised float.
OPERAND_RECORD ExponentVariable() {
  int32_t& var = LIBRARY_STATE().printf_exponent_var;
  if (var == -1) var = DECLARE_GLOBAL_VARIABLE(ADD_ID("@printf_exponent"), 0, TC_SBYTE);
  return OPERAND_VAR(var, TC_SBYTE);
}

}  // namespace

uint16_t PRINTF_WHOLE_ROUTINE(const PRINTF_OUTPUT& out, bool fielded) {
  return code::LIBRARY_ROUTINE(
      Name(fielded ? "PRINTF_WHOLEF_" : "PRINTF_WHOLE_", out), 0, fielded ? 2 : 0, TC_BYTE, 0, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildWholeFloat(c, routine, out.symbol, fielded); }, 0, true);
}

OPERAND_RECORD PRINTF_EXPONENT_FORM(EXPR_RECORD& record, const OPERAND_RECORD& value, int places,
                                    OPERAND_RECORD& exponent) {
  exponent = ExponentVariable();
  const OPERAND_RECORD e = exponent;
  const uint16_t routine = code::LIBRARY_ROUTINE(
      "PRINTF_E_", 0, 0, TC_BYTE, 0, TC_BYTE, [e](Code& c, uint16_t) { BuildExponentForm(c, e); }, 0, true);
  return CallScale(record, routine, value, places);
}

}  // namespace lusk
