#pragma once
// An entry list of the main window, as the frames see it.
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// An entry list: its items, the selected item and the first item in view.
struct EntryList {
  std::vector<std::string> items;
  int itemIndex = -1;
  int topIndex = 0;
  // Position of the item equal to `name` ignoring case; -1 when none.
  int FindExact(const std::string& name) const;
  std::string Selected() const;
};

// "NN name" of a debugger interface, cut to 35 characters.
std::string InterfaceItem(uint8_t id, const std::string& name);

}  // namespace mv
