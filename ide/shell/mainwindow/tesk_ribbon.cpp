#include "tesk_ribbon.h"

namespace shell {

const char* const kRibbonPages[kRibbonPageCount] = {"Project ", "Edit ",  "Search ", "Options ",  "Compile ",
                                                    "View ",    "Tools ", "Debug ",  "Document ", "User "};

bool RibbonState::SetExpanded(bool expanded) {
  if (expanded == expanded_) return false;
  expanded_ = expanded;
  return true;
}

void RibbonState::FocusLeft() {
  if (collapseOption_) SetExpanded(false);
}

void RibbonState::CollapseOptionExecuted() {
  if (!expanded_) SetExpanded(!collapseOption_);
}

const std::array<int, kStatusPanelCount> kStatusPanelFormWidths = {40, 70, 60, 50, 50, 100, 200, 200};
const char* const kStatusPanelHints[kStatusPanelCount] = {
    "Macro",   "Cursor Position", "Insert Mode", "CAPS Lock Indicator", "Modified Indicator",
    "Project", "Unit Name",       "Filename"};

const char* const kStatusPanelLongestTexts[kStatusPanelCount] = {"", "", "Read Only", "CAPS", "Modified", "", "", ""};

StatusWidths LayoutStatusBar(int barWidth, StatusWidths w, bool multiUnitProject) {
  const int n = kStatusPanelCount;
  int fixed = 0;
  for (int i = 0; i <= n - 5; ++i) fixed += w[size_t(i)];
  const int unit = (barWidth - fixed - 15) / 5;
  w[size_t(n - 1)] = 3 * unit;
  if (multiUnitProject) {
    w[6] = unit;
    w[5] = unit;
  } else {
    w[6] = 2;
    w[5] = 2 * unit - 20;
  }
  return w;
}

StatusToolPanel LayoutStatusToolPanel() {
  StatusToolPanel panel;
  int x = 0;
  for (const char* action :
       {"ActionEditGotoLine", "ActionFileSave", "", "PlaybackAction", "RecordMacroAct", "StopAct"}) {
    panel.buttons.push_back({action, x});
    x += *action ? kStatusButtonSide + 2 : 8;
  }
  panel.width = x;
  return panel;
}

void NoteCapsLock(bool& capsLock, bool capsLockKey, const std::string& text, bool shift) {
  if (capsLockKey) {
    capsLock = !capsLock;
    return;
  }
  if (text.size() != 1) return;
  const char c = text[0];
  if (c >= 'A' && c <= 'Z') capsLock = !shift;
  else if (c >= 'a' && c <= 'z') capsLock = shift;
}

const char* CapsLockText(bool capsLock) { return capsLock ? "CAPS" : ""; }

StyleSet StylesFor(int s) {
  static const int menu[] = {0, 1, 2, 3, 4, 5, 3, 3, 3, 3, 3};
  static const int panels[] = {0, 1, 2, 3, 7, 8, 8, 8, 8, 8, 8};
  static const int status[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 6};
  if (s < 0 || s > kLargestStyleCode) s = 0;
  return {s, menu[s], panels[s], status[s]};
}

}  // namespace shell
