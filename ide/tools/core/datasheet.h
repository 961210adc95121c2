#pragma once
// "View Data Sheet" without its window: the data-sheet folder and run mode
// of the settings, the other PDFs of the folder, finding a part's data
// sheet (or an older revision of it).
#include <string>
#include <vector>

namespace tools {

struct DataSheetSettings {
  std::string directory;  // as typed; default the installation's "Data Sheets/"
  int runmode = 0;
};
// [datasheets] of the IDE's settings file.
DataSheetSettings ReadDataSheetSettings();
// False with `error` when the settings file cannot be written.
bool StoreDataSheetSettings(const DataSheetSettings& settings, std::string& error);

// The folder with a trailing "/".
std::string WithSlash(const std::string& folder);
// The names (without ".pdf") of the folder's PDFs whose name does not
// begin with a digit, sorted; none for a missing folder.
std::vector<std::string> ListOtherDataSheets(const std::string& folder);

// Where a part's data sheet `name` (without ".pdf") is: `file` is folder +
// name + ".pdf"; when it is missing, `older` is the plain name (the first
// "-PRINT" removed) or an older revision (the upper-case letter before
// ".pdf" stepped down to B) that exists, else empty.
struct DataSheetLookup {
  std::string file, older;
  bool exists = false;
};
DataSheetLookup FindDataSheet(const std::string& folder, const std::string& name);
// Why part `part`'s data sheet `name` cannot be looked for in `folder`:
// the device database names none, or the folder is missing; empty when it
// can be.
std::string DataSheetLookupError(const std::string& folder, const std::string& part, const std::string& name);

}  // namespace tools
