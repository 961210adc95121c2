#pragma once
// The driver list "drivers.dat": one driver per line, fields separated by
// "|": header file, initialisation call, optional display text (present
// when the line has a third "|"), pin uses.
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

constexpr size_t kMaxDrivers = 101;
constexpr size_t kHeaderWidth = 20, kInitCallWidth = 40, kPinUseWidth = 150;

struct TDriverEntry {
  std::string Header;
  std::string InitCall;
  std::string Display;
  bool listed = false;  // has a display text, so an item of the driver list
  std::string PinUse;   // items each followed by ","
};

struct DriverTable {
  std::vector<TDriverEntry> entries;
  // Driver list item -> record number (lines without display text have no item).
  std::vector<size_t> itemRecords;
  std::vector<std::string> ItemTexts() const;
};

// Lines past the 101st are ignored and reported in `message`.
DriverTable ParseDriverTable(std::string_view text, std::string& message);
// A file that cannot be read gives an empty table.
DriverTable LoadDriverTable(const std::string& path, std::string& message);

}  // namespace wiz
