/*
 * Assigns RAM addresses to variables, parameters and temporaries by marking them in a byte map,
 * where 0 is a free byte, 255 a full one and a value between them a byte with some bits taken. The
 * globals' pass comes first: it fills alloc_map from the device's map and saves the outcome as
 * globals_map. Each call for a function's locals starts again from that copy, so functions may
 * share addresses, and its level argument keeps it above the bytes of its callers. Every pass is
 * merged into final_map, which the later queries and moves work on. Re-entrant functions get frame
 * offsets instead of addresses, and overlays keep the number of their target entry until
 * RESOLVE_OVERLAY_LOCATIONS turns it into an address.
 */
#include "frontend/kx_ids_ram.h"

#include <algorithm>
#include <map>
#include <string>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"

namespace lusk {

namespace {

// Added to a byte or bit offset to mark a location as lying in the frame. ALLOCATE_FRAME_LOCALS
// builds the same mark for parameters as 128 << 16.
constexpr uint32_t kFrameBase = 0x800000;
constexpr uint32_t kRamBankBytes = 32;
// A scoped variable with one of these attributes is placed by the globals' pass, and IsLocalOf
// refuses it, so that it is not placed a second time with its function.
constexpr uint32_t kPlacedWithGlobals =
    Attr(kAttrStatic) | Attr(kAttrBank1) | Attr(kAttrBank2) | Attr(kAttrBank3);

RamAllocationState& R() { return RAM_ALLOCATION(); }

// Takes 32 bits because type codes are tested here as well as entry numbers, and a narrowed code
// could look like a valid entry.
bool IsSymbolEntry(uint32_t n) { return n >= kFirstEntry && n <= SYMBOL_COUNT(); }
bool HasAttribute(uint16_t e, SymbolAttribute a) { return (ENTRY(e).attributes & Attr(a)) != 0; }

// The maps are joined by OR, so a byte or bit taken in one pass stays taken in final_map whatever
// later passes leave free.
void MergeIntoFinal() {
  for (size_t a = 0; a < kRamMapBytes; ++a) R().final_map[a] |= R().alloc_map[a];
}

// Entries whose scope is an aka entry are moved to the scope the aka finally stands for. The
// placement passes compare scopes directly and would otherwise miss them.
void ResolveAliasScopes() {
  const uint16_t count = SYMBOL_COUNT();
  for (uint16_t e = kFirstEntry; e <= count; ++e) {
    const uint16_t scope = ENTRY(e).scope & 0x3FFF;
    if (!IsSymbolEntry(scope) || ENTRY(scope).kind != kKindAka) continue;
    uint32_t t = ENTRY(scope).type;
    // An aka may name another aka. The guard ends the walk after as many steps as there are
    // entries, so a chain that loops cannot hang it.
    for (int guard = 0; IsSymbolEntry(t) && ENTRY(uint16_t(t)).kind == kKindAka && guard < count; ++guard)
      t = ENTRY(uint16_t(t)).type;
    // The low 14 bits hold the scope's entry; the upper two are kept as they were. The symbol is
    // indexed again because its scope has changed.
    ENTRY(e).scope = uint16_t((t & 0x3FFF) | (ENTRY(e).scope & 0xC000));
    ReindexSymbol(e);
  }
}

// Turns each extern into an overlay of the unscoped variable with the same name; a name without
// such a variable raises an error.
void ResolveExterns() {
  const uint16_t count = SYMBOL_COUNT();
  for (uint16_t e = kFirstEntry; e <= count; ++e) {
    if (!HasAttribute(e, kAttrExtern)) continue;
    uint16_t found = 0;
    for (uint16_t o = kFirstEntry; o <= count && !found; ++o)
      if (o != e && ENTRY(o).name == ENTRY(e).name && ENTRY(o).kind == kKindVar && ENTRY(o).scope == 0 &&
          !HasAttribute(o, kAttrInvis))
        found = o;
    if (!found) throw Ecerror(kExternNotFound, SYMBOL_NAME_TEXT(e));
    // With kAttrAl set, the globals' pass skips the entry, and its location holds the number of
    // the found entry, not an address, until RESOLVE_OVERLAY_LOCATIONS runs.
    ENTRY(e).attributes = (ENTRY(e).attributes | Attr(kAttrAl)) & ~Attr(kAttrExtern);
    NOTE_ALIAS(e);
    SET_LOCATION(e, found);
  }
}

// What the first request without room asked for, in the error's words;
// empty while every request found room.
std::string& FirstNoRoom() {
  static std::string text;
  return text;
}

// The most bytes free together from `start` to the last RAM byte (bytes
// with a bit free, for a bit).
uint32_t LargestFreeRun(uint32_t start, bool bit) {
  uint32_t best = 0, run = 0;
  for (uint32_t a = start; a <= R().highest_ram && a < kRamMapBytes; ++a) {
    const bool free = bit ? R().alloc_map[a] != 255 : R().alloc_map[a] == 0;
    run = free ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

void NoteNoRoom(const std::string& what, uint32_t bytes, uint32_t start, bool bit) {
  // Later failures often follow from the first one, so only the first text is kept.
  if (!FirstNoRoom().empty()) return;
  if (bit) {
    FirstNoRoom() = what + ": 1 bit wanted, none free";
    return;
  }
  // With 10 bytes wanted and a longest run of 6, the text ends "at most 6 free together (4
  // short)". The std::min keeps the unsigned difference from wrapping when the run is longer than
  // the request.
  const uint32_t free = LargestFreeRun(start, false);
  FirstNoRoom() = what + ": " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " wanted, at most " +
                  std::to_string(free) + " free together (" + std::to_string(bytes - std::min(bytes, free)) +
                  " short)";
}

// The error of a failed allocation, with what its first request lacked.
[[noreturn]] void ThrowNotEnoughRam() {
  // The text is copied and cleared before the throw; left in place, it would stop NoteNoRoom from
  // recording the first failure of the next allocation.
  std::string detail = FirstNoRoom();
  FirstNoRoom().clear();
  if (SELECTS_BANK_WITH_MOVLB()) detail = MOVLB_BANK_LIMIT_TEXT("only bank 0 holds data (" + detail + ")");
  throw Ecerror(kNotEnoughRam, detail);
}

// A variable by name, a local's (or a parameter's) after its function's.
std::string VariableName(uint16_t e) {
  const IDS_ENTRY& entry = ENTRY(e);
  const uint16_t scope = entry.scope & 0x3FFF;
  const uint16_t owner = IsSymbolEntry(scope) ? scope : IsSymbolEntry(entry.parent) ? entry.parent : 0;
  return owner ? SYMBOL_NAME_TEXT(owner) + "." + SYMBOL_NAME_TEXT(e) : SYMBOL_NAME_TEXT(e);
}

// Places one variable from `start`; false when it found no room.
bool PlaceVariable(uint16_t e, uint32_t start, bool no_mark, uint16_t& skip) {
  // A one-bit variable gets a bit address (byte * 8 + bit), any other a byte address. On failure
  // the variable is flagged and given location 0, and the caller goes on, so the error is thrown
  // only after the remaining variables have been tried.
  bool full = false;
  uint32_t location;
  if (ENTRY(e).bits == 1) {
    location = ALLOCATE_BIT(start, R().highest_ram, full, no_mark);
  } else {
    location = ALLOCATE_BYTES(start, R().highest_ram, SYMBOL_BYTES(e), no_mark, full, skip);
  }
  if (full) {
    NoteNoRoom(VariableName(e), SYMBOL_BYTES(e), start, ENTRY(e).bits == 1);
    ENTRY(e).attributes |= Attr(kAttrNoRoom);
    SET_LOCATION(e, 0);
    return false;
  }
  SET_LOCATION(e, location);
  return true;
}

// The variables and parameters a function's locals pass places.
bool IsLocalOf(uint16_t e, uint16_t f, bool parameters_too) {
  // An entry belongs to f through its scope, or through its parent when the scope is 0. Overlays,
  // constants, variables of the globals' pass and reference parameters are left out, as they take
  // no room among the locals.
  const IDS_ENTRY& entry = ENTRY(e);
  const bool kind = entry.kind == kKindVar || (parameters_too && entry.kind == kKindPara);
  if (!kind) return false;
  if ((entry.scope & 0x3FFF) != f && !(entry.parent == f && entry.scope == 0)) return false;
  if (entry.attributes & (Attr(kAttrAll) | Attr(kAttrAl) | kPlacedWithGlobals | Attr(kAttrConst) | Attr(kAttrTypeM)))
    return false;
  return !(entry.kind == kKindPara && (entry.attributes & Attr(kAttrRefi)));
}

// Two declarations may refer to separate entries for the same type, so entries with equal name and
// size count as equal too.
bool ParameterTypesMatch(uint32_t a, uint32_t b) {
  if (a == b) return true;
  if (!IS_SYMBOL_INDEX(a) || !IS_SYMBOL_INDEX(b)) return false;
  return ENTRY(uint16_t(a)).name == ENTRY(uint16_t(b)).name && ENTRY(uint16_t(a)).bits == ENTRY(uint16_t(b)).bits;
}

// Walks the entries that follow both functions in step. The result is the distance from the
// function entry to the first parameter that differs, so the caller can add it to either function;
// 0 means that the parameters of i ended without a difference.
uint16_t CompareParameters(uint16_t i, uint16_t f) {
  for (uint16_t k = 1;; ++k) {
    const uint32_t a = uint32_t(i) + k, b = uint32_t(f) + k;
    if (a > SYMBOL_COUNT() || (ENTRY(a).kind != kKindPara && ENTRY(a).kind != kKindSubs)) return 0;
    if (b > SYMBOL_COUNT()) return k;
    const IDS_ENTRY &x = ENTRY(a), &y = ENTRY(b);
    if (!ParameterTypesMatch(x.type, y.type) || x.attributes != y.attributes || x.kind != y.kind ||
        x.entries != y.entries)
      return k;
  }
}

// Must run after f's parameters have their locations, since their entries are copied whole over
// those of the other declarations, which then name the same RAM.
void CheckDuplicateDefinitions(uint16_t f) {
  const uint16_t count = SYMBOL_COUNT();
  for (uint16_t i = kFirstEntry; i <= count; ++i) {
    if (i == f || ENTRY(i).kind != kKindProc || ENTRY(i).name != ENTRY(f).name || HasAttribute(i, kAttrOverLoad)) continue;
    if (const uint16_t k = CompareParameters(i, f))
      throw Ecerror(kFunctionDefinitionDiffers, TYPE_TEXT(uint32_t(f) + k) + " != " + TYPE_TEXT(uint32_t(i) + k));
    // The new kind also keeps this declaration from being compared again, and
    // MOVE_FUNCTION_VARIABLE finds it by that kind.
    ENTRY(i).kind = kKindProcDup;
    for (uint32_t k = 1; i + k <= count && f + k <= count; ++k) {
      const uint8_t kind = ENTRY(i + k).kind;
      if (kind != kKindPara && kind != kKindSubs) break;
      ENTRY(i + k) = ENTRY(f + k);
      EXTRA(i + k) = EXTRA(f + k);
      ReindexSymbol(uint16_t(i + k));
    }
  }
}

// The variables the globals' pass places, in declaration order.
std::vector<uint16_t> GlobalsToPlace() {
  std::vector<uint16_t> globals;
  const uint16_t count = SYMBOL_COUNT();
  for (uint16_t e = kFirstEntry; e <= count; ++e) {
    const IDS_ENTRY& entry = ENTRY(e);
    if (entry.kind != kKindVar || (entry.attributes & (Attr(kAttrAll) | Attr(kAttrAl)))) continue;
    // A scoped variable is taken here only if it is static or bound to a bank; the others wait for
    // their function's pass.
    if (entry.scope != 0 && !(entry.attributes & kPlacedWithGlobals)) continue;
    if (entry.attributes & (Attr(kAttrConst) | Attr(kAttrTypeM) | Attr(kAttrExtern))) continue;
    globals.push_back(e);
  }
  return globals;
}

// An array, or a structure of more bytes than a scalar, that no operation
// names directly: the code reaches it only through FSR, which brings the
// variable's bank with its address.
bool ReachedOnlyThroughFsr(uint16_t e, uint32_t uses) {
  return uses == 0 && ENTRY(e).bits != 1 && (HasAttribute(e, kAttrArray) || SYMBOL_BYTES(e) > 4);
}

// Sorts `globals` by uses, the most named first, and returns those reached
// only through FSR taken out of them, in declaration order. Variables bound
// to a bank keep their start.
std::vector<uint16_t> OrderGlobalsByUse(std::vector<uint16_t>& globals, const std::vector<VariableUse>& uses) {
  std::map<uint16_t, uint32_t> counts;
  for (const VariableUse& use : uses) counts[use.symbol] += use.count;
  std::vector<uint16_t> blocks, scalars;
  for (const uint16_t e : globals) {
    // Masking out kAttrStatic leaves the bank attributes. A variable with one of those stays among
    // the scalars, because a block is placed from the top and would lose its bank.
    const bool free = (ENTRY(e).attributes & kPlacedWithGlobals & ~Attr(kAttrStatic)) == 0;
    (free && ReachedOnlyThroughFsr(e, counts[e]) ? blocks : scalars).push_back(e);
  }
  // The stable sort keeps declaration order among variables named equally often, so the layout is
  // the same from run to run.
  std::stable_sort(scalars.begin(), scalars.end(), [&counts](uint16_t a, uint16_t b) { return counts[a] > counts[b]; });
  globals = scalars;
  return blocks;
}

// Places a variable of several bytes in the highest free run below `top`
// that holds it (the locals' start stays below it); false when none does.
bool PlaceFromTopBelow(uint16_t e, int32_t top) {
  const int32_t length = int32_t(SYMBOL_BYTES(e));
  RamMap& map = R().alloc_map;
  // With top 127 and 10 bytes the first try is 118 to 127, then 117 to 126, and so on. A variable
  // longer than top + 1 makes `first` negative at once, and nothing is placed.
  for (int32_t first = top - length + 1; length > 0 && first >= 0; --first) {
    if (!std::all_of(&map[size_t(first)], &map[size_t(first + length)], [](uint8_t b) { return b == 0; })) continue;
    // The bytes are marked without raising global_mark. That is what lets the locals start below
    // the block.
    std::fill(&map[size_t(first)], &map[size_t(first + length)], uint8_t(255));
    SET_LOCATION(e, uint32_t(first));
    return true;
  }
  return false;
}

// The last address of the first four banks: the way back to bank 0 from a
// bank above them clears a third FSR bank bit.
constexpr int32_t kLastOfFourBanks = 4 * int32_t(kRamBankBytes) - 1;

// Places a block from the top of RAM down, within the first four banks
// where it fits there.
bool PlaceFromTop(uint16_t e) {
  // The second search runs only on parts with RAM above the fourth bank, and starts at the highest
  // byte there.
  const int32_t highest = int32_t(R().highest_ram);
  return PlaceFromTopBelow(e, std::min(highest, kLastOfFourBanks)) ||
         (highest > kLastOfFourBanks && PlaceFromTopBelow(e, highest));
}

// Marks the first `count` free bytes from `start` taken and returns them.
std::vector<uint32_t> KeepFreeBytes(uint32_t start, uint32_t count) {
  // The bytes need not be adjacent, as taken ones are passed over. The caller has to free exactly
  // the returned addresses again.
  std::vector<uint32_t> kept;
  for (uint32_t a = start; a <= R().highest_ram && a < kRamMapBytes && kept.size() < count; ++a)
    if (R().alloc_map[a] == 0) {
      R().alloc_map[a] = 255;
      kept.push_back(a);
    }
  return kept;
}

// Frame offsets of a re-entrant function.
struct RamFrame {
  // The last frame offset in use; -1 is an empty frame.
  int32_t last = -1;
  int32_t bit_byte = -1;
  int bits_taken = 0;

  uint32_t Bit() {
    // Up to eight bits share one frame byte, even when other variables are placed between them; a
    // new byte is opened after `last` when there is none or it is full.
    if (bit_byte == -1 || bits_taken == 8) {
      bit_byte = ++last;
      bits_taken = 0;
    }
    return kFrameBase + uint32_t(bit_byte) * 8 + uint32_t(bits_taken++);
  }
  uint32_t Bytes(uint32_t n) {
    // Values of several bytes start at an even offset. After a single byte at offset 0, a two-byte
    // value goes to 2 and 3, leaving 1 unused; in an empty frame `last` is -1 and it starts at 0.
    const int32_t next = last + ((n > 1 && last % 2 == 0) ? 2 : 1);
    last = next + int32_t(n) - 1;
    return kFrameBase + uint32_t(next);
  }
};

// A stretch of RAM addresses, first and last.
struct RamRegion {
  uint32_t first = 0;
  uint32_t last = 0;
};

// Where a function's temporaries are tried first on a part with several
// banks: the bytes every bank shares (no bank select reaches them), then
// the banks whose variables the function's code works on, the busiest
// first. Any free byte serves a temporary no call finds holding a value:
// no function's locals lie in the gaps below the locals' start.
std::vector<RamRegion> TemporaryRegions(const std::vector<VariableUse>& uses) {
  const int banks = DEVICE_RAM_BANKS();
  // An empty list makes the caller keep all the temporaries behind the locals.
  if (banks <= 1) return {};
  std::vector<uint64_t> weight(size_t(banks), 0);
  for (const VariableUse& use : uses) {
    // The location of an overlay may still be an entry number here, which says nothing about a
    // bank.
    if (!IsSymbolEntry(use.symbol) || HasAttribute(use.symbol, kAttrAl)) continue;
    bool bit = false;
    const uint32_t location = SYMBOL_LOCATION(use.symbol, bit);
    const int bank = BANK_OF_RAM_BYTE(bit ? location / 8 : location);
    // Bytes shared by all banks give bank -1 and add no weight, since they need no bank select.
    if (bank >= 0 && size_t(bank) < weight.size()) weight[size_t(bank)] += use.count;
  }
  std::vector<uint32_t> order;
  for (uint32_t b = 0; b < weight.size(); ++b)
    if (weight[b] > 0) order.push_back(b);
  // Of banks with equal weight the lower one comes first.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return weight[a] > weight[b]; });
  std::vector<RamRegion> regions{{0, BANKED_RAM_START() - 1u}};
  // If BANKED_RAM_START() is 12, bank 1 gives the region 44 to 63: its first 12 addresses are the
  // shared bytes again.
  for (uint32_t b : order) regions.push_back({b * kRamBankBytes + BANKED_RAM_START(), b * kRamBankBytes + kRamBankBytes - 1});
  return regions;
}

// Places `length` bytes together in the first region that holds them; 0
// when none does.
uint16_t PlaceInRegions(const std::vector<RamRegion>& regions, uint16_t length) {
  for (const RamRegion& region : regions) {
    if (region.first > R().highest_ram) continue;
    bool full = false;
    // The count of passed-over bytes is dropped: a temporary placed in a region does not move the
    // start of the callees' locals.
    uint16_t skip = 0;
    const uint16_t run =
        ALLOCATE_BYTES(region.first, std::min<uint32_t>(region.last, R().highest_ram), length, false, full, skip);
    if (!full) return run;
  }
  return 0;
}

}  // namespace

RamAllocationState& RAM_ALLOCATION() {
  static RamAllocationState state;
  return state;
}

RamAllocationLinks& RamAllocationHooks() {
  static RamAllocationLinks links;
  return links;
}

void ResetRamAllocationLinks() { RamAllocationHooks() = RamAllocationLinks(); }

namespace {

std::map<uint8_t, std::vector<RamSpaceRange>>& SpaceRanges() {
  static std::map<uint8_t, std::vector<RamSpaceRange>> ranges;
  return ranges;
}

}  // namespace

// Reads the ranges of a space once and then returns the kept copy, whose `used` counts
// ALLOCATE_FUNCTION_LOCALS updates from function to function. The pointer holds until
// FORGET_SPACE_RANGES; an unknown space gives nullptr.
std::vector<RamSpaceRange>* SPACE_RANGES(uint8_t space) {
  auto& all = SpaceRanges();
  auto found = all.find(space);
  if (found != all.end()) return &found->second;
  ADDRESSMOD_RECORD record;
  if (!GET_ADDRESSMOD_RECORD(space, record)) return nullptr;
  std::vector<RamSpaceRange>& ranges = all[space];
  for (uint8_t k = 0; k < record.range_count && k < record.ranges.size(); ++k)
    ranges.push_back({record.ranges[k].start, record.ranges[k].size, uint16_t(record.ranges[k].used)});
  return &ranges;
}

// Also drops the `used` counts, so the next request reads them afresh from the address space's
// record.
void FORGET_SPACE_RANGES() { SpaceRanges().clear(); }

void CLEAR_FINAL_RAM_MAP() { R().final_map.fill(0); }

// Takes the lowest clear bit of the first byte that is not full, so bits fill up a started byte
// first. If byte 20 holds 0x07, bit 3 is taken, the byte becomes 0x0F and the result is 20 * 8 + 3
// = 163.
uint32_t ALLOCATE_BIT(uint32_t start, uint32_t end, bool& full, bool no_mark) {
  full = false;
  uint32_t a = start;
  while (a <= end && a < kRamMapBytes && R().alloc_map[a] == 255) ++a;
  if (a > end || a >= kRamMapBytes) {
    full = true;
    return 0;
  }
  uint8_t& byte = R().alloc_map[a];
  int c = 0;
  while (byte & (1 << c)) ++c;
  byte = uint8_t(byte | (1 << c));
  if (!no_mark) R().global_mark = std::max<uint16_t>(R().global_mark, uint16_t(a));
  return a * 8 + uint32_t(c);
}

// First fit over wholly free bytes; a byte with even one bit taken ends a run. `skip` is raised to
// the number of free bytes passed over because their run was too short, and is never lowered, so
// one variable can gather the maximum over several calls.
uint16_t ALLOCATE_BYTES(uint32_t start, uint32_t end, uint32_t length, bool no_mark, bool& full, uint16_t& skip) {
  full = false;
  // An empty request succeeds with address 0 and marks nothing.
  if (length == 0) return 0;
  end = std::min<uint32_t>(end, kRamMapBytes - 1);
  uint16_t abandoned = 0;
  uint32_t j = start;
  bool found = false;
  for (; j <= end; ++j) {
    uint32_t run = 0;
    while (run < length && j + run <= end && R().alloc_map[j + run] == 0) ++run;
    if (run == length) {
      found = true;
      break;
    }
    // The search moves on by one byte, so each free byte of a short gap counts once: for 4 bytes,
    // a gap at 10 to 12 adds 3.
    if (run > 0) ++abandoned;
  }
  skip = std::max(skip, abandoned);
  if (!found) {
    full = true;
    return 0;
  }
  for (uint32_t a = j; a < j + length; ++a) R().alloc_map[a] = 255;
  // global_mark is the highest byte handed out by marking calls; the globals' pass derives the
  // start of the locals from it.
  if (!no_mark) R().global_mark = std::max<uint16_t>(R().global_mark, uint16_t(j + length - 1));
  return uint16_t(j);
}

void PLACE_IMPORTED_RAM_SECTIONS(bool absolute) { RamAllocationHooks().place_imported_sections(absolute, R().alloc_map); }

// Places the save area, the reserved bytes, the globals and then the large blocks, in that order,
// so the first get the lowest addresses. Returns the start of the save area, or 128 when no save
// bytes are asked for.
uint16_t ALLOCATE_GLOBAL_VARIABLES(uint16_t save_bytes, uint16_t reserve_bytes, const std::vector<VariableUse>* uses,
                                   LocalsZone locals) {
  // Both steps come before GlobalsToPlace, which relies on final scopes and on externs having
  // become overlays.
  ResolveAliasScopes();
  ResolveExterns();
  RamAllocationState& r = R();
  r.interrupt_area_size = 0;
  // The worst-case map starts empty at every link, not with the last one's.
  CLEAR_FINAL_RAM_MAP();
  COPY_RAM_MAP(r.alloc_map);
  r.highest_ram = 0;
  for (uint32_t a = kRamMapBytes; a-- > 0;)
    if (r.alloc_map[a] != 255) {
      r.highest_ram = uint16_t(a);
      break;
    }
  // Marked only after highest_ram is known, so scratch bytes at the top of RAM do not lower that
  // limit.
  for (uint32_t a = SCRATCH_START(); a < uint32_t(SCRATCH_START()) + SCRATCH_SIZE() && a < kRamMapBytes; ++a)
    r.alloc_map[a] = 255;
  // Called while nothing is placed yet, so that the variables keep clear of whatever it marks in
  // the map.
  PLACE_IMPORTED_RAM_SECTIONS(true);
  r.global_mark = 0;
  // Sets the lowest value the mark can have, the first of three free bytes in a row; placements
  // only raise it.
  for (uint32_t a = 0; a + 2 < kRamMapBytes; ++a)
    if (!r.alloc_map[a] && !r.alloc_map[a + 1] && !r.alloc_map[a + 2]) {
      r.global_mark = uint16_t(a);
      break;
    }
  bool failed = false, full = false;
  uint16_t skip = 0, result = 128;
  if (save_bytes) {
    result = ALLOCATE_BYTES(0, r.highest_ram, save_bytes, false, full, skip);
    // Failures are gathered and thrown at the end, after the maps are stored.
    failed |= full;
    r.interrupt_area_start = result;
    r.interrupt_area_size = save_bytes;
  }
  if (reserve_bytes) {
    ALLOCATE_BYTES(0, r.highest_ram, reserve_bytes, false, full, skip);
    failed |= full;
  }
  std::vector<uint16_t> globals = GlobalsToPlace();
  std::vector<uint16_t> blocks;
  // Where the program reaches bank 0 alone (5-bit pointers) no order
  // saves a bank select.
  const bool banked = uses != nullptr && r.highest_ram >= kRamBankBytes;
  if (banked) blocks = OrderGlobalsByUse(globals, *uses);
  // These bytes are marked taken only while the globals are placed, which keeps part of the chosen
  // bank for the locals.
  const std::vector<uint32_t> zone = banked ? KeepFreeBytes(locals.bank * kRamBankBytes + BANKED_RAM_START(), locals.bytes) : std::vector<uint32_t>{};
  for (const uint16_t e : globals) {
    // Variables bound to bank 1 are searched from address 48 and do not raise the mark; otherwise
    // the locals would have to start above them.
    const bool bank1 = HasAttribute(e, kAttrBank1);
    failed |= !PlaceVariable(e, bank1 ? 48 : 0, bank1, skip);
  }
  for (const uint16_t e : blocks)
    if (!PlaceFromTop(e)) failed |= !PlaceVariable(e, 0, true, skip);
  for (const uint32_t a : zone) r.alloc_map[a] = 0;
  // The locals start at globals_end + 1. With a zone that begins at 44, globals_end is 43 and they
  // start at 44; globals lying higher up are still marked in the map and are passed over.
  r.globals_end = zone.empty() ? r.global_mark : uint16_t(zone.front() - 1);
  r.globals_map = r.alloc_map;
  MergeIntoFinal();
  if (failed) ThrowNotEnoughRam();
  FirstNoRoom().clear();
  return result;
}

// Takes `level` bytes for the callers, then places parameters and locals, then the temporaries,
// whose addresses go to `slots`. `shift` returns the free bytes passed over, which the callees'
// start has to allow for. Needs the maps left by ALLOCATE_GLOBAL_VARIABLES.
uint16_t ALLOCATE_FUNCTION_LOCALS(uint16_t f, uint16_t level, uint8_t space, uint16_t& shift,
                                  std::array<uint16_t, 64>& slots, uint16_t temporaries, uint64_t joined,
                                  const TemporaryPlacement* placement) {
  RamAllocationState& r = R();
  shift = 0;
  r.alloc_map = r.globals_map;
  uint32_t start = uint32_t(r.globals_end) + 1;
  std::vector<RamSpaceRange>* ranges = space ? SPACE_RANGES(space) : nullptr;
  RamMap kept{};
  if (ranges) {
    // In an address space the level is not the caller's figure but the number of bytes that
    // earlier functions took in its ranges.
    level = 0;
    kept = r.alloc_map;
    start = 1;
    // Everything is closed first and only the ranges are opened, so no search can leave the space.
    // The ordinary map comes back from `kept` at the end.
    r.alloc_map.fill(255);
    for (RamSpaceRange& range : *ranges) {
      level = uint16_t(level + range.used);
      for (uint32_t a = range.start; a < range.start + range.size && a < kRamMapBytes; ++a) r.alloc_map[a] = 0;
    }
  }
  bool failed = false, full = false;
  uint16_t private_skip = 0;
  const std::string function = SYMBOL_NAME_TEXT(f);
  // The bytes are taken one at a time so that globals between them are passed over. From 20 with
  // level 3 and byte 21 taken, they are 20, 22 and 23, and the locals start at 24.
  for (uint16_t k = 0; k < level && !failed; ++k) {
    const uint16_t a = ALLOCATE_BYTES(start, r.highest_ram, 1, false, full, private_skip);
    if (full) NoteNoRoom("the locals of " + function + " above its callers'", uint32_t(level - k), start, false);
    failed |= full;
    if (!full && k + 1 == level) start = uint32_t(a) + 1;
  }
  if (!failed) {
    const uint16_t count = SYMBOL_COUNT();
    for (uint16_t e = kFirstEntry; e <= count; ++e)
      if (IsLocalOf(e, f, true)) failed |= !PlaceVariable(e, start, false, shift);
  }
  // Further temporaries than `slots` has elements get no address here.
  const uint16_t n = std::min<uint16_t>(temporaries, uint16_t(slots.size()));
  // The first temporaries, which a call may find holding values, follow the
  // locals where the callees' levels leave them room; the others may move.
  const std::vector<RamRegion> regions =
      ranges || placement == nullptr ? std::vector<RamRegion>{} : TemporaryRegions(placement->uses);
  // Counts the temporaries that stay behind the locals. Bit i of `joined` ties slot i to slot i +
  // 1, so a group is not cut: with 2 kept and bit 1 set, 3 are held.
  uint16_t held = regions.empty() ? n : std::min(n, placement->kept);
  while (held > 0 && held < n && (joined >> (held - 1)) & 1) ++held;
  uint16_t k = 0;
  if (held < n && EXTRA_SCRATCH_NEEDED()) {
    // The callees' locals start where a run of all the temporaries behind
    // the locals would leave them, as when none moves.
    const RamMap before = r.alloc_map;
    // A trial for the sake of `shift` alone: the map is put back, the mark is left as it was, and
    // lack of room is no error.
    ALLOCATE_BYTES(start, r.highest_ram, n, true, full, shift);
    r.alloc_map = before;
    full = false;
  }
  if (held && EXTRA_SCRATCH_NEEDED()) {
    // The held temporaries are taken as a single run, so their slots have consecutive addresses.
    const uint16_t run = ALLOCATE_BYTES(start, r.highest_ram, held, false, full, shift);
    if (full) NoteNoRoom("the temporaries of " + function, held, start, false);
    failed |= full;
    for (; k < held; ++k) slots[k] = full ? 0 : uint16_t(run + k);
  }
  // One temporary at a time: the bytes of a wide one stay together. The
  // free bytes a held one passes over count in the shift, so that the
  // callees' locals start above it.
  while (k < n) {
    uint16_t length = 1;
    while (k + length < n && (joined >> (k + length - 1)) & 1) ++length;
    uint16_t skip = 0;
    // Only temporaries past the held ones may go to the regions; 0 means that no region had room,
    // and the search behind the locals follows.
    uint16_t run = k >= held ? PlaceInRegions(regions, length) : 0;
    full = false;
    if (run == 0) run = ALLOCATE_BYTES(start, r.highest_ram, length, false, full, k < held ? shift : skip);
    if (full) NoteNoRoom(function + ".@SCRATCH" + std::to_string(k + 1), length, start, false);
    failed |= full;
    for (uint16_t b = 0; b < length; ++b, ++k) slots[k] = full ? 0 : uint16_t(run + b);
  }
  MergeIntoFinal();
  if (failed) ThrowNotEnoughRam();
  FirstNoRoom().clear();
  // Comes after the placement because it copies the parameters' locations to the other
  // declarations.
  CheckDuplicateDefinitions(f);
  if (ranges) {
    for (RamSpaceRange& range : *ranges) {
      uint16_t used = 0;
      // The bytes taken for the level are marked as well, so the count covers the earlier
      // functions and this one, and becomes the next one's level.
      for (uint32_t a = range.start; a < range.start + range.size && a < kRamMapBytes; ++a) used += r.alloc_map[a] != 0;
      range.used = used;
    }
    r.alloc_map = kept;
  }
  return 0;
}

// Gives parameters negative frame offsets, and locals and temporaries offsets from 0 upwards. No
// byte of the RAM map is used.
uint16_t ALLOCATE_FRAME_LOCALS(uint16_t f, uint16_t& frame_size, std::array<uint16_t, 64>& slots,
                               uint16_t temporaries) {
  frame_size = 0;
  RamFrame frame;
  const uint16_t count = SYMBOL_COUNT();
  // The parameters follow the function's entry; their distance counts
  // bytes, a multi-byte parameter after an odd total starting one further.
  uint32_t total = 0;
  for (uint32_t e = uint32_t(f) + 1; e <= count; ++e) {
    const uint8_t kind = ENTRY(e).kind;
    if (kind != kKindPara && kind != kKindSubs) break;
    if (kind == kKindSubs) continue;
    const uint32_t bytes = (ENTRY(e).bits + 7u) / 8u;
    if (bytes > 1 && total % 2) ++total;
    total += bytes;
  }
  // The parameters are measured before any is placed because the first one lies furthest away. One
  // byte followed by a two-byte value makes 1, evened to 2, plus 2 = 4, so s starts at 10.
  uint32_t s = total + total % 2 + 6;
  for (uint32_t e = uint32_t(f) + 1; e <= count; ++e) {
    const uint8_t kind = ENTRY(e).kind;
    if (kind != kKindPara && kind != kKindSubs) break;
    if (kind == kKindSubs) continue;
    // The low 16 bits hold the negated distance: s = 10 gives 0x80FFF6.
    SET_LOCATION(uint16_t(e), (uint32_t(128) << 16) | uint16_t(-int32_t(s)));
    uint32_t c = (ENTRY(e).bits + 7u) / 8u;
    if (s % 2 && c > 1) ++c;
    s += c;
  }
  for (uint16_t e = kFirstEntry; e <= count; ++e)
    if (IsLocalOf(e, f, false)) SET_LOCATION(e, ENTRY(e).bits == 1 ? frame.Bit() : frame.Bytes(SYMBOL_BYTES(e)));
  // With 20 temporaries, slots 1 to 3 get a frame byte each; slot 0 is not written here.
  if (temporaries > 17)
    for (uint16_t k = 1; k < uint16_t(temporaries - 16) && k < slots.size(); ++k) slots[k] = uint16_t(frame.Bytes(1));
  CheckDuplicateDefinitions(f);
  // Makes the frame size even: a last offset of 4 becomes 5, and the size 6. An empty frame keeps
  // -1 and has size 0.
  if (frame.last % 2 == 0) ++frame.last;
  frame_size = uint16_t(frame.last + 1);
  return 0;
}

// Run this once, after the targets are placed: afterwards `location` holds an address, and a
// second run could take a small one for an entry number.
void RESOLVE_OVERLAY_LOCATIONS() {
  uint16_t name = FIND_ID(false, "_RETURN_");
  uint16_t e = name ? FIND_TAG_IN_SCOPE(name, true) : 0;
  if (!e && (name = FIND_ID(false, "_return_"))) e = FIND_TAG_IN_SCOPE(name, true);
  if (e) {
    SET_LOCATION(e, uint32_t(FIRST_SCRATCH_BYTE()) + 1);
    // Replaces all the attributes, kAttrAl among them, so the loop below leaves this entry alone.
    ENTRY(e).attributes = Attr(kAttrAll);
  }
  const uint16_t count = SYMBOL_COUNT();
  for (uint16_t n = kFirstEntry; n <= count; ++n) {
    if (!HasAttribute(n, kAttrAl)) continue;
    const uint16_t t = ENTRY(n).location;
    if (t > count) continue;
    const uint32_t o = EXTRA(n).location_high;
    const bool bit = ENTRY(n).bits == 1, target_bit = ENTRY(t).bits == 1;
    // location_high is the offset within the target, in bits for a bit variable. Bit 3 of a byte
    // variable at 0x20 becomes 0x20 * 8 + 3 = 0x103; if the target is a bit itself, its location
    // is already a bit address.
    SET_LOCATION(n, bit && !target_bit ? uint32_t(ENTRY(t).location) * 8 + o : ENTRY(t).location + o);
  }
}

uint16_t HIGHEST_FREE_RAM() {
  RamMap initial{};
  COPY_INITIAL_RAM_MAP(initial);
  for (uint32_t a = kRamMapBytes; a-- > 0;)
    if (initial[a] == 0) return uint16_t(a);
  return 0;
}

// Finds the highest byte that is full in the initial map but not in the current one; 0 when there
// is none.
uint16_t HIGHEST_ALLOCATED_RAM() {
  RamMap initial{}, current{};
  COPY_INITIAL_RAM_MAP(initial);
  COPY_RAM_MAP(current);
  for (uint32_t a = kRamMapBytes; a-- > 0;)
    if (initial[a] == 255 && current[a] != 255) return uint16_t(a);
  return 0;
}

// Only bytes that are wholly free count; one with a single bit taken does not.
void RAM_USAGE_COUNTS(uint16_t& globals_free, uint16_t& final_free, uint16_t& device_free) {
  RamMap current{};
  COPY_RAM_MAP(current);
  globals_free = uint16_t(std::count(R().globals_map.begin(), R().globals_map.end(), 0));
  final_free = uint16_t(std::count(R().final_map.begin(), R().final_map.end(), 0));
  device_free = uint16_t(RAM_BYTES_RESERVED() + std::count(current.begin(), current.end(), 0));
}

// -1 stands for an address that needs no bank: a shared byte, a part with one bank, or an address
// outside the map.
int BANK_OF_RAM_BYTE(uint32_t address) {
  if (DEVICE_RAM_BANKS() <= 1 || address >= kRamMapBytes || address % kRamBankBytes < BANKED_RAM_START()) return -1;
  return int(address / kRamBankBytes);
}

void SET_SYMBOL_LOCATION(uint16_t entry, uint32_t address) { SET_LOCATION(entry, address); }

std::vector<uint16_t> MOVABLE_GLOBALS() {
  std::vector<uint16_t> movable;
  if (DEVICE_RAM_BANKS() <= 1) return movable;
  for (const uint16_t e : GlobalsToPlace()) {
    const bool bound = (ENTRY(e).attributes & kPlacedWithGlobals & ~Attr(kAttrStatic)) != 0;
    const uint32_t bytes = SYMBOL_BYTES(e);
    // Left out are variables bound to a bank or without room, single bits, and any that are empty
    // or longer than a whole bank.
    if (bound || HasAttribute(e, kAttrNoRoom) || ENTRY(e).bits == 1 || bytes == 0 || bytes > kRamBankBytes) continue;
    movable.push_back(e);
  }
  return movable;
}

// A negative bank searches the shared bytes. Without a predicate a byte must be free in final_map,
// which means that no merged pass uses it. If 44 to 46 are the first free bytes and the length is
// 3, the run is complete at 46 and the result is 44; -1 means no run.
int32_t FREE_RAM_RUN_IN_BANK(int bank, uint32_t length, const std::function<bool(uint32_t)>& free) {
  const uint32_t first = bank < 0 ? 0 : uint32_t(bank) * kRamBankBytes + BANKED_RAM_START();
  const uint32_t last = bank < 0 ? BANKED_RAM_START() - 1u : (uint32_t(bank) + 1) * kRamBankBytes - 1;
  uint32_t run = 0;
  for (uint32_t a = first; a <= last && a <= R().highest_ram && a < kRamMapBytes; ++a) {
    run = (free ? free(a) : R().final_map[a] == 0) ? run + 1 : 0;
    if (run == length) return int32_t(a + 1 - length);
  }
  return -1;
}

// Uses the same test as ALLOCATE_FUNCTION_LOCALS, so the list matches what that pass places.
std::vector<uint16_t> FUNCTION_RAM_VARIABLES(uint16_t function) {
  std::vector<uint16_t> variables;
  for (uint16_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e)
    if (IsLocalOf(e, function, true)) variables.push_back(e);
  return variables;
}

void MOVE_FUNCTION_VARIABLE(uint16_t function, uint16_t e, uint32_t address) {
  SET_LOCATION(e, address);
  // The old bytes stay marked, because another function's locals may share them. The caller must
  // pass a range that lies inside the map.
  std::fill(R().final_map.begin() + address, R().final_map.begin() + address + SYMBOL_BYTES(e), uint8_t(255));
  if (ENTRY(e).kind != kKindPara || e <= function) return;
  // The entries of the function's other declarations took its parameters'
  // places when they were placed.
  const uint16_t k = uint16_t(e - function);
  for (uint16_t i = kFirstEntry; i + k <= SYMBOL_COUNT(); ++i)
    if (ENTRY(i).kind == kKindProcDup && ENTRY(i).name == ENTRY(function).name && ENTRY(i + k).kind == kKindPara)
      SET_LOCATION(uint16_t(i + k), address);
}

void MOVE_GLOBAL(uint16_t e, uint32_t address) {
  const uint32_t from = ENTRY(e).location, bytes = SYMBOL_BYTES(e);
  for (RamMap* map : {&R().final_map, &R().globals_map}) {
    // A global does not share its bytes with locals, so the old ones can be freed. They are
    // cleared before the new ones are marked, as the ranges may overlap: moving 4 bytes from 50 to
    // 52 frees 50 and 51 and leaves 52 to 55 taken.
    std::fill(map->begin() + from, map->begin() + from + bytes, uint8_t(0));
    std::fill(map->begin() + address, map->begin() + address + bytes, uint8_t(255));
  }
  SET_LOCATION(e, address);
}

}  // namespace lusk
