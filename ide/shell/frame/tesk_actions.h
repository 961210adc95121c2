#pragma once
// The main window's commands: the catalogue of its 249 actions (caption,
// category, shortcuts, how each is kept up to date), their state, the update
// rules over the active document's capabilities, and the shortcut dispatch
// (a key runs the first enabled action that carries it).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class ActionListId : uint8_t { Manager, Manager1, List1, MRUFiles, MRUProj };

// What a document may offer; an action that needs a capability is enabled
// exactly when the active document offers it.
enum class Capability : uint8_t {
  None,
  EditorSave,
  UndoRedo,
  EditClipboard,
  EditorSearch,
  Bookmarks,
  Cursor,
  Selection,
  Indent,
  FormatSource,
  ToggleComment,
  BraceMatch,
  EncryptedSave,
  PrintDocument,
  KeywordHelp,
  SpellCheck,
  BreakpointMarks
};
// The state questions some capability actions ask as well.
enum class DocTest : uint8_t { None, Modified, CanUndo, CanRedo, CanCut, CanCopy, CanPaste, AtBrace, FileNameAtCursor };

// How an action is kept up to date while the program is idle.
enum class Update : uint8_t {
  Always,          // no update: as created
  External,        // set by the part that owns the command (debugger, compile road, ...)
  Document,        // capability (and state question) of the active document
  Bookmark,        // capability, and checked while the bookmark of its Tag is set
  WordFind,        // enabled with a word at the cursor, caption names it
  WordFindNext,    // the same, "Find Next Word" while disabled
  WordHelp,        // visible with a word at the cursor
  DebugVisible,    // visible follows enabled
  DebugEnable,     // visible while Disable is disabled
  Navigator,       // checked while its navigator panel shows
  ActiveDocument,  // an active document exists
  NextWindow,
  PrevWindow,
  MainCanPaste,
  ProjectOpen,
  Breakpoint,
  TeskDebug,
  Registers,
  MainTabsDocument,
  UserTool,
  Errata
};

enum ActionFlags : uint8_t { kAutoCheck = 1, kStartDisabled = 2, kStartHidden = 4 };

struct ActionDef {
  const char* name;
  const char* caption;
  const char* category;
  const char* shortcuts = "";  // "Ctrl+F4|Shift+F11"
  Update update = Update::Always;
  Capability capability = Capability::None;
  DocTest test = DocTest::None;
  int tag = 0;
  uint8_t flags = 0;
  ActionListId list = ActionListId::Manager;
};

// Every action, the lists in their order (Manager, Manager1, List1, the two
// recent lists), each in catalogue order.
const std::vector<ActionDef>& ActionCatalogue();
// Index of an action by name, -1 when there is none.
int FindAction(std::string_view name);
std::vector<std::string> ActionShortcuts(const ActionDef& def);
// The help context F1 shows for a control bound to the action: the IDE's
// help of its menu's commands (numbers 22000 and up, the second help file).
int ActionHelpContext(const ActionDef& def);

// The active document as the update rules see it.
class DocumentProbe {
 public:
  virtual ~DocumentProbe() = default;
  virtual bool Offers(Capability capability) = 0;
  virtual bool Test(DocTest test) = 0;
  virtual bool IsBookmarkSet(int n) = 0;
};

// What the update rules look at besides the document.
struct ShellState {
  DocumentProbe* document = nullptr;
  std::string wordAtCursor;
  int tabIndex = -1, tabCount = 0;
  bool documentInMainTabs = false;
  bool mainEditorCanPaste = false;
  bool projectOpen = false;
  bool compiling = false;
  bool debuggerEnabled = false;
  bool registersPic24 = false;
  int selectedCompiler = 1;
  bool deviceEditorFound = false;
  bool navigatorShown[3] = {false, false, false};
  std::function<bool(int slot)> toolAssigned;
  std::function<std::string(int slot)> toolCaption;  // empty: the slot is free
};

struct ActionState {
  std::string caption;
  bool enabled = true, visible = true, checked = false;
};

class ActionSet {
 public:
  ActionSet();
  int Count() const { return int(states_.size()); }
  const ActionDef& Def(int index) const { return ActionCatalogue()[size_t(index)]; }
  const ActionState& State(int index) const { return states_[size_t(index)]; }
  // For the parts that own a command's availability (External actions).
  void SetEnabled(int index, bool on);
  void SetVisible(int index, bool on) { states_[size_t(index)].visible = on; }
  void SetChecked(int index, bool on) { states_[size_t(index)].checked = on; }

  // The keys an action carries now: the catalogue's, until customised.
  const std::vector<std::string>& Shortcuts(int index) const { return shortcuts_[size_t(index)]; }
  void SetShortcuts(int index, std::vector<std::string> keys) { shortcuts_[size_t(index)] = std::move(keys); }
  // An action without a handler is shown disabled.
  void SetHandler(std::string_view name, std::function<void()> handler);
  bool HasHandler(int index) const { return bool(handlers_[size_t(index)]); }
  void Update(int index, const ShellState& state);
  void UpdateAll(const ShellState& state);
  // Runs an enabled action (an auto-check action flips first); false when
  // it is disabled or has no handler.
  bool Execute(int index);
  // Brings every action carrying `key` up to date, in list order, and runs
  // the first enabled one; its index, or -1.
  int DispatchShortcut(const std::string& key, const ShellState& state);

 private:
  std::vector<ActionState> states_;
  // Enabled as the update rules or the owning part set it; an action shows
  // enabled when this holds and it has a handler.
  std::vector<bool> ownEnabled_;
  std::vector<std::function<void()>> handlers_;
  std::vector<std::vector<std::string>> shortcuts_;
};

}  // namespace shell
