// The main window's desktops: its dock forms, what a desktop holds beside
// their places (the toolbars, the debug windows), the start's desktops, and
// the Output window's command.
#include <QMenu>
#include <QToolBar>

#include "dock_forms.h"
#include "platform/ini_file.h"
#include "teskmain.h"
#include "toolbar_setup.h"
#include "toolbar_setup_form.h"

namespace shell_qt {

// Gives the desktops the parts of the window they save and load, and brings up the desktop at the
// start. The debug windows come in through one shared set of hooks: DockForms asks them at each
// call, but BuildDesktops copies the layout hooks, so those have to be set before it runs.
DebugWindowHooks& DebugHooks() {
  static DebugWindowHooks hooks;
  return hooks;
}

std::vector<TDockForm*> Tfteskmain::DockForms() const {
  std::vector<TDockForm*> forms{output_, debug_};
  if (DebugHooks().DebugWindows)
    for (TDockForm* f : DebugHooks().DebugWindows()) forms.push_back(f);
  return forms;
}

// Needs the desktop list and the Desktops menu, so BuildRibbonPages and BuildMenus come first.
void Tfteskmain::BuildDesktops() {
  DesktopParts parts;
  parts.output = output_;
  parts.debug = debug_;
  parts.saveToolbars = [this](plat::IniFile& d, const std::string& prefix) {
    toolbarForm_->SaveDesktopToolbars(d, prefix);
  };
  parts.loadToolbars = [this](const plat::IniFile& d, const std::string& prefix) {
    toolbarForm_->LoadDesktopToolbars(d, prefix);
  };
  parts.eraseToolbars = [](plat::IniFile& d, const std::string& prefix) { shell::EraseToolbarSections(prefix, d); };
  const DebugWindowHooks& debug = DebugHooks();
  parts.saveDebugWindows = debug.SaveLayout;
  parts.loadDebugWindows = debug.LoadLayout;
  parts.loadDebugVisibility = debug.LoadVisibility;
  parts.putDebugWindowsBack = debug.PutWindowsBack;
  parts.hideStandardToolbar = [this] { standard_->hide(); };
  parts.disableDebugger = Action("ActionDbgDisable");
  // Asked at the time of use, so it reflects the window's state then and not at building.
  parts.closing = [this] { return closing_ || closed_; };
  parts.loaded = [this] {
    NameUserToolbar();
    UpdateActions();
  };
  desktops_ = std::make_unique<Desktops>(*layout_, std::move(parts), *desktopBox_, *desktopMenu_);
  desktops_->InstallCommands(actions_, session_.debugDesktop);
}

void Tfteskmain::InitDesktops(bool firstRun) {
  InitToolbars();
  desktops_->Init(firstRun, session_.debugDesktop);
  // Comes last, with the stored style and scheme, so it has the final word on whether the menus or
  // the ribbon show.
  ApplyAppearance(session_.toolbarStyle, menuScheme_);
}

void Tfteskmain::WMRestoreDesktop(bool firstRun, int code) {
  // The last session's desktop is loaded alone; any other code takes the full start with its
  // toolbars.
  if (code == kLastSessionDesktop) LoadDesktop(shell::kLastDesktop);
  else InitDesktops(firstRun);
}

void Tfteskmain::ShowOutputWindow() {
  ShowDockForm(*output_);
  layout_->ShowPanelOf(*output_);
}

// The Output command is checked while the window shows.
void Tfteskmain::SyncOutputAction() {
  const int i = shell::FindAction("erroraction");
  actions_.SetChecked(i, IsDockFormShowing(*output_));
  // Set on the QAction directly as well, so the mark is right even outside a full UpdateActions.
  qactions_[size_t(i)]->setChecked(actions_.State(i).checked);
}

}  // namespace shell_qt
