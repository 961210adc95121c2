#pragma once
// The debugger selection and its options, as the "Debug Configure" window
// shows them: the list of driver libraries by their display names, the
// option descriptors of the IDE and of the bound driver, the property grid
// built from them, their values in tesk.ini, debug profiles and the run of
// the debugger control program.
//
// An option descriptor is one text "Name;Type;Values;Value;Hint". Type's
// first letter is B (true/false), I (integer), S (text) or L (one of the
// comma-separated Values); an R anywhere in Type makes it read-only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug_session.h"

namespace dbg {

// One item of the property grid and the descriptor it shows.
struct OptionItem {
  std::string caption;
  char kind = 'S';                   // 'B', 'I', 'S' or 'L'
  std::vector<std::string> choices;  // of an 'L' item
  std::string value;                 // as shown
  bool readOnly = false;
  int descriptor = 0;
};

// The IDE's own options, read from the descriptors by ApplyIdeOptions.
struct IdeOptions {
  bool mouseOverEval = false;
  bool reloadAfterCompile = false;
  bool hintTimeout = false;
  uint8_t mouseOverRadix = 0;  // 0 Default, 1 Hexadecimal, 2 Binary
  bool userStream = false;
  bool monitorEcho = false;
  bool multipleBreakpoints = false;
  int32_t monitorFontSize = 0;
  uint8_t targetType = 0;  // 0 Normal PIC, 1 JSeries PIC
};

extern const char* const kIdeDescriptors[9];

class TDebugConfigure {
 public:
  explicit TDebugConfigure(IDebugSession& session) : session_(session) {}

  // ---- the debugger box
  // Asks every candidate library of the installation for its DBG_NAME and
  // lists those that answer, then selects the saved debugger. A library or
  // folder that others may write to is not loaded.
  void ListDriverLibraries();
  void LoadDebuggerType();
  void SaveDebuggerType();  // plat::IniFileError when tesk.ini cannot be written
  const std::vector<std::string>& DebuggerNames() const { return names_; }
  const std::vector<std::string>& DriverLibraries() const { return libraries_; }
  int SelectedDebugger() const { return selected_; }
  std::string GetDebuggerName() const;
  // The selected library; `path` stays as it was when none is selected.
  void GetDriverLibraryPath(std::string& path) const;
  bool IsMplabSelected() const;
  bool IsSimulator() const;
  // The user chose another debugger: saved, and a running session restarts
  // on it.
  void DebuggerChanged(int index);

  // ---- descriptors
  const std::vector<std::string>& Descriptors() const { return descriptors_; }
  std::string GetOptionField(int index, int field) const;
  void LoadOptions();
  void RebuildOptionGrid();
  // The session's replacements: "Processor" takes the part name as its
  // value, "Multiple Breakpoints Enabled" becomes read-only true, and
  // "Targettype" follows the project's part name given as the value (a J in
  // it: JSeries PIC). The grid is not rebuilt here.
  void SetOptionValue(const std::string& name, const std::string& value);
  // Field 4 of the option, or a single blank when there is none.
  std::string GetOptionValue(const std::string& name) const;
  void ApplyIdeOptions();
  void ClearOptions();
  const IdeOptions& Ide() const { return ide_; }

  // ---- the grid
  const std::vector<OptionItem>& Items() const { return items_; }
  // The user edited an item: Apply and Abort come on.
  void ChangeItem(int item, const std::string& value);
  // The user selected an item: its hint shows (-1: none).
  void SelectItem(int item);
  int SelectedItem() const { return selectedItem_; }
  const std::string& Hint() const { return hint_; }
  // Apply: values to tesk.ini and the descriptors, then the IDE options.
  void SaveOptions();
  // Abort: the driver asked again and the stored values re-read.
  void Abort();
  bool GridEnabled() const { return gridEnabled_; }
  bool GridGreyed() const { return gridGreyed_; }
  void UpdateForState(TDbgSessionState state);

  // ---- buttons
  bool ApplyEnabled() const { return applyEnabled_; }
  bool AbortEnabled() const { return abortEnabled_; }
  bool ProfileButtonsEnabled() const { return profileEnabled_; }
  // "Reload target firmware" and "Run ICD Program".
  bool SessionButtonsEnabled() const { return sessionButtonsEnabled_; }
  bool DebuggerBoxEnabled() const { return boxEnabled_; }
  void EnableProfileButtons(bool on);
  void EnableSessionButtons(bool on);
  void Reload() { session_.ReloadSession(); }
  void LoadProfile(const std::string& fileName);
  void SaveProfile(const std::string& fileName);
  // Runs the debugger control program through the driver and reloads the
  // session when it was halted before.
  void RunIcdProgram();
  // The window's session start and end: every control enabled; Apply and
  // Abort off at the start.
  void ActivateSession();
  void DeactivateSession();
  // Runs after every change the window shows.
  std::function<void()> Changed;

 private:
  void BuildItems(bool rebuild);
  void RewriteValue(int index, const std::string& value);
  void Notify() {
    if (Changed) Changed();
  }

  IDebugSession& session_;
  std::vector<std::string> libraries_, names_;
  int selected_ = -1;
  std::vector<std::string> descriptors_;
  std::vector<OptionItem> items_;
  std::string section_;
  IdeOptions ide_;
  int selectedItem_ = -1;
  std::string hint_;
  bool gridEnabled_ = true, gridGreyed_ = false;
  bool applyEnabled_ = false, abortEnabled_ = false;
  bool profileEnabled_ = false, sessionButtonsEnabled_ = false, boxEnabled_ = true;
};

}  // namespace dbg
