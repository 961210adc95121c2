// The debugger's commands of the main window: Enable Debugger and Disable
// with the debugging desktop, the active-line settings they leave, and the
// actions whose availability the debugger owns.
#include <QAction>
#include <QApplication>
#include <algorithm>

#include "dock_forms.h"
#include "editor_settings.h"
#include "floating_window.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "teskmain.h"

namespace shell_qt {

// Enable Debugger: the Debug window shows (with the debugging desktop when
// it is listed, the layout before it kept) and the session starts.
void Tfteskmain::EnableDebuggerCommand() {
  if (!shell::DebuggerEnabled() && CheckDebugBuild(true)) {
    ShowDockForm(*debug_);
    const bool listed =
        std::find(desktopNames_.begin(), desktopNames_.end(), session_.debugDesktop) != desktopNames_.end();
    if (listed) {
      SaveDesktop(shell::kActiveDesktop);
      LoadDesktop(session_.debugDesktop);
      QApplication::processEvents();
    }
    shell::Hooks().EnableDebugger();
  }
  ApplyActiveLineSettings(false);
  UpdateActions();
}

// Disable: the layout from before the debugging desktop comes back, then the
// session stops and the breakpoint marks go.
void Tfteskmain::DisableDebuggerCommand() {
  const bool listed =
      std::find(desktopNames_.begin(), desktopNames_.end(), session_.debugDesktop) != desktopNames_.end();
  if (listed && shell::DebuggerEnabled()) LoadDesktop(shell::kActiveDesktop);
  shell::Hooks().DisableDebugger();
  for (int i = 0; i < documents_.Count(); ++i)
    if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents_.GetItem(i))) marks->ClearBreakpointMarks();
  ApplyActiveLineSettings(true);
  UpdateActions();
}

void Tfteskmain::ApplyActiveLineSettings(bool disabling) {
  editor::EditorSettings settings;
  settings.Load(plat::IniFile(kx::GetSettingsFileName()), 45);
  editor::MemoControl& c = editor_->Control();
  if (disabling) c.ActiveLineSettings.ShowActiveLineIndicator = false;
  const bool indicator = c.ActiveLineSettings.ShowActiveLineIndicator;
  c.ActiveLineAtCursor = settings.ShowActiveLine && !(shell::DebuggerEnabled() && !disabling && indicator);
  c.ActiveLineSettings.ShowActiveLine = settings.ShowActiveLine || indicator;
  for (int i = 0; i < editor_qt::EditorWindowCount(); ++i) {
    editor::MemoControl& w = editor_qt::GetEditorWindow(i)->Editor().Control();
    w.ActiveLineSettings.ShowActiveLine = c.ActiveLineSettings.ShowActiveLine;
    w.ActiveLineSettings.ShowActiveLineIndicator = indicator;
    if (!disabling) w.ActiveLineAtCursor = c.ActiveLineAtCursor;
  }
}

void Tfteskmain::SetActionEnabled(const char* name, bool on) {
  const int index = shell::FindAction(name);
  if (index < 0) return;
  actions_.SetEnabled(index, on);
  if (actions_.Def(index).update == shell::Update::DebugVisible)
    actions_.SetVisible(index, actions_.State(index).enabled);
  const shell::ActionState& s = actions_.State(index);
  qactions_[size_t(index)]->setEnabled(s.enabled);
  qactions_[size_t(index)]->setVisible(s.visible);
}

}  // namespace shell_qt
