#pragma once
// Shared between the narrowing rules: the widths of the integer types, where
// an operand's bytes live within a statement, what later operations read,
// and the straight-run narrowing the multiply rule calls too.
#include <bitset>
#include <vector>

#include "gen/kx_gen_code.h"

namespace lusk::narrow {

inline int Width(TYPE_CODE t) {
  switch (t) {
    case TC_BYTE: case TC_SBYTE: return 1;
    case TC_WORD: case TC_SWORD: return 2;
    case TC_DWORD: case TC_SDWORD: return 4;
    default: return 0;
  }
}

inline bool IsSigned(TYPE_CODE t) { return t == TC_SBYTE || t == TC_SWORD || t == TC_SDWORD; }

inline TYPE_CODE OfWidth(TYPE_CODE t, int n) {
  const bool s = IsSigned(t);
  if (n == 1) return s ? TC_SBYTE : TC_BYTE;
  if (n == 2) return s ? TC_SWORD : TC_WORD;
  return s ? TC_SDWORD : TC_DWORD;
}

inline int RoundedWidth(int bytes) { return bytes <= 1 ? 1 : bytes <= 2 ? 2 : 4; }

constexpr int kScratchBytes = 8;
constexpr int kTempBytes = TEMP_BYTE_COUNT + 8;

// Where an operand's bytes live within the statement: one byte of W is the
// W register; three or four bytes of W are the scratch bytes; two bytes of
// W share the register and the scratch bytes as the code generator sees
// fit, and so does W or a scratch byte this rule does not know the width of
// (read: all of them; written: none is known to be overwritten); the same
// for a temporary of unknown width.
enum class OperandPlace { kOther, kRegister, kScratch, kTemp, kSomeW, kSomeTemp };

struct Span {
  OperandPlace place = OperandPlace::kOther;
  int first = 0;
  int width = 0;
};

struct Live {
  bool reg = true;
  std::bitset<kScratchBytes> scratch;
  std::bitset<kTempBytes> temp;

  Live() {
    scratch.set();
    temp.set();
  }
  static Live None() {
    Live l;
    l.reg = false;
    l.scratch.reset();
    l.temp.reset();
    return l;
  }
  // How many low bytes of the span are read later (0: none).
  int Used(const Span& s) const {
    int used = 0;
    for (int k = 0; k < s.width; ++k)
      if (Test(s, k)) used = k + 1;
    return used;
  }
  bool Test(const Span& s, int k) const {
    if (s.place == OperandPlace::kRegister) return reg;
    if (s.place == OperandPlace::kScratch) return scratch.test(size_t(s.first + k));
    if (s.place == OperandPlace::kTemp) return temp.test(size_t(s.first + k));
    return false;
  }
  void Set(const Span& s, bool on) {
    if (s.place == OperandPlace::kSomeW && on) {
      reg = true;
      scratch.set();
    }
    if (s.place == OperandPlace::kSomeTemp && on) temp.set();
    for (int k = 0; k < s.width; ++k) {
      if (s.place == OperandPlace::kRegister) reg = on;
      if (s.place == OperandPlace::kScratch) scratch.set(size_t(s.first + k), on);
      if (s.place == OperandPlace::kTemp) temp.set(size_t(s.first + k), on);
    }
  }
};

// An integer operand of 1, 2 or 4 bytes whose bytes this rule can follow:
// a constant, a variable, W, a scratch byte, a temporary or a register
// (INDF, a port) by its address.
bool PlainOperand(const OPERAND_RECORD& o);
bool PlainOp(const OP_RECORD& op);
bool IsScratchAddress(const OPERAND_RECORD& o);
Span SpanOf(const OPERAND_RECORD& o);
// W, a scratch byte or a W whose bytes may lie in either.
bool InScratch(const OPERAND_RECORD& o);
// Operations that run straight on (no label, no jump, no call but the
// arithmetic routines); a statement may end in the test of a comparison.
bool KnownOp(const OP_RECORD& op);
bool IsBranchOnTest(const OP_RECORD& op);
bool IsReturnOfValue(const OP_RECORD& op);
// Operations whose low result bytes depend only on the low bytes of their
// operands.
bool Narrowable(const OP_RECORD& op);
// A place holder naming W as the current value (a cast that needs no code).
bool MarksW(const OP_RECORD& op);
// The operand cut to its n low bytes (a constant to their value).
void NarrowSource(OPERAND_RECORD& s, int n);

// Narrows a run of operations that goes straight on to its end (past a
// final test or return of a value). With `writeStraight`, an operation
// whose bytes are only copied into a variable writes the variable itself;
// `readAfter`, when given, is what is read after the run.
void NarrowStraightRun(std::vector<OP_RECORD>& ops, bool writeStraight, const Live* readAfter = nullptr);

// A variable the allocator places (not one the program placed on a
// register or on another variable's bytes) and not volatile: a read of it
// does nothing but read its RAM bytes, later or sooner alike.
bool IsQuietVariable(const OPERAND_RECORD& o);

// The rewrites before the narrowing of a statement that leaves nothing in
// W or the temporaries: a variable is read where it lies in place of its
// copy (kx_narrow_variables.cpp says when each applies).
void ForwardByteSlices(std::vector<OP_RECORD>& ops);
void ReadZeroExtendedVariables(std::vector<OP_RECORD>& ops);
void CombineWidenedByteWithConstant(std::vector<OP_RECORD>& ops);
// Values packed from the bytes of variables by whole-byte shifts and
// `|`/`+` of operands whose bytes do not overlap become moves of each
// byte into its place (kx_narrow_pack.cpp).
void PackBytesIntoPlace(std::vector<OP_RECORD>& ops);

}  // namespace lusk::narrow
