#pragma once
// Toolbar and shortcut customisation without windows: the toolbars as
// lists of items, filled from "$name," lists, their layouts saved to and
// loaded from desktops.ini, the largest button count a customised toolbar
// keeps, and the shortcuts of the actions with their "Shortcuts" section
// and the Keyboard page's editing rules.
#include <functional>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

constexpr const char* kToolbarSeparator = "--TOOLBAR_SEPARATOR--";
constexpr const char* kDefaultToolbarLayout = "DEFAULT_TOOLBAR_SEC";
constexpr const char* kGlowButtonInfix = "__TOOLBARBUTTON__";
// The "Standard" toolbar's default list.
extern const char* const kStandardToolbarList;

// One control on a toolbar, in left-to-right order.
struct ToolbarItem {
  enum Kind { Button, GlowButton, Separator, Other } kind = Button;
  std::string name;    // component name
  std::string action;  // the bound action's name, empty without one
  bool visible = true;
};

struct ToolbarState {
  std::string name, caption;  // component name, shown caption
  bool visible = true, floating = false, onRibbon = false;
  int left = 0, top = 0, width = 0;
  std::vector<ToolbarItem> items = {};
  // Adds a glow button for `action`; false (nothing added) when its name is
  // taken on this toolbar.
  bool AddGlowButton(const std::string& action);
  void AddSeparator(const std::string& name);
  // Removes every button, glow button and separator.
  void ClearButtons();
};

// An action as the toolbars and the Keyboard page see it.
struct ToolAction {
  std::string name, caption, category, hint;
  bool hasImage = false;
  std::string primary = {};                   // shortcut text, empty for none
  std::vector<std::string> secondaries = {};  // further shortcuts
};

// "$a,$b," → {"a", "b"}: "$" and "," removed from each item.
std::vector<std::string> ParseNameList(const std::string& list);
// The first action whose name or caption equals `item` (ignoring case); -1.
int FindToolAction(const std::vector<ToolAction>& actions, const std::string& item);

void BuildToolbarFromList(ToolbarState& toolbar, const std::string& list, const std::vector<ToolAction>& actions);
// Plain buttons are visible exactly when "$" + their action's name or
// caption + "," occurs in the list (ignoring case).
void ShowButtonsFromList(ToolbarState& toolbar, const std::string& list, const std::vector<ToolAction>& actions);

// A layout named N ("LAST" when empty) of every registered toolbar.
void SaveToolbarLayout(plat::IniFile& desktops, std::string layout, const std::vector<ToolbarState>& toolbars,
                       const std::string& userName);
// Rebuilds the toolbars whose buttons the layout lists, then their
// visibility; `userName` takes USER_NAME when present.
void LoadToolbarLayout(const plat::IniFile& desktops, std::string layout, std::vector<ToolbarState>& toolbars,
                       const std::vector<ToolAction>& actions, std::string& userName);
// Erases the layout's toolbar sections (a deleted desktop); the others stay.
void EraseToolbarSections(const std::string& layout, plat::IniFile& desktops);

// How many buttons a customised toolbar keeps on a screen `screenWidth` wide.
int MaxCustomizedButtons(int screenWidth, bool onRibbon, int imageWidth);
// The customizer's caption of an action: "&", "_" and "." removed, "/" a blank.
std::string CustomizerCaption(const std::string& caption);

// ---- shortcuts
// The key of an action in "Shortcuts": category, a blank and caption, "&" removed.
std::string ShortcutKey(const ToolAction& action);
// The primary shortcut, then "\t" (backslash, t) and each secondary one.
std::string ShortcutValue(const ToolAction& action);
// Applies a stored value: the first field becomes the primary shortcut (an
// empty one clears it), the others are added; an empty value changes nothing.
void ApplyShortcutValue(ToolAction& action, const std::string& value);
void SaveShortcuts(plat::IniFile& desktops, const std::vector<ToolAction>& actions);
void LoadShortcuts(const plat::IniFile& desktops, std::vector<ToolAction>& actions);

// The Keyboard page: categories, their commands, a command's keys.
class KeyboardPage {
 public:
  explicit KeyboardPage(std::vector<ToolAction>& actions);
  // Categories without "&", in lower case, each once, in order of appearance.
  const std::vector<std::string>& Categories() const { return categories_; }
  void SelectCategory(int index);
  // The category's commands: action indexes, and captions without "&".
  const std::vector<int>& Commands() const { return commands_; }
  std::vector<std::string> CommandCaptions() const;
  void SelectCommand(int row);
  // The chosen command's keys: the primary one (or "(none)") and the others.
  const std::vector<std::string>& Keys() const { return keys_; }
  void SetHotKey(const std::string& key);
  void SelectKey(int row);
  void Assign();
  void Remove();
  bool AssignEnabled() const { return assignEnabled_; }
  bool RemoveEnabled() const { return removeEnabled_; }

 private:
  void ListKeys();
  std::vector<ToolAction>& actions_;
  std::vector<std::string> categories_, keys_;
  std::vector<int> commands_;
  int command_ = -1, key_ = -1;
  std::string hotKey_;
  bool assignEnabled_ = false, removeEnabled_ = false;
};

// The program file of a tool's command: the text up to its first ".exe"
// (ignoring case) when there is one, else the first argument of the command
// line; every double quote removed.
std::string ProgramFileOfCommand(const std::string& command);

}  // namespace shell
