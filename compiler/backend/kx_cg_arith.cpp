// Addition, subtraction, bitwise logic, increments and decrements.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "backend/kx_cg_internal.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

bool IsReg(const OPERAND_RECORD& o) { return IS_ADDR(o); }

bool SameByte(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (a.kind != b.kind) return false;
  if (IS_CONST(a)) return (a.value & 0xFF) == (b.value & 0xFF);
  if (IS_W(a)) return true;
  return IS_ADDR(a) && a.value == b.value;
}

bool SameArithOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.value == b.value && a.type == b.type && !IS_CONST(a);
}

// A register whose two reads may give two values: a special register (a
// timer counts between them) or a volatile variable, whose every read C
// keeps. x - x of it is worked out, not taken as 0.
bool ReadsMayDiffer(const OPERAND_RECORD& o) {
  if (!IsReg(o)) return false;
  if (o.offset > 0 && CG_IS_VOLATILE(VARIABLE_REFERENCE_SYMBOL(o.offset))) return true;
  for (int k = 0; k < OPERAND_SIZE(o); ++k)
    if (CG_SPECIAL_REGISTER(static_cast<uint16_t>(o.value + k))) return true;
  return false;
}

// A W destination of two bytes computes byte 0 in W and parks it while
// the high byte (scratch 3) is formed: in scratch 2, or in scratch 1 where
// an operand's high byte lies in scratch 2 (a 16-bit call's result).
uint16_t ParkedLow(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  auto highIn = [](const OPERAND_RECORD& o, int reg) {
    return IS_DIRECT(o) && OPERAND_SIZE(o) >= 2 && o.value + 1 == reg;
  };
  const int place = SCRATCH(2);
  return highIn(a, place) || highIn(b, place) ? SCRATCH(1) : SCRATCH(2);
}

void ParkW(uint16_t place, WALK_STATE& walk) {
  EMIT_ADDRESS(IC_MOVWF, place);
  walk.wMirror = place;
}

// Bytes that may be one register: a direct one and the one FSR points at.
bool MayBeOneByte(const OPERAND_RECORD& x, const OPERAND_RECORD& y) {
  return (IS_INDF(x) && IS_DIRECT(y)) || (IS_DIRECT(x) && IS_INDF(y));
}

int ResultBytes(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return std::min(OPERAND_SIZE(d), std::max(OPERAND_SIZE(a), OPERAND_SIZE(b)));
}

// Bytes n .. size-1 of the destination: cleared, then sign-filled.
void ClearUpperBytes(const OPERAND_RECORD& d, int n, bool signFill, WALK_STATE& walk) {
  const int size = OPERAND_SIZE(d);
  if (n >= size) return;
  OPERAND_RECORD top = BYTE_OF(d, n - 1, walk);
  if (IS_W(top)) {
    // Every operand byte is used by now.
    if (walk.wMirror == 0xFFFF) ParkW(SCRATCH(2), walk);
    top = ADDR_OPERAND(walk.wMirror);
  }
  const uint16_t signBit = static_cast<uint16_t>(top.value * 8 + 7);
  for (int k = n; k < size; ++k) {
    const OPERAND_RECORD byte = BYTE_OF(d, k, walk);
    MOVE_BYTE(byte, CONST_OPERAND(0));
    if (signFill) {
      EMIT_BIT(IC_BTFSC, signBit);
      EMIT_FILE(IC_DECF_F, byte);
    }
  }
}

void ParkWIfNeeded(const OPERAND_RECORD& d, int k, WALK_STATE& walk, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (k == 1 && IS_W(d) && OPERAND_SIZE(d) == 2) ParkW(ParkedLow(a, b), walk);
}

// W := B_k plus the pending carry of an add (C set) or borrow of a
// subtract (C clear), ready for the ADDWF/SUBWF that follows. Where B_k is
// 255 and the carry is there, B_k + 1 is 256: the following instruction is
// skipped, leaving the byte and the carry as they are.
void LoadWithCarry(const OPERAND_RECORD& bk, bool carry_when_c_set) {
  const INSTRUCTION_CODE skip_without = carry_when_c_set ? IC_BTFSC : IC_BTFSS;
  const INSTRUCTION_CODE skip_with = carry_when_c_set ? IC_BTFSS : IC_BTFSC;
  if (IsReg(bk)) {
    EMIT_FILE(IC_MOVF_W, bk);
    EMIT_BIT(skip_without, BIT_C);
    EMIT_FILE(IC_INCFSZ_W, bk);
  } else if ((bk.value & 0xFF) == 255) {
    EMIT_LITERAL(IC_MOVLW, 255);
    EMIT_BIT(skip_with, BIT_C);
  } else {
    EMIT_LITERAL(IC_MOVLW, bk.value);
    EMIT_BIT(skip_without, BIT_C);
    EMIT_LITERAL(IC_MOVLW, bk.value + 1);
  }
}

// A byte of a register A_k and a constant B_k below 255 with the pending
// carry or borrow, stored elsewhere: W := B_k plus the carry (no skip, as
// B_k + 1 fits a byte), then ADDWF/SUBWF A_k,W and the store, without
// copying A_k into the destination first.
bool FormsCarryByteInW(const OPERAND_RECORD& dk, const OPERAND_RECORD& ak, const OPERAND_RECORD& bk) {
  return IS_CONST(bk) && (bk.value & 0xFF) != 255 && IsReg(ak) && !SameByte(dk, ak);
}

// The pending carry of an add (C set) or borrow of a subtract (C clear)
// taken into the register alone, its other byte being 0: 1 is added or
// subtracted only when it is pending, which leaves C as the next byte
// needs it (a skipped step leaves C as it was).
void ApplyPendingCarry(const OPERAND_RECORD& reg, bool add) {
  EMIT_LITERAL(IC_MOVLW, 1);
  EMIT_BIT(add ? IC_BTFSC : IC_BTFSS, BIT_C);
  EMIT_FILE(add ? IC_ADDWF_F : IC_SUBWF_F, reg);
}

bool IsZeroByte(const OPERAND_RECORD& o) { return IS_CONST(o) && (o.value & 0xFF) == 0; }

// The top byte of a sum or difference of two registers with the pending
// carry (add) or borrow (subtract), whose own carry out nothing reads:
// W := B_k plus the carry by INCF, where a B_k of 255 wraps to 0 and leaves
// A_k's byte as it should be, then ADDWF/SUBWF on A_k, in place or through
// W into D_k. No instruction is skipped, so a bank select may come between.
// Through W, B_k is read before A_k: not where A_k is read through FSR,
// which the read of B_k may have to give back first, nor into a byte every
// bank shares from two banks, whose selects would then come the other way.
bool FormsTopByteWithCarry(bool add, const OPERAND_RECORD& dk, const OPERAND_RECORD& ak, const OPERAND_RECORD& bk) {
  if (!IsReg(ak) || !IsReg(bk) || SameByte(dk, bk)) return false;
  const bool inPlace = IsReg(dk) && SameByte(dk, ak);
  const bool sharedFromTwoBanks = IN_OTHER_BANK(ak, bk) && IN_OTHER_BANK(ak, dk) && !IN_OTHER_BANK(dk, ak);
  if (!inPlace && (IS_INDF(ak) || sharedFromTwoBanks)) return false;
  EMIT_FILE(IC_MOVF_W, bk);
  EMIT_BIT(add ? IC_BTFSC : IC_BTFSS, BIT_C);
  EMIT_FILE(IC_INCF_W, bk);
  if (inPlace) {
    EMIT_FILE(add ? IC_ADDWF_F : IC_SUBWF_F, ak);
  } else {
    EMIT_FILE(add ? IC_ADDWF_W : IC_SUBWF_W, ak);
    if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
  }
  return true;
}

// The top byte the register FSR points at plus (add) or less B_k (a
// register or a constant) and the pending carry or borrow, in place: W :=
// B_k + carry (C set) or + borrow (C clear) is formed first (its carry out
// is not needed), so no skip lands on the access through FSR, which would
// have to reload FSR behind a jump.
bool UpdatesTopIndirectByte(const OPERAND_RECORD& ak, const OPERAND_RECORD& bk, bool add) {
  if (!IS_INDF(ak) || (!IsReg(bk) && !IS_CONST(bk)) || IS_INDF(bk)) return false;
  const INSTRUCTION_CODE skip_without = add ? IC_BTFSC : IC_BTFSS;
  if (IsReg(bk)) {
    EMIT_FILE(IC_MOVF_W, bk);
    EMIT_BIT(skip_without, BIT_C);
    EMIT_FILE(IC_INCF_W, bk);
  } else {
    EMIT_LITERAL(IC_MOVLW, bk.value & 0xFF);
    EMIT_BIT(skip_without, BIT_C);
    EMIT_LITERAL(IC_MOVLW, (bk.value + 1) & 0xFF);
  }
  EMIT_FILE(add ? IC_ADDWF_F : IC_SUBWF_F, ak);
  return true;
}

// A zero B_k of a subtraction keeps its two words (BTFSS C; DECF) where FSR
// is the program's own, which a skip may land beside; an 8-bit pointer
// lives in FSR's save byte and FSR would be loaded again behind a jump.
bool SubtractsTopIndirectByte(const OPERAND_RECORD& ak, const OPERAND_RECORD& bk) {
  if (IsZeroByte(bk) && CodegenHooks().pointer_bits != 8) return false;
  return UpdatesTopIndirectByte(ak, bk, false);
}

// W := B_k plus the pending carry, then ADDWF into the register A_k (in place).
void AddWithCarry(const OPERAND_RECORD& ak, const OPERAND_RECORD& bk) {
  if (IsZeroByte(bk)) {
    ApplyPendingCarry(ak, true);
    return;
  }
  LoadWithCarry(bk, true);
  EMIT_FILE(IC_ADDWF_F, ak);
}

// The register A_k minus B_k and the pending borrow, in place; on the last
// byte a zero B_k needs no borrow out.
void SubtractWithBorrow(const OPERAND_RECORD& ak, const OPERAND_RECORD& bk, bool last) {
  if (IsZeroByte(bk) && last) {
    EMIT_BIT(IC_BTFSS, BIT_C);
    EMIT_FILE(IC_DECF_F, ak);
  } else if (IsZeroByte(bk)) {
    ApplyPendingCarry(ak, false);
  } else {
    LoadWithCarry(bk, false);
    EMIT_FILE(IC_SUBWF_F, ak);
  }
}

}  // namespace

namespace {

bool InScratchBytes(const OPERAND_RECORD& o) {
  const CodegenLinks& t = CodegenHooks();
  const int32_t end = o.value + OPERAND_SIZE(o);
  return (o.value >= SCRATCH_ADDRESS_0 && end <= SCRATCH_ADDRESS_0 + 4) ||
         (o.value >= t.scratch_start && end <= t.scratch_start + t.scratch_size);
}

// An update in place of the bytes FSR points at (*p += x) by a value no
// pointer reaches (one in the scratch bytes) or by one unsigned byte, read
// once before any byte of the target is written, so the two may even be
// one register.
bool UpdatesIndirectInPlace(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (!IS_INDF(d) || !SAME_REGISTER(d, a) || !IS_DIRECT(b) || IS_BIT_FIELD_TYPE(b.type) || b.type == TC_BIT) return false;
  return InScratchBytes(b) || (OPERAND_SIZE(b) == 1 && !CG_IS_SIGNED(b.type));
}

// Through FSR the destination and a source may be the same bytes (x = y +
// *p with p pointing at x, or *p = y - x likewise). The byte loops write a
// destination byte before they read the other source's byte of the same
// rank, so such an op is formed in W (the scratch bytes) and then stored.
bool ThroughWFirst(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (OPERAND_SIZE(d) < 2) return false;
  if (IS_DIRECT(d)) return (IS_INDF(a) || IS_INDF(b)) && !SAME_REGISTER(d, a) && !SAME_REGISTER(d, b);
  if (UpdatesIndirectInPlace(d, a, b) || UpdatesIndirectInPlace(d, b, a)) return false;
  return IS_INDF(d) && (IS_DIRECT(a) || IS_DIRECT(b));
}

// Forms d = a op b in W and stores it when ThroughWFirst asks for it; true
// when that was done.
bool FormedThroughW(void (*gen)(OPERAND_RECORD, OPERAND_RECORD, OPERAND_RECORD), const OPERAND_RECORD& d,
                    const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (!ThroughWFirst(d, a, b)) return false;
  gen(W_OPERAND(d.type), a, b);
  GEN_MOVE(OP_MOVE, d, W_OPERAND(d.type), OPERAND_RECORD{});
  return true;
}

// A byte waiting in W beside a bit or bit field, which is formed in W when
// it is read, waits in a scratch byte instead.
void ParkWBesideField(OPERAND_RECORD& a, OPERAND_RECORD& b) {
  auto formedInW = [](const OPERAND_RECORD& o) { return IS_BIT_FIELD_TYPE(o.type) && !IS_CONST(o) && !IS_W(o); };
  OPERAND_RECORD* w = IS_W(a) && OPERAND_SIZE(a) <= 1 && formedInW(b)   ? &a
                      : IS_W(b) && OPERAND_SIZE(b) <= 1 && formedInW(a) ? &b
                                                                         : nullptr;
  if (w == nullptr) return;
  EMIT_ADDRESS(IC_MOVWF, SCRATCH(2));
  *w = ADDR_OPERAND(SCRATCH(2), w->type);
}

// A bit-field destination is formed in W and stored into the field at the
// end: moves it to `field`, points d at W and says whether it did.
bool FormBitFieldInW(OPERAND_RECORD& d, OPERAND_RECORD& field) {
  if (!IS_BIT_FIELD_TYPE(d.type)) return false;
  field = d;
  d = W_OPERAND();
  return true;
}

void FormAdd(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) {
  STAGE_INDIRECT_OPERAND(d, a, b) || STAGE_INDIRECT_OPERAND(d, b, a);
  if (FormedThroughW(FormAdd, d, a, b)) return;
  ParkWBesideField(a, b);
  WALK_STATE walk;
  OPERAND_RECORD field;
  const bool toField = FormBitFieldInW(d, field);
  if (SAME_REGISTER(d, b) || (IS_CONST(a) && (IsReg(b) || IS_W(b))) ||
      (IsReg(a) && IsReg(b) && OPERAND_SIZE(a) < OPERAND_SIZE(b)))
    std::swap(a, b);
  const int n = ResultBytes(d, a, b);
  bool carry = false;
  for (int k = 0; k < n; ++k) {
    ParkWIfNeeded(d, k, walk, a, b);
    OPERAND_RECORD ak = BYTE_OF(a, k, walk), bk = BYTE_OF(b, k, walk);
    const OPERAND_RECORD dk = BYTE_OF(d, k, walk);
    if (IS_CONST(ak) || (IS_W(ak) && IsReg(bk)) || (IsReg(dk) && SameByte(dk, bk) && !SameByte(dk, ak)))
      std::swap(ak, bk);
    const bool last = k == n - 1;
    if (carry && IsZeroByte(ak) && IsZeroByte(bk) && IsReg(dk)) {
      // The carry alone: rotated into a cleared byte, which clears C.
      EMIT_FILE(IC_CLRF, dk);
      EMIT_FILE(IC_RLF_F, dk);
      carry = false;
      continue;
    }
    if (IS_CONST(ak) && IS_CONST(bk)) {
      MOVE_BYTE(dk, CONST_OPERAND((ak.value + bk.value) & 0xFF));
      if (carry && last) {
        EMIT_BIT(IC_BTFSC, BIT_C);
        EMIT_FILE(IC_INCF_F, dk);
      } else if (carry) {
        AddWithCarry(dk, CONST_OPERAND(0));
      }
      continue;
    }
    if (IS_W(ak) && IS_CONST(bk)) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      ak = ADDR_OPERAND(SCRATCH(0));
    }
    if (carry && last && SameByte(dk, ak) && UpdatesTopIndirectByte(ak, bk, true)) continue;
    if (IS_CONST(bk) && (bk.value & 0xFF) == 0 && (!carry || last)) {
      MOVE_BYTE(dk, ak);
      if (carry) {
        EMIT_BIT(IC_BTFSC, BIT_C);
        EMIT_FILE(IC_INCF_F, dk);
      }
      continue;
    }
    if (carry && last && FormsTopByteWithCarry(true, dk, ak, bk)) continue;
    if (carry && FormsCarryByteInW(dk, ak, bk)) {
      LoadWithCarry(bk, true);
      EMIT_FILE(IC_ADDWF_W, ak);
      if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
    } else if (carry) {
      if (!SameByte(dk, ak)) {
        MOVE_BYTE(dk, ak);
        ak = dk;
      }
      AddWithCarry(ak, bk);
    } else {
      LOAD_W(bk);
      if (IsReg(dk) && SameByte(dk, ak)) {
        EMIT_FILE(IC_ADDWF_F, ak);
      } else {
        EMIT_FILE(IC_ADDWF_W, ak);
        if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
      }
    }
    carry = true;
  }
  ClearUpperBytes(d, n, CG_IS_SIGNED(d.type) && (CG_IS_SIGNED(a.type) || CG_IS_SIGNED(b.type)), walk);
  RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
  if (walk.wMirror != 0xFFFF) EMIT_ADDRESS(IC_MOVF_W, walk.wMirror);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

// reg := A - reg for a constant byte A, with C set when nothing was
// borrowed, as SUBWF leaves it: 255 - reg, plus A + 1. No scratch byte is
// needed, so the scratch bytes may hold the operands.
void SubtractFromConstantInPlace(const OPERAND_RECORD& reg, int a) {
  EMIT_FILE(IC_COMF_F, reg);
  if ((a & 0xFF) == 255) {
    EMIT_BIT(IC_BSF, BIT_C);
    return;
  }
  EMIT_LITERAL(IC_MOVLW, (a & 0xFF) + 1);
  EMIT_FILE(IC_ADDWF_F, reg);
}

// reg := A - reg - borrow in place for a constant byte A below 255: 255 -
// reg plus A and the carry (C set: nothing borrowed), whose carry out is
// set when nothing is borrowed, as SUBWF leaves it.
void SubtractFromConstantWithBorrow(const OPERAND_RECORD& reg, int a) {
  EMIT_FILE(IC_COMF_F, reg);
  EMIT_LITERAL(IC_MOVLW, a & 0xFF);
  EMIT_BIT(IC_BTFSC, BIT_C);
  EMIT_LITERAL(IC_MOVLW, (a & 0xFF) + 1);
  EMIT_FILE(IC_ADDWF_F, reg);
}

// The byte of D := A - B - borrow when D is B itself (above byte 0).
void SubIntoSubtrahend(const OPERAND_RECORD& ak, const OPERAND_RECORD& bk) {
  const uint16_t done = NEW_LABEL(), compute = NEW_LABEL();
  LoadWithCarry(bk, false);  // B is a register here
  EMIT_GOTO_LABEL(compute);
  LOAD_W(ak);  // B + borrow was 256: the byte is A and the borrow stays
  EMIT_GOTO_LABEL(done);
  PLACE_LABEL(compute);
  if (IS_CONST(ak)) {
    // A constant minuend: the subtrahend's old byte is no longer needed.
    EMIT_FILE(IC_MOVWF, bk);
    SubtractFromConstantInPlace(bk, ak.value);
    EMIT_FILE(IC_MOVF_W, bk);
  } else {
    EMIT_FILE(IC_SUBWF_W, ak);
  }
  PLACE_LABEL(done);
  EMIT_FILE(IC_MOVWF, bk);
}

void FormSub(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) {
  STAGE_INDIRECT_OPERAND(d, a, b);
  if (FormedThroughW(FormSub, d, a, b)) return;
  ParkWBesideField(a, b);
  WALK_STATE walk;
  OPERAND_RECORD field;
  const bool toField = FormBitFieldInW(d, field);
  const int size = OPERAND_SIZE(d);
  // 0 - b in place, byte by byte: not for a bit or bit field, whose value is
  // formed in W when it is read.
  if (IS_CONST(a) && a.value == 0 && IsReg(b) && !IS_BIT_FIELD_TYPE(b.type) && IsReg(d) && OPERAND_SIZE(b) == size &&
      b.value != 0 && d.value != 0) {
    for (int k = 0; k < size; ++k) {
      const OPERAND_RECORD bk = BYTE_OF(b, k, walk), dk = BYTE_OF(d, k, walk);
      if (SameByte(bk, dk)) {
        EMIT_FILE(IC_COMF_F, bk);
      } else {
        EMIT_FILE(IC_COMF_W, bk);
        EMIT_FILE(IC_MOVWF, dk);
      }
    }
    EMIT_FILE(IC_INCF_F, BYTE_OF(d, 0, walk));
    for (int k = 1; k < size; ++k) {
      EMIT_BIT(IC_BTFSC, BIT_Z);
      EMIT_FILE(IC_INCF_F, BYTE_OF(d, k, walk));
    }
  } else {
    const int n = ResultBytes(d, a, b);
    bool allZero = true;
    bool borrowFillInW = false;  // W holds the byte of equal constant bytes less the borrow
    for (int k = 0; k < n; ++k) {
      ParkWIfNeeded(d, k, walk, a, b);
      OPERAND_RECORD ak = BYTE_OF(a, k, walk), bk = BYTE_OF(b, k, walk);
      const OPERAND_RECORD dk = BYTE_OF(d, k, walk);
      if ((SameArithOperand(a, b) || SameByte(ak, bk)) && (k == 0 || allZero) && !(IS_W(ak) && !SameArithOperand(a, b)) &&
          !ReadsMayDiffer(a) && !ReadsMayDiffer(b)) {
        if (IS_W(dk)) EMIT_CODE(IC_CLRW, 0);
        else EMIT_FILE(IC_CLRF, dk);
        continue;
      }
      // A zero byte of a constant subtrahend with nothing borrowed below
      // leaves the minuend's byte as it is and borrows nothing.
      if (allZero && IS_CONST(bk) && (bk.value & 0xFF) == 0 && !IS_CONST(ak)) {
        MOVE_BYTE(dk, ak);
        continue;
      }
      // With nothing borrowed below, a register's byte starts the chain as
      // byte 0 does; otherwise C tells the chain that nothing was borrowed.
      const bool startsChain = k == 0 || (allZero && IsReg(ak) && !IS_W(bk));
      if (!startsChain && allZero) EMIT_BIT(IC_BSF, BIT_C);
      allZero = false;
      if (startsChain) {
        if (IS_W(bk)) {
          EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
          bk = ADDR_OPERAND(SCRATCH(1));
        } else if (IS_W(ak)) {
          EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
          ak = ADDR_OPERAND(SCRATCH(1));
        }
        if (IS_CONST(ak) && IsReg(bk) && (SameByte(dk, bk) || (IS_W(b) && !IsReg(dk)))) {
          // A constant minus the destination's own byte, or minus a value
          // in W whose bytes are scratch bytes: formed in place, where
          // scratch 0 may be one of the subtrahend's bytes.
          SubtractFromConstantInPlace(bk, ak.value);
          if (!SameByte(dk, bk)) MOVE_BYTE(dk, bk);
          continue;
        }
        if (IS_CONST(ak)) {
          // The minuend goes into a register first: the destination, or
          // scratch 0 when the destination is W or may be the subtrahend
          // through FSR, or scratch 2 when scratch 0 holds the subtrahend's
          // low byte (its next byte is in scratch 1).
          OPERAND_RECORD g = IsReg(dk) && !MayBeOneByte(dk, bk) ? dk : ADDR_OPERAND(SCRATCH(0));
          if (SameByte(g, bk)) g = ADDR_OPERAND(SCRATCH(2));
          MOVE_BYTE(g, ak);
          ak = g;
        }
        LOAD_W(bk);
        if (IsReg(dk) && SameByte(dk, ak)) {
          EMIT_FILE(IC_SUBWF_F, ak);
        } else {
          EMIT_FILE(IC_SUBWF_W, ak);
          if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
        }
        continue;
      }
      if (IS_CONST(ak) && IS_CONST(bk) && ((ak.value - bk.value) & 0xFF) == 0 && IsReg(dk)) {
        // Equal bytes less the borrow: 0xFF with a borrow, which goes on,
        // else 0; C stays as it is. Such bytes in a row share W.
        if (!borrowFillInW) {
          EMIT_LITERAL(IC_MOVLW, 0);
          EMIT_BIT(IC_BTFSS, BIT_C);
          EMIT_LITERAL(IC_MOVLW, 255);
        }
        EMIT_FILE(IC_MOVWF, dk);
        borrowFillInW = true;
        continue;
      }
      borrowFillInW = false;
      if (k == n - 1 && SameByte(dk, ak) && SubtractsTopIndirectByte(ak, bk)) continue;
      if (IsReg(dk) && SameByte(dk, bk) && !CodegenHooks().enhanced16) {
        if (IS_CONST(ak) && (ak.value & 0xFF) != 255) {
          SubtractFromConstantWithBorrow(bk, ak.value);
          continue;
        }
        SubIntoSubtrahend(ak, bk);
        continue;
      }
      if (k == n - 1 && FormsTopByteWithCarry(false, dk, ak, bk)) continue;
      if (FormsCarryByteInW(dk, ak, bk)) {
        LoadWithCarry(bk, false);
        EMIT_FILE(IC_SUBWF_W, ak);
        if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
        continue;
      }
      // The minuend in the destination register, then the subtrahend
      // with the borrow is taken from it in place.
      OPERAND_RECORD g = dk;
      if (!IsReg(g) || SameByte(g, bk)) g = ADDR_OPERAND(SCRATCH(0));
      if (!SameByte(g, ak)) MOVE_BYTE(g, ak);
      SubtractWithBorrow(g, bk, k == n - 1);
      if (!SameByte(g, dk)) MOVE_BYTE(dk, g);
    }
    ClearUpperBytes(d, n, !SameArithOperand(a, b) && CG_IS_SIGNED(d.type) && (CG_IS_SIGNED(a.type) || CG_IS_SIGNED(b.type)),
                    walk);
  }
  RESTORE_FSR(walk, IS_W(d) && size < 4);
  if (walk.wMirror != 0xFFFF) EMIT_ADDRESS(IC_MOVF_W, walk.wMirror);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

// A register combined in place with a constant byte: the constant into W
// and the operation on the register (an XOR with 0xFF is its complement),
// not the register through W and back.
void UpdateByteWithConstant(INSTRUCTION_CODE withF, int c, const OPERAND_RECORD& dk) {
  if (withF == IC_XORWF_F && c == 0xFF) {
    EMIT_FILE(IC_COMF_F, dk);
    return;
  }
  EMIT_LITERAL(IC_MOVLW, c);
  EMIT_FILE(withF, dk);
}

void FormLogic(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) {
  STAGE_INDIRECT_OPERAND(d, a, b) || STAGE_INDIRECT_OPERAND(d, b, a);
  ParkWBesideField(a, b);
  WALK_STATE walk;
  OPERAND_RECORD field;
  const bool toField = FormBitFieldInW(d, field);
  const INSTRUCTION_CODE withF = op == OP_BIT_AND ? IC_ANDWF_F : op == OP_XOR ? IC_XORWF_F : IC_IORWF_F;
  const INSTRUCTION_CODE withW = static_cast<INSTRUCTION_CODE>(withF + 1);
  const INSTRUCTION_CODE literal = op == OP_BIT_AND ? IC_ANDLW : op == OP_XOR ? IC_XORLW : IC_IORLW;
  const int identity = op == OP_BIT_AND ? 255 : 0;
  // A volatile variable or special register is read even where a constant
  // decides the result (x & 0, x | 0xFF).
  const bool keepReads = ReadsMayDiffer(a) || ReadsMayDiffer(b);
  const int size = OPERAND_SIZE(d);
  for (int k = 0; k < size; ++k) {
    ParkWIfNeeded(d, k, walk, a, b);
    OPERAND_RECORD x = BYTE_OF(a, k, walk), y = BYTE_OF(b, k, walk);
    const OPERAND_RECORD dk = BYTE_OF(d, k, walk);
    // x: the constant or W side; y: the register, updated in place when it is D.
    if (IS_CONST(y) || (IsReg(x) && IS_W(y)) || (IsReg(dk) && SameByte(dk, x) && !SameByte(dk, y))) std::swap(x, y);
    if (IS_CONST(x) && IS_CONST(y)) {
      const int r = (op == OP_BIT_AND ? x.value & y.value
                     : op == OP_XOR   ? x.value ^ y.value
                                      : x.value | y.value) &
                    0xFF;
      MOVE_BYTE(dk, CONST_OPERAND(r));
      continue;
    }
    const bool inPlace = IsReg(dk) && SameByte(dk, y);
    if (IS_CONST(x)) {
      const int c = x.value & 0xFF;
      if (inPlace && c == identity) continue;
      if (inPlace && op == OP_BIT_OR && __builtin_popcount(c) == 1) {
        EMIT_BIT(IC_BSF, static_cast<uint16_t>(dk.value * 8 + __builtin_ctz(c)));
        continue;
      }
      if (inPlace && op == OP_BIT_AND && __builtin_popcount(~c & 0xFF) == 1) {
        EMIT_BIT(IC_BCF, static_cast<uint16_t>(dk.value * 8 + __builtin_ctz(~c & 0xFF)));
        continue;
      }
      if (op == OP_BIT_AND && c == 0 && !keepReads) {
        if (IS_W(dk)) EMIT_LITERAL(IC_ANDLW, 0);
        else EMIT_FILE(IC_CLRF, dk);
        continue;
      }
      if (op == OP_BIT_OR && c == 255 && !keepReads) {
        EMIT_LITERAL(IC_MOVLW, 255);
        if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
        continue;
      }
      if (inPlace) {
        UpdateByteWithConstant(withF, c, dk);
        continue;
      }
      LOAD_W(y);
      if (c != identity) EMIT_LITERAL(literal, c);
      if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
      continue;
    }
    if (IS_W(y)) std::swap(x, y);  // W with W cannot happen; W with a register
    LOAD_W(x);
    if (inPlace) {
      EMIT_FILE(withF, y);
    } else {
      EMIT_FILE(withW, y);
      if (IsReg(dk)) EMIT_FILE(IC_MOVWF, dk);
    }
  }
  RESTORE_FSR(walk, IS_W(d) && size < 4);
  if (walk.wMirror != 0xFFFF) EMIT_ADDRESS(IC_MOVF_W, walk.wMirror);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

// A wide operation whose destination and operands lie in different banks
// selects a bank for every byte, and an add or subtract through a register
// of another bank jumps around the skip of its carry. Two other forms may
// be shorter: formed in the scratch bytes (every bank shares them) and then
// stored, or, updating the destination in place, with the other operand
// copied into the scratch bytes first. The shortest form is kept.
using FORM_GENERATOR = std::function<void(OPERAND_RECORD, OPERAND_RECORD, OPERAND_RECORD)>;

void GenerateAcrossBanks(const FORM_GENERATOR& form, bool commutative, const OPERAND_RECORD& d, const OPERAND_RECORD& a,
                         const OPERAND_RECORD& b) {
  std::vector<std::function<void()>> forms{[&] { form(d, a, b); }};
  if (ACROSS_BANKS(d, a, b) && !FREE_SHARED_SCRATCH(4).empty()) {
    forms.emplace_back([&] {
      form(W_OPERAND(d.type), a, b);
      GEN_MOVE(OP_MOVE, d, W_OPERAND(d.type), OPERAND_RECORD{});
    });
    if (SAME_REGISTER(d, a) && IN_OTHER_BANK(b, d)) forms.emplace_back([&] { form(d, a, COPY_INTO_SCRATCH(b)); });
    if (commutative && SAME_REGISTER(d, b) && IN_OTHER_BANK(a, d))
      forms.emplace_back([&] { form(d, COPY_INTO_SCRATCH(a), b); });
  }
  EMIT_SHORTEST(forms);
}

}  // namespace

void GEN_ADD(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) { GenerateAcrossBanks(FormAdd, true, d, a, b); }

void GEN_SUB(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) { GenerateAcrossBanks(FormSub, false, d, a, b); }

void GEN_LOGIC(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) {
  const auto form = [op](OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b) { FormLogic(op, d, a, b); };
  GenerateAcrossBanks(form, true, d, a, b);
}

namespace {

// A two-byte value FSR points at, stepped by one in place: 1 added to or
// taken from the low byte, whose carry or borrow the top byte takes by one
// skipped INCF/DECF, with FSR stepped to it before the skip (INCF FSR
// leaves C alone). Where FSR cannot be made ready ahead of the skip, the
// top byte takes W := carry or borrow instead, with no skip before it.
void StepIndirectWordByOne(const OPERAND_RECORD& target, bool inc) {
  WALK_STATE walk;
  EMIT_LITERAL(IC_MOVLW, 1);
  EMIT_FILE(inc ? IC_ADDWF_F : IC_SUBWF_F, BYTE_OF(target, 0, walk));
  const OPERAND_RECORD top = BYTE_OF(target, 1, walk);
  if (SYNC_FSR_FOR_INDIRECT()) {
    EMIT_BIT(inc ? IC_BTFSC : IC_BTFSS, BIT_C);
    EMIT_FILE(inc ? IC_INCF_F : IC_DECF_F, top);
  } else {
    UpdatesTopIndirectByte(top, CONST_OPERAND(0), inc);
  }
  RESTORE_FSR(walk, false);
}

}  // namespace

void GEN_INC_DEC(OP_CODE op, const OPERAND_RECORD& target, const OPERAND_RECORD& amountOperand) {
  if (!IS_ADDR(target)) RAISE_INTERNAL("INCDEC SCR=" + std::to_string(CG().sourceReference));
  const bool inc = op == OP_INC || op == OP_INC_POST;
  const bool post = op == OP_INC_POST || op == OP_DEC_POST;
  const uint32_t amount = IS_CONST(amountOperand) ? static_cast<uint32_t>(amountOperand.value) : 1;
  if (IS_BIT_FIELD_TYPE(target.type)) {
    const int w = target.type, p = FIELD_POSITION(target);
    const uint16_t f = FIELD_REGISTER(target);
    const int mask = ((1 << w) - 1) << p;
    if (post) {
      EMIT_ADDRESS(IC_MOVF_W, f);
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
    }
    for (uint32_t i = 0; i < (amount & ((1u << w) - 1)); ++i) {
      EMIT_LITERAL(IC_MOVLW, inc ? (1 << p) : mask);
      EMIT_ADDRESS(IC_ADDWF_W, f);
      EMIT_LITERAL(IC_ANDLW, mask);
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      EMIT_LITERAL(IC_MOVLW, 255 - mask);
      EMIT_ADDRESS(IC_ANDWF_W, f);
      EMIT_ADDRESS(IC_IORWF_W, SCRATCH(0));
      EMIT_ADDRESS(IC_MOVWF, f);
    }
    if (post) {
      // The old value of the field, right-aligned.
      OPERAND_RECORD old = ADDR_OPERAND(SCRATCH(1), target.type);
      old.bit = static_cast<uint8_t>(p);
      LOAD_BIT_FIELD(old);
    }
    return;
  }
  const int size = OPERAND_SIZE(target);
  const bool indirect = target.value == 0;
  if (size == 1) {
    if (post) EMIT_FILE(IC_MOVF_W, target);
    const uint32_t a = amount & 0xFF;
    if (a <= 3) {
      for (uint32_t i = 0; i < a; ++i) EMIT_FILE(inc ? IC_INCF_F : IC_DECF_F, target);
    } else {
      if (post) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      EMIT_LITERAL(IC_MOVLW, static_cast<int>(a));
      EMIT_FILE(inc ? IC_ADDWF_F : IC_SUBWF_F, target);
      if (post) EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
    }
    return;
  }
  if (size == 2 && amount == 1 && indirect && !post) {
    StepIndirectWordByOne(target, inc);
    return;
  }
  const OPERAND_RECORD high = ADDR_OPERAND(static_cast<uint16_t>(target.value + 1));
  if (size == 2 && amount == 1 && !indirect) {
    if (post) {
      EMIT_FILE(IC_MOVF_W, high);
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(3));
    }
    if (inc) {
      if (post) EMIT_FILE(IC_MOVF_W, target);
      EMIT_FILE(IC_INCF_F, target);
      EMIT_BIT(IC_BTFSC, BIT_Z);
      EMIT_FILE(IC_INCF_F, high);
    } else {
      EMIT_FILE(IC_MOVF_W, target);
      EMIT_BIT(IC_BTFSC, BIT_Z);
      EMIT_FILE(IC_DECF_F, high);
      EMIT_FILE(IC_DECF_F, target);
    }
    return;
  }
  // Wider targets and amounts: the old value (post forms) goes to the W
  // home, then the constant is added or subtracted in place with the carry
  // passed through every byte.
  if (post) {
    GEN_MOVE(OP_MOVE, W_OPERAND(target.type), target, OPERAND_RECORD{});
    if (size == 2) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
  }
  OPERAND_RECORD place = target;
  if (indirect && CG().fsrStillNeeded == false) CG().fsrStillNeeded = true;
  const OPERAND_RECORD constant = CONST_OPERAND(static_cast<int32_t>(amount), target.type);
  if (inc) GEN_ADD(place, place, constant);
  else GEN_SUB(place, place, constant);
  if (post && size == 2) EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
}

}  // namespace lusk
