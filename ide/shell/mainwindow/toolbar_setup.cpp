/*
 * Keeps toolbars as plain item lists and shortcuts as text on the actions, and moves both to and
 * from an ini file. A toolbar is filled either from a "$name," list or from a saved layout; both
 * ways clear its buttons first and add them again through AddGlowButton, which refuses duplicates.
 * Shortcuts travel as one joined string for each action, which ApplyShortcutValue splits again.
 * The Keyboard page edits the caller's actions in place, going from category to command to key, so
 * its changes are there for the next SaveShortcuts.
 */
#include "toolbar_setup.h"

#include <algorithm>
#include <cmath>

#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/text.h"

namespace shell {

// The comma after the last name is needed: ShowButtonsFromList looks for "$name," with both marks.
// Some "$" signs stand at the end of one literal and belong to the separator that opens the next.
const char* const kStandardToolbarList =
    "$ICD,$actionfileOpen,$actionfilesaveall,$actionfilecloseAll,$--TOOLBAR_SEPARATOR--,$actionCompile,$WizardAction,"
    "$Wizard24Action,$SxWizardAction,$"
    "--TOOLBAR_SEPARATOR--,$ActionViewList,$actionViewMap,$ActionViewCallTree,$ActionViewStatistics,$"
    "--TOOLBAR_SEPARATOR--,$ActionDbgEnable,$ActionDbgRun,$ActionDbgHalt,$actionDbgReset,$actiondbgStep,"
    "$actionDbgStepOver,$ActionDbgRunTo,$actiondbgSnapShot,$ActionhelpContents,$--TOOLBAR_SEPARATOR--,"
    "$ActionProjectFindText,";

namespace {

std::string NoAmpersand(const std::string& s) { return plat::ReplaceAll(s, "&", ""); }
// Items of kind Other are not buttons, so ClearButtons leaves them on the toolbar.
bool IsButton(const ToolbarItem& i) {
  return i.kind == ToolbarItem::Button || i.kind == ToolbarItem::GlowButton || i.kind == ToolbarItem::Separator;
}
std::string Layout(const std::string& name) { return name.empty() ? "LAST" : name; }

}  // namespace

// The toolbar's name is part of the button's name: action Run on toolbar Main gives
// Run__TOOLBARBUTTON__Main. The same action can thus stand on several toolbars, but once on each.
bool ToolbarState::AddGlowButton(const std::string& action) {
  const std::string button = action + kGlowButtonInfix + name;
  for (const ToolbarItem& i : items)
    if (plat::EqualsIgnoreCase(i.name, button)) return false;
  items.push_back({ToolbarItem::GlowButton, button, action, true});
  return true;
}

void ToolbarState::AddSeparator(const std::string& separator) {
  items.push_back({ToolbarItem::Separator, separator, "", true});
}

void ToolbarState::ClearButtons() { std::erase_if(items, IsButton); }

std::vector<std::string> ParseNameList(const std::string& list) {
  std::vector<std::string> names;
  size_t at = 0;
  // A comma at the end adds no empty item: for "$a,$b," the position reaches 6, the list's size,
  // and the loop stops. An empty item between two commas is kept.
  while (at < list.size()) {
    const size_t comma = list.find(',', at);
    const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    names.push_back(plat::ReplaceAll(item, "$", ""));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return names;
}

int FindToolAction(const std::vector<ToolAction>& actions, const std::string& item) {
  for (size_t i = 0; i < actions.size(); ++i)
    if (plat::EqualsIgnoreCase(actions[i].name, item) || plat::EqualsIgnoreCase(actions[i].caption, item))
      return int(i);
  return -1;
}

void BuildToolbarFromList(ToolbarState& toolbar, const std::string& list, const std::vector<ToolAction>& actions) {
  toolbar.ClearButtons();
  for (const std::string& item : ParseNameList(list)) {
    // Separators and unknown names give -1 and are passed over, so a toolbar built from a list
    // holds no separators.
    const int a = item == kToolbarSeparator ? -1 : FindToolAction(actions, item);
    if (a >= 0) toolbar.AddGlowButton(actions[size_t(a)].name);
  }
}

void ShowButtonsFromList(ToolbarState& toolbar, const std::string& list, const std::vector<ToolAction>& actions) {
  const std::string upper = plat::UpperCase(list);
  auto listed = [&upper](const std::string& name) {
    // The "$" and "," around the name keep Run from matching inside "$RunTo,".
    return upper.find(plat::UpperCase("$" + name + ",")) != std::string::npos;
  };
  for (ToolbarItem& item : toolbar.items) {
    // Glow buttons, separators and buttons without an action keep the visibility they have.
    if (item.kind != ToolbarItem::Button || item.action.empty()) continue;
    const int a = FindToolAction(actions, item.action);
    item.visible = listed(item.action) || (a >= 0 && listed(actions[size_t(a)].caption));
  }
}

void SaveToolbarLayout(plat::IniFile& ini, std::string layout, const std::vector<ToolbarState>& toolbars,
                       const std::string& userName) {
  const std::string n = Layout(layout);
  for (const ToolbarState& t : toolbars) {
    int k = 0;
    for (const ToolbarItem& item : t.items) {
      const bool button =
          (item.kind == ToolbarItem::Button || item.kind == ToolbarItem::GlowButton) && !item.action.empty();
      if (!button && item.kind != ToolbarItem::Separator) continue;
      // k grows only for entries that are written, so the numbers run without gaps from 0 to COUNT
      // - 1, as LoadToolbarLayout expects.
      ini.WriteString(n + "-Buttons", t.name + "-BUTTON-" + std::to_string(k++),
                      button ? item.action : kToolbarSeparator);
    }
    ini.WriteInteger(n + "-buttons", t.name + "-COUNT", k);
    ini.WriteBool(n + "-VISIBLE-TOOLBARS", t.name, t.visible);
    ini.WriteInteger(n + "-LEFT-TOOLBARS", t.name, t.left);
    ini.WriteInteger(n + "-TOP-TOOLBARS", t.name, t.top);
    ini.WriteBool(n + "-FLOATING-TOOLBARS", t.name, t.floating);
    ini.WriteInteger(n + "-DIM", "WIDTH-" + t.name, t.width);
    if (t.floating) ini.WriteString(n + "-HOST-DOCK-SITE", t.name, "");
    // Visibility is kept for each item, also for those of kind Other that the button list above
    // leaves out.
    for (const ToolbarItem& item : t.items)
      ini.WriteBool(n + "-VISIBLE_BUTTONS", t.name + "-" + item.name, item.visible);
  }
  ini.WriteBool(n + "-TOOLBAR", "LARGE_ICONS", false);
  ini.WriteString(n + "-ToolBar", "USER_NAME", userName);
}

void LoadToolbarLayout(const plat::IniFile& ini, std::string layout, std::vector<ToolbarState>& toolbars,
                       const std::vector<ToolAction>& actions, std::string& userName) {
  const std::string n = Layout(layout);
  for (ToolbarState& t : toolbars) {
    // The section is shared by all toolbars of the layout. Once it exists, a toolbar it doesn't
    // mention has a count of 0 and ends up empty, and hidden unless its own visibility entry says
    // otherwise. Without the section the present buttons stay.
    if (ini.SectionExists(n + "-Buttons")) {
      t.visible = false;
      t.ClearButtons();
      // COUNT limits the reading, so higher-numbered entries left from a longer layout are
      // ignored. The clamp bounds the loop when the stored number is negative or huge.
      const long long count = std::clamp<long long>(ini.ReadInteger(n + "-Buttons", t.name + "-COUNT", 0), 0, 10000);
      for (long long k = 0; k < count; ++k) {
        const std::string value = ini.ReadString(n + "-Buttons", t.name + "-BUTTON-" + std::to_string(k), "???");
        if (value == kToolbarSeparator) {
          // The position makes the name unique on the toolbar, so each separator gets its own
          // visibility key; entry 2 of toolbar Main becomes SEP_Main2.
          t.AddSeparator("SEP_" + t.name + std::to_string(k));
          continue;
        }
        const auto a =
            std::find_if(actions.begin(), actions.end(), [&](const ToolAction& x) { return x.name == value; });
        // An action that no longer exists is dropped without a gap. Saved plain buttons come back
        // as glow buttons.
        if (a != actions.end()) t.AddGlowButton(a->name);
      }
    }
    t.visible = ini.ReadBool(n + "-VISIBLE-TOOLBARS", t.name, t.visible);
    // Runs after the rebuild because the keys are made from the names of the new items; a missing
    // key keeps the item's present state.
    for (ToolbarItem& item : t.items)
      item.visible = ini.ReadBool(n + "-VISIBLE_BUTTONS", t.name + "-" + item.name, item.visible);
  }
  userName = ini.ReadString(n + "-ToolBar", "USER_NAME", userName);
}

void EraseToolbarSections(const std::string& layout, plat::IniFile& ini) {
  for (const char* s :
       {"-VISIBLE-TOOLBARS", "-LEFT-TOOLBARS", "-TOP-TOOLBARS", "-FLOATING-TOOLBARS", "-HOST-DOCK-SITE", "-Buttons"})
    ini.EraseSection(Layout(layout) + s);
}

int MaxCustomizedButtons(int screenWidth, bool onRibbon, int imageWidth) {
  const long width = std::lround(screenWidth * 0.98);
  // The lower bound of 1 prevents a division by zero for an image width of 0. On a 1920 wide
  // screen the usable width is 1882: the ribbon gives 1882 / 72 - 1 = 25, and 24 wide images give
  // a step of 30 and 61 buttons.
  const long step = onRibbon ? 72 : std::max(1L, std::lround(imageWidth * 1.23));
  return int(width / step) - 1;
}

// "&File/Open..." becomes "File Open".
std::string CustomizerCaption(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c == '/') out += ' ';
    else if (c != '&' && c != '_' && c != '.') out += c;
  return out;
}

// ---- shortcuts

std::string ShortcutKey(const ToolAction& a) { return NoAmpersand(a.category + " " + a.caption); }

std::string ShortcutValue(const ToolAction& a) {
  std::string value = a.primary;
  // The separator is two characters, a backslash and a t, not a tab. With no primary shortcut the
  // value starts with it, which ApplyShortcutValue reads back as an empty first field.
  for (const std::string& s : a.secondaries) value += "\\t" + s;
  return value;
}

void ApplyShortcutValue(ToolAction& a, const std::string& value) {
  if (value.empty()) return;
  size_t at = 0;
  bool first = true;
  while (true) {
    const size_t tab = value.find("\\t", at);
    const std::string field = value.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
    if (first) a.primary = field;
    else if (!field.empty()) a.secondaries.push_back(field);
    first = false;
    if (tab == std::string::npos) break;
    at = tab + 2;
  }
}

void SaveShortcuts(plat::IniFile& ini, const std::vector<ToolAction>& actions) {
  for (const ToolAction& a : actions)  // a command without a name to stand as a key keeps no shortcut
    if (plat::IniEntryProblem("Shortcuts", ShortcutKey(a)).empty())
      ini.WriteString("Shortcuts", ShortcutKey(a), ShortcutValue(a));
}

void LoadShortcuts(const plat::IniFile& ini, std::vector<ToolAction>& actions) {
  // The present primary is the default, so an action without an entry keeps its shortcuts.
  for (ToolAction& a : actions) ApplyShortcutValue(a, ini.ReadString("Shortcuts", ShortcutKey(a), a.primary));
}

// ---- Keyboard page

KeyboardPage::KeyboardPage(std::vector<ToolAction>& actions) : actions_(actions) {
  // The page holds a reference to the caller's vector and indexes into it, so the vector must
  // outlive the page and keep its order and size meanwhile.
  for (const ToolAction& a : actions_) {
    const std::string c = plat::LowerCase(NoAmpersand(a.category));
    if (!c.empty() && std::find(categories_.begin(), categories_.end(), c) == categories_.end())
      categories_.push_back(c);
  }
  if (!categories_.empty()) SelectCategory(0);
}

void KeyboardPage::SelectCategory(int index) {
  commands_.clear();
  if (index < 0 || size_t(index) >= categories_.size()) return;
  for (size_t i = 0; i < actions_.size(); ++i)
    if (plat::LowerCase(NoAmpersand(actions_[i].category)) == categories_[size_t(index)]) commands_.push_back(int(i));
}

std::vector<std::string> KeyboardPage::CommandCaptions() const {
  std::vector<std::string> captions;
  for (int i : commands_) captions.push_back(NoAmpersand(actions_[size_t(i)].caption));
  return captions;
}

void KeyboardPage::ListKeys() {
  keys_.clear();
  if (command_ < 0) return;
  const ToolAction& a = actions_[size_t(command_)];
  keys_.push_back(a.primary.empty() ? "(none)" : a.primary);
  keys_.insert(keys_.end(), a.secondaries.begin(), a.secondaries.end());
}

void KeyboardPage::SelectCommand(int row) {
  // command_ is an index into the actions, not a row, so it still names the same command after
  // another category is chosen.
  command_ = row >= 0 && size_t(row) < commands_.size() ? commands_[size_t(row)] : -1;
  key_ = -1;
  assignEnabled_ = removeEnabled_ = false;
  ListKeys();
}

void KeyboardPage::SetHotKey(const std::string& key) {
  hotKey_ = key;
  // A command has to be selected first; SelectCommand switches assigning off until a hot key is
  // set again.
  assignEnabled_ = command_ >= 0 && !key.empty();
}

void KeyboardPage::SelectKey(int row) {
  key_ = row >= 0 && size_t(row) < keys_.size() ? row : -1;
  removeEnabled_ = key_ >= 0 && keys_[size_t(key_)] != "(none)";
}

void KeyboardPage::Assign() {
  if (!assignEnabled_) return;
  ToolAction& a = actions_[size_t(command_)];
  if (a.primary.empty()) a.primary = hotKey_;
  else a.secondaries.push_back(hotKey_);
  ListKeys();
  // One hot key is assigned once; SetHotKey must be called before the next Assign.
  assignEnabled_ = false;
}

// Removes exactly the chosen key, found by its text.
void KeyboardPage::Remove() {
  if (!removeEnabled_) return;
  ToolAction& a = actions_[size_t(command_)];
  const std::string& key = keys_[size_t(key_)];
  // The text is compared as well because row 0 need not be the primary. With F5 and F6, removing
  // F5 leaves F6 in row 0 while the primary is empty, so F6 is then found among the secondaries.
  if (key_ == 0 && a.primary == key) a.primary.clear();
  else if (const auto s = std::find(a.secondaries.begin(), a.secondaries.end(), key); s != a.secondaries.end())
    a.secondaries.erase(s);
  // This comes after the search since key refers to the element erased here.
  keys_.erase(keys_.begin() + key_);
  if (keys_.empty()) keys_.push_back("(none)");
  key_ = -1;
  removeEnabled_ = false;
}

std::string ProgramFileOfCommand(const std::string& command) {
  const size_t exe = plat::LowerCase(command).find(".exe");
  std::string program;
  if (exe != std::string::npos) {
    // The cut keeps the dot and adds the extension in lower case, so "C:\My Tools\Ed.EXE" -q gives
    // C:\My Tools\Ed.exe. Blanks in the path do no harm here, even without quotes.
    program = command.substr(0, exe + 1) + "exe";
  } else {
    const std::vector<std::string> args = plat::SplitCommandLine(command);
    program = args.empty() ? "" : args.front();
  }
  return plat::ReplaceAll(program, "\"", "");
}

}  // namespace shell
