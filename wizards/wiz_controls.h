#pragma once
// The state of a wizard page's controls, kept apart from the widgets: the
// page updaters and the code generators work on these alone, the window
// shows them and writes the user's input back.
#include <string>
#include <vector>

namespace wiz {

struct CheckControl {
  bool checked = false;
  bool enabled = true;
  std::string caption{};  // only where the program changes it
  bool visible = true;
};

// Whether a check box takes effect: ticked and enabled.
inline bool On(const CheckControl& c) { return c.checked && c.enabled; }

// A combo box or a radio group: its items (captions) and the chosen one.
struct ComboControl {
  std::vector<std::string> items;
  int index = -1;  // -1: nothing selected
  bool enabled = true;
  bool visible = true;
  std::vector<bool> itemEnabled{};  // per item of a radio group; empty: every item enabled
  bool ItemEnabled(size_t i) const { return i >= itemEnabled.size() || itemEnabled[i]; }
  std::string Text() const { return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : ""; }
};

struct CheckListControl {
  std::vector<std::string> items;
  std::vector<int> states;  // check state per item (0 unchecked)
  bool Checked(size_t i) const { return i < states.size() && states[i] != 0; }
};

}  // namespace wiz
