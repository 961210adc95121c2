#include "backend/kx_opt.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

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

}  // namespace

namespace peephole {

// The 5-bit register field the instruction encodes.
uint16_t FileField(const INSTRUCTION_RECORD& r) {
  return uint16_t((IS_BIT_INSTRUCTION(r.code) ? r.operand >> 3 : r.operand) & 0x1F);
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

// A register whose value only the program's writes change: the compiler's
// own temporaries and scratch bytes. A variable may be placed on a special
// register (#byte), whose read differs from what was written.
bool IsPlainRam(const INSTRUCTION_RECORD& r) {
  return r.reg >= 8 && (r.flags & (IF_TEMPORARY | IF_SCRATCH)) != 0;
}

// A word the walks through straight code know nothing of: a jump or call,
// a word the compiler does not read as an instruction, or one naming a
// label.
bool UnknownWord(const INSTRUCTION_RECORD& r) {
  return (r.flags & (IF_RAW_WORD | IF_LABEL_OPERAND | IF_STUB_LABEL)) || IsControl(r.code) || r.code == IC_DATA ||
         r.code == IC_EMPTY;
}

// Whether any label of the function sits at position k.
bool LabelAt(int k) {
  if (Flag(k, IF_LABEL_BEFORE)) return true;
  for (const auto& l : EMISSION().localLabels) {
    if (l.second == k) return true;
  }
  return false;
}

uint16_t RegisterKey(const INSTRUCTION_RECORD& r) {
  const uint16_t f = FileField(r);
  return f < 16 ? f : r.reg;
}

bool IsOrdinaryRam(const INSTRUCTION_RECORD& r) {
  return !CG_SPECIAL_REGISTER(r.reg) && !((r.flags & IF_VARIABLE) && CG_IS_VOLATILE(r.reference));
}

// A plain GOTO to a label of this function.
bool IsLocalJump(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  return r.code == IC_GOTO_LABEL && !(r.flags & (IF_STUB_LABEL | IF_JUMP_CALL | IF_CALL_BY_JUMP | IF_PROTECTED)) &&
         LABEL_POSITION(r.operand) != 0;
}

}  // namespace peephole

namespace {

using peephole::At;
using peephole::FileField;
using peephole::Flag;
using peephole::IsControl;
using peephole::LabelAt;
using peephole::IsOrdinaryRam;
using peephole::IsPlainRam;
using peephole::IsSkip;
using peephole::ReadsFile;
using peephole::SetsZ;
using peephole::UnknownWord;
using peephole::WNoLongerWanted;
using peephole::WStillWanted;

bool SafeToChange(int i) { return !Flag(i, IF_LABEL_BEFORE) && i > 2 && !IsSkip(i - 1) && !IsSkip(i - 2); }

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

// A register that holds what the last store into it left: plain RAM, or a
// program's variable on general-purpose RAM that is not volatile (not in a
// program for the debugger, which may change a variable between two
// statements).
bool HoldsWhatWasStored(const INSTRUCTION_RECORD& r) {
  if (IsPlainRam(r)) return true;
  return (r.flags & IF_VARIABLE) && !CodegenHooks().debugger_mode && r.reg >= 8 && !CG_SPECIAL_REGISTER(r.reg) &&
         r.reference != 0 && !CG_IS_VOLATILE(r.reference);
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

// Whether Z at i stands as a MOVF of W's value would set it: an
// instruction set Z from the value it left in W, and since then only
// stores of W (not into STATUS) ran, nothing skipped and no label between.
bool ZStandsForW(int i) {
  int k = i - 1;
  while (k >= 1 && !Flag(k + 1, IF_LABEL_BEFORE) && At(k).code == IC_MOVWF && FileField(At(k)) != REG_STATUS) --k;
  if (k < 1 || Flag(k + 1, IF_LABEL_BEFORE) || IsSkip(k - 1)) return false;
  return SetsZFromW(At(k).code) && !(At(k).flags & (IF_PROTECTED | IF_RAW_WORD));
}

// A load of W with what it already holds goes: MOVLW of the literal W has,
// MOVF f,W of a register W was stored into or loaded from (unless its Z is
// tested and Z does not already stand for W). What W holds is followed from
// a few instructions before the statement, through no label, call or jump.
void LoadsOfWhatWHolds(int first, int& last) {
  constexpr int kLookBack = 12;
  KnownW w;
  for (int k = std::max(1, first - kLookBack); k < first; ++k) Follow(w, k);
  for (int i = first; i <= last; ++i) {
    const INSTRUCTION_RECORD& r = At(i);
    const bool plain = !(r.flags & (IF_LABEL_BEFORE | IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND)) &&
                       SafeToChange(i);
    const bool sameLiteral = r.code == IC_MOVLW && w.literal == (r.operand & 0xFF);
    const bool sameCopy = r.code == IC_MOVF_W && w.Copies(r.reg) && HoldsWhatWasStored(r) &&
                           (!ZStillTested(i, last) || ZStandsForW(i));
    if (plain && (sameLiteral || sameCopy)) {
      Delete(i, i, last);
      --i;
      continue;
    }
    Follow(w, i);
  }
}

// The register operand of an instruction made r's, named as r names it
// (temporary, variable or scratch byte).
void ReadsRegisterOf(INSTRUCTION_RECORD& reader, const INSTRUCTION_RECORD& r) {
  reader.reg = r.reg;
  reader.operand = IS_BIT_INSTRUCTION(reader.code) ? static_cast<uint16_t>(r.reg * 8 + (reader.operand & 7)) : r.reg;
  reader.reference = r.reference;
  reader.flags = static_cast<uint16_t>((reader.flags & 0xD9) | (r.flags & 0x26) | (reader.flags & 0xFF00));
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
      if (r.reg == tmp) ReadsRegisterOf(r, load);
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

// Whether an access through FSR comes in [from, to] before FSR is loaded
// with a new pointer: FSR may point at a scratch byte or temporary then (a routine's
// wide result or remainder is read where it left it).
bool ReadsThroughFsrFirst(int from, int to) {
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (IS_FILE_INSTRUCTION(r.code) && r.reg == REG_INDF) return true;
    if (r.code == IC_MOVWF && r.reg == REG_FSR && !(r.flags & IF_FSR_RELOAD) && !IsSkip(k - 1)) return false;
  }
  return false;
}

// A byte formed into W from a scratch byte s (OP s,W) and parked in a
// temporary t only for a literal to be combined with it (MOVWF t; MOVLW k;
// OP2 t,W) is formed in s itself (OP s,F), which OP2 then reads: the same
// W and flags, one word and the temporary less, and no bank to select for
// t. Neither s's old value nor t may be read after (an element's address
// worked out as index times size plus the array's place is the common case).
void FormedInScratchByte(int first, int& last, bool endsFunction) {
  const CodegenLinks& links = CodegenHooks();
  for (int i = first; i + 3 <= last; ++i) {
    INSTRUCTION_RECORD &form = At(i), &park = At(i + 1), &literal = At(i + 2), &combine = At(i + 3);
    const uint16_t s = form.reg, t = park.reg;
    const bool formsFromScratch = form.code < IC_BCF && form.code % 2 == 1 && form.code != IC_MOVF_W &&
                                  form.code != IC_CLRW && form.code != IC_DECFSZ_W && form.code != IC_INCFSZ_W &&
                                  (form.flags & IF_SCRATCH) && s != links.save_byte1 && s != links.save_byte2;
    const bool combinesWithT = (combine.code == IC_ADDWF_W || combine.code == IC_SUBWF_W || combine.code == IC_ANDWF_W ||
                                combine.code == IC_IORWF_W || combine.code == IC_XORWF_W) &&
                               combine.reg == t;
    if (!formsFromScratch || park.code != IC_MOVWF || !(park.flags & (IF_TEMPORARY | IF_SCRATCH)) || t == s ||
        literal.code != IC_MOVLW || !combinesWithT)
      continue;
    const int words[] = {i, i + 1, i + 2, i + 3};
    if (std::any_of(std::begin(words), std::end(words), [](int k) {
          return !SafeToChange(k) || Flag(k, IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND);
        }))
      continue;
    if (endsFunction || StillNeeded(s, i + 4, last) || StillNeeded(t, i + 4, last) || ReadsThroughFsrFirst(i + 4, last))
      continue;
    form.code = static_cast<INSTRUCTION_CODE>(form.code - 1);
    ReadsRegisterOf(combine, form);
    Delete(i + 1, i + 1, last);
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

// Whether the code [from, to] reads C, DC or Z (C and DC alone where the
// caller leaves Z as it was) before setting it itself, or reads STATUS
// whole; a label or jump on the way counts as reading the flags not yet set.
bool ReadsFlagsItFound(int from, int to, bool zKept = false) {
  bool setC = false, setDC = false, setZ = zKept;
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (Flag(k, IF_LABEL_BEFORE) || UnknownWord(r)) return !(setC && setDC && setZ);
    const bool status = IS_FILE_INSTRUCTION(r.code) && FileField(r) == REG_STATUS;
    if (status && !IS_BIT_INSTRUCTION(r.code)) return true;
    const bool bitOfStatus = status && IS_BIT_INSTRUCTION(r.code);
    const uint16_t bit = r.operand & 7;
    if (bitOfStatus && (r.code == IC_BTFSC || r.code == IC_BTFSS)) {
      if ((bit == 0 && !setC) || (bit == 1 && !setDC) || (bit == 2 && !setZ)) return true;
      continue;
    }
    if ((r.code >= IC_RLF_F && r.code <= IC_RRF_W) && !setC) return true;
    if (IsSkip(k - 1)) continue;  // a skipped word sets nothing for sure
    const bool arithmetic = r.code <= IC_ADDWF_W || r.code == IC_SUBWF_F || r.code == IC_SUBWF_W;
    setC = setC || arithmetic || (r.code >= IC_RLF_F && r.code <= IC_RRF_W) || (bitOfStatus && bit == 0);
    setDC = setDC || arithmetic || (bitOfStatus && bit == 1);
    setZ = setZ || SetsZ(r.code) || (bitOfStatus && bit == 2);
  }
  return false;
}

// A bank select: a set or clear of one of FSR's bits, which touches
// neither W nor the flags.
bool SelectsBank(const INSTRUCTION_RECORD& r) {
  return (r.code == IC_BCF || r.code == IC_BSF) && FileField(r) == REG_FSR;
}

// The statement's words up to `last` without the jumps out of it it ends
// with (an if's test, a loop's exit): behind them the flags and the scratch
// bytes count as dead, as at the statement's end.
int BeforeJumpsOut(int first, int last) {
  const uint16_t special = IF_LABEL_BEFORE | IF_STUB_LABEL | IF_JUMP_CALL | IF_CALL_BY_JUMP | IF_PROTECTED | IF_RAW_WORD;
  while (last > first && At(last).code == IC_GOTO_LABEL && !Flag(last, special)) {
    const uint16_t target = LABEL_POSITION(At(last).operand);
    if (target >= first && target <= last) break;
    --last;
  }
  return last;
}

// An index doubled into W and parked in a scratch byte or temporary only to
// be added to a literal (BCF C; RLF x,W; MOVWF s; MOVLW k; ADDWF s,W: an
// element's address in an array of two-byte elements) takes the index twice
// instead: MOVLW k; ADDWF x,W; ADDWF x,W, two words less, the same W and Z.
// C and DC come out otherwise, so nothing may read them before they are set
// again, nor s's new value; x is plain RAM, read twice. Bank selects
// between the BCF and the RLF stay in front, and a label before the BCF
// stays before the first word.
void IndexAddedTwice(int first, int& last, bool endsFunction) {
  const CodegenLinks& links = CodegenHooks();
  for (int i = first; i + 4 <= last; ++i) {
    if (At(i).code != IC_BCF || At(i).operand != BIT_C || IsSkip(i - 1)) continue;
    int j = i + 1;
    while (j + 3 <= last && SelectsBank(At(j))) ++j;
    if (j + 3 > last) continue;
    const INSTRUCTION_RECORD &rotate = At(j), &park = At(j + 1), &literal = At(j + 2), &add = At(j + 3);
    if (rotate.code != IC_RLF_W || FileField(rotate) <= REG_FSR || !IsOrdinaryRam(rotate) || park.code != IC_MOVWF ||
        !(park.flags & (IF_TEMPORARY | IF_SCRATCH)) || park.reg == links.save_byte1 || park.reg == links.save_byte2 ||
        park.reg == rotate.reg || literal.code != IC_MOVLW || add.code != IC_ADDWF_W || add.reg != park.reg)
      continue;
    bool changeable = !Flag(i, IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND);
    for (int k = i + 1; k <= j + 3; ++k)
      changeable = changeable && !Flag(k, IF_LABEL_BEFORE | IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND);
    const int end = BeforeJumpsOut(j + 3, last);
    if (!changeable || endsFunction || StillNeeded(park.reg, j + 4, end) || ReadsFlagsItFound(j + 4, end, true))
      continue;
    std::vector<INSTRUCTION_RECORD> order(&At(i + 1), &At(j));
    INSTRUCTION_RECORD twice = rotate;
    twice.code = IC_ADDWF_W;
    order.insert(order.end(), {literal, twice, twice});
    order.front().flags |= At(i).flags & IF_LABEL_BEFORE;
    std::copy(order.begin(), order.end(), &At(i));
    Delete(i + int(order.size()), j + 3, last);
  }
}

// The words [start, end) that form an element's address into W from a
// literal and plain RAM alone: MOVLW k or MOVF x,W, then at most two
// ADDWF/SUBWF/ANDWF/IORWF/XORWF x,W, with bank selects only ahead of every
// register read (they stay where they are, ahead of the value's code).
// Returns start, or 0 when there is none.
int AddressFormedBefore(int end) {
  bool selected = false;
  for (int start = end - 1, words = 0; start >= 1 && words < 3; --start) {
    const INSTRUCTION_RECORD& r = At(start);
    if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND)) return 0;
    if (SelectsBank(r) && start != end - 1) {
      selected = true;
      continue;
    }
    const bool file = r.code == IC_MOVF_W || r.code == IC_ADDWF_W || r.code == IC_SUBWF_W || r.code == IC_ANDWF_W ||
                      r.code == IC_IORWF_W || r.code == IC_XORWF_W;
    if (file && (selected || FileField(r) <= REG_FSR || !IsOrdinaryRam(r))) return 0;
    if (r.code == IC_MOVLW || r.code == IC_MOVF_W) return start;
    if (!file) return 0;
    ++words;
  }
  return 0;
}

// Whether [from, to] writes a register whose field one of [start, end) reads.
bool WritesAnOperandOf(int start, int end, int from, int to) {
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (!IS_FILE_INSTRUCTION(r.code) || !WRITES_FILE(r.code)) continue;
    for (int a = start; a < end; ++a) {
      if (At(a).code != IC_MOVLW && !SelectsBank(At(a)) && FileField(At(a)) == FileField(r)) return true;
    }
  }
  return false;
}

// Whether [from, to] is straight code of the same bank that leaves FSR,
// INDF, PCL and FSR's save byte alone and sets W before it reads it.
bool RunsBesidePointer(int from, int to) {
  const uint16_t save = CodegenHooks().save_byte1;
  if (from > to || WReadLater(from, to)) return false;
  for (int k = from; k <= to; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (Flag(k, IF_LABEL_BEFORE | IF_PROTECTED | IF_RAW_WORD | IF_LABEL_OPERAND) || UnknownWord(r)) return false;
    if (!IS_FILE_INSTRUCTION(r.code)) continue;
    const uint16_t f = FileField(r);
    if (f == REG_INDF || f == REG_FSR || f == REG_PCL || r.reg == REG_FSR || f == save % 32) return false;
  }
  return true;
}

// An element's address formed into W and kept in FSR's save byte while the
// value to store is worked out, then loaded back into FSR (A; MOVWF save; V;
// MOVF save,W; MOVWF FSR), is formed after the value instead (V; A; MOVWF
// save; MOVWF FSR): one word less, and the store into the save byte goes
// later where no reload reads it. V leaves the bank, FSR, the save byte and
// A's operands alone, does not read W, nor the flags A set; nothing behind
// reads the flags the load of the save byte left.
void AddressFormedAfterValue(int first, int& last) {
  const uint16_t save = CodegenHooks().save_byte1;
  if (CodegenHooks().pointer_bits != 8 || CodegenHooks().fsr_mirrored) return;
  for (int k = first + 1; k + 1 <= last; ++k) {
    const INSTRUCTION_RECORD &reload = At(k), &load = At(k + 1);
    if (reload.code != IC_MOVF_W || reload.reg != save || load.code != IC_MOVWF || !(load.flags & IF_FSR_RELOAD) ||
        !SafeToChange(k) || Flag(k + 1, IF_LABEL_BEFORE))
      continue;
    int park = k - 1;
    while (park >= first && !(At(park).code == IC_MOVWF && At(park).operand == save)) --park;
    const int start = park > first ? AddressFormedBefore(park) : 0;
    if (start < first || start == 0 || !SafeToChange(start) || At(park - 1).bank != reload.bank) continue;
    if (Flag(park, IF_LABEL_BEFORE | IF_PROTECTED) || !RunsBesidePointer(park + 1, k - 1)) continue;
    bool labelled = false;
    for (int a = start; a <= park; ++a) labelled = labelled || Flag(a, IF_LABEL_BEFORE);
    if (labelled || WritesAnOperandOf(start, park, park + 1, k - 1) || ReadsFlagsItFound(park + 1, k - 1) ||
        ZStillTested(k + 1, last) || ReadsFlagsItFound(k + 2, last))
      continue;
    // [start, park] A and the store, (park, k) V, k the reload; A's bank
    // selects stay in front of V.
    std::vector<INSTRUCTION_RECORD> order;
    for (int a = start; a < park; ++a)
      if (SelectsBank(At(a))) order.push_back(At(a));
    order.insert(order.end(), &At(park + 1), &At(k));
    for (int a = start; a <= park; ++a)
      if (!SelectsBank(At(a))) order.push_back(At(a));
    std::copy(order.begin(), order.end(), &At(start));
    Delete(k, k, last);
    k = start;
  }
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

// A word that only loads W: a constant, or a RAM byte that reading
// leaves as it is.
bool LoadsOnlyW(const INSTRUCTION_RECORD& r) {
  return r.code == IC_MOVLW || (r.code == IC_MOVF_W && IsOrdinaryRam(r) && FileField(r) != REG_INDF);
}

// W1 may run ahead of the test of bit `test`: it leaves the tested bit
// alone (MOVF sets Z), and leaves Z as the other way does (W0 sets it
// again, or neither touches it).
bool LoadRunsAheadOfTest(const INSTRUCTION_RECORD& w1, const INSTRUCTION_RECORD& w0, const INSTRUCTION_RECORD& test) {
  if (w1.code == IC_MOVLW) return true;
  const bool testsZ = FileField(test) == REG_STATUS && (test.operand & 7) == 2;
  return !testsZ && w0.code == IC_MOVF_W;
}

// BTFSx f,b; GOTO A; W0; GOTO B; A: W1; B: with A reached from nowhere
// else (other jumps to B still land there), W0 and W1 loads of W (MOVLW,
// MOVF of RAM) and W1 able to run ahead of the test: W1; BTFSy f,b; W0
// (y the opposite test) leaves W the same.
bool IsTwoValueChoice(int i) {
  const int b = i + 5;
  if (b > EMISSION().count || IsSkip(i - 1)) return false;
  if (At(i).code != IC_BTFSC && At(i).code != IC_BTFSS) return false;
  for (int k = i; k < b; ++k)
    if (Flag(k, IF_KEPT)) return false;
  if (At(i + 1).code != IC_GOTO_LABEL || !LoadsOnlyW(At(i + 2)) || At(i + 3).code != IC_GOTO_LABEL ||
      !LoadsOnlyW(At(i + 4)) || !LoadRunsAheadOfTest(At(i + 4), At(i + 2), At(i)))
    return false;
  const uint16_t a = At(i + 1).operand, end = At(i + 3).operand;
  if (a == end || !HAS_LOCAL_LABEL(uint16_t(i + 4), a) || !HAS_LOCAL_LABEL(uint16_t(b), end)) return false;
  for (int k = i + 1; k <= i + 4; ++k) {
    if (Flag(k, IF_PROTECTED)) return false;
  }
  // A jump to MOVLW c0 still finds it, one to GOTO B lands on B; one to
  // GOTO A or to MOVLW c1 would find other words.
  if (OtherLabelUsedAt(uint16_t(i + 1), a) || OtherLabelUsedAt(uint16_t(i + 4), a)) return false;
  return UsesOfLabel(a) == 1;
}

}  // namespace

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
      FormedInScratchByte(first, last, endsFunction);
      IndexAddedTwice(first, last, endsFunction);
      AddressFormedAfterValue(first, last);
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

namespace {

bool WritesPageBit(const INSTRUCTION_RECORD& r) {
  return (r.code == IC_BCF || r.code == IC_BSF) && FileField(r) == REG_STATUS && (r.operand & 7) >= 5;
}

// Whether the word at k may run between two writes of page bit `bit`
// without needing it: no jump, call or return, no label, no word the walks
// know nothing of, no write of PCL, and of STATUS nothing but tests and
// writes of its other bits.
bool LeavesPageBitUnread(int k, uint16_t bit) {
  const INSTRUCTION_RECORD& r = At(k);
  if (LabelAt(k) || UnknownWord(r) || IsControl(r.code) || r.code == IC_SLEEP) return false;
  if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL) return false;
  if (!IS_FILE_INSTRUCTION(r.code) || FileField(r) != REG_STATUS) return true;
  return IS_BIT_INSTRUCTION(r.code) && (r.operand & 7) != (bit & 7);
}

// The page-select words a jump to another page has in front of it, which
// label resolution writes.
bool SelectsOfAFarJump(int k) {
  const int count = EMISSION().count;
  return (k + 1 <= count && At(k + 1).code == IC_GOTO_LABEL_FAR) ||
         (k + 2 <= count && At(k + 2).code == IC_GOTO_LABEL_FAR);
}

}  // namespace

// A page bit written and written again before any jump or call reads it
// (a page restored behind a call, then another selected for the next
// jump): the first write takes the second's value and the second goes.
// Neither behind a skip, no label between.
void PAGE_BITS_WRITTEN_TWICE_IN_FUNCTION() {
  for (int i = 2; i <= EMISSION().count; ++i) {
    const INSTRUCTION_RECORD& later = At(i);
    if (!WritesPageBit(later) || IsSkip(i - 1) || LabelAt(i) || SelectsOfAFarJump(i)) continue;
    if (later.flags & (IF_PROTECTED | IF_RAW_WORD)) continue;
    int k = i - 1;
    while (k >= 1 && !(WritesPageBit(At(k)) && At(k).operand == later.operand) && LeavesPageBitUnread(k, later.operand))
      --k;
    if (k < 1 || !WritesPageBit(At(k)) || At(k).operand != later.operand || IsSkip(k - 1)) continue;
    if (At(k).flags & (IF_PROTECTED | IF_RAW_WORD)) continue;
    At(k).code = later.code;
    DELETE_INSTRUCTIONS(static_cast<uint16_t>(i), static_cast<uint16_t>(i));
    --i;
  }
}

namespace {

// Whether a callee's return jump lands on a label at position k.
bool ReturnLandsAt(int k) {
  const EMISSION_STATE& e = EMISSION();
  for (const auto& [label, position] : e.localLabels)
    if (position == k && std::find(e.returnLabels.begin(), e.returnLabels.end(), label) != e.returnLabels.end())
      return true;
  return false;
}

// A word nothing reaches: the word before it leaves for good (a jump or
// return of this function's own, not behind a skip), no jump uses a label
// of its place and no return lands there.
bool ReachedNoMore(int k) {
  const EMISSION_STATE& e = EMISSION();
  if (k < 3 || k > e.count || e.machineWords || e.wordsBelowFullLevel || IsSkip(k - 2)) return false;
  const INSTRUCTION_RECORD& before = At(k - 1);
  const bool leaves = before.code == IC_RETLW || peephole::IsLocalJump(k - 1);
  if (!leaves || (before.flags & (IF_PROTECTED | IF_RAW_WORD)) || (At(k).flags & (IF_PROTECTED | IF_RAW_WORD)))
    return false;
  return !OtherLabelUsedAt(uint16_t(k), 0) && !ReturnLandsAt(k);
}

// The label a jump to `label` ends at: past every plain GOTO of the
// function it meets there (a GOTO changes nothing, and runs in the bank
// its label is entered in), stopping at a loop of them.
uint16_t FinalTarget(uint16_t label) {
  for (int hops = 0; hops < 8; ++hops) {
    const int t = LABEL_POSITION(label);
    if (t < 1 || t > EMISSION().count || !peephole::IsLocalJump(t) || Flag(t, IF_KEPT) || At(t).operand == label)
      break;
    label = At(t).operand;
  }
  return label;
}

// Whether the function loads a label's address or writes PCL: a computed
// jump may land where no GOTO names a label.
bool JumpsByAddress() {
  for (int k = 1; k <= EMISSION().count; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    const INSTRUCTION_CODE c = r.code;
    if (c == IC_MOVPHW || c == IC_MOVPLW || c == IC_RETLW_LABEL_LOW || c == IC_RETLW_LABEL_HIGH) return true;
    if (IS_FILE_INSTRUCTION(c) && WRITES_FILE(c) && FileField(r) == REG_PCL) return true;
  }
  return false;
}

}  // namespace

// A GOTO reached only by jumps (the word before it leaves for good): the
// jumps go where it goes, and it goes. A kept jump (a wait's GOTO $+1)
// stays as it is and where it goes: its cycles are its meaning.
void JUMPS_TO_JUMPS_IN_FUNCTION() {
  if (JumpsByAddress()) return;
  for (int t = EMISSION().count; t >= 3; --t) {
    if (!peephole::IsLocalJump(t) || Flag(t, IF_KEPT)) continue;
    const uint16_t target = FinalTarget(At(t).operand);
    if (LABEL_POSITION(target) == t) continue;
    const INSTRUCTION_RECORD& before = At(t - 1);
    const bool leaves = before.code == IC_RETLW || peephole::IsLocalJump(t - 1);
    if (!leaves || IsSkip(t - 2) || ReturnLandsAt(t)) continue;
    for (int k = 1; k <= EMISSION().count; ++k)
      if (peephole::IsLocalJump(k) && !Flag(k, IF_KEPT) && LABEL_POSITION(At(k).operand) == t) At(k).operand = target;
    if (ReachedNoMore(t)) DELETE_INSTRUCTIONS(uint16_t(t), uint16_t(t));
  }
}

// A jump to a RETLW of this function is that RETLW: a return reads no page
// bits, and the jump runs in the bank the word it jumps to runs in.
void JUMPS_TO_RETURNS_IN_FUNCTION() {
  for (int i = 1; i <= EMISSION().count; ++i) {
    if (!peephole::IsLocalJump(i) || Flag(i, IF_PROTECTED)) continue;
    const int target = LABEL_POSITION(At(i).operand);
    const INSTRUCTION_RECORD& r = At(target);
    if (r.code != IC_RETLW || r.bank != At(i).bank || (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)))
      continue;
    INSTRUCTION_RECORD& jump = At(i);
    jump.code = IC_RETLW;
    jump.operand = r.operand;
    jump.reference = 0;
    jump.flags = uint16_t(jump.flags & IF_LABEL_BEFORE);
  }
  for (int k = EMISSION().count; k >= 3; --k)
    if (At(k).code == IC_RETLW && ReachedNoMore(k)) DELETE_INSTRUCTIONS(uint16_t(k), uint16_t(k));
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
