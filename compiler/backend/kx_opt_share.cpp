// The pass over a whole function that runs a word the jumps to one label
// each run before them once, behind the label.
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

using peephole::At;
using peephole::FileField;
using peephole::IsLocalJump;
using peephole::IsSkip;
using peephole::LabelAt;
using peephole::UnknownWord;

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
// share it. Where another word falls into the label, the first of those
// jumps keeps its word and the others jump to it. True when words went.
bool ShareWordBeforeJumps(uint16_t label) {
  const int p = LABEL_POSITION(label);
  if (p < 1 || p > EMISSION().count + 1) return false;
  const std::vector<int> jumps = JumpsAfterMovableWords(label);
  if (FallsInto(p) && MayRunBehindJump(p - 1)) {
    const std::vector<int> same = JumpsAfterWord(jumps, At(p - 1));
    if (!same.empty()) {
      JumpToSharedWord(same, p - 1);
      return true;
    }
  }
  std::vector<int> best;
  for (const int g : jumps) {
    const std::vector<int> same = JumpsAfterWord(jumps, At(g - 1));
    if (same.size() > best.size()) best = same;
  }
  if (best.size() < 2) return false;
  if (FallsInto(p)) {
    JumpToSharedWord(std::vector<int>(best.begin() + 1, best.end()), best.front() - 1);
    return true;
  }
  InsertWord(p, At(best.front() - 1));
  for (int& g : best) g += g >= p;
  JumpToSharedWord(best, p);
  return true;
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

}  // namespace lusk
