// The main window's project: opening, making current, closing, the main
// compile file, the documents remembered in the project file, the compiler
// a project names, the project actions and the Reopen menu.
#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "kx_dirs.h"
#include "memo_printer.h"
#include "output_form.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_hooks.h"
#include "tesk_recent.h"
#include "teskhelp.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

namespace {

// Keeps one project current and makes the navigator, the actions, the status bar and the document
// list follow it. OpenProject picks the compiler, closes what is open, opens the main file, calls
// SetProject and may reopen the remembered documents. SetProject passes a new project on to the
// other parts, and an empty name closes it. InstallNavigator creates the navigator that SetProject
// and SetMainFile work on, so it has to run before them.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

// The trees are rebuilt only when the project really changed, so a second call for the same
// project just refreshes the actions, the status and the paths in documents_.
void Tfteskmain::SetProject(const std::string& name) {
  const bool changed = project_.SetProject(name);
  if (!project_.IsOpen()) {
    navigator_->ClearTrees();
    FSymbolData.Clear();
  } else if (changed) {
    navigator_->SetMainUnit(project_.ProjectDir + project_.MainFileName, project_.BasePath());
    navigator_->RefreshProjectTree(project_.BasePath());
  }
  actions_.SetChecked(shell::FindAction("separatelink"), project_.ProjectLinked);
  LayoutStatusBar();
  UpdateProjectActions();
  documents_.ProjectPath = project_.BasePath();
  documents_.UnitFile = project_.MainFileName;
  RefreshStatusTexts();
}

// Changes the main unit inside the current project. The navigator gets the new unit, but the
// project tree is not rebuilt here.
void Tfteskmain::SetMainFile(const std::string& name) {
  project_.SetMainFile(name);
  navigator_->SetMainUnit(project_.ProjectDir + project_.MainFileName, project_.BasePath());
  UpdateProjectActions();
  documents_.UnitFile = project_.MainFileName;
  RefreshStatusTexts();
}

void Tfteskmain::UpdateProjectActions() {
  // The states are worked out from project_ alone, so this has to be called again after each
  // change to it.
  const shell::ProjectActionStates s = shell::UpdateProjectActions(project_);
  auto set = [this](const char* name, bool on) { actions_.SetEnabled(shell::FindAction(name), on); };
  set("ActionProjectIncludeDirs", s.includeDirs);
  for (const char* name : {"ActionProjectPrintAll", "ActionProjectOpenAll", "ActionViewMap"}) set(name, s.group3);
  set("ActionViewList", s.listFile);
  set("ActionViewCallTree", s.callTree);
  set("ActionViewStatistics", s.statistics);
}

void Tfteskmain::SelectCompilerByName(const std::string& code) {
  // Only the first word of an entry is compared: "ABC compiler" matches the code ABC, and an entry
  // without a space is compared whole. Without a match the box keeps its selection.
  for (int i = 0; i < compilerBox_->count(); ++i)
    if (FirstWord(compilerBox_->itemText(i).toStdString()) == code) {
      compilerBox_->setCurrentIndex(i);
      return;
    }
}

// The help files follow the compiler box.
void Tfteskmain::CompilerChanged() {
  const std::string text = compilerBox_->currentText().toStdString();
  // QUIST is tested first, so an entry that also contains 24 still gets this help file.
  if (text.find("QUIST") != std::string::npos) kx::SetHelpFilePair("vixcquist", 20000, "tesk");
  else if (text.find("24") != std::string::npos) kx::SetHelpFilePair("jask", 20000, "tesk");
  else kx::SetHelpFilePair("vixc", 20000, "tesk");
}

bool Tfteskmain::SaveAll() {
  bool saved = true;
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    // SaveDocument stands before the && so that it runs even after an earlier failure; the other
    // way round, one failed save would keep the later documents from being saved.
    if (d->IsModified()) saved = SaveDocument(*d) && saved;
  }
  return saved;
}

void Tfteskmain::SaveOpenedFiles(bool ask) {
  // The saving does not depend on a project, while the list of names below is written only with
  // one open. A failed write of the list goes to the debug output and does not stop the caller.
  if (ask) SaveAll();
  if (!project_.IsOpen()) return;
  std::vector<std::string> names;
  for (int i = 0; i < documents_.Count(); ++i) names.push_back(documents_.GetItem(i)->FullName);
  if (!shell::SaveOpenedFiles(project_.ProjectFile(), names))
    plat::DebugOutput("tesk: the open files were not written into " + project_.ProjectFile());
}

void Tfteskmain::ReopenProjectFiles() {
  // Files that no longer exist are skipped, and one that is already open, such as the main file,
  // is activated and not opened twice.
  for (const std::string& name : shell::ReadOpenedFiles(project_.ProjectFile()))
    if (plat::FileExists(name)) OpenFileByType(name);
}

// Returns the main file's index in documents_. The result is -1 if the user refused the closing,
// and then the old project stays; it is also -1 if no main file was opened, but then the new
// project is current.
int Tfteskmain::OpenProject(const std::string& projectFile) {
  const std::string file = plat::FullPath(plat::ToInternalPath(projectFile));
  const std::string main = shell::ProjectMainFile(file);
  if (const std::string family = shell::ProjectFamily(file); !family.empty()) SelectCompilerByName(family);
  if (!CloseAll1Click()) return -1;
  editor::TeditorfileBase* opened = main.empty() ? nullptr : OpenFileByType(main);
  // The main file was opened with no project current, so OpenDocumentAs may have made that file
  // the project. The real one is set here, before ReopenProjectFiles reads the list from the
  // project file.
  SetProject(file);
  if (opened) {
    if (actions_.State(shell::FindAction("recallopenfilesaction")).checked) ReopenProjectFiles();
    // Reopening the other files brings their tabs to the front, so the main file's tab is selected
    // again.
    if (const int tab = opened->TabIndex(); tab >= 0) fileTabs_->setCurrentIndex(tab);
  }
  SetProject(file);
  AddRecentProject(file);
  return opened ? documents_.IndexOfFile(opened->FullName) : -1;
}

void Tfteskmain::AddRecentProject(const std::string& projectFile) {
  // The session's list is updated whether or not the feature callback is set.
  shell::AddRecentMenuItem(session_.reopenProjects, projectFile);
  if (features_.AddRecentProject) features_.AddRecentProject(projectFile);
}

void Tfteskmain::AddRecentFile(const std::string& fileName) {
  if (features_.AddRecentFile) features_.AddRecentFile(fileName);
}

void Tfteskmain::set_editor_pos(const std::string& file, int line) {
  // For a file that is not open yet, the project folder becomes the current directory, so a name
  // without a full path is resolved from there.
  if (documents_.IndexOfFile(file) < 0 && plat::DirectoryExists(project_.ProjectDir))
    plat::SetCurrentDirectory(project_.ProjectDir);
  editor::TeditorfileBase* d = OpenFileByType(file);
  if (!d) return;
  editor::ActivateEditorFile(*d);
  // A line of 0 or less opens the file and leaves the cursor alone.
  if (auto* cursor = dynamic_cast<editor::ICursor*>(d); cursor && line > 0) cursor->GotoLine(line);
}

void Tfteskmain::InstallNavigator() {
  navigator_ = new Tftesknavigate(this);
  addDockWidget(Qt::LeftDockWidgetArea, navigator_);
  navigator_->hide();
  navigator_->SetSymbolData(&FSymbolData);
  // Each read of the symbol data refills the C editor's completion words.
  FSymbolData.RegisterListener(this, true, [this](shell::TesymFileData& data, uint8_t) {
    // Cleared first, so that words from the previous read do not stay in the list.
    styler_->AutoCompletion.clear();
    for (const shell::CompletionItem& item : data.GetCompletionList("", -1, -1, -1))
      styler_->AutoCompletion.push_back(item.text);
  });
  Tftesknavigate::Callbacks& c = navigator_->callbacks;
  c.openFile = [this](const std::string& file, int line) { set_editor_pos(file, line); };
  c.openProject = [this](const std::string& file) { OpenProject(file); };
  c.setMainFile = [this](const std::string& unit) { SetMainFile(unit); };
  c.findInFiles = [this] {
    if (shell::Hooks().ShowFindInFiles) shell::Hooks().ShowFindInFiles(WordAtCursor());
  };
  navigator_->LoadProjectList(plat::IniFile(kx::GetSettingsFileName()));
  connect(navigator_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    // The navigator gets a quarter of the window but at least 200 pixels: 300 for a width of 1200,
    // 200 for a width of 600.
    if (shown) resizeDocks({navigator_}, {std::max(200, width() / 4)}, Qt::Horizontal);
    UpdateActions();
  });
  actions_.SetHandler("projecttree", [this] {
    if (actions_.State(shell::FindAction("projecttree")).checked) {
      // The tree is read again only with a project open; the page is shown in both cases.
      if (project_.IsOpen()) navigator_->RefreshProjectTree(project_.BasePath());
      navigator_->ShowPage(Tftesknavigate::kFilesPage);
    } else {
      navigator_->hide();
    }
  });
  // The view actions by their Tag: 0 identifiers, 1 projects, 2 files.
  const std::pair<const char*, Tftesknavigate::Page> views[] = {{"ViewID", Tftesknavigate::kIdentifiersPage},
                                                                {"ViewProjectListAct", Tftesknavigate::kProjectsPage},
                                                                {"ViewProjectFiles", Tftesknavigate::kFilesPage}};
  for (const auto& [name, page] : views)
    actions_.SetHandler(name, [this, name, page] {
      // Unchecking one of these actions hides the whole navigator, whichever page it shows.
      if (actions_.State(shell::FindAction(name)).checked) navigator_->ShowPage(page);
      else navigator_->hide();
    });
}

// The project and the session hold the same path; OpenSourceFile searches the project's.
void Tfteskmain::SetIncludePath(const std::string& path) { project_.IncludePath = session_.includes = path; }

void Tfteskmain::InstallProjectHandlers() {
  shell::ActionSet& a = actions_;
  // The hook is looked at once, here, so it must be set before this method runs; otherwise the
  // action gets no handler from it.
  if (shell::Hooks().ShowEditorProperties) a.SetHandler("EditorProperties", shell::Hooks().ShowEditorProperties);
  a.SetHandler("MakeFilePrjAct", [this] {
    // Makes the active file the project without closing the open documents.
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) SetProject(d->FullName);
  });
  a.SetHandler("separatelink", [this] {
    // The choice takes effect in memory first and is written only if the project file exists, so a
    // failed write leaves it valid for the current project.
    project_.ProjectLinked = actions_.State(shell::FindAction("separatelink")).checked;
    LayoutStatusBar();
    try {
      if (plat::FileExists(project_.ProjectFile()))
        plat::IniFile(project_.ProjectFile()).WriteBool("Units", "Link", project_.ProjectLinked);
    } catch (const plat::IniFileError& e) {
      kx::ShowErrorDialog(e.what());
    }
  });
  a.SetHandler("ActionFileSaveAll", [this] {
    SaveAll();
    // False, because the documents were just saved; only the list of names is still to be written.
    SaveOpenedFiles(false);
  });
  // Gives the project actions their first state before any project is set.
  UpdateProjectActions();
}

}  // namespace shell_qt
