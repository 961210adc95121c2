#include "backend/kx_prc_emit.h"

#include <algorithm>
#include <cstdlib>

#include "backend/kx_cg_links.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr uint16_t kNoRegister = 3;

// The bank recorded for a label first reached while the bank was unknown
// (behind an indirect access): jumps to it select nothing, and the code
// behind it takes the bank as unknown.
constexpr uint8_t kAnyBank = 0xFF;

bool UsesNoRegister(INSTRUCTION_CODE c) { return c == IC_CLRW || c == IC_NOP || c >= IC_ANDLW; }

bool IsJumpOrReturn(INSTRUCTION_CODE c) {
  return c == IC_GOTO || c == IC_GOTO_LABEL || c == IC_RETLW || c == IC_GOTO_LABEL_FAR ||
         c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH;
}

bool LeavesWUnknown(INSTRUCTION_CODE c) {
  return c == IC_CALL || c == IC_CALL_LABEL || c == IC_GOTO || c == IC_GOTO_LABEL || c == IC_RETLW ||
         c == IC_GOTO_LABEL_FAR || c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH;
}

// A jump to a label of the function, not a call or return by jump: the code
// behind it is reached only where a skip leaves it out or at a label.
bool JumpToLabel(INSTRUCTION_CODE c, uint16_t flags) {
  return (c == IC_GOTO_LABEL || (c == IC_GOTO && (flags & IF_LABEL_OPERAND))) &&
         !(flags & (IF_JUMP_CALL | IF_CALL_BY_JUMP));
}

bool WritesW(INSTRUCTION_CODE c) {
  switch (c) {
    case 1: case 3: case 5: case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 20:
    case 23: case 25: case 27: case 29: case 31: case 36: case 42: case 43: case 45: case 48:
    case 50: case 51: case 53: case 54:
      return true;
    default:
      return false;
  }
}

uint16_t LabelBankLevel(const EMISSION_STATE& e) { return std::max(e.optLevel, e.savedOptLevel); }

void RecordLabelBank(uint16_t label, uint8_t bank) {
  EMISSION().labelBanks.emplace_back(label, bank);
}

// Appends one instruction without bank handling.
void EmitRaw(INSTRUCTION_CODE c, uint16_t operand, uint32_t line, uint16_t flags, uint16_t reference,
             uint16_t reg) {
  EMISSION_STATE& e = EMISSION();
  const bool skipped = e.skippedNext;
  if (e.optLevel >= 6 && WritesW(c)) {
    uint16_t content = 0;
    if (c == IC_MOVLW) content = uint16_t(0x0200 + (operand & 0xFF));
    if (c == IC_CLRW) content = 0x0200;
    if (c == IC_MOVF_W) content = uint16_t(0x0100 + (reg & 0xFF));
    if ((c == IC_MOVLW || c == IC_CLRW) && content == e.wContent && !skipped) return;
    // An FSR step back may be deleted by the clean-up: what it leaves in W
    // must not stand in for a later load.
    e.wContent = (flags & IF_FSR_STEP_BACK) ? uint16_t(0) : content;
  }
  if (e.count + 1u >= e.buffer.size()) e.buffer.resize(e.buffer.size() + 5000);
  ++e.count;
  INSTRUCTION_RECORD& r = e.buffer[e.count];
  r = INSTRUCTION_RECORD{};
  r.code = c;
  r.operand = operand;
  r.sourceLine = line;
  r.reg = reg;
  r.reference = reference;
  r.flags = flags;
  if (e.protectedStretch) r.flags |= IF_PROTECTED;
  if (e.optLevel <= 8) {
    e.wordsBelowFullLevel = true;
    r.flags |= IF_KEPT;
  }
  if (c == IC_DATA) r.flags |= IF_DATA_WORD;
  r.bank = e.bank;
  if (e.pendingLabelPosition == e.count) {
    r.flags |= IF_LABEL_BEFORE;
    e.pendingLabelPosition = 0;
  }
  // A skipped instruction leaves W as it was or as it made it: unknown.
  if (skipped || LeavesWUnknown(c) || IS_SKIP_INSTRUCTION(c)) e.wContent = 0;
  e.skippedNext = IS_SKIP_INSTRUCTION(c);
  e.afterSkip = IS_SKIP_INSTRUCTION(c);

  // DECF/INCF f,F; MOVF f,F; BTFSS STATUS,Z become one DECFSZ/INCFSZ f,F.
  const uint16_t pattern = e.lastPattern;
  e.lastPattern = 0;
  if ((c == IC_DECF_F || c == IC_INCF_F) && !skipped) {
    e.lastPattern = uint16_t((c == IC_DECF_F ? 0x8000 : 0x4000) + (operand & 0xFF));
  } else if (c == IC_MOVF_F && pattern && !(pattern & 0x2000) && (pattern & 0xFF) == (operand & 0xFF)) {
    e.lastPattern = pattern | 0x2000;
  } else if (c == IC_BTFSS && operand == BIT_Z && (pattern & 0x2000) && !(r.flags & IF_LABEL_BEFORE) &&
             !(e.buffer[e.count - 1].flags & IF_LABEL_BEFORE) && e.count >= 3) {
    const INSTRUCTION_RECORD first = e.buffer[e.count - 2];
    e.count -= 2;
    INSTRUCTION_RECORD& fused = e.buffer[e.count];
    fused = first;
    fused.code = (pattern & 0x8000) ? IC_DECFSZ_F : IC_INCFSZ_F;
    e.afterSkip = true;
    e.skippedNext = true;
    e.wContent = 0;
  }
}

void SelectBank(uint8_t b) {
  EMISSION_STATE& e = EMISSION();
  if (e.bankUnknown) {
    e.bank = uint8_t(~b);
    e.bankUnknown = false;
  }
  // Only the bits that select one of the part's banks: the FSR bits above
  // them are not implemented and address nothing.
  const unsigned bankBits = unsigned(std::max(1, CodegenHooks().bank_count) - 1) & 7u;
  const unsigned differ = (b ^ e.bank) & bankBits;
  for (unsigned bit = 0; bit < 3; ++bit) {
    if (!(differ & (1u << bit))) continue;
    const INSTRUCTION_CODE code = ((b >> bit) & 1u) ? INSTRUCTION_CODE(IC_BSF) : INSTRUCTION_CODE(IC_BCF);
    EmitRaw(code, uint16_t(REG_FSR * 8 + 5 + bit), e.sourceLine, 0, 0, REG_FSR);
  }
  if (differ != 0 && CodegenHooks().fsr_mirrored) e.fsrMoved = true;
  if (differ != 0) e.fsrSynced = false, e.fsrBank = -1;
  e.bank = b;
}

// Places a label without any bank handling.
void PlaceLabelRaw(uint16_t label) {
  EMISSION_STATE& e = EMISSION();
  e.pendingLabelPosition = uint16_t(e.count + 1);
  e.localLabels.emplace_back(label, uint16_t(e.count + 1));
  e.wContent = 0;
  e.fsrMoved = true;  // a jump may arrive after a bank select
  e.fsrSynced = false;
  e.fsrBank = -1;
  e.saveByteBank = -1;  // other paths may arrive with another pointer
  e.lastPattern = 0;
  e.skippedNext = false;
  e.afterSkip = false;
}

// The bank is unknown from here on, as behind an indirect access; FSR may
// hold anything, so the next indirect access loads it again.
void ForgetBank() {
  EMISSION_STATE& e = EMISSION();
  e.bankUnknown = true;
  e.fsrReloadNeeded = true;
  e.fsrBank = -1;
  e.saveByteBank = -1;
}

// A bank switch may not sit between a skip and what it skips: the skip
// becomes a jump around the instruction. Returns the end label.
uint16_t SkipFixUp() {
  EMISSION_STATE& e = EMISSION();
  INSTRUCTION_RECORD& last = e.buffer[e.count];
  const uint16_t end = NEW_LABEL();
  e.skippedNext = false;
  e.afterSkip = false;
  if (last.code == IC_BTFSC || last.code == IC_BTFSS) {
    last.code = last.code == IC_BTFSC ? IC_BTFSS : IC_BTFSC;
    e.skippedNext = true;
    EmitRaw(IC_GOTO_LABEL, end, e.sourceLine, IF_LABEL_OPERAND, 0, kNoRegister);
  } else {
    const uint16_t around = NEW_LABEL();
    e.skippedNext = true;
    EmitRaw(IC_GOTO_LABEL, around, e.sourceLine, IF_LABEL_OPERAND, 0, kNoRegister);
    EmitRaw(IC_GOTO_LABEL, end, e.sourceLine, IF_LABEL_OPERAND, 0, kNoRegister);
    PlaceLabelRaw(around);
  }
  RecordLabelBank(end, e.bank);
  return end;
}

bool IsBankSelect(const INSTRUCTION_RECORD& r) {
  return (r.code == IC_BSF || r.code == IC_BCF) && r.operand >= REG_FSR * 8 + 5 && r.operand <= REG_FSR * 8 + 7;
}

// A jump to a placed label whose bank differs from the current one: when
// the bank selects that follow the label lead to the current bank, a fresh
// label behind them is the better target (no selects before the jump).
// Returns that label, or 0.
uint16_t LabelBehindBankSelects(uint16_t label, uint8_t labelBank) {
  EMISSION_STATE& e = EMISSION();
  const uint16_t position = LABEL_POSITION(label);
  if (position == 0 || labelBank == e.bank || e.bankUnknown) return 0;
  uint8_t bank = labelBank;
  uint16_t p = position;
  for (; p <= e.count && IsBankSelect(e.buffer[p]); ++p) {
    const unsigned bit = e.buffer[p].operand - (REG_FSR * 8 + 5);
    bank = uint8_t(e.buffer[p].code == IC_BSF ? bank | (1u << bit) : bank & ~(1u << bit));
  }
  if (p == position || p > e.count || bank != e.bank) return 0;
  const uint16_t behind = NEW_LABEL();
  e.localLabels.emplace_back(behind, p);
  RecordLabelBank(behind, bank);
  e.buffer[p].flags |= IF_LABEL_BEFORE;
  return behind;
}

// Whether the last instruction only loads W from a constant or from an
// unbanked scratch byte, on a path of its own (no label at it or behind it,
// not skipped, not protected): loading FSR before it instead of after it
// leaves W, Z and C as they were, so it may move behind the FSR load.
bool LastLoadsWOnly(const EMISSION_STATE& e, const CodegenLinks& t) {
  if (e.count < 1 || e.pendingLabelPosition == e.count + 1) return false;
  const INSTRUCTION_RECORD& last = e.buffer[e.count];
  if (last.flags & (IF_LABEL_BEFORE | IF_PROTECTED)) return false;
  if (e.count > 1 && IS_SKIP_INSTRUCTION(e.buffer[e.count - 1].code)) return false;
  if (last.code == IC_MOVLW || last.code == IC_CLRW) return true;
  const bool scratch = last.reg >= t.scratch_start && last.reg < t.scratch_start + t.scratch_size;
  const bool save = last.reg == t.save_byte1 || last.reg == t.save_byte2;
  return last.code == IC_MOVF_W && last.reg < 16 && (scratch || save);
}

// Whether a direct access to `reg` reaches the same byte whatever bank FSR
// selects: the first 16 addresses of every bank are bank 0's.
bool SharedByEveryBank(uint16_t reg, const CodegenLinks& t) { return t.bank_count <= 1 || reg < 16; }

// Whether the indirect access c gives W a new value without reading it and
// sets Z itself: what W held before it is not needed.
bool OverwritesW(INSTRUCTION_CODE c) {
  return c == IC_MOVF_W || c == IC_INCF_W || c == IC_DECF_W || c == IC_COMF_W;
}

// Loads FSR from the save byte before the indirect access `access`.
void ReloadFsrForIndirect(INSTRUCTION_CODE access) {
  EMISSION_STATE& e = EMISSION();
  const CodegenLinks& t = CodegenHooks();
  const INSTRUCTION_RECORD& last = e.buffer[e.count];
  // The pointer just stored (MOVWF FSR kept in the save byte) is still in
  // W, unless a label lies between.
  const bool labelHere = e.pendingLabelPosition == e.count + 1;
  if (e.count > 0 && last.code == IC_MOVWF && last.operand == t.save_byte1 && !e.skippedNext && !labelHere) {
    EmitRaw(IC_MOVWF, REG_FSR, e.sourceLine, IF_FSR_RELOAD, 0, REG_FSR);
  } else if (OverwritesW(access)) {
    EmitRaw(IC_MOVF_W, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
    EmitRaw(IC_MOVWF, REG_FSR, e.sourceLine, IF_FSR_RELOAD, 0, REG_FSR);
  } else if (LastLoadsWOnly(e, t)) {
    // W's value is loaded again behind the FSR load rather than kept.
    const INSTRUCTION_RECORD load = POP_INSTRUCTION();
    EmitRaw(IC_MOVF_W, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
    EmitRaw(IC_MOVWF, REG_FSR, e.sourceLine, IF_FSR_RELOAD, 0, REG_FSR);
    EmitRaw(load.code, load.operand, load.sourceLine, load.flags, load.reference, load.reg);
  } else if (t.save_byte1 != t.save_byte2 && SharedByEveryBank(t.save_byte2, t)) {
    // W is kept in the second save byte: arithmetic tricks on FSR go wrong
    // on parts whose unimplemented FSR bits read as 1. The byte is read back
    // after FSR has changed banks, so it must be one every bank shares.
    if (t.save_byte2 / 32 != 0 || t.save_byte1 / 32 != 0) SelectBank(0);
    EmitRaw(IC_MOVWF, t.save_byte2, e.sourceLine, 0, 0, t.save_byte2);
    EmitRaw(IC_MOVF_W, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
    EmitRaw(IC_MOVWF, REG_FSR, e.sourceLine, IF_FSR_RELOAD, 0, REG_FSR);
    EmitRaw(IC_MOVF_W, t.save_byte2, e.sourceLine, 0, 0, t.save_byte2);
  } else {
    // One save byte: W and the byte swap places (three XORs), W goes to
    // FSR, and they swap back; Z ends as a MOVF of W's value leaves it.
    // Also where the second save byte lies in banked RAM (few shared bytes).
    const auto swapWithSave = [&] {
      EmitRaw(IC_XORWF_W, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
      EmitRaw(IC_XORWF_F, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
      EmitRaw(IC_XORWF_W, t.save_byte1, e.sourceLine, 0, 0, t.save_byte1);
    };
    swapWithSave();
    EmitRaw(IC_MOVWF, REG_FSR, e.sourceLine, IF_FSR_RELOAD, 0, REG_FSR);
    swapWithSave();
  }
  // Where the pointer is known to address a variable lying in one bank,
  // that bank is the one selected.
  e.fsrBank = e.saveByteBank;
  e.bankUnknown = e.fsrBank < 0;
  if (e.fsrBank >= 0) e.bank = uint8_t(e.fsrBank);
  e.fsrReloadNeeded = false;
  e.fsrMoved = false;
  e.fsrSynced = true;
  e.fsrSteps = 0;
}

// Whether FSR still holds the pointer last loaded from the save byte (its
// bank bits not changed since), as far as the bank state tells.
bool FsrHoldsPointer(const EMISSION_STATE& e) { return e.bankUnknown || e.fsrBank >= 0; }

// A step of the pointer by one byte (within the variable it addresses).
bool IsPointerStep(INSTRUCTION_CODE c, uint16_t flags) {
  return c == IC_INCF_F || c == IC_DECF_F || (flags & IF_FSR_STEP_BACK);
}

// The bank of the pointer a write into FSR's save byte leaves there: an
// op's load of a variable's address names it, a step inside the variable
// keeps it, any other write (or one a skip may leave out) loses it.
void NoteSaveByteWrite(INSTRUCTION_CODE c, uint16_t flags) {
  EMISSION_STATE& e = EMISSION();
  if (!WRITES_FILE(c)) return;
  const bool step = IsPointerStep(c, flags);
  if (e.afterSkip) {
    e.saveByteBank = -1;
  } else if (c == IC_MOVWF) {
    e.saveByteBank = e.fsrLoadBank;
    e.fsrLoadBank = -1;
  } else if (!step) {
    e.saveByteBank = -1;
  }
}

// Whether taking a placed instruction out may leave another pointer in
// FSR's save byte: it wrote the byte (a write of FSR lands there; the
// byte's place in any bank), other than by a step.
bool LoadsSaveByte(const INSTRUCTION_RECORD& r) {
  const uint16_t file = IS_BIT_INSTRUCTION(r.code) ? uint16_t(r.operand / 8) : r.operand;
  return WRITES_FILE(r.code) && file % 32 == CodegenHooks().save_byte1 % 32 && !IsPointerStep(r.code, r.flags);
}

// What the code placed since the last reset did with the save bytes'
// places: used them as scratch bytes (addressed directly), or kept FSR
// and W in them (FSR's stand-in and its reloads).
struct SaveByteUse {
  bool asScratch = false;
  bool forFsr = false;
};
SaveByteUse& Use() {
  static SaveByteUse use;
  return use;
}

void NoteScratchUse(uint16_t reg, bool fsrWork) {
  const CodegenLinks& t = CodegenHooks();
  if (reg % 32 == t.save_byte1 % 32 || reg % 32 == t.save_byte2 % 32) Use().asScratch = true;
  if (fsrWork) Use().forFsr = true;
}

// A write to FSR where FSR is mirrored: the instruction, then the same on
// the save byte (W is unchanged by both). The bank bits follow the new
// value, so the bank is unknown afterwards; a new value (MOVWF, CLRF) is
// where the program wants it, a step keeps what the flag said.
void MirrorFsrWrite(INSTRUCTION_CODE c, uint16_t o, uint32_t s, uint16_t g, uint16_t r) {
  EMISSION_STATE& e = EMISSION();
  const uint16_t save = CodegenHooks().save_byte1;
  const uint16_t end = e.afterSkip ? SkipFixUp() : 0;
  EmitRaw(c, o, s, g, r, REG_FSR);
  EmitRaw(c, IS_BIT_INSTRUCTION(c) ? uint16_t(save * 8 + (o & 7)) : save, s, g & IF_FSR_STEP_BACK, 0, save);
  e.fsrSynced = false;
  e.fsrBank = -1;
  e.bank = 0;
  e.bankUnknown = c != IC_CLRF;
  if (c == IC_MOVWF || c == IC_CLRF) e.fsrMoved = false;
  if (end) {
    PlaceLabelRaw(end);
    e.bankUnknown = true;
  }
}

// Whether the code placed last ends in a jump no path runs past: nothing
// arrives at the next instruction but by a jump, so that the bank in force
// there is the one the jumps bring.
bool NoFallThrough(const EMISSION_STATE& e) {
  if (e.count < 1 || LABEL_PENDING_AT_NEXT()) return false;
  const INSTRUCTION_RECORD& last = e.buffer[e.count];
  const bool jump = last.code == IC_GOTO || last.code == IC_GOTO_LABEL || last.code == IC_GOTO_LABEL_FAR;
  if (!jump || (last.flags & (IF_JUMP_CALL | IF_CALL_BY_JUMP))) return false;
  return e.count == 1 || !IS_SKIP_INSTRUCTION(e.buffer[e.count - 1].code);
}

}  // namespace

void RESET_SAVE_BYTE_USE() { Use() = SaveByteUse{}; }
bool SAVE_BYTES_SERVED_TWO_USES() { return Use().asScratch && Use().forFsr; }

EMISSION_STATE& EMISSION() {
  static EMISSION_STATE state;
  return state;
}

bool IS_SKIP_INSTRUCTION(INSTRUCTION_CODE c) {
  return c == IC_DECFSZ_F || c == IC_DECFSZ_W || c == IC_INCFSZ_F || c == IC_INCFSZ_W || c == IC_BTFSC ||
         c == IC_BTFSS;
}

bool IS_FILE_INSTRUCTION(INSTRUCTION_CODE c) { return !(c == IC_CLRW || c == IC_NOP || c >= IC_ANDLW); }

bool WRITES_FILE(INSTRUCTION_CODE c) {
  switch (c) {
    case 0: case 2: case 4: case 6: case 8: case 10: case 12: case 14: case 16: case 18: case 20: case 22: case 24:
    case 26: case 28: case 30: case 32: case 33: return true;
    default: return false;
  }
}

bool IS_BIT_INSTRUCTION(INSTRUCTION_CODE c) { return c >= IC_BCF && c <= IC_BTFSS; }

void RESET_EMISSION() {
  EMISSION_STATE& e = EMISSION();
  e.fsrSynced = false;
  e.fsrSteps = 0;
  e.bank = 0;
  e.bankUnknown = false;
  e.lastPattern = 0;
  e.wContent = 0;
  e.afterSkip = false;
  e.skippedNext = false;
  e.count = 0;
  e.wordsBelowFullLevel = false;
  e.machineWords = false;
  e.localLabels.clear();
  e.labelBanks.clear();
  e.returnLabels.clear();
  e.bankEntries.clear();
  e.pendingLabelPosition = 0;
  e.pendingSkip = PENDING_SKIP_RECORD{};
  e.references.clear();
  e.shiftCounter = 0;
  e.fsrReloadNeeded = false;
  e.fsrMoved = true;
  e.saveByteBank = -1;
  e.fsrLoadBank = -1;
  e.fsrBank = -1;
}

void EMIT_INSTRUCTION(INSTRUCTION_CODE c, uint16_t o, uint32_t s, uint16_t g, uint16_t r, uint16_t a) {
  EMISSION_STATE& e = EMISSION();
  const CodegenLinks& t = CodegenHooks();
  if (c == IC_GOTO_LABEL_FAR) {
    // Bank 0 first: the page-select words stay right in front of the jump,
    // where label resolution and the caller's return wiring look for them.
    if (t.bank_count > 1 && (e.bank != 0 || e.bankUnknown) && !e.afterSkip) SelectBank(0);
    if (t.page_count > 1) EMIT_INSTRUCTION(IC_BCF, 29, s, 0, 0, REG_STATUS);
    if (t.page_count > 2) EMIT_INSTRUCTION(IC_BCF, 30, s, 0, 0, REG_STATUS);
  }
  if (LeavesWUnknown(c)) e.fsrMoved = true, e.fsrSynced = false, e.fsrBank = -1;  // a called function selects banks
  const uint16_t registerField = UsesNoRegister(c) ? kNoRegister : a;
  if (!UsesNoRegister(c)) {
    if (registerField >= t.scratch_start && registerField < t.scratch_start + t.scratch_size) g |= IF_SCRATCH;
  }
  uint16_t used = e.rawAddresses && !UsesNoRegister(c) ? uint16_t(registerField % 32) : registerField;
  // The code a call runs (a write of PCL included) may leave another
  // pointer in the save byte; so does a write of the byte's own place.
  const bool saveBytePlace = used != REG_FSR && used % 32 == t.save_byte1 % 32;
  if ((LeavesWUnknown(c) && !JumpToLabel(c, g)) || (WRITES_FILE(c) && (used == REG_PCL || saveBytePlace)))
    e.saveByteBank = -1;
  const bool mirrored = t.fsr_mirrored && IS_FILE_INSTRUCTION(c);
  NoteScratchUse(registerField, (mirrored || (t.pointer_bits == 8 && IS_FILE_INSTRUCTION(c))) &&
                                    (used == REG_FSR || used == REG_INDF));
  if (mirrored && used == REG_FSR && WRITES_FILE(c)) return MirrorFsrWrite(c, o, s, g, r);
  if (mirrored && used == REG_FSR) {
    o = IS_BIT_INSTRUCTION(c) ? uint16_t(t.save_byte1 * 8 + (o & 7)) : t.save_byte1;  // the program's value
    used = t.save_byte1;
  }
  const bool reloadForIndirect =
      used == REG_INDF &&
      (mirrored ? e.fsrMoved : t.pointer_bits == 8 && (!FsrHoldsPointer(e) || e.fsrReloadNeeded || e.fsrSteps != 0));
  if (t.pointer_bits == 8 && IS_FILE_INSTRUCTION(c)) {
    if (used == REG_FSR) {
      // Clearing FSR (the start of main) also clears the real bank bits,
      // which a reset may leave set.
      if (c == IC_CLRF && !e.afterSkip) {
        EmitRaw(IC_CLRF, REG_FSR, s, 0, 0, REG_FSR);
        e.bank = 0;
        e.bankUnknown = false;
        e.fsrBank = -1;
      }
      // A step of the pointer FSR still holds: FSR takes it at its next use.
      const bool step = (c == IC_INCF_F || c == IC_DECF_F) && e.fsrSynced && FsrHoldsPointer(e) && !e.afterSkip &&
                        !e.fsrReloadNeeded;
      NoteSaveByteWrite(c, g);
      if (step) e.fsrSteps += c == IC_INCF_F ? 1 : -1;
      used = t.save_byte1;
      o = IS_BIT_INSTRUCTION(c) ? uint16_t(t.save_byte1 * 8 + (o & 7)) : t.save_byte1;
      if (!step) e.fsrReloadNeeded = true, e.fsrSynced = false;
    }
  }
  if (reloadForIndirect) {
    if (e.afterSkip) {
      // Keep the skip next to its instruction: jump around the reload.
      const uint8_t before = e.bank;
      const uint16_t end = SkipFixUp();
      ReloadFsrForIndirect(c);
      EmitRaw(c, o, s, g, r, registerField);
      PlaceLabelRaw(end);
      e.bank = before;
      e.bankUnknown = true;
      e.fsrBank = -1;
      return;
    }
    if (!mirrored && e.fsrSynced && FsrHoldsPointer(e) && !e.fsrReloadNeeded && std::abs(e.fsrSteps) <= 2) {
      // One or two steps cost less than any reload.
      for (; e.fsrSteps > 0; --e.fsrSteps) EmitRaw(IC_INCF_F, REG_FSR, s, 0, 0, REG_FSR);
      for (; e.fsrSteps < 0; ++e.fsrSteps) EmitRaw(IC_DECF_F, REG_FSR, s, 0, 0, REG_FSR);
    } else {
      ReloadFsrForIndirect(c);
    }
  }
  int b = -1;
  if (JumpToLabel(c, g)) {
    if (LabelBankLevel(e) >= 7) {
      const int recorded = LABEL_BANK(o);
      if (recorded < 0) {
        RecordLabelBank(o, e.bankUnknown ? kAnyBank : e.bank);
        if (!e.bankUnknown) b = e.bank;
      } else if (recorded == kAnyBank) {
        b = -1;
      } else if (const uint16_t behind = LabelBehindBankSelects(o, uint8_t(recorded))) {
        o = behind;
        b = e.bank;
      } else {
        b = recorded;
      }
    } else {
      b = 0;
    }
  } else if (c == IC_CALL || c == IC_CALL_LABEL || c == IC_GOTO || c == IC_GOTO_LABEL || c == IC_RETLW ||
             c == IC_GOTO_LABEL_FAR || c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH ||
             (c == IC_MOVWF && o == REG_PCL)) {
    // Functions are entered and left in bank 0, calls by jump included, and
    // a call through a pointer, which ends in a write of PCL.
    b = 0;
  } else if (!UsesNoRegister(c)) {
    const bool banked = used >= 16 || (t.data_eeprom && (used == 1 || used == 5 || used == 6));
    if (banked) b = used / 32;
  }
  const bool needed = b >= 0 && (b != e.bank || e.bankUnknown);
  if (needed && t.bank_count > 1) {
    const uint8_t before = e.bank;
    const bool wasUnknown = e.bankUnknown;
    uint16_t end = 0;
    if (e.afterSkip) end = SkipFixUp();
    SelectBank(uint8_t(b));
    EmitRaw(c, o, s, g, r, registerField);
    if (end) {
      if (!IsJumpOrReturn(c) && !wasUnknown && before != e.bank) SelectBank(before);
      PlaceLabelRaw(end);
      e.bank = before;
      e.bankUnknown = wasUnknown;
    }
    return;
  }
  if (needed) e.bank = uint8_t(b), e.bankUnknown = false;
  EmitRaw(c, o, s, g, r, registerField);
}

void EMIT_CODE(INSTRUCTION_CODE code, uint16_t operand) { EMIT_CODE_FLAGS(code, 0, operand); }

bool SYNC_FSR_FOR_INDIRECT() {
  EMISSION_STATE& e = EMISSION();
  const CodegenLinks& t = CodegenHooks();
  if (t.fsr_mirrored || e.afterSkip) return false;
  if (t.pointer_bits != 8) return true;
  // A pointer just stored into the save byte is still in W: it goes into
  // FSR now, for one word, as the access would load it.
  const INSTRUCTION_RECORD& last = e.buffer[e.count];
  if (e.fsrReloadNeeded && e.count > 0 && last.code == IC_MOVWF && last.operand == t.save_byte1 &&
      !e.skippedNext && e.pendingLabelPosition != e.count + 1)
    ReloadFsrForIndirect(IC_MOVF_W);
  if (!e.fsrSynced || !FsrHoldsPointer(e) || e.fsrReloadNeeded || std::abs(e.fsrSteps) > 2) return false;
  for (; e.fsrSteps > 0; --e.fsrSteps) EmitRaw(IC_INCF_F, REG_FSR, e.sourceLine, 0, 0, REG_FSR);
  for (; e.fsrSteps < 0; ++e.fsrSteps) EmitRaw(IC_DECF_F, REG_FSR, e.sourceLine, 0, 0, REG_FSR);
  return true;
}

void EMIT_CODE_FLAGS(INSTRUCTION_CODE code, uint16_t flags, uint16_t operand) {
  const uint16_t reg = IS_BIT_INSTRUCTION(code) ? uint16_t(operand / 8) : operand;
  EMIT_INSTRUCTION(code, operand, EMISSION().sourceLine, flags, 0, reg);
}

void EMIT_ON_OPERAND_FLAGS(INSTRUCTION_CODE code, uint16_t flags, const OPERAND_RECORD& operand) {
  EMISSION_STATE& e = EMISSION();
  uint16_t reference = 0;
  const int n = static_cast<uint16_t>(operand.offset);
  if (n >= 1 && n <= static_cast<int>(e.references.size())) {
    flags |= e.references[n - 1].kind;
    reference = e.references[n - 1].symbol;
  }
  if (operand.kind == OK_LAB) flags |= IF_LABEL_OPERAND;
  const uint16_t value = static_cast<uint16_t>(operand.value);
  const uint16_t reg = IS_BIT_INSTRUCTION(code) ? uint16_t(value / 8) : value;
  EMIT_INSTRUCTION(code, value, e.sourceLine, flags, reference, reg);
}

void EMIT_ON_OPERAND(INSTRUCTION_CODE code, const OPERAND_RECORD& operand) {
  EMIT_ON_OPERAND_FLAGS(code, 0, operand);
}

void EMIT_ON_OPERAND_OFFSET(INSTRUCTION_CODE code, const OPERAND_RECORD& operand, int offset) {
  OPERAND_RECORD shifted = operand;
  shifted.value += offset;
  EMIT_ON_OPERAND(code, shifted);
}

void PLACE_LABEL(uint16_t label) {
  EMISSION_STATE& e = EMISSION();
  e.fsrSynced = false;
  e.fsrBank = -1;
  e.saveByteBank = -1;
  if (e.bankEntriesCount != e.count) e.bankEntries.clear();
  e.lastPattern = 0;
  // A skip over one GOTO whose target lands right behind the instruction
  // after the GOTO: the skip is inverted and the GOTO goes.
  PENDING_SKIP_RECORD& p = e.pendingSkip;
  if (p.index != 0xFFFF && p.index + 1 < e.count) {
    if (p.label == label && p.index + p.count + 2 == e.count) {
      INSTRUCTION_RECORD& skip = e.buffer[p.index];
      skip.code = skip.code == IC_BTFSC ? IC_BTFSS : IC_BTFSC;
      DELETE_INSTRUCTIONS(uint16_t(p.index + 1), uint16_t(p.index + 1 + p.count));
    }
  }
  p = PENDING_SKIP_RECORD{};
  int labelBank = 0;
  if (LabelBankLevel(e) >= 7) {
    labelBank = LABEL_BANK(label);
    if (labelBank < 0) {
      labelBank = e.bankUnknown ? kAnyBank : e.bank;
      RecordLabelBank(label, uint8_t(labelBank));
    }
  }
  if (labelBank == kAnyBank) {
    // Jumps arrive here in any bank: the banks of other labels at this
    // spot no longer hold behind it.
    PlaceLabelRaw(label);
    ForgetBank();
    e.bankEntries.clear();
    return;
  }
  if ((labelBank != e.bank || e.bankUnknown) && CodegenHooks().bank_count > 1 && !NoFallThrough(e)) {
    uint16_t position = 0;
    for (const auto& entry : e.bankEntries) {
      if (entry.first == labelBank) position = entry.second;
    }
    if (position == 0) {
      if (!e.bankUnknown) e.bankEntries.emplace_back(e.bank, uint16_t(e.count + 1));
      SelectBank(uint8_t(labelBank));
      position = uint16_t(e.count + 1);
      e.bankEntries.emplace_back(uint8_t(labelBank), position);
    }
    e.bankEntriesCount = e.count;
    e.localLabels.emplace_back(label, position);
    if (position == e.count + 1) {
      e.pendingLabelPosition = position;
      e.bank = uint8_t(labelBank);
      e.bankUnknown = false;
    } else {
      // Entered before the bank selects already emitted here: they run on
      // the way, so the bank in force afterwards stays as it is.
      e.buffer[position].flags |= IF_LABEL_BEFORE;
    }
  } else {
    e.bank = uint8_t(labelBank);
    e.bankUnknown = false;
    PlaceLabelRaw(label);
    e.bankEntries.emplace_back(e.bank, uint16_t(e.count + 1));
    e.bankEntriesCount = e.count;
  }
  e.wContent = 0;
  e.skippedNext = false;
  e.afterSkip = false;
}

void SET_EMIT_SOURCE_LINE(uint32_t line) { EMISSION().sourceLine = line; }

int ADD_VARIABLE_REFERENCE(uint16_t address, uint8_t size, uint16_t symbol, uint8_t kind) {
  EMISSION_STATE& e = EMISSION();
  VARIABLE_REFERENCE ref{address, size ? size : uint8_t(1), symbol, kind, e.sourceLine};
  if (e.references.size() >= 32) {
    e.references[31] = ref;
    return 32;
  }
  e.references.push_back(ref);
  return static_cast<int>(e.references.size());
}

void RESET_VARIABLE_REFERENCES() { EMISSION().references.clear(); }

uint16_t VARIABLE_REFERENCE_SYMBOL(int n) {
  const auto& refs = EMISSION().references;
  return n >= 1 && n <= static_cast<int>(refs.size()) ? refs[n - 1].symbol : 0;
}

void EMIT_CONTROL(uint16_t function, int directive, int value) {
  EMISSION_STATE& e = EMISSION();
  e.fsrSynced = false;
  switch (directive) {
    case 1:
      if (e.bank != value || e.bankUnknown) {
        if (e.afterSkip) break;  // never between a skip and its instruction
        SelectBank(uint8_t(value));
      }
      break;
    case 2: e.shiftCounter = CG_TEMP_ADDRESS(function, value); break;
    case 3:
      e.fsrBank = -1;
      e.saveByteBank = -1;
      if (value == 1) {
        e.rawAddresses = true;
        e.savedOptLevel = e.optLevel;
        e.optLevel = 0;
      } else {
        e.rawAddresses = false;
        e.optLevel = e.savedOptLevel;
        e.savedOptLevel = 0;
      }
      break;
    case 4:
      e.protectedStretch = uint8_t(value);
      break;
    case 5:
      if (value == kAnyBank) {
        ForgetBank();
        break;
      }
      e.bank = uint8_t(value);
      e.bankUnknown = false;
      e.fsrBank = -1;
      break;
    case 6:
      if (value == 1) {
        if (!e.levelSavedBy6) {
          e.savedOptLevel = e.optLevel;
          e.levelSavedBy6 = true;
        }
        e.optLevel = 0;
      } else if (e.levelSavedBy6) {
        e.optLevel = e.savedOptLevel;
        e.savedOptLevel = 0;
        e.levelSavedBy6 = false;
      }
      break;
    default:
      break;
  }
}

void SET_PROTECTED(uint8_t flag) { EMISSION().protectedStretch = flag; }

INSTRUCTION_RECORD POP_INSTRUCTION() {
  EMISSION_STATE& e = EMISSION();
  e.fsrSynced = false;
  e.fsrBank = -1;
  if (e.count == 0) return INSTRUCTION_RECORD{};
  const INSTRUCTION_RECORD r = e.buffer[e.count];
  if (LoadsSaveByte(r)) e.saveByteBank = -1;
  --e.count;
  e.lastPattern = 0;
  e.wContent = 0;
  return r;
}

void DELETE_INSTRUCTIONS(uint16_t first, uint16_t last) {
  EMISSION_STATE& e = EMISSION();
  e.fsrSynced = false;
  e.fsrBank = -1;
  if (first == 0 || first > last || last > e.count) return;
  if (std::any_of(e.buffer.begin() + first, e.buffer.begin() + last + 1, LoadsSaveByte)) e.saveByteBank = -1;
  const uint16_t n = uint16_t(last - first + 1);
  const bool labelled = (e.buffer[first].flags & IF_LABEL_BEFORE) != 0;
  std::copy(e.buffer.begin() + last + 1, e.buffer.begin() + e.count + 1, e.buffer.begin() + first);
  e.count = uint16_t(e.count - n);
  // The label moves to the instruction behind the deleted ones; when none
  // is emitted yet, to the next one emitted.
  if (labelled && first <= e.count) e.buffer[first].flags |= IF_LABEL_BEFORE;
  if (labelled && first > e.count) e.pendingLabelPosition = first;
  for (auto& label : e.localLabels) {
    if (label.second >= first && label.second <= last) label.second = first;
    else if (label.second > last) label.second = uint16_t(label.second - n);
  }
  if (e.pendingLabelPosition > last) e.pendingLabelPosition = uint16_t(e.pendingLabelPosition - n);
  else if (e.pendingLabelPosition >= first) e.pendingLabelPosition = first;
  PENDING_SKIP_RECORD& p = e.pendingSkip;
  if (p.index != 0xFFFF) {
    if (p.index >= first && p.index <= last) p = PENDING_SKIP_RECORD{};
    else if (p.index > last) p.index = uint16_t(p.index - n);
  }
  e.bankEntries.clear();
  e.lastPattern = 0;
  e.wContent = 0;
}

INSTRUCTION_CODE CODE_AT(int k) {
  const EMISSION_STATE& e = EMISSION();
  const int i = e.count + k;
  return i >= 1 && i <= e.count ? e.buffer[i].code : INSTRUCTION_CODE(IC_EMPTY);
}

uint16_t OPERAND_AT(int k) {
  const EMISSION_STATE& e = EMISSION();
  const int i = e.count + k;
  return i >= 1 && i <= e.count ? e.buffer[i].operand : 0;
}

uint16_t LABEL_POSITION(uint16_t label) {
  for (const auto& l : EMISSION().localLabels) {
    if (l.first == label) return l.second;
  }
  return 0;
}

uint16_t LABEL_AT_POSITION(uint16_t position) {
  for (const auto& l : EMISSION().localLabels) {
    if (l.second == position) return l.first;
  }
  return 0;
}

bool LABEL_PENDING_AT_NEXT() {
  const EMISSION_STATE& e = EMISSION();
  return e.pendingLabelPosition == e.count + 1 && e.pendingLabelPosition != 0;
}

bool HAS_LOCAL_LABEL(uint16_t position, uint16_t label) {
  for (const auto& l : EMISSION().localLabels) {
    if (l.first == label && l.second == position) return true;
  }
  return false;
}

void RECORD_LABEL_BANK(uint16_t label, uint8_t bank) { RecordLabelBank(label, bank); }

int LABEL_BANK(uint16_t label) {
  for (const auto& l : EMISSION().labelBanks) {
    if (l.first == label) return l.second;
  }
  return -1;
}

}  // namespace lusk
