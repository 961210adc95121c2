#include "debugger_commands.h"

#include <QApplication>

#include "active_line.h"
#include "editor_settings.h"
#include "floating_window.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "teskmain.h"

namespace debugger {

namespace {

void ClearBreakpointMarks(editor::TeditorFileList& documents) {
  for (int i = 0; i < documents.Count(); ++i)
    if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents.GetItem(i))) marks->ClearBreakpointMarks();
}

// The active line of the main editor and of the floating editor windows
// after the debugger was enabled or disabled.
void ApplyActiveLine(shell_qt::Tfteskmain& main, bool disabling) {
  editor::EditorSettings settings;
  settings.Load(plat::IniFile(kx::GetSettingsFileName()), 45);
  editor::MemoControl& c = main.Editor().Control();
  const dbg::ActiveLineView view = dbg::ActiveLineAfterSwitch(
      settings.ShowActiveLine, c.ActiveLineSettings.ShowActiveLineIndicator, shell::DebuggerEnabled(), disabling);
  c.ActiveLineSettings.ShowActiveLineIndicator = view.indicator;
  c.ActiveLineAtCursor = view.atCursor;
  c.ActiveLineSettings.ShowActiveLine = view.showLine;
  for (int i = 0; i < editor_qt::EditorWindowCount(); ++i) {
    editor::MemoControl& w = editor_qt::GetEditorWindow(i)->Editor().Control();
    w.ActiveLineSettings.ShowActiveLine = view.showLine;
    w.ActiveLineSettings.ShowActiveLineIndicator = view.indicator;
    if (!disabling) w.ActiveLineAtCursor = view.atCursor;
  }
}

// Enable Debugger: the Debug window shows (with the debugging desktop when
// it is listed, the layout before it kept) and the session starts.
void Enable(shell_qt::Tfteskmain& main) {
  if (!shell::DebuggerEnabled() && main.CheckDebugBuild(true)) {
    shell_qt::ShowDockForm(main.DebugForm());
    const std::string& debugDesktop = main.Session().debugDesktop;
    if (main.DesktopSet().Listed(debugDesktop)) {
      main.SaveDesktop(shell::kActiveDesktop);
      main.LoadDesktop(debugDesktop);
      QApplication::processEvents();
    }
    shell::Hooks().EnableDebugger();
  }
  ApplyActiveLine(main, false);
  main.UpdateActions();
}

// Disable: the layout from before the debugging desktop comes back, then the
// session stops and the breakpoint marks go.
void Disable(shell_qt::Tfteskmain& main) {
  if (main.DesktopSet().Listed(main.Session().debugDesktop) && shell::DebuggerEnabled())
    main.LoadDesktop(shell::kActiveDesktop);
  shell::Hooks().DisableDebugger();
  ClearBreakpointMarks(main.Documents());
  ApplyActiveLine(main, true);
  main.UpdateActions();
}

// Close All ends a debugging session: the session stops once the closing
// is over, and the marks go at once.
void EndWithDocuments(shell_qt::Tfteskmain& main) {
  if (!shell::DebuggerEnabled()) return;
  QMetaObject::invokeMethod(
      &main,
      [] {
        if (shell::Hooks().DisableDebugger) shell::Hooks().DisableDebugger();
      },
      Qt::QueuedConnection);
  ClearBreakpointMarks(main.Documents());
}

}  // namespace

void InstallCommands() {
  shell_qt::AddFeature("debugger", [](shell_qt::Tfteskmain& main) {
    shell::ActionSet& actions = main.Actions();
    if (shell::Hooks().EnableDebugger) actions.SetHandler("ActionDbgEnable", [&main] { Enable(main); });
    if (shell::Hooks().DisableDebugger) actions.SetHandler("ActionDbgDisable", [&main] { Disable(main); });
    main.Features().ClosingAll = [&main] { EndWithDocuments(main); };
  });
}

}  // namespace debugger
