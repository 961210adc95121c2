/*
 * Keeps one process-wide list of built-in functions in a fixed array whose slot 0 stays unused, so
 * that 0 can mean "not found". Registration lower-cases the name, turns it into an identifier and
 * appends an entry; searches then compare identifiers from slot 1 upward. A reset only sets the
 * count back to 0, and old slots stay behind it until they are overwritten.
 */
#include "frontend/kx_builtin_table.h"

#include <array>

#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"

namespace lusk {

namespace {

struct BuiltinTable {
  std::array<BUILTIN_ENTRY, kBuiltinCapacity + 1> entries;
  uint16_t count = 0;
};

BuiltinTable& Table() {
  static BuiltinTable table;
  return table;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

uint16_t BUILTIN_COUNT() { return Table().count; }

void RESET_BUILTIN_TABLE() { Table().count = 0; }

const BUILTIN_ENTRY& BUILTIN(uint16_t n) {
  static const BUILTIN_ENTRY empty;
  return n >= 1 && n <= Table().count ? Table().entries[n] : empty;
}

uint16_t FIND_BUILTIN(uint16_t name_id) {
  for (uint16_t n = 1; n <= Table().count; ++n)
    if (Table().entries[n].name_id == name_id) return n;
  return 0;
}

void REGISTER_BUILTIN_EX(BUILTIN_HANDLER handler, const std::string& name, uint16_t count_code, uint16_t variant,
                         const std::string& kinds) {
  BuiltinTable& t = Table();
  if (t.count >= kBuiltinCapacity) throw Ecerror(kLimitReached, "built-in functions");
  // With a count of 254 the entry lands in slot 255, the last of the 256 elements; the next call
  // throws above, before the count moves.
  BUILTIN_ENTRY& e = t.entries[++t.count];
  e.name_id = ADD_ID(LowerAscii(name));
  e.handler = handler;
  e.count_code = count_code;
  e.variant = variant;
  e.kinds = kinds.substr(0, 3);
}

void REGISTER_BUILTIN(BUILTIN_HANDLER handler, const std::string& name, uint16_t count_code,
                      const std::string& kinds) {
  REGISTER_BUILTIN_EX(handler, name, count_code, 0, kinds);
}

void FIND_OR_ADD_ID(const std::string& name, uint16_t& id, uint8_t& is_new) {
  id = FIND_ID(true, name);
  is_new = id == 0;
  if (is_new) id = ADD_ID(name);
}

void BUILTIN_COUNT_RANGE(uint16_t count_code, unsigned& low, unsigned& high) {
  switch (count_code) {
    case 250: case 255: low = 2, high = 2; return;
    case 251: case 252: low = 1, high = 1; return;
    case 253: low = 0, high = 255; return;
    case 254: low = 1, high = 255; return;
    // The low four bits give the low number and the next four the high one, so 0x31 means 1 to 3.
    // Codes 250 to 255 are picked out above because this split would read 253 (0xFD) as 13 to 15.
    default: low = count_code & 15u, high = (count_code >> 4) & 15u; return;
  }
}

void WRITE_BUILTIN_ESYM_RECORDS(std::ostream& file) {
  for (uint16_t n = 1; n <= Table().count; ++n) {
    const BUILTIN_ENTRY& e = Table().entries[n];
    unsigned low = 0, high = 0;
    BUILTIN_COUNT_RANGE(e.count_code, low, high);
    std::string name;
    ID_NAME(e.name_id, name);
    file << "F B \"" << name << "\" " << low << ' ' << high << '\n';
  }
}

}  // namespace lusk
