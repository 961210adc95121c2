/*
 * Holds the compiler's symbols in parallel arrays addressed by one entry number, and answers
 * questions about their names, scopes, sizes and types. ADD_SYMBOL appends entries after the
 * current count, while entries that a declaration still needs in passing wait at the far end of
 * the arrays until the outermost declaration closes and they are committed. Type codes and entry
 * numbers share one number range, so a type field either holds a basic type below 32 or names
 * another entry, and the type queries follow such chains. Name searches go through an index that
 * has to be updated when an entry's scope changes. INIT_SYMBOL_TABLE must run before symbols are
 * added.
 */
#include "frontend/kx_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <numeric>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids_index.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"

namespace lusk {

// The same vector as T().ids. Growing it may reallocate, so a reference to an entry must not be
// kept across ADD_SYMBOL, ADD_TEMPORARY_ENTRY or COMMIT_TEMPORARY_ENTRIES.
std::vector<IDS_ENTRY> symbol_entries;

namespace {

constexpr size_t kGrowth = 2000;

// A symbol whose type is a tag not declared yet. ADD_SYMBOL fills in the symbol's type when a tag
// of that name arrives, then sets the name to 0xFFFE so that the record cannot match again.
struct ForwardRef {
  uint16_t entry;
  uint16_t name;
};

// The arrays ids, extra and positions have equal length and describe the same symbol at the same
// number; Resize keeps them in step.
struct SymbolTable {
  std::vector<IDS_ENTRY>& ids = symbol_entries;
  std::vector<IDS_EXTRA_ENTRY> extra;
  std::vector<SOURCE_POSITION> positions;
  // The number of the newest entry, not a tally. It starts at 32 because lower codes are basic
  // types, so the first symbol added gets number 33.
  uint16_t count = 32;
  // The entry set by SET_CURRENT_SCOPE, or 0 for globals. Added symbols carry it in the low 14
  // bits of their own scope, leaving the top two bits for the block state.
  uint16_t scope = 0;
  int block_level = 0;
  std::vector<ForwardRef> forward_refs;
  // Pending temporaries. Number k sits in slot size - 1 - k, so they grow downwards while ordinary
  // entries grow upwards.
  uint16_t temp_count = 0;
  uint16_t struct_mark = 0;
  // Declarations entered and not yet left; temporaries are committed when it is 0 on leaving.
  int nesting = 0;
  SymbolIndex index;
  // Entries that carry or carried the alias attribute (kAttrAl), found by
  // ALIAS_ENTRIES up to alias_scanned or named by NOTE_ALIAS.
  std::vector<uint16_t> alias_candidates;
  uint16_t alias_scanned = 0;
};

// One table for the library; nothing reaches it while the library loads.
// A plain object, so that every look-up reaches it without a guard.
SymbolTable symbol_table;

SymbolTable& T() { return symbol_table; }

void Resize(size_t slots) {
  SymbolTable& t = T();
  t.ids.resize(slots);
  t.extra.resize(slots);
  t.positions.resize(slots);
}

// Grows the arrays, keeping pending temporaries at the end (their slot
// numbers change, and every type field naming them follows).
void Grow() {
  SymbolTable& t = T();
  const size_t old_size = t.ids.size();
  const size_t new_size = old_size + kGrowth;
  Resize(new_size);
  for (uint16_t k = 0; k < t.temp_count; ++k) {
    const size_t from = old_size - 1 - k, to = new_size - 1 - k;
    t.ids[to] = t.ids[from];
    t.extra[to] = t.extra[from];
    t.positions[to] = t.positions[from];
    t.ids[from] = IDS_ENTRY();
    // A type field may hold a slot number, so each move needs a pass over the table. Growing from
    // 2000 to 4000 slots moves temporary 0 from 1999 to 3999, and a type of 1999 becomes 3999.
    for (size_t e = kFirstEntry; e < new_size; ++e)
      if (t.ids[e].type == from) t.ids[e].type = uint16_t(to);
  }
}

// Accepts any slot that exists, including entry 32, pending temporaries and slots above the count.
// Type chains need this because they may lead through a temporary.
bool IsEntry(uint32_t code) { return code >= 32 && code <= kMaxEntry && code < T().ids.size(); }
// Narrower than IsEntry: only symbols that have been added and not dropped, which leaves out
// temporaries.
bool InUse(uint32_t code) { return code >= kFirstEntry && code <= T().count && code < T().ids.size(); }
bool Has(uint32_t e, SymbolAttribute a) { return IsEntry(e) && (T().ids[e].attributes & Attr(a)); }

// Must run before the count is raised. It keeps the next entry number below the lowest pending
// temporary: with 2000 slots and 3 temporaries the last number handed out before growing is 1996.
void NextEntryRoom() {
  SymbolTable& t = T();
  if (t.count >= kMaxEntry) throw Ecerror(kLimitReached, "symbols");
  if (size_t(t.count) + 1 + t.temp_count >= t.ids.size()) Grow();
}

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Right-aligns a number for the dump; one wider than its column is printed in full and pushes the
// rest of the line along.
std::string Num(long v, size_t width) { return Pad(std::to_string(v), width); }

const char* const kKindNames[] = {"none", "Type", "Var ", "Cons", "Proc", "Elem", "Para",
                                  "Subs", "Stru", "Unio", "Labe", "TypeM", "ProcDup", "AKA"};

// Gives null for a code without a basic name, which tells the dump to print the number instead.
const char* BasicDumpName(TYPE_CODE t) {
  static const char* const kNames[] = {"None  ", "Bit   ", "Bits  ", "Bits  ", "Bits  ", "Bits  ", "Bits  ",
                                       "Bits  ", "Byte  ", "SByte  ", "Word  ", "SWord  ", "DWord ", "SDWord",
                                       "Float ", "INT24  ", "INT48  ", "FLOAT48  ", "SINT48  ", "FLOAT64  "};
  if (t <= 19) return kNames[t];
  if (t >= 23 && t <= 30) return "Bits  ";
  return nullptr;
}

struct AttrName {
  SymbolAttribute bit;
  const char* text;
};
// The order here is the order in which the dump prints the attributes of an entry.
const AttrName kAttrNames[] = {
    {kAttrStatic, "Static "}, {kAttrExtern, "Extern "},   {kAttrImport, "Import "},     {kAttrPtr, "Ptr    "},
    {kAttrConst, "Const  "},  {kAttrVoid, "Void   "},     {kAttrArray, "Array  "},      {kAttrEnum, "Enum  "},
    {kAttrInline, "Inline  "}, {kAttrSeparate, "Separate  "}, {kAttrRefs, "Refs  "},   {kAttrRefi, "Refi  "},
    {kAttrBank1, "Bank1  "},  {kAttrBank2, "Bank2  "},    {kAttrBank3, "Bank3  "},      {kAttrIforced, "Iforced  "},
    {kAttrChar, "Char  "},    {kAttrAll, "All  "},        {kAttrAl, "Al  "},            {kAttrInvis, "Invis  "},
    {kAttrVol, "Vol  "},      {kAttrGate, "Gate "},       {kAttrUGate, "UGate "},       {kAttrNoRoom, "NoRoom "},
    {kAttrTypeM, "TypeM"},    {kAttrOverLoad, "OverLoad "}, {kAttrPrototype, "Prototype "}};

void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// ---- packing ----

std::array<uint8_t, 19> PackEntry(const IDS_ENTRY& e) {
  // Seven 16-bit fields fill bytes 0 to 13, the kind is byte 14 and the attributes are bytes 15 to
  // 18, low byte first. Attributes of 0x00010203 are stored as 03 02 01 00. UnpackEntry must keep
  // the same layout.
  std::array<uint8_t, 19> b{};
  StoreU16(&b[0], e.name);
  StoreU16(&b[2], e.scope);
  StoreU16(&b[4], e.parent);
  StoreU16(&b[6], e.type);
  StoreU16(&b[8], e.entries);
  StoreU16(&b[10], e.location);
  StoreU16(&b[12], e.bits);
  b[14] = e.kind;
  for (int i = 0; i < 4; ++i) b[15 + i] = uint8_t(e.attributes >> (8 * i));
  return b;
}

IDS_ENTRY UnpackEntry(const std::array<uint8_t, 19>& b) {
  IDS_ENTRY e;
  e.name = Get16(&b[0]);
  e.scope = Get16(&b[2]);
  e.parent = Get16(&b[4]);
  e.type = Get16(&b[6]);
  e.entries = Get16(&b[8]);
  e.location = Get16(&b[10]);
  e.bits = Get16(&b[12]);
  e.kind = b[14];
  e.attributes = uint32_t(b[15]) | uint32_t(b[16]) << 8 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 24;
  return e;
}

// The padding bytes are carried along too, so that UnpackExtra gives back the same record.
std::array<uint8_t, 10> PackExtra(const IDS_EXTRA_ENTRY& e) {
  std::array<uint8_t, 10> b{};
  b[0] = e.block_level;
  b[1] = e.pad1;
  StoreU16(&b[2], e.location_high);
  b[4] = e.address_space;
  b[5] = e.pad5;
  StoreU16(&b[6], e.sort_slot);
  b[8] = e.size_high;
  b[9] = e.pad9;
  return b;
}

IDS_EXTRA_ENTRY UnpackExtra(const std::array<uint8_t, 10>& b) {
  IDS_EXTRA_ENTRY e;
  e.block_level = b[0];
  e.pad1 = b[1];
  e.location_high = Get16(&b[2]);
  e.address_space = b[4];
  e.pad5 = b[5];
  e.sort_slot = Get16(&b[6]);
  e.size_high = b[8];
  e.pad9 = b[9];
  return e;
}

// ---- access ----

IDS_ENTRY& ScratchEntry() {
  // One shared object, blanked on each call: what was written to it is lost at the next call, and
  // two references from here are the same entry.
  static IDS_ENTRY scratch;
  scratch = IDS_ENTRY();
  return scratch;
}

// A number outside the table gives a shared blank record instead of failing, so a write through
// such a reference reaches no symbol.
IDS_EXTRA_ENTRY& EXTRA(uint32_t n) {
  static IDS_EXTRA_ENTRY scratch;
  if (n < T().extra.size()) return T().extra[n];
  scratch = IDS_EXTRA_ENTRY();
  return scratch;
}

SOURCE_POSITION& DECLARATION_POSITION(uint32_t n) {
  static SOURCE_POSITION scratch;
  if (n < T().positions.size()) return T().positions[n];
  scratch = SOURCE_POSITION();
  return scratch;
}

size_t SymbolSlots() { return T().ids.size(); }

// ---- creating and scoping ----

void ALLOCATE_SYMBOL_TABLE() {
  SymbolTable& t = T();
  // The slots are kept when the table is set up again. Old contents may remain in them, but they
  // lie above the count and ADD_SYMBOL blanks a slot before filling it.
  if (t.ids.empty()) Resize(kGrowth);
  t.index.Clear();
  t.forward_refs.reserve(100);
  t.alias_candidates.clear();
  t.alias_scanned = 0;
  t.count = 32;
  t.scope = 0;
  t.struct_mark = 0;
  t.temp_count = 0;
  t.nesting = 0;
}

void INIT_SYMBOL_TABLE() {
  ALLOCATE_SYMBOL_TABLE();
  SymbolTable& t = T();
  t.forward_refs.clear();
  t.block_level = 0;
  t.count = 32;
  t.scope = 0;
  t.struct_mark = 0;
  t.temp_count = 0;
  t.nesting = 0;
  RESET_ADDRESS_SPACES();
  INIT_STARTUP_LISTS();
  // Must follow the resets, since ADD_SYMBOL takes its number, scope and block level from them.
  // This symbol therefore becomes entry 33.
  ADD_SYMBOL(ADD_ID("_RETURN_"), kKindVar, 8, 0, STATUS_NO_ERROR, 8, Attr(kAttrAl));
}

// The new entry's number is SYMBOL_COUNT() after the call. Scope and block level come from the
// table's current state, so the caller must have set those first.
void ADD_SYMBOL(uint16_t name, uint8_t kind, TYPE_CODE type, uint16_t parent, uint8_t status, uint32_t bits,
                uint32_t attributes) {
  (void)status;
  // Comes before any reference into the arrays is taken, because growing would leave it dangling.
  NextEntryRoom();
  SymbolTable& t = T();
  const uint16_t n = ++t.count;
  if (kind == kKindType || kind == kKindStru || kind == kKindUnio)
    for (ForwardRef& ref : t.forward_refs)
      if (ref.name == name && ref.name != kNoName && ref.name != 0xFFFE) {
        // Completes the symbols that were declared with this tag before the tag itself existed.
        ENTRY(ref.entry).type = n;
        ref.name = 0xFFFE;
      }
  // Tells a tag nested in a struct or union from one of its own; the nested one gets no source
  // mark.
  const bool parent_is_tag = InUse(parent) && (t.ids[parent].kind == kKindStru || t.ids[parent].kind == kKindUnio);
  if (kind == kKindVar || kind == kKindPara)
    PUSH_SOURCE_MARK('V', n);
  else if ((kind == kKindStru || kind == kKindUnio || (attributes & Attr(kAttrEnum))) && !parent_is_tag)
    PUSH_SOURCE_MARK('T', n);
  IDS_EXTRA_ENTRY& x = t.extra[n];
  x = IDS_EXTRA_ENTRY();
  x.block_level = kind == kKindLabe ? 0 : uint8_t(t.block_level);
  // The size is split: 70000 bits are stored as 4464 in bits and 1 in size_high, and SYMBOL_BITS
  // joins them again as 4464 + 65536. Sizes must fit in 24 bits.
  x.size_high = uint8_t(bits >> 16);
  IDS_ENTRY& e = t.ids[n];
  e = IDS_ENTRY();
  e.name = name;
  // Members get 0xFFFF, whatever the current scope. Inside a block 0x4000 is added, so a variable
  // of function 0x25 gets 0x4025, which BLOCK_SCOPE later recognises as still open. Labels stay
  // without it because they belong to the whole function.
  e.scope = kind == kKindElem ? 0xFFFF : uint16_t(t.scope + (t.block_level > 0 && kind != kKindLabe ? 0x4000 : 0));
  e.kind = kind;
  e.type = type;
  e.attributes = attributes;
  e.bits = uint16_t(bits);
  e.parent = parent;
  t.positions[n] = TOKEN_POS();
  // Zero until a search finds the symbol; FIND_SYMBOL then sets it to 1.
  t.positions[n].running_line = 0;
  // Has to come last, when the name, scope, kind and parent that the searches use as keys are in
  // place.
  t.index.Update(n, e);
}

// For callers that change a field of an entry directly; without it a search could look under the
// old key and miss the entry.
void ReindexSymbol(uint16_t e) {
  if (InUse(e)) T().index.Update(e, T().ids[e]);
}

void SET_CURRENT_SCOPE(uint16_t entry) { T().scope = entry; }
uint16_t CURRENT_SCOPE() { return T().scope; }
int BLOCK_LEVEL() { return T().block_level; }
void SET_BLOCK_LEVEL(int level) { T().block_level = level; }

// Opening stores the current count in mark, and closing must get the same mark back, since it
// retires the entries above it. Calls must be paired so that the block level returns to its former
// value.
void BLOCK_SCOPE(bool open, uint16_t& mark) {
  SymbolTable& t = T();
  if (open) {
    ++t.block_level;
    mark = t.count;
    return;
  }
  --t.block_level;
  for (uint32_t e = uint32_t(mark) + 1; e <= t.count; ++e) {
    const int16_t scope = int16_t(t.ids[e].scope);
    // Read as a signed number, only 0x4000 to 0x7FFF is above 0x3FFF. Plain scopes, members
    // (0xFFFF) and entries of inner blocks already closed (0x8000 and up) are passed over.
    if (scope <= 0x3FFF) continue;
    // 0x4025 becomes 0x8025: FIND_SYMBOL no longer matches it, yet the low 14 bits still name the
    // function, so LOCAL_VARIABLES_SIZE goes on counting the variable.
    t.ids[e].scope = uint16_t((t.ids[e].scope & 0x3FFF) + 0x8000);
    t.index.Update(uint16_t(e), t.ids[e]);
  }
}

// Both ends are included, and the walk stops early at the count. Hidden entries stay in the table
// and keep their numbers, so types that refer to them still work; only searches by name that test
// kAttrInvis skip them.
void HIDE_GLOBALS(uint16_t first, uint16_t last) {
  for (uint32_t e = std::max<uint32_t>(first, kFirstEntry); e <= last && InUse(e); ++e)
    if (T().ids[e].scope == 0) T().ids[e].attributes |= Attr(kAttrInvis);
}

// Records the number the next symbol will get, so it must be called directly before the ADD_SYMBOL
// of the symbol that needs the tag.
void ADD_FORWARD_STRUCT_REF(uint16_t tag_name) {
  T().forward_refs.push_back({uint16_t(T().count + 1), tag_name});
}

void POINT_ERROR_AT_SYMBOL(uint16_t entry) {
  SET_SAVED_POSITION(DECLARATION_POSITION(entry));
  SET_ERROR_DETAIL(SYMBOL_NAME_TEXT(entry));
}

// Sets the status for the second declaration and at once reports the place of the first as
// additional information. The detail text is then cleared so that it does not stick to the next
// message.
void REPORT_REDECLARATION(uint16_t entry, uint8_t& status) {
  status = kAlreadyUsedInScope;
  SET_SAVED_POSITION(DECLARATION_POSITION(entry));
  SET_ERROR_DETAIL("First Declaration of " + SYMBOL_NAME_TEXT(entry));
  REPORT_DIAGNOSTIC(kMoreInfo, kPosSaved);
  SET_ERROR_DETAIL("");
}

void ENTER_DECLARATION() { ++T().nesting; }

// Only the outermost call commits, so temporaries made in a nested declaration stay pending until
// the whole declaration is done.
void LEAVE_DECLARATION() {
  if (T().nesting > 0) --T().nesting;
  if (T().nesting == 0) COMMIT_TEMPORARY_ENTRIES();
}

uint16_t TEMP_ENTRY_COUNT() { return T().temp_count; }

// The returned slot is provisional: growing the table or committing gives the entry another
// number. Type fields that hold the slot are corrected, a copy kept by the caller is not. The
// index is not told, so name searches do not find a temporary.
uint32_t ADD_TEMPORARY_ENTRY(const IDS_ENTRY& entry) {
  SymbolTable& t = T();
  if (size_t(t.count) + 2 + t.temp_count >= t.ids.size()) Grow();
  const uint32_t slot = uint32_t(t.ids.size() - 1 - t.temp_count);
  t.ids[slot] = entry;
  t.extra[slot] = IDS_EXTRA_ENTRY();
  t.positions[slot] = TOKEN_POS();
  ++t.temp_count;
  return slot;
}

// Gives pending entries their final numbers in the order in which they were added, and enters them
// in the index.
void COMMIT_TEMPORARY_ENTRIES() {
  SymbolTable& t = T();
  const uint16_t pending = t.temp_count;
  t.temp_count = 0;
  for (uint16_t k = 0; k < pending; ++k) {
    NextEntryRoom();
    const uint32_t slot = uint32_t(t.ids.size() - 1 - k);
    const uint16_t n = ++t.count;
    t.ids[n] = t.ids[slot];
    t.extra[n] = t.extra[slot];
    t.ids[slot] = IDS_ENTRY();
    t.index.Update(n, t.ids[n]);
    // With 2000 slots and a count of 40, the temporary in slot 1999 becomes entry 41, and a type
    // field of 1999 must become 41 as well.
    for (uint32_t e = kFirstEntry; e < n; ++e)
      if (t.ids[e].type == slot) t.ids[e].type = n;
    // Temporaries still waiting may refer to the one just moved, and they lie above n, outside the
    // loop before.
    for (uint16_t j = k + 1; j < pending; ++j)
      if (t.ids[t.ids.size() - 1 - j].type == slot) t.ids[t.ids.size() - 1 - j].type = n;
  }
}

// The mark is the first entry to go: a mark of 50 leaves 49 as the newest. Pending temporaries are
// discarded too. The index lists may still name dropped entries, but the searches stop at the
// count.
void DROP_NEW_ENTRIES(uint16_t mark) {
  T().count = uint16_t(std::max<int>(31, int(mark) - 1));
  T().temp_count = 0;
  // Dropped numbers will be given to other symbols, so ALIAS_ENTRIES has to look at them again.
  T().alias_scanned = std::min(T().alias_scanned, T().count);
}

uint16_t STRUCT_MARK() { return T().struct_mark; }
void SET_STRUCT_MARK(uint16_t entry) { T().struct_mark = entry; }

// ---- finding ----

namespace {

// The searches read the index lists of their keys. With
// LUSK_CHECK_SYMBOL_INDEX set in the environment each search also reads
// the whole table, entry by entry, and stops the program when the two
// answers differ (the tests run so).
bool CheckingIndex() {
  // The environment is read once, at the first search; changing the variable later has no effect.
  static const bool checking = std::getenv("LUSK_CHECK_SYMBOL_INDEX") != nullptr;
  return checking;
}

using EntryList = std::vector<uint16_t>;
using Lists = std::initializer_list<const EntryList*>;

const EntryList& Listed(SymbolIndex::Key key, uint32_t value) { return T().index.Entries(key, value); }
const EntryList& ListedIn(uint16_t name, uint16_t scope) {
  return Listed(SymbolIndex::kByNameScope, SymbolIndex::NameScope(name, scope));
}

// Every entry number from 32 to the count: what a search reads without the index.
EntryList WholeTable() {
  EntryList all(T().count >= 32 ? T().count - 31u : 0u);
  std::iota(all.begin(), all.end(), uint16_t(32));
  return all;
}

// The message goes to stderr before the abort, since a wrong answer from the index would otherwise
// show only as wrongly compiled code.
void Agree(const char* search, const EntryList& indexed, const EntryList& scanned) {
  if (indexed == scanned) return;
  auto text = [](const EntryList& list) {
    std::string t;
    for (uint16_t n : list) t += " " + std::to_string(n);
    return t;
  };
  std::fprintf(stderr, "symbol index: %s found%s where the whole table gives%s\n", search, text(indexed).c_str(),
               text(scanned).c_str());
  std::abort();
}

// The newest entry up to the count, among the lists and entry 32 (never
// made, but the scans from the top reach it), for which `fits` holds.
template <class Fits>
uint16_t NewestIn(Lists lists, const Fits& fits) {
  // Shared by all lists: a later list is read only down to the best entry found so far. With a
  // count of 60 and a list of 40, 55, 70, the search starts at 55, because 70 is above the count.
  // The lists must be in ascending order.
  uint16_t found = 0;
  for (const EntryList* list : lists)
    for (auto at = std::upper_bound(list->begin(), list->end(), T().count); at != list->begin() && *--at > found;)
      if (fits(*at)) {
        found = *at;
        break;
      }
  return found == 0 && fits(32) ? 32 : found;
}

// The oldest entry from the first entry up to the count for which `fits` holds.
template <class Fits>
uint16_t OldestIn(Lists lists, const Fits& fits) {
  // Mirror of NewestIn: each list is read upwards and left as soon as its entries are no older
  // than the best one found.
  uint16_t found = 0;
  for (const EntryList* list : lists)
    for (auto at = std::lower_bound(list->begin(), list->end(), kFirstEntry);
         at != list->end() && *at <= T().count && (found == 0 || *at < found); ++at)
      if (fits(*at)) {
        found = *at;
        break;
      }
  return found;
}

// Every entry from the first entry up to the count for which `fits` holds, oldest first.
template <class Fits>
EntryList EveryIn(const EntryList& list, const Fits& fits) {
  EntryList found;
  for (auto at = std::lower_bound(list.begin(), list.end(), kFirstEntry); at != list.end() && *at <= T().count; ++at)
    if (fits(*at)) found.push_back(*at);
  return found;
}

enum class Order { kNewest, kOldest };

template <class Fits>
uint16_t FirstIn(Order order, Lists lists, const Fits& fits) {
  return order == Order::kNewest ? NewestIn(lists, fits) : OldestIn(lists, fits);
}

// The predicate must test the name, scope and other keys itself, even though the lists are already
// chosen by them. The check runs the same predicate over the whole table, where nothing has been
// selected beforehand.
template <class Fits>
uint16_t First(const char* search, Order order, Lists lists, const Fits& fits) {
  const uint16_t found = FirstIn(order, lists, fits);
  if (CheckingIndex()) {
    const EntryList all = WholeTable();
    Agree(search, {found}, {FirstIn(order, {&all}, fits)});
  }
  return found;
}

template <class Fits>
EntryList Every(const char* search, const EntryList& list, const Fits& fits) {
  EntryList found = EveryIn(list, fits);
  if (CheckingIndex()) Agree(search, found, EveryIn(WholeTable(), fits));
  return found;
}

}  // namespace

// Looks first in the current scope, blocks included, then among members, globals and the scope
// itself. With visible false only a declaration at the present block level counts, which is what a
// redeclaration test needs. Returns 0 when nothing fits.
uint16_t FIND_SYMBOL(uint16_t name, bool visible, uint16_t parent, bool constants_too) {
  SymbolTable& t = T();
  const uint16_t scope = t.scope;
  auto matches = [&](uint32_t n) {
    const IDS_ENTRY& e = t.ids[n];
    if (e.name != name || (e.attributes & Attr(kAttrInvis))) return false;
    // Constants and parameters may have a parent other than the one asked for; a parameter's
    // parent is its function, so a plain look-up with parent 0 would miss it.
    return e.parent == parent || (constants_too && (e.kind == kKindCons || e.kind == kKindPara));
  };
  // Masking 0x4000 accepts both function-level and open-block entries; a closed block's 0x8025
  // still differs from 0x25.
  auto in_scope = [&](uint32_t n) { return matches(n) && (t.ids[n].scope & ~0x4000u) == scope; };
  uint16_t found =
      First("FIND_SYMBOL", Order::kNewest, {&ListedIn(name, scope), &ListedIn(name, scope | 0x4000)}, in_scope);
  // In a block at level 2, a variable from level 1 does not count as already declared, so an inner
  // block may reuse its name. Labels are exempt, being stored with level 0.
  if (found && !visible && t.extra[found].block_level != uint8_t(t.block_level) && t.ids[found].kind != kKindLabe)
    found = 0;
  auto outer = [&](uint32_t n) {
    const uint16_t s = t.ids[n].scope;
    // Globals take part only when visible is set; members (0xFFFF) take part either way and are
    // told apart by their parent.
    return matches(n) && (s == scope || s == 0xFFFF || (visible && s == 0));
  };
  if (!found && (visible || t.block_level == 0))
    found = First("FIND_SYMBOL", Order::kNewest,
                  {&ListedIn(name, scope), &ListedIn(name, 0xFFFF), &ListedIn(name, 0)}, outer);
  if (found) t.positions[found].running_line = 1;
  return found;
}

uint16_t LOOKUP_SYMBOL(uint16_t name) { return FIND_SYMBOL(name, true, 0, true); }

// Takes the oldest match, unlike FIND_SYMBOL. The list of globals is read in any case, and the
// predicate rejects them when global_too is false.
uint16_t FIND_TAG_IN_SCOPE(uint16_t name, bool global_too) {
  const uint16_t scope = T().scope;
  return First("FIND_TAG_IN_SCOPE", Order::kOldest, {&ListedIn(name, scope), &ListedIn(name, 0)}, [&](uint32_t n) {
    const IDS_ENTRY& e = T().ids[n];
    return e.name == name && !(e.attributes & Attr(kAttrInvis)) && (e.scope == scope || (global_too && e.scope == 0));
  });
}

void FIND_FUNCTIONS_NAMED(uint16_t name, std::vector<uint16_t>& list) {
  list = Every("FIND_FUNCTIONS_NAMED", Listed(SymbolIndex::kByName, name),
               [&](uint32_t n) { return T().ids[n].kind == kKindProc && T().ids[n].name == name; });
}

// An entry of the wrong kind is still returned along with the error status, so the status has to
// be checked as well as the result.
uint16_t FIND_VARIABLE(uint16_t name, uint8_t& status) {
  const uint16_t e = LOOKUP_SYMBOL(name);
  if (e == 0) {
    status = kUndefinedIdentifier;
    SET_ERROR_SUBJECT(IdName(name));
    return 0;
  }
  const uint8_t kind = T().ids[e].kind;
  if (kind != kKindVar && kind != kKindCons && kind != kKindPara) status = kExpectingVariable;
  return e;
}

uint16_t FIND_FUNCTION_SYMBOL(uint16_t name, uint8_t& status) {
  const uint16_t scope = T().scope;
  // Looking up from scope 0 makes a global function win over a local symbol of the same name. The
  // scope is restored before the local look-up below.
  T().scope = 0;
  const uint16_t global = LOOKUP_SYMBOL(name);
  T().scope = scope;
  if (global == 0) {
    const uint16_t local = LOOKUP_SYMBOL(name);
    // An unknown name gives 0 without an error status, leaving it to the caller whether that is an
    // error. A local symbol counts only if its type leads to a function pointer.
    if (local == 0) return 0;
    if (IS_FUNCTION_POINTER_TYPEDEF(local)) return local;
    status = kUndefinedIdentifier;
    SET_ERROR_SUBJECT(IdName(name));
    return 0;
  }
  if (T().ids[global].kind != kKindProc) status = kExpectingFunctionName;
  return global;
}

// Raises only when a status was set; a name found nowhere still returns 0.
uint16_t FIND_FUNCTION_SYMBOL_OR_RAISE(uint16_t name) {
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t e = FIND_FUNCTION_SYMBOL(name, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, IdName(name));
  return e;
}

// On entry name_or_label is a name, on return it is the label number. A jump ahead of its label
// creates the entry with entries 0, the definition sets it to 1, and a second definition is
// reported as a redeclaration. If the name belongs to something other than a label, other receives
// that entry.
uint16_t LOOKUP_OR_DEFINE_LABEL(bool defining, uint16_t& name_or_label, uint16_t& other, uint8_t& status) {
  other = 0;
  const uint16_t name = name_or_label;
  uint16_t e = FIND_SYMBOL(name, false, 0xFFFF, true);
  // A use, unlike a definition, may also refer to a symbol visible from outside the present block.
  if (e == 0 && !defining) e = FIND_SYMBOL(name, true, 0, true);
  if (e != 0) {
    IDS_ENTRY& entry = T().ids[e];
    if (defining) {
      if (entry.entries == 1)
        REPORT_REDECLARATION(e, status);
      else
        entry.entries = 1;
    }
    name_or_label = entry.location;
    if (entry.kind != kKindLabe) other = e;
    return e;
  }
  ADD_SYMBOL(name, kKindLabe, 0, 0xFFFF, STATUS_NO_ERROR, 0, 0);
  const uint16_t n = T().count;
  const uint16_t label = NEW_LABEL();
  T().ids[n].location = label;
  T().extra[n].location_high = 0;
  T().ids[n].entries = defining ? 1 : 0;
  name_or_label = label;
  return n;
}

bool FIND_UNDEFINED_LABELS() {
  // A label that was used but not defined still has entries 0. If there are several, only the
  // newest is named in the error detail.
  const EntryList undefined = Every("FIND_UNDEFINED_LABELS", Listed(SymbolIndex::kByLabel, 1), [](uint32_t n) {
    return T().ids[n].kind == kKindLabe && T().ids[n].entries == 0;
  });
  if (undefined.empty()) return false;
  SET_ERROR_DETAIL("> " + SYMBOL_NAME_TEXT(undefined.back()));
  return true;
}

// ---- entry queries ----

uint16_t SYMBOL_COUNT() { return T().count; }

// The argument is a mask, and one matching bit is enough.
std::vector<uint16_t> ENTRIES_WITH_ATTRIBUTES(uint32_t attributes) {
  const SymbolTable& t = T();
  std::vector<uint16_t> found;
  for (uint32_t n = kFirstEntry; n <= t.count && n < t.ids.size(); ++n)
    if (t.ids[n].attributes & attributes) found.push_back(uint16_t(n));
  return found;
}

// Scans only entries added since the last call, which keeps repeated calls cheap. An entry that
// gains kAttrAl after being scanned must be reported through NOTE_ALIAS.
std::vector<uint16_t> ALIAS_ENTRIES() {
  SymbolTable& t = T();
  for (uint32_t n = std::max<uint32_t>(kFirstEntry, t.alias_scanned + 1u); n <= t.count && n < t.ids.size(); ++n)
    if (t.ids[n].attributes & Attr(kAttrAl)) t.alias_candidates.push_back(uint16_t(n));
  t.alias_scanned = t.count;
  // NOTE_ALIAS appends in any order and may repeat a number, so the list is sorted and made
  // unique.
  std::sort(t.alias_candidates.begin(), t.alias_candidates.end());
  t.alias_candidates.erase(std::unique(t.alias_candidates.begin(), t.alias_candidates.end()), t.alias_candidates.end());
  std::vector<uint16_t> found;
  for (uint16_t n : t.alias_candidates)
    if (n <= t.count && n < t.ids.size() && (t.ids[n].attributes & Attr(kAttrAl))) found.push_back(n);
  return found;
}

void NOTE_ALIAS(uint16_t e) { T().alias_candidates.push_back(e); }

uint16_t SYMBOL_NAME_ID(uint16_t e) { return ENTRY(e).name; }

std::string ConstTableName(uint32_t number) { return kConstTablePrefix + std::to_string(number); }

bool IsConstTableName(const std::string& name) { return name.rfind(kConstTablePrefix, 0) == 0; }

std::string StringArrayName(uint32_t number) { return "@STRING" + std::to_string(number); }

std::string SYMBOL_NAME_TEXT(uint16_t e) {
  const uint16_t name = ENTRY(e).name;
  // The top bit of a name is a flag, shown as a star in the dump, and is not part of the name's
  // number.
  return name == kNoName ? std::string() : IdName(name & 0x7FFF);
}

// Relies on parameters standing directly after their function: it walks down to the first entry
// that is not a parameter.
uint16_t PARAMETER_OWNER_NAME_ID(uint16_t e) {
  uint32_t n = e;
  while (n > kFirstEntry && ENTRY(n).kind == kKindPara) --n;
  return ENTRY(n).name;
}

// A bit of 8 or more means that no bit was given. The text is the symbol's name, with an offset or
// bit number added where the address needs one.
std::string SYMBOLIC_ADDRESS_TEXT(uint16_t e, uint16_t address, uint8_t bit) {
  const IDS_ENTRY& entry = ENTRY(e);
  const bool one_bit = TYPE_BITS(e) == 1;
  uint32_t a = address;
  // A one-bit variable is addressed in bits: byte 0x20, bit 3 gives 32 * 8 + 3 = 259.
  if (bit < 8 && one_bit) a = a * 8 + bit;
  std::string text = SYMBOL_NAME_TEXT(e);
  if (entry.kind == kKindPara && (entry.name == 0 || entry.name == ENTRY(e - 1u).name)) {
    // Starts at -1 so that the first parameter counts as 0. With a function at entry 50 and
    // nameless parameters at 51 to 53, entry 52 passes 52 and 51 and becomes P1.
    int index = -1;
    for (uint32_t n = e; n >= kFirstEntry && (ENTRY(n).name == entry.name || ENTRY(n).name == 0) &&
                         ENTRY(n).kind == kKindPara;
         --n)
      ++index;
    text = IdName(PARAMETER_OWNER_NAME_ID(e)) + ".P" + std::to_string(index);
  }
  if (bit >= 8 || !one_bit) {
    const uint16_t f = entry.location;
    if ((a & 0x1F) != (f & 0x1F)) {
      const long diff = long(a) - long(f);
      if (diff == 255) text += " ";
      // The address is the high byte of the symbol's location: location 0x0310 and address 3
      // differ by -781, and 3 * 256 equals 0x0300, so the text ends in >>8.
      if (std::labs(diff) > 128 && uint16_t(f & 0xFF00) == uint16_t(a * 256))
        text += ">>8";
      else
        text += "+" + std::to_string(diff);
    }
  }
  if (bit < 8 && !one_bit) text += "." + std::to_string(bit);
  return text;
}

uint32_t SYMBOL_BITS(uint32_t e) {
  if (!IsEntry(e)) return 0;
  return T().ids[e].bits + uint32_t(T().extra[e].size_high) * 65536;
}

uint32_t SYMBOL_BYTES(uint32_t e) { return (SYMBOL_BITS(e) + 7) / 8; }

// For an array the total is divided by the number of elements: 80 bits in 10 entries give 8. A
// symbol with 0 entries counts as a single element.
uint32_t ELEMENT_BITS(uint32_t e) {
  if (!IsEntry(e)) return 8;
  const uint16_t n = T().ids[e].entries;
  return n == 0 ? SYMBOL_BITS(e) : SYMBOL_BITS(e) / n;
}

uint32_t SYMBOL_LOCATION(uint32_t e, bool& single_bit) {
  single_bit = false;
  if (e < 32) return 0;
  const uint32_t n = std::min<uint32_t>(e, uint32_t(T().ids.size() - 1));
  single_bit = T().ids[n].bits == 1;
  return T().ids[n].location + uint32_t(T().extra[n].location_high) * 65536;
}

uint16_t LABEL_OF(uint16_t e) {
  const uint16_t l = ENTRY(e).location;
  return l == 0xFFFF ? 0 : l;
}

uint32_t GET_SYMBOL_ATTRIBUTES(uint16_t e) { return e == 0 ? 0 : ENTRY(e).attributes; }

bool HAS_ATTRIBUTE(unsigned n, uint32_t code) {
  if ((code & kPointerFlag) && n == kAttrPtr) return true;
  // Shifting a 32-bit value by 32 or more is undefined in C++, hence the limit on n.
  if (!InUse(code) || n > 31) return false;
  return (T().ids[code].attributes >> n) & 1;
}

bool SET_ATTRIBUTE(unsigned n, uint32_t code) {
  if ((code & kPointerFlag) || !InUse(code) || n > 31) return false;
  T().ids[code].attributes |= uint32_t(1) << n;
  return true;
}

bool IS_CONST_SYMBOL(uint16_t e) { return Has(e, kAttrConst); }
bool IS_VOLATILE_SYMBOL(uint32_t e) { return Has(e, kAttrVol); }
bool IS_FUNCTION_SYMBOL(uint32_t e) { return IsEntry(e) && T().ids[e].kind == kKindProc; }
bool IS_CONSTANT_ENTRY(uint16_t e) { return ENTRY(e).kind == kKindCons; }

uint16_t RESOLVE_ALIAS(uint32_t e) {
  // The guard ends the walk if the entries refer to each other in a circle; the type walks below
  // use the same limit.
  for (int guard = 0; IsEntry(e) && T().ids[e].kind == kKindAka && guard <= kMaxEntry; ++guard) e = T().ids[e].type;
  return IsEntry(e) ? uint16_t(e) : 0;
}

bool IS_TYPEDEF_NAME(uint16_t name) {
  const uint16_t e = LOOKUP_SYMBOL(name);
  return e != 0 && T().ids[e].kind == kKindType;
}

bool IS_TYPE_NAME(uint16_t name) {
  const uint16_t e = LOOKUP_SYMBOL(name);
  if (e == 0) return false;
  const uint8_t k = T().ids[e].kind;
  return k == kKindType || k == kKindStru || k == kKindUnio;
}

// A pointer attribute on any typedef along the chain makes the result a pointer. An unknown name
// gives 0, and a struct name gives its own entry.
TYPE_CODE TYPEDEF_TYPE(uint16_t name) {
  uint32_t code = LOOKUP_SYMBOL(name);
  bool pointer = false;
  for (int guard = 0; IsEntry(code) && T().ids[code].kind == kKindType && guard <= kMaxEntry; ++guard) {
    pointer = pointer || (T().ids[code].attributes & Attr(kAttrPtr));
    code = T().ids[code].type;
  }
  return TYPE_CODE(code | (pointer ? kPointerFlag : 0));
}

// Starts at the type of the entry, not at the entry itself, whereas FUNCTION_POINTER_TYPE also
// tests the entry it is given.
bool IS_FUNCTION_POINTER_TYPEDEF(uint16_t e) {
  uint32_t code = ENTRY(e).type;
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    if (T().ids[code].attributes & Attr(kAttrGate)) return true;
    if (T().ids[code].kind != kKindType) return false;
    code = T().ids[code].type;
  }
  return false;
}

uint32_t LOOKUP_SYMBOL_BITS(uint16_t name) {
  const uint16_t e = LOOKUP_SYMBOL(name);
  return e == 0 ? 0 : SYMBOL_BITS(e);
}

uint16_t LOCAL_VARIABLES_SIZE() {
  const uint16_t scope = T().scope;
  const uint32_t excluded = Attr(kAttrStatic) | Attr(kAttrConst) | Attr(kAttrAll) | Attr(kAttrAl);
  uint16_t sum = 0;
  for (uint16_t n : Every("LOCAL_VARIABLES_SIZE", Listed(SymbolIndex::kByScope, scope & 0x3FFFu), [&](uint32_t n) {
         const IDS_ENTRY& e = T().ids[n];
         return e.kind == kKindVar && (e.scope & 0x3FFF) == scope && !(e.attributes & excluded);
       })) {
    const uint32_t bits = SYMBOL_BITS(n);
    // Single bits are summed as bits and anything larger is rounded up to whole bytes. Three
    // one-bit variables and one of 16 bits make 19 bits, which the final rounding turns into 3
    // bytes.
    sum = uint16_t(sum + (bits < 2 ? bits : (bits + 7) / 8 * 8));
  }
  return uint16_t((sum + 7) / 8);
}

// Selects by parent, which for a parameter is its function, and rounds each parameter up to whole
// bytes, so a one-bit parameter takes a full byte.
uint16_t PARAMETERS_SIZE() {
  const uint16_t scope = T().scope;
  uint16_t sum = 0;
  for (uint16_t n : Every("PARAMETERS_SIZE", Listed(SymbolIndex::kByParent, scope),
                          [&](uint32_t n) { return T().ids[n].kind == kKindPara && T().ids[n].parent == scope; }))
    sum = uint16_t(sum + (SYMBOL_BITS(n) + 7) / 8);
  return sum;
}

void SET_LOCATION(uint16_t e, uint32_t location) {
  ENTRY(e).location = uint16_t(location);
  EXTRA(e).location_high = uint16_t(location >> 16);
}

void SET_SYMBOL_BITS(uint16_t e, uint32_t bits) {
  ENTRY(e).bits = uint16_t(bits);
  EXTRA(e).size_high = uint8_t(bits >> 16);
}

// ---- type codes ----

bool IS_SYMBOL_INDEX(uint32_t code) { return code >= 32 && code <= kMaxEntry; }

// Codes below 32 read their size from the table, for example 32 for code 12 and 24 for code 15;
// entry numbers use the size stored with the symbol.
uint32_t TYPE_BITS(uint32_t code) {
  static const uint8_t kBits[32] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  8,  16, 16, 32, 32, 32, 24,
                                    48, 48, 48, 64, 64, 64, 0, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  if (code > kMaxEntry) code &= 0x3FF;
  if (code < 32) return kBits[code];
  if (code == 32 || code >= T().ids.size()) return 0;
  return SYMBOL_BITS(code);
}

// Walks through typedefs, arrays and pointers alike and drops those properties on the way. It ends
// at a basic type or at an entry without a type of its own, such as a struct.
TYPE_CODE BASE_TYPE(TYPE_CODE code) {
  for (int guard = 0; IsEntry(code) && code != 32 && guard <= kMaxEntry; ++guard) {
    const TYPE_CODE next = T().ids[code].type;
    if (next == 0) break;
    code = next;
  }
  return code;
}

// A typedef at entry 60 with the pointer attribute and type 8 resolves to 8 with kPointerFlag. If
// 60 comes in already flagged, the walk stops at once and returns 60 flagged, because replacing it
// by 8 would lose one level of pointer. Arrays also stop the walk, since their entry holds the
// element count.
TYPE_CODE RESOLVE_TYPEDEF(TYPE_CODE code) {
  bool pointer = code & kPointerFlag;
  code = TYPE_CODE(code & ~kPointerFlag);
  bool first = true;
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    const IDS_ENTRY& e = T().ids[code];
    // A pointer to a pointer type keeps that type's entry as what it points to.
    const bool pointer_to_pointer = (!first || pointer) && (e.attributes & Attr(kAttrPtr));
    if (e.type == 0 || (e.attributes & Attr(kAttrArray)) || pointer_to_pointer) break;
    if (first) pointer = pointer || (e.attributes & Attr(kAttrPtr));
    first = false;
    code = (e.attributes & Attr(kAttrGate)) ? ROM_ADDRESS_TYPE() : e.type;
  }
  return TYPE_CODE(code | (pointer ? kPointerFlag : 0));
}

TYPE_CODE DECLARED_TYPE_OF(uint16_t e) {
  if (!IsEntry(e)) return 0;
  const IDS_ENTRY& entry = T().ids[e];
  // A struct or union entry is its own type; its type field would not say which one it is.
  if (entry.kind == kKindStru || entry.kind == kKindUnio) return e;
  TYPE_CODE t;
  if (entry.kind == kKindProc && (entry.attributes & Attr(kAttrGate)))
    t = ROM_ADDRESS_TYPE();
  else if (entry.attributes & Attr(kAttrPtr))
    t = TYPE_CODE(entry.type | kPointerFlag);
  else
    t = entry.type;
  return IsEntry(t & ~kPointerFlag) ? RESOLVE_TYPEDEF(t) : t;
}

// The type an expression gets when it uses the symbol's value: for a pointer or reference that is
// an integer code of the pointer's size, 8 for one byte and 10 otherwise, not the type it points
// to.
TYPE_CODE VALUE_TYPE_OF(TYPE_CODE code) {
  const uint32_t stop = Attr(kAttrPtr) | Attr(kAttrRefs) | Attr(kAttrGate);
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    const IDS_ENTRY& e = T().ids[code];
    if ((e.attributes & stop) || e.type == 0) break;
    code = e.type;
  }
  if (IsEntry(code)) {
    const IDS_ENTRY& e = T().ids[code];
    if ((e.attributes & Attr(kAttrPtr)) && (e.attributes & Attr(kAttrTypeM)))
      return POINTER_TYPE_FOR_SPACE(EXTRA(code).address_space, e.kind == kKindPara);
    if (e.attributes & (Attr(kAttrPtr) | Attr(kAttrRefs))) return DEVICE_SETTINGS().pointer_bytes == 1 ? 8 : 10;
  }
  return RESOLVE_TYPEDEF(code);
}

// The flag is taken off first, since it is the outermost level. A result of 0 means that the type
// is neither a pointer nor an array.
TYPE_CODE ELEMENT_TYPE(TYPE_CODE code) {
  if (code & kPointerFlag) return TYPE_CODE(code & ~kPointerFlag);
  if (InUse(code) && (T().ids[code].attributes & (Attr(kAttrPtr) | Attr(kAttrArray)))) return T().ids[code].type;
  return 0;
}

// A pointer entry is rejected, but an array of structs counts, because the walk runs on to the
// entry whose type is 0.
bool IS_STRUCT_TYPE(TYPE_CODE code) {
  if (Has(code, kAttrPtr)) return false;
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    const IDS_ENTRY& e = T().ids[code];
    if (e.type == 0) return e.kind == kKindStru || e.kind == kKindUnio;
    code = e.type;
  }
  return false;
}

bool IS_ARRAY_TYPE(TYPE_CODE code) {
  code = TYPE_CODE(code & ~kPointerFlag);
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    if (T().ids[code].attributes & Attr(kAttrArray)) return true;
    code = T().ids[code].type;
  }
  return false;
}

bool IS_ARRAY_PARAMETER(TYPE_CODE code) { return IsEntry(code) && T().ids[code].kind == kKindPara && IS_ARRAY_TYPE(code); }

uint16_t FUNCTION_POINTER_TYPE(TYPE_CODE code) {
  if (code & kPointerFlag) return 0;
  for (int guard = 0; IsEntry(code) && guard <= kMaxEntry; ++guard) {
    if (T().ids[code].attributes & Attr(kAttrGate)) return code;
    code = T().ids[code].type;
  }
  return 0;
}

TYPE_CODE GATE_TYPE_OR_BYTE_POINTER(TYPE_CODE code) {
  const uint16_t gate = FUNCTION_POINTER_TYPE(code);
  return gate ? gate : TYPE_CODE(0x8008);
}

TYPE_CODE POINTER_OR_BASE_TYPE(TYPE_CODE code) {
  if (Has(code, kAttrPtr)) return DEVICE_SETTINGS().pointer_bytes == 1 ? 8 : 10;
  return BASE_TYPE(code);
}

// Looks only at the pointer flag; POINTER_OR_BASE_TYPE looks at the entry's pointer attribute
// instead.
TYPE_CODE STORAGE_TYPE(TYPE_CODE code) {
  if (code & kPointerFlag) return DEVICE_SETTINGS().pointer_bytes < 2 ? 8 : 10;
  return code;
}

bool IS_BIT_SIZED_TYPE(TYPE_CODE code) {
  const uint32_t bits = TYPE_BITS(code);
  // Codes 23 to 30 are 8 to 15 bits wide, so the size test alone would miss them.
  return (bits >= 1 && bits <= 7) || (code >= 1 && code <= 7) || (code >= 23 && code <= 30);
}

// ---- dump ----

void DUMP_SYMBOL_TABLE(std::ostream& file) {
  file << " #   --ID--       Parent    SCOPE KIND  TYPE  ENTRIES  LOCATION BITS ATTRIBS\n";
  for (uint32_t n = kFirstEntry; n <= T().count; ++n) {
    const IDS_ENTRY& e = T().ids[n];
    std::string line = Num(long(n), 3) + "  " + Num(e.name, 3) + ">  ";
    if (e.name == kNoName) {
      line += " FFFF      ";
    } else {
      std::string text = IdName(e.name & 0x7FFF).substr(0, 20);
      // A star marks names that have the top bit set.
      line += (e.name & 0x8000) ? '*' : ' ';
      line += text + std::string(std::max<size_t>(1, 20 - text.size()), ' ');
    }
    line += " " + Num(e.parent, 8) + " " + " " + Num(e.scope, 5) + "  ";
    line += std::string(e.kind < 14 ? kKindNames[e.kind] : "?") + "  ";
    const char* basic = BasicDumpName(e.type);
    line += basic ? std::string(basic) : Num(e.type, 4) + "  ";
    line += Num(e.entries, 4) + "  " + Num(e.location, 8) + " " + Num(e.bits, 6) + " ";
    for (const AttrName& a : kAttrNames)
      if (e.attributes & Attr(a.bit)) line += a.text;
    file << line << "\n";
  }
  // The functions come from the installed hook, numbered from 1 in the hook's order, each with its
  // entry number.
  const std::vector<uint16_t> functions = DeclarationHooks().function_entries();
  for (size_t i = 0; i < functions.size(); ++i) file << Num(long(i + 1), 3) << Num(functions[i], 6) << "\n";
}

// Created at the first call, so other modules can install their functions regardless of the order
// in which static objects are set up.
DeclarationLinks& DeclarationHooks() {
  static DeclarationLinks links;
  return links;
}

void ResetDeclarationLinks() { DeclarationHooks() = DeclarationLinks(); }

}  // namespace lusk
