#pragma once
// An entry list of the main window, as the frames see it.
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

}  // namespace mv
