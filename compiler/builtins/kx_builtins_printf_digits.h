#pragma once
// Shared between the printf family's routines for whole numbers and for
// floats: the instruction shorthands, the numbers of several bytes and the
// ten decimal positions of the 32-bit routines.
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_printf.h"
#include "expr/kx_expr_calls.h"
#include "gen/kx_gen_build.h"

namespace lusk::printf_code {

constexpr int kMinus = '-', kPoint = '.', kBlank = ' ', kDigitZero = '0';

// Instruction shorthands of the routines below.
class Printer {
 public:
  Printer(code::Code& c, uint16_t out) : c_(c), out_(out) {}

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
    c_.Bit(IC_BTFSS, code::Status(), code::kZero);
    c_.F(IC_DECF_F, f);
  }
  // Goes to `label` when f is below k (f - k borrows).
  void GotoIfBelow(const OPERAND_RECORD& f, int k, uint16_t label) {
    c_.Literal(IC_MOVLW, k);
    c_.F(IC_SUBWF_W, f);
    GotoIfClear(code::Status(), code::kCarry, label);
  }
  // "-" when bit `negative` of `flags` is set.
  void OutSignIf(const OPERAND_RECORD& flags, int negative) {
    const uint16_t done = NEW_LABEL();
    GotoIfClear(flags, negative, done);
    OutChar(kMinus);
    c_.Label(done);
  }

  code::Code& c_;
  uint16_t out_;
};

// Flag bits of the 32-bit routines.
constexpr int kStarted32 = 4, kNegative32 = 5, kZeroFill32 = 6, kNarrowest32 = 7;
// The decimal positions of a 32-bit number.
constexpr int kPositions32 = 10;

// The exact float form's working bytes: they follow the float as
// parameters from its parameter byte kFloatWorkFirst on.
constexpr int kFloatWorkFirst = 4, kFloatWorkBytes = 10;

// A number of several bytes, lowest first: `bytes` bytes of f, then those
// of `more`.
using OperandBytes = std::vector<OPERAND_RECORD>;
OperandBytes BytesOf(const OPERAND_RECORD& f, int bytes, const OPERAND_RECORD* more = nullptr);
code::BytePairs Pairs(const OperandBytes& to, const OperandBytes& from);
// n := n * 2 (the carry out in STATUS.C) or n / 2 (the bit out in STATUS.C).
void Twice(code::Code& c, const OperandBytes& n);
void RotateBytesRight(code::Code& c, const OperandBytes& n);
void Half(code::Code& c, const OperandBytes& n);

// The ten positions of the 32-bit routines (PRINTF_L32U_, PRINTF_L32D_ and
// the exact float form).
void DecimalPositions(code::Code& c, Printer& p, const OperandBytes& number, const OperandBytes& divisor,
                      const OPERAND_RECORD& flags, const OPERAND_RECORD& width, const OPERAND_RECORD& kept,
                      const OPERAND_RECORD& counter, const OPERAND_RECORD& digit, const OPERAND_RECORD& bits,
                      const OPERAND_RECORD& places, uint16_t loop = NEW_LABEL());

// The routine's name for its character routine.
std::string Name(const std::string& base, const PRINTF_OUTPUT& out);

// The body of the exact float form, PRINTF_L32D_ ... FPF.
void BuildFloatDecimal(code::Code& c, uint16_t routine, const PRINTF_OUTPUT& out);

}  // namespace lusk::printf_code
