/*
 * Shows the registers of one part as text rows and searches the device database for parts with a
 * given register or bit name. LoadRegisters reads the part, the tables of its width and its
 * address map; FillGrid turns map and tables into rows, and Highlight moves the current cell to
 * the searched name. A search asks through the dialog runner, then ListParts walks the devices and
 * fills the page's part list. Configuration searches also replace the map, so that row r, map
 * entry r and configuration r belong together. The part must be loaded before searching or
 * editing.
 */
#include "mvsfr.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "mvpart.h"
#include "platform/text.h"
#include "utility.h"

namespace mv {

namespace {

// The families walked by a search; SameWidth then narrows them to the width being searched.
constexpr kx::DeviceSet kRegisterFamilies = kx::FamilyBit(kx::kFamily12Bit) | kx::FamilyBit(kx::kFamily14Bit) |
                                            kx::FamilyBit(kx::kFamilyPic18) | kx::FamilyBit(kx::kFamilyPic24);

void ShowSfrMessage(const std::string& text) { ShowEditorMessage(text); }

unsigned WidthOf(uint8_t family) { return family == kx::kFamilyPic24 ? 16 : 8; }

// Brings the entries of both widths into one type, so later code needs just the width. The order
// must be kept, since a definition's number is its index plus one.
template <unsigned Bits>
void TakeDefinitions(const std::vector<kx::RegisterEntry<Bits>>& entries, std::vector<RegisterDefinition>& out) {
  out.clear();
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back({e.name, e.reserved, std::vector<uint16_t>(e.bitNames.begin(), e.bitNames.end())});
}

// The description key of a bit name: without its trailing digit (8-bit) or
// up to two trailing digits (16-bit).
std::string BitKey(std::string name, unsigned width) {
  // With width 8, "AB12" becomes "AB1"; with width 16 it becomes "AB". The empty check protects
  // back() for names made up of digits.
  for (unsigned k = 0; k < (width == 16 ? 2u : 1u) && !name.empty() && std::isdigit(uint8_t(name.back())); ++k)
    name.pop_back();
  return name;
}

bool IsHexDigit(char c) { return std::isxdigit(uint8_t(c)) != 0; }
int HexValue(char c) { return std::isdigit(uint8_t(c)) ? c - '0' : plat::ToUpperAscii(c) - 'A' + 10; }

// One description of a description entry (the text after its form feed).
std::string DescribeOne(const std::string& key, const std::string& text) {
  size_t at = 0;
  std::string out = key;
  if (text.size() >= 3 && IsHexDigit(text[0]) && text[1] == ':' && IsHexDigit(text[2])) {
    out += std::to_string(HexValue(text[0])) + ":" + std::to_string(HexValue(text[2]));
    at = 3;
  }
  const size_t shift = text.find('\x0E', at);
  if (at < text.size() && text[at] == '?') {
    const std::string condition = text.substr(at + 1, shift == std::string::npos ? std::string::npos : shift - at - 1);
    // The operator is a single character in the stored text, and "!" stands for "not equal". A
    // condition without an operator is not shown.
    const size_t op = condition.find_first_of("!<=>");
    if (op != std::string::npos) {
      const std::string shown = condition[op] == '!' ? "!=" : std::string(1, condition[op]);
      out += "   (" + condition.substr(0, op) + " " + shown + " " + condition.substr(op + 1);
    }
  }
  out += "\n";
  if (shift == std::string::npos) return out;  // no lines without the 0x0E mark
  // The lines start two places after the mark, so the character next to the mark is skipped. The
  // size check keeps substr from throwing when the text ends at the mark.
  std::string lines = shift + 2 <= text.size() ? text.substr(shift + 2) : "";
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\r', start);
    if (end == std::string::npos) end = lines.size();
    out += "   " + lines.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

// Without a "-", find returns npos and the whole name is kept; GroupOf treats a missing space the
// same way.
std::string ShownRegisterName(const std::string& fullName) { return fullName.substr(0, fullName.find('-')); }

std::string GroupOf(const std::string& category) { return category.substr(0, category.find(' ')); }

std::string AddressText(unsigned address) {
  char text[16];
  // Three digits are a minimum and not a limit: 0x1F gives "01F" and 0x1234 gives "1234".
  std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

// Replaces all tables, so names, groups or definitions added in memory are lost at the next load.
void RegisterTables::Read(unsigned registerWidth) {
  width = registerWidth;
  const bool wide = width == 16;
  kx::RegisterNameList list;
  kx::ReadRegisterNames(list, wide);
  names = std::move(list.names);
  categories = std::move(list.categories);
  if (wide) {
    std::vector<kx::WordRegister> entries;
    kx::ReadWordRegisters(entries);
    TakeDefinitions(entries, definitions);
  } else {
    std::vector<kx::ByteRegister> entries;
    kx::ReadByteRegisters(entries);
    TakeDefinitions(entries, definitions);
  }
  kx::ReadRegisterDefs(descriptions, wide);
  // Taken right after reading, so definitions appended later have numbers above this count.
  storedDefinitionCount = definitions.size();
}

std::string RegisterTables::NameText(uint16_t n) const {
  if (n == 0) return {};
  return n <= names.size() ? names[n - 1u] : "??" + std::to_string(n);
}

// The pointer leads into the definitions vector and is valid until that vector grows or is read
// again.
const RegisterDefinition* RegisterTables::Definition(uint16_t n) const {
  return n >= 1 && n <= definitions.size() ? &definitions[n - 1u] : nullptr;
}

std::string RegisterTables::Category(uint8_t group) const {
  return group >= 1 && group <= categories.size() ? categories[group - 1u] : "";
}

uint16_t RegisterTables::NameNumber(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return uint16_t(i + 1);
  return 0;
}

bool RegisterFrame::LoadRegisters(const std::string& name) {
  // Hidden first and shown again at the very end, so each failure return leaves the frame hidden.
  // The search state is cleared before FillGrid, which would otherwise highlight a match of the
  // previous search.
  visible_ = false;
  // Cutting at the first space also lets an entry of a configuration search be loaded, where the
  // part name is followed by spaces and an address.
  const std::string partName = name.substr(0, name.find(' '));
  configurationSearch_ = false;
  configurations_.clear();
  searchedName_.clear();
  searchedBitName_.clear();
  try {
    kx::TChipRecord record;
    if (!kx::FindDeviceRecord(partName, record) || record.Kind() != 'C') {
      ShowSfrMessage("The part " + partName + " is not in the device database " + kx::DEVICE_DATABASE_PATH());
      return false;
    }
    part_ = record;
    searchedFamily_ = part_.FamilyCode();
    tables_.Read(WidthOf(part_.FamilyCode()));
    kx::UnpackAddressTable(part_, map_);
  } catch (const std::exception& e) {
    ShowSfrMessage(e.what());
    return false;
  }
  const size_t c = partName.find('C');
  // Names of 15 or more characters are shortened to what follows their first "C":
  // "ABC123456789012" becomes "123456789012". Shorter names, or those without a "C", stay whole.
  deviceName_ = partName.size() >= 15 && c != std::string::npos ? partName.substr(c + 1) : partName;
  FillGrid();
  visible_ = true;
  return true;
}

std::vector<std::string> RegisterFrame::Headings() const {
  std::vector<std::string> h = {"Addr", tables_.width == 16 ? "Word" : "Byte", "Group"};
  for (unsigned b = tables_.width; b-- > 0;) h.push_back("Bit " + std::to_string(b));
  return h;
}

// Adds exactly one row for each map entry, even for an undefined number. Hint, RowChanging and
// ChangeField depend on this, as they use the row as an index into the configurations or the map.
void RegisterFrame::FillGrid() {
  rows_.clear();
  const size_t columns = 3 + tables_.width;
  for (const kx::AddressPair& entry : map_) {
    RegisterRow row{entry, std::vector<std::string>(columns), std::vector<bool>(columns)};
    row.cells[0] = AddressText(entry.address);
    const RegisterDefinition* d = tables_.Definition(entry.number);
    if (!d) {
      row.cells[1] = "??" + std::to_string(entry.number);
      rows_.push_back(std::move(row));
      continue;
    }
    row.cells[1] = ShownRegisterName(d->name);
    row.cells[2] = GroupOf(tables_.Category(d->group));
    for (unsigned bit = 0; bit < tables_.width && bit < d->bits.size(); ++bit) {
      // Bits run from the highest down after the three leading columns. For width 8, bit 7 is in
      // column 3 and bit 0 in column 10; for width 16, bit 15 is in column 3.
      const size_t column = tables_.width + 2 - bit;
      const std::string bitName = tables_.NameText(d->bits[bit]);
      // The name "-" marks the cell silver and leaves its text empty, which also makes Search
      // ignore it.
      if (bitName == "-") row.silver[column] = true;
      else row.cells[column] = bitName;
    }
    rows_.push_back(std::move(row));
  }
  Highlight();
}

std::string RegisterFrame::FullName(uint16_t definition) const {
  const RegisterDefinition* d = tables_.Definition(definition);
  return d ? d->name : "";
}

// Scans from the last row up, and within a row from bit 0 towards the highest bit, so the last
// match in grid order wins. Without a match the current cell stays where it was. The register name
// takes precedence over the bit name.
void RegisterFrame::Highlight() {
  if (!searchedName_.empty()) {
    for (size_t r = rows_.size(); r-- > 0;)
      if (FullName(rows_[r].entry.number) == searchedName_) {
        SetCurrent(int(r), 1);
        return;
      }
  } else if (!searchedBitName_.empty()) {
    for (size_t r = rows_.size(); r-- > 0;)
      for (size_t c = rows_[r].cells.size(); c-- > 3;)
        if (rows_[r].cells[c] == searchedBitName_) {
          SetCurrent(int(r), int(c));
          return;
        }
  }
}

void RegisterFrame::SetCurrent(int row, int column) {
  currentRow_ = row;
  currentColumn_ = column;
}

std::string RegisterFrame::Hint(int row, int column) const {
  if (row < 0 || size_t(row) >= rows_.size()) return {};
  const RegisterRow& r = rows_[size_t(row)];
  if (column == 0) {
    // The address column has a hint just after a configuration search: the places collected for
    // that row's configuration.
    if (!configurationSearch_ || size_t(row) >= configurations_.size()) return {};
    return configurations_[size_t(row)].addresses;
  }
  std::string key;
  if (column >= 3 && size_t(column) < r.cells.size()) {
    const RegisterDefinition* d = tables_.Definition(r.entry.number);
    const unsigned bit = tables_.width + 2 - unsigned(column);
    if (!d || bit >= d->bits.size() || d->bits[bit] == 0) return {};
    // Bits are described by their name without trailing digits, registers by ">" and the full
    // name. The prefix keeps the two kinds of key apart in one list.
    key = BitKey(tables_.NameText(d->bits[bit]), tables_.width);
  } else if (column == 1) {
    const RegisterDefinition* d = tables_.Definition(r.entry.number);
    if (!d) return {};
    key = ">" + d->name;
  } else {
    return {};
  }
  for (size_t i = 0; i < tables_.descriptions.size(); ++i) {
    if (tables_.descriptions[i].name != key) continue;
    if (i == 0) return {};  // the first entry of the list is never a hint
    const std::string& text = tables_.descriptions[i].text;
    std::string hint;
    size_t start = 0;
    // Each form feed starts one description that reaches to the next form feed or the end. Text
    // before the first is ignored, and after the last piece start becomes npos, which ends the
    // loop.
    while ((start = text.find('\f', start)) != std::string::npos) {
      const size_t end = text.find('\f', start + 1);
      hint += DescribeOne(key, text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
      start = end;
    }
    return hint;
  }
  return {};
}

bool RegisterFrame::SameWidth(const kx::TChipRecord& part) const {
  // Compares whether both families are 16-bit, not whether they are equal, so the 8-bit families
  // are searched together. searchedFamily_ must be set before the walk.
  return (part.FamilyCode() == kx::kFamilyPic24) == (searchedFamily_ == kx::kFamilyPic24);
}

bool RegisterFrame::Run(FindDialog& dialog, const std::function<void(FindDialog&)>& choices) {
  if (!findRunner_) return false;
  for (;;) {
    // The choices contain the selected name, so they are rebuilt on every round after a Retry. The
    // choice goes back to 0 because the new list can be shorter than the old one.
    choices(dialog);
    dialog.choice = 0;
    const FindResult result = findRunner_(dialog);
    if (result == FindResult::Retry) continue;
    // Callers index their banner tables with the choice, so one outside the list counts as
    // cancelled.
    return result == FindResult::Ok && dialog.choice >= 0 && size_t(dialog.choice) < dialog.choices.size();
  }
}

void RegisterFrame::Search(int row, int column) {
  if (row < 0 || size_t(row) >= rows_.size()) return;
  if (column >= 3 && size_t(column) < rows_[size_t(row)].cells.size()) {
    if (!rows_[size_t(row)].cells[size_t(column)].empty()) BitSearch(row, column);
  } else if (column >= 0 && column <= 2) {
    RegisterSearch(row);
  }
}

// Empties the page's list, then adds the parts for which take returns true. The configuration
// searches return false and collect their own entries instead. If reading throws, a message is
// shown and the parts found so far remain.
void RegisterFrame::ListParts(const std::function<bool(const kx::TChipRecord&, const kx::AddressList&)>& take) {
  EntryList& list = partList_();
  list = EntryList{};
  try {
    kx::ForEachDevice(
        [&](const kx::TChipRecord& part) {
          if (!SameWidth(part)) return true;
          kx::AddressList map;
          kx::UnpackAddressTable(part, map);
          if (take(part, map)) list.items.push_back(part.Name());
          return true;
        },
        kRegisterFamilies);
  } catch (const std::exception& e) {
    ShowSfrMessage(e.what());
  }
}

// Definitions are matched by number alone, so one found at several addresses is a single
// configuration and keeps the first entry as its key. The reference is valid until the next
// configuration is added, so callers use it at once.
RegisterFrame::Configuration& RegisterFrame::ConfigurationFor(const kx::AddressPair& key) {
  for (Configuration& c : configurations_)
    if (c.key.number == key.number) return c;
  configurations_.push_back({key, {}, {}});
  return configurations_.back();
}

void RegisterFrame::ShowConfigurations(const std::string& name) {
  configurationSearch_ = true;
  map_.clear();
  for (const Configuration& c : configurations_) map_.push_back(c.key);
  EntryList& list = partList_();
  list = EntryList{};
  // front() needs at least one configuration: RegisterSearch seeds the list with the current
  // entry, and BitSearch checks that it is not empty.
  list.items = configurations_.front().parts;
  deviceName_ = name;
  FillGrid();
  // The part list was just filled for the first configuration, while FillGrid may have moved the
  // current cell to another row through Highlight.
  SetCurrent(0, currentColumn_);
}

void RegisterFrame::RegisterSearch(int row) {
  const RegisterRow& current = rows_[size_t(row)];
  uint16_t address = current.entry.address;
  uint16_t definition = current.entry.number;
  searchedFamily_ = part_.FamilyCode();
  const std::string rowName = tables_.Definition(definition) ? FullName(definition) : current.cells[1];
  FindDialog dialog;
  std::set<std::string> sorted;
  // The set sorts the names and removes duplicates for the combo.
  for (const RegisterDefinition& d : tables_.definitions) sorted.insert(d.name);
  dialog.names.assign(sorted.begin(), sorted.end());
  dialog.name = rowName;
  std::string at;
  const bool chosen = Run(dialog, [&](FindDialog& d) {
    // The clicked address applies to the clicked register; for any other name the choices show
    // address 000, matching the zero set for the comparison below.
    at = d.name == rowName ? AddressText(address) : AddressText(0);
    d.choices = {"Find chips with " + d.name,
                 "Find chips with " + d.name + " at " + at,
                 "Find chips with " + d.name + " not at " + at,
                 "Find chips with " + d.name + " and the same bits",
                 "Find chips with " + d.name + " and different bits",
                 "Find all configurations of " + d.name,
                 "Show all chips"};
  });
  if (!chosen) return;
  const int kind = dialog.choice;
  const std::string name = dialog.name;
  if (kind == 6) {
    ShowAllChips();
    return;
  }
  if (name != rowName) {
    // Starts with a number one past the table, which no definition has, and then takes the first
    // definition with the chosen name.
    definition = uint16_t(tables_.definitions.size() + 1);
    for (size_t i = 0; i < tables_.definitions.size(); ++i)
      if (tables_.definitions[i].name == name) {
        definition = uint16_t(i + 1);
        break;
      }
    address = 0;
  }
  searchedDefinition_ = definition;
  searchedName_ = name;
  searchedBitName_.clear();
  const char* banners[] = {"Has ", "Has ", "Has ", "Has ", "Has ", "Chips With"};
  std::string banner = banners[kind];
  if (kind < 5) banner += name;
  if (kind == 1) banner += " @" + at;
  if (kind == 2) banner += " !@" + at;
  if (kind == 3) banner += " & bits";
  if (kind == 4) banner += " &! bits";
  SetBanner(banner);
  configurationSearch_ = false;
  if (kind == 5) configurations_ = {{current.entry, {}, {}}};
  const uint16_t count = uint16_t(std::min<size_t>(tables_.definitions.size(), 0xFFFF));
  ListParts([&](const kx::TChipRecord& part, const kx::AddressList& map) {
    const kx::AddressPair* found = nullptr;
    // There is no break, so when a part holds the name more than once, the last entry is the one
    // tested. Numbers outside the table are skipped before indexing.
    for (const kx::AddressPair& e : map)
      if (e.number >= 1 && e.number <= count && tables_.definitions[e.number - 1u].name == name) found = &e;
    if (!found) return false;
    switch (kind) {
      case 0: return true;
      case 1: return found->address == address;
      case 2: return found->address != address;
      case 3: return found->number == definition;
      case 4: return found->number != definition;
      default: break;
    }
    Configuration& c = ConfigurationFor(*found);
    const std::string where = AddressText(found->address);
    c.parts.push_back((part.Name() + "   ").substr(0, 35) + where);
    // The spaces on both sides make the search compare whole addresses, so "123" is not mistaken
    // for a part of "1234".
    if (c.addresses.find(" " + where + " ") == std::string::npos) c.addresses += " " + where + " ";
    return false;
  });
  if (kind == 5) ShowConfigurations(name);
  else FillGrid();
}

void RegisterFrame::BitSearch(int row, int column) {
  const RegisterRow& current = rows_[size_t(row)];
  const std::string clicked = current.cells[size_t(column)];
  const std::string registerName = FullName(current.entry.number);
  // Inverse of the column formula in FillGrid: for width 8, column 3 gives bit 7.
  const int position = int(tables_.width) + 2 - column;
  searchedFamily_ = part_.FamilyCode();
  FindDialog dialog;
  std::set<std::string> sorted(tables_.names.begin(), tables_.names.end());
  dialog.names.assign(sorted.begin(), sorted.end());
  dialog.name = clicked;
  const std::string where = registerName + "." + std::to_string(position);
  const bool chosen = Run(dialog, [&](FindDialog& d) {
    d.choices = {"Find chips with " + d.name};
    if (d.name == clicked) {
      d.choices.push_back("Find chips with " + d.name + " in bit " + std::to_string(position) + " of " + registerName);
      d.choices.push_back("Find chips with " + d.name + " not in bit " + std::to_string(position) + " of " +
                          registerName);
    }
    d.choices.push_back("Find all configurations of " + d.name);
    d.choices.push_back("Show all chips");
  });
  if (!chosen) return;
  const std::string name = dialog.name;
  int kind = dialog.choice;
  // For another name the two choices about the clicked position are missing, so later ones move up
  // by two. Choice 1, all configurations, becomes 3, and choice 2, all chips, becomes 4.
  if (name != clicked && kind >= 1) kind += 2;
  if (kind == 4) {
    ShowAllChips();
    return;
  }
  searchedName_.clear();
  searchedDefinition_ = 0;
  searchedBitName_ = name;
  const char* banners[] = {"Has ", "Has ", "Has ", "Chips With"};
  std::string banner = banners[kind];
  if (kind < 3) banner += name;
  if (kind == 1) banner += " @" + where;
  if (kind == 2) banner += " !@" + where;
  SetBanner(banner);
  configurationSearch_ = false;
  if (kind == 3) configurations_.clear();
  const uint16_t bitName = tables_.NameNumber(name);
  const size_t count = tables_.definitions.size();
  ListParts([&](const kx::TChipRecord& part, const kx::AddressList& map) {
    // A name that is not in the table has number 0, which also marks unnamed bits, so comparing it
    // would match those.
    if (bitName == 0) return false;
    bool occurs = false, atPlace = false, elsewhere = false;
    for (const kx::AddressPair& e : map) {
      if (e.number < 1 || e.number > count) continue;
      const RegisterDefinition& d = tables_.definitions[e.number - 1u];
      for (size_t bit = 0; bit < d.bits.size(); ++bit) {
        if (d.bits[bit] != bitName) continue;
        occurs = true;
        // The place is a bit position within a register's full name, not an address. A part can
        // have the name both there and elsewhere, and is then listed by either choice.
        const bool place = int(bit) == position && d.name == registerName;
        (place ? atPlace : elsewhere) = true;
        if (kind != 3) continue;
        Configuration& c = ConfigurationFor(e);
        const std::string at = AddressText(e.address) + "." + std::to_string(bit);
        c.parts.push_back((part.Name() + "   ").substr(0, 35) + at);
        if (c.addresses.find(" " + at + " ") == std::string::npos) c.addresses += " " + at + " ";
      }
    }
    switch (kind) {
      case 0: return occurs;
      case 1: return atPlace;
      case 2: return elsewhere;
      default: return false;
    }
  });
  if (kind == 3 && !configurations_.empty()) ShowConfigurations(name);
  else if (kind == 3) partList_() = EntryList{};
  FillGrid();
}

void RegisterFrame::ShowAllChips() {
  SetBanner("");
  searchedName_.clear();
  searchedBitName_.clear();
  searchedDefinition_ = 0;
  configurationSearch_ = false;
  // The width comes from the last load or search through searchedFamily_. The grid itself is not
  // filled again.
  ListParts([](const kx::TChipRecord&, const kx::AddressList&) { return true; });
}

void RegisterFrame::RowChanging(int row) {
  if (!configurationSearch_ || row < 0 || size_t(row) >= configurations_.size()) return;
  EntryList& list = partList_();
  list = EntryList{};
  list.items = configurations_[size_t(row)].parts;
}

std::string RegisterFrame::DataSheetPath() const { return mv::DataSheetPath(part_); }

void RegisterFrame::OpenDataSheet() {
  const std::string path = DataSheetPath();
  // A missing opener is reported just like one that returns false.
  if (!opener_ || !opener_(path)) ShowSfrMessage("The data sheet " + path + " cannot be opened.");
}

void RegisterFrame::SetFieldEditors(FieldEditor registerEditor, FieldEditor bitEditor) {
  registerEditor_ = std::move(registerEditor);
  bitEditor_ = std::move(bitEditor);
}

void RegisterFrame::ChangeField(int row, int column) {
  if (row < 0 || size_t(row) >= rows_.size() || size_t(row) >= map_.size()) return;
  OpenDataSheet();
  // The editor receives the map entry by reference and can change its number or address as well as
  // the tables, so the rows are rebuilt afterwards.
  kx::AddressPair& entry = map_[size_t(row)];
  if (column >= 3) {
    if (bitEditor_) bitEditor_(tables_, entry, int(tables_.width) + 2 - column);
  } else if (registerEditor_) {
    registerEditor_(tables_, entry, -1);
  }
  // FillGrid can move the current cell to a search match, so the position is saved and put back to
  // keep the user on the edited field.
  const int keepRow = currentRow_, keepColumn = currentColumn_;
  FillGrid();
  SetCurrent(keepRow, keepColumn);
}

}  // namespace mv
