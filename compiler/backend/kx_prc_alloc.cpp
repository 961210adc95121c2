#include "backend/kx_prc_alloc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "backend/kx_cg.h"
#include "backend/kx_cg_internal.h"
#include "backend/kx_cg_links.h"
#include "backend/kx_opt.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "backend/kx_prc_rom_place.h"
#include "backend/kx_prc_tree.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr uint32_t kPageWords = 512;
constexpr uint32_t kLowHalf = 256;
constexpr uint16_t kPa0Bit = 3 * 8 + 5, kPa1Bit = 3 * 8 + 6;
constexpr int kMaxStubs = 50;
constexpr uint8_t kNotPlacedImage = 255;

// A stub the function being generated needs in its page.
struct STUB_REQUEST {
  uint16_t targetLabel = 0;
  uint16_t stubLabel = 0;
  uint8_t targetImage = 0;
  bool farTarget = false;
};

// A code block of an inline expansion, kept until the function is placed.
struct PendingBlock {
  uint16_t callee = 0, flags = 0, start = 0, end = 0;
};

struct PlacementState {
  uint16_t currentSegment = 0;    // CURRENT_SEGMENT
  uint8_t currentImage = 0;       // CURRENT_PAGE_IMAGE
  uint16_t generating = 0;        // GENERATING_FUNCTION
  int generatingPage = 0;         // program page of currentImage while generating
  uint32_t codeStart = 0;         // CODE_START
  std::vector<STUB_REQUEST> stubRequests;
  std::vector<PendingBlock> blocks;
  // Per image: one past the highest page offset a constant table reaches
  // (the stubs laid at the page start must not push it past offset 256).
  std::vector<uint32_t> tableEnd;
  // Per image: functions placed there whose address is taken; each may
  // need a one-word jump among the page's stubs.
  std::vector<uint32_t> addressTaken;
  uint16_t osccal = 0;
};

PlacementState& P() {
  static PlacementState state;
  return state;
}

SEGMENT_RECORD& Seg(uint16_t n) { return ROM_SEGMENTS().table[n]; }

int ImageOfSegment(uint16_t n) { return PAGE_MAP()[Seg(n).page] & 0xFFFF; }

PAGE_IMAGE& Image(int index) { return PAGE_IMAGES()[size_t(index)]; }

std::string NameOf(uint16_t f) { return SYMBOL_NAME_TEXT(FUNCTION(f).symbol); }

bool IsTable(uint16_t f) { return FUNCTION(f).kind == FK_CONST || FUNCTION(f).kind == FK_CONST_BT; }

bool OwnedBy(uint16_t table, int32_t key) { return IsTable(table) && FUNCTION(table).owner == key; }

// A function whose address a pointer may hold: a call through the pointer
// reaches it by writing the low byte of the program counter.
bool AddressTaken(uint16_t f) {
  return !IsTable(f) && (ENTRY(FUNCTION(f).symbol).attributes & Attr(kAttrUGate)) != 0;
}

// Words the stubs of an image take at most (3 each, 1 for each function
// whose address is taken; page 0 also carries the calibration store of the
// start-up).
uint32_t StubWordsOfImage(int image) {
  uint32_t words = 3u * Image(image).stubCount;
  if (size_t(image) < P().addressTaken.size()) words += P().addressTaken[size_t(image)];
  if (image == 0 && P().osccal) ++words;
  return words;
}

uint32_t StubWordsOfSegment(uint16_t s) { return StubWordsOfImage(ImageOfSegment(s)); }

int32_t FreeWords(uint16_t s) {
  const SEGMENT_RECORD& r = Seg(s);
  return int32_t(r.end - r.start + 1) - r.used - int32_t(StubWordsOfSegment(s));
}

uint16_t ForcedSegment(uint16_t f) { return FUNCTION(f).segment ? FIND_SEGMENT_BY_ID(FUNCTION(f).segment) : 0; }

std::string HexDigits(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The function's ops as a list of their own: index 0 unused, the body from
// 1, and one empty op after it.
PR_TYPE OpsOf(uint16_t f) {
  const FUNCTION_RECORD& r = FUNCTION(f);
  PR_TYPE ops(1);
  ops.reserve(size_t(r.prn) + 2);
  for (uint32_t i = 0; i < r.prn; ++i) ops.push_back(PROGRAM_OP(r.pr + i));
  ops.push_back(OP_RECORD{});
  return ops;
}

// The label a call from the function being generated names for `label`:
// the function's own entry, or the entry a page's stub jumps to.
uint16_t EntryBehindStub(uint16_t label) {
  const PlacementState& p = P();
  for (const STUB_REQUEST& r : p.stubRequests)
    if (r.stubLabel == label) return r.targetLabel;
  const PAGE_IMAGE& image = Image(p.currentImage);
  for (size_t s = 1; s <= image.stubCount; ++s)
    if (image.stubs[s].stubLabel == label) return image.stubs[s].targetLabel;
  return label;
}

// The record of a function's use of the bank: 0x80 | 0x40 where it leaves
// the bank alone | the bank bits it reads before setting them.
constexpr uint8_t kBankUseKnown = 0x80, kLeavesBankAlone = 0x40;

// What the placed function entered at `label` does with the bank bits.
BANK_USE BankUseOfCallee(uint16_t label) {
  const uint16_t entry = EntryBehindStub(label);
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    const FUNCTION_RECORD& r = FUNCTION(f);
    if (r.entry_label != entry || !r.placed || r.page_image == kNotPlacedImage) continue;
    BANK_USE use;
    if (!(r.bank_use & kBankUseKnown)) return use;
    use.readsOnEntry = r.bank_use & 0x07;
    use.leavesBankAlone = (r.bank_use & kLeavesBankAlone) != 0;
    return use;
  }
  return BANK_USE{};
}

// The page the code entered at `label` returns in: a placed C function's
// or table's own (a dispatch through a pointer returns in its target's).
int PageAfterCallOf(uint16_t label) {
  const uint16_t entry = EntryBehindStub(label);
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    const FUNCTION_RECORD& r = FUNCTION(f);
    if (r.entry_label != entry || !r.placed || r.page_image == kNotPlacedImage) continue;
    const bool returnsInOwnPage = r.kind == FK_SEPARATE || r.kind == FK_CONST || r.kind == FK_CONST_BT;
    return returnsInOwnPage && !r.rtos_task ? Image(r.page_image).page : -1;
  }
  return -1;
}

void GENERATE_FUNCTION(uint16_t f, uint32_t start) {
  PlacementState& p = P();
  FUNCTION(f).bank_use = 0;
  BEGIN_FUNCTION_CODE(f, p.currentImage, start);
  const PR_TYPE ops = OpsOf(f);
  const int32_t last = std::max<int32_t>(int32_t(ops.size()) - 2, 1);
  const uint32_t first_line = ops.size() > 2 ? ops[1].source_reference : 0;
  SET_EMIT_SOURCE_LINE(first_line);
  PLACE_LABEL(FUNCTION(f).entry_label);
  for (uint16_t t = 1; t <= FUNCTION_COUNT(); ++t)
    if (OwnedBy(t, f) && !FUNCTION(t).placed) FUNCTION(t).page_image = p.currentImage;
  int32_t index = 1;
  if (ops.size() > 2) GENERATE_FUNCTION_CODE(f, ops, index, last);
  // This core has no interrupts: a Root function is an #org root or a
  // task, and ends like any other function.
  if (FUNCTION(f).kind == FK_MAIN) GENERATE_MAIN_END(f, ops, last);
  else GENERATE_FUNCTION_END(f, ops, 1, last);
  if (EMISSION().optLevel > 8) REPEATED_POINTER_LOADS_IN_FUNCTION();
  if (EMISSION().optLevel >= 7) DEAD_SCRATCH_WRITES_IN_FUNCTION();
  if (EMISSION().optLevel > 8) {
    WORDS_RETURNED_IN_PLACE_IN_FUNCTION();
    SHARE_WORDS_BEFORE_JUMPS_IN_FUNCTION();
    JUMPS_TO_RETURNS_IN_FUNCTION();
    INVERT_SKIPS_IN_FUNCTION();
    JUMPS_TO_JUMPS_IN_FUNCTION();
    if (!CodegenHooks().debugger_mode) {
      PAGE_BITS_WRITTEN_TWICE_IN_FUNCTION();
      NEEDLESS_PAGE_SELECTS_IN_FUNCTION(p.generatingPage, PageAfterCallOf);
    }
    TWO_VALUE_CHOICES_IN_FUNCTION();
    const bool enteredInBankZero = FUNCTION(f).kind == FK_SEPARATE && !CG_FACTS_OF_FUNCTION(f).rtosTask;
    BANK_USE use;
    use.readsOnEntry = -1;
    if (!CodegenHooks().debugger_mode) use = NEEDLESS_BANK_SELECTS_IN_FUNCTION(enteredInBankZero, BankUseOfCallee);
    if (use.readsOnEntry >= 0 && (enteredInBankZero || use.leavesBankAlone))
      FUNCTION(f).bank_use = uint8_t(kBankUseKnown | (use.leavesBankAlone ? kLeavesBankAlone : 0) | use.readsOnEntry);
  }
}

void MarkNotPlaced(uint16_t f) {
  FUNCTION(f).page_image = kNotPlacedImage;
  FUNCTION(f).code_size = EMISSION().count;
}

[[noreturn]] void OutOfRom(uint16_t f, const std::string& detail) {
  MarkNotPlaced(f);
  throw Ecerror(kOutOfRom, detail);
}

// The page a private table must share with its placed owner (whose calls
// into it restore no page bits); -1 for any page.
int32_t OwnersPage(uint16_t f) {
  const FUNCTION_RECORD& r = FUNCTION(f);
  if (!r.private_table || r.owner <= 0 || !FUNCTION(uint16_t(r.owner)).placed) return -1;
  return Image(FUNCTION(uint16_t(r.owner)).page_image).page;
}

// The segment a constant table goes to: its computed jump clears bit 8 of
// the program counter, so the whole table must stay below page offset 256
// once the page's stubs are laid before it. The current segment when it
// qualifies, else the first that does.
uint16_t SegmentForTable(uint16_t f, uint32_t words) {
  const int32_t page = OwnersPage(f);
  const auto fits = [words, page](uint16_t s) {
    const SEGMENT_RECORD& r = Seg(s);
    return r.owner == 0 && (page < 0 || r.page == page) && FreeWords(s) >= int32_t(words) &&
           TABLE_FITS_LOW_HALF(uint32_t(r.start) + r.used, words, StubWordsOfSegment(s));
  };
  const uint16_t current = P().currentSegment;
  if (current >= 1 && current <= SEGMENT_COUNT() && fits(current)) return current;
  for (uint16_t s = 1; s <= SEGMENT_COUNT(); ++s)
    if (fits(s)) return s;
  OutOfRom(f, "  " + NameOf(f));
}

uint32_t NeedOf(uint16_t f) {
  uint32_t need = 3u * uint32_t(P().stubRequests.size()) + EMISSION().count;
  if (FUNCTION(f).needs_table) need += PRIVATE_TABLES_SIZE(f);
  if (AddressTaken(f)) ++need;  // its jump among the stubs
  return need;
}

// Generates the function in the segment where it fits (first fit); it is
// then ready to be committed to the current segment.
void CHECK_AND_GENERATE(uint16_t f) {
  PlacementState& p = P();
  const uint16_t forced = ForcedSegment(f);
  const bool table = IsTable(f);
  bool first_fit_done = false;
  // Each try moves to another segment; a bound keeps a pathological
  // program from moving back and forth for ever.
  for (int tries = 0; tries < 2 * SEGMENT_COUNT() + 4; ++tries) {
    if (forced) p.currentSegment = forced;
    if (p.currentSegment == 0 || p.currentSegment > SEGMENT_COUNT()) p.currentSegment = 1;
    if (table && !forced) p.currentSegment = SegmentForTable(f, uint32_t(FUNCTION(f).prn) + 4);
    const SEGMENT_RECORD& seg = Seg(p.currentSegment);
    const uint32_t start = uint32_t(seg.start) + seg.used;
    p.currentImage = uint8_t(ImageOfSegment(p.currentSegment));
    GENERATE_FUNCTION(f, start);
    FUNCTION(f).placed = 1;
    const uint32_t need = NeedOf(f);
    if (table && !TABLE_FITS_LOW_HALF(start, need, StubWordsOfImage(p.currentImage))) OutOfRom(f, "  " + NameOf(f));
    if (FreeWords(p.currentSegment) >= int32_t(need)) {
      if (first_fit_done || FUNCTION(f).private_table || table || forced) return;
      first_fit_done = true;
      const uint16_t earlier = NEXT_SEGMENT_WITH_ROOM(1, need);
      if (earlier >= p.currentSegment || FreeWords(earlier) < int32_t(need)) return;
      p.currentSegment = earlier;  // generated once more there
      continue;
    }
    try {
      p.currentSegment = FIND_SEGMENT_FOR(NameOf(f), need, p.currentSegment, forced, StubWordsOfSegment);
    } catch (const Ecerror&) {
      MarkNotPlaced(f);
      throw;
    }
  }
  OutOfRom(f, "  " + NameOf(f));
}

// A function called once, not shared and not bound to a segment is
// entered by a jump and jumps back: it takes no stack level.
bool CalledByJump(const FUNCTION_RECORD& r) {
  return r.kind == FK_SEPARATE && r.calls_main + r.calls_interrupt == 1 && !r.shared && r.segment == 0 &&
         !r.returns_in_w;
}

// A call of `f` takes no stack level when it is an expansion or a jump.
bool TakesNoLevel(const FUNCTION_RECORD& r) { return r.kind == FK_INLINE || CalledByJump(r); }

// Whether the calls from main() and the deepest root together stay within
// the levels the program may use.
bool CallsFitTheStack() {
  const uint16_t main = MAIN_FUNCTION();
  uint16_t roots = 0;
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (FUNCTION(f).kind == FK_ROOT) roots = std::max(roots, CALL_LEVELS(f, TakesNoLevel));
  const uint16_t from_main = main ? uint16_t(std::max(CALL_LEVELS(main, TakesNoLevel), uint16_t(1)) - 1) : uint16_t(0);
  return from_main + roots <= HARDWARE_STACK_LEVELS();
}

// Whether every way out of `f` returns a byte constant, so that it may
// come back by RETLW of it: a C function of its own (not the debugger's,
// none a pointer reaches, no task, no #org, no machine code that might
// set the result itself), with at least one return and each of a
// constant of one byte.
bool MayReturnInW(uint16_t f) {
  const FUNCTION_RECORD& r = FUNCTION(f);
  if (r.kind != FK_SEPARATE || f == MAIN_FUNCTION() || r.rtos_task || r.segment != 0 || r.internal ||
      r.reentrant || AddressTaken(f) || CodegenHooks().debugger_mode)
    return false;
  bool returns = false;
  for (uint32_t i = 0; i < r.prn; ++i) {
    const OP_RECORD& op = PROGRAM_OP(r.pr + i);
    if (op.op_code == OP_MACH_CODE) return false;
    if (op.op_code != OP_RETURN) continue;
    if (op.operand1.kind != OK_CONST || op.operand1.type == TC_BIT || CG_TYPE_SIZE(op.operand1.type) != 1)
      return false;
    returns = true;
  }
  return returns;
}

// Marks the functions that come back by RETLW of their value; one reached
// by a jump is called instead where the stack has the level for it.
void MarkReturnsInW() {
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    FUNCTION_RECORD& r = FUNCTION(f);
    r.returns_in_w = 0;
    if (!MayReturnInW(f)) continue;
    r.returns_in_w = 1;
    if (!CallsFitTheStack()) r.returns_in_w = 0;
  }
}

// The expansions in the code last generated for the function being
// placed whose function the call tree made inline (neither #inline nor
// forced by a reference parameter), largest first.
std::vector<uint16_t> ExpansionsLargestFirst() {
  const EMISSION_STATE& e = EMISSION();
  const auto position = [&e](uint16_t label) {
    for (const auto& [l, at] : e.localLabels)
      if (l == label) return int32_t(at);
    return int32_t(-1);
  };
  std::vector<std::pair<int32_t, uint16_t>> sized;  // (words, function)
  for (const PendingBlock& b : P().blocks) {
    const FUNCTION_RECORD& r = FUNCTION(b.callee);
    if (r.kind != FK_INLINE || r.created_kind != FK_UNKNOWN) continue;
    const int32_t from = position(b.start), to = position(b.end);
    if (from >= 0 && to >= from) sized.emplace_back(to - from, b.callee);
  }
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint16_t> functions;
  for (const auto& [words, f] : sized)
    if (std::find(functions.begin(), functions.end(), f) == functions.end()) functions.push_back(f);
  return functions;
}

void PLACE_WITH_CALLEES(uint16_t f);

// After `f` found no room: the largest expansion in it whose function may
// be called instead, within the stack, becomes a function of its own and
// is placed. False when there is none.
bool CallInsteadOfExpanding() {
  for (const uint16_t callee : ExpansionsLargestFirst()) {
    FUNCTION(callee).kind = FK_SEPARATE;
    if (CallsFitTheStack()) {
      PLACE_WITH_CALLEES(callee);
      return true;
    }
    FUNCTION(callee).kind = FK_INLINE;
  }
  return false;
}

// Places `f`; when in-line expansions make it too large for any segment,
// their functions are called instead, one at a time, until it fits.
void PLACE_FUNCTION(uint16_t f) {
  PlacementState& p = P();
  for (;;) {
    const int32_t owners_page = OwnersPage(f);
    if (owners_page >= 0) {
      p.currentSegment = FIRST_SEGMENT_OF_PAGE(uint32_t(owners_page));
    } else if (p.currentSegment >= 1 && p.currentSegment <= SEGMENT_COUNT() && Seg(p.currentSegment).owner != 0) {
      p.currentSegment = NEXT_SEGMENT_WITH_ROOM(1, 4);
    }
    try {
      CHECK_AND_GENERATE(f);
      COMMIT_FUNCTION_CODE(f);
      Seg(p.currentSegment).used = uint16_t(Seg(p.currentSegment).used + FUNCTION(f).code_size);
      return;
    } catch (const Ecerror& error) {
      if (error.raise_code != kOutOfRom || !CallInsteadOfExpanding()) throw;
    }
  }
}

void PLACE_PRIVATE_TABLES(int32_t key) {
  for (uint16_t t = 1; t <= FUNCTION_COUNT(); ++t) {
    const FUNCTION_RECORD& r = FUNCTION(t);
    if (OwnedBy(t, key) && !r.placed && r.calls_main + r.calls_interrupt > 0) PLACE_FUNCTION(t);
  }
}

void PLACE_WITH_CALLEES(uint16_t f) {
  if (FUNCTION(f).placed) return;
  const FUNCTION_KIND kind = FUNCTION(f).kind;
  if (COUNT_REAL_CALLS(f) > 0 || kind == FK_CONST_BT) {
    for (uint16_t e = FUNCTION(f).first_edge; e != 0; e = CALL_EDGE(e).next) {
      const uint16_t callee = CALL_EDGE(e).callee;
      if (callee != 0 && callee != f && FUNCTION(callee).owner == -1) PLACE_WITH_CALLEES(callee);
    }
  }
  if (kind == FK_INLINE || kind == FK_SEPARATE_ASM || FUNCTION(f).placed) return;
  if (FUNCTION(f).owner != -1) return;
  PLACE_FUNCTION(f);
  if (FUNCTION(f).needs_table) PLACE_PRIVATE_TABLES(f);
}

// The page's first free segment with room for `length` words of stubs at
// its start, where a CALL reaches them; 0 for none.
uint16_t StubSegment(int page, uint32_t length) {
  for (uint16_t s = 1; s <= SEGMENT_COUNT(); ++s) {
    const SEGMENT_RECORD& r = Seg(s);
    if (r.page == uint32_t(page) && r.owner == 0 && int32_t(r.end) - r.start - r.used + 1 >= int32_t(length)) return s;
  }
  return 0;
}

// The last offset that moves when stubs are laid at the start of segment
// `s`: its code and a label right behind it while that is still inside.
uint32_t LastMovedOffset(uint16_t s) {
  const uint32_t e = uint32_t(Seg(s).start) + Seg(s).used;
  return e <= Seg(s).end ? e : e - 1;
}

// Where a page's stubs lie: at the start of its first free segment with
// room, the code there moved behind them; where that start is out of
// CALL's reach (#org ranges fill the lower half), behind the code of a
// range of the page that still has room for them there. Page 0's stubs
// begin with the jump the reset word takes and stay at the start.
struct StubPlace {
  uint16_t segment = 0;  // 0: no place
  bool behindCode = false;
};

StubPlace PlaceOfStubs(int image, uint32_t length) {
  const int page = Image(image).page;
  const uint16_t s = StubSegment(page, length);
  if (s != 0 && Seg(s).start + length <= kLowHalf) return {s, false};
  if (image == 0) return {};
  for (uint16_t k = 1; k <= SEGMENT_COUNT(); ++k) {
    const SEGMENT_RECORD& r = Seg(k);
    const uint32_t from = uint32_t(r.start) + r.used;
    if (r.page == uint32_t(page) && r.owner != kSegmentCarved && from + length <= std::min<uint32_t>(r.end + 1u, kLowHalf))
      return {k, true};
  }
  return {};
}

// The page offset of a word once the stubs lie at `place`.
uint32_t OffsetBesideStubs(const StubPlace& place, uint32_t offset, uint32_t length) {
  const uint16_t s = place.segment;
  const bool moves = s != 0 && !place.behindCode && offset >= Seg(s).start && offset <= LastMovedOffset(s);
  return moves ? offset + length : offset;
}

// The labels whose address the program loads as a value with a MOVPLW or
// MOVPHW of its own (no offset added): the places a computed jump goes to.
std::vector<uint16_t> LoadedLabels() {
  std::vector<uint16_t> labels;
  for (const PAGE_IMAGE& image : PAGE_IMAGES()) {
    for (int k = 0; k < image.used; ++k) {
      const INSTRUCTION_RECORD& r = image.words[size_t(k)];
      if ((r.code != IC_MOVPLW && r.code != IC_MOVPHW) || (r.flags & IF_JUMP_CALL)) continue;
      if (std::find(labels.begin(), labels.end(), r.operand) == labels.end()) labels.push_back(r.operand);
    }
  }
  return labels;
}

// The labels of image i whose address is taken (entries of address-taken
// functions and the loaded labels) that would lie at page offset 256 or
// above once `stubWords` words of other stubs and a one-word jump for each
// of them are laid: the address loaded is that of the jump instead, which
// a jump through the program counter's low byte reaches. The set only
// grows, so the search ends.
std::vector<uint16_t> HighAddressTakenEntries(int i, uint32_t stubWords, const std::vector<uint16_t>& loaded) {
  const PAGE_IMAGE& image = Image(i);
  std::vector<uint16_t> taken = loaded;
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (FUNCTION(f).placed && FUNCTION(f).page_image == i && AddressTaken(f)) taken.push_back(FUNCTION(f).entry_label);
  std::vector<uint16_t> high;
  for (;;) {
    const uint32_t length = stubWords + uint32_t(high.size());
    const StubPlace place = PlaceOfStubs(i, length);
    const size_t before = high.size();
    for (size_t k = 1; k < image.labels.size(); ++k) {
      const uint16_t label = image.labels[k].first;
      if (std::find(taken.begin(), taken.end(), label) == taken.end()) continue;
      if (std::find(high.begin(), high.end(), label) != high.end()) continue;
      if (OffsetBesideStubs(place, image.labels[k].second, length) >= kLowHalf) high.push_back(label);
    }
    if (high.size() == before) return high;
  }
}

// Whether the words naming `label` are all calls and jumps of image i.
bool OnlyCallsAndJumpsOfImageName(uint16_t label, int i) {
  const IMAGES_TYPE& images = PAGE_IMAGES();
  for (int k = 0; k < int(images.size()); ++k) {
    for (int slot = 0; slot < images[size_t(k)].used; ++slot) {
      const INSTRUCTION_RECORD& r = images[size_t(k)].words[size_t(slot)];
      if (r.reference == label && (r.flags & IF_JUMP_CALL)) return false;
      if (!(r.flags & IF_LABEL_OPERAND) || r.operand != label) continue;
      const bool callOrJump = r.code == IC_CALL_LABEL || r.code == IC_GOTO_LABEL || r.code == IC_GOTO;
      if (k != i || !callOrJump) return false;
    }
  }
  return true;
}

// Whether a call or jump of image i can go straight to the stub's target
// instead of through the stub: the target lies in the same page and stays
// in its lower half, where CALL reaches, even with `words` laid before it.
bool StubNeedless(int i, const ENTRY_STUB& stub, uint32_t words) {
  const PAGE_IMAGE& image = Image(i);
  if (stub.farTarget || stub.targetImage != i || stub.stubLabel == 0) return false;
  for (size_t k = 1; k < image.labels.size(); ++k)
    if (image.labels[k].first == stub.targetLabel)
      return image.labels[k].second + words < kLowHalf && OnlyCallsAndJumpsOfImageName(stub.stubLabel, i);
  return false;
}

void NameTargetsByStubLabels(PAGE_IMAGE& image, const std::vector<std::pair<uint16_t, uint16_t>>& direct) {
  for (const auto& [stub, target] : direct)
    for (size_t k = 1; k < image.labels.size(); ++k)
      if (image.labels[k].first == target) {
        image.labels.emplace_back(stub, image.labels[k].second);
        break;
      }
}

// Moves the code of segment `s` and its labels `length` words on, making
// room for the stubs at its start.
void MoveCodeBehindStubs(PAGE_IMAGE& image, uint16_t s, uint32_t length) {
  const uint32_t from = Seg(s).start, e = uint32_t(Seg(s).start) + Seg(s).used;
  for (uint32_t k = e; k-- > from;) image.words[k + length] = image.words[k];
  const uint32_t last_moved = LastMovedOffset(s);
  for (size_t k = 1; k < image.labels.size(); ++k)
    if (image.labels[k].second >= from && image.labels[k].second <= last_moved)
      image.labels[k].second = uint16_t(image.labels[k].second + length);
}

// Why a page's stubs found no place: each segment of its lower half, with
// the function bound to it, the words it has left there and the words the
// stubs need.
std::string NoRoomForStubs(int page, uint32_t length) {
  const uint32_t base = uint32_t(page) * kPageWords;
  std::string report = "  call stubs of page " + std::to_string(page) + ", below " + HexDigits(base + kLowHalf, 5) + "\r\n";
  for (uint16_t s = 1; s <= SEGMENT_COUNT(); ++s) {
    const SEGMENT_RECORD& r = Seg(s);
    if (r.page != uint32_t(page) || r.start >= kLowHalf) continue;
    const int32_t left = std::max<int32_t>(int32_t(std::min<uint32_t>(r.end + 1u, kLowHalf)) - r.start - r.used, 0);
    const bool bound = r.owner != 0 && r.owner != kSegmentCarved;
    report += "  Seg " + HexDigits(base + r.start, 5) + "-" + HexDigits(base + r.end, 5) + (bound ? " " + NameOf(r.owner) : "") +
              ", " + HexDigits(uint32_t(left), 4) + " left, need " + HexDigits(length, 4) + "\r\n";
  }
  return report;
}

// Lays the entry stubs of every image at the start of its page (page 0
// also gets the calibration store) and moves the code behind them. A stub
// whose callers reach its target directly is left out; its label then
// names the target.
void FINISH_PAGES(uint32_t b) {
  PlacementState& p = P();
  const std::vector<uint16_t> loaded = LoadedLabels();
  for (int i = 0; i < int(PAGE_IMAGES().size()); ++i) {
    PAGE_IMAGE& image = Image(i);
    if (image.page < 0) continue;
    std::vector<INSTRUCTION_RECORD> code;
    std::vector<std::pair<uint16_t, uint16_t>> labels;  // (stub label, position from 0)
    const auto put = [&code](INSTRUCTION_CODE c, uint16_t operand, uint16_t flags, uint16_t reg) {
      INSTRUCTION_RECORD r;
      r.code = c;
      r.operand = operand;
      r.flags = flags;
      r.reg = reg;
      r.sourceLine = 0;
      code.push_back(r);
    };
    if (i == 0 && p.osccal) put(IC_MOVWF, p.osccal, 0, p.osccal);
    // With a reset address of its own the program does not start through
    // page 0's jump to main().
    const int first_stub = i == 0 && BUILD_SETTINGS().reset_address != 0 ? 2 : 1;
    // At most the words of every stub and of a jump for each address-taken
    // entry come before a target.
    const uint32_t most = StubWordsOfImage(i) + uint32_t(loaded.size());
    std::vector<std::pair<uint16_t, uint16_t>> direct;  // (stub label, target label)
    for (int j = first_stub; j <= image.stubCount; ++j) {
      const ENTRY_STUB& stub = image.stubs[size_t(j)];
      if ((i != 0 || j != 1) && StubNeedless(i, stub, most)) {
        direct.emplace_back(stub.stubLabel, stub.targetLabel);
        continue;
      }
      labels.emplace_back(stub.stubLabel, uint16_t(code.size()));
      if (stub.farTarget) {
        // Page-select words the jump's label resolution sets for the target.
        if (CodegenHooks().page_count > 1) put(IC_BCF, kPa0Bit, 0, REG_STATUS);
        if (CodegenHooks().page_count > 2) put(IC_BCF, kPa1Bit, 0, REG_STATUS);
        put(IC_GOTO_LABEL_FAR, stub.targetLabel, IF_LABEL_OPERAND, 3);
        continue;
      }
      const int target_page = Image(stub.targetImage).page;
      if (stub.targetImage != i && target_page >= 0) {
        const int differs = target_page ^ image.page;
        if (differs & 2) put(target_page & 2 ? IC_BSF : IC_BCF, kPa1Bit, 0, REG_STATUS);
        if (differs & 1) put(target_page & 1 ? IC_BSF : IC_BCF, kPa0Bit, 0, REG_STATUS);
      }
      put(IC_GOTO_LABEL, stub.targetLabel, IF_LABEL_OPERAND, 3);
    }
    for (const uint16_t entry : HighAddressTakenEntries(i, uint32_t(code.size()), loaded)) {
      const uint16_t jump = NEW_LABEL();
      labels.emplace_back(jump, uint16_t(code.size()));
      image.addressLabels.emplace_back(entry, jump);
      put(IC_GOTO_LABEL, entry, IF_LABEL_OPERAND, 3);
    }
    if (code.empty()) {
      NameTargetsByStubLabels(image, direct);
      continue;
    }
    const uint32_t length = uint32_t(code.size());
    if (i == 0 && length + b > 254) throw Ecerror(kTooManyConstantStructures, "");
    const StubPlace place = PlaceOfStubs(i, length);
    if (place.segment == 0) throw Ecerror(kOutOfRom, NoRoomForStubs(image.page, length));
    const uint16_t s = place.segment;
    const uint32_t table_end = size_t(i) < p.tableEnd.size() ? p.tableEnd[size_t(i)] : 0;
    if (!place.behindCode && table_end + length > kLowHalf) throw Ecerror(kOutOfRom, "");
    const uint32_t e = uint32_t(Seg(s).start) + Seg(s).used, from = place.behindCode ? e : Seg(s).start;
    if (!place.behindCode) MoveCodeBehindStubs(image, s, length);
    for (uint32_t k = 0; k < length; ++k) image.words[from + k] = code[k];
    const uint32_t base = uint32_t(image.page) * kPageWords;
    for (const auto& [label, position] : labels)
      if (label != 0) ADD_IMAGE_LABEL(label, base + from + position);
    image.used = uint16_t(std::max<uint32_t>(image.used, e + length));
    image.stubWords = uint8_t(length);
    Seg(s).used = uint16_t(Seg(s).used + length);
    NameTargetsByStubLabels(image, direct);
  }
}

// Every placed function with code of its own gets a code block.
void ADD_PLACED_CODE_BLOCKS() {
  const uint16_t main = MAIN_FUNCTION();
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    const FUNCTION_RECORD& r = FUNCTION(f);
    if (!r.placed || r.kind == FK_INLINE || r.page_image == kNotPlacedImage) continue;
    const uint16_t start = FUNCTION_ENTRY_ADDRESS(r.entry_label);
    if (start == 0xFFFF) continue;
    uint16_t flags = 0;
    if (r.jumped_from) flags = uint16_t(0x4000 + (FUNCTION(r.jumped_from).symbol & 0x3FFF));
    if (r.kind == FK_ROOT && f != main) flags |= 0x2000;
    ADD_CODE_BLOCK(f, flags, start, int32_t(start) + r.code_size - 1);
  }
}

// The stub label a call from the function being generated takes to reach
// `target` in `image`: the page's stub for it, one requested already, or a
// new request.
uint16_t StubLabelOf(uint16_t target, uint8_t image_index, bool far) {
  PlacementState& p = P();
  const PAGE_IMAGE& image = Image(p.currentImage);
  const int existing = FIND_PAGE_STUB(p.currentImage, target);
  if (existing && image.stubs[size_t(existing)].stubLabel) return image.stubs[size_t(existing)].stubLabel;
  for (const STUB_REQUEST& r : p.stubRequests)
    if (r.targetLabel == target) return r.stubLabel;
  STUB_REQUEST request;
  request.targetLabel = target;
  request.stubLabel = NEW_LABEL();
  request.targetImage = image_index;
  request.farTarget = far;
  p.stubRequests.push_back(request);
  return request.stubLabel;
}

}  // namespace

void BEGIN_FUNCTION_CODE(uint16_t f, uint8_t image, uint32_t start) {
  PlacementState& p = P();
  p.currentImage = image;
  p.generatingPage = Image(image).page;
  p.generating = f;
  p.codeStart = start;
  p.stubRequests.clear();
  p.blocks.clear();
  RESET_EMISSION();
}

void COMMIT_FUNCTION_CODE(uint16_t f) {
  PlacementState& p = P();
  PAGE_IMAGE& image = Image(p.currentImage);
  const EMISSION_STATE& e = EMISSION();
  const uint32_t o = p.codeStart, n = e.count;
  const uint32_t base = uint32_t(image.page) * kPageWords;
  if (image.stubCount + p.stubRequests.size() > size_t(kMaxStubs)) OutOfRom(f, "  " + NameOf(f));
  FUNCTION(f).placed = 1;
  for (uint32_t k = image.used; k < o; ++k) image.words[k] = INSTRUCTION_RECORD{};
  for (uint32_t k = 1; k <= n; ++k) image.words[o + k - 1] = e.buffer[k];
  for (const STUB_REQUEST& r : p.stubRequests) {
    ENTRY_STUB& stub = image.stubs[++image.stubCount];
    stub.targetLabel = r.targetLabel;
    stub.stubLabel = r.stubLabel;
    stub.targetImage = r.targetImage;
    stub.farTarget = r.farTarget;
  }
  for (const auto& [label, position] : e.localLabels) ADD_IMAGE_LABEL(label, base + o + position - 1);
  image.used = uint16_t(std::max<uint32_t>(image.used, o + n));
  FUNCTION(f).page_image = p.currentImage;
  FUNCTION(f).code_size = uint16_t(n);
  if (AddressTaken(f)) {
    if (p.addressTaken.size() <= p.currentImage) p.addressTaken.resize(size_t(p.currentImage) + 1, 0);
    ++p.addressTaken[p.currentImage];
  }
  if (IsTable(f)) {
    if (p.tableEnd.size() <= p.currentImage) p.tableEnd.resize(size_t(p.currentImage) + 1, 0);
    p.tableEnd[p.currentImage] = std::max(p.tableEnd[p.currentImage], o + n);
  }
  for (const PendingBlock& b : p.blocks) ADD_CODE_BLOCK(b.callee, b.flags, b.start, b.end);
  p.blocks.clear();
}

int GENERATING_PAGE() { return P().generatingPage; }

void NOTE_JUMP_INTO(uint16_t callee) {
  if (CalledByJump(FUNCTION(callee))) FUNCTION(callee).jumped_from = P().generating;
}

uint16_t STUB_LABEL_FOR(uint16_t callee) {
  NOTE_JUMP_INTO(callee);
  return StubLabelOf(FUNCTION(callee).entry_label, FUNCTION(callee).page_image,
                     FUNCTION(callee).kind == FK_SEPARATE_ASM);
}

void ADD_EXPANSION_BLOCK(uint16_t callee, uint16_t start, uint16_t end) {
  const uint16_t caller = FUNCTION(P().generating).symbol;
  P().blocks.push_back({callee, uint16_t(0x8000 | (caller & 0x7FFF)), start, end});
}

CG_FUNCTION_FACTS CG_FACTS_OF_FUNCTION(uint16_t f) {
  const FUNCTION_RECORD& r = FUNCTION(f);
  CG_FUNCTION_FACTS facts;
  switch (r.kind) {
    case FK_INLINE: facts.kind = CG_FUNCTION_KIND::Inline; break;
    case FK_SEPARATE_ASM: facts.kind = CG_FUNCTION_KIND::Separate; break;
    case FK_CONST:
    case FK_CONST_BT: facts.kind = CG_FUNCTION_KIND::ConstTable; break;
    default: break;
  }
  facts.entryLabel = r.entry_label;
  facts.page = r.placed && r.page_image != kNotPlacedImage ? Image(r.page_image).page : -1;
  // A private table will share the page of its owner being generated.
  if (!r.placed && r.private_table && r.owner == int32_t(P().generating)) facts.page = P().generatingPage;
  facts.calledByJump = CalledByJump(r);
  facts.rtosTask = r.rtos_task != 0;
  facts.returnLabel = r.ret_at > 1 ? r.ret_at : 0;
  facts.returnsInW = r.returns_in_w && r.kind == FK_SEPARATE;
  return facts;
}

uint32_t PRIVATE_TABLES_SIZE(uint16_t function) {
  uint32_t size = 0;
  for (uint16_t t = 1; t <= FUNCTION_COUNT(); ++t)
    if (OwnedBy(t, function)) size += uint32_t(FUNCTION(t).prn) + 14;
  return size;
}

void ALLOCATE_ROM() {
  PlacementState& p = P();
  p = PlacementState{};
  RESET_SAVE_BYTE_USE();
  for (uint16_t s = 1; s <= SEGMENT_COUNT(); ++s) MAP_PAGE_IMAGE(Seg(s).page);
  // Scratch bytes and the save bytes: two (FSR's stand-in and W's keeper)
  // where pointers are 8 bits or the part has port E, the area has room for
  // both there; else one (FSR's mirror where FSR_MIRRORED). They end the
  // area, or start it where the end lies in banked RAM.
  const uint16_t scratch = SCRATCH_START();
  const int scratch_size = SCRATCH_SIZE();
  const uint16_t saves = SAVE_BYTE_COUNT();
  CodegenLinks& t = CodegenHooks();
  const uint16_t firstSave = SAVE_BYTES_LEAD_SCRATCH() ? scratch : uint16_t(scratch + scratch_size - saves);
  SET_SCRATCH_ADDRESSES(FIRST_SCRATCH_BYTE(), scratch_size <= 3 ? 2 : 4);
  t.save_byte1 = firstSave;
  t.save_byte2 = uint16_t(firstSave + saves - 1);
  p.osccal = OSCCAL_LOCATION_IF_NEEDED();
  p.tableEnd.assign(PAGE_IMAGES().size(), 0);
  p.addressTaken.assign(PAGE_IMAGES().size(), 0);

  const uint16_t main = MAIN_FUNCTION();
  p.currentImage = 0;
  Image(0).stubCount = 1;
  Image(0).stubs[1] = ENTRY_STUB{};
  Image(0).stubs[1].targetLabel = main ? FUNCTION(main).entry_label : 0;
  if (main) FUNCTION(main).kind = FK_MAIN;
  MarkReturnsInW();
  if (DEVICE_HAS_ERRATUM(7) && ROM_SIZE() > 0x807) CREATE_SEGMENT(0x800, 0x807);
  p.currentSegment = NEXT_SEGMENT_WITH_ROOM(1, 4);
  PLACE_PRIVATE_TABLES(-1);
  const uint32_t b = Image(0).used;
  if (!main) throw Ecerror(kNoMainFunction, "");
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    const FUNCTION_KIND kind = FUNCTION(f).kind;
    if (!FUNCTION(f).placed && (kind == FK_CONST_BT || kind == FK_ROOT)) PLACE_WITH_CALLEES(f);
  }
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (!FUNCTION(f).placed && FUNCTION(f).kind == FK_MAIN) PLACE_WITH_CALLEES(f);
  // What is left of the functions whose address is taken: those no call
  // reaches, placed for an address of their own.
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (!FUNCTION(f).placed && FUNCTION(f).kind == FK_SEPARATE && AddressTaken(f)) PLACE_WITH_CALLEES(f);
  Image(0).stubs[1].targetImage = FUNCTION(main).page_image;
  FINISH_PAGES(b);
  ADD_PLACED_CODE_BLOCKS();
}

std::string ROM_ALLOCATION_TEXT(bool long_format) {
  const int width = ROM_SIZE() < 32769 ? 4 : 6;
  std::string out = "\r\nROM Allocation:\r\n";
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    const uint16_t address = FUNCTION_ENTRY_ADDRESS(FUNCTION(f).entry_label);
    if (address == 0xFFFF) continue;
    std::string name = NameOf(f);
    std::string upper = name.substr(0, 6);
    for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper == "@CONST" && name.size() <= 10 && name.size() > 6) {
      const std::string digits = name.substr(6);
      if (digits.find_first_not_of("0123456789") == std::string::npos)
        name = SYMBOL_NAME_TEXT(uint16_t(std::stoul(digits)));
    }
    if (long_format) {
      if (name.size() < 60) name.resize(60, ' ');
      out += name + " ADDR   " + HexDigits(address, width) + "\r\n";
    } else {
      out += HexDigits(address, width) + "  " + name + "\r\n";
    }
  }
  return out;
}

void WRITE_ROM_ALLOCATION(std::ostream& out, bool long_format) { out << ROM_ALLOCATION_TEXT(long_format); }

namespace {

// The last temporary byte an operand reaches from its first one: code
// addresses a temporary's bytes from the first byte's address.
int LastTemporaryByte(const OPERAND_RECORD& o) {
  if (o.kind != OK_DYN || o.bit == MARK_BIT_ADDRESS) return o.value;
  if (o.bit == BIT_ADDRESS_MARK) return o.value + o.offset / 8;
  if ((o.bit >= 128 && o.bit <= 159) || o.type == TC_BIT) return o.value + o.offset;
  return o.value + o.offset + std::max<int>(1, CG_TYPE_SIZE(o.type)) - 1;
}

}  // namespace

uint64_t JOINED_TEMPORARIES(uint16_t function) {
  const FUNCTION_RECORD& f = FUNCTION(function);
  uint64_t joined = 0;
  for (uint32_t i = 0; i < f.prn; ++i) {
    const OP_RECORD& op = PROGRAM_OP(f.pr + i);
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (o->kind != OK_DYN) continue;
      const int last = std::min(LastTemporaryByte(*o), 64);
      for (int b = std::max<int>(o->value, 1); b < last; ++b) joined |= uint64_t(1) << (b - 1);
    }
  }
  return joined;
}

bool UNCALLED_FUNCTION_OF_LABEL(uint16_t label, std::string& name) {
  for (uint16_t f = FUNCTION_COUNT(); f >= 1; --f) {
    if (FUNCTION(f).entry_label != label) continue;
    if (!(ENTRY(FUNCTION(f).symbol).attributes & Attr(kAttrUGate))) return false;
    name = NameOf(f);
    return true;
  }
  return false;
}

bool CG_INLINE_BODY(uint16_t f, PR_TYPE& body) {
  if (f == 0 || f > FUNCTION_COUNT()) return false;
  body = OpsOf(f);
  body.pop_back();
  return true;
}

namespace {

// Adds to `counts` how often the function's operations name each variable;
// only those that name a temporary too when `beside_temporaries`.
void CountVariableUses(uint16_t function, bool beside_temporaries, std::map<uint16_t, uint32_t>& counts) {
  const FUNCTION_RECORD& f = FUNCTION(function);
  for (uint32_t i = 0; i < f.prn; ++i) {
    const OP_RECORD& op = PROGRAM_OP(f.pr + i);
    const std::initializer_list<const OPERAND_RECORD*> operands = {&op.operand1, &op.operand2, &op.operand3};
    if (op.op_code == OP_NOP) continue;
    if (beside_temporaries &&
        std::none_of(operands.begin(), operands.end(), [](const OPERAND_RECORD* o) { return o->kind == OK_DYN; }))
      continue;
    for (const OPERAND_RECORD* o : operands)
      if (o->kind == OK_VAR && o->value > 0 && o->value <= UINT16_MAX) ++counts[uint16_t(o->value)];
  }
}

// The bank of the RAM byte an operand names directly; -1 for a byte every
// bank shares, kNoByte for an operand that names none.
constexpr int kNoByte = -3;

int OperandBank(uint16_t function, const OPERAND_RECORD& o) {
  if (o.kind == OK_DYN) return BANK_OF_RAM_BYTE(CG_TEMP_ADDRESS(function, int(o.value)));
  if (o.kind != OK_VAR || o.value < kFirstEntry || o.value > SYMBOL_COUNT()) return kNoByte;
  const IDS_ENTRY& entry = ENTRY(uint16_t(o.value));
  if (entry.kind != kKindVar && entry.kind != kKindPara) return kNoByte;
  bool bit = false;
  const uint32_t location = SYMBOL_LOCATION(uint16_t(o.value), bit);
  return BANK_OF_RAM_BYTE(bit ? location / 8 : location);
}

std::vector<VariableUse> UsesOf(const std::map<uint16_t, uint32_t>& counts) {
  std::vector<VariableUse> uses;
  for (const auto& [symbol, count] : counts) uses.push_back({symbol, count});
  return uses;
}

}  // namespace

std::vector<VariableUse> VARIABLE_USES(uint16_t function) {
  std::map<uint16_t, uint32_t> counts;
  CountVariableUses(function, true, counts);
  return UsesOf(counts);
}

std::vector<BankStep> BANK_STEPS_OF_OPERATIONS(uint16_t function) {
  std::vector<BankStep> steps;
  auto add = [&steps](BankStep step) {
    const bool same = !steps.empty() && steps.back().kind == step.kind && steps.back().bank == step.bank &&
                      steps.back().symbol == step.symbol;
    if (!same) steps.push_back(step);
  };
  // A variable's byte is kept where every bank shares it too: a move may
  // take it into a bank.
  auto name = [&](const OPERAND_RECORD& o) {
    const int bank = OperandBank(function, o);
    const bool variable = o.kind == OK_VAR && bank != kNoByte;
    if (bank < 0 && !variable) return;
    add({BankStep::kByte, int16_t(bank), variable ? uint16_t(o.value) : uint16_t(0)});
  };
  // A load of FSR with an address inside a variable takes the bank bits to
  // the variable's bank.
  const PR_TYPE ops = OpsOf(function);
  const int32_t last = int32_t(ops.size()) - 2;
  const std::vector<uint16_t> fsr_loads = FSR_LOADED_VARIABLES(ops, 1, last);
  auto load_fsr = [&](int32_t i) {
    OPERAND_RECORD variable{};
    variable.kind = OK_VAR;
    variable.value = fsr_loads[size_t(i - 1)];
    if (variable.value != 0) name(variable);
  };
  for (int32_t i = 1; i <= last; ++i) {
    const OP_RECORD& op = ops[size_t(i)];
    if (op.op_code == OP_NOP) continue;
    // Code behind a label may be reached from anywhere; calls and returns
    // go in bank 0 and calls come back in it.
    if (op.label != 0) add({BankStep::kUnknown, 0, 0});
    load_fsr(i);
    const bool call = op.op_code == OP_FUNCTION || op.op_code == OP_MUL || op.op_code == OP_DIV ||
                      op.op_code == OP_MOD || op.operand1.kind == OK_FUNCT || op.operand2.kind == OK_FUNCT ||
                      op.operand3.kind == OK_FUNCT;
    name(op.operand2);
    name(op.operand3);
    if (call || op.op_code == OP_RETURN) add({BankStep::kByte, 0, 0});
    name(op.operand1);
    if (op.op_code == OP_GOTO) add({BankStep::kUnknown, 0, 0});
  }
  add({BankStep::kEnd, 0, 0});
  return steps;
}

uint32_t BANK_SELECTS_OF_STEPS(const std::vector<BankStep>& steps, const std::vector<int8_t>* banks) {
  constexpr int kUnknown = -2;
  uint32_t bank_bits = 0;
  while ((1 << bank_bits) < DEVICE_RAM_BANKS()) ++bank_bits;
  uint32_t selects = 0;
  int bank = 0;
  for (const BankStep& step : steps) {
    if (step.kind == BankStep::kUnknown || (step.kind == BankStep::kEnd && bank == kUnknown)) {
      bank = kUnknown;
      continue;
    }
    const int b = banks && step.symbol != 0 && step.symbol < banks->size() ? (*banks)[step.symbol] : step.bank;
    if (b == -1 || b == bank) continue;
    // Each bank bit that differs takes one bit set or clear.
    selects += bank == kUnknown ? bank_bits : uint32_t(__builtin_popcount(unsigned(bank ^ b)));
    bank = b;
  }
  return selects;
}

uint32_t BANK_SELECTS_OF_OPERATIONS(uint16_t function) {
  return BANK_SELECTS_OF_STEPS(BANK_STEPS_OF_OPERATIONS(function));
}

std::vector<VariableUse> PROGRAM_VARIABLE_USES() {
  std::map<uint16_t, uint32_t> counts;
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (FUNCTION(f).kind != FK_NOT_USED && FUNCTION(f).calls_main != 0) CountVariableUses(f, false, counts);
  return UsesOf(counts);
}

}  // namespace lusk
