// The printing routines of the printf family. Each prints one value
// through its character routine: leading zeros dropped or filled with
// blanks or zeros, blanks in front of the sign and zeros after it.
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_float.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_muldiv.h"
#include "builtins/kx_builtins_printf.h"
#include "frontend/kx_expr_calls.h"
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
using code::Scratch;
using code::Status;

constexpr int kCarry = code::kCarry, kZero = code::kZero, kDigitCarry = 1;
constexpr int kMinus = '-', kPoint = '.', kBlank = ' ', kDigitZero = '0';

// Instruction shorthands of the routines below.
class Printer {
 public:
  Printer(Code& c, uint16_t out) : c_(c), out_(out) {}

  // One call of the character routine.
  void Out(const OPERAND_RECORD& character) {
    EMIT_SYMBOL_CALL(c_.record(), out_, character, OPERAND_NONE(), OPERAND_NONE());
  }
  void OutChar(int character) { Out(OPERAND_CONST(character)); }
  // W := "0" + f; the character routine with it.
  void OutDigit(const OPERAND_RECORD& f) {
    c_.Literal(IC_MOVLW, kDigitZero);
    c_.F(IC_ADDWF_W, f);
    Out(OPERAND_W());
  }
  void GotoIfSet(const OPERAND_RECORD& f, int bit, uint16_t label) { c_.Bit(IC_BTFSC, f, bit), c_.Goto(label); }
  void GotoIfClear(const OPERAND_RECORD& f, int bit, uint16_t label) { c_.Bit(IC_BTFSS, f, bit), c_.Goto(label); }
  void Load(const OPERAND_RECORD& f, int k) { c_.Literal(IC_MOVLW, k), c_.F(IC_MOVWF, f); }
  void Copy(const OPERAND_RECORD& to, const OPERAND_RECORD& from) { c_.F(IC_MOVF_W, from), c_.F(IC_MOVWF, to); }
  // f := f - 1 unless it is 0.
  void DecrementToZero(const OPERAND_RECORD& f) {
    c_.F(IC_MOVF_F, f);
    c_.Bit(IC_BTFSS, Status(), kZero);
    c_.F(IC_DECF_F, f);
  }
  // Goes to `label` when f is below k (f - k borrows).
  void GotoIfBelow(const OPERAND_RECORD& f, int k, uint16_t label) {
    c_.Literal(IC_MOVLW, k);
    c_.F(IC_SUBWF_W, f);
    GotoIfClear(Status(), kCarry, label);
  }
  // "-" when bit `negative` of `flags` is set.
  void OutSignIf(const OPERAND_RECORD& flags, int negative) {
    const uint16_t done = NEW_LABEL();
    GotoIfClear(flags, negative, done);
    OutChar(kMinus);
    c_.Label(done);
  }

  Code& c_;
  uint16_t out_;
};

// ---- 8 bits ---------------------------------------------------------------

// Format bits of PRINTF_U_ and PRINTF_D_; the negative flag is the
// routine's own.
constexpr int kNoPadding = 3, kBlankFill = 4, kNegative8 = 7;

// PRINTF_U_ and PRINTF_D_: the hundreds and tens by DIV88, then the
// padding positions in front of the digits (sign position, hundreds, tens
// for bits 2, 1, 0 of the format) that the number does not fill.
void BuildByteDecimal(Code& c, uint16_t routine, uint16_t out, bool is_signed) {
  Printer p(c, out);
  const OPERAND_RECORD v = code::Parameter(routine, 1, TC_BYTE), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD hundreds = c.Temporary(TC_BYTE), tens = c.Temporary(TC_BYTE);
  const OPERAND_RECORD digits = c.Temporary(TC_BYTE), length = c.Temporary(TC_BYTE);
  const uint16_t divide = INT_DIVIDE_ROUTINE(1, false);
  c.Bit(IC_BCF, m, kNegative8);
  if (is_signed) {
    const uint16_t positive = NEW_LABEL();
    p.GotoIfClear(v, 7, positive);
    c.Negate(v, 1);
    c.Bit(IC_BSF, m, kNegative8);
    c.Label(positive);
  }
  for (const OPERAND_RECORD* digit : {&hundreds, &tens}) {
    EMIT_FUNCTION_CALL(c.record(), divide, v, OPERAND_NONE(), OPERAND_CONST(digit == &hundreds ? 100 : 10));
    p.Copy(*digit, Scratch(2));
    p.Copy(v, Scratch(1));
  }
  // digits := 1, 2 or 3; length adds the sign.
  c.Literal(IC_MOVLW, 1);
  c.F(IC_MOVF_F, tens);
  c.Bit(IC_BTFSS, Status(), kZero);
  c.Literal(IC_MOVLW, 2);
  c.F(IC_MOVF_F, hundreds);
  c.Bit(IC_BTFSS, Status(), kZero);
  c.Literal(IC_MOVLW, 3);
  c.F(IC_MOVWF, digits);
  c.F(IC_MOVWF, length);
  if (is_signed) {
    c.Bit(IC_BTFSC, m, kNegative8);
    c.F(IC_INCF_F, length);
    // Zero fill: the sign comes before the padding.
    const uint16_t later = NEW_LABEL();
    p.GotoIfSet(m, kBlankFill, later);
    p.OutSignIf(m, kNegative8);
    c.Bit(IC_BCF, m, kNegative8);
    c.Label(later);
  }
  const uint16_t padded = NEW_LABEL();
  p.GotoIfSet(m, kNoPadding, padded);
  for (int position = is_signed ? 3 : 2; position >= 1; --position) {
    const uint16_t next = NEW_LABEL(), blank = NEW_LABEL();
    p.GotoIfClear(m, position - 1, next);
    p.GotoIfBelow(length, position + 1, blank);
    c.Goto(next);
    c.Label(blank);
    c.Literal(IC_MOVLW, kDigitZero);
    c.Bit(IC_BTFSC, m, kBlankFill);
    c.Literal(IC_MOVLW, kBlank);
    p.Out(OPERAND_W());
    c.Label(next);
  }
  c.Label(padded);
  if (is_signed) p.OutSignIf(m, kNegative8);
  const uint16_t two = NEW_LABEL(), one = NEW_LABEL();
  p.GotoIfBelow(digits, 3, two);
  p.OutDigit(hundreds);
  c.Label(two);
  p.GotoIfBelow(digits, 2, one);
  p.OutDigit(tens);
  c.Label(one);
  p.OutDigit(v);
}

// PRINTF_X_: the high digit unless bit 7 of the format is set, then the
// low one; digits above 9 add the format's letter offset.
void BuildHex(Code& c, uint16_t routine, uint16_t out) {
  Printer p(c, out);
  const OPERAND_RECORD v = code::Parameter(routine, 1, TC_BYTE), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD digit = c.Temporary(TC_BYTE);
  const uint16_t low = NEW_LABEL();
  const auto put = [&] {
    const uint16_t add = NEW_LABEL();
    c.Literal(IC_MOVLW, 10);
    c.F(IC_SUBWF_W, digit);
    c.Literal(IC_MOVLW, kDigitZero);
    p.GotoIfClear(Status(), kCarry, add);
    c.F(IC_MOVF_W, m);
    c.Literal(IC_ANDLW, 0x7F);
    c.Label(add);
    c.F(IC_ADDWF_F, digit);
    p.Out(digit);
  };
  p.GotoIfSet(m, 7, low);
  c.F(IC_SWAPF_W, v);
  c.Literal(IC_ANDLW, 15);
  c.F(IC_MOVWF, digit);
  put();
  c.Label(low);
  c.F(IC_MOVF_W, v);
  c.Literal(IC_ANDLW, 15);
  c.F(IC_MOVWF, digit);
  put();
}

// ---- 16 bits --------------------------------------------------------------

constexpr int kZeroFill16 = 3, kNoWidth16 = 4, kStarted16 = 6, kNegative16 = 7;

// Binary to five decimal digits by the weights of the value's nibbles,
// then the carries: T ten thousands .. O ones, each 0 to 9.
void FiveDigits(Code& c, const OPERAND_RECORD& lo, const OPERAND_RECORD& hi, const OPERAND_RECORD d[5]) {
  const OPERAND_RECORD &t = d[0], &h = d[1], &u = d[2], &n = d[3], &o = d[4];
  c.F(IC_SWAPF_W, hi);
  c.Literal(IC_IORLW, 0xF0);
  c.F(IC_MOVWF, h);
  c.F(IC_ADDWF_F, h);
  c.F(IC_MOVWF, u);
  c.Literal(IC_MOVLW, 0xE2);
  c.F(IC_ADDWF_F, u);
  c.F(IC_MOVF_W, u);
  c.F(IC_MOVWF, o);
  c.Literal(IC_MOVLW, 0x32);
  c.F(IC_ADDWF_F, o);
  c.F(IC_MOVF_W, hi);
  c.Literal(IC_ANDLW, 0x0F);
  c.F(IC_ADDWF_F, u);
  c.F(IC_ADDWF_F, u);
  c.F(IC_ADDWF_F, o);
  c.F(IC_MOVWF, n);
  c.Literal(IC_MOVLW, 0xE9);
  c.F(IC_ADDWF_F, n);
  c.F(IC_MOVF_W, n);
  c.F(IC_ADDWF_F, n);
  c.F(IC_ADDWF_F, n);
  c.F(IC_SWAPF_W, lo);
  c.Literal(IC_ANDLW, 0x0F);
  c.F(IC_ADDWF_F, n);
  c.F(IC_ADDWF_F, o);
  c.F(IC_RLF_F, n);
  c.F(IC_RLF_F, o);
  c.F(IC_COMF_F, o);
  c.F(IC_RLF_F, o);
  c.F(IC_MOVF_W, lo);
  c.Literal(IC_ANDLW, 0x0F);
  c.F(IC_ADDWF_F, o);
  c.F(IC_RLF_F, h);
  c.Literal(IC_MOVLW, 7);
  c.F(IC_MOVWF, t);
  c.Literal(IC_MOVLW, 10);
  for (int k = 4; k >= 1; --k) {
    const uint16_t loop = NEW_LABEL();
    c.Label(loop);
    c.F(IC_ADDWF_F, d[k]);
    c.F(IC_DECF_F, d[k - 1]);
    c.Bit(IC_BTFSS, Status(), kCarry);
    c.Goto(loop);
  }
}

// PRINTF_LU_ and PRINTF_LD_: six positions, a zero in front of the five
// digits; the leftmost ones are dropped (all but five for the unsigned
// routine, the format's count more, one more for the sign of a negative
// value in a given width), then each position is printed from the left,
// the digits moving left through the positions.
void BuildWordDecimal(Code& c, uint16_t routine, uint16_t out, bool is_signed) {
  Printer p(c, out);
  const OPERAND_RECORD value = code::Parameter(routine, 1, TC_WORD), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD lo = ByteOf(value, 0), hi = ByteOf(value, 1);
  OPERAND_RECORD d[6];
  for (OPERAND_RECORD& r : d) r = c.Temporary(TC_BYTE);
  const OPERAND_RECORD flags = c.Temporary(TC_BYTE), drop = c.Temporary(TC_BYTE), count = c.Temporary(TC_BYTE);
  c.F(IC_MOVF_W, m);
  c.Literal(IC_ANDLW, 0x1F);
  c.F(IC_MOVWF, flags);
  c.Literal(IC_ANDLW, 7);
  c.F(IC_MOVWF, drop);
  if (!is_signed) c.F(IC_INCF_F, drop);
  if (is_signed) {
    const uint16_t positive = NEW_LABEL();
    p.GotoIfClear(hi, 7, positive);
    c.Bit(IC_BSF, flags, kNegative16);
    c.Bit(IC_BTFSS, flags, kNoWidth16);
    c.F(IC_INCF_F, drop);
    c.Negate(value, 2);
    c.Label(positive);
  }
  c.F(IC_CLRF, d[0]);
  FiveDigits(c, lo, hi, d + 1);
  p.Load(count, 6);
  const auto shift = [&] {
    for (int k = 0; k < 5; ++k) p.Copy(d[k], d[k + 1]);
  };
  // Dropping stops at the ones digit.
  const uint16_t dropping = NEW_LABEL(), print = NEW_LABEL();
  c.Label(dropping);
  c.F(IC_MOVF_F, drop);
  c.Bit(IC_BTFSC, Status(), kZero);
  c.Goto(print);
  c.F(IC_DECF_W, count);
  c.Bit(IC_BTFSC, Status(), kZero);
  c.Goto(print);
  shift();
  c.F(IC_DECF_F, count);
  c.F(IC_DECF_F, drop);
  c.Goto(dropping);
  c.Label(print);
  const uint16_t digit = NEW_LABEL(), put = NEW_LABEL(), next = NEW_LABEL();
  c.F(IC_DECF_W, count);
  p.GotoIfSet(Status(), kZero, digit);
  c.F(IC_MOVF_F, d[0]);
  p.GotoIfClear(Status(), kZero, digit);
  p.GotoIfSet(flags, kStarted16, digit);
  p.GotoIfSet(flags, kNoWidth16, next);
  p.GotoIfSet(flags, kZeroFill16, digit);
  p.OutChar(kBlank);
  c.Goto(next);
  c.Label(digit);
  p.GotoIfSet(flags, kStarted16, put);
  c.Bit(IC_BSF, flags, kStarted16);
  p.OutSignIf(flags, kNegative16);
  c.Label(put);
  p.OutDigit(d[0]);
  c.Label(next);
  shift();
  c.F(IC_DECFSZ_F, count);
  c.Goto(print);
}

// ---- 32 bits --------------------------------------------------------------

constexpr int kStarted32 = 4, kNegative32 = 5, kZeroFill32 = 6, kNarrowest32 = 7;

bool HasPoint(L32Form form) { return form == L32Form::Point; }

// PRINTF_SCALE_ and PRINTF_SCALE_R: the float in the scratch bytes times
// 10 as often as W says, in the rounded form given half a unit away from
// zero, then converted to its 32-bit integer part, left in the scratch
// bytes. The value stays where each float routine leaves its result;
// their calls copy the arguments before they overwrite them. No
// parameters: the routines it calls sit right above its one byte.
void BuildScale(Code& c, bool rounded) {
  Printer p(c, 0);
  const OPERAND_RECORD scaled = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
  const auto constant = [](double x) {
    return OPERAND_CONST_TYPED(int32_t(ENCODE_FLOAT_CONST(TC_FLOAT, 0, x)), TC_FLOAT);
  };
  const OPERAND_RECORD count = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.F(IC_MOVWF, count);
  c.Label(loop);
  c.F(IC_MOVF_F, count);
  p.GotoIfSet(Status(), kZero, done);
  EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(FloatRoutineKind::Multiply), scaled, OPERAND_NONE(), constant(10.0));
  c.F(IC_DECF_F, count);
  c.Goto(loop);
  c.Label(done);
  if (rounded) {
    // A negative value subtracts 0.5.
    c.Bit(IC_BCF, Status(), kDigitCarry);
    c.Bit(IC_BTFSC, ByteOf(scaled, 1), 7);
    c.Bit(IC_BSF, Status(), kDigitCarry);
    EMIT_FUNCTION_CALL(c.record(), FLOAT_ROUTINE(FloatRoutineKind::Add), scaled, OPERAND_NONE(), constant(0.5));
  }
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t convert = Builtins().FLOAT_TO_INT_ROUTINE(TC_SDWORD, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  EMIT_FUNCTION_CALL(c.record(), convert, scaled, OPERAND_NONE(), OPERAND_NONE());
}

// digit := value / divisor by subtraction, value := the remainder.
void DigitBySubtraction(Code& c, const OPERAND_RECORD& value, const OPERAND_RECORD& divisor,
                        const OPERAND_RECORD& digit) {
  const auto chain = [&](void (*operation)(Code&, code::BytePairs)) {
    operation(c, {{ByteOf(value, 0), ByteOf(divisor, 0)},
                  {ByteOf(value, 1), ByteOf(divisor, 1)},
                  {ByteOf(value, 2), ByteOf(divisor, 2)},
                  {ByteOf(value, 3), ByteOf(divisor, 3)}});
  };
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.F(IC_CLRF, digit);
  c.Label(loop);
  chain(code::SubtractBytes);
  c.Bit(IC_BTFSS, Status(), kCarry);
  c.Goto(done);
  c.F(IC_INCF_F, digit);
  c.Goto(loop);
  c.Label(done);
  chain(code::AddBytes);
}

// divisor := divisor / 10, shifting its bits through a remainder byte.
void DivideByTen(Code& c, const OPERAND_RECORD& divisor, const OPERAND_RECORD& remainder, const OPERAND_RECORD& bits) {
  Printer p(c, 0);
  const uint16_t loop = NEW_LABEL();
  c.F(IC_CLRF, remainder);
  p.Load(bits, 32);
  c.Label(loop);
  c.Bit(IC_BCF, Status(), kCarry);
  for (int k = 0; k < 4; ++k) c.F(IC_RLF_F, ByteOf(divisor, k));
  c.F(IC_RLF_F, remainder);
  c.Literal(IC_MOVLW, 10);
  c.F(IC_SUBWF_W, remainder);
  c.Bit(IC_BTFSC, Status(), kCarry);
  c.F(IC_MOVWF, remainder);
  c.Bit(IC_BTFSC, Status(), kCarry);
  c.Bit(IC_BSF, ByteOf(divisor, 0), 0);
  c.F(IC_DECFSZ_F, bits);
  c.Goto(loop);
}

// PRINTF_L32U_ and PRINTF_L32D_: ten digit positions from the billions,
// each digit the value divided by a divisor that starts at 10^9 and is
// divided by 10 after each position. Leading zeros outside the field are
// dropped, inside it filled; with a point, the ones and the digits after
// the point are always printed.
void BuildLongDecimal(Code& c, uint16_t routine, uint16_t out, bool is_signed, L32Form form) {
  Printer p(c, out);
  const OPERAND_RECORD value = code::Parameter(routine, 1, TC_DWORD), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD places = HasPoint(form) ? code::Parameter(routine, 3, TC_BYTE) : OPERAND_NONE();
  const OPERAND_RECORD flags = c.Temporary(TC_BYTE), width = c.Temporary(TC_BYTE), kept = c.Temporary(TC_BYTE);
  const OPERAND_RECORD counter = c.Temporary(TC_BYTE), digit = c.Temporary(TC_BYTE), bits = c.Temporary(TC_BYTE);
  const OPERAND_RECORD divisor = c.Temporary(TC_DWORD);
  c.F(IC_MOVF_W, m);
  c.Literal(IC_ANDLW, 0xC0);
  c.F(IC_MOVWF, flags);
  c.F(IC_MOVF_W, m);
  c.Literal(IC_ANDLW, 0x3F);
  c.F(IC_MOVWF, width);
  if (is_signed) {
    const uint16_t positive = NEW_LABEL();
    p.GotoIfClear(ByteOf(value, 3), 7, positive);
    c.Negate(value, 4);
    c.Bit(IC_BSF, flags, kNegative32);
    p.DecrementToZero(width);
    c.Label(positive);
  }
  p.Load(kept, 1);
  if (HasPoint(form)) {
    const uint16_t whole = NEW_LABEL();
    c.F(IC_MOVF_F, places);
    p.GotoIfSet(Status(), kZero, whole);
    p.DecrementToZero(width);
    c.F(IC_INCF_W, places);
    c.F(IC_MOVWF, kept);
    c.Label(whole);
  }
  for (int k = 0; k < 4; ++k) p.Load(ByteOf(divisor, k), int((1000000000u >> (8 * k)) & 0xFF));
  p.Load(counter, 10);
  const uint16_t loop = NEW_LABEL(), show = NEW_LABEL(), put = NEW_LABEL(), next = NEW_LABEL();
  c.Label(loop);
  DigitBySubtraction(c, value, divisor, digit);
  p.GotoIfSet(flags, kStarted32, show);
  c.F(IC_MOVF_F, digit);
  p.GotoIfClear(Status(), kZero, show);
  c.F(IC_MOVF_W, counter);
  c.F(IC_SUBWF_W, kept);
  p.GotoIfSet(Status(), kCarry, show);
  p.GotoIfSet(flags, kNarrowest32, next);
  c.F(IC_MOVF_W, counter);
  c.F(IC_SUBWF_W, width);
  p.GotoIfClear(Status(), kCarry, next);
  p.GotoIfSet(flags, kZeroFill32, show);
  p.OutChar(kBlank);
  c.Goto(next);
  c.Label(show);
  p.GotoIfSet(flags, kStarted32, put);
  c.Bit(IC_BSF, flags, kStarted32);
  p.OutSignIf(flags, kNegative32);
  c.Label(put);
  if (HasPoint(form)) {
    const uint16_t no_point = NEW_LABEL();
    c.F(IC_MOVF_W, places);
    c.F(IC_XORWF_W, counter);
    p.GotoIfClear(Status(), kZero, no_point);
    p.OutChar(kPoint);
    c.Label(no_point);
  }
  p.OutDigit(digit);
  c.Label(next);
  DivideByTen(c, divisor, digit, bits);
  c.F(IC_DECFSZ_F, counter);
  c.Goto(loop);
}

// ---- SPRINTF --------------------------------------------------------------

// The character goes through scratch byte 1 so that no bank selection
// falls between loading FSR and storing through it.
void BuildSprintf(Code& c, uint16_t routine) {
  const OPERAND_RECORD pointer = OPERAND_VAR(SPRINTF_STRING_VAR(), TC_BYTE);
  c.F(IC_MOVF_W, code::Parameter(routine, 1, TC_BYTE));
  c.F(IC_MOVWF, Scratch(1));
  c.Move(code::Fsr(), pointer);
  c.F(IC_MOVF_W, Scratch(1));
  c.F(IC_MOVWF, code::Indf());
  c.F(IC_INCF_F, code::Fsr());
  c.F(IC_CLRF, code::Indf());
  c.F(IC_INCF_F, pointer);
}

std::string Name(const std::string& base, const PRINTF_OUTPUT& out) { return base + out.suffix; }

}  // namespace

uint16_t PRINTF_U_ROUTINE(const PRINTF_OUTPUT& out) {
  return code::LIBRARY_ROUTINE(
      Name("PRINTF_U_", out), 0, 2, TC_BYTE, 0, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildByteDecimal(c, routine, out.symbol, false); }, 0, true);
}

uint16_t PRINTF_D_ROUTINE(const PRINTF_OUTPUT& out) {
  return code::LIBRARY_ROUTINE(
      Name("PRINTF_D_", out), 0, 2, TC_BYTE, 0, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildByteDecimal(c, routine, out.symbol, true); }, 0, true);
}

uint16_t PRINTF_X_ROUTINE(const PRINTF_OUTPUT& out) {
  return code::LIBRARY_ROUTINE(
      Name("PRINTF_X_", out), 0, 2, TC_BYTE, 0, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildHex(c, routine, out.symbol); }, 0, true);
}

uint16_t PRINTF_L16_ROUTINE(const PRINTF_OUTPUT& out, bool is_signed) {
  return code::LIBRARY_ROUTINE(
      Name(is_signed ? "PRINTF_LD_" : "PRINTF_LU_", out), 0, 1, TC_WORD, 1, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildWordDecimal(c, routine, out.symbol, is_signed); }, 0, true);
}

uint16_t PRINTF_L32_ROUTINE(const PRINTF_OUTPUT& out, bool is_signed, L32Form form) {
  const std::string name = Name(is_signed ? "PRINTF_L32D_" : "PRINTF_L32U_", out) + (HasPoint(form) ? "FP" : "");
  return code::LIBRARY_ROUTINE(
      name, 0, 1, TC_DWORD, HasPoint(form) ? 2 : 1, TC_BYTE,
      [&](Code& c, uint16_t routine) { BuildLongDecimal(c, routine, out.symbol, is_signed, form); }, 0, true);
}

OPERAND_RECORD PRINTF_SCALED_FLOAT(EXPR_RECORD& record, const OPERAND_RECORD& value, int places, bool rounded) {
  const OPERAND_RECORD scaled = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_FLOAT);
  const uint16_t routine = code::LIBRARY_ROUTINE(
      rounded ? "PRINTF_SCALE_R" : "PRINTF_SCALE_", 0, 0, TC_BYTE, 0, TC_BYTE,
      [rounded](Code& c, uint16_t) { BuildScale(c, rounded); }, 0, true);
  Code c(record);
  c.Move(scaled, value);
  c.Literal(IC_MOVLW, places);
  EMIT_FUNCTION_CALL(record, routine, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  return OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0, TC_SDWORD);
}

uint16_t SPRINTF_ROUTINE() { return code::LIBRARY_ROUTINE("SPRINTF", 0, 1, TC_BYTE, 0, TC_BYTE, BuildSprintf); }

uint16_t SPRINTF_STRING_VAR() {
  int32_t& var = LIBRARY_STATE().sprintf_string_var;
  if (var == -1) var = DECLARE_GLOBAL_VARIABLE(ADD_ID("@sprintf_string"), 0, TC_BYTE_POINTER);
  return uint16_t(var);
}

}  // namespace lusk
