/*
 * The window's project state is changed here and the parts of the window that show it are brought
 * into line. The constructor lends the methods to the window as feature hooks, so other code
 * reaches them through the main window. Setting a project updates the state first, then the
 * navigator, the check mark, the enabled commands and the display. Opening a project file wraps
 * that in a longer sequence that checks the file, picks the compiler, closes the old documents and
 * restores the remembered ones.
 */
#include "project_session.h"

// The main window's project: making it current, the main compile file, the
// documents remembered in the project file, the compiler a project names,
// and the commands that follow the project's state.
#include <QTabBar>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

ProjectSession::ProjectSession(Tfteskmain& main)
    : QObject(&main), main_(main), project_(main.Project()), actions_(main.Actions()) {
  FeatureHooks& f = main.Features();
  f.SetProject = [this](const std::string& name) { SetProject(name); };
  f.SetMainFile = [this](const std::string& name) { SetMainFile(name); };
  f.OpenProject = [this](const std::string& file) { return OpenProject(file); };
  f.SaveOpenedFiles = [this](bool ask) { SaveOpenedFiles(ask); };
  InstallHandlers();
}

void ProjectSession::SetProject(const std::string& name) {
  const bool changed = project_.SetProject(name);
  shell::NavigatorView* navigator = main_.Features().Navigator;
  // Without an open project the trees and symbol data are cleared whether or not the name changed.
  // With one, the navigator is reloaded on a real change, so setting the same project again leaves
  // its trees alone.
  if (!project_.IsOpen()) {
    if (navigator) navigator->ClearTrees();
    main_.FSymbolData.Clear();
  } else if (changed && navigator) {
    navigator->SetMainUnit(project_.ProjectDir + project_.MainFileName, project_.BasePath());
    navigator->RefreshProjectTree(project_.BasePath());
  }
  // The check mark follows the project's own setting, so it has to be set after the project state
  // was updated.
  actions_.SetChecked(shell::FindAction("separatelink"), project_.ProjectLinked);
  UpdateProjectActions(main_);
  main_.ShowProject();
}

void ProjectSession::SetMainFile(const std::string& name) {
  project_.SetMainFile(name);
  if (shell::NavigatorView* navigator = main_.Features().Navigator)
    navigator->SetMainUnit(project_.ProjectDir + project_.MainFileName, project_.BasePath());
  UpdateProjectActions(main_);
  main_.ShowProject();
}

void UpdateProjectActions(Tfteskmain& main) {
  const shell::ProjectActionStates s = shell::UpdateProjectActions(main.Project());
  auto set = [&main](const char* name, bool on) { main.Actions().SetEnabled(shell::FindAction(name), on); };
  set("ActionProjectIncludeDirs", s.includeDirs);
  // These three commands share one state and are enabled or disabled together.
  for (const char* name : {"ActionProjectPrintAll", "ActionProjectOpenAll", "ActionViewMap"}) set(name, s.group3);
  set("ActionViewList", s.listFile);
  set("ActionViewCallTree", s.callTree);
  set("ActionViewStatistics", s.statistics);
}

void AddRecentProject(Tfteskmain& main, const std::string& projectFile) {
  if (main.Features().AddRecentProject) main.Features().AddRecentProject(projectFile);
}

void SetIncludePath(Tfteskmain& main, const std::string& path) {
  // The path is kept in two places, the project and the session, and both are set here so that
  // they cannot drift apart.
  main.Project().IncludePath = main.Session().includes = path;
}

void ProjectSession::SaveOpenedFiles(bool ask) {
  // Saving comes before the test for a project, so the documents are saved even when there is no
  // project to remember them in.
  if (ask) main_.SaveAll();
  if (!project_.IsOpen()) return;
  std::vector<std::string> names;
  for (int i = 0; i < main_.Documents().Count(); ++i) names.push_back(main_.Documents().GetItem(i)->FullName);
  if (const std::string problem = shell::SaveOpenedFiles(project_.ProjectFile(), names); !problem.empty())
    kx::ShowErrorDialog("The open files were not remembered in the project " + project_.ProjectFile() + ":\n" +
                        problem);
}

void ProjectSession::ReopenProjectFiles() {
  // Remembered files that no longer exist are skipped without a message.
  for (const std::string& name : shell::ReadOpenedFiles(project_.ProjectFile()))
    if (plat::FileExists(name)) main_.OpenFileByType(name);
}

int ProjectSession::OpenProject(const std::string& projectFile) {
  const std::string file = plat::FullPath(plat::ToInternalPath(projectFile));
  std::vector<std::string> ignored;
  // A problem with the file ends the opening before the compiler, the documents or the current
  // project change. Ignored values are merely reported and the opening goes on.
  if (const std::string problem = shell::ProjectFileProblem(file, ignored); !problem.empty()) {
    kx::ShowErrorDialog(problem);
    return -1;
  }
  if (!ignored.empty()) kx::ShowErrorDialog(plat::IgnoredValuesMessage(file, ignored));
  const std::string mainFile = shell::ProjectMainFile(file);
  if (const std::string family = shell::ProjectFamily(file); !family.empty()) main_.SelectCompilerByName(family);
  if (!main_.CloseAll1Click()) return -1;
  editor::TeditorfileBase* opened = mainFile.empty() ? nullptr : main_.OpenFileByType(mainFile);
  SetProject(file);
  if (opened) {
    if (actions_.State(shell::FindAction("recallopenfilesaction")).checked) ReopenProjectFiles();
    // Recalled documents were opened after the main file, so its tab is brought to the front
    // again.
    if (const int tab = opened->TabIndex(); tab >= 0) main_.FileTabs().setCurrentIndex(tab);
  }
  // If the project is still the same, this second call passes over the navigator but refreshes the
  // check mark, the commands and the display once the documents are open.
  SetProject(file);
  AddRecentProject(main_, file);
  // The index is looked up at the end, when the recalled documents are already in the list.
  return opened ? main_.Documents().IndexOfFile(opened->FullName) : -1;
}

// Make Project (the active document's), Separate Link (kept in the project
// file), Save All (the open documents remembered too).
void ProjectSession::InstallHandlers() {
  actions_.SetHandler("MakeFilePrjAct", [this] {
    if (editor::TeditorfileBase* d = main_.GetActiveEditorFile()) SetProject(d->FullName);
  });
  actions_.SetHandler("separatelink", [this] {
    // The handler reads the action's check state and takes it over, so the action must have been
    // toggled before it runs.
    project_.ProjectLinked = actions_.State(shell::FindAction("separatelink")).checked;
    main_.ShowProject();
    try {
      // The setting goes to disk only when the project file already exists, so toggling does not
      // create one. If writing fails, the error is shown and the new value stays in memory.
      if (plat::FileExists(project_.ProjectFile()))
        plat::IniFile(project_.ProjectFile()).WriteBool("Units", "Link", project_.ProjectLinked);
    } catch (const plat::IniFileError& e) {
      kx::ShowErrorDialog(e.what());
    }
  });
  actions_.SetHandler("ActionFileSaveAll", [this] {
    main_.SaveAll();
    // False is passed because SaveAll has just run.
    SaveOpenedFiles(false);
  });
  UpdateProjectActions(main_);
}

}  // namespace shell_qt
