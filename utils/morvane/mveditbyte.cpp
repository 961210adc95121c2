/*
 * Keeps the lists of the register and bit dialogs in step with the register tables. List items
 * carry a table number as well as their text, because sorting moves them and a position then says
 * nothing about the table entry. The two Edit functions fill a dialog, let the caller's runner
 * show it and afterwards write the choice into the tables and the address entry; the dialogs' own
 * methods change only their lists and selection.
 */
#include "mveditbyte.h"

#include <algorithm>

#include "platform/text.h"
#include "utility.h"

namespace mv {

namespace {

constexpr const char* kNewDefinition = "new bit definition";

void SortItems(std::vector<ComboItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const ComboItem& a, const ComboItem& b) { return a.text < b.text; });
}

int PositionOf(const std::vector<ComboItem>& items, int index) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].index == index) return int(i);
  return -1;
}

// An answer of an input box, upper-cased; false when cancelled or empty.
bool AskName(const std::string& caption, const std::string& prompt, std::string& answer) {
  answer.clear();
  if (!kx::InputTextBox(prompt, caption, answer)) return false;
  answer = plat::UpperCase(plat::Trim(answer));
  return !answer.empty();
}

}  // namespace

// Lists the definitions that share `name`, one line each with the highest bit first. An unnamed
// bit becomes 13 spaces to hold its column, and the selection is left at none for the caller to
// set.
void EditByteDialog::FillBitDefinitions(const RegisterTables& tables, const std::string& name) {
  bitdefs = {{kNewDefinition, -1}};
  for (size_t i = 0; i < tables.definitions.size(); ++i) {
    const RegisterDefinition& d = tables.definitions[i];
    if (ShownRegisterName(d.name) != name) continue;
    std::string line;
    for (size_t bit = tables.width; bit-- > 0;) {
      const uint16_t n = bit < d.bits.size() ? d.bits[bit] : 0;
      line += n == 0 ? std::string(13, ' ') : tables.NameText(n) + "   ";
    }
    bitdefs.push_back({line, int(i + 1)});
  }
  SortItems(bitdefs);
  bitdefsIndex = -1;
}

void EditByteDialog::ByteComboChange(const RegisterTables& tables, const std::string& name) {
  byteText = name;
  FillBitDefinitions(tables, name);
  // For a name without definitions the last entry is the only one, the offer of a new definition.
  bitdefsIndex = int(bitdefs.size()) - 1;
}

void EditByteDialog::AddByteName() {
  std::string name;
  if (!AskName("Add Register Definition", "Identifier: ", name)) return;
  name = name.substr(0, 16);
  // Number 0, as no definition exists yet. The table gets one only when EditRegisterDefinition
  // sees the new entry chosen.
  bytecombo.push_back({name, 0});
  SortItems(bytecombo);
  byteText = name;
  bitdefs = {{kNewDefinition, -1}};
  bitdefsIndex = 0;
}

void EditByteDialog::AddGroup() {
  std::string identifier, group, description;
  if (!AskName("Add Group Definition", "Identifier (like TIMER1): ", identifier)) return;
  if (!AskName("Add Group Definition", "Group (like TMR): ", group)) return;
  if (!kx::InputTextBox("Description: ", "Add Group Definition", description) || description.empty()) return;
  // Appended and not sorted, so the position plus 1 stays the category's number.
  catcombo.push_back({(identifier + " " + group + " " + description).substr(0, 40), int(catcombo.size() + 1)});
  catIndex = int(catcombo.size()) - 1;
}

void EditRegisterDefinition(EditByteDialog& dialog, RegisterTables& tables, kx::AddressPair& entry,
                            const EditByteRunner& show) {
  // The dialog is reused between calls, and its width tells which tables the lists were built
  // from; they are rebuilt only when it differs.
  if (dialog.width != tables.width) {
    dialog.bytecombo.clear();
    for (size_t i = 0; i < tables.definitions.size(); ++i) {
      const std::string name = ShownRegisterName(tables.definitions[i].name);
      const bool listed = std::any_of(dialog.bytecombo.begin(), dialog.bytecombo.end(),
                                      [&](const ComboItem& c) { return c.text == name; });
      if (!listed) dialog.bytecombo.push_back({name, int(i + 1)});
    }
    SortItems(dialog.bytecombo);
    dialog.catcombo.clear();
    for (size_t i = 0; i < tables.categories.size(); ++i) dialog.catcombo.push_back({tables.categories[i], int(i + 1)});
    dialog.width = tables.width;
  }
  const RegisterDefinition* current = tables.Definition(entry.number);
  dialog.byteText = current ? ShownRegisterName(current->name) : "";
  dialog.FillBitDefinitions(tables, dialog.byteText);
  dialog.bitdefsIndex = PositionOf(dialog.bitdefs, entry.number);
  // Groups count from 1 and 0 gives no selection; storing adds the 1 back.
  dialog.catIndex = current ? int(current->group) - 1 : -1;
  if (dialog.catIndex >= int(dialog.catcombo.size())) dialog.catIndex = -1;
  // So far only the dialog has changed, so leaving here keeps the tables and the entry as they
  // were.
  if (!show || !show(dialog) || !dialog.Apply()) return;
  if (dialog.bitdefsIndex < 0 || size_t(dialog.bitdefsIndex) >= dialog.bitdefs.size()) return;
  const int chosen = dialog.bitdefs[size_t(dialog.bitdefsIndex)].index;
  if (chosen < 0) {
    tables.definitions.push_back({dialog.byteText.substr(0, 16), 0, std::vector<uint16_t>(tables.width)});
    entry.number = uint16_t(tables.definitions.size());
  } else {
    entry.number = uint16_t(chosen);
  }
  tables.definitions[entry.number - 1u].group = uint8_t(dialog.catIndex + 1);
  if (dialog.catcombo.size() > tables.categories.size())
    tables.categories.push_back(dialog.catcombo.back().text.substr(0, 40));
}

void EditBitDialog::AddNew() {
  std::string name;
  if (!AskName("Add Bit Identifier", "Identifier: ", name)) return;
  // One above the highest number in use, since the last item of the sorted list need not have it.
  int next = 0;
  for (const ComboItem& c : bitcombo) next = std::max(next, c.index);
  bitcombo.push_back({name.substr(0, 16), next + 1});
  SortItems(bitcombo);
  selected = PositionOf(bitcombo, next + 1);
}

void EditBitName(EditBitDialog& dialog, RegisterTables& tables, kx::AddressPair& entry, int bit,
                 const EditBitRunner& show) {
  const RegisterDefinition* definition = tables.Definition(entry.number);
  if (!definition || bit < 0 || size_t(bit) >= definition->bits.size()) return;
  // Copied now, as the push_back below can move the definitions and leave `definition` dangling.
  const uint16_t current = definition->bits[size_t(bit)];
  if (!dialog.filled) {
    for (size_t i = 0; i < tables.names.size(); ++i) dialog.bitcombo.push_back({tables.names[i], int(i + 1)});
    SortItems(dialog.bitcombo);
    dialog.filled = true;
  }
  dialog.selected = PositionOf(dialog.bitcombo, current);
  if (show) show(dialog);
  // Names added with "Add New" join the name list in the order of their
  // numbers, so every number the combo offers names its own text.
  std::vector<ComboItem> added;
  // Numbers beyond the name list mark additions. With 40 names, 41 and 42 are joined in that
  // order, each matching the size reached by then; they are kept even if no bit is changed.
  for (const ComboItem& c : dialog.bitcombo)
    if (size_t(c.index) > tables.names.size()) added.push_back(c);
  std::sort(added.begin(), added.end(), [](const ComboItem& a, const ComboItem& b) { return a.index < b.index; });
  for (const ComboItem& c : added)
    if (size_t(c.index) == tables.names.size() + 1) tables.names.push_back(c.text.substr(0, 16));
  if (dialog.selected < 0 || size_t(dialog.selected) >= dialog.bitcombo.size()) return;
  const int chosen = dialog.bitcombo[size_t(dialog.selected)].index;
  if (chosen == current || chosen < 1 || size_t(chosen) > tables.names.size()) return;
  // A stored definition can be shared by other entries, so unless modifyall is set the change goes
  // to a copy and only this entry moves to it. A definition appended since is edited in place.
  if (!dialog.modifyall && entry.number <= tables.storedDefinitionCount) {
    tables.definitions.push_back(tables.definitions[entry.number - 1u]);
    entry.number = uint16_t(tables.definitions.size());
  }
  tables.definitions[entry.number - 1u].bits[size_t(bit)] = uint16_t(chosen);
}

}  // namespace mv
