#pragma once
// The property-grid rows of the two part editors: which field of the part
// record each row shows, its kind, its limit and its choices. Each row is
// bound to its field, so two rows of the same caption stay apart, and only
// the rows that were shown are read back.
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvgrid.h"

namespace mv {

enum class RowKind {
  Logical,    // check: the field holds 0 or 1
  Inverted,   // check: shown checked when the field is 0
  Integer,    // decimal number
  Hex,        // hexadecimal number
  List,       // choice: the field holds the entry number
  DataEe,     // number: the field holds bytes / 16
  PinChoice,  // choice of the port pins
  Icd,        // choice of the debugger interfaces, by id
  DataSheet,  // text: the stored name followed by ".pdf"
  Pinout      // text of one character
};

// When a row is shown (taken from the part as it was loaded).
enum class RowWhen : uint8_t { Always, Family0, Family3, Family4, NotFamily4, Enhanced16 };

struct PartRow {
  const char* section;  // "" for a top-level row
  const char* caption;
  const char* field;    // the label in kx::ChipFields()
  RowKind kind;
  uint32_t limit;       // numbers: the maximum; texts: the length
  const char* list;     // choices; nullptr: the field's code list
  RowWhen when;
};

const std::vector<PartRow>& Rows8Bit();
const std::vector<PartRow>& Rows16Bit();

// Pin choices: "na" then A0.. per port letter A-H and J, with 8 pins (73
// entries) or 16 pins (145), and "RP" after them when asked.
std::string PinChoices(unsigned pinsPerPort, bool withRp);

// What decides how rows are shown.
struct RowContext {
  bool pic24 = false;
  uint8_t family = 0;
  bool enhanced = false;
  std::string pinChoices;
  std::string icdNames;  // IcdNameList
};

bool RowShown(const PartRow& row, const RowContext& context);
// The row's choices text.
std::string RowChoices(const PartRow& row, const RowContext& context);
// The field of a row; nullptr when the table names a field that does not
// exist (a test checks that none does).
const kx::ChipField* RowField(const PartRow& row);

// Clears the grid and adds the rows that apply, with sections, each bound to
// its row number. A pinout character below the blank is first made "?" in
// `record`.
void ShowRows(Grid& grid, const std::vector<PartRow>& rows, kx::TChipRecord& record, const RowContext& context);
// Writes every bound row of the grid back into its field.
void CollectRows(const Grid& grid, const std::vector<PartRow>& rows, kx::TChipRecord& record);

}  // namespace mv
