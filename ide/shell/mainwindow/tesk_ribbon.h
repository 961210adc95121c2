#pragma once
// The main window's ribbon rules, its status bar layout and the mapping of
// the stored toolbar style code to the styles of the window's parts.
#include <array>
#include <string>
#include <vector>

namespace shell {

constexpr int kRibbonPageCount = 10;
extern const char* const kRibbonPages[kRibbonPageCount];  // "Project " ... "User "
constexpr int kCompilePage = 4, kToolsPage = 6, kDebugPage = 7;

// When the ribbon expands and collapses. The "Collaps Menu" option
// collapses it when it loses the focus.
class RibbonState {
 public:
  bool Expanded() const { return expanded_; }
  bool CollapseOption() const { return collapseOption_; }
  // True when the state changed.
  bool SetExpanded(bool expanded);
  void SetCollapseOption(bool on) { collapseOption_ = on; }
  void PageChanged() { SetExpanded(true); }
  void DoubleClicked() { SetExpanded(true); }
  void FocusEntered() { SetExpanded(true); }
  void MousePressed() { SetExpanded(true); }
  void FocusLeft();
  // "Collaps Menu" executed (the option already flipped).
  void CollapseOptionExecuted();

 private:
  bool expanded_ = true;
  bool collapseOption_ = false;
};

// ---- status bar
constexpr int kStatusPanelCount = 8;
extern const std::array<int, kStatusPanelCount> kStatusPanelFormWidths;  // 40, 70, 60, 50, 50, 100, 200, 200
extern const char* const kStatusPanelHints[kStatusPanelCount];
// The longest text each panel shows: a panel is at least as wide as it.
extern const char* const kStatusPanelLongestTexts[kStatusPanelCount];
using StatusWidths = std::array<int, kStatusPanelCount>;
// Lays out the panels for a bar `barWidth` wide: the file name takes three
// units, the project and unit name share two (the unit name only shows in a
// project of several units).
StatusWidths LayoutStatusBar(int barWidth, StatusWidths widths, bool multiUnitProject);

// Caps lock as a typed key shows it (no portable query exists): a capital
// letter without Shift or a small one with Shift means on, the other two
// off; any other key tells nothing and leaves `capsLock` as it was. The
// caps lock key itself toggles it.
void NoteCapsLock(bool& capsLock, bool capsLockKey, const std::string& text, bool shift);
// The text of the caps lock panel.
const char* CapsLockText(bool capsLock);

// The small buttons of status panel 0, left to right.
struct StatusToolButton {
  const char* action;  // empty: the gap
  int x = 0;
};
struct StatusToolPanel {
  std::vector<StatusToolButton> buttons;
  int width = 0;
};
constexpr int kStatusButtonSide = 18;
StatusToolPanel LayoutStatusToolPanel();

// ---- appearance
struct StyleSet {
  int toolbar = 0, menu = 0, toolPanels = 0, statusBar = 0;
};
constexpr int kLargestStyleCode = 10;
// Code s (0..10; others read as 0) → the styles of the parts.
StyleSet StylesFor(int code);

enum class MenuScheme { Ribbon = 0, ClassicMenus = 1 };

// ---- the commands the window shows
// The pages of the ribbon and the catalogue's actions each shows.
const std::vector<std::vector<const char*>>& RibbonContents();
// The classic menus: title and the catalogue's categories they gather.
struct MenuDef {
  const char* title;
  std::vector<const char*> categories;
};
const std::vector<MenuDef>& ClassicMenuContents();
// The theme icon of an action, "" for none.
const char* ThemeIconOf(const std::string& name);

}  // namespace shell
