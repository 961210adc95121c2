// Shifting and rotating a block of memory through the carry: SHIFT_LEFT,
// SHIFT_RIGHT (a bit shifted in, the bit shifted out as the value),
// ROTATE_LEFT and ROTATE_RIGHT (the bit shifted out comes in at the other
// end). The block is the bytes of a variable whose address is given, or
// the bytes a pointer value points at, walked through FSR.
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_read_diag.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

using code::Code;
using code::Fsr;
using code::Indf;
using code::Scratch;
using code::Status;

// The block of a shift or rotate: n bytes from the address operand.
struct Block {
  OPERAND_RECORD address;
  int bytes = 0;
  bool direct() const { return address.kind == OK_VAR_ADDRESS; }
  // Byte k of a direct block.
  OPERAND_RECORD Byte(int k) const { return OPERAND_VAR_AT(address.value, int16_t(address.offset + k), TC_BYTE); }
};

Block ReadBlock(const OPERAND_RECORD* a, uint8_t count) {
  if (count < 2) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD& address = a[0];
  const bool place =
      address.kind == OK_VAR_ADDRESS || address.kind == OK_VAR || address.kind == OK_ADDR || address.kind == OK_DYN;
  if (!place || a[1].kind != OK_CONST || a[1].value < 1 || a[1].value > 255) throw Ecerror(kBadBuiltinParameters, "");
  return Block{address, int(a[1].value)};
}

// W := the address of byte k of a block through a pointer; the addition
// changes the carry.
void LoadPointer(Code& c, const Block& b, int k) {
  OPERAND_RECORD pointer = b.address;
  pointer.type = TC_BYTE;
  if (k == 0) return c.Move(OPERAND_W(), pointer);
  c.Literal(IC_MOVLW, k);
  c.F(IC_ADDWF_W, pointer);
}

// RLF (left) or RRF over the bytes of the block, the lowest first going
// left, the highest first going right; FSR already points at the first
// byte of a block through a pointer. Neither FSR steps nor bank selections
// change the carry.
void ShiftBytes(Code& c, const Block& b, bool left) {
  const INSTRUCTION_CODE rotate = left ? IC_RLF_F : IC_RRF_F;
  for (int i = 0; i < b.bytes; ++i) {
    const int k = left ? i : b.bytes - 1 - i;
    if (b.direct()) {
      c.F(rotate, b.Byte(k));
      continue;
    }
    if (i > 0) c.F(left ? IC_INCF_F : IC_DECF_F, Fsr());
    c.F(rotate, Indf());
  }
}

// FSR := the block's first byte of a walk left (its lowest) or right (its
// highest), for a block through a pointer.
void PointAtStart(Code& c, const Block& b, bool left) {
  if (b.direct()) return;
  LoadPointer(c, b, left ? 0 : b.bytes - 1);
  c.F(IC_MOVWF, Fsr());
}

// SHIFT_LEFT (variant 1) and SHIFT_RIGHT (0) of (address, count, bit):
// the bit, a condition the call parser has appended, comes in at the
// lowest (left) or highest (right) bit; the value is the bit shifted out.
void ShiftHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  const Block b = ReadBlock(a, count);
  const bool left = variant == 1;
  Code c(r);
  // The condition's outcome is kept in scratch byte 1 while FSR is set.
  const OP_RECORD& last = r.operations[r.op_count];
  if (last.op_code == OP_NOP && last.operand1.kind == OK_CONST) {
    c.Literal(IC_MOVLW, last.operand1.value != 0 ? 1 : 0);
  } else if (IS_TEST_OP(last.op_code)) {
    const uint16_t when_false = uint16_t(last.operand2.value), when_true = uint16_t(last.operand3.value);
    const uint16_t join = NEW_LABEL();
    c.Label(when_true);
    c.Literal(IC_MOVLW, 1);
    c.Goto(join);
    c.Label(when_false);
    c.Literal(IC_MOVLW, 0);
    c.Label(join);
  } else {
    throw Ecerror(kBadBuiltinParameters, "");
  }
  c.F(IC_MOVWF, Scratch(1));
  PointAtStart(c, b, left);
  c.F(IC_RRF_W, Scratch(1));  // the carry := the bit to shift in
  ShiftBytes(c, b, left);
  c.Literal(IC_MOVLW, 0);
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Literal(IC_MOVLW, 1);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// ROTATE_LEFT (variant 1) and ROTATE_RIGHT (0) of (address, count): the
// byte at the far end of the walk gives the carry (its top bit going left,
// its lowest going right), then the bytes shift through it.
void RotateHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  const Block b = ReadBlock(a, count);
  const bool left = variant == 1;
  Code c(r);
  const int far = left ? b.bytes - 1 : 0;
  if (b.direct()) {
    c.F(left ? IC_RLF_W : IC_RRF_W, b.Byte(far));
  } else {
    LoadPointer(c, b, far);
    c.F(IC_MOVWF, Fsr());
    c.F(IC_MOVF_W, Indf());
    c.F(IC_MOVWF, Scratch(1));
    PointAtStart(c, b, left);
    c.F(left ? IC_RLF_W : IC_RRF_W, Scratch(1));
  }
  ShiftBytes(c, b, left);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

}  // namespace

void InstallShiftBuiltins() {
  ADD_BUILTIN(BuiltinGroup::Misc, "SHIFT_LEFT", ShiftHandler, 255, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "SHIFT_RIGHT", ShiftHandler, 255, 0);
  ADD_BUILTIN(BuiltinGroup::Misc, "ROTATE_LEFT", RotateHandler, 2, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "ROTATE_RIGHT", RotateHandler, 2, 0);
}

}  // namespace lusk
