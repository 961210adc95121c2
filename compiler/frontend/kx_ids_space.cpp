/*
 * Keeps the user-defined address spaces and places variables in them. A definition is checked,
 * stored under the next number and given a symbol whose location is that number, which is how
 * later lookups get from a name to its record. Allocation takes bytes from the current space's
 * ranges, or from program memory when such a space has no ranges. Space 0 means no space
 * throughout. A space without access functions is plain RAM: its bytes are reserved at definition,
 * and its variables are then treated as ordinary ones.
 */
#include "frontend/kx_ids_space.h"

#include <functional>
#include <vector>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "platform/text.h"

namespace lusk {

namespace {

constexpr size_t kSpaceGrowth = 8;

// Numbers start at 1, so slot 0 of the list stays unused and the list is one longer than the
// spaces it can hold.
struct Spaces {
  std::vector<ADDRESSMOD_RECORD> list = std::vector<ADDRESSMOD_RECORD>(kSpaceGrowth + 1);
  uint16_t count = 0;
  uint8_t default_space = 0;
};

Spaces& SpaceStore() {
  static Spaces spaces;
  return spaces;
}

// A number out of range gives a shared fallback record, reset on each such request, so callers can
// read fields without a check and a stray write does not last.
ADDRESSMOD_RECORD& Space(uint32_t n) {
  static ADDRESSMOD_RECORD none;
  if (n >= 1 && n <= SpaceStore().count) return SpaceStore().list[n];
  none = ADDRESSMOD_RECORD{};
  none.mode = 0;
  return none;
}

// Keeps the first error; later ones do not replace it.
void FailSpace(uint8_t& status, uint8_t code) {
  if (status == STATUS_NO_ERROR) status = code;
}

// Low byte first whatever the host's order: 0x1234 in two bytes is stored as 34 12.
void PutLE(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool RangesClash(const ADDRESSMOD_RECORD& r) {
  const unsigned count = std::min<unsigned>(r.range_count, 8);
  for (unsigned a = 0; a < count; ++a)
    for (unsigned b = a + 1; b < count; ++b) {
      // Sums are 64-bit so that start + size cannot wrap. The end is the first byte behind the
      // range, so 0x20 with size 0x10 clashes with a range starting at 0x30.
      const uint64_t a_start = r.ranges[a].start, a_end = a_start + r.ranges[a].size;
      const uint64_t b_start = r.ranges[b].start, b_end = b_start + r.ranges[b].size;
      if (a_start <= b_end && b_start <= a_end) return true;  // overlap or touch
    }
  return false;
}

// A read or write function: a visible function with three parameters.
bool AcceptableAccessFunction(uint16_t name) {
  const uint16_t f = FIND_SYMBOL(name, true, 0, false);
  if (f == 0 || ENTRY(f).kind != kKindProc) return false;
  // Parameters lie directly behind their function in the table, so the three entries after f are
  // tested.
  for (uint32_t k = 1; k <= 3; ++k)
    if (f + k > SYMBOL_COUNT() || ENTRY(f + k).kind != kKindPara) return false;
  return true;
}

void CheckFunctions(ADDRESSMOD_RECORD& r, uint8_t& status) {
  if (r.read_function != 0 && plat::UpperCase(IdName(r.read_function)) != "READ_PROGRAM_MEMORY" &&
      !AcceptableAccessFunction(r.read_function)) {
    SET_ERROR_DETAIL("Invalid READ function");
    FailSpace(status, kBadAddressmodDefinition);
  }
  // The two built-in names need no declared function. The write name is also what marks the space
  // as program memory, which later decides pointer width and where variables go.
  if (r.write_function != 0 && plat::UpperCase(IdName(r.write_function)) == "WRITE_PROGRAM_MEMORY") {
    r.program_memory = 1;
  } else if (r.write_function != 0 && !AcceptableAccessFunction(r.write_function)) {
    SET_ERROR_DETAIL("Invalid WRITE function");
    FailSpace(status, kBadAddressmodDefinition);
  }
}

// A space over plain RAM: its ranges are taken from the RAM map.
void ReserveRanges(const ADDRESSMOD_RECORD& r) {
  bool clash = false;
  for (unsigned k = 0; k < std::min<unsigned>(r.range_count, 8); ++k) {
    // Bytes from 2048 up are not reserved. The loop carries on after a clash, so the free bytes
    // are still taken and one diagnostic covers all ranges.
    const uint64_t end = std::min<uint64_t>(uint64_t(r.ranges[k].start) + r.ranges[k].size, 2048);
    for (uint64_t a = r.ranges[k].start; a < end; ++a)
      if (RESERVE_RAM_BYTE(uint32_t(a)) != 0) clash = true;
  }
  if (clash) REPORT_DIAGNOSTIC(kMemoryNotAvailable, kPosToken);
}

bool IsProgramMemorySpace(const ADDRESSMOD_RECORD& r) { return r.program_memory != 0; }

}  // namespace

// Twelve bytes of header, then eight ranges of twelve (start, size, used): range 7 fills bytes 96
// to 107. ADDRESSMOD_FROM_BYTES reads the same offsets, so the two must change together.
std::array<uint8_t, 108> ADDRESSMOD_TO_BYTES(const ADDRESSMOD_RECORD& r) {
  std::array<uint8_t, 108> b{};
  PutLE(&b[0], r.name, 2);
  b[2] = r.mode, b[3] = r.unused3;
  PutLE(&b[4], r.read_function, 2);
  PutLE(&b[6], r.write_function, 2);
  b[8] = r.program_memory, b[9] = r.range_count;
  PutLE(&b[10], r.unused10, 2);
  for (size_t k = 0; k < 8; ++k) {
    PutLE(&b[12 + 12 * k], r.ranges[k].start, 4);
    PutLE(&b[16 + 12 * k], r.ranges[k].size, 4);
    PutLE(&b[20 + 12 * k], r.ranges[k].used, 4);
  }
  return b;
}

ADDRESSMOD_RECORD ADDRESSMOD_FROM_BYTES(const uint8_t* b) {
  ADDRESSMOD_RECORD r;
  r.name = uint16_t(GetLE(&b[0], 2));
  r.mode = b[2], r.unused3 = b[3];
  r.read_function = uint16_t(GetLE(&b[4], 2));
  r.write_function = uint16_t(GetLE(&b[6], 2));
  r.program_memory = b[8], r.range_count = b[9];
  r.unused10 = uint16_t(GetLE(&b[10], 2));
  for (size_t k = 0; k < 8; ++k)
    r.ranges[k] = ADDRESSMOD_RANGE{GetLE(&b[12 + 12 * k], 4), GetLE(&b[16 + 12 * k], 4), GetLE(&b[20 + 12 * k], 4)};
  return r;
}

// The old records stay in the list but cannot be reached with a count of 0, and new definitions
// overwrite them.
void RESET_ADDRESS_SPACES() {
  SpaceStore().count = 0;
  SpaceStore().default_space = 0;
  SET_CURRENT_ADDRESSMOD(0);
}

uint16_t ADD_ADDRESSMOD_RECORD(const ADDRESSMOD_RECORD& record) {
  Spaces& s = SpaceStore();
  if (s.count == 255) throw Ecerror(kLimitReached, "address spaces");  // space numbers travel in one byte
  // The list starts with 9 slots for spaces 1 to 8; the ninth space finds 8 + 1 >= 9 and grows it
  // to 17.
  if (size_t(s.count) + 1 >= s.list.size()) s.list.resize(s.list.size() + kSpaceGrowth);
  s.list[++s.count] = record;
  return s.count;
}

uint16_t ADDRESSMOD_COUNT() { return SpaceStore().count; }

bool GET_ADDRESSMOD_RECORD(uint16_t n, ADDRESSMOD_RECORD& record) {
  if (n == 0 || n > SpaceStore().count) return false;
  record = SpaceStore().list[n];
  return true;
}

uint16_t ADDRESSMOD_ACCESS_FUNCTION(uint16_t space, int which, bool& program_memory) {
  const ADDRESSMOD_RECORD& r = Space(space);
  program_memory = r.program_memory != 0;
  return which == 1 ? r.read_function : r.write_function;
}

void DEFINE_ADDRESSMOD(uint16_t name, const ADDRESSMOD_RECORD& record, uint8_t& status) {
  ADDRESSMOD_RECORD r = record;
  r.program_memory = 0;
  r.name = name;
  if (r.range_count > 8) r.range_count = 8;
  // Mode 0 excludes a write function and mode 1 a read function.
  if ((r.mode == 0 && r.write_function != 0) || (r.mode == 1 && r.read_function != 0)) {
    FailSpace(status, kBadAddressmodDefinition);
  } else if (RangesClash(r)) {
    FailSpace(status, kBadAddressmodRange);
  }
  for (unsigned k = 0; k < r.range_count && status == STATUS_NO_ERROR; ++k)
    if (r.ranges[k].size == 0) FailSpace(status, kBadAddressmodRange);  // an end below its start
  CheckFunctions(r, status);
  // A faulty definition is stored too and uses up a number, but returns below before it gets a
  // symbol, so its name does not lead to it.
  const uint16_t n = ADD_ADDRESSMOD_RECORD(r);
  if (status != STATUS_NO_ERROR) return;
  const uint16_t earlier = FIND_SYMBOL(name, true, 0, true);
  if (earlier != 0) {
    REPORT_REDECLARATION(earlier, status);
    if (status != STATUS_NO_ERROR) return;
  }
  ADD_SYMBOL(name, kKindTypeM, 0, 0, status, 0, 0);
  // The location of a space's symbol is its number, which ADDRESSMOD_OF_NAME and
  // SET_DEFAULT_ADDRESSMOD read back.
  SET_LOCATION(SYMBOL_COUNT(), n);
  if (r.read_function == 0 && r.write_function == 0) ReserveRanges(r);
}

uint8_t ADDRESSMOD_OF_NAME(uint16_t name, bool make_current) {
  uint32_t e = LOOKUP_SYMBOL(name);
  // Follows type names until one is a space; the guard ends a chain that loops. Without a space
  // the result is 0 and the current space stays as it was.
  for (int guard = 0; guard < 64 && e >= kFirstEntry && e <= SYMBOL_COUNT(); ++guard) {
    if (ENTRY(e).kind == kKindTypeM) {
      const uint8_t space = uint8_t(ENTRY(e).location);
      if (make_current) SET_CURRENT_ADDRESSMOD(space);
      return space;
    }
    if (ENTRY(e).kind != kKindType) return 0;
    e = ENTRY(e).type;
  }
  return 0;
}

// Name 0 removes the default. Type names standing for a space are not followed here, and a refused
// name leaves the old default.
bool SET_DEFAULT_ADDRESSMOD(uint16_t name) {
  if (name == 0) {
    SpaceStore().default_space = 0;
    return true;
  }
  const uint16_t e = LOOKUP_SYMBOL(name);
  if (e == 0 || ENTRY(e).kind != kKindTypeM) return false;
  SpaceStore().default_space = uint8_t(ENTRY(e).location);
  return true;
}

uint8_t DEFAULT_ADDRESSMOD() { return SpaceStore().default_space; }

void CLEAR_CURRENT_ADDRESSMOD() { SET_CURRENT_ADDRESSMOD(0); }

TYPE_CODE POINTER_TYPE_FOR_SPACE(uint8_t space, bool parameter) {
  if (IsProgramMemorySpace(Space(space))) {
    // Two bytes suffice up to 0x7FFF. Beyond that a parameter takes three bytes, except on family
    // 6, where it takes four like any other pointer.
    if (ROM_SIZE() <= 0x7FFF) return TC_WORD;
    return parameter && DEVICE_FAMILY() != 6 ? TC_3BYTE : TC_DWORD;
  }
  return DEVICE_SETTINGS().pointer_bytes == 2 ? TC_WORD : TC_BYTE;
}

// Space number in the top byte, location in the lower 24 bits: space 2 at 0x1234 gives 0x02001234.
// The result is 0 unless a space with both access functions is found along the type chain.
uint32_t ADDRESS_SPACE_LOCATION(uint32_t code) {
  for (int guard = 0; guard < 64 && code >= kFirstEntry && code <= SYMBOL_COUNT(); ++guard) {
    const IDS_ENTRY& e = ENTRY(code);
    const bool in_space = (e.attributes & Attr(kAttrTypeM)) != 0;
    // Such a pointer lies outside any space itself; where its target lies is answered by
    // POINTER_ADDRESS_SPACE_LOCATION.
    if ((e.attributes & Attr(kAttrPtr)) && !in_space) return 0;
    if (in_space) {
      const ADDRESSMOD_RECORD& r = Space(EXTRA(code).address_space);
      if (r.read_function != 0 && r.write_function != 0)
        return (uint32_t(EXTRA(code).address_space) << 24) | (uint32_t(e.location) & 0xFFFFFF);
    }
    code = e.type & 0x3FFF;
  }
  return 0;
}

uint32_t POINTER_ADDRESS_SPACE_LOCATION(uint32_t code) {
  if (code < kFirstEntry || code > SYMBOL_COUNT()) return 0;
  const IDS_ENTRY& e = ENTRY(code);
  if ((e.attributes & Attr(kAttrPtr)) && !(e.attributes & Attr(kAttrTypeM))) return ADDRESS_SPACE_LOCATION(e.type);
  return 0;
}

void ALLOCATE_IN_ADDRESS_SPACE(uint16_t entry, uint32_t bytes, uint8_t& status) {
  const uint8_t space = CURRENT_ADDRESSMOD();
  EXTRA(entry).address_space = space;
  if (space == 0 || space > SpaceStore().count) return FailSpace(status, kNotEnoughRam);
  ADDRESSMOD_RECORD& r = SpaceStore().list[space];
  const bool bit = SYMBOL_BITS(entry) == 1;
  if (r.range_count > 0 || !IsProgramMemorySpace(r)) {
    for (unsigned k = 0; k < std::min<unsigned>(r.range_count, 8); ++k) {
      ADDRESSMOD_RANGE& range = r.ranges[k];
      // The first range with enough room wins, and its bytes are handed out in order and not given
      // back. Testing size against used first keeps the unsigned subtraction from wrapping.
      if (range.size < range.used || range.size - range.used < bytes) continue;
      // Bits are addressed by bit number: with start 0x40 and 2 bytes used, a bit gets 0x210 and a
      // byte 0x42.
      SET_LOCATION(entry, (range.start + range.used) * (bit ? 8 : 1));
      range.used += bytes;
      // Without access functions the variable is plain RAM, so it loses the space attribute and
      // ADDRESS_SPACE_LOCATION no longer counts it as lying in one.
      if (r.read_function == 0 && r.write_function == 0)
        ENTRY(entry).attributes = (ENTRY(entry).attributes & ~Attr(kAttrTypeM)) | Attr(kAttrAll);
      return;
    }
    return FailSpace(status, kNotEnoughRam);
  }
  // Address 0 stands for failure, as does a hook that is not set.
  const uint32_t address = DeclarationHooks().allocate_rom_block ? DeclarationHooks().allocate_rom_block(bytes) : 0;
  if (address == 0) return FailSpace(status, kNotEnoughRam);
  SET_LOCATION(entry, address);
}

// An unknown name yields space 0. A number past the end of the table after the commit is replaced
// by the last entry.
uint16_t MAKE_SPACE_POINTER_TYPE(uint16_t space_name, TYPE_CODE type) {
  const uint16_t e = LOOKUP_SYMBOL(space_name);
  const uint8_t space = e ? uint8_t(ENTRY(e).location) : 0;
  COMMIT_TEMPORARY_ENTRIES();
  const uint16_t result = FIND_OR_MAKE_TYPE_ENTRY(type, Attr(kAttrTypeM), space);
  COMMIT_TEMPORARY_ENTRIES();
  return result > SYMBOL_COUNT() ? SYMBOL_COUNT() : result;
}

}  // namespace lusk
