#pragma once
// The two dialogs of "Change Field" in the register frame, as models: the
// register definition of a map entry with its group ("Select Register
// Definition") and the name of one bit ("Bit Identifier"). They change the
// frame's tables in memory; a definition read from the database is copied
// before a bit of it is renamed, unless all parts are to change.
#include <functional>
#include <string>
#include <vector>

#include "mvsfr.h"

namespace mv {

// A combo item and the number it carries (a definition, category or name;
// -1 for "new bit definition").
struct ComboItem {
  std::string text;
  int index = 0;
};

// "Select Register Definition" (Tfmveditbyte).
class EditByteDialog {
 public:
  std::vector<ComboItem> bytecombo;  // register names, sorted
  std::string byteText;              // the name shown
  std::vector<ComboItem> bitdefs;    // "new bit definition" and the definitions' bits, sorted
  int bitdefsIndex = -1;             // the line chosen
  std::vector<ComboItem> catcombo;   // the categories in order
  int catIndex = -1;                 // the group chosen; -1 none
  unsigned width = 0;                // the width the combos were filled for

  // The definitions of the register `name`, one line each.
  void FillBitDefinitions(const RegisterTables& tables, const std::string& name);
  // A register name chosen in the combo: its definitions, the last selected.
  void ByteComboChange(const RegisterTables& tables, const std::string& name);
  void AddByteName();  // "Add New Byte Name"
  void AddGroup();     // "Add New group Definition"
  bool Apply() const { return catIndex >= 0 && size_t(catIndex) < catcombo.size(); }  // "Apply"
};

// "Bit Identifier" (TFmveditbit).
class EditBitDialog {
 public:
  std::vector<ComboItem> bitcombo;  // all register names, sorted, filled once
  bool filled = false;
  int selected = -1;  // position in bitcombo
  bool modifyall = false;
  void AddNew();  // "Add New"
};

// Shows a dialog modally; true when it closed with OK.
using EditByteRunner = std::function<bool(EditByteDialog&)>;
using EditBitRunner = std::function<void(EditBitDialog&)>;

void EditRegisterDefinition(EditByteDialog& dialog, RegisterTables& tables, kx::AddressPair& entry,
                            const EditByteRunner& show);
void EditBitName(EditBitDialog& dialog, RegisterTables& tables, kx::AddressPair& entry, int bit,
                 const EditBitRunner& show);

}  // namespace mv
