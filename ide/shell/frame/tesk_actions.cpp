/*
 * Keeps the changing state of the catalogue's actions and runs them. ActionSet holds arrays
 * parallel to the catalogue, so one index serves for definition, state, shortcuts and handler.
 * Handlers are attached by name, Update works out an action's state from a ShellState snapshot,
 * and Execute calls the handler if that state allows it. DispatchShortcut joins the two by
 * updating an action just before running it.
 */
#include "tesk_actions.h"

#include <iterator>

namespace shell {

int FindAction(std::string_view name) {
  const auto& catalogue = ActionCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (name == catalogue[i].name) return int(i);
  return -1;
}

// Splits at each bar: "Ctrl+F4|Shift+F11" gives two keys, and an empty text gives none.
std::vector<std::string> ActionShortcuts(const ActionDef& def) {
  std::vector<std::string> keys;
  std::string_view text = def.shortcuts;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    keys.emplace_back(text.substr(0, bar));
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  }
  return keys;
}

// The context is 22001 plus the category's position, so "&File" gives 22001 and "&Goto Bookmark"
// 22017; inserting a category in the middle shifts those after it.
int ActionHelpContext(const ActionDef& def) {
  static constexpr std::string_view kMenus[] = {
      "&File",   "New file", "&Project",    "&New",           "&Edit",  "&Options",
      "&Compile", "&View",   "&tools",      "In&ternet",      "&Help",  "&Debug",
      "Debug &Windows", "Toolbars", "Macro", "Toggle &Bookmark", "&Goto Bookmark"};
  for (size_t i = 0; i < std::size(kMenus); ++i)
    if (kMenus[i] == def.category) return 22001 + int(i);
  return 22000;
}

ActionSet::ActionSet() {
  for (const ActionDef& def : ActionCatalogue()) {
    ActionState s;
    s.caption = def.caption;
    s.enabled = !(def.flags & kStartDisabled);
    s.visible = !(def.flags & kStartHidden);
    states_.push_back(s);
    ownEnabled_.push_back(s.enabled);
    shortcuts_.push_back(ActionShortcuts(def));
  }
  handlers_.resize(states_.size());
}

// The wish is stored apart from the shown state, so enabling an action before its handler exists
// takes effect at the first update after SetHandler.
void ActionSet::SetEnabled(int index, bool on) {
  ownEnabled_[size_t(index)] = on;
  states_[size_t(index)].enabled = on && HasHandler(index);
}

void ActionSet::SetHandler(std::string_view name, std::function<void()> handler) {
  const int index = FindAction(name);
  // An unknown name is ignored without notice.
  if (index >= 0) handlers_[size_t(index)] = std::move(handler);
}

namespace {

bool Offers(const ShellState& s, Capability c, DocTest t) {
  return s.document && s.document->Offers(c) && (t == DocTest::None || s.document->Test(t));
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

}  // namespace

void ActionSet::Update(int index, const ShellState& s) {
  const ActionDef& d = Def(index);
  ActionState& a = states_[size_t(index)];
  // Start from the stored wish, not the shown state, which may be off just because a handler was
  // lacking.
  a.enabled = ownEnabled_[size_t(index)];
  const bool word = !s.wordAtCursor.empty();
  switch (d.update) {
    case Update::Always:
    case Update::External: break;
    case Update::Document: a.enabled = Offers(s, d.capability, d.test); break;
    case Update::Bookmark:
      a.enabled = Offers(s, Capability::Bookmarks, DocTest::None);
      a.checked = a.enabled && s.document->IsBookmarkSet(d.tag);
      break;
    case Update::WordFind:
      a.enabled = word;
      if (word) a.caption = "Find " + Quoted(s.wordAtCursor);
      break;
    case Update::WordFindNext:
      a.enabled = word;
      a.caption = word ? "Find Next " + Quoted(s.wordAtCursor) : "Find Next Word";
      break;
    case Update::WordHelp:
      a.visible = word;
      if (word) a.caption = "Help on " + Quoted(s.wordAtCursor);
      break;
    case Update::DebugVisible: a.visible = a.enabled && HasHandler(index); break;
    case Update::DebugEnable: {
      a.enabled = s.projectOpen && !s.compiling;
      const int disable = FindAction("ActionDbgDisable");
      // Reads the stored wish of the disable action, so the result does not depend on which of the
      // two is updated first.
      a.visible = !(ownEnabled_[size_t(disable)] && HasHandler(disable));
      break;
    }
    case Update::Navigator: a.checked = s.navigatorShown[d.tag]; break;
    case Update::ActiveDocument: a.enabled = s.document != nullptr; break;
    case Update::NextWindow: a.enabled = s.tabIndex >= 0 && s.tabIndex < s.tabCount - 1; break;
    case Update::PrevWindow: a.enabled = s.tabIndex > 0; break;
    case Update::MainCanPaste: a.enabled = s.mainEditorCanPaste; break;
    case Update::ProjectOpen: a.enabled = s.projectOpen; break;
    case Update::Breakpoint:
      a.enabled = s.debuggerEnabled && Offers(s, Capability::BreakpointMarks, DocTest::None);
      break;
    case Update::TeskDebug: a.enabled = s.selectedCompiler != 4; break;
    case Update::Registers: a.enabled = s.debuggerEnabled && s.registersPic24; break;
    case Update::MainTabsDocument: a.enabled = s.documentInMainTabs; break;
    case Update::UserTool: {
      const std::string caption = s.toolCaption ? s.toolCaption(d.tag) : "";
      a.visible = !caption.empty();
      a.caption = a.visible ? caption : d.caption;
      a.enabled = a.visible && s.toolAssigned && s.toolAssigned(d.tag);
      break;
    }
    case Update::Errata: a.visible = s.deviceEditorFound; break;
  }
  const shell::Update u = d.update;
  // Rules that compute the enabled state replace the stored wish, so a SetEnabled on such an
  // action lasts until its next update. This comes before the handler check so that a missing
  // handler is not remembered as a wish.
  if (u != shell::Update::Always && u != shell::Update::External && u != shell::Update::DebugVisible)
    ownEnabled_[size_t(index)] = a.enabled;
  if (!HasHandler(index)) a.enabled = false;
}

void ActionSet::UpdateAll(const ShellState& state) {
  for (int i = 0; i < Count(); ++i) Update(i, state);
}

bool ActionSet::Execute(int index) {
  ActionState& a = states_[size_t(index)];
  if (!a.enabled || !HasHandler(index)) return false;
  // Flipped before the call, so the handler already sees the new check mark.
  if (Def(index).flags & kAutoCheck) a.checked = !a.checked;
  handlers_[size_t(index)]();
  return true;
}

int ActionSet::DispatchShortcut(const std::string& key, const ShellState& state) {
  for (int i = 0; i < Count(); ++i) {
    bool carries = false;
    for (const std::string& k : shortcuts_[size_t(i)]) carries |= k == key;
    if (!carries) continue;
    Update(i, state);
    // A disabled action does not use up the key; the search goes on to the next one that carries
    // it.
    if (Execute(i)) return i;
  }
  return -1;
}

}  // namespace shell
