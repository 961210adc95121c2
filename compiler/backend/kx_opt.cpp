#include "backend/kx_opt.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_emit.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

INSTRUCTION_RECORD& At(int i) { return EMISSION().buffer[i]; }
bool Flag(int i, uint16_t f) { return (At(i).flags & f) != 0; }
bool IsSkip(int i) { return i >= 1 && IS_SKIP_INSTRUCTION(At(i).code); }

bool SafeToChange(int i) { return !Flag(i, IF_LABEL_BEFORE) && i > 2 && !IsSkip(i - 1) && !IsSkip(i - 2); }

// The 5-bit register field the instruction encodes.
uint16_t FileField(const INSTRUCTION_RECORD& r) {
  return uint16_t((IS_BIT_INSTRUCTION(r.code) ? r.operand >> 3 : r.operand) & 0x1F);
}

bool SetsZFromW(INSTRUCTION_CODE c) {
  switch (c) {
    case 1: case 3: case 7: case 9: case 13: case 17: case 19: case 27: case 31: case 36: case 42: case 48: return true;
    default: return false;
  }
}

bool SetsZFromFile(INSTRUCTION_CODE c) {
  switch (c) {
    case 0: case 2: case 6: case 8: case 12: case 16: case 18: case 19: case 26: case 30: return true;
    default: return false;
  }
}

bool SetsZ(INSTRUCTION_CODE c) {
  return SetsZFromW(c) || SetsZFromFile(c) || c == IC_CLRF || c == IC_CLRW;
}

bool ReadsFile(INSTRUCTION_CODE c) { return c <= 3 || (c >= 6 && c <= 19) || (c >= 22 && c <= 35); }

bool IsControl(INSTRUCTION_CODE c) {
  return c == 37 || c == 38 || c == 40 || c == 41 || c == 45 || c == 49 || c == 53 || c == 54;
}

bool WStillWanted(INSTRUCTION_CODE c) {
  switch (c) {
    case 0: case 1: case 2: case 3: case 16: case 17: case 20: case 26: case 27: case 28: case 29: case 30: case 31:
    case 36: case 37: case 42: case 44: case 45: case 47: case 48: case 53: case 54: return true;
    default: return false;
  }
}

bool WNoLongerWanted(INSTRUCTION_CODE c) {
  switch (c) {
    case 1: case 3: case 5: case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 20: case 23: case 25:
    case 27: case 29: case 31: case 36: case 42: case 43: case 45: case 48: case 50: case 51: case 53: case 54: return true;
    default: return false;
  }
}

bool TestsZ(int i) { return (At(i).code == IC_BTFSC || At(i).code == IC_BTFSS) && At(i).operand == BIT_Z; }

void Delete(int first, int last, int& end) {
  DELETE_INSTRUCTIONS(static_cast<uint16_t>(first), static_cast<uint16_t>(last));
  end -= last - first + 1;
}

// Whether t's value is read later in [from, to] before it is surely
// rewritten (a write a skip may pass over leaves it).
bool StillNeeded(uint16_t t, int from, int to) {
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (Flag(k, IF_LABEL_BEFORE) || IsControl(r.code)) return true;
    if (!IS_FILE_INSTRUCTION(r.code) || r.reg != t) continue;
    if (ReadsFile(r.code)) return true;
    if (WRITES_FILE(r.code) && !IsSkip(k - 1)) return false;
  }
  return false;
}

// Whether deleting the reload MOVF f,W at i would lose a Z a later test reads.
bool ZStillTested(int i, int last) {
  for (int k = i + 1; k <= last; ++k) {
    if (TestsZ(k)) return true;
    if (Flag(k, IF_LABEL_BEFORE) || IsControl(At(k).code)) return true;
    if (SetsZ(At(k).code)) return false;
  }
  return false;
}

// A new value for FSR. With 8-bit pointers the program's FSR lives in the
// save byte and MOVWF FSR itself only reloads it from there (steps
// included), so it is no new value; nor is a reload from the save byte
// that mirrors FSR.
bool IsPointerLoad(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.code != IC_MOVWF || r.reg != REG_FSR || (r.flags & IF_FSR_RELOAD)) return false;
  return !(CodegenHooks().pointer_bits == 8 && r.operand == REG_FSR);
}

// An instruction that takes FSR's value somewhere else (a copy kept to
// reload FSR from later, a test of its bits) rather than stepping it or
// setting its bank bits.
bool OpReadsFsr(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  return r.reg == REG_FSR && IS_FILE_INSTRUCTION(r.code) && !WRITES_FILE(r.code);
}

// A step back is dead when FSR gets a new value before anything uses the
// pointer: neither INDF nor a copy of FSR (a copy saved around a call is
// the value FSR is reloaded with later) comes first.
void FsrSteps(int first, int& last) {
  for (int i = first; i <= last; ++i) {
    if (!Flag(i, IF_FSR_STEP_BACK)) continue;
    int j = i;
    while (j + 1 <= last && Flag(j + 1, IF_FSR_STEP_BACK)) ++j;
    bool remove = true;
    for (int k = j + 1; k <= last; ++k) {
      if ((At(k).reg == REG_INDF && IS_FILE_INSTRUCTION(At(k).code)) || OpReadsFsr(k)) {
        remove = false;
        break;
      }
      if (IsPointerLoad(k)) break;
    }
    if (remove) {
      Delete(i, j, last);
      --i;
    } else {
      i = j;
    }
  }
  while (last >= first && Flag(last, IF_FSR_STEP_BACK)) Delete(last, last, last);
}

void BasicRules(int first, int& last, uint16_t nextLabel) {
  EMISSION_STATE& e = EMISSION();
  for (int i = first; i <= last - 1; ++i) {
    if (At(i + 1).code == IC_GOTO_LABEL && (At(i).code == IC_BTFSC || At(i).code == IC_BTFSS) && i + 2 == last)
      e.pendingSkip = PENDING_SKIP_RECORD{static_cast<uint16_t>(i), 0, At(i + 1).operand};
  }
  for (int i = first; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    if (r.code != IC_GOTO_LABEL || Flag(i, IF_LABEL_BEFORE)) continue;
    const bool next = HAS_LOCAL_LABEL(static_cast<uint16_t>(i + 1), r.operand) || (i == last && r.operand == nextLabel && nextLabel);
    if (next && (i == first || !IsSkip(i - 1))) {
      if (e.pendingSkip.index != 0xFFFF && e.pendingSkip.index + 1u == static_cast<unsigned>(i)) e.pendingSkip = {};
      Delete(i, i, last);
      --i;
    }
  }
  for (int i = first; i <= last - 1; ++i) {
    const INSTRUCTION_RECORD &a = At(i), &b = At(i + 1);
    if (a.operand != b.operand || !SafeToChange(i + 1)) continue;
    if (a.code == IC_MOVF_W && b.code == IC_MOVWF) {
      Delete(i + 1, i + 1, last);
      --i;
    } else if (a.code == IC_MOVWF && b.code == IC_MOVF_W && !ZStillTested(i + 1, last)) {
      Delete(i + 1, i + 1, last);
      --i;
    }
  }
  for (int i = first; i <= last - 1; ++i) {
    if (At(i).code == IC_MOVF_W && At(i + 1).code == IC_MOVF_W && SafeToChange(i + 1) && !IsSkip(i - 1)) {
      Delete(i, i, last);
      --i;
    }
  }
  for (int i = first + 1; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    if ((r.code == IC_IORLW || r.code == IC_XORLW) && r.operand == 0 && SetsZFromW(At(i - 1).code) && SafeToChange(i)) {
      Delete(i, i, last);
      --i;
    }
  }
  for (int i = first + 1; i <= last; ++i) {
    const INSTRUCTION_RECORD &r = At(i), &p = At(i - 1);
    if (r.code == IC_MOVF_F && SetsZFromFile(p.code) && p.operand == r.operand && SafeToChange(i)) {
      Delete(i, i, last);
      --i;
    }
  }
}

// What W is known to hold while the code runs straight on: a literal, and
// the RAM registers whose value equals W's.
struct KnownW {
  int literal = -1;
  std::vector<uint16_t> copies;

  void Forget() {
    literal = -1;
    copies.clear();
  }
  bool Copies(uint16_t reg) const { return std::find(copies.begin(), copies.end(), reg) != copies.end(); }
  void Drop(uint16_t reg) { copies.erase(std::remove(copies.begin(), copies.end(), reg), copies.end()); }
};

// A register whose value only the program's writes change: the compiler's
// own temporaries and scratch bytes. A variable may be placed on a special
// register (#byte), whose read differs from what was written.
bool IsPlainRam(const INSTRUCTION_RECORD& r) {
  return r.reg >= 8 && (r.flags & (IF_TEMPORARY | IF_SCRATCH)) != 0;
}

// A register that holds what the last store into it left: plain RAM, or a
// program's variable on general-purpose RAM that is not volatile (not in a
// program for the debugger, which may change a variable between two
// statements).
bool HoldsWhatWasStored(const INSTRUCTION_RECORD& r) {
  if (IsPlainRam(r)) return true;
  return (r.flags & IF_VARIABLE) && !CodegenHooks().debugger_mode && r.reg >= 8 && !CG_SPECIAL_REGISTER(r.reg) &&
         r.reference != 0 && !CG_IS_VOLATILE(r.reference);
}

// A word the walks through straight code know nothing of: a jump or call,
// a word the compiler does not read as an instruction, or one naming a
// label.
bool UnknownWord(const INSTRUCTION_RECORD& r) {
  return (r.flags & (IF_RAW_WORD | IF_LABEL_OPERAND | IF_STUB_LABEL)) || IsControl(r.code) || r.code == IC_DATA ||
         r.code == IC_EMPTY;
}

// What W holds after instruction k ran (or was skipped).
void Follow(KnownW& w, int k) {
  const INSTRUCTION_RECORD& r = At(k);
  const bool skipped = IsSkip(k - 1);
  if (r.flags & IF_LABEL_BEFORE) w.Forget();  // jumps arrive with their own W
  if (UnknownWord(r) || r.code == IC_MOVPHW || r.code == IC_MOVPLW) {
    w.Forget();
    return;
  }
  if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code)) {
    // INDF may be any register (storing W there keeps it equal to W); a new
    // FSR changes the bank the operands lie in; PCL jumps.
    if ((r.reg == REG_INDF && r.code != IC_MOVWF) || r.reg == REG_FSR || r.reg == REG_PCL) {
      if (r.reg == REG_PCL) w.literal = -1;
      w.copies.clear();
    }
    w.Drop(r.reg);
    if (r.code == IC_MOVWF && !skipped && HoldsWhatWasStored(r)) w.copies.push_back(r.reg);
    return;
  }
  if (r.code == IC_MOVLW && !skipped) {
    w.literal = r.operand & 0xFF;
    w.copies.clear();
  } else if (r.code == IC_MOVF_W && !skipped && HoldsWhatWasStored(r)) {
    w.literal = -1;
    w.copies.assign(1, r.reg);
  } else if (r.code == IC_CLRW && !skipped) {
    w.literal = 0;
    w.copies.clear();
  } else if ((r.code < IC_BCF && r.code % 2 == 1) || r.code == IC_ANDLW || r.code == IC_IORLW ||
             r.code == IC_XORLW || r.code == IC_MOVLW || r.code == IC_MOVF_W || r.code == IC_CLRW) {
    w.Forget();
  }
}

// A load of W with what it already holds goes: MOVLW of the literal W has,
// MOVF f,W of a register W was stored into or loaded from (unless its Z is
// tested). What W holds is followed from a few instructions before the
// statement, through no label, call or jump.
void LoadsOfWhatWHolds(int first, int& last) {
  constexpr int kLookBack = 12;
  KnownW w;
  for (int k = std::max(1, first - kLookBack); k < first; ++k) Follow(w, k);
  for (int i = first; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    const bool plain = !(r.flags & (IF_LABEL_BEFORE | IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND)) &&
                       SafeToChange(i);
    const bool sameLiteral = r.code == IC_MOVLW && w.literal == (r.operand & 0xFF);
    const bool sameCopy = r.code == IC_MOVF_W && w.Copies(r.reg) && HoldsWhatWasStored(r) && !ZStillTested(i, last);
    if (plain && (sameLiteral || sameCopy)) {
      Delete(i, i, last);
      --i;
      continue;
    }
    Follow(w, i);
  }
}

void TemporaryRules(int first, int& last, bool endsFunction) {
  const CodegenLinks& t = CodegenHooks();
  for (int i = first; i <= last - 2; ++i) {
    const INSTRUCTION_RECORD &a = At(i), &b = At(i + 1), &c = At(i + 2);
    if (a.code == IC_MOVF_W && b.code == IC_MOVWF && c.code == IC_MOVF_W && b.reg == c.reg &&
        (Flag(i + 1, IF_TEMPORARY) || Flag(i + 1, IF_SCRATCH)) && SafeToChange(i + 1) && !Flag(i + 2, IF_LABEL_BEFORE) &&
        !StillNeeded(b.reg, i + 3, last) && !(Flag(i + 1, IF_SCRATCH) && endsFunction) && !ZStillTested(i + 2, last)) {
      Delete(i + 1, i + 2, last);
    }
  }
  const INSTRUCTION_RECORD& lastOne = At(last);
  if (IsControl(lastOne.code) && lastOne.code != IC_CALL_LABEL && !(lastOne.flags & IF_CALL_BY_JUMP)) return;
  for (int i = first; i <= last - 1; ++i) {
    const INSTRUCTION_RECORD &load = At(i), &store = At(i + 1);
    if (load.code != IC_MOVF_W || store.code != IC_MOVWF) continue;
    if (!(store.flags & (IF_TEMPORARY | IF_SCRATCH))) continue;
    const uint16_t x = load.reg, tmp = store.reg;
    if (x == REG_INDF || x == REG_FSR || x < 16 || IsSkip(i - 1) || !SafeToChange(i + 1)) continue;
    if (x / 32 != tmp / 32) continue;  // different banks: left alone
    bool ok = true;
    for (int k = i + 2; k <= last && ok; ++k) {
      const INSTRUCTION_RECORD& r = At(k);
      if (Flag(k, IF_LABEL_BEFORE) || IsControl(r.code)) {
        ok = false;
        break;
      }
      if (!IS_FILE_INSTRUCTION(r.code)) continue;
      // A write to FSR changes the bank the register operands lie in.
      if ((r.reg == x || r.reg == REG_FSR) && WRITES_FILE(r.code)) ok = false;
      else if (r.reg == tmp && WRITES_FILE(r.code)) {
        if (r.code == IC_MOVWF && !IsSkip(k - 1)) break;  // a skipped store may leave the copy
        ok = false;
      }
    }
    if (!ok || ((store.flags & IF_SCRATCH) && endsFunction)) continue;
    // Rewrite the readers of the temporary to read x.
    for (int k = i + 2; k <= last; ++k) {
      INSTRUCTION_RECORD& r = At(k);
      if (!IS_FILE_INSTRUCTION(r.code)) continue;
      if (r.reg == tmp && r.code == IC_MOVWF) break;
      if (r.reg != tmp) continue;
      r.reg = x;
      r.operand = IS_BIT_INSTRUCTION(r.code) ? static_cast<uint16_t>(x * 8 + (r.operand & 7)) : x;
      r.reference = load.reference;
      r.flags = static_cast<uint16_t>((r.flags & 0xD9) | (load.flags & 0x26) | (r.flags & 0xFF00));
    }
    bool wWanted = false;
    for (int k = i + 2; k <= last; ++k) {
      if (WStillWanted(At(k).code)) {
        wWanted = true;
        break;
      }
      if (WNoLongerWanted(At(k).code)) break;
    }
    (void)t;
    if (wWanted || ZStillTested(i, last)) Delete(i + 1, i + 1, last);
    else Delete(i, i + 1, last);
    --i;
  }
}

// Whether t is written again in [from, to] before anything reads it.
bool OverwrittenUnread(uint16_t t, int from, int to) {
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (Flag(k, IF_LABEL_BEFORE) || IsControl(r.code) || IsSkip(k - 1)) return false;
    if (!IS_FILE_INSTRUCTION(r.code) || r.reg != t) continue;
    return !ReadsFile(r.code) && WRITES_FILE(r.code);
  }
  return false;
}

// A store of W into a temporary or scratch byte that the statement reads no
// more (left behind where the value went on in W) goes; MOVWF sets no flag.
void DeadStoresOfTemporaries(int first, int& last, bool endsFunction) {
  for (int i = first; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    if (r.code != IC_MOVWF || !(r.flags & (IF_TEMPORARY | IF_SCRATCH)) || ((r.flags & IF_SCRATCH) && endsFunction))
      continue;
    if (!SafeToChange(i) || !OverwrittenUnread(r.reg, i + 1, last)) continue;
    Delete(i, i, last);
    --i;
  }
}

// The temporary and scratch bytes known to hold 0 while the code runs
// straight on from their CLRF. One of the first 16 registers is every
// bank's and is known by its field, any other by its full address; a write
// forgets every byte its field may name in any bank.
struct KnownZeros {
  std::vector<uint16_t> bytes;

  static uint16_t Key(const INSTRUCTION_RECORD& r) {
    const uint16_t f = FileField(r);
    return f < 16 ? f : r.reg;
  }
  bool Has(int k) const {
    const INSTRUCTION_RECORD& r = At(k);
    return IS_FILE_INSTRUCTION(r.code) && std::find(bytes.begin(), bytes.end(), Key(r)) != bytes.end();
  }
  void Follow(int k);
};

// What is known after instruction k ran (or was skipped).
void KnownZeros::Follow(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (UnknownWord(r) || IsSkip(k - 1)) {
    bytes.clear();
    return;
  }
  if (!IS_FILE_INSTRUCTION(r.code) || !WRITES_FILE(r.code)) return;
  const uint16_t f = FileField(r);
  // INDF may be any byte; a new FSR (not a bank bit's set or clear) moves
  // the bank; PCL jumps.
  const bool bankSelect = f == REG_FSR && (r.code == IC_BCF || r.code == IC_BSF);
  if (f == REG_INDF || f == REG_PCL || (f == REG_FSR && !bankSelect)) {
    bytes.clear();
    return;
  }
  bytes.erase(std::remove_if(bytes.begin(), bytes.end(), [f](uint16_t b) { return b % 32 == f; }), bytes.end());
  if (r.code == IC_CLRF && IsPlainRam(r)) bytes.push_back(Key(r));
}

// A reload of a scratch byte that straight code before stored a literal
// into (nothing written there since) loads the literal instead, where no
// test reads the Z of the reload (MOVLW leaves Z alone); the store may
// then go as one nobody reads. Scratch bytes are every bank's and no
// variable lies there, so an access through FSR or a new FSR leaves them.
class StoredLiterals {
 public:
  void Follow(int k);
  int Held(const INSTRUCTION_RECORD& r) const {
    if (!IsScratchByte(r)) return -1;
    for (const auto& [field, literal] : held_)
      if (field == FileField(r)) return literal;
    return -1;
  }

 private:
  static bool IsScratchByte(const INSTRUCTION_RECORD& r) { return (r.flags & IF_SCRATCH) && FileField(r) < 16; }
  KnownW w_;
  std::vector<std::pair<uint16_t, int>> held_;  // the byte's field, its literal
};

void StoredLiterals::Follow(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (Flag(k, IF_LABEL_BEFORE)) {
    w_.Forget();
    held_.clear();
  }
  const int literal = IsSkip(k - 1) ? -1 : w_.literal;
  ::lusk::Follow(w_, k);
  if (UnknownWord(r) || (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL)) {
    held_.clear();
    return;
  }
  if (!IS_FILE_INSTRUCTION(r.code) || !WRITES_FILE(r.code)) return;
  const uint16_t f = FileField(r);
  held_.erase(std::remove_if(held_.begin(), held_.end(), [f](const auto& b) { return b.first == f; }), held_.end());
  if (r.code == IC_MOVWF && literal >= 0 && IsScratchByte(r)) held_.emplace_back(f, literal);
}

void ReloadsOfStoredLiterals(int first, int& last) {
  StoredLiterals known;
  for (int i = first; i <= last; ++i) {
    INSTRUCTION_RECORD& r = At(i);
    const bool plain = !(r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND | IF_FSR_RELOAD)) && SafeToChange(i);
    const int literal = r.code == IC_MOVF_W && plain ? known.Held(r) : -1;
    if (literal >= 0 && !ZStillTested(i, last)) {
      r.code = IC_MOVLW;
      r.operand = static_cast<uint16_t>(literal);
      r.flags &= static_cast<uint16_t>(~(IF_TEMPORARY | IF_SCRATCH | IF_VARIABLE));
      r.reg = 0;
      r.reference = 0;
    }
    known.Follow(i);
  }
}

// Whether W's value before instruction `from` may still be read: by an
// instruction before the next one that surely sets W, or past the
// statement's end.
bool WReadLater(int from, int last) {
  for (int k = from; k <= last; ++k) {
    const INSTRUCTION_CODE c = At(k).code;
    if (Flag(k, IF_LABEL_BEFORE) || IsControl(c) || WStillWanted(c)) return true;
    if (WNoLongerWanted(c) && !IsSkip(k - 1)) return false;
  }
  return true;
}

// A RAM byte whose reads and writes do nothing but hold its value.
bool IsOrdinaryRam(const INSTRUCTION_RECORD& r) {
  return !CG_SPECIAL_REGISTER(r.reg) && !((r.flags & IF_VARIABLE) && CG_IS_VOLATILE(r.reference));
}

// The rules at i, i + 1 over a byte known to hold 0 (z below); true when
// the code at i changed and is to be looked at again.
bool ZeroByteRule(const KnownZeros& zeros, int i, int& last) {
  if (i + 1 > last || !SafeToChange(i + 1)) return false;
  INSTRUCTION_RECORD &a = At(i), &b = At(i + 1);
  if ((a.flags | b.flags) & (IF_RAW_WORD | IF_LABEL_OPERAND)) return false;
  const bool loadsZero = a.code == IC_MOVF_W && zeros.Has(i);
  const bool combinesToW = b.code == IC_XORWF_W || b.code == IC_IORWF_W;
  const bool combinesToFile = b.code == IC_XORWF_F || b.code == IC_IORWF_F;
  if (loadsZero && combinesToW) {
    // MOVF z,W; XORWF x,W: W and Z as MOVF x,W leaves them.
    b.code = IC_MOVF_W;
    Delete(i, i, last);
    return true;
  }
  if (loadsZero && combinesToFile && IsOrdinaryRam(b) && !WReadLater(i + 2, last) && !ZStillTested(i + 1, last)) {
    // MOVF z,W; XORWF x,F leaves x as it was.
    Delete(i, i + 1, last);
    return true;
  }
  KnownZeros afterLoad = zeros;
  afterLoad.Follow(i);
  if (combinesToFile && afterLoad.Has(i + 1) && (SetsZFromW(a.code) || !ZStillTested(i + 1, last))) {
    // XORWF z,F stores W; Z is W's test, which the load before set.
    b.code = IC_MOVWF;
    return true;
  }
  if (loadsZero && b.code == IC_MOVWF && IsOrdinaryRam(b) && !WReadLater(i + 2, last)) {
    // MOVF z,W; MOVWF d: CLRF d sets Z as the load of 0 did.
    b.code = IC_CLRF;
    Delete(i, i, last);
    return true;
  }
  return false;
}

void ZeroByteRules(int first, int& last) {
  KnownZeros zeros;
  for (int i = first; i <= last; ++i) {
    if (Flag(i, IF_LABEL_BEFORE)) zeros.bytes.clear();  // jumps arrive knowing nothing
    if (ZeroByteRule(zeros, i, last)) {
      --i;
      continue;
    }
    zeros.Follow(i);
  }
}

// MOVWF y; MOVF y,F behind an instruction that set Z from the value in W:
// the test of y finds Z as it stands (y plain RAM, nothing skipped, no
// label between).
void TestsOfAValueJustStored(int first, int& last) {
  for (int i = std::max(first, 3); i <= last; ++i) {
    const INSTRUCTION_RECORD &test = At(i), &store = At(i - 1);
    if (test.code != IC_MOVF_F || store.code != IC_MOVWF || test.reg != store.reg || test.operand != store.operand)
      continue;
    if (!SetsZFromW(At(i - 2).code) || IsSkip(i - 3) || Flag(i, IF_LABEL_BEFORE) || Flag(i - 1, IF_LABEL_BEFORE))
      continue;
    if ((test.flags | store.flags | At(i - 2).flags) & (IF_PROTECTED | IF_RAW_WORD)) continue;
    if (FileField(test) <= REG_FSR || !IsOrdinaryRam(test)) continue;
    Delete(i, i, last);
    --i;
  }
}

// A write of a byte whose only other effect is Z (or none).
bool WritesOnlyTheByte(INSTRUCTION_CODE c) {
  switch (c) {
    case IC_MOVWF: case IC_SWAPF_F: case IC_CLRF: case IC_INCF_F: case IC_DECF_F: case IC_COMF_F:
    case IC_ANDWF_F: case IC_IORWF_F: case IC_XORWF_F: return true;
    default: return false;
  }
}

// A CLRF of a temporary that the statement reads no more goes, unless a
// later test reads the Z it set.
void DeadClearsOfTemporaries(int first, int& last) {
  for (int i = first; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    if (r.code != IC_CLRF || (r.flags & (IF_TEMPORARY | IF_SCRATCH)) != IF_TEMPORARY || FileField(r) < 16) continue;
    if (!SafeToChange(i) || StillNeeded(r.reg, i + 1, last) || ZStillTested(i, last)) continue;
    Delete(i, i, last);
    --i;
  }
}

// An operation on a temporary, its result read back into W, the temporary
// read no more: the operation writes W alone. Both forms set Z (and C) from
// the result alike.
void ResultStraightToW(int first, int& last, bool endsFunction) {
  for (int i = first; i <= last - 1; ++i) {
    INSTRUCTION_RECORD& op = At(i);
    const INSTRUCTION_RECORD& load = At(i + 1);
    const bool fileForm = op.code % 2 == 0 && op.code != IC_MOVF_F && SetsZFromFile(op.code);
    if (!fileForm || load.code != IC_MOVF_W || load.reg != op.reg) continue;
    if (!(op.flags & (IF_TEMPORARY | IF_SCRATCH)) || ((op.flags & IF_SCRATCH) && endsFunction)) continue;
    if (!SafeToChange(i + 1) || StillNeeded(op.reg, i + 2, last)) continue;
    op.code = static_cast<INSTRUCTION_CODE>(op.code + 1);
    Delete(i + 1, i + 1, last);
  }
}

void DecrementAndTest(int first, int& last) {
  for (int i = first; i <= last - 1; ++i) {
    INSTRUCTION_RECORD& r = At(i);
    if (Flag(i + 1, IF_LABEL_BEFORE) || !TestsZ(i + 1) || At(i + 1).code != IC_BTFSS) continue;
    if (r.code != IC_DECF_W && r.code != IC_DECF_F) continue;
    if (IsSkip(i - 1)) continue;  // the DECF is skipped over: a skip cannot replace it
    r.code = r.code == IC_DECF_W ? IC_DECFSZ_W : IC_DECFSZ_F;
    Delete(i + 1, i + 1, last);
  }
}

bool UsesLabel(INSTRUCTION_CODE c) {
  return c == IC_CALL_LABEL || c == IC_GOTO_LABEL || c == IC_GOTO_LABEL_FAR || c == IC_MOVPHW || c == IC_MOVPLW ||
         c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH;
}

int UsesOfLabel(uint16_t label) {
  int uses = 0;
  for (int k = 1; k <= EMISSION().count; ++k) uses += UsesLabel(At(k).code) && At(k).operand == label;
  return uses;
}

// Whether a label other than `own` that some instruction uses sits at position.
bool OtherLabelUsedAt(uint16_t position, uint16_t own) {
  for (const auto& l : EMISSION().localLabels) {
    if (l.second == position && l.first != own && UsesOfLabel(l.first) > 0) return true;
  }
  return false;
}

// BTFSx f,b; GOTO A; MOVLW c0; GOTO B; A: MOVLW c1; B: with A and B
// reached from nowhere else: MOVLW leaves the flags and the file alone, so
// MOVLW c1; BTFSy f,b; MOVLW c0 (y the opposite test) leaves W the same.
bool IsTwoValueChoice(int i) {
  const int b = i + 5;
  if (b > EMISSION().count || IsSkip(i - 1)) return false;
  if (At(i).code != IC_BTFSC && At(i).code != IC_BTFSS) return false;
  if (At(i + 1).code != IC_GOTO_LABEL || At(i + 2).code != IC_MOVLW || At(i + 3).code != IC_GOTO_LABEL ||
      At(i + 4).code != IC_MOVLW)
    return false;
  const uint16_t a = At(i + 1).operand, end = At(i + 3).operand;
  if (a == end || !HAS_LOCAL_LABEL(uint16_t(i + 4), a) || !HAS_LOCAL_LABEL(uint16_t(b), end)) return false;
  for (int k = i + 1; k <= i + 4; ++k) {
    if (Flag(k, IF_PROTECTED)) return false;
  }
  // A jump to MOVLW c0 still finds it, one to GOTO B lands on B; one to
  // GOTO A or to MOVLW c1 would find other words.
  if (OtherLabelUsedAt(uint16_t(i + 1), a) || OtherLabelUsedAt(uint16_t(i + 4), a)) return false;
  return UsesOfLabel(a) == 1 && UsesOfLabel(end) == 1;
}

// What an instruction does to the values the walk that finds writes
// nobody reads follows: Z, W, the scratch bytes and the function's
// temporaries, each a bit of a set.
constexpr size_t kZeroBit = 0, kWBit = 1, kFirstScratchBit = 2, kFirstTemporaryBit = 32, kTracked = 128;
constexpr int kScratchBits = int(kFirstTemporaryBit - kFirstScratchBit);
using Tracked = std::bitset<kTracked>;

// How control leaves the function's straight code at an instruction: not
// at all; by a call, which comes back to the next word and reads none of
// the function's own temporaries; by a return, after which they are read
// no more (a value wider than four bytes returns by its address, which
// the code loads: a temporary holding it is not its own); or in a way the
// walk cannot follow.
enum class Exit { kStays, kCall, kReturn, kOther };

struct TrackedUse {
  Tracked reads;
  Tracked writes;            // set without being read first
  Exit exit = Exit::kStays;  // anything else: control goes where this function cannot see
};

Exit ExitAt(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_CALL_BY_JUMP | IF_JUMP_CALL)) return Exit::kOther;
  if (r.code == IC_CALL || r.code == IC_CALL_LABEL) return Exit::kCall;
  if (r.code == IC_RETLW || r.code == IC_RETLW_LABEL_LOW || r.code == IC_RETLW_LABEL_HIGH) return Exit::kReturn;
  return Exit::kOther;
}

// Whether the instruction hands control (or the scratch bytes) to code of
// which this function knows nothing: calls, returns, jumps out, computed
// jumps, and words the compiler does not read as instructions.
bool LeavesFunction(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_CALL_BY_JUMP | IF_JUMP_CALL | IF_STUB_LABEL)) return true;
  if (r.code == IC_GOTO_LABEL) {
    const uint16_t target = LABEL_POSITION(r.operand);
    return target == 0 || target > EMISSION().count;
  }
  if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL) return true;
  return IsControl(r.code) || r.code == IC_DATA || r.code == IC_EMPTY;
}

// The scratch byte (its number in the area) that a file instruction surely
// reaches, -1 for none. The first 16 registers are every bank's; above
// them the field names a byte of the bank in force, which the full address
// records (a byte the field may name in another bank is not sure).
int ScratchByteOf(const INSTRUCTION_RECORD& r) {
  const CodegenLinks& t = CodegenHooks();
  const uint16_t f = FileField(r);
  for (int b = 0; b < t.scratch_size && b < 31; ++b) {
    const uint16_t byte = uint16_t(t.scratch_start + b);
    if (byte % 32 == f && (t.bank_count <= 1 || byte < 16 || r.reg == byte)) return b;
  }
  return -1;
}

// The temporaries of the function, by the key of their byte: the field of
// one of the first 16 registers (every bank's), the full address of any
// other.
uint16_t RegisterKey(const INSTRUCTION_RECORD& r) {
  const uint16_t f = FileField(r);
  return f < 16 ? f : r.reg;
}

// Whether a literal the code loads may be the address of the byte `key`
// or of a wider value (up to 8 bytes) that holds it.
bool MayAddress(uint16_t literal, uint16_t key) {
  const uint16_t place = key < 16 ? uint16_t(literal & 0x1F) : literal;
  return key >= place && key < place + 8;
}

// `own` holds the temporary bytes that the code names only as temporaries
// and whose address it never loads: no call reads them, and nothing after
// a return. A byte it also names otherwise (a callee's parameter or local
// sharing it), or one a pointer may reach, may be read.
struct TemporaryBytes {
  std::vector<uint16_t> keys;
  Tracked own;

  TemporaryBytes() {
    std::vector<uint16_t> shared, literals;
    for (int k = 1; k <= EMISSION().count; ++k) {
      const INSTRUCTION_RECORD& r = At(k);
      if (r.code == IC_MOVLW) literals.push_back(uint16_t(r.operand & 0xFF));
      if (!IS_FILE_INSTRUCTION(r.code) || FileField(r) <= REG_FSR) continue;
      const uint16_t key = RegisterKey(r);
      std::vector<uint16_t>& list = (r.flags & (IF_TEMPORARY | IF_SCRATCH)) == IF_TEMPORARY ? keys : shared;
      if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
    }
    if (keys.size() > kTracked - kFirstTemporaryBit) keys.resize(kTracked - kFirstTemporaryBit);
    for (size_t b = 0; b < keys.size(); ++b) {
      const uint16_t key = keys[b];
      const bool addressed =
          std::any_of(literals.begin(), literals.end(), [key](uint16_t literal) { return MayAddress(literal, key); });
      if (!addressed && std::find(shared.begin(), shared.end(), key) == shared.end()) own.set(kFirstTemporaryBit + b);
    }
  }
  // The bit of the temporary byte r names, kTracked for none.
  size_t BitOf(const INSTRUCTION_RECORD& r) const {
    const auto found = std::find(keys.begin(), keys.end(), RegisterKey(r));
    return found == keys.end() ? kTracked : kFirstTemporaryBit + size_t(found - keys.begin());
  }
};

TrackedUse UseOf(int k, const TemporaryBytes& temporaries) {
  const INSTRUCTION_RECORD& r = At(k);
  const CodegenLinks& t = CodegenHooks();
  TrackedUse u;
  if (LeavesFunction(k)) {
    u.reads.set();
    u.exit = ExitAt(k);
    return u;
  }
  if (SetsZ(r.code)) u.writes.set(kZeroBit);
  if (WStillWanted(r.code)) u.reads.set(kWBit);
  else if (WNoLongerWanted(r.code)) u.writes.set(kWBit);
  if (!IS_FILE_INSTRUCTION(r.code)) return u;
  const uint16_t f = FileField(r);
  const bool reads = ReadsFile(r.code);
  if (f == REG_STATUS) {
    // A bit test of Z reads it; any other reach of STATUS but a bit's set
    // or clear may read it too.
    const bool otherBit = IS_BIT_INSTRUCTION(r.code) && (r.operand & 7) != (BIT_Z & 7);
    const bool setsBit = r.code == IC_BCF || r.code == IC_BSF;
    if (!otherBit && !setsBit) u.reads.set(kZeroBit);
    return u;
  }
  // Through FSR any temporary may be read.
  if (f == REG_INDF && reads)
    for (size_t b = 0; b < temporaries.keys.size(); ++b) u.reads.set(kFirstTemporaryBit + b);
  for (int b = 0; b < t.scratch_size && b < kScratchBits; ++b) {
    if ((t.scratch_start + b) % 32 == f && reads) u.reads.set(kFirstScratchBit + size_t(b));
  }
  const int written = ScratchByteOf(r);
  if (written >= 0 && written < kScratchBits && WRITES_FILE(r.code) && !reads) u.writes.set(kFirstScratchBit + size_t(written));
  const size_t temporary = temporaries.BitOf(r);
  if (temporary < kTracked) {
    if (reads) u.reads.set(temporary);
    else if (WRITES_FILE(r.code)) u.writes.set(temporary);
  }
  return u;
}

// The instructions control may go to after k (none, one, or two behind a
// skip); 0 stands for the end of the function's code, where whatever
// follows may read every scratch byte.
struct Successors {
  int next[2] = {0, 0};
  int count = 0;
};

Successors SuccessorsOf(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  const int end = EMISSION().count;
  Successors s;
  if (r.code == IC_SLEEP) return s;  // waking resets the part
  if (r.code == IC_GOTO_LABEL) {
    s.next[s.count++] = LABEL_POSITION(r.operand);
    return s;
  }
  s.next[s.count++] = k + 1 <= end ? k + 1 : 0;
  if (IS_SKIP_INSTRUCTION(r.code)) s.next[s.count++] = k + 2 <= end ? k + 2 : 0;
  return s;
}

// The values some later instruction may read before they are written
// again, after each instruction of the function.
std::vector<Tracked> LiveAfter(const TemporaryBytes& temporaries) {
  const int end = EMISSION().count;
  std::vector<TrackedUse> uses(size_t(end) + 1);
  std::vector<Successors> successors(size_t(end) + 1);
  for (int k = 1; k <= end; ++k) {
    uses[size_t(k)] = UseOf(k, temporaries);
    if (uses[size_t(k)].exit == Exit::kStays) successors[size_t(k)] = SuccessorsOf(k);
  }
  Tracked everything;
  everything.set();
  std::vector<Tracked> before(size_t(end) + 1), after(size_t(end) + 1);
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = end; k >= 1; --k) {
      const Successors& s = successors[size_t(k)];
      Tracked out;
      for (int n = 0; n < s.count; ++n) out |= s.next[n] == 0 ? everything : before[size_t(s.next[n])];
      const TrackedUse& u = uses[size_t(k)];
      Tracked in = u.exit != Exit::kStays ? everything : u.reads | (out & ~u.writes);
      if (u.exit == Exit::kReturn) in &= ~temporaries.own;
      if (u.exit == Exit::kCall) {
        in &= ~temporaries.own;
        if (k < end) in |= before[size_t(k + 1)] & temporaries.own;
      }
      if (in != before[size_t(k)] || out != after[size_t(k)]) changed = true;
      before[size_t(k)] = in;
      after[size_t(k)] = out;
    }
  }
  return after;
}

// What instruction k changes among the tracked values, when it changes
// nothing else (a write of a scratch or temporary byte, with Z; a load of
// W from RAM whose read does nothing, with Z); none otherwise.
Tracked OnlyChanges(int k, const TemporaryBytes& temporaries) {
  const INSTRUCTION_RECORD& r = At(k);
  Tracked changed;
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD)) return changed;
  if (r.code == IC_MOVF_W && IsPlainRam(r) && FileField(r) > REG_FSR) {
    changed.set(kWBit);
  } else if (WritesOnlyTheByte(r.code)) {
    const int b = ScratchByteOf(r);
    const size_t temporary = temporaries.BitOf(r);
    if (b >= 0 && b < kScratchBits) changed.set(kFirstScratchBit + size_t(b));
    else if (temporary < kTracked && FileField(r) >= 16) changed.set(temporary);
    else return changed;
  } else {
    return changed;
  }
  if (SetsZ(r.code)) changed.set(kZeroBit);
  return changed;
}

bool LabelAt(int k);

// The words that go with instruction k when nothing reads what it changes:
// k alone, or k with the bit test in front that only decided whether it
// ran (no skip standing before that test); 0 when k stays.
int DeadFrom(int k, const std::vector<Tracked>& liveAfter, const TemporaryBytes& temporaries) {
  const Tracked changed = OnlyChanges(k, temporaries);
  if (changed.none() || (liveAfter[size_t(k)] & changed).any()) return 0;
  if (!IsSkip(k - 1)) return k;
  const bool bitTest = At(k - 1).code == IC_BTFSC || At(k - 1).code == IC_BTFSS;
  if (!bitTest || (At(k - 1).flags & IF_PROTECTED) || IsSkip(k - 2) || LabelAt(k)) return 0;
  return k - 1;
}

// Whether any label of the function sits at position k.
bool LabelAt(int k) {
  if (Flag(k, IF_LABEL_BEFORE)) return true;
  for (const auto& l : EMISSION().localLabels) {
    if (l.second == k) return true;
  }
  return false;
}

// A plain GOTO to a label of this function.
bool IsLocalJump(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  return r.code == IC_GOTO_LABEL && !(r.flags & (IF_STUB_LABEL | IF_JUMP_CALL | IF_CALL_BY_JUMP | IF_PROTECTED)) &&
         LABEL_POSITION(r.operand) != 0;
}

// Whether the words of the function may move: none jumps by writing PCL
// (a table of jumps or literals), none is data, inline assembly or a word
// emitted below the full optimisation level (a wait counted in cycles).
bool WordsMayMove() {
  const EMISSION_STATE& e = EMISSION();
  if (e.wordsBelowFullLevel || CodegenHooks().debugger_mode) return false;
  for (int k = 1; k <= e.count; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)) return false;
    if (r.code == IC_DATA || r.code == IC_EMPTY) return false;
    if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL) return false;
  }
  return true;
}

// An instruction that may as well run behind a jump as before it: no
// jump, skip or call, no label operand, nothing of PCL, STATUS, FSR or
// INDF (no bank or page select) and no special register.
bool MayRunBehindJump(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (UnknownWord(r) || IS_SKIP_INSTRUCTION(r.code) || r.code == IC_MOVPHW || r.code == IC_MOVPLW ||
      r.code == IC_SLEEP || (r.flags & (IF_FSR_STEP_BACK | IF_FSR_RELOAD)))
    return false;
  if (!IS_FILE_INSTRUCTION(r.code)) return true;
  const uint16_t f = FileField(r);
  return f > REG_FSR && !CG_SPECIAL_REGISTER(r.reg);
}

bool SameWord(const INSTRUCTION_RECORD& a, const INSTRUCTION_RECORD& b) {
  return a.code == b.code && a.operand == b.operand && a.reg == b.reg;
}

// Whether control may run from position k - 1 into k.
bool FallsInto(int k) {
  if (k <= 1) return false;
  const INSTRUCTION_CODE c = At(k - 1).code;
  const bool leaves = c == IC_GOTO_LABEL || c == IC_GOTO || c == IC_GOTO_LABEL_FAR || c == IC_RETLW ||
                      c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH;
  return !leaves || IsSkip(k - 2);
}

// The jumps to `label` that run a word that may go behind the label right
// before them, unconditionally, with no jump landing on the GOTO itself.
std::vector<int> JumpsAfterMovableWords(uint16_t label) {
  std::vector<int> jumps;
  for (int g = 2; g <= EMISSION().count; ++g) {
    if (At(g).code != IC_GOTO_LABEL || At(g).operand != label || !IsLocalJump(g) || LabelAt(g)) continue;
    if (MayRunBehindJump(g - 1) && !IsSkip(g - 2)) jumps.push_back(g);
  }
  return jumps;
}

// Those of the jumps whose word before is the same as `word`.
std::vector<int> JumpsAfterWord(const std::vector<int>& jumps, const INSTRUCTION_RECORD& word) {
  std::vector<int> same;
  for (const int g : jumps) {
    if (SameWord(At(g - 1), word)) same.push_back(g);
  }
  return same;
}

// Makes room at position p for a copy of `word`; the labels at p and
// behind move on with the words they name.
void InsertWord(int p, INSTRUCTION_RECORD word) {
  EMISSION_STATE& e = EMISSION();
  if (e.count + 2u >= e.buffer.size()) e.buffer.resize(e.buffer.size() + 5000);
  std::copy_backward(e.buffer.begin() + p, e.buffer.begin() + e.count + 1, e.buffer.begin() + e.count + 2);
  ++e.count;
  word.flags &= uint16_t(~IF_LABEL_BEFORE);
  At(p) = word;
  for (auto& l : e.localLabels) {
    if (l.second >= p) ++l.second;
  }
  if (e.pendingLabelPosition >= p) ++e.pendingLabelPosition;
  e.pendingSkip = PENDING_SKIP_RECORD{};
  e.bankEntries.clear();
}

// The jumps (in ascending order) now go to a new label at position p,
// where a copy of the word before each of them stands; those words go.
void JumpToSharedWord(const std::vector<int>& jumps, int p) {
  EMISSION_STATE& e = EMISSION();
  const uint16_t shared = NEW_LABEL();
  e.localLabels.emplace_back(shared, uint16_t(p));
  At(p).flags |= IF_LABEL_BEFORE;
  for (auto g = jumps.rbegin(); g != jumps.rend(); ++g) {
    At(*g).operand = shared;
    DELETE_INSTRUCTIONS(uint16_t(*g - 1), uint16_t(*g - 1));
  }
}

// The jumps to the label that run the same word before them run it once,
// behind a label of its own in front of the label: the word falling into
// the label when it is the same, else a copy when two jumps or more
// share it. True when words went.
bool ShareWordBeforeJumps(uint16_t label) {
  const int p = LABEL_POSITION(label);
  if (p < 1 || p > EMISSION().count + 1) return false;
  const std::vector<int> jumps = JumpsAfterMovableWords(label);
  if (FallsInto(p)) {
    if (!MayRunBehindJump(p - 1)) return false;
    const std::vector<int> same = JumpsAfterWord(jumps, At(p - 1));
    if (same.empty()) return false;
    JumpToSharedWord(same, p - 1);
    return true;
  }
  std::vector<int> best;
  for (const int g : jumps) {
    const std::vector<int> same = JumpsAfterWord(jumps, At(g - 1));
    if (same.size() > best.size()) best = same;
  }
  if (best.size() < 2) return false;
  InsertWord(p, At(best.front() - 1));
  for (int& g : best) g += g >= p;
  JumpToSharedWord(best, p);
  return true;
}

// Whether the word at k loads W without reading it and changes nothing
// else but Z: a MOVLW or a MOVF to W.
bool LoadsWUnread(int k) {
  if (k < 1 || k > EMISSION().count) return false;
  const INSTRUCTION_RECORD& r = At(k);
  return (r.code == IC_MOVLW || r.code == IC_MOVF_W) && !(r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD));
}

// A literal load whose W the next word replaces unread, also behind a plain
// jump to such a word. A MOVLW changes nothing else, so it may go unless a
// skip stands before it or the function holds words counted in cycles or
// given as machine instructions (inline assembly, waits).
bool LiteralOverwritten(int k) {
  if (EMISSION().wordsBelowFullLevel || EMISSION().machineWords) return false;
  const INSTRUCTION_RECORD& r = At(k);
  if (r.code != IC_MOVLW || (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)) || IsSkip(k - 1)) return false;
  if (k + 1 > EMISSION().count) return false;
  if (IsLocalJump(k + 1)) return LoadsWUnread(LABEL_POSITION(At(k + 1).operand));
  return LoadsWUnread(k + 1);
}

// A GOTO to the word right behind it goes (unless a skip may pass over it).
void DropJumpsToTheNextWord() {
  for (int k = 1; k <= EMISSION().count; ++k) {
    if (!IsLocalJump(k) || IsSkip(k - 1) || LABEL_POSITION(At(k).operand) != k + 1) continue;
    DELETE_INSTRUCTIONS(uint16_t(k), uint16_t(k));
    --k;
  }
}

}  // namespace

void DEAD_SCRATCH_WRITES_IN_FUNCTION() {
  const TemporaryBytes temporaries;
  for (bool deleted = true; deleted;) {
    deleted = false;
    const std::vector<Tracked> liveAfter = LiveAfter(temporaries);
    for (int k = EMISSION().count; k >= 1; --k) {
      const int from = LiteralOverwritten(k) ? k : DeadFrom(k, liveAfter, temporaries);
      if (from == 0) continue;
      DELETE_INSTRUCTIONS(uint16_t(from), uint16_t(k));
      k = from;
      deleted = true;
    }
  }
}

void TWO_VALUE_CHOICES_IN_FUNCTION() {
  for (int i = 1; i + 5 <= EMISSION().count; ++i) {
    if (!IsTwoValueChoice(i)) continue;
    INSTRUCTION_RECORD test = At(i), one = At(i + 4);
    test.code = test.code == IC_BTFSC ? IC_BTFSS : IC_BTFSC;
    one.flags = uint16_t((one.flags & ~IF_LABEL_BEFORE) | (test.flags & IF_LABEL_BEFORE));
    test.flags &= uint16_t(~IF_LABEL_BEFORE);
    At(i) = one;
    At(i + 1) = test;
    DELETE_INSTRUCTIONS(uint16_t(i + 3), uint16_t(i + 4));
  }
}

void SHARE_WORDS_BEFORE_JUMPS_IN_FUNCTION() {
  if (!WordsMayMove()) return;
  DropJumpsToTheNextWord();
  for (bool shared = true; shared;) {
    shared = false;
    std::vector<uint16_t> labels;
    for (const auto& l : EMISSION().localLabels) labels.push_back(l.first);
    for (const uint16_t label : labels) shared = ShareWordBeforeJumps(label) || shared;
  }
  DropJumpsToTheNextWord();
}

void PEEPHOLE_STATEMENT(uint16_t firstIndex, uint16_t lastIndex, bool endsFunction, uint16_t nextLabel) {
  int first = firstIndex, last = lastIndex;
  if (first > last || first < 1) return;
  const uint16_t level = EMISSION().optLevel;
  if (level >= 1) {
    for (int i = first; i <= last - 1; ++i) {
      if (Flag(i, IF_PROTECTED)) return;
    }
    FsrSteps(first, last);
    BasicRules(first, last, nextLabel);
    if (level >= 7) {
      ZeroByteRules(first, last);
      ReloadsOfStoredLiterals(first, last);
      TemporaryRules(first, last, endsFunction);
      ResultStraightToW(first, last, endsFunction);
    }
    if (level >= 6) LoadsOfWhatWHolds(first, last);
    if (level >= 9) TestsOfAValueJustStored(first, last);
    if (level >= 7) {
      DeadStoresOfTemporaries(first, last, endsFunction);
      DeadClearsOfTemporaries(first, last);
    }
  }
  DecrementAndTest(first, last);
}

void INVERT_SKIPS_IN_FUNCTION() {
  EMISSION_STATE& e = EMISSION();
  for (int i = 1; i + 1 <= e.count; ++i) {
    INSTRUCTION_RECORD& r = At(i);
    if (r.code != IC_BTFSC && r.code != IC_BTFSS) continue;
    const INSTRUCTION_RECORD& jump = At(i + 1);
    if (jump.code != IC_GOTO_LABEL || (jump.flags & IF_LABEL_BEFORE)) continue;
    if (LABEL_AT_POSITION(static_cast<uint16_t>(i + 3)) != jump.operand) continue;
    if (i + 2 <= e.count && IsSkip(i + 2)) continue;
    r.code = r.code == IC_BTFSC ? IC_BTFSS : IC_BTFSC;
    DELETE_INSTRUCTIONS(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1));
  }
}

}  // namespace lusk
