// The I/O pin table.
#include "teskwiz_pins.h"

#include "utility.h"

namespace wiz {

const char* const kPinKindNames[5] = {"Input", "Output", "Input/Output", "Not used", "Analog"};

// Each set bit adds one pin, lowest first: letter B with mask 0x0005 adds B0 and B2, as unreserved
// inputs. Existing rows are not checked, so a port should be added once.
void PinTable::AddPortPins(char letter, uint16_t mask) {
  for (int bit = 0; bit < 16; ++bit) {
    if (!(mask >> bit & 1)) continue;
    const std::string pin = letter + std::to_string(bit);
    rows_.push_back({pin, "PIN_" + pin, kPinInput, 0});
  }
}

std::vector<std::string> PinTable::PinNames() const {
  std::vector<std::string> names;
  for (const PinRow& r : rows_) names.push_back(r.name);
  return names;
}

// The whole name must match, so "B1" does not find B10. Callers must test for -1 before using the
// result as an index.
int PinTable::Find(std::string_view pin) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name == pin) return int(i);
  return -1;
}

bool PinTable::HasPortPins(char letter) const {
  for (const PinRow& r : rows_)
    if (r.name[0] == letter) return true;
  return false;
}

std::string PinTable::PinIdentifier(size_t i) const {
  if (i >= rows_.size()) return {};
  // Without a comma, find gives npos and the whole text is returned.
  return rows_[i].identifiers.substr(0, rows_[i].identifiers.find(','));
}

void PinTable::SetIdentifiers(PinRow& row, std::string text) {
  // Text beyond the width is dropped from the end, so the first identifier is the last to suffer.
  if (text.size() > kPinIdentifierWidth) text.resize(kPinIdentifierWidth);
  row.identifiers = std::move(text);
}

// Drops everything after the first identifier and frees the pin, but the kind set by an earlier
// use stays.
void PinTable::ResetUses() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].reserved = 0;
    rows_[i].identifiers = PinIdentifier(i);
  }
}

void PinTable::MarkPinUse(std::string_view pin, std::string_view use, uint8_t kind) {
  int i = Find(pin);
  std::string mark = "(" + std::string(use) + ")";
  // An unknown pin, an empty use or a mark already present changes nothing, not even the kind. The
  // i < 0 test must come first, as it guards the index.
  if (i < 0 || use.empty() || rows_[size_t(i)].identifiers.find(mark) != std::string::npos) return;
  PinRow& row = rows_[size_t(i)];
  SetIdentifiers(row, row.identifiers + "," + mark);
  row.kind = kind;
  row.reserved = 1;
}

// Unlike a mark in parentheses, a plain name becomes a #define in DefineLines.
void PinTable::AddPinName(std::string_view pin, std::string_view name, uint8_t kind) {
  int i = Find(pin);
  if (i < 0 || name.empty() || rows_[size_t(i)].identifiers.find("(" + std::string(name) + ")") != std::string::npos)
    return;
  PinRow& row = rows_[size_t(i)];
  SetIdentifiers(row, row.identifiers + "," + std::string(name));
  row.kind = kind;
  row.reserved = 1;
}

// Adds without looking for duplicates, and the caller decides on the kind and the reservation.
void PinTable::AppendPinName(std::string_view pin, std::string_view name, uint8_t kind, uint8_t reserved) {
  int i = Find(pin);
  if (i < 0) return;
  PinRow& row = rows_[size_t(i)];
  SetIdentifiers(row, row.identifiers + "," + std::string(name));
  if (kind != kKeepKind) row.kind = kind;
  row.reserved = reserved;
}

// Returns the first free pin that fits but does not reserve it. The caller must do so, or the next
// call can return the same pin.
std::string PinTable::AllocatePin(int kindClass) {
  for (PinRow& row : rows_) {
    if (row.reserved) continue;
    bool fits = kindClass == kPinAnalog ? row.kind == kPinAnalog : row.kind <= kPinInOut && kindClass <= kPinInOut;
    if (!fits) continue;
    // An Input pin asked for as Output becomes Input/Output.
    if (kindClass < 3 && kindClass != row.kind) row.kind = kPinInOut;
    return row.name;
  }
  kx::ShowXMessageBox("Can not allocate all pins", "PIC Wizard", 1);
  return rows_.empty() ? std::string() : rows_.front().name;
}

void PinTable::MarkAnalogPinList(std::string_view text) {
  while (!text.empty()) {
    if (text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) break;
    // A reference entry has h or l at position 4 and its pin at 6 and 7; a shorter one is dropped
    // unmarked.
    if (text.front() == 'V' && text.size() >= 5 && (text[4] == 'h' || text[4] == 'l')) {
      if (text.size() >= 8) MarkPinUse(text.substr(6, 2), text[4] == 'h' ? "Vrefh" : "Vrefl", kPinAnalog);
      text.remove_prefix(std::min<size_t>(8, text.size()));
      continue;
    }
    std::string word(text.substr(0, text.find(' ')));
    size_t cut = 2;
    // "GP4" is marked as A4, and three characters are consumed instead of two.
    if (word.starts_with("GP")) {
      word = "A" + word.substr(2);
      cut = 3;
    }
    MarkPinUse(word.substr(0, 2), "ADC", kPinAnalog);
    text.remove_prefix(std::min(cut, text.size()));
  }
}

std::string PinTable::DefineLines(bool anyPinName) const {
  std::string out;
  for (const PinRow& row : rows_) {
    std::string_view items = row.identifiers;
    while (true) {
      size_t comma = items.find(',');
      std::string_view item = items.substr(0, comma);
      // "PIN_B0,LED,(ADC)" yields one line, for LED: marks are skipped, and so is a six-character
      // PIN_ name. Longer PIN_ names are skipped only with anyPinName.
      bool skip = item.empty() || item.front() == '(' || item.front() == '"' ||
                  (item.starts_with("PIN_") && (anyPinName || item.size() == 6));
      if (!skip) out += "#define " + std::string(item) + "   PIN_" + row.name + "\r\n";
      if (comma == std::string_view::npos) break;
      items.remove_prefix(comma + 1);
    }
  }
  return out;
}

std::string PinTable::GenerateSection(int section, bool pullups) const {
  if (section == 1) return DefineLines(false);
  // Port A is used only when the part has no port B pins.
  if (section == 3 && pullups) return HasPortPins('B') ? "   port_b_pullups(TRUE);\r\n" : "   port_a_pullups(TRUE);\r\n";
  return {};
}

}  // namespace wiz
