// The bit-array routines: bit n of the bytes from address p, read or
// written. Their parameters are (bit number[, value], array address): the
// bit number is a byte for arrays of up to 256 bits ("READBITA",
// "WRITEBITA") and 16 bits for larger ones ("READBBITA", "WRITEBBITA");
// the value is a byte (0 clears, anything else sets) and the address a
// byte. A read leaves the bit in bit 0 of scratch byte 2.
//
// The routines use scratch bytes 1 and 2 and change the bit number; FSR
// is loaded last, so that nothing between it and INDF needs a bank.
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::Scratch;
using code::Status;

// s1 := (n AND 7) + 1, the passes of a shift loop that moves bit 0 to bit
// n AND 7; then n := n >> 3, the byte index, in place.
void SplitBitNumber(Code& c, const OPERAND_RECORD& n, int bytes) {
  c.F(IC_MOVF_W, ByteOf(n, 0));
  c.Literal(IC_ANDLW, 7);
  c.F(IC_MOVWF, Scratch(1));
  c.F(IC_INCF_F, Scratch(1));
  for (int pass = 0; pass < 3; ++pass) {
    c.Bit(IC_BCF, Status(), code::kCarry);
    for (int k = bytes - 1; k >= 0; --k) c.F(IC_RRF_F, ByteOf(n, k));
  }
}

// A loop of `shift` (RLF or RRF) on f, s1 - 1 times.
void ShiftBySplit(Code& c, INSTRUCTION_CODE shift, const OPERAND_RECORD& f) {
  const uint16_t loop = NEW_LABEL(), test = NEW_LABEL();
  c.Goto(test);
  c.Label(loop);
  c.F(shift, f);
  c.Label(test);
  c.F(IC_DECFSZ_F, Scratch(1));
  c.Goto(loop);
}

// FSR := byte index (byte 0 of n) + array address.
void PointAtByte(Code& c, const OPERAND_RECORD& n, const OPERAND_RECORD& array) {
  c.F(IC_MOVF_W, array);
  c.F(IC_ADDWF_W, ByteOf(n, 0));
  c.F(IC_MOVWF, code::Fsr());
}

void BuildRead(Code& c, uint16_t routine, TYPE_CODE index_type) {
  const int bytes = index_type == TC_WORD ? 2 : 1;
  const OPERAND_RECORD n = code::Parameter(routine, 1, index_type), array = code::Parameter(routine, 2, TC_BYTE);
  SplitBitNumber(c, n, bytes);
  PointAtByte(c, n, array);
  c.F(IC_MOVF_W, code::Indf());
  c.F(IC_MOVWF, Scratch(2));
  ShiftBySplit(c, IC_RRF_F, Scratch(2));
}

void BuildWrite(Code& c, uint16_t routine, TYPE_CODE index_type) {
  const int bytes = index_type == TC_WORD ? 2 : 1;
  const OPERAND_RECORD n = code::Parameter(routine, 1, index_type);
  const OPERAND_RECORD value = code::Parameter(routine, 2, TC_BYTE), array = code::Parameter(routine, 3, TC_BYTE);
  const uint16_t clear = NEW_LABEL(), end = NEW_LABEL();
  SplitBitNumber(c, n, bytes);
  // The mask in s2; the carry stays 0 while a single bit moves up.
  c.F(IC_CLRF, Scratch(2));
  c.F(IC_INCF_F, Scratch(2));
  c.Bit(IC_BCF, Status(), code::kCarry);
  ShiftBySplit(c, IC_RLF_F, Scratch(2));
  c.F(IC_MOVF_F, value);
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.Goto(clear);
  PointAtByte(c, n, array);
  c.F(IC_MOVF_W, Scratch(2));
  c.F(IC_IORWF_F, code::Indf());
  c.Goto(end);
  c.Label(clear);
  PointAtByte(c, n, array);
  c.F(IC_COMF_W, Scratch(2));
  c.F(IC_ANDWF_F, code::Indf());
  c.Label(end);
}

uint16_t Routine(const char* name, bool write, TYPE_CODE index_type) {
  if (write)
    return code::LIBRARY_ROUTINE(name, TC_BYTE, 1, index_type, 2, TC_BYTE,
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
