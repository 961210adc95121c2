#pragma once
// Unit object files: a unit build ('E') saves what its compile built (the
// settings, source files, identifiers, symbols, functions with their
// intermediate code, marks, RAM map, ROM data, fuses, start-up code,
// interrupts, the unit list and the serial streams) instead of linking; a
// link build ('L') reads each unit back through #import, renumbered after
// everything read before, merges functions that several units define
// identically, and links the whole as one program.
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

// Export modes of #export and #import.
enum UnitExportMode : uint8_t { kExportOnly = 0, kExportExcept = 1, kExportAll = 2 };

// Writes the unit object file `name` (".o" added to a name without "."):
// with ONLY every global whose name is not listed is hidden from the
// link, with EXCEPT every listed one. Raises Ecerror 114 when the file
// cannot be written.
void WRITE_UNIT_OBJECT(const std::string& name, uint8_t export_mode, const std::vector<std::string>& export_list);

// Reads the unit object file `name` into this compile (once per file,
// whatever its letter case); the export rule hides globals as the writer's
// does. Raises Ecerror 13 for a missing file, 19 for an unknown part, 57
// for a second main() and 123 for a file that is not a unit object of this
// part and these settings.
void IMPORT_UNIT_OBJECT(const std::string& name, uint8_t export_mode, const std::vector<std::string>& export_list);

// The end of every import: each pair of functions the import defined twice
// (RECORD_DUPLICATE_DEFINITION) keeps the earlier body when the two are the
// same; otherwise 25 is reported with the function's name.
void MERGE_DUPLICATE_FUNCTIONS();

// An identifier number of the file being imported, mapped to this
// compile's number (unchanged outside an import).
void TRANSLATE_UNIT_SYMBOL(uint16_t& identifier);

}  // namespace lusk
