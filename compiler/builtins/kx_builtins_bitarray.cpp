// The bit-array routines: bit n of the bytes from address p, read or
// written. A read takes (bit number, array address), a write (value,
// array address, bit number): the value comes first, so that a value the
// caller worked out in W goes straight into its parameter. The bit number
// is a byte for arrays of up to 256 bits ("READBITA", "WRITEBITA") and 16
// bits for larger ones ("READBBITA", "WRITEBBITA"); the value is a byte (0
// clears, anything else sets) and the address a byte, passed in W (a
// constant the caller loads last, after the other arguments) and kept in
// its parameter. A read leaves the bit in bit 0 of scratch byte 2.
//
// The routines use scratch bytes 1 and 2 and may change the bit number;
// FSR is loaded last, so that nothing between it and INDF needs a bank.
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::Scratch;
using code::Status;

// s1 := (n AND 7) + 1, the passes of a shift loop that moves bit n AND 7
// to bit 0.
void BitPasses(Code& c, const OPERAND_RECORD& n) {
  c.F(IC_MOVF_W, ByteOf(n, 0));
  c.Literal(IC_ANDLW, 7);
  c.F(IC_MOVWF, Scratch(1));
  c.F(IC_INCF_F, Scratch(1));
}

// W := the byte index n >> 3 plus the array address. A byte index is
// shifted through the scratch byte `through` (the carries shifted in are
// masked off); a word index is shifted in place.
void ByteAddress(Code& c, const OPERAND_RECORD& n, int bytes, const OPERAND_RECORD& array, int through) {
  if (bytes == 1) {
    c.F(IC_RRF_W, n);
    c.F(IC_MOVWF, Scratch(through));
    c.F(IC_RRF_F, Scratch(through));
    c.F(IC_RRF_W, Scratch(through));
    c.Literal(IC_ANDLW, 0x1F);
  } else {
    for (int pass = 0; pass < 3; ++pass) {
      c.Bit(IC_BCF, Status(), code::kCarry);
      for (int k = bytes - 1; k >= 0; --k) c.F(IC_RRF_F, ByteOf(n, k));
    }
    c.F(IC_MOVF_W, ByteOf(n, 0));
  }
  c.F(IC_ADDWF_W, array);
}

// s2 := 1 << (n AND 7), without a loop: 1, 2, 4 or 8 from bits 0 and 1,
// moved to the high half by bit 2.
void Mask(Code& c, const OPERAND_RECORD& n) {
  const OPERAND_RECORD low = ByteOf(n, 0);
  c.Literal(IC_MOVLW, 1);
  c.Bit(IC_BTFSC, low, 1);
  c.Literal(IC_MOVLW, 4);
  c.F(IC_MOVWF, Scratch(2));
  c.Bit(IC_BTFSC, low, 0);
  c.F(IC_ADDWF_F, Scratch(2));
  c.Bit(IC_BTFSC, low, 2);
  c.F(IC_SWAPF_F, Scratch(2));
}

// The byte is shifted right until the bit is bit 0 of s2: fewer words than
// a mask where the bit is read.
void BuildRead(Code& c, uint16_t routine, TYPE_CODE index_type) {
  const int bytes = index_type == TC_WORD ? 2 : 1;
  const OPERAND_RECORD n = code::Parameter(routine, 1, index_type), array = code::Parameter(routine, 2, TC_BYTE);
  const uint16_t loop = NEW_LABEL(), test = NEW_LABEL();
  c.F(IC_MOVWF, array);
  BitPasses(c, n);
  ByteAddress(c, n, bytes, array, 2);
  c.F(IC_MOVWF, code::Fsr());
  c.F(IC_MOVF_W, code::Indf());
  c.F(IC_MOVWF, Scratch(2));
  c.Goto(test);
  c.Label(loop);
  c.F(IC_RRF_F, Scratch(2));
  c.Label(test);
  c.F(IC_DECFSZ_F, Scratch(1));
  c.Goto(loop);
}

// The bit is set, then flipped back when the value is 0: the carry, which
// neither the IOR nor the moves touch, says which. FSR is loaded last, so
// that nothing between it and INDF needs a bank.
void BuildWrite(Code& c, uint16_t routine, TYPE_CODE index_type) {
  const int bytes = index_type == TC_WORD ? 2 : 1;
  const OPERAND_RECORD value = code::Parameter(routine, 1, TC_BYTE), array = code::Parameter(routine, 2, TC_BYTE);
  const OPERAND_RECORD n = code::Parameter(routine, 3, index_type);
  c.F(IC_MOVWF, array);
  Mask(c, n);
  ByteAddress(c, n, bytes, array, 1);
  c.F(IC_MOVWF, Scratch(1));
  // C := value != 0 (value - 1 borrows only from 0).
  c.Literal(IC_MOVLW, 1);
  c.F(IC_SUBWF_W, value);
  c.F(IC_MOVF_W, Scratch(1));
  c.F(IC_MOVWF, code::Fsr());
  c.F(IC_MOVF_W, Scratch(2));
  c.F(IC_IORWF_F, code::Indf());
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.F(IC_XORWF_F, code::Indf());
}

uint16_t Routine(const char* name, bool write, TYPE_CODE index_type) {
  if (write)
    return code::LIBRARY_ROUTINE(name, TC_BYTE, 2, TC_BYTE, 1, index_type,
                                 [index_type](Code& c, uint16_t routine) { BuildWrite(c, routine, index_type); });
  return code::LIBRARY_ROUTINE(name, TC_BYTE, 1, index_type, 1, TC_BYTE,
                               [index_type](Code& c, uint16_t routine) { BuildRead(c, routine, index_type); });
}

}  // namespace

uint16_t BuiltinFrame::READBITA_ROUTINE() { return Routine("READBITA", false, TC_BYTE); }
uint16_t BuiltinFrame::READBBITA_ROUTINE() { return Routine("READBBITA", false, TC_WORD); }
uint16_t BuiltinFrame::WRITEBITA_ROUTINE() { return Routine("WRITEBITA", true, TC_BYTE); }
uint16_t BuiltinFrame::WRITEBBITA_ROUTINE() { return Routine("WRITEBBITA", true, TC_WORD); }

}  // namespace lusk
