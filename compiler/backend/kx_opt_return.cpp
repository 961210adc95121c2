// The pass over a whole function that forms a returned word where the
// return wants it: a value worked out in scratch bytes 2 and 3 (its low
// byte then loaded into W) is turned round into bytes 1 and 2 at the
// return by
//     MOVWF s1; MOVF s3,W; MOVWF s2; MOVF s1,W
// The straight words that work the value out name bytes 1 and 2 instead,
// and the moves go: all four when W was loaded from byte 2 (the value's
// low byte), else the middle two (the high byte formed in byte 2).
#include <array>
#include <utility>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"

namespace lusk {

namespace {

using namespace peephole;

// The furthest the walk back over the words of a value goes.
constexpr int kLongestValue = 64;

using Renaming = std::vector<std::pair<uint16_t, uint16_t>>;  // (from, to)

uint16_t Scratch(int k) { return uint16_t(CodegenHooks().scratch_start + k); }

bool Names(const INSTRUCTION_RECORD& r, uint16_t byte) {
  return IS_FILE_INSTRUCTION(r.code) && FileField(r) == byte;
}

bool Is(int k, INSTRUCTION_CODE c, uint16_t byte) {
  const INSTRUCTION_RECORD& r = At(k);
  return r.code == c && Names(r, byte) && !(r.flags & (IF_PROTECTED | IF_RAW_WORD));
}

// Scratch bytes 1 to 3 lie in every bank, apart from FSR's stand-ins.
bool ScratchBytesFit() {
  const CodegenLinks& t = CodegenHooks();
  if (t.scratch_size < 4 || (t.bank_count > 1 && Scratch(3) >= 16)) return false;
  for (int k = 1; k <= 3; ++k) {
    if (Scratch(k) == t.save_byte1 || Scratch(k) == t.save_byte2) return false;
  }
  return true;
}

// Whether the function ends at position k: its RETLW, or the bank and
// page selects and jump back of a function called by jump, reached
// straight or through one jump of its own (not the end of a function
// expanded in line, whose caller reads on).
bool EndsAt(int k) {
  bool jumped = false;
  for (int steps = 0; steps < 8 && k >= 1 && k <= EMISSION().count; ++steps) {
    const INSTRUCTION_RECORD& r = At(k);
    if (r.flags & (IF_PROTECTED | IF_RAW_WORD)) return false;
    if (r.code == IC_RETLW) return true;
    if (r.code == IC_GOTO_LABEL_FAR && (r.flags & IF_JUMP_CALL)) return true;
    const bool select = (r.code == IC_BCF || r.code == IC_BSF) &&
                        (FileField(r) == REG_STATUS || FileField(r) == REG_FSR);
    if (select) {
      ++k;
    } else if (IsLocalJump(k) && !jumped) {
      jumped = true;
      k = LABEL_POSITION(r.operand);
    } else {
      return false;
    }
  }
  return false;
}

// The first position of the straight words before `end` from which each
// renamed byte is first written whole (MOVWF, CLRF); 0 where there is
// none: a label, jump, call or indirect access comes first, a word names
// a byte the renaming writes into without being renamed itself, or a
// skip stands right before the first word.
int ValueStart(int end, const Renaming& renaming) {
  std::array<bool, 2> written{false, false};
  for (int k = end - 1; k >= 1 && k >= end - kLongestValue; --k) {
    const INSTRUCTION_RECORD& r = At(k);
    if (UnknownWord(r) || (r.flags & IF_PROTECTED) || LabelAt(k + 1) || Names(r, REG_INDF)) return 0;
    for (size_t i = 0; i < renaming.size(); ++i) {
      const bool renamed = Names(r, renaming[i].first);
      bool intoOnly = Names(r, renaming[i].second);
      for (const auto& [from, to] : renaming) intoOnly = intoOnly && !Names(r, from);
      if (intoOnly) return 0;
      if (renamed) written[i] = r.code == IC_MOVWF || r.code == IC_CLRF;
    }
    bool whole = true;
    for (size_t i = 0; i < renaming.size(); ++i) whole = whole && written[i];
    if (whole) return IsSkip(k - 1) ? 0 : k;
  }
  return 0;
}

void Rename(int first, int end, const Renaming& renaming) {
  for (int k = first; k < end; ++k) {
    INSTRUCTION_RECORD& r = At(k);
    for (const auto& [from, to] : renaming) {
      if (!Names(r, from)) continue;
      if (IS_BIT_INSTRUCTION(r.code)) r.operand = uint16_t((r.operand & ~uint16_t(0x1F << 3)) | (to << 3));
      else r.operand = uint16_t((r.operand & ~uint16_t(0x1F)) | to);
      r.reg = to;
      break;
    }
  }
}

// The turn-round at position k; true when words went.
bool FormWordInPlace(int k) {
  const uint16_t s1 = Scratch(1), s2 = Scratch(2), s3 = Scratch(3);
  if (!Is(k, IC_MOVWF, s1) || !Is(k + 1, IC_MOVF_W, s3) || !Is(k + 2, IC_MOVWF, s2) || !Is(k + 3, IC_MOVF_W, s1))
    return false;
  if (LabelAt(k) || LabelAt(k + 1) || LabelAt(k + 2) || LabelAt(k + 3) || IsSkip(k - 1) || !EndsAt(k + 4))
    return false;
  // W from byte 2: the low byte there, the high byte in byte 3.
  if (k > 1 && Is(k - 1, IC_MOVF_W, s2) && !LabelAt(k - 1) && !IsSkip(k - 2)) {
    const Renaming both{{s2, s1}, {s3, s2}};
    if (const int first = ValueStart(k, both)) {
      Rename(first, k, both);
      DELETE_INSTRUCTIONS(uint16_t(k), uint16_t(k + 3));
      return true;
    }
  }
  const Renaming high{{s3, s2}};
  const int first = ValueStart(k, high);
  if (first == 0) return false;
  Rename(first, k, high);
  DELETE_INSTRUCTIONS(uint16_t(k + 1), uint16_t(k + 2));
  return true;
}

}  // namespace

void WORDS_RETURNED_IN_PLACE_IN_FUNCTION() {
  const EMISSION_STATE& e = EMISSION();
  if (e.machineWords || e.wordsBelowFullLevel || CodegenHooks().debugger_mode || !ScratchBytesFit()) return;
  for (int k = 1; k + 3 <= EMISSION().count; ++k) FormWordInPlace(k);
}

}  // namespace lusk
