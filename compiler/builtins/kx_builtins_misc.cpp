// Bits, bytes and processor control: BIT_SET, BIT_CLEAR, BIT_TEST, SWAP,
// MAKE8, MAKE16, MAKE32, ISAMONG, TOUPPER, TOLOWER, ABS, READ_BANK,
// WRITE_BANK and RESET_CPU, each emitted in line; constant arguments are folded where the
// value is known at compile time.
#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::Scratch;
using code::Status;

bool IsConst(const OPERAND_RECORD& o) { return o.kind == OK_CONST; }
// A variable, a fixed register or a temporary: an operand instructions reach.
bool IsPlace(const OPERAND_RECORD& o) { return o.kind == OK_VAR || o.kind == OK_ADDR || o.kind == OK_DYN; }

void Value(EXPR_RECORD& r, const OPERAND_RECORD& value) { r.operations[NEW_OP(r)].operand1 = value; }
void ConstValue(EXPR_RECORD& r, int64_t value) { Value(r, OPERAND_CONST_TYPED(int32_t(value), CONST_TYPE(value))); }

void RequireCount(uint8_t count, uint8_t needed) {
  if (count < needed) throw Ecerror(kBadBuiltinParameters, "");
}

// BIT_SET and BIT_CLEAR (x, b): x arrives addressable.
void ChangeBit(EXPR_RECORD& r, const OPERAND_RECORD* a, uint8_t count, bool set) {
  RequireCount(count, 2);
  const OPERAND_RECORD x = a[0], b = a[1];
  if (x.type == TC_BIT) {
    if (!IsConst(b) || b.value != 0) throw Ecerror(kBitCountOutOfRange, "");
    EMIT_MOVE(r, x, OPERAND_CONST_BIT(set ? 1 : 0));
    return;
  }
  if (!IsPlace(x)) throw Ecerror(kExpectingLvalue, "");
  const uint32_t bits = TYPE_SIZE(x.type) * 8;
  const uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  if (IsConst(b)) {
    if (uint32_t(b.value) >= bits) throw Ecerror(kBitCountOutOfRange, "");
    const uint32_t mask = 1u << b.value;
    EMIT_OP(r, set ? OP_BIT_OR : OP_BIT_AND, x, x, OPERAND_CONST_TYPED(int32_t(set ? mask : all & ~mask), x.type));
  } else {
    uint8_t status = STATUS_NO_ERROR;
    RESERVE_32BIT_SCRATCH(r, x.type, x.type, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
    EMIT_OP(r, OP_SHIFT_LEFT, OPERAND_W_TYPED(x.type), OPERAND_CONST_TYPED(1, x.type), b);
    if (!set)
      EMIT_OP(r, OP_XOR, OPERAND_W_TYPED(x.type), OPERAND_W_TYPED(x.type), OPERAND_CONST_TYPED(int32_t(all), x.type));
    EMIT_OP(r, set ? OP_BIT_OR : OP_BIT_AND, x, x, OPERAND_W_TYPED(x.type));
  }
  Value(r, x);
}

void BitSetHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) { ChangeBit(r, a, count, true); }
void BitClearHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) { ChangeBit(r, a, count, false); }

// BIT_TEST (x, b): a constant bit of a variable is that bit itself; a
// variable bit number shifts the value right and keeps bit 0.
void BitTestHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 2);
  const OPERAND_RECORD x = a[0], b = a[1];
  const uint32_t bits = TYPE_SIZE(x.type) * 8;
  if (IsConst(b) && (uint32_t(b.value) >= (IsConst(x) ? 32u : bits))) throw Ecerror(kBitCountOutOfRange, "");
  if (IsConst(x) && IsConst(b)) return ConstValue(r, (uint32_t(x.value) >> b.value) & 1);
  if (IsConst(b) && (x.kind == OK_VAR || x.kind == OK_DYN || x.kind == OK_ADDR)) {
    OPERAND_RECORD bit = ByteOf(x, int(b.value / 8));
    bit.type = TC_BIT;
    bit.bit = uint8_t(b.value % 8);
    return Value(r, bit);
  }
  if (!IsPlace(x) && !IsConst(x)) throw Ecerror(kExpectingLvalue, "");
  const TYPE_CODE type = UNSIGNED_TYPE(x.type);
  EMIT_OP(r, OP_SHIFT_RIGHT, OPERAND_W_TYPED(type), x, b);
  EMIT_OP(r, OP_BIT_AND, OPERAND_W(), OPERAND_W(), OPERAND_CONST(1));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// SWAP (x): the nibbles of a byte exchanged in place.
void SwapHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 1);
  if (!IsPlace(a[0])) throw Ecerror(kExpectingLvalue, "");
  EMIT_MACH_CODE_OPERAND(r, IC_SWAPF_F, ByteOf(a[0], 0));
  Value(r, a[0]);
}

// MAKE8 (v, i): byte i of v.
void Make8Handler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 2);
  const OPERAND_RECORD v = a[0], i = a[1];
  if (!IsConst(i) || !(IsConst(v) || IsPlace(v)) || v.type < TC_BYTE || v.type > TC_SDWORD)
    throw Ecerror(kBadBuiltinParameters, "");
  if (IsConst(v)) return ConstValue(r, (uint32_t(v.value) >> (8 * (i.value & 3))) & 0xFF);
  if (uint32_t(i.value) >= TYPE_SIZE(v.type)) throw Ecerror(kBadBuiltinParameters, "");
  Value(r, ByteOf(v, int(i.value)));
}

// MAKE16 (h, l): the Word h * 256 + l, through the scratch pair of a Word
// result into W.
void Make16Handler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 2);
  const OPERAND_RECORD h = a[0], l = a[1];
  if (!(IsConst(h) || IsPlace(h)) || !(IsConst(l) || IsPlace(l))) throw Ecerror(kBadBuiltinParameters, "");
  if (IsConst(h) && IsConst(l)) {
    Value(r, OPERAND_CONST_WORD(int32_t((uint32_t(h.value) & 0xFF) << 8 | (uint32_t(l.value) & 0xFF))));
    return;
  }
  NEED_EXTRA_SCRATCH();
  EMIT_MOVE(r, Scratch(3), IsConst(h) ? OPERAND_CONST(h.value & 0xFF) : ByteOf(h, 0));
  EMIT_MOVE(r, Scratch(2), IsConst(l) ? OPERAND_CONST(l.value & 0xFF) : ByteOf(l, 0));
  EMIT_MOVE(r, OPERAND_W_TYPED(TC_WORD), OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + 1), TC_WORD));
  EMIT_RESULT_IN_W(r, TC_WORD);
}

// MAKE32 (parts, highest first): the parts' bytes joined into a 32-bit
// value, the last part lowest; bytes above them are 0.
void Make32Handler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  uint32_t total = 0;
  bool constant = true;
  for (int k = 0; k < count; ++k) {
    if (!(IsConst(a[k]) || IsPlace(a[k]))) throw Ecerror(kBadBuiltinParameters, "");
    total += TYPE_SIZE(a[k].type);
    constant = constant && IsConst(a[k]);
  }
  if (total > 4) throw Ecerror(kBadBuiltinParameters, "");
  if (constant) {
    uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
      const uint32_t bits = 8 * TYPE_SIZE(a[k].type);
      value = (bits >= 32 ? 0 : value << bits) | (uint32_t(a[k].value) & (bits >= 32 ? ~0u : (1u << bits) - 1));
    }
    return Value(r, OPERAND_CONST_TYPED(int32_t(value), TC_DWORD));
  }
  Code code(r);
  const OPERAND_RECORD t = code.Temporary(TC_DWORD);
  int at = 0;
  for (int k = count - 1; k >= 0; --k)
    for (uint32_t j = 0; j < TYPE_SIZE(a[k].type); ++j, ++at)
      code.Move(ByteOf(t, at),
                IsConst(a[k]) ? OPERAND_CONST((uint32_t(a[k].value) >> (8 * j)) & 0xFF) : ByteOf(a[k], int(j)));
  for (; at < 4; ++at) code.Move(ByteOf(t, at), OPERAND_CONST(0));
  Value(r, t);
}

// The characters of a string literal argument, up to its terminator.
std::string LiteralCharacters(const OPERAND_RECORD& s) {
  if (s.kind != OK_STR) throw Ecerror(kBadCharacterConstant, "");
  const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(s.value));
  if (table == nullptr) throw Ecerror(kInternalError, "ISAMONG");
  const std::string bytes = table->bytes.substr(std::min<size_t>(size_t(s.offset), table->bytes.size()));
  return bytes.substr(0, bytes.find('\0'));
}

// ISAMONG (v, s): 1 when the character v is one of the characters of the
// string literal s, else 0; at run time one test per run of consecutive
// character codes.
void IsAmongHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 2);
  const OPERAND_RECORD v = a[0];
  std::bitset<256> set;
  for (char ch : LiteralCharacters(a[1])) set.set(uint8_t(ch));
  if (IsConst(v)) return ConstValue(r, v.value >= 0 && v.value < 256 && set.test(size_t(v.value)) ? 1 : 0);
  if (!IsPlace(v)) throw Ecerror(kBadBuiltinParameters, "");
  Code code(r);
  const uint16_t yes = NEW_LABEL(), done = NEW_LABEL();
  code.Move(Scratch(1), ByteOf(v, 0));
  for (int first = 0; first < 256;) {
    if (!set.test(size_t(first))) {
      ++first;
      continue;
    }
    int last = first;
    while (last < 255 && set.test(size_t(last + 1))) ++last;
    const uint16_t next = NEW_LABEL();
    code.Literal(IC_MOVLW, first);
    if (first == last) {
      code.F(IC_XORWF_W, Scratch(1));
      code.Bit(IC_BTFSC, Status(), code::kZero);
      code.Goto(yes);
    } else {
      code.F(IC_SUBWF_W, Scratch(1));  // the carry: v >= first
      code.Bit(IC_BTFSS, Status(), code::kCarry);
      code.Goto(next);
      if (last == 255) {
        code.Goto(yes);
      } else {
        code.Literal(IC_MOVLW, last + 1);
        code.F(IC_SUBWF_W, Scratch(1));  // no carry: v <= last
        code.Bit(IC_BTFSS, Status(), code::kCarry);
        code.Goto(yes);
      }
    }
    code.Label(next);
    first = last + 1;
  }
  code.Literal(IC_MOVLW, 0);
  code.Goto(done);
  code.Label(yes);
  code.Literal(IC_MOVLW, 1);
  code.Label(done);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// TOUPPER (variant 1) and TOLOWER (0).
void CaseHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  RequireCount(count, 1);
  const OPERAND_RECORD c = a[0];
  const bool upper = variant == 1;
  const int first = upper ? 'a' : 'A', last = upper ? 'z' : 'Z';
  if (IsConst(c)) {
    const int v = int(c.value & 0xFF);
    return ConstValue(r, v >= first && v <= last ? (upper ? v & 223 : v | 32) : v);
  }
  Code code(r);
  const uint16_t done = NEW_LABEL();
  code.Move(Scratch(1), ByteOf(c, 0));
  code.Literal(IC_MOVLW, first);
  code.F(IC_SUBWF_W, Scratch(1));
  code.Bit(IC_BTFSS, Status(), code::kCarry);
  code.Goto(done);
  code.Literal(IC_MOVLW, last + 1);
  code.F(IC_SUBWF_W, Scratch(1));
  code.Bit(IC_BTFSC, Status(), code::kCarry);
  code.Goto(done);
  code.Bit(upper ? IC_BCF : IC_BSF, Scratch(1), 5);
  code.Label(done);
  code.F(IC_MOVF_W, Scratch(1));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// ABS (v): signed values of a negative sign become their negation, in a
// temporary of their type; unsigned values are their own.
void AbsHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 1);
  const OPERAND_RECORD v = a[0];
  if (IS_FLOAT_TYPE(v.type)) throw Ecerror(kLibraryNotFound, "ABS");
  if (IsConst(v)) return ConstValue(r, std::llabs(WIDEN_CONSTANT(v)));
  if (!IS_SIGNED_TYPE(v.type)) return Value(r, v);
  Code code(r);
  const int bytes = int(TYPE_SIZE(v.type));
  const OPERAND_RECORD t = code.Temporary(v.type);
  const uint16_t done = NEW_LABEL();
  code.Move(t, v);
  code.Bit(IC_BTFSS, ByteOf(t, bytes - 1), 7);
  code.Goto(done);
  code.Negate(t, bytes);
  code.Label(done);
  Value(r, t);
}

// The register where a bank's own general-purpose registers start: above
// the shared ones on parts with several banks, else the first one.
uint16_t FirstRegisterOfBank() { return DEVICE_RAM_BANKS() > 1 ? BANKED_RAM_START() : SCRATCH_START(); }

// FSR := the address of byte `offset` of bank `bank`: a constant, or
// computed at run time (bank << 5, OR the bank's first register, plus the
// offset).
void PointIntoBank(Code& c, const OPERAND_RECORD& bank, const OPERAND_RECORD& offset) {
  if (IsConst(bank) && IsConst(offset)) {
    // A register outside the bank's own would be another bank's or a
    // special one (PCL, FSR ...).
    if (uint32_t(bank.value) >= uint32_t(DEVICE_RAM_BANKS()) || uint32_t(offset.value) > 31u - FirstRegisterOfBank())
      throw Ecerror(kBadBuiltinParameters, "");
    c.Literal(IC_MOVLW, int(32 * bank.value + FirstRegisterOfBank() + offset.value));
    c.F(IC_MOVWF, code::Fsr());
    return;
  }
  if (!IsConst(bank) && DEVICE_RAM_BANKS() == 1) throw Ecerror(kExpectingNumeric, "");
  c.Move(Scratch(1), IsConst(bank) ? OPERAND_CONST(bank.value & 0xFF) : ByteOf(bank, 0));
  c.F(IC_SWAPF_F, Scratch(1));
  c.Bit(IC_BCF, Status(), code::kCarry);
  c.F(IC_RLF_W, Scratch(1));
  c.Literal(IC_IORLW, FirstRegisterOfBank());
  c.F(IC_MOVWF, Scratch(1));
  c.Move(OPERAND_W(), IsConst(offset) ? OPERAND_CONST(offset.value & 0xFF) : ByteOf(offset, 0));
  c.F(IC_ADDWF_W, Scratch(1));
  c.F(IC_MOVWF, code::Fsr());
}

// FSR's bank bits back to bank 0.
void LeaveBank(Code& c) {
  c.Bit(IC_BCF, code::Fsr(), 5);
  c.Bit(IC_BCF, code::Fsr(), 6);
}

void ReadBankHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 2);
  Code c(r);
  PointIntoBank(c, a[0], a[1]);
  c.F(IC_MOVF_W, code::Indf());
  LeaveBank(c);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void WriteBankHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  RequireCount(count, 3);
  Code c(r);
  NEED_EXTRA_SCRATCH();
  c.Move(Scratch(2), IsConst(a[2]) ? OPERAND_CONST(a[2].value & 0xFF) : ByteOf(a[2], 0));
  PointIntoBank(c, a[0], a[1]);
  c.F(IC_MOVF_W, Scratch(2));
  c.F(IC_MOVWF, code::Indf());
  LeaveBank(c);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// RESET_CPU: the page bits cleared, as a reset leaves them, and a jump to
// the reset vector when it lies in the first page; in a larger part, where
// no jump with clear page bits reaches it, to address 0, where the reset
// vector's word leads.
void ResetCpuHandler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  constexpr uint32_t kPageWords = 512;
  const uint32_t vector = RESET_VECTOR_ADDRESS();
  EMIT_MOVE(r, Status(), OPERAND_CONST(0));
  EMIT_MACH_CODE(r, IC_GOTO, OK_CONST, int32_t(vector < kPageWords ? vector : 0), 0);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

}  // namespace

void InstallBitBuiltins() {
  ADD_BUILTIN(BuiltinGroup::Misc, "RESET_CPU", ResetCpuHandler, 0);
  ADD_BUILTIN(BuiltinGroup::Misc, "ABS", AbsHandler, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "READ_BANK", ReadBankHandler, 2);
  ADD_BUILTIN(BuiltinGroup::Misc, "WRITE_BANK", WriteBankHandler, 3);
  ADD_BUILTIN(BuiltinGroup::Misc, "BIT_SET", BitSetHandler, 2, 0, "L");
  ADD_BUILTIN(BuiltinGroup::Misc, "BIT_CLEAR", BitClearHandler, 2, 0, "L");
  ADD_BUILTIN(BuiltinGroup::Misc, "BIT_TEST", BitTestHandler, 2);
  ADD_BUILTIN(BuiltinGroup::Misc, "TOUPPER", CaseHandler, 1, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "TOLOWER", CaseHandler, 1, 0);
  ADD_BUILTIN(BuiltinGroup::Misc, "SWAP", SwapHandler, 1, 0, "L");
  ADD_BUILTIN(BuiltinGroup::Misc, "MAKE8", Make8Handler, 2);
  ADD_BUILTIN(BuiltinGroup::Misc, "MAKE16", Make16Handler, 2);
  ADD_BUILTIN(BuiltinGroup::Misc, "MAKE32", Make32Handler, 254);
  ADD_BUILTIN(BuiltinGroup::Misc, "ISAMOUNG", IsAmongHandler, 2);
  ADD_BUILTIN(BuiltinGroup::Misc, "ISAMONG", IsAmongHandler, 2);
}

}  // namespace lusk
