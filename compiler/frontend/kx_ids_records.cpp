/*
 * Moves symbol records between the symbol table and its outside users, and folds imported
 * functions into declarations the table already has. Imported entries are appended one at a time;
 * a function becomes the pending one, and the entries naming it as parent follow it. The first
 * entry with another parent, or FINISH_SYMBOL_IMPORT, settles it by comparing heads with earlier
 * functions of its name, after which duplicates turn into aliases. An import must therefore end
 * with FINISH_SYMBOL_IMPORT, or its last function stays unsettled.
 */
#include "frontend/kx_ids_records.h"

#include <string>
#include <vector>

#include "base/kx_base_state.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

uint16_t& PendingFunction() {
  static uint16_t pending = 0;
  return pending;
}

// The assignment overwrites all that ADD_SYMBOL filled in, so the entry must be indexed again
// afterwards.
uint16_t AppendEntry(const IDS_ENTRY& record) {
  ADD_SYMBOL(record.name, record.kind, record.type, record.parent, STATUS_NO_ERROR, record.bits, record.attributes);
  const uint16_t n = SYMBOL_COUNT();
  ENTRY(n) = record;
  ReindexSymbol(n);
  return n;
}

// F and every entry after it stand for D and the entries after D.
void MakeAliases(uint16_t f, uint16_t d) {
  // Pairs entries by distance: with f = 50, d = 20 and 52 symbols, 50, 51 and 52 become aliases of
  // 20, 21 and 22. It runs to the end of the table, so F and its parameters must still be the last
  // entries.
  for (uint32_t e = f; e <= SYMBOL_COUNT(); ++e) {
    ENTRY(e).kind = kKindAka;
    ENTRY(e).type = TYPE_CODE(d + (e - f));
  }
}

bool IsInvisible(uint16_t e) { return (ENTRY(e).attributes & Attr(kAttrInvis)) != 0; }
bool IsPrototype(uint16_t e) { return (ENTRY(e).attributes & Attr(kAttrPrototype)) != 0; }

// The newest global function of F's name before F.
uint16_t EarlierDeclaration(uint16_t f) {
  // The test sees e before the decrement, so the body runs from f - 1 down to kFirstEntry.
  for (uint32_t e = f; e-- > kFirstEntry;) {
    const IDS_ENTRY& x = ENTRY(e);
    if (x.name == ENTRY(f).name && x.kind == kKindProc && x.parent == 0 && !IsInvisible(uint16_t(e)))
      return uint16_t(e);
  }
  return 0;
}

void ResolveWithoutOverloading(uint16_t f) {
  const uint16_t d = EarlierDeclaration(f);
  if (d == 0) return;
  std::string difference;
  bool forbids = false;
  uint8_t status = STATUS_NO_ERROR;
  if (COMPARE_FUNCTION_HEADS(f, d, difference, forbids)) {
    COPY_PARAMETER_NAMES(f, d, status);
  } else {
    SET_ERROR_DETAIL(difference);
    REPORT_DIAGNOSTIC(kFunctionDefinitionDiffers, kPosToken);
  }
  // Does not depend on the comparison: once a difference is reported and control returns, F still
  // becomes an alias.
  MakeAliases(f, d);
}

void ResolveWithOverloading(uint16_t f) {
  std::vector<uint16_t> earlier;
  FIND_FUNCTIONS_NAMED(ENTRY(f).name, earlier);
  for (uint16_t d : earlier) {
    if (d >= f || IsInvisible(d)) continue;
    std::string difference;
    bool forbids = false;
    uint8_t status = STATUS_NO_ERROR;
    if (COMPARE_FUNCTION_HEADS(f, d, difference, forbids)) {
      const std::string name = SYMBOL_NAME_TEXT(d);
      // D already has a body here. A second body is recorded as a duplicate and F keeps its own
      // entries, while a mere prototype just becomes an alias.
      if (!IsPrototype(d) && (name.empty() || name[0] != '@')) {
        if (!IsPrototype(f)) {
          RECORD_DUPLICATE_DEFINITION(f, d);
          return;
        }
        MakeAliases(f, d);
        continue;
      }
      COPY_PARAMETER_NAMES(f, d, status);
      const bool body = !IsPrototype(f);
      MakeAliases(f, d);
      // F brought the body, so D, which now stands for both, must no longer count as a prototype.
      if (body) ENTRY(d).attributes &= ~Attr(kAttrPrototype);
      continue;
    }
    // Same name but different heads: both are marked as overloads, and the search goes on because
    // a later candidate may still match.
    ENTRY(f).attributes |= Attr(kAttrOverLoad);
    ENTRY(d).attributes |= Attr(kAttrOverLoad);
    if (forbids) {
      SET_ERROR_SUBJECT("");
      SET_ERROR_DETAIL(SYMBOL_NAME_TEXT(f));
      REPORT_DIAGNOSTIC(kInvalidOverload, kPosToken);
    }
  }
}

}  // namespace

SymbolRecordLinks& SymbolRecordHooks() {
  static SymbolRecordLinks links;
  return links;
}

void ResetSymbolRecordLinks() { SymbolRecordHooks() = SymbolRecordLinks(); }

// Fills a copy and leaves the table alone. For a function, parent carries the code size instead of
// a parent, and location the program address.
bool GET_SYMBOL_FOR_DEBUG(uint16_t entry, IDS_ENTRY& record) {
  if (entry > SYMBOL_COUNT()) return false;
  record = ENTRY(entry);
  if (record.kind == kKindProc) {
    uint16_t size = 0;
    record.location = SymbolRecordHooks().function_address(entry, size);
    record.parent = size;
  } else if (record.attributes & Attr(kAttrConst)) {
    record.location = SymbolRecordHooks().const_table_data_address(entry);
  }
  return true;
}

uint16_t ADD_SYMBOL_ENTRY(const IDS_ENTRY& record) {
  const uint16_t n = AppendEntry(record);
  ENTRY(n).entries = record.kind == kKindProc ? n : 0;
  IDS_EXTRA_ENTRY& x = EXTRA(n);
  x = IDS_EXTRA_ENTRY{};
  x.location_high = 0;
  return n;
}

bool GET_SYMBOL_RECORDS(uint16_t entry, IDS_ENTRY& record, IDS_EXTRA_ENTRY& extra, SOURCE_POSITION& position) {
  if (entry > SYMBOL_COUNT()) return false;
  record = ENTRY(entry);
  extra = EXTRA(entry);
  position = DECLARATION_POSITION(entry);
  return true;
}

uint16_t IMPORT_SYMBOL_RECORDS(const IDS_ENTRY& record, const IDS_EXTRA_ENTRY& extra, const SOURCE_POSITION& position) {
  // Must come before the append, since aliasing reaches to the end of the table and would take in
  // the new entry. The parent must already be numbered for this table.
  if (PendingFunction() != 0 && record.parent != PendingFunction()) FINISH_SYMBOL_IMPORT();
  const uint16_t n = AppendEntry(record);
  EXTRA(n) = extra;
  DECLARATION_POSITION(n) = position;
  if (record.kind == kKindProc) PendingFunction() = n;
  return n;
}

// Leaves the function pending; FINISH_SYMBOL_IMPORT clears it.
void RESOLVE_IMPORTED_FUNCTION() {
  const uint16_t f = PendingFunction();
  if (f == 0 || f > SYMBOL_COUNT()) return;
  const bool overloading = DEVICE_SETTINGS().overload_mode != 0 || (ENTRY(f).attributes & Attr(kAttrOverLoad));
  if (overloading) ResolveWithOverloading(f);
  else ResolveWithoutOverloading(f);
}

void FINISH_SYMBOL_IMPORT() {
  RESOLVE_IMPORTED_FUNCTION();
  PendingFunction() = 0;
}

void ALIAS_MEMBERS(uint16_t first, uint16_t target) {
  if (first < kFirstEntry || first > SYMBOL_COUNT()) return;
  ENTRY(first).kind = kKindAka;
  ENTRY(first).type = target;
  // Unlike MakeAliases, skips entries of other parents but still counts them in the distance: with
  // first = 40 and target = 10, member 42 becomes an alias of 12 whatever 41 is.
  for (uint32_t e = first + 1u; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).parent != first) continue;
    ENTRY(e).kind = kKindAka;
    ENTRY(e).type = TYPE_CODE(target + (e - first));
  }
}

}  // namespace lusk
