// The copies: the block copy (a constant string or a RAM block copied to
// RAM, in line for short constant counts, else in a loop through FSR with
// the count in scratch byte 2), the string copy, the block fill through
// the library routine "MEMSET", and the string output that calls a
// character routine once per character.
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"
#include "shape/kx_gen_indirect.h"

namespace lusk {

namespace {

constexpr uint16_t kIndf = 0;
constexpr uint16_t kFsr = 4;
constexpr uint16_t kStatus = 3;
constexpr int kZeroBit = 2;
constexpr uint16_t kScratch1 = 4097, kScratch2 = 4098, kScratch3 = 4099, kScratch4 = 4100;
// In-line limits: both sides direct, one side through FSR. A structure
// assigned on a part with banks has its direct side mostly in banked RAM,
// where each byte in line costs a bank select (which moves FSR) and FSR's
// reload: from three bytes on the loop is shorter.
constexpr int32_t kDirectMoves = 8, kIndirectMoves = 5, kBankedIndirectMoves = 2;
constexpr int32_t kLiteralDirectMoves = 6, kLiteralIndirectMoves = 5;

// A side of the copy: direct when it is the address of a variable (the
// bytes are that variable from its offset), else a pointer value.
bool IsDirect(const OPERAND_RECORD& side) { return side.kind == OK_VAR_ADDRESS; }

OPERAND_RECORD DirectByte(const OPERAND_RECORD& side, int32_t k) {
  return OPERAND_VAR_AT(side.value, int16_t(side.offset + k), TC_BYTE);
}

OPERAND_RECORD Pointer(const OPERAND_RECORD& side) {
  OPERAND_RECORD pointer = side;
  if (pointer.kind == OK_VAR_ADDRESS) pointer.type = TC_BYTE_POINTER;
  return pointer;
}

OPERAND_RECORD IndfByte() { return OPERAND_ADDR_TYPED(kIndf, TC_BYTE); }
OPERAND_RECORD FsrByte() { return OPERAND_ADDR_TYPED(kFsr, TC_BYTE); }
OPERAND_RECORD ScratchByte(uint16_t address) { return OPERAND_ADDR_TYPED(address, TC_BYTE); }

void IncrementFsr(EXPR_RECORD& r) { EMIT_MACH_CODE(r, IC_INCF_F, OK_ADDR, kFsr, 0); }

// BTFSC STATUS,Z; GOTO end.
void SkipToEndWhenZero(EXPR_RECORD& r, uint16_t end) {
  EMIT_MACH_CODE_BIT(r, IC_BTFSC, OPERAND_ADDR(kStatus), kZeroBit);
  EMIT_GOTO(r, end);
}

// Scratch byte 2 := count; a zero count goes to `end`. True when the copy
// can be left out altogether (a constant count of 0).
bool LoadCount(EXPR_RECORD& r, const OPERAND_RECORD& count, uint16_t end) {
  if (count.kind == OK_CONST) {
    if ((count.value & 0xFF) == 0) return true;
    EMIT_MOVE(r, ScratchByte(kScratch2), OPERAND_CONST(count.value & 0xFF));
    return false;
  }
  EMIT_MOVE(r, OPERAND_W(), count);
  EMIT_MACH_CODE(r, IC_MOVWF, OK_ADDR, kScratch2, 0);
  SkipToEndWhenZero(r, end);
  return false;
}

void LoopTail(EXPR_RECORD& r, uint16_t loop, uint16_t end) {
  EMIT_MACH_CODE(r, IC_DECFSZ_F, OK_ADDR, kScratch2, 0);
  EMIT_GOTO(r, loop);
  EMIT_LABEL(r, end);
}

// The table routine of a string literal leaves element W in W.
void ReadLiteralElement(EXPR_RECORD& r, uint16_t table) {
  const uint16_t name = FIND_ID(false, ConstTableName(table));
  const uint16_t routine = name ? LOOKUP_SYMBOL(name) : 0;
  if (routine == 0 || ENTRY(routine).kind != kKindProc) throw Ecerror(kInternalError, "MEMCPY");
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, name, 0, 0, 0);
  EMIT_OP(r, OP_FUNCTION, rid, OPERAND_CONST(0), OPERAND_VAR(routine, TC_BYTE));
  EMIT_OP(r, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void CopyLiteral(EXPR_RECORD& r, const OPERAND_RECORD& destination, const OPERAND_RECORD& literal,
                 const OPERAND_RECORD& count) {
  const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(literal.value));
  const std::string bytes = table ? table->bytes : std::string(1, '\0');
  const bool direct = IsDirect(destination);
  const int32_t limit = direct ? kLiteralDirectMoves : kLiteralIndirectMoves;
  if (count.kind == OK_CONST && count.value >= 0 && count.value <= limit) {
    if (!direct && count.value > 0) EMIT_MOVE(r, FsrByte(), Pointer(destination));
    for (int32_t k = 0; k < count.value; ++k) {
      const size_t at = size_t(literal.offset) + size_t(k);
      const OPERAND_RECORD byte = OPERAND_CONST(at < bytes.size() ? uint8_t(bytes[at]) : 0);
      if (direct) {
        EMIT_MOVE(r, DirectByte(destination, k), byte);
      } else {
        if (k > 0) IncrementFsr(r);
        EMIT_MOVE(r, IndfByte(), byte);
      }
    }
    return;
  }
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  // The index walks in scratch byte 1, the one byte the loop leaves free.
  EMIT_MOVE(r, ScratchByte(kScratch1), OPERAND_CONST(literal.offset & 0xFF));
  if (LoadCount(r, count, end)) return;
  EMIT_MOVE(r, FsrByte(), Pointer(destination));
  EMIT_LABEL(r, loop);
  EMIT_MOVE(r, OPERAND_W(), ScratchByte(kScratch1));
  ReadLiteralElement(r, uint16_t(literal.value));
  EMIT_MOVE(r, IndfByte(), OPERAND_W());
  EMIT_MACH_CODE(r, IC_INCF_F, OK_ADDR, kScratch1, 0);
  IncrementFsr(r);
  LoopTail(r, loop, end);
}

// One side through FSR, the other direct: byte k moves with FSR walking.
void CopyInLine(EXPR_RECORD& r, const OPERAND_RECORD& destination, const OPERAND_RECORD& source, int32_t n) {
  const bool direct_destination = IsDirect(destination), direct_source = IsDirect(source);
  if (n > 0 && !direct_destination) EMIT_MOVE(r, FsrByte(), Pointer(destination));
  if (n > 0 && !direct_source) EMIT_MOVE(r, FsrByte(), Pointer(source));
  for (int32_t k = 0; k < n; ++k) {
    if (k > 0 && !(direct_destination && direct_source)) IncrementFsr(r);
    EMIT_MOVE(r, direct_destination ? DirectByte(destination, k) : IndfByte(),
              direct_source ? DirectByte(source, k) : IndfByte());
  }
}

// The most bytes copied in line: none where both sides go through FSR.
int32_t InLineLimit(int indirect_sides, bool walk) {
  if (indirect_sides == 0) return kDirectMoves;
  if (indirect_sides == 2) return -1;
  return walk && DEVICE_RAM_BANKS() > 1 ? kBankedIndirectMoves : kIndirectMoves;
}

// A side's address for the loop to step: a temporary the caller handed
// over is stepped in place; anything else is copied into the side's
// scratch byte where the program has the extra scratch bytes anyway (every
// bank shares them), else into a temporary of the copy's own (`own`, 0
// when none was needed).
OPERAND_RECORD WalkedAddress(EXPR_RECORD& r, const OPERAND_RECORD& side, uint16_t scratch, uint8_t& own) {
  if (side.kind == OK_DYN) return Pointer(side);
  OPERAND_RECORD address = ScratchByte(scratch);
  if (!EXTRA_SCRATCH_NEEDED()) {
    uint8_t status = STATUS_NO_ERROR;
    own = ALLOC_TEMP(r, TC_BYTE_POINTER, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
    address = OPERAND_TEMP_TYPED(own, TC_BYTE_POINTER);
  }
  EMIT_MOVE(r, address, Pointer(side));
  return address;
}

// The copy loop: the count in scratch byte 2, the byte on its way in
// scratch byte 1. Where the caller hands over at least one address
// temporary of its own (`walk`), that one is stepped in place and the
// other side as WalkedAddress says; else both addresses are stepped in
// scratch bytes 3 and 4 (two temporaries where pointers are two bytes).
void CopyRam(EXPR_RECORD& r, const OPERAND_RECORD& destination, const OPERAND_RECORD& source,
             const OPERAND_RECORD& count, bool walk) {
  const int indirect_sides = int(!IsDirect(destination)) + int(!IsDirect(source));
  if (count.kind == OK_CONST && count.value >= 0 && count.value <= InLineLimit(indirect_sides, walk))
    return CopyInLine(r, destination, source, count.value);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  const bool wide = DEVICE_SETTINGS().pointer_bytes == 2;
  walk = walk && !wide && (source.kind == OK_DYN || destination.kind == OK_DYN);
  // Four scratch bytes: pointers, count and the byte on its way.
  if (!wide && !walk) NEED_EXTRA_SCRATCH();
  uint8_t status = STATUS_NO_ERROR;
  OPERAND_RECORD from = ScratchByte(kScratch3), to = ScratchByte(kScratch4);
  uint8_t from_temp = 0, to_temp = 0;
  if (wide) {
    from_temp = ALLOC_TEMP(r, TC_WORD, status);
    to_temp = ALLOC_TEMP(r, TC_WORD, status);
    if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
    from = OPERAND_TEMP_TYPED(from_temp, TC_WORD);
    to = OPERAND_TEMP_TYPED(to_temp, TC_WORD);
  }
  if (walk) {
    from = WalkedAddress(r, source, kScratch3, from_temp);
    to = WalkedAddress(r, destination, kScratch4, to_temp);
  } else {
    EMIT_MOVE(r, from, Pointer(source));
    EMIT_MOVE(r, to, Pointer(destination));
  }
  if (!LoadCount(r, count, end)) {
    EMIT_LABEL(r, loop);
    EMIT_MOVE(r, FsrByte(), from);
    EMIT_MOVE(r, ScratchByte(kScratch1), IndfByte());
    EMIT_MOVE(r, FsrByte(), to);
    EMIT_MOVE(r, IndfByte(), ScratchByte(kScratch1));
    EMIT_OP(r, OP_INC, from, OPERAND_NONE(), OPERAND_CONST(1));
    EMIT_OP(r, OP_INC, to, OPERAND_NONE(), OPERAND_CONST(1));
    LoopTail(r, loop, end);
  }
  const TYPE_CODE temp_type = wide ? TC_WORD : TC_BYTE_POINTER;
  if (to_temp) FREE_TEMP(r, to_temp, temp_type);
  if (from_temp) FREE_TEMP(r, from_temp, temp_type);
}

// One call of the character routine with `character` as its argument.
void CallCharacterRoutine(EXPR_RECORD& r, uint16_t routine, const OPERAND_RECORD& character) {
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, ENTRY(routine).name, 0, 0, 0);
  EMIT_OP(r, OP_FUNCTION, rid, OPERAND_CONST(HIGHEST_TEMP_IN_USE(r)), OPERAND_VAR(routine, ENTRY(routine).type));
  r.operations[NEW_OP(r)].operand1 = character;
  EMIT_OP(r, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
}

// The index walks the literal's table from its start offset; a 0 ends.
void PutLiteral(EXPR_RECORD& r, uint16_t routine, const OPERAND_RECORD& literal, uint8_t& status) {
  const uint8_t index = ALLOC_TEMP(r, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD at = OPERAND_TEMP_TYPED(index, TC_BYTE);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  EMIT_MOVE(r, at, OPERAND_CONST(literal.offset & 0xFF));
  EMIT_LABEL(r, loop);
  EMIT_MOVE(r, OPERAND_W(), at);
  ReadLiteralElement(r, uint16_t(literal.value));
  EMIT_MACH_CODE(r, IC_IORLW, OK_CONST, 0, 0);
  SkipToEndWhenZero(r, end);
  EMIT_MACH_CODE_OPERAND(r, IC_INCF_F, at);
  EMIT_MACH_CODE(r, IC_MOVWF, OK_ADDR, kScratch1, 0);
  CallCharacterRoutine(r, routine, ScratchByte(kScratch1));
  EMIT_GOTO(r, loop);
  EMIT_LABEL(r, end);
  FREE_TEMP(r, index, TC_BYTE);
}

// The string copy from RAM: byte by byte through two pointer temporaries
// up to and with the terminating 0.
void CopyStringRam(EXPR_RECORD& r, const OPERAND_RECORD& destination, const OPERAND_RECORD& source) {
  code::Code c(r);
  const OPERAND_RECORD from = c.Temporary(TC_BYTE), to = c.Temporary(TC_BYTE), byte = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  c.Move(from, Pointer(source));
  c.Move(to, Pointer(destination));
  c.Label(loop);
  c.Move(FsrByte(), from);
  c.Move(byte, IndfByte());
  c.Move(FsrByte(), to);
  c.Move(IndfByte(), byte);
  c.F(IC_MOVF_F, IndfByte());
  SkipToEndWhenZero(r, end);
  c.F(IC_INCF_F, to);
  c.F(IC_INCF_F, from);
  c.Goto(loop);
  c.Label(end);
  for (const OPERAND_RECORD* t : {&byte, &to, &from}) FREE_TEMP(r, t->value, TC_BYTE);
}

// The string copy from a literal: each character is read from the
// literal's table before FSR points at its place.
void CopyStringLiteral(EXPR_RECORD& r, const OPERAND_RECORD& destination, const OPERAND_RECORD& literal) {
  code::Code c(r);
  const OPERAND_RECORD to = c.Temporary(TC_BYTE), at = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  c.Move(to, Pointer(destination));
  c.Move(at, OPERAND_CONST(literal.offset & 0xFF));
  c.Label(loop);
  c.F(IC_MOVF_W, at);
  ReadLiteralElement(r, uint16_t(literal.value));
  c.F(IC_MOVWF, ScratchByte(kScratch1));
  c.Move(FsrByte(), to);
  c.F(IC_MOVF_W, ScratchByte(kScratch1));
  c.F(IC_MOVWF, IndfByte());
  c.Literal(IC_IORLW, 0);
  SkipToEndWhenZero(r, end);
  c.F(IC_INCF_F, to);
  c.F(IC_INCF_F, at);
  c.Goto(loop);
  c.Label(end);
  for (const OPERAND_RECORD* t : {&at, &to}) FREE_TEMP(r, t->value, TC_BYTE);
}

// "MEMSET" (destination, value, count): count bytes from the destination
// get the value; FSR is loaded from the destination parameter, the value
// and the count are copied to scratch bytes, so that the loop needs no bank.
void BuildMemset(code::Code& c, uint16_t routine) {
  const OPERAND_RECORD destination = code::Parameter(routine, 1, TC_BYTE);
  const OPERAND_RECORD value = code::Parameter(routine, 2, TC_BYTE), count = code::Parameter(routine, 3, TC_BYTE);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  c.F(IC_MOVF_W, value);
  c.F(IC_MOVWF, ScratchByte(kScratch1));
  c.F(IC_MOVF_W, count);
  c.F(IC_MOVWF, ScratchByte(kScratch2));
  SkipToEndWhenZero(c.record(), end);
  c.F(IC_MOVF_W, destination);
  c.F(IC_MOVWF, FsrByte());
  c.Label(loop);
  c.F(IC_MOVF_W, ScratchByte(kScratch1));
  c.F(IC_MOVWF, IndfByte());
  IncrementFsr(c.record());
  LoopTail(c.record(), loop, end);
}

uint16_t MemsetRoutine() { return code::LIBRARY_ROUTINE("MEMSET", TC_BYTE, 3, TC_BYTE, 0, TC_BYTE, BuildMemset); }

// A string literal, or a constant where an address must stand, raises 41.
void RequireAddress(const OPERAND_RECORD& operand) {
  if (operand.kind == OK_STR || operand.kind == OK_CONST) throw Ecerror(kExpectingLvalue, "");
}

void StrcpyHandler(EXPR_RECORD& r, OPERAND_RECORD* arguments, uint8_t count, uint16_t) {
  Builtins().GEN_STRCPY(r, arguments, count, 0);
}

// The characters of a string in RAM up to its 0, each passed to the
// routine through INDF; FSR is kept across the call in a temporary.
void PutRamString(EXPR_RECORD& r, uint16_t function_symbol, const OPERAND_RECORD& text) {
  code::Code c(r);
  const OPERAND_RECORD pointer = c.Temporary(TC_BYTE);
  const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
  c.Move(FsrByte(), Pointer(text));
  c.Label(loop);
  c.Literal(IC_MOVLW, 0);
  c.F(IC_IORWF_W, IndfByte());
  SkipToEndWhenZero(r, end);
  c.Move(pointer, FsrByte());
  EMIT_SYMBOL_CALL(r, function_symbol, IndfByte(), OPERAND_NONE(), OPERAND_NONE());
  c.Move(FsrByte(), pointer);
  IncrementFsr(r);
  c.Goto(loop);
  c.Label(end);
  FREE_TEMP(r, pointer.value, TC_BYTE);
}

void MemcpyHandler(EXPR_RECORD& r, OPERAND_RECORD* arguments, uint8_t count, uint16_t) {
  Builtins().GEN_MEMCPY(r, arguments, count, 0);
}

void MemsetHandler(EXPR_RECORD& r, OPERAND_RECORD* arguments, uint8_t count, uint16_t) {
  if (count < 3) throw Ecerror(kBadBuiltinParameters, "");
  RequireAddress(arguments[0]);
  if (arguments[1].kind == OK_STR || arguments[2].kind == OK_STR) throw Ecerror(kExpectingLvalue, "");
  EMIT_DEFINED_ROUTINE_CALL(r, MemsetRoutine(), Pointer(arguments[0]), arguments[2], arguments[1]);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

}  // namespace

void InstallCopyBuiltins() {
  ADD_BUILTIN(BuiltinGroup::String, "STRCPY", StrcpyHandler, 2);
  ADD_BUILTIN(BuiltinGroup::String, "MEMCPY", MemcpyHandler, 3);
  ADD_BUILTIN(BuiltinGroup::Misc, "MEMSET", MemsetHandler, 3);
}

void BuiltinFrame::GEN_STRCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t) {
  if (count < 2) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD& destination = descriptor[0];
  const OPERAND_RECORD& source = descriptor[1];
  RequireAddress(destination);
  if (source.kind == OK_STR) {
    CopyStringLiteral(record, destination, source);
  } else {
    if (source.kind == OK_CONST) throw Ecerror(kExpectingLvalue, "");
    CopyStringRam(record, destination, source);
  }
  EMIT_RESULT_IN_W(record, TC_BYTE);
}

void BuiltinFrame::GEN_PUT_CONST_STRING(EXPR_RECORD& record, uint16_t function_symbol, const OPERAND_RECORD& text,
                                        uint8_t& status, bool) {
  if (status != STATUS_NO_ERROR) return;
  if (text.kind == OK_CONST) {
    status = kExpectingLvalue;
    return;
  }
  if (text.kind == OK_STR) PutLiteral(record, function_symbol, text, status);
  else PutRamString(record, function_symbol, text);
  if (status == STATUS_NO_ERROR) EMIT_RESULT_IN_W(record, TC_BYTE);
}

void BuiltinFrame::GEN_MEMCPY(EXPR_RECORD& record, const OPERAND_RECORD* descriptor, uint8_t count, uint8_t flag) {
  if (count < 3) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD& destination = descriptor[0];
  const OPERAND_RECORD& source = descriptor[1];
  const OPERAND_RECORD& size = descriptor[2];
  if (destination.kind == OK_STR || size.kind == OK_STR || destination.kind == OK_CONST)
    throw Ecerror(kExpectingLvalue, "");
  if (source.kind == OK_STR) CopyLiteral(record, destination, source, size);
  else CopyRam(record, destination, source, size, flag == kCopyWalksTemporaries);
  EMIT_RESULT_IN_W(record, TC_BYTE);
}

}  // namespace lusk
