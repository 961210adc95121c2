// Page selects the whole function makes needless: a write of a page bit
// (STATUS bit 5 or 6) that every way into it has already set so. Code is
// entered only by a jump, a call or a computed jump, each of which took its
// page from the page bits: so the bits hold the function's own page at its
// entry and wherever a jump lands, a label. Behind a call they hold the
// callee's page, which every C function and table returns in (a function
// restores its page behind each call into another page before it
// returns). A call of another page's function leaves the bits in that
// page, and a select for that page right behind it (the next call by jump
// into the same page) goes.
#include <cstdint>
#include <functional>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"

namespace lusk {

namespace {

using peephole::At;
using peephole::FileField;
using peephole::IsSkip;

// The page bits as a set: bit b stands for STATUS bit 5 + b.
uint8_t PageMask() {
  const int pages = CodegenHooks().page_count;
  return pages > 2 ? 3 : pages > 1 ? 1 : 0;
}

// The page bit a select sets or clears, -1 when the word selects none.
int SelectedPageBit(const INSTRUCTION_RECORD& r) {
  if ((r.code != IC_BSF && r.code != IC_BCF) || FileField(r) != REG_STATUS) return -1;
  const int bit = int(r.operand & 7) - 5;
  return bit >= 0 && ((PageMask() >> bit) & 1) ? bit : -1;
}

// What is known of the page bits where a word runs.
struct KnownPage {
  bool reached = false;
  uint8_t bits = 0;   // which bits are known
  uint8_t value = 0;  // their values
};

KnownPage PageKnown(int page) { return KnownPage{true, PageMask(), uint8_t(page & PageMask())}; }

void MeetPage(KnownPage& into, const KnownPage& from) {
  if (!into.reached) {
    into = from;
    return;
  }
  into.bits = uint8_t(into.bits & from.bits & ~(into.value ^ from.value));
  into.value &= into.bits;
}

// A write of STATUS other than a set or clear of one bit (the computed
// jump's ANDWF, a MOVWF): every page bit may change.
bool WritesWholeStatus(const INSTRUCTION_RECORD& r) {
  return IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_STATUS &&
         !IS_BIT_INSTRUCTION(r.code);
}

// The page bits behind the word at k, for the way on to the next word.
KnownPage PageAfter(int k, KnownPage in, int ownPage, const std::function<int(uint16_t)>& pageAfterCall) {
  const INSTRUCTION_RECORD& r = At(k);
  const int bit = SelectedPageBit(r);
  if (bit >= 0) {
    in.bits |= uint8_t(1u << bit);
    in.value = r.code == IC_BSF ? uint8_t(in.value | (1u << bit)) : uint8_t(in.value & ~(1u << bit));
    return in;
  }
  // A call by jump comes back through its return jump, which selects the
  // page of the place it returns to: this one.
  if (r.code == IC_GOTO_LABEL && (r.flags & IF_CALL_BY_JUMP)) return PageKnown(ownPage);
  if (r.code == IC_CALL_LABEL && (r.flags & IF_LABEL_OPERAND) && !(r.flags & IF_SEPARATE_CALL)) {
    const int page = pageAfterCall(r.operand);
    return page >= 0 ? PageKnown(page) : KnownPage{true, 0, 0};
  }
  if (r.code == IC_CALL || r.code == IC_CALL_LABEL || WritesWholeStatus(r) || peephole::UnknownWord(r))
    return KnownPage{true, 0, 0};
  return in;
}

// Whether control may go on from the word at k to the next one.
bool GoesOn(const INSTRUCTION_RECORD& r) {
  if (r.code == IC_CALL || r.code == IC_CALL_LABEL) return true;
  if (r.code == IC_GOTO_LABEL && (r.flags & IF_CALL_BY_JUMP)) return true;
  if (peephole::IsControl(r.code) || r.code == IC_SLEEP) return false;
  return !(IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL);
}

// Whether the function's words may be walked: all of them made at the full
// level, none a data word or in a protected stretch.
bool WalkablePages() {
  const EMISSION_STATE& e = EMISSION();
  if (e.wordsBelowFullLevel || e.machineWords || e.count < 2 || PageMask() == 0) return false;
  for (int k = 1; k <= e.count; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if ((r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)) || r.code == IC_DATA || r.code == IC_EMPTY)
      return false;
  }
  return true;
}

// The select words label resolution writes in front of a jump to another
// page: they stay where it looks for them.
bool SelectOfAFarJump(int k) {
  const int count = EMISSION().count;
  for (int j = k + 1; j <= k + 2 && j <= count; ++j)
    if (At(j).code == IC_GOTO_LABEL_FAR) return true;
  return false;
}

}  // namespace

void NEEDLESS_PAGE_SELECTS_IN_FUNCTION(int ownPage, const std::function<int(uint16_t)>& pageAfterCall) {
  if (!WalkablePages() || ownPage < 0) return;
  const int n = EMISSION().count;
  // Only the next word and the word after a skip are reached other than by
  // a jump, so one walk in order sees every way in.
  std::vector<KnownPage> in(size_t(n) + 3);
  in[1] = PageKnown(ownPage);
  std::vector<bool> needless(size_t(n) + 1, false);
  for (int k = 1; k <= n; ++k) {
    if (k > 1 && peephole::LabelAt(k)) MeetPage(in[size_t(k)], PageKnown(ownPage));
    const KnownPage known = in[size_t(k)];
    if (!known.reached) continue;
    const INSTRUCTION_RECORD& r = At(k);
    const int bit = SelectedPageBit(r);
    if (bit >= 0 && k > 1 && !IsSkip(k - 1) && !SelectOfAFarJump(k) && ((known.bits >> bit) & 1))
      needless[size_t(k)] = ((known.value >> bit) & 1) == (r.code == IC_BSF ? 1 : 0);
    if (!GoesOn(r)) continue;
    const KnownPage out = PageAfter(k, known, ownPage, pageAfterCall);
    MeetPage(in[size_t(k) + 1], out);
    if (IS_SKIP_INSTRUCTION(r.code)) MeetPage(in[size_t(k) + 2], out);
  }
  for (int k = n; k >= 2; --k)
    if (needless[size_t(k)]) DELETE_INSTRUCTIONS(uint16_t(k), uint16_t(k));
}

}  // namespace lusk
