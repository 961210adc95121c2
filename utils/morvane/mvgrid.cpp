/*
 * Holds the rows of a property grid in one flat vector, where an item's index is its number and
 * parent points back to its section. Frames fill it with the Add routines and read values back by
 * caption, while user input comes in by item number through the setters, which check it first.
 * Each accepted change raises revision_.
 */
#include "mvgrid.h"

#include <cstdio>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "utility.h"

namespace mv {

// Cuts from the front until nothing is left: "a||b|" gives "a", "" and "b", and an empty string
// gives no entries.
std::vector<std::string> SplitList(std::string_view items) {
  std::vector<std::string> out;
  while (!items.empty()) {
    const size_t bar = items.find('|');
    out.emplace_back(items.substr(0, bar));
    if (bar == std::string_view::npos) break;
    items.remove_prefix(bar + 1);
  }
  return out;
}

// The revision counts on instead of restarting, so a refilled grid never repeats a number that was
// seen before.
void Grid::Clear() {
  items_.clear();
  parent_ = -1;
  sectionOpen_ = false;
  ++revision_;
}

// Sets the parent itself, overriding whatever the item carried. Items are only appended, so
// numbers stay valid until Clear.
int Grid::Add(GridItem item) {
  item.parent = sectionOpen_ ? parent_ : -1;
  items_.push_back(std::move(item));
  ++revision_;
  return int(items_.size()) - 1;
}

int Grid::AddGridSection(std::string_view caption) {
  // Closing the open section first makes Add put the new one at the top level; sections therefore
  // never nest, and a new one needs no EndGridSection before it.
  sectionOpen_ = false;
  GridItem item;
  item.caption = caption;
  parent_ = Add(std::move(item));
  sectionOpen_ = true;
  return parent_;
}

void Grid::EndGridSection() { sectionOpen_ = false; }

// The maximum comes before the minimum in the arguments. The starting value is stored without a
// range check; the range binds only later input.
int Grid::AddGridInteger(std::string_view caption, int64_t value, bool hex, int64_t maximum, int64_t minimum) {
  GridItem item;
  item.kind = hex ? GridKind::Hex : GridKind::Integer;
  item.caption = caption;
  item.minimum = minimum;
  item.maximum = maximum;
  item.value = value;
  return Add(std::move(item));
}

int Grid::AddGridString(std::string_view caption, std::string_view text, int maximumLength) {
  GridItem item;
  item.kind = GridKind::Text;
  item.caption = caption;
  item.maximum = maximumLength;
  item.text = text;
  return Add(std::move(item));
}

int Grid::AddGridList(std::string_view caption, int64_t index, std::string_view items) {
  GridItem item;
  item.kind = GridKind::List;
  item.caption = caption;
  item.entries = SplitList(items);
  // With no entries the index is 0 as well, which points at nothing; ShownText then gives an empty
  // text.
  item.value = (index < 0 || index >= int64_t(item.entries.size())) ? 0 : index;
  return Add(std::move(item));
}

int Grid::AddGridLogical(std::string_view caption, bool value) {
  GridItem item;
  item.kind = GridKind::Logical;
  item.caption = caption;
  item.value = value ? 1 : 0;
  return Add(std::move(item));
}

int Grid::Find(std::string_view caption) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].caption == caption) return int(i);
  return -1;
}

// For a list row the result is the entry's index. Check, text and section rows give 0 without a
// message.
int64_t Grid::GetGridInteger(std::string_view caption) const {
  const int n = Find(caption);
  if (n < 0) {
    kx::ShowErrorDialog("Internal error");
    return 0;
  }
  const GridItem& item = items_[size_t(n)];
  switch (item.kind) {
    case GridKind::List:
    case GridKind::Integer:
    case GridKind::Hex:
      return item.value;
    default:
      return 0;
  }
}

void Grid::GetGridText(std::string_view caption, std::string& text) const {
  const int n = Find(caption);
  if (n < 0) {
    kx::ShowErrorDialog("Internal error");
    return;
  }
  text = ShownText(n);
}

bool Grid::GetGridLogical(std::string_view caption) const {
  const int n = Find(caption);
  if (n < 0) {
    // Writes all captions to the debug output, so the one asked for can be compared with those
    // present.
    for (const GridItem& item : items_) plat::DebugOutput(item.caption);
    kx::ShowErrorDialog("Internal error");
    return false;
  }
  return items_[size_t(n)].kind == GridKind::Logical && items_[size_t(n)].value != 0;
}

std::string Grid::ShownText(int n) const {
  const GridItem& item = Item(n);
  switch (item.kind) {
    case GridKind::Section: return {};
    case GridKind::Logical: return item.value ? "True" : "False";
    case GridKind::Integer: return std::to_string(item.value);
    // Negative values print as their 64-bit pattern, -1 as sixteen F digits, which the buffer
    // holds with room to spare.
    case GridKind::Hex: {
      char buffer[24];
      std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(item.value));
      return buffer;
    }
    case GridKind::Text: return item.text;
    case GridKind::List:
      return item.value >= 0 && item.value < int64_t(item.entries.size()) ? item.entries[size_t(item.value)] : "";
  }
  return {};
}

namespace {

// Reads digit by digit, so "1F" gives 1 * 16 + 15 = 31 in hexadecimal and is refused in decimal.
// The value is written only on success.
bool ParseNumber(std::string_view text, bool hex, int64_t& value) {
  const std::string t = plat::Trim(text);
  if (t.empty() || t.size() > 16) return false;
  int64_t v = 0;
  for (char c : t) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + digit;
  }
  value = v;
  return true;
}

}  // namespace

// Number and text rows fall out of the switch to the revision step at the end. List and check rows
// return through their own setters, which raise the revision themselves, so no change is counted
// twice. An item number out of range throws from at().
bool Grid::SetShownText(int n, std::string_view text, std::string& error) {
  GridItem& item = items_.at(size_t(n));
  switch (item.kind) {
    case GridKind::Integer:
    case GridKind::Hex: {
      int64_t v;
      const bool hex = item.kind == GridKind::Hex;
      if (!ParseNumber(text, hex, v) || v < item.minimum || v > item.maximum) {
        char range[64];
        std::snprintf(range, sizeof range, hex ? "%llX to %llX" : "%lld to %lld",
                      static_cast<long long>(item.minimum), static_cast<long long>(item.maximum));
        error = "\"" + item.caption + "\" takes " + (hex ? "a hexadecimal number from " : "a number from ") + range;
        return false;
      }
      item.value = v;
      break;
    }
    case GridKind::Text:
      if (int64_t(text.size()) > item.maximum) {
        error = "\"" + item.caption + "\" takes at most " + std::to_string(item.maximum) + " characters";
        return false;
      }
      item.text = text;
      break;
    case GridKind::List:
      // The text must match an entry exactly, including case; of equal entries the first is
      // chosen.
      for (size_t i = 0; i < item.entries.size(); ++i)
        if (item.entries[i] == text) return SetListIndex(n, int(i));
      error = "\"" + std::string(text) + "\" is not a choice of \"" + item.caption + "\"";
      return false;
    case GridKind::Logical:
      // Any text other than "True", in whatever case and with blanks around it, switches the check
      // off; nothing is refused here.
      return SetLogical(n, plat::EqualsIgnoreCase(plat::Trim(text), "True"));
    case GridKind::Section:
      error = "\"" + item.caption + "\" has no value";
      return false;
  }
  ++revision_;
  return true;
}

bool Grid::SetLogical(int n, bool value) {
  GridItem& item = items_.at(size_t(n));
  if (item.kind != GridKind::Logical) return false;
  item.value = value ? 1 : 0;
  ++revision_;
  return true;
}

// Refuses other row kinds and an index outside the entries, such as the -1 of a choice box with
// nothing selected.
bool Grid::SetListIndex(int n, int index) {
  GridItem& item = items_.at(size_t(n));
  if (item.kind != GridKind::List || index < 0 || index >= int(item.entries.size())) return false;
  item.value = index;
  ++revision_;
  return true;
}

}  // namespace mv
