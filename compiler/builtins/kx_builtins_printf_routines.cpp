// The printing routines of the printf family for whole numbers of 8, 16
// and 32 bits and the character routine of sprintf. Each prints one value
// through its character routine: leading zeros dropped or filled with
// blanks or zeros, blanks in front of the sign and zeros after it.
#include <functional>
#include <string>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_muldiv.h"
#include "builtins/kx_builtins_printf.h"
#include "builtins/kx_builtins_printf_digits.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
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
using printf_code::BuildFloatDecimal;
using printf_code::BytesOf;
using printf_code::DecimalPositions;
using printf_code::Half;
using printf_code::kBlank;
using printf_code::kDigitZero;
using printf_code::kFloatWorkBytes;
using printf_code::kNarrowest32;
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

// FiveDigits's steps before its carry loops: an instruction on one of the
// value's bytes or the digits (T ten thousands .. O ones), or with a literal.
enum DigitPlace : uint8_t { kLo, kHi, kT, kH, kU, kN, kO, kLiteral };
struct DigitStep {
  INSTRUCTION_CODE op;
  DigitPlace place;
  uint8_t literal;
};
constexpr DigitStep kNibbleWeights[] = {
    {IC_SWAPF_W, kHi, 0},       {IC_IORLW, kLiteral, 0xF0}, {IC_MOVWF, kH, 0},       {IC_ADDWF_F, kH, 0},
    {IC_MOVWF, kU, 0},          {IC_MOVLW, kLiteral, 0xE2}, {IC_ADDWF_F, kU, 0},     {IC_MOVF_W, kU, 0},
    {IC_MOVWF, kO, 0},          {IC_MOVLW, kLiteral, 0x32}, {IC_ADDWF_F, kO, 0},     {IC_MOVF_W, kHi, 0},
    {IC_ANDLW, kLiteral, 0x0F}, {IC_ADDWF_F, kU, 0},        {IC_ADDWF_F, kU, 0},     {IC_ADDWF_F, kO, 0},
    {IC_MOVWF, kN, 0},          {IC_MOVLW, kLiteral, 0xE9}, {IC_ADDWF_F, kN, 0},     {IC_MOVF_W, kN, 0},
    {IC_ADDWF_F, kN, 0},        {IC_ADDWF_F, kN, 0},        {IC_SWAPF_W, kLo, 0},    {IC_ANDLW, kLiteral, 0x0F},
    {IC_ADDWF_F, kN, 0},        {IC_ADDWF_F, kO, 0},        {IC_RLF_F, kN, 0},       {IC_RLF_F, kO, 0},
    {IC_COMF_F, kO, 0},         {IC_RLF_F, kO, 0},          {IC_MOVF_W, kLo, 0},     {IC_ANDLW, kLiteral, 0x0F},
    {IC_ADDWF_F, kO, 0},        {IC_RLF_F, kH, 0},          {IC_MOVLW, kLiteral, 7}, {IC_MOVWF, kT, 0},
};

// Binary to five decimal digits by the weights of the value's nibbles,
// then the carries: T ten thousands .. O ones, each 0 to 9.
void FiveDigits(Code& c, const OPERAND_RECORD& lo, const OPERAND_RECORD& hi, const OPERAND_RECORD d[5]) {
  const OPERAND_RECORD places[] = {lo, hi, d[0], d[1], d[2], d[3], d[4]};
  for (const DigitStep& step : kNibbleWeights) {
    if (step.place == kLiteral) c.Literal(step.op, step.literal);
    else c.F(step.op, places[step.place]);
  }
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

// digit := value / divisor by subtraction, value := the remainder.
void DigitBySubtraction(Code& c, const OperandBytes& value, const OperandBytes& divisor, const OPERAND_RECORD& digit) {
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  c.F(IC_CLRF, digit);
  c.Label(loop);
  code::SubtractBytes(c, Pairs(value, divisor));
  c.Bit(IC_BTFSS, Status(), kCarry);
  c.Goto(done);
  c.F(IC_INCF_F, digit);
  c.Goto(loop);
  c.Label(done);
  code::AddBytes(c, Pairs(value, divisor));
}

// divisor := divisor / 10, shifting its bits through a remainder byte.
void DivideByTen(Code& c, const OperandBytes& divisor, const OPERAND_RECORD& remainder, const OPERAND_RECORD& bits) {
  Printer p(c, 0);
  const uint16_t loop = NEW_LABEL();
  c.F(IC_CLRF, remainder);
  p.Load(bits, int(8 * divisor.size()));
  c.Label(loop);
  c.Bit(IC_BCF, Status(), kCarry);
  for (const OPERAND_RECORD& b : divisor) c.F(IC_RLF_F, b);
  c.F(IC_RLF_F, remainder);
  c.Literal(IC_MOVLW, 10);
  c.F(IC_SUBWF_W, remainder);
  c.Bit(IC_BTFSC, Status(), kCarry);
  c.F(IC_MOVWF, remainder);
  c.Bit(IC_BTFSC, Status(), kCarry);
  c.Bit(IC_BSF, divisor[0], 0);
  c.F(IC_DECFSZ_F, bits);
  c.Goto(loop);
}

}  // namespace

namespace printf_code {

// A number of several bytes, lowest first: `bytes` bytes of f, then those
// of `more`.
OperandBytes BytesOf(const OPERAND_RECORD& f, int bytes, const OPERAND_RECORD* more) {
  OperandBytes b;
  for (int k = 0; k < bytes; ++k) b.push_back(ByteOf(f, k));
  if (more) {
    for (int k = 0; k < bytes; ++k) b.push_back(ByteOf(*more, k));
  }
  return b;
}
code::BytePairs Pairs(const OperandBytes& to, const OperandBytes& from) {
  code::BytePairs pairs;
  for (size_t k = 0; k < to.size(); ++k) pairs.emplace_back(to[k], from[k]);
  return pairs;
}
// n := n * 2 (the carry out in STATUS.C) or n / 2 (the bit out in STATUS.C).
void Twice(Code& c, const OperandBytes& n) {
  c.Bit(IC_BCF, Status(), kCarry);
  for (const OPERAND_RECORD& b : n) c.F(IC_RLF_F, b);
}
void RotateBytesRight(Code& c, const OperandBytes& n) {
  for (auto b = n.rbegin(); b != n.rend(); ++b) c.F(IC_RRF_F, *b);
}
void Half(Code& c, const OperandBytes& n) {
  c.Bit(IC_BCF, Status(), kCarry);
  RotateBytesRight(c, n);
}

std::string Name(const std::string& base, const PRINTF_OUTPUT& out) { return base + out.suffix; }

// The ten positions of the 32-bit routines: the number's digits from the
// billions, the divisor 10^9 divided by 10 after each. Positions up to
// `kept` (without it the last) are always printed, those up to `width`
// filled, the others dropped until a digit is printed; the sign goes
// before the first printed character; with `places` the point goes before
// that many last digits. A filling blank and a digit share one call of the
// character routine.
// `loop` (a new label) enters the positions with the divisor and the
// counter set otherwise.
void DecimalPositions(Code& c, Printer& p, const OperandBytes& number, const OperandBytes& divisor, const OPERAND_RECORD& flags,
                      const OPERAND_RECORD& width, const OPERAND_RECORD& kept, const OPERAND_RECORD& counter,
                      const OPERAND_RECORD& digit, const OPERAND_RECORD& bits, const OPERAND_RECORD& places,
                      uint16_t loop) {
  for (int k = 0; k < 4; ++k) p.Load(divisor[k], int((1000000000u >> (8 * k)) & 0xFF));
  p.Load(counter, kPositions32);
  const uint16_t show = NEW_LABEL(), put = NEW_LABEL(), print = NEW_LABEL(), next = NEW_LABEL();
  c.Label(loop);
  DigitBySubtraction(c, number, divisor, digit);
  p.GotoIfSet(flags, kStarted32, show);
  c.F(IC_MOVF_F, digit);
  p.GotoIfClear(Status(), kZero, show);
  if (kept.kind != 0) {
    c.F(IC_MOVF_W, counter);
    c.F(IC_SUBWF_W, kept);
    p.GotoIfSet(Status(), kCarry, show);
  } else {
    c.F(IC_DECF_W, counter);
    p.GotoIfSet(Status(), kZero, show);
  }
  p.GotoIfSet(flags, kNarrowest32, next);
  c.F(IC_MOVF_W, counter);
  c.F(IC_SUBWF_W, width);
  p.GotoIfClear(Status(), kCarry, next);
  p.GotoIfSet(flags, kZeroFill32, show);
  c.Literal(IC_MOVLW, kBlank);
  c.Goto(print);
  c.Label(show);
  p.GotoIfSet(flags, kStarted32, put);
  c.Bit(IC_BSF, flags, kStarted32);
  p.OutSignIf(flags, kNegative32);
  c.Label(put);
  if (places.kind != 0) {
    const uint16_t no_point = NEW_LABEL();
    c.F(IC_MOVF_W, places);
    c.F(IC_XORWF_W, counter);
    p.GotoIfClear(Status(), kZero, no_point);
    p.OutChar(kPoint);
    c.Label(no_point);
  }
  c.Literal(IC_MOVLW, kDigitZero);
  c.F(IC_ADDWF_W, digit);
  c.Label(print);
  p.Out(OPERAND_W());
  c.Label(next);
  DivideByTen(c, divisor, digit, bits);
  c.F(IC_DECFSZ_F, counter);
  c.Goto(loop);
}

}  // namespace printf_code

namespace {

// PRINTF_L32U_ and PRINTF_L32D_: ten digit positions from the billions,
// each digit the value divided by a divisor that starts at 10^9 and is
// divided by 10 after each position. Leading zeros outside the field are
// dropped, inside it filled; with a point, the ones and the digits after
// the point are always printed.
void BuildLongDecimal(Code& c, uint16_t routine, uint16_t out, bool is_signed, L32Form form) {
  Printer p(c, out);
  const OPERAND_RECORD value = code::Parameter(routine, 1, TC_DWORD), m = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD places = form == L32Form::Point ? code::Parameter(routine, 3, TC_BYTE) : OPERAND_NONE();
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
  if (form == L32Form::Point) {
    const uint16_t whole = NEW_LABEL();
    c.F(IC_MOVF_F, places);
    p.GotoIfSet(Status(), kZero, whole);
    p.DecrementToZero(width);
    c.F(IC_INCF_W, places);
    c.F(IC_MOVWF, kept);
    c.Label(whole);
  }
  DecimalPositions(c, p, BytesOf(value, 4), BytesOf(divisor, 4), flags, width, kept, counter, digit, bits, places);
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
  const bool exact = form == L32Form::Float, places = form != L32Form::Integer;
  const std::string name =
      Name(is_signed ? "PRINTF_L32D_" : "PRINTF_L32U_", out) + (places ? "FP" : "") + (exact ? "FPF" : "");
  const int bytes = (places ? 2 : 1) + (exact ? kFloatWorkBytes : 0);
  return code::LIBRARY_ROUTINE(
      name, 0, 1, exact ? TC_FLOAT : TC_DWORD, uint8_t(bytes), TC_BYTE,
      [&](Code& c, uint16_t routine) {
        if (exact) BuildFloatDecimal(c, routine, out);
        else BuildLongDecimal(c, routine, out.symbol, is_signed, form);
      },
      0, true);
}

uint16_t SPRINTF_ROUTINE() { return code::LIBRARY_ROUTINE("SPRINTF", 0, 1, TC_BYTE, 0, TC_BYTE, BuildSprintf); }

uint16_t SPRINTF_STRING_VAR() {
  int32_t& var = LIBRARY_STATE().sprintf_string_var;
  if (var == -1) var = DECLARE_GLOBAL_VARIABLE(ADD_ID("@sprintf_string"), 0, TC_BYTE_POINTER);
  return uint16_t(var);
}

}  // namespace lusk
