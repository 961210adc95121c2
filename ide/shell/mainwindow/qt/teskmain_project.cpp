// The main window's project: opening, making current, closing, the main
// compile file, the documents remembered in the project file, the compiler
// a project names, the project actions and the Reopen menu.
#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "file_popup.h"
#include "file_viewers.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "memo_printer.h"
#include "output_form.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "print_dialog.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "tesk_recent.h"
#include "teskchecklist.h"
#include "teskhelp.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

namespace {

constexpr const char* kCompileFirst = "Project must be compiled first.";

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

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

void Tfteskmain::SetMainFile(const std::string& name) {
  project_.SetMainFile(name);
  navigator_->SetMainUnit(project_.ProjectDir + project_.MainFileName, project_.BasePath());
  UpdateProjectActions();
  documents_.UnitFile = project_.MainFileName;
  RefreshStatusTexts();
}

void Tfteskmain::UpdateProjectActions() {
  const shell::ProjectActionStates s = shell::UpdateProjectActions(project_);
  auto set = [this](const char* name, bool on) { actions_.SetEnabled(shell::FindAction(name), on); };
  set("ActionProjectIncludeDirs", s.includeDirs);
  for (const char* name : {"ActionProjectPrintAll", "ActionProjectOpenAll", "ActionViewMap"}) set(name, s.group3);
  set("ActionViewList", s.listFile);
  set("ActionViewCallTree", s.callTree);
  set("ActionViewStatistics", s.statistics);
}

void Tfteskmain::SelectCompilerByName(const std::string& code) {
  for (int i = 0; i < compilerBox_->count(); ++i)
    if (FirstWord(compilerBox_->itemText(i).toStdString()) == code) {
      compilerBox_->setCurrentIndex(i);
      return;
    }
}

// The help files follow the compiler box.
void Tfteskmain::CompilerChanged() {
  const std::string text = compilerBox_->currentText().toStdString();
  if (text.find("QUIST") != std::string::npos) kx::SetHelpFilePair("vixcquist", 20000, "tesk");
  else if (text.find("24") != std::string::npos) kx::SetHelpFilePair("jask", 20000, "tesk");
  else kx::SetHelpFilePair("vixc", 20000, "tesk");
}

bool Tfteskmain::SaveAll() {
  bool saved = true;
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    if (d->IsModified()) saved = SaveDocument(*d) && saved;
  }
  return saved;
}

void Tfteskmain::SaveOpenedFiles(bool ask) {
  if (ask) SaveAll();
  if (!project_.IsOpen()) return;
  std::vector<std::string> names;
  for (int i = 0; i < documents_.Count(); ++i) names.push_back(documents_.GetItem(i)->FullName);
  if (!shell::SaveOpenedFiles(project_.ProjectFile(), names))
    plat::DebugOutput("tesk: the open files were not written into " + project_.ProjectFile());
}

void Tfteskmain::ReopenProjectFiles() {
  for (const std::string& name : shell::ReadOpenedFiles(project_.ProjectFile()))
    if (plat::FileExists(name)) OpenFileByType(name);
}

int Tfteskmain::OpenProject(const std::string& projectFile) {
  const std::string file = plat::FullPath(plat::ToInternalPath(projectFile));
  const std::string main = shell::ProjectMainFile(file);
  if (const std::string family = shell::ProjectFamily(file); !family.empty()) SelectCompilerByName(family);
  if (!CloseAll1Click()) return -1;
  editor::TeditorfileBase* opened = main.empty() ? nullptr : OpenFileByType(main);
  SetProject(file);
  if (opened) {
    if (actions_.State(shell::FindAction("recallopenfilesaction")).checked) ReopenProjectFiles();
    if (const int tab = opened->TabIndex(); tab >= 0) fileTabs_->setCurrentIndex(tab);
  }
  SetProject(file);
  AddRecentProject(file);
  return opened ? documents_.IndexOfFile(opened->FullName) : -1;
}

void Tfteskmain::OpenProjectCommand() {
  plat::IniFile settings(kx::GetSettingsFileName());
  kx::FileDialogRequest request;
  request.title = "Open Project";
  request.filter = "Project files|*.pjt";
  if (settings.ReadBool("teskform", "project_default", false))
    request.fileName =
        plat::WithTrailingSlash(settings.ReadString("teskform", "project_dir", kx::GetUserDataDir() + "Projects/"));
  std::string path = request.fileName;
  if (!kx::AskFileName(request, path)) return;
  if (shell::DebuggerEnabled()) {
    if (shell::Hooks().DisableDebugger) shell::Hooks().DisableDebugger();
    for (int i = 0; i < documents_.Count(); ++i)
      if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents_.GetItem(i))) marks->ClearBreakpointMarks();
    LoadDesktop(shell::kActiveDesktop);
  }
  OpenProject(path);
}

void Tfteskmain::CloseProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  SaveOpenedFiles(true);
  for (const std::string& entry : shell::ReadProjectFileList(project_.SymbolFile(), true)) {
    const int index = documents_.IndexOfFile(kx::ResolveFileName(project_.ProjectDir, entry));
    if (index >= 0) editor::CloseDocument(documents_.GetItem(index), documents_);
  }
  SetProject("");
}

void Tfteskmain::OpenProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  editor::TeditorfileBase* active = GetActiveEditorFile();
  for (const std::string& entry : shell::ReadProjectFileList(project_.SymbolFile(), true))
    OpenFileByType(kx::ResolveFileName(project_.ProjectDir, entry));
  if (active) editor::ActivateEditorFile(*active);
}

void Tfteskmain::PrintProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  SaveAll();
  std::vector<std::string> files = shell::ReadProjectFileList(project_.SymbolFile(), true);
  tools_qt::SelectFromCheckList(files, this);  // the user leaves checked what to print
  if (files.empty()) return;
  editor::TPrintFileOptions options;
  if (editor_qt::ExecutePrintDialog(options, false, true, {}, this) != editor::pdPrint) return;
  for (const std::string& entry : files) {
    const std::string file = kx::ResolveFileName(project_.ProjectDir, entry);
    const editor::ViewerClass viewer = editor::FindFileViewer(file);
    if (!viewer.create) continue;
    std::unique_ptr<editor::TeditorfileBase> document(viewer.create({}));
    document->AttachControls({styler_.get()}, this);
    std::string error;
    if (!document->LoadFromFile(file, error)) {
      kx::ShowErrorDialog(error);
      continue;
    }
    if (editor::IPrintDocument* printer = document->PrintDocument()) printer->Print(options, false);
  }
}

void Tfteskmain::AddRecentProject(const std::string& projectFile) {
  shell::AddRecentMenuItem(session_.reopenProjects, projectFile);
  RefreshReopenMenu();
  filePopup_->AddProject(projectFile, [this](const std::string& name) { OpenRecentEntry(name); });
}

void Tfteskmain::RefreshReopenMenu() {
  if (!reopenMenu_) return;
  reopenMenu_->clear();
  for (const std::string& file : session_.reopenProjects) {
    QAction* item = reopenMenu_->addAction(QString::fromLocal8Bit(file.c_str()));
    connect(item, &QAction::triggered, this, [this, file] { MRUProjExecute(file); });
  }
  reopenMenu_->setEnabled(!session_.reopenProjects.empty());
}

void Tfteskmain::set_editor_pos(const std::string& file, int line) {
  if (documents_.IndexOfFile(file) < 0 && plat::DirectoryExists(project_.ProjectDir))
    plat::SetCurrentDirectory(project_.ProjectDir);
  editor::TeditorfileBase* d = OpenFileByType(file);
  if (!d) return;
  editor::ActivateEditorFile(*d);
  if (auto* cursor = dynamic_cast<editor::ICursor*>(d); cursor && line > 0) cursor->GotoLine(line);
}

void Tfteskmain::InstallNavigator() {
  navigator_ = new Tftesknavigate(this);
  addDockWidget(Qt::LeftDockWidgetArea, navigator_);
  navigator_->hide();
  navigator_->SetSymbolData(&FSymbolData);
  // Each read of the symbol data refills the C editor's completion words.
  FSymbolData.RegisterListener(this, true, [this](shell::TesymFileData& data, uint8_t) {
    styler_->AutoCompletion.clear();
    for (const shell::CompletionItem& item : data.GetCompletionList("", -1, -1, -1))
      styler_->AutoCompletion.push_back(item.text);
  });
  Tftesknavigate::Callbacks& c = navigator_->callbacks;
  c.openFile = [this](const std::string& file, int line) { set_editor_pos(file, line); };
  c.openProject = [this](const std::string& file) { OpenProject(file); };
  c.setMainFile = [this](const std::string& unit) { SetMainFile(unit); };
  c.openAllSource = [this] { OpenProjectFiles(); };
  c.printAllSource = [this] { PrintProjectFiles(); };
  c.findInFiles = [this] {
    if (shell::Hooks().ShowFindInFiles) shell::Hooks().ShowFindInFiles(WordAtCursor());
  };
  navigator_->LoadProjectList(plat::IniFile(kx::GetSettingsFileName()));
  connect(navigator_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) resizeDocks({navigator_}, {std::max(200, width() / 4)}, Qt::Horizontal);
    UpdateActions();
  });
  actions_.SetHandler("projecttree", [this] {
    if (actions_.State(shell::FindAction("projecttree")).checked) {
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
      if (actions_.State(shell::FindAction(name)).checked) navigator_->ShowPage(page);
      else navigator_->hide();
    });
}

// Project Options (page 0) and Include Dirs (page 1) through the tool
// dialogs; a project the dialog makes goes into the recent lists.
void Tfteskmain::ShowProjectOptions(int page) {
  shell::ProjectOptionsRequest request{project_.ProjectDir, project_.ProjectName, project_.IncludePath, page,
                                       GetSelectedCompiler() == shell::kQuistCompilerIndex};
  const std::string before = project_.BasePath();
  if (shell::Hooks().ShowProjectOptions(request)) {
    if (!request.compilerCode.empty()) SelectCompilerByName(request.compilerCode);
    project_.IncludePath = session_.includes = request.includePath;
    if (page == 0 && request.projectDir + request.projectName != before) {
      SetProject(request.projectDir + request.projectName);
      AddRecentFile(project_.ProjectFile());
      AddRecentProject(project_.ProjectFile());
    }
  }
  if (page == 0 && project_.IsOpen()) navigator_->RefreshProjectTree(project_.BasePath());
}

// Manual Create: a new project around a chosen main source file, written by
// the project options dialog; then the project is the main file's alone.
void Tfteskmain::Manual1Click() {
  kx::FileDialogRequest dialog{false, "Select main source file", shell::kOpenFilter, ""};
  std::string path;
  if (!kx::AskFileName(dialog, path)) return;
  path = shell::NewFileName(plat::FullPath(plat::ToInternalPath(path)));
  std::string name = plat::NameOf(path);
  name = name.substr(0, name.rfind('.'));
  shell::ProjectOptionsRequest request{plat::FolderOf(path), name, project_.IncludePath, 0,
                                       GetSelectedCompiler() == shell::kQuistCompilerIndex};
  request.create = true;
  request.mainFile = path;
  request.sxCompiler = kx::FamilyIndexOf(SelectedCompilerCode()) == kx::kFamilySx;
  if (!shell::Hooks().ShowProjectOptions(request)) return;
  if (!request.compilerCode.empty()) SelectCompilerByName(request.compilerCode);
  SetProject(request.projectDir + request.projectName);
  if (!CloseAll1Click()) return;
  doopenfile(path);
  AddRecentFile(project_.ProjectFile());
  AddRecentProject(project_.ProjectFile());
}

// Look up Part: the compiler of the chosen part's family.
void Tfteskmain::SelectCompilerFromPart() {
  uint8_t families = 0;
  for (const shell::CompilerChoice& c : compilers_) families |= kx::FamilyBit(kx::FamilyIndexOf(c.code));
  const std::string part = shell::Hooks().SelectTargetChip(families);
  kx::TDeviceFileRecord record;
  if (part.empty() || !kx::FindDeviceRecord(part, record)) return;
  std::string code;
  kx::FamilyCodeName(kx::TChipRecord(record).FamilyCode(), code);
  if (!code.empty()) SelectCompilerByName(code);
}

// The commands of the tool dialogs, where those are installed.
void Tfteskmain::InstallToolDialogHandlers() {
  const shell::ShellHooks& h = shell::Hooks();
  shell::ActionSet& a = actions_;
  if (h.SelectTargetChip) a.SetHandler("SelectCompilerFromPart", [this] { SelectCompilerFromPart(); });
  if (h.ShowProjectOptions) {
    a.SetHandler("OptionsInclude", [this] { ShowProjectOptions(0); });
    a.SetHandler("ActionProjectIncludeDirs", [this] { ShowProjectOptions(1); });
    for (const char* name : {"ManualCreateAct", "ProjectManualAction"}) a.SetHandler(name, [this] { Manual1Click(); });
  }
  if (h.ShowEditorProperties) a.SetHandler("EditorProperties", h.ShowEditorProperties);
}

void Tfteskmain::InstallProjectHandlers() {
  InstallToolDialogHandlers();
  shell::ActionSet& a = actions_;
  a.SetHandler("ActionProjectOpen", [this] { OpenProjectCommand(); });
  a.SetHandler("OpenProjectAction", [this] { OpenProjectCommand(); });
  a.SetHandler("ActionProjectClose", [this] { CloseProjectFiles(); });
  a.SetHandler("ActionProjectOpenAll", [this] { OpenProjectFiles(); });
  a.SetHandler("ActionProjectPrintAll", [this] { PrintProjectFiles(); });
  a.SetHandler("MakeFilePrjAct", [this] {
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) SetProject(d->FullName);
  });
  a.SetHandler("separatelink", [this] {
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
    SaveOpenedFiles(false);
  });
  UpdateProjectActions();
}

}  // namespace shell_qt
