/*
 * Cuts the driver text into records, one per line, and keeps beside them a map from list items to
 * record numbers, since a line without display text takes a record but no item.
 */
#include "twiz_drivers.h"

#include "platform/safe_file.h"

namespace wiz {

namespace {

std::string Cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

// The text up to the next "|" (or the end); `rest` moves past it.
std::string_view NextField(std::string_view& rest, bool& hadBar) {
  size_t bar = rest.find('|');
  hadBar = bar != std::string_view::npos;
  std::string_view field = rest.substr(0, bar);
  rest.remove_prefix(hadBar ? bar + 1 : rest.size());
  return field;
}

TDriverEntry ParseLine(std::string_view line) {
  TDriverEntry e;
  bool bar = false;
  e.Header = Cut(NextField(line, bar), kHeaderWidth);
  e.InitCall = Cut(NextField(line, bar), kInitCallWidth);
  // Two fields are already gone, so a bar left here is the line's third:
  // "a.h|init();|Clock|PIN_B0" has the display text "Clock", while "a.h|init();|PIN_B0" has none
  // and goes straight to the pin uses.
  if (line.find('|') != std::string_view::npos) {
    e.Display = std::string(NextField(line, bar));
    e.listed = true;
  }
  // One character is kept back for the comma, so the field stays within kPinUseWidth; empty pin
  // uses give just ",".
  e.PinUse = Cut(line, kPinUseWidth - 1) + ",";
  return e;
}

}  // namespace

std::vector<std::string> DriverTable::ItemTexts() const {
  std::vector<std::string> texts;
  for (size_t r : itemRecords) texts.push_back(entries[r].Display);
  return texts;
}

DriverTable ParseDriverTable(std::string_view text, std::string& message) {
  DriverTable table;
  size_t pos = 0, lines = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines past the limit are still counted, because the message gives the total.
    if (++lines > kMaxDrivers) continue;
    table.entries.push_back(ParseLine(line));
    if (table.entries.back().listed) table.itemRecords.push_back(table.entries.size() - 1);
  }
  if (lines > kMaxDrivers)
    message = "drivers.dat holds " + std::to_string(lines) + " lines; only the first " + std::to_string(kMaxDrivers) +
              " are used.";
  return table;
}

DriverTable LoadDriverTable(const std::string& path, std::string& message) {
  std::string bytes, error;
  if (!plat::ReadWholeFile(path, bytes, error)) return {};
  return ParseDriverTable(bytes, message);
}

}  // namespace wiz
