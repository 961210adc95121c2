#pragma once
// Shorthands for the library's code written instruction by instruction:
// the fixed registers, the scratch bytes, bytes of a routine's parameters
// and temporaries, single 12-bit instructions on them, and the routine
// declarations the library routines share.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"

namespace lusk::code {

constexpr uint16_t kIndf = 0, kStatus = 3, kFsr = 4;
constexpr int kCarry = 0, kDigitCarry = 1, kZero = 2;  // STATUS bits

inline OPERAND_RECORD Register(uint16_t address) { return OPERAND_ADDR_TYPED(address, TC_BYTE); }
inline OPERAND_RECORD Indf() { return Register(kIndf); }
inline OPERAND_RECORD Fsr() { return Register(kFsr); }
inline OPERAND_RECORD Status() { return Register(kStatus); }
// Scratch byte n (1 .. 4).
inline OPERAND_RECORD Scratch(int n) { return Register(uint16_t(SCRATCH_ADDRESS_0 - 1 + n)); }
// Byte k of an operand that names a variable or a temporary.
inline OPERAND_RECORD ByteOf(OPERAND_RECORD operand, int k) {
  operand.offset = int16_t(operand.offset + k);
  operand.type = TC_BYTE;
  return operand;
}
// Byte k (0 .. 3) of a built-in's constant argument: the header packs one
// register's value into each byte. The divisions truncate toward zero.
inline int ArgumentByte(int32_t v, int k) {
  for (int i = 0; i < k; ++i) v /= 256;
  return v & 0xFF;
}
// The low byte of an argument, constant or not.
inline OPERAND_RECORD LowByte(const OPERAND_RECORD& v) {
  return v.kind == OK_CONST ? OPERAND_CONST(v.value & 0xFF) : ByteOf(v, 0);
}
// Parameter n (from 1) of the routine whose function entry is `routine`.
inline OPERAND_RECORD Parameter(uint16_t routine, int n, TYPE_CODE type) {
  return OPERAND_VAR(int32_t(routine) + n, type);
}

// Appends single instructions to a record.
class Code {
 public:
  explicit Code(EXPR_RECORD& record) : record_(record) {}
  EXPR_RECORD& record() { return record_; }
  // An instruction on a register (ADDWF f,F, CLRF f, MOVWF f ...).
  void F(INSTRUCTION_CODE c, const OPERAND_RECORD& f) { EMIT_MACH_CODE_OPERAND(record_, c, f); }
  // A bit instruction (BCF, BSF, BTFSC, BTFSS) on bit `bit` of f.
  void Bit(INSTRUCTION_CODE c, const OPERAND_RECORD& f, int bit) { EMIT_MACH_CODE_BIT(record_, c, f, bit); }
  // A literal instruction (MOVLW k, ANDLW k ...).
  void Literal(INSTRUCTION_CODE c, int k) { EMIT_MACH_CODE(record_, c, OK_CONST, k & 0xFF, 0); }
  void Goto(uint16_t label) { EMIT_GOTO(record_, label); }
  void Label(uint16_t label) { EMIT_LABEL(record_, label); }
  void Move(const OPERAND_RECORD& to, const OPERAND_RECORD& from) { EMIT_MOVE(record_, to, from); }
  // f := f - 1 and f := 0 - f over `bytes` bytes, lowest first.
  void Negate(const OPERAND_RECORD& f, int bytes);
  // A temporary of the record, raising 42 when none is left.
  OPERAND_RECORD Temporary(TYPE_CODE type);

 private:
  EXPR_RECORD& record_;
};

// `body` on registers of the bank of `reg`. On a part that selects the bank
// of a direct address with MOVLB, a register beyond bank 0 is reached
// between MOVLB of its bank and MOVLB 0, by its place in the bank: the
// code generator selects nothing there, so `body` names no variable.
// Elsewhere `body` runs as it stands and the code generator selects banks.
void InBankOf(Code& c, uint16_t reg, const std::function<void()>& body);

// to -= from over byte pairs listed from the lowest, the borrow carried
// up; STATUS.C clear afterwards means the whole subtraction borrowed.
using BytePairs = std::vector<std::pair<OPERAND_RECORD, OPERAND_RECORD>>;
void SubtractBytes(Code& c, const BytePairs& low_first);
// to += from over byte pairs listed from the lowest; STATUS.C the carry out.
void AddBytes(Code& c, const BytePairs& low_first);

// A library routine of the program (defined once, under `line`, or the
// #device line when 0): the prefix and `base` name it; the parameters are
// `count1` of `type1` followed by `count2` of `type2`. `build` appends the
// body, given the routine's function entry. Returns the routine's identifier.
// A routine called once is expanded in line unless it is `separate`.
uint16_t LIBRARY_ROUTINE(const std::string& base, TYPE_CODE result, uint8_t count1, TYPE_CODE type1, uint8_t count2,
                         TYPE_CODE type2, const std::function<void(Code& body, uint16_t routine)>& build,
                         uint32_t line = 0, bool separate = false);

}  // namespace lusk::code
