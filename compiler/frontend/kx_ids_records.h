#pragma once
// The symbol records the debug-file writers and the unit object files
// exchange with the symbol table: entries with their final program
// addresses, raw copies of entries, entries appended on import, and the
// matching of imported functions against earlier declarations, which turns
// imported duplicates into aliases (kind AKA).
#include <cstdint>
#include <functional>

#include "frontend/kx_ids.h"

namespace lusk {

struct SymbolRecordLinks {
  // FUNCTION_ADDRESS_BY_SYMBOL of the function table: address and code
  // size; 0xFFFF when not placed.
  std::function<uint16_t(uint16_t symbol, uint16_t& code_size)> function_address = [](uint16_t, uint16_t& size) {
    size = 0;
    return uint16_t(0xFFFF);
  };
  // The first data word of a constant table "@const" + entry; 0xFFFF none.
  std::function<uint16_t(uint16_t entry)> const_table_data_address = [](uint16_t) { return uint16_t(0xFFFF); };
};
SymbolRecordLinks& SymbolRecordHooks();
void ResetSymbolRecordLinks();

bool GET_SYMBOL_FOR_DEBUG(uint16_t entry, IDS_ENTRY& record);
uint16_t ADD_SYMBOL_ENTRY(const IDS_ENTRY& record);
bool GET_SYMBOL_RECORDS(uint16_t entry, IDS_ENTRY& record, IDS_EXTRA_ENTRY& extra, SOURCE_POSITION& position);
uint16_t IMPORT_SYMBOL_RECORDS(const IDS_ENTRY& record, const IDS_EXTRA_ENTRY& extra,
                               const SOURCE_POSITION& position);
// Settles the imported function that is pending; nothing when none is.
void RESOLVE_IMPORTED_FUNCTION();
// Ends an import: the pending function is settled, nothing stays pending.
void FINISH_SYMBOL_IMPORT();
void ALIAS_MEMBERS(uint16_t first, uint16_t target);

}  // namespace lusk
