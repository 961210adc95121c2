/*
 * Stands in for the main window behind dbgqt::IMainWindowServices while using a real QMainWindow,
 * so dock forms and actions behave as Qt makes them. An action is made, disabled, when its name is
 * first asked for. Triggers and several shell requests add a line to one log, in call order, for a
 * test to compare. Dock places go through an ini file, and the project values come from public
 * fields that a test sets beforehand.
 */
#pragma once
// A main window for the Debug window offscreen: the catalogue's actions by
// name, the docking rules of the shell for saved places, a project file.
#include <QAction>
#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "dbg_form.h"
#include "platform/ini_file.h"
#include "tesk_docking.h"
#include "documents_stub.h"
#include "window_host.h"

namespace dbgtest {

// As a base, ApplicationFirst is constructed before every member and destroyed after them; Qt
// needs its application object before the first widget, here main.
class MainStub : private ApplicationFirst, public dbgqt::IMainWindowServices {
 public:
  MainStub() {
    main.resize(1000, 700);
    main.setCentralWidget(new QWidget(&main));
  }
  QMainWindow& MainWindow() override { return main; }
  QAction* Action(const char* name) override {
    // The reference is into the map, so an unknown name inserts a null entry that the new action
    // then fills.
    QAction*& action = actions[name];
    if (!action) {
      // ActionDbgRun gets the text Run. The window owns the action; the map only keeps a pointer.
      action = new QAction(QString(name).remove("ActionDbg").remove("ActionDebug"), &main);
      action->setEnabled(false);
      QObject::connect(action, &QAction::triggered, [this, n = std::string(name)] { log.push_back("run " + n); });
    }
    return action;
  }
  void SetActionEnabled(const char* name, bool on) override {
    Action(name)->setEnabled(on);
    // Run and halt are hidden while disabled; other actions stay visible and are greyed.
    if (std::string(name) == "ActionDbgRun" || std::string(name) == "ActionDbgHalt") Action(name)->setVisible(on);
  }
  void TriggerAction(const char* name) override {
    if (Action(name)->isEnabled()) Action(name)->trigger();
  }
  void ShowDockPanelOf(shell_qt::TDockForm& form) override {
    log.push_back("show panel of " + form.objectName().toStdString());
  }
  void SaveDockPlace(plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) override {
    shell::FormPlacement place;
    place.docked = !form.isFloating();
    place.site = place.docked ? shell::DockSiteKind::Panel : shell::DockSiteKind::Floating;
    place.hostTag = shell::kPanelRight;
    const QRect r = form.geometry();
    // QRect::right() is left + width - 1, so 1 is added to store an exclusive edge: left 10 and
    // width 200 give 209, stored as 210, and loading takes 210 - 10 = 200.
    place.bounds = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    place.visible = !form.isHidden();
    shell::SaveFormPlacement(ini, section, place);
  }
  bool LoadDockPlace(const plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) override {
    shell::FormPlacement place;
    if (!shell::LoadFormPlacement(ini, section, place)) return false;
    switch (place.site) {
      // Returns at once, since RestoreCustomDock receives the visibility itself.
      case shell::DockSiteKind::Custom: return form.RestoreCustomDock(place.visible, place.hostTag);
      case shell::DockSiteKind::Floating:
        // The form is docked first so that it belongs to this window, then floated, and only then
        // given its saved bounds.
        main.addDockWidget(Qt::RightDockWidgetArea, &form);
        form.setFloating(true);
        form.setGeometry(place.bounds.left, place.bounds.top, place.bounds.right - place.bounds.left,
                         place.bounds.bottom - place.bounds.top);
        break;
      case shell::DockSiteKind::Panel: main.addDockWidget(Qt::RightDockWidgetArea, &form); break;
      default: return true;
    }
    form.setVisible(place.visible);
    return true;
  }
  std::string ProjectFile() override { return projectFile; }
  int ProjectDebugFormat() override { return debugFormat; }
  std::string ProjectPartName() override { return partName; }
  bool LayoutInProgress() override { return false; }
  void MarkExecutionLine(int line) override { log.push_back("mark " + std::to_string(line)); }
  void HideBreakpointMenuEntries() override { log.push_back("hide breakpoint entries"); }
  void SetMonitorFontSize(int points) override { monitorFont = points; }
  dbg::IEditorDocuments& EditorDocuments() override { return documents; }

  DocumentsStub documents;
  std::map<std::string, QAction*> actions;
  std::vector<std::string> log;
  std::string projectFile;
  int debugFormat = 4;
  std::string partName;
  int monitorFont = 0;
  QMainWindow main;  // last made, first gone: its windows may still ask for actions
};

}  // namespace dbgtest
