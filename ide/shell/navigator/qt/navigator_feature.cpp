#include "navigator_feature.h"

// The navigator's panel in the main window: the commands that show its
// pages, what its menus run in the window and the project, and the Compile
// button's unit pop-up.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "kx_dirs.h"
#include "navigator_form.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "ribbon.h"
#include "tesk_hooks.h"
#include "teskmain.h"

namespace shell_qt {

namespace {

// Opens a file and puts the cursor on a 1-based line (0: where it was).
void OpenAtLine(Tfteskmain& main, const std::string& file, int line) {
  const std::string& folder = main.Project().ProjectDir;
  if (main.Documents().IndexOfFile(file) < 0 && plat::DirectoryExists(folder)) plat::SetCurrentDirectory(folder);
  editor::TeditorfileBase* d = main.OpenFileByType(file);
  if (!d) return;
  editor::ActivateEditorFile(*d);
  if (auto* cursor = dynamic_cast<editor::ICursor*>(d); cursor && line > 0) cursor->GotoLine(line);
}

// What the navigator's menus run: the window's files and project, and the
// project's commands its features lend the window.
void ConnectCallbacks(Tftesknavigate& navigator, Tfteskmain& main) {
  Tfteskmain* m = &main;
  const FeatureHooks* f = &main.Features();
  Tftesknavigate::Callbacks& c = navigator.callbacks;
  c.openFile = [m](const std::string& file, int line) { OpenAtLine(*m, file, line); };
  c.openProject = [m](const std::string& file) { m->OpenProject(file); };
  c.setMainFile = [f](const std::string& unit) {
    if (f->SetMainFile) f->SetMainFile(unit);
  };
  c.findInFiles = [m] {
    if (shell::Hooks().ShowFindInFiles) shell::Hooks().ShowFindInFiles(m->WordAtCursor());
  };
  c.build = [f](bool projectMode, bool incremental) {
    if (f->BuildProject) f->BuildProject(projectMode, incremental);
  };
  c.compileUnit = [f](const std::string& unit) {
    if (f->CompileUnit) f->CompileUnit(unit);
  };
  c.deleteOutputFiles = [f] {
    if (f->CleanProject) f->CleanProject();
  };
  c.openAllSource = [f] {
    if (f->OpenProjectFiles) f->OpenProjectFiles();
  };
  c.printAllSource = [f] {
    if (f->PrintProjectFiles) f->PrintProjectFiles();
  };
}

// Project Tree shows the files page (the tree read again); the view
// commands show their pages; unchecked, each hides the navigator.
void InstallPageCommands(Tftesknavigate& navigator, Tfteskmain& main) {
  Tftesknavigate* n = &navigator;
  shell::ActionSet* a = &main.Actions();
  const shell::ProjectState* project = &main.Project();
  a->SetHandler("projecttree", [n, a, project] {
    if (a->State(shell::FindAction("projecttree")).checked) {
      if (project->IsOpen()) n->RefreshProjectTree(project->BasePath());
      n->ShowPage(Tftesknavigate::kFilesPage);
    } else {
      n->hide();
    }
  });
  const std::pair<const char*, Tftesknavigate::Page> views[] = {{"ViewID", Tftesknavigate::kIdentifiersPage},
                                                                {"ViewProjectListAct", Tftesknavigate::kProjectsPage},
                                                                {"ViewProjectFiles", Tftesknavigate::kFilesPage}};
  for (const auto& [name, page] : views)
    a->SetHandler(name, [n, a, name, page] {
      if (a->State(shell::FindAction(name)).checked) n->ShowPage(page);
      else n->hide();
    });
}

// The Compile button drops the units down while the project has more than one.
void SyncUnitMenu(Tftesknavigate& navigator, Tfteskmain& main) {
  auto* compile = qobject_cast<QToolButton*>(
      main.RibbonBar().Page(shell::kCompilePage).widgetForAction(main.Action("ActionCompile")));
  QMenu* units = navigator.UnitMenu().actions().size() > 1 ? &navigator.UnitMenu() : nullptr;
  if (compile && compile->menu() != units) {
    compile->setMenu(units);
    compile->setPopupMode(units ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  }
}

void InstallInto(Tfteskmain& main) {
  auto* navigator = new Tftesknavigate(&main);
  main.AddToolPanel(*navigator);
  navigator->SetSymbolData(&main.FSymbolData);
  ConnectCallbacks(*navigator, main);
  navigator->LoadProjectList(plat::IniFile(kx::GetSettingsFileName()));
  Tfteskmain* m = &main;
  QObject::connect(navigator, &QDockWidget::visibilityChanged, m, [m, navigator](bool shown) {
    if (shown) m->resizeDocks({navigator}, {std::max(200, m->width() / 4)}, Qt::Horizontal);
    m->UpdateActions();
  });
  InstallPageCommands(*navigator, main);
  main.Features().Navigator = navigator;
  main.Features().IdleUpdates.push_back([navigator, m] { SyncUnitMenu(*navigator, *m); });
}

}  // namespace

void InstallNavigator() { AddFeature("navigator", InstallInto); }

Tftesknavigate* NavigatorOf(Tfteskmain& main) { return dynamic_cast<Tftesknavigate*>(main.Features().Navigator); }

}  // namespace shell_qt
