/*
 * Connects the debugger front end to the main window through two adapters and the shell's tables
 * of callbacks. InstallShellHooks fills the tables. CreateDebugForm, reached through one of them,
 * builds the adapters, then the Debug window on top of them, and last gives the main window's
 * actions their handlers. The hooks find the window through the file-wide `form` when they are
 * called, so they can be installed before it exists. Run, breakpoint, enable, disable and reload
 * commands go through dbgqt::RunHandler.
 */
#include "debugger_hooks.h"

#include <QAction>
#include <climits>
#include <QPointer>
#include <memory>

#include "dbg_form.h"
#include "memo_control.h"
#include "print_dialog.h"
#include "registers_image.h"
#include "kx_dirs.h"
#include "tesk_build.h"
#include "tesk_editor_events.h"
#include "tesk_hooks.h"
#include "tesk_project.h"
#include "tesk_startup.h"
#include "teskmain.h"

namespace debugger {

namespace {

// The main window's editor documents as run control marks them.
class EditorDocuments : public dbg::IEditorDocuments {
 public:
  explicit EditorDocuments(shell_qt::Tfteskmain& main) : main_(main) {}
  // Goes through all documents, since the line may be marked in any of them; -1 means no execution
  // line. The cast skips documents that cannot carry marks.
  void ClearExecutionLines() override {
    editor::TeditorFileList& documents = main_.Documents();
    for (int i = 0; i < documents.Count(); ++i)
      if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents.GetItem(i))) marks->SetExecutionLine(-1);
  }
  // False when the file is not open or its document takes no marks, so the caller can tell that
  // nothing was marked.
  bool SetExecutionLine(const std::string& file, int line) override {
    auto* marks = dynamic_cast<editor::IBreakpointMarks*>(Find(file));
    if (marks) marks->SetExecutionLine(line);
    return marks != nullptr;
  }
  bool IsOpen(const std::string& file) override { return Find(file) != nullptr; }
  void Open(const std::string& file) override { main_.OpenFileByType(file); }
  std::string ActiveFile() override {
    editor::TeditorfileBase* active = main_.GetActiveEditorFile();
    return active ? active->FullName : "";
  }
  // CurY counts from 0 and run control from 1: a cursor on the first line gives 0 + 1 = 1. That
  // leaves 0 free to mean that there is no active editor or it has no control.
  int CursorLine() override {
    editor::TeditorfileBase* active = main_.GetActiveEditorFile();
    return active && active->Control ? active->Control->CurY() + 1 : 0;
  }
  void Activate(const std::string& file) override {
    if (editor::TeditorfileBase* document = Find(file)) editor::ActivateEditorFile(*document);
  }
  std::vector<std::string> OpenFiles() override {
    std::vector<std::string> files;
    editor::TeditorFileList& documents = main_.Documents();
    for (int i = 0; i < documents.Count(); ++i)
      if (documents.GetItem(i)->IsOpen()) files.push_back(documents.GetItem(i)->FullName);
    return files;
  }
  // Replaces the file's whole set of marks: the old ones go first, so an empty list leaves the
  // file without marks.
  void SetBreakpointMarks(const std::string& file, const std::vector<int>& lines) override {
    auto* marks = dynamic_cast<editor::IBreakpointMarks*>(Find(file));
    if (!marks) return;
    marks->ClearBreakpointMarks();
    for (int line : lines) marks->SetBreakpointMark(line);
  }

 private:
  // A document that is in the list but not open counts as not found, so marks, activation and
  // IsOpen treat it like an unknown file.
  editor::TeditorfileBase* Find(const std::string& file) {
    editor::TeditorFileList& documents = main_.Documents();
    const int index = documents.IndexOfFile(file);
    editor::TeditorfileBase* document = index >= 0 ? documents.GetItem(index) : nullptr;
    return document && document->IsOpen() ? document : nullptr;
  }
  // Held by reference: the main window must outlive this adapter.
  shell_qt::Tfteskmain& main_;
};

// The main window as the Debug window sees it.
class MainWindowServices : public dbgqt::IMainWindowServices {
 public:
  explicit MainWindowServices(shell_qt::Tfteskmain& main) : main_(main), documents_(main) {}
  QMainWindow& MainWindow() override { return main_; }
  QAction* Action(const char* name) override { return main_.Action(name); }
  void SetActionEnabled(const char* name, bool on) override { main_.SetActionEnabled(name, on); }
  // A disabled action does not run (QAction::trigger would run it).
  void TriggerAction(const char* name) override {
    if (QAction* action = main_.Action(name); action && action->isEnabled()) action->trigger();
  }
  void ShowDockPanelOf(shell_qt::TDockForm& form) override { main_.Layout().ShowPanelOf(form); }
  void SaveDockPlace(plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) override {
    main_.Layout().SaveFormDockState(ini, form, section);
  }
  bool LoadDockPlace(const plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) override {
    return main_.Layout().LoadFormDockState(ini, form, true, section);
  }
  bool LayoutInProgress() override { return main_.DesktopSet().Loading(); }
  std::string ProjectFile() override { return main_.Project().IsOpen() ? main_.Project().ProjectFile() : ""; }
  int ProjectDebugFormat() override {
    // The file formats are read for the compiler selected now, so the answer can change without a
    // change of project. Without an open project the file name passed on is empty.
    const bool quist = main_.GetSelectedCompiler() == shell::kQuistCompilerIndex;
    return shell::ReadProjectFileFormats(ProjectFile(), kx::GetSettingsFileName(), quist).debug;
  }
  std::string ProjectPartName() override { return shell::GetProjectPartName(ProjectFile()); }
  // Marks go with run control; at a stop the documents' execution lines clear.
  void MarkExecutionLine(int line) override {
    // A real line is left to EditorDocuments::SetExecutionLine, which knows the file; only 0 or
    // less clears the marks here.
    if (line > 0) return;
    editor::TeditorFileList& documents = main_.Documents();
    for (int i = 0; i < documents.Count(); ++i)
      if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents.GetItem(i))) marks->SetExecutionLine(-1);
  }
  void HideBreakpointMenuEntries() override { main_.UpdateActions(); }
  // The Monitor window comes with its own part.
  void SetMonitorFontSize(int) override {}
  dbg::IEditorDocuments& EditorDocuments() override { return documents_; }

 private:
  shell_qt::Tfteskmain& main_;
  // The word `class` is needed: inside this class the member function EditorDocuments() hides the
  // type of the same name.
  class EditorDocuments documents_;
};

// Made before the form, which is built on a reference to it.
std::unique_ptr<MainWindowServices> services;
// A QPointer turns null by itself when the form is destroyed, so the `if (form)` tests also hold
// while the main window closes.
QPointer<dbgqt::TDbgForm> form;

// The file of the editor the mouse moved over last.
std::string hoverFile;

// Null before the form is made and after it is gone; a non-null `form` therefore means a non-null
// session.
dbg::TDbgSession* Session() { return form ? &form->DebugSession() : nullptr; }

// The Debug Windows commands of the main window.
void InstallWindowActions(shell::ActionSet& actions) {
  actions.SetHandler("ActionDebugShowAll", [] { form->ShowAllDebugWindows(); });
  actions.SetHandler("ActionDebugHideAll", [] { form->CloseDebugWindows(); });
  actions.SetHandler("ActionDebugResetWindows", [] { form->RedockDebugWindows(); });
  // An empty name in the table means that the window has no action of its own. The index is
  // captured by value because the handler runs long after the loop has ended.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i)
    if (*dbgqt::kDebugWindowActions[i])
      actions.SetHandler(dbgqt::kDebugWindowActions[i], [i] { form->ShowDebugWindowOf(i); });
}

// The run commands of the main window.
void InstallRunActions(shell::ActionSet& actions) {
  // Pointers to members let one loop install all six commands; each must be a TRunControl method
  // without parameters or result.
  const std::pair<const char*, void (dbg::TRunControl::*)()> commands[] = {
      {"ActionDbgRun", &dbg::TRunControl::RunTarget},      {"ActionDbgHalt", &dbg::TRunControl::HaltTarget},
      {"ActionDbgReset", &dbg::TRunControl::ResetOrRestart}, {"ActionDbgStep", &dbg::TRunControl::StepInto},
      {"ActionDbgStepOver", &dbg::TRunControl::StepOver}, {"ActionDbgRunTo", &dbg::TRunControl::RunToCursor},
  };
  for (const auto& [name, command] : commands)
    actions.SetHandler(name, [command] {
      // The form is looked up when the action fires, not when the handler is set.
      if (form) dbgqt::RunHandler([command] { (form->RunControl().*command)(); });
    });
  actions.SetHandler("ActionDbgSnapshot", [] {
    if (form) dbgqt::RunHandler([] { form->TakeSnapshot(); });
  });
  // The editor's Add Breakpoint and Remove Breakpoint, at its cursor.
  actions.SetHandler("AddBreakAct", [] {
    if (!form) return;
    dbgqt::RunHandler([] {
      dbg::IEditorDocuments& documents = services->EditorDocuments();
      form->Breakpoints().AddBreakpointAtLine(documents.ActiveFile(), documents.CursorLine());
    });
  });
  // Uses the same file and 1-based line as Add Breakpoint, so both commands act on the same spot
  // for the same cursor.
  actions.SetHandler("RemoveBreakPointAct", [] {
    if (!form) return;
    dbgqt::RunHandler([] {
      dbg::IEditorDocuments& documents = services->EditorDocuments();
      form->Breakpoints().RemoveBreakpointsAtLine(documents.ActiveFile(), documents.CursorLine());
    });
  });
}

// The order matters: the services must exist before the form, and the form before the handlers
// that use it. `main` is captured by reference below, so it must outlive the watch windows'
// callbacks.
shell_qt::TDockForm* CreateDebugForm(shell_qt::Tfteskmain& main) {
  services = std::make_unique<MainWindowServices>(main);
  form = new dbgqt::TDbgForm(*services);
  dbgqt::TDbgForm::PrintTextFile = [](const std::string& file) { editor_qt::PrintTextFile(file); };
  form->DebugSession().debugLog = shell::Trace().IsLevel(shell::StartupDebugLevel::DriverLog);
  // The value hint reads the line under the mouse of the editor the mouse
  // moved over last.
  dbgqt::TWatchWindows& watch = form->WatchWindows();
  watch.ActiveEditorFile = [] { return hoverFile; };
  watch.EditorTextAtMouse = [&main](std::string& line, int& column) {
    editor::TeditorFileList& documents = main.Documents();
    // The file may have left the document list since the mouse moved over it; the index is then
    // negative and there is no text to offer.
    const int index = documents.IndexOfFile(hoverFile);
    auto* lines = index >= 0 ? dynamic_cast<editor::IEditorLines*>(documents.GetItem(index)) : nullptr;
    if (!lines) return false;
    // The document's column is the character's index from 0 (the largest
    // integer off the text).
    const editor::TextPoint at = lines->GetTextPosAtMouse();
    if (at.Y < 0) return false;
    line = lines->GetLine(at.Y);
    // The hint counts columns from 1: X = 0 gives 1. INT_MAX is tested first because adding 1 to
    // it would overflow; it becomes -1, while the line's text is still delivered.
    column = at.X == INT_MAX ? -1 : at.X + 1;
    return true;
  };
  InstallWindowActions(main.Actions());
  InstallRunActions(main.Actions());
  return form;
}

}  // namespace

void InstallShellHooks() {
  shell::ShellHooks& hooks = shell::Hooks();
  // The session is tested first, so without a Debug window the answer is plainly false.
  hooks.DebuggerEnabled = [] { return Session() && Session()->IsDebuggerEnabled(); };
  hooks.TargetHalted = [] { return Session() && Session()->IsTargetHalted(); };
  // The registers image is a temporary made for this one question; nothing of it is kept between
  // calls.
  hooks.RegistersPic24 = [] { return Session() && dbg::TRegistersImage(*Session()).IsPic24Core(); };
  hooks.EnableDebugger = [] {
    if (Session()) dbgqt::RunHandler([] { Session()->EnableDebugger(); });
  };
  hooks.DisableDebugger = [] {
    if (Session()) dbgqt::RunHandler([] { Session()->StopDebugger(true, nullptr); });
  };
  hooks.AdjustBreakpointLines = [](const shell::TBreakSyncItems& sync) {
    if (form) form->Breakpoints().AdjustBreakpointLines({{sync.Lines.begin(), sync.Lines.end()}, sync.FileName});
  };
  // The file is stored before the form hears of the move, so a hint that asks for ActiveEditorFile
  // gets the editor now under the mouse.
  hooks.EditorMouseMoved = [](const std::string& file, int x, int y) {
    hoverFile = file;
    if (form) form->EditorMouseMoved(x, y);
  };
  hooks.ReloadAfterCompile = [] {
    if (Session()) dbgqt::RunHandler([] { Session()->ReloadAfterCompile(); });
  };
  shell_qt::DebugWindowHooks& windows = shell_qt::DebugHooks();
  windows.CreateDebugForm = CreateDebugForm;
  // Lists the windows in index order; the list is empty while there is no form.
  windows.DebugWindows = [] {
    std::vector<shell_qt::TDockForm*> list;
    if (form)
      for (int i = 0; i < dbg::kDebugWindowCount; ++i) list.push_back(&form->GetDebugWindow(i));
    return list;
  };
  // The windows' visibility goes with their places, so that a desktop
  // comes back with the windows it showed.
  windows.SaveLayout = [](plat::IniFile& desktops, const std::string& prefix) {
    // One test covers both calls, as Session() is null only without a form.
    if (!form) return;
    form->SaveDebugWindowLayout(desktops, prefix);
    Session()->SaveDebugWindowVisibility(desktops, prefix);
  };
  // Restores the places only. Visibility has its own hook, LoadVisibility, so the caller must call
  // both to undo one SaveLayout.
  windows.LoadLayout = [](const plat::IniFile& desktops, const std::string& prefix) {
    if (form) form->RestoreDebugWindowLayout(desktops, prefix);
  };
  windows.LoadVisibility = [](const plat::IniFile& desktops, const std::string& prefix) {
    if (Session()) Session()->RestoreDebugWindowVisibility(desktops, prefix);
  };
  windows.PutWindowsBack = [] {
    if (form) form->PutWindowsBack();
  };
}

}  // namespace debugger
