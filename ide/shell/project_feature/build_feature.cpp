#include "build_feature.h"

// The main window's build road: the Compile command through one COMPILE
// call of the selected compiler library, the error list filled from the
// error file, the jump to the first error and the reload of the outputs.
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <cstdio>
#include <QToolButton>
#include <fstream>

#include "compile_request.h"
#include "kx_dirs.h"
#include "output_form.h"
#include "platform/debug_output.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project_session.h"
#include "projectfileu.h"
#include "ribbon.h"
#include "tesk_build.h"
#include "tesk_files.h"
#include "tesk_hooks.h"
#include "tesk_project_build.h"
#include "teskcomp.h"
#include "teskdll.h"
#include "teskhelp.h"
#include "teskmain.h"
#include "unit_build.h"
#include "utility.h"

namespace shell_qt {

namespace {

bool SameFile(const std::string& a, const std::string& b) { return plat::FullPath(a) == plat::FullPath(b); }

}  // namespace

BuildRoad::BuildRoad(Tfteskmain& main)
    : QObject(&main),
      main_(main),
      project_(main.Project()),
      actions_(main.Actions()),
      documents_(main.Documents()),
      output_(&main.OutputForm()),
      compStatus_(new kxui::Tfteskcomp(&main, kx::GetSettingsFileName())) {
  setObjectName("BuildRoad");
  InstallBuildHandlers();
  AddDebugFileButton();
  AddCompilerMenuItems();
}

BuildRoad& BuildRoadOf(Tfteskmain& main) { return *main.findChild<BuildRoad*>("BuildRoad", Qt::FindDirectChildrenOnly); }

void InstallBuild() { AddFeature("build", [](Tfteskmain& main) { new BuildRoad(main); }); }

// Without a project, the C source on the active tab: F9 compiles it as a
// project of its own, as Make File Project makes it.
editor::TeditorfileBase* BuildRoad::FileToCompileAlone() {
  editor::TeditorfileBase* active = main_.GetActiveEditorFile();
  const bool source = active && shell::FileExtUpper(active->FullName) == "C";
  return !project_.IsOpen() && source ? active : nullptr;
}

void BuildRoad::Compile1Click() {
  if (editor::TeditorfileBase* alone = FileToCompileAlone()) main_.SetProject(alone->FullName);
  if (!project_.IsOpen()) return;
  main_.SaveAll();
  const std::string base = project_.ProjectDir + project_.MainFileName;
  if (!PrepareCompile(true, false, project_.MainFileName == project_.ProjectName, base)) return;
  bool failed = true;
  try {
    failed = CompileUnit('?', base);
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(e.what());
  }
  FinishCompile(failed);
  RefreshNavigator();
  if (!failed) AddRecentProject(main_, project_.ProjectFile());
}

bool BuildRoad::PrepareCompile(bool lockAndSpec, bool append, bool projectSymbols, const std::string& base) {
  editor::TeditorfileBase* active = main_.GetActiveEditorFile();
  compileReturnFile_ = active ? active->FullName : "";
  if (lockAndSpec) {
    if (append) {
      std::remove((project_.BasePath() + ".err").c_str());
      errorFileSpec_ = ">>" + project_.BasePath() + ".err";
    } else {
      errorFileSpec_ = base + ".err";
    }
    if (compiling_) return false;
    compiling_ = true;
    actions_.SetEnabled(shell::FindAction("ActionCompile"), false);
    lockedOutputs_.clear();
  }
  for (const std::string& entry : shell::ReadOutputFileList(base + (projectSymbols ? ".sym" : ".osym"), projectSymbols))
    LockCompileOutput(kx::ResolveFileName(project_.ProjectDir, entry));
  for (int i = documents_.Count() - 1; i >= 0; --i)
    if (SameFile(documents_.GetItem(i)->FullName, base + ".$$$"))
      editor::CloseDocument(documents_.GetItem(i), documents_);
  return true;
}

// Takes the tab of every document that shows `file` while the compile
// rewrites it; the document stays listed and is reloaded afterwards.
void BuildRoad::LockCompileOutput(const std::string& file) {
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    if (!SameFile(d->FullName, file) || !d->IsOpen()) continue;
    d->SetOpen(false);
    lockedOutputs_.push_back(d);
  }
}

bool BuildRoad::CompileUnit(char mode, const std::string& base) {
  const bool syncBefore = main_.SuppressFileSync();
  main_.SetSuppressFileSync(true);
  struct Restore {
    Tfteskmain& w;
    bool before;
    ~Restore() { w.SetSuppressFileSync(before); }
  } restore{main_, syncBefore};

  shell::BuildFlags flags;
  flags.quistCompiler = main_.GetSelectedCompiler() == shell::kQuistCompilerIndex;
  flags.debuggerEnabled = shell::DebuggerEnabled() || forceIcd_;
  flags.buildingAll = buildingAll_;
  const shell::FileFormats formats =
      shell::ProjectFileFormats(project_.ProjectFile(), kx::GetSettingsFileName(), flags.quistCompiler);
  const shell::CompilePlan plan = shell::DecideCompileMode(mode, base, project_, formats, flags, errorFileSpec_);
  std::vector<std::string> tried;
  shell::ErrorFileLines errors;
  bool ran = false;
  for (;;) {
    output_->ClearLines();
    tried.push_back(main_.SelectedCompilerCode());
    ran = RunCompiler(plan, formats);
    if (ran && !plat::FileExists(plan.errorFile)) {
      // No error file is no proof of success (an unwritable folder, a
      // compiler that stopped early): the compile counts as failed.
      kx::ShowErrorDialog("The compile wrote no error file: " + plan.errorFile);
      ran = false;
    }
    output_->ClearLines();
    errors = shell::ReadErrorFile(plan.errorFile);
    for (const std::string& line : errors.lines) output_->AddLine(line);
    if (errors.firstError >= 0) output_->SelectLine(errors.firstError);
    const std::string wanted = shell::FamilySwitchCode(errors.lines);
    if (wanted.empty() || main_.SelectedCompilerCode().find(wanted) != std::string::npos) break;
    main_.SelectCompilerByName(wanted);
    // Each family at most once: a compiler that names a family already
    // tried ends the loop.
    const std::string now = main_.SelectedCompilerCode();
    if (now.find(wanted) == std::string::npos || std::find(tried.begin(), tried.end(), now) != tried.end()) break;
  }
  lastCompileFailed_ = errors.firstError >= 0 || !ran;
  main_.ShowOutputWindow();
  output_->SelectPage(0);
  if (errors.firstError >= 0) {
    output_->GotoSelectedError();
    output_->SelectLine(errors.firstError);
  }
  return lastCompileFailed_;
}

bool BuildRoad::RunCompiler(const shell::CompilePlan& plan, const shell::FileFormats& formats) {
  const std::string code = main_.SelectedCompilerCode();
  kx::CompileStatus status(plan.outputSpec);
  kx::CompileRequest request;
  request.family = main_.GetSelectedCompiler();
  request.familyCode = code;
  request.source = plan.SourcePath();
  request.installDir = kx::GetInstallDir();
  request.includePath = project_.IncludePath;
  request.defines = shell::ProjectDefines(project_.ProjectFile());
  request.debugType = plan.debugType;
  request.hexFormat = uint32_t(formats.object);
  request.listFormat = uint32_t(formats.list);
  request.errorWord = shell::ErrorFileFlags(formats);
  request.optionBits = plan.optionBits;
  request.outputSpec = plan.outputSpec;
  request.errorSpec = errorFileSpec_;
  request.interactive = true;
  request.progress = kxui::FollowCompile::Progress;
  request.started = [&](const std::string& version) {
    compStatus_->OnCancel = kx::AbortCompile;
    compStatus_->StartFamilyCompile(code, version, plan.SourcePath(), plan.stayWord);
    compStatus_->setWindowModality(Qt::ApplicationModal);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // The Compile command starts without the error file of an earlier run,
  // which must not judge this one (one that is appended to was started
  // afresh by whoever appends).
  if (!request.errorSpec.starts_with(">>")) std::remove(plan.errorFile.c_str());
  const kx::CompileOutcome outcome = [&] {
    const kxui::FollowCompile follow(status, *compStatus_);
    return kx::RunCompile(request);
  }();
  compStatus_->OnCancel = nullptr;
  compStatus_->setWindowModality(Qt::NonModal);
  switch (outcome.state) {
    case kx::CompileState::NotInstalled:
      if (!plat::FileExists(outcome.errorFile)) plat::DebugOutput("tesk: " + outcome.errorFile + " was not written");
      compStatus_->StartCompile(code + " Compiler", "", plan.SourcePath(), plan.stayWord);
      compStatus_->Line(1).setText(QString::fromLocal8Bit(kx::NotInstalledLine(code).c_str()));
      compStatus_->NotInstalled();
      return true;
    case kx::CompileState::NotLoadable:
    case kx::CompileState::SourceRefused: kx::ShowErrorDialog(outcome.diagnostic); return false;
    case kx::CompileState::Compiled: break;
  }
  lastRaiseCode_ = outcome.raiseCode;
  compStatus_->EndCompile(!outcome.file.empty(), outcome.file, outcome.line, outcome.message, status);
  return true;
}

void BuildRoad::FinishCompile(bool failed) {
  for (editor::TeditorfileBase* d : lockedOutputs_) {
    std::string error;
    d->SetOpen(true);
    if (!d->LoadFromFile(d->FullName, error)) plat::DebugOutput("tesk: " + error);
  }
  lockedOutputs_.clear();
  if (!failed) {
    if (shell::NavigatorView* navigator = main_.Features().Navigator)
      navigator->NoteRecentProject(project_.ProjectFile());
    if (shell::Hooks().WriteProjectProcessor) shell::Hooks().WriteProjectProcessor(project_.ProjectFile());
  }
  if (!failed && !compileReturnFile_.empty()) main_.OpenFileByType(compileReturnFile_);
  UpdateProjectActions(main_);
  compiling_ = false;
  actions_.SetEnabled(shell::FindAction("ActionCompile"), true);
  if (!failed && shell::Hooks().ReloadAfterCompile) shell::Hooks().ReloadAfterCompile();
}

// Whether the last build no longer shows the project's sources: its last
// compile failed, a source it was made from was written since, or one is
// edited and not yet saved (the compile saves it).
bool BuildRoad::BuildIsStale() {
  if (lastCompileFailed_ || !shell::SourceNewerThanBuild(project_.SymbolFile()).empty()) return true;
  const std::vector<std::string> sources = shell::ReadProjectFileList(project_.SymbolFile(), false);
  for (int i = 0; i < documents_.Count(); ++i) {
    editor::TeditorfileBase* d = documents_.GetItem(i);
    if (!d->IsModified()) continue;
    for (const std::string& entry : sources)
      if (SameFile(d->FullName, kx::ResolveFileName(project_.ProjectDir, entry))) return true;
  }
  return false;
}

// Whether the project was built for the debugger; offers the switches it
// lacks and compiles again when one is taken, and compiles for the debugger
// without a question when the build is stale, so that the unit never runs
// a program the editor does not show.
bool BuildRoad::CheckDebugBuild(bool showError) {
  const shell::DebugBuildCheck check = shell::ReadDebugBuildCheck(project_.SymbolFile());
  bool recompile = false, result = true;
  if (!check.symbolFile) {
    if (showError) kx::ShowErrorDialog("Project must be compiled first.");
    recompile = true;
  } else if (check.settingsBlock) {
    if (!check.debugFile) {
      if (kx::ShowXMessageBox("The debugger only supports the Expanded COD format or COFF. To automatically set the "
                              "COFF format and recompile click YES, otherwise you have to select it from "
                              "Options/File Formats.",
                              "Tesk", 8 | 4) == 3) {
        try {
          shell::WriteDebugFileType(project_.ProjectFile(), kx::GetSettingsFileName(), shell::kDebugFileCoff);
        } catch (const std::exception& e) {
          kx::ShowErrorDialog(e.what());
        }
        recompile = true;
      } else {
        result = false;
      }
    }
    if (!check.icd && result) {
      if (kx::ShowXMessageBox("Your code does not have ICD mode enable. To recompile with this mode click YES, "
                              "otherwise you have to add \"#device icd=true\" to your code.",
                              "Tesk", 8 | 4) == 3) {
        recompile = true;
      } else {
        result = false;
      }
    }
  }
  if (result && !recompile) recompile = BuildIsStale();
  if (!recompile || !result) return result;
  // Whatever was missing, the compile made here is one for the debugger,
  // and only what it wrote decides.
  forceIcd_ = true;
  Compile1Click();
  forceIcd_ = false;
  if (lastCompileFailed_) return false;
  const shell::DebugBuildCheck built = shell::ReadDebugBuildCheck(project_.SymbolFile());
  std::string missing;
  if (!built.symbolFile) missing = "the compile wrote no symbol file";
  else if (built.settingsBlock && !built.icd) missing = "the program has no ICD provisions";
  else if (built.settingsBlock && !built.debugFile) missing = "the compile wrote no Expanded COD or COFF file";
  if (missing.empty()) return true;
  kx::ShowErrorDialog("The debugger cannot start: " + missing + " (" + project_.SymbolFile() + ").");
  return false;
}

bool BuildRoad::GotoFileLineRange(const shell::ErrorLocation& place) {
  std::string file = plat::ToInternalPath(place.file);
  if (!plat::IsAbsolutePath(file)) file = plat::JoinPath(project_.ProjectDir, file);
  editor::TeditorfileBase* d = main_.OpenFileByType(file);
  if (!d) return false;
  editor::ActivateEditorFile(*d);
  // The keys go to the line shown once the list is done with its click.
  main_.WMFocusDocument(d, false);
  auto* cursor = dynamic_cast<editor::ICursor*>(d);
  if (!cursor || place.line < 1) return true;
  if (place.firstColumn < 0) cursor->GotoLine(place.line);
  else
    cursor->SelectRange(place.line - 1, place.line - 1, std::max(0, place.firstColumn - 1),
                        std::max(0, place.lastColumn - 1));
  return true;
}

void BuildRoad::BuildProject(bool projectMode, bool incremental) {
  if (!project_.IsOpen() || buildingAll_) return;
  buildingAll_ = true;
  // What the build's user tools say comes after the compiles' messages.
  struct HeldNotes {
    TOutputForm& output;
    ~HeldNotes() { output.HoldNotes(false); }
  } held{*output_};
  output_->HoldNotes(true);
  main_.SaveAll();
  main_.RunUserTools(Tfteskmain::kBeforeBuildTools);
  if (!PrepareCompile(true, true, true, project_.BasePath())) {
    buildingAll_ = false;
    return;
  }
  bool failed = false;
  try {
    if (projectMode) {
      const kx::UnitBuildRule rule = kx::TprojectIni(project_.ProjectFile()).GetLink()
                                         ? kx::UnitBuildRule::LinkedProject
                                         : kx::UnitBuildRule::UnlinkedProject;
      const shell::BuildFileLists lists = shell::GetBuildFileLists(project_.ProjectFile(), !incremental);
      failed = kx::RunUnitBuild(kx::UnitBuildSteps(lists, rule), [this](const kx::UnitBuildStep& step) {
        if (step.kind == 'L') return CompileUnit('L', step.name);
        std::string unit = kx::ResolveFileName(project_.ProjectDir, step.name);
        kx::StripKnownExtension(unit);
        PrepareCompile(false, true, false, unit);
        return CompileUnit(step.kind, unit);
      });
    } else {
      failed = CompileUnit(project_.ProjectName != project_.MainFileName ? 'E' : '?',
                           project_.ProjectDir + project_.MainFileName);
    }
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(e.what());
    failed = true;
  }
  main_.RunUserTools(Tfteskmain::kAfterBuildTools);
  FinishCompile(failed);
  buildingAll_ = false;
  RefreshNavigator();
  if (!failed) AddRecentProject(main_, project_.ProjectFile());
}

// Clean: the output files the project's symbol file lists, after a
// question that names them.
void BuildRoad::CleanProject() {
  const std::vector<std::string> files = shell::CleanableOutputFiles(project_.ProjectDir, project_.ProjectName);
  if (files.empty()) return;
  std::string list;
  for (const std::string& file : files) list += "\n" + plat::NameOf(file);
  if (kx::ShowXMessageBox("Delete all output files?" + list, "Clean", 8 | 4) != 3) return;
  for (const std::string& file : files)
    if (std::remove(file.c_str()) != 0) plat::DebugOutput("tesk: " + file + " was not deleted");
  UpdateProjectActions(main_);
}

void BuildRoad::InstallBuildHandlers() {
  actions_.SetHandler("ActionCompile", [this] { Compile1Click(); });
  actions_.SetHandler("buildall", [this] { BuildProject(true, true); });
  actions_.SetHandler("BuildAllAct", [this] { BuildProject(true, false); });
  actions_.SetHandler("CleanAct", [this] { CleanProject(); });
  actions_.SetHandler("HelplastError", [this] {
    if (lastRaiseCode_ >= 0) kx::ShowMessageHelp(uint32_t(lastRaiseCode_ + 1000));
  });
  output_->OpenLocation = [this](const shell::ErrorLocation& place) { return GotoFileLineRange(place); };
  output_->ShowMessageHelp = [](int number) { kx::ShowMessageHelp(uint32_t(number)); };
  FeatureHooks& hooks = main_.Features();
  hooks.BuildProject = [this](bool projectMode, bool incremental) { BuildProject(projectMode, incremental); };
  hooks.CompileUnit = [this](const std::string& unit) {
    if (main_.Features().SetMainFile) main_.Features().SetMainFile(unit);
    BuildProject(false, true);
  };
  hooks.CleanProject = [this] { CleanProject(); };
  hooks.CheckDebugBuild = [this](bool showError) { return CheckDebugBuild(showError); };
  hooks.Compiling = [this] { return compiling_; };
  hooks.BuildingAll = [this] { return buildingAll_; };
  hooks.IdleUpdates.push_back([this] { UpdateBuildActions(); });
}

// The Compile menu's radio item per compiler of the box, kept in step with it.
void BuildRoad::AddCompilerMenuItems() {
  QMenu& menu = *main_.MenuPlace("&Compile");
  QComboBox* box = &main_.CompilerBox();
  menu.addSeparator();
  auto* group = new QActionGroup(&menu);
  for (size_t i = 0; i < main_.Compilers().size(); ++i) {
    QAction* item = menu.addAction(QString::fromLatin1(main_.Compilers()[i].caption.c_str()));
    item->setCheckable(true);
    group->addAction(item);
    connect(item, &QAction::triggered, box, [box, i] { box->setCurrentIndex(int(i)); });
    compilerItems_.push_back(item);
  }
  auto check = [this](int index) {
    if (index >= 0 && size_t(index) < compilerItems_.size()) compilerItems_[size_t(index)]->setChecked(true);
  };
  connect(box, &QComboBox::currentIndexChanged, this, check);
  check(box->currentIndex());
}

void BuildRoad::RefreshNavigator() {
  if (shell::NavigatorView* navigator = main_.Features().Navigator) navigator->RefreshProjectTree(project_.BasePath());
}

// Compile waits for a project or a C source to compile alone; Build and
// Build All for a document; all three for the compile or build that runs;
// Clean for a project.
void BuildRoad::UpdateBuildActions() {
  const bool canBuild = !compiling_ && !buildingAll_ && documents_.Count() > 0;
  actions_.SetEnabled(shell::FindAction("ActionCompile"), !compiling_ && (project_.IsOpen() || FileToCompileAlone()));
  actions_.SetEnabled(shell::FindAction("buildall"), canBuild);
  actions_.SetEnabled(shell::FindAction("BuildAllAct"), canBuild);
  actions_.SetEnabled(shell::FindAction("CleanAct"), project_.IsOpen() && !compiling_);
}

// The Compile page's Debug File button views the debug file the project's
// formats make (COFF or COD); it is bound again each time the page shows.
void BuildRoad::AddDebugFileButton() {
  QToolBar& bar = main_.RibbonBar().Page(shell::kCompilePage);
  debugFileButton_ = new QToolButton(&bar);
  debugFileButton_->setObjectName("ViewDebugFileButton");
  debugFileButton_->setToolButtonStyle(bar.toolButtonStyle());
  bar.addWidget(debugFileButton_);
  connect(&main_.RibbonBar().Tabs(), &QTabBar::currentChanged, this, [this](int page) {
    if (page == shell::kCompilePage) BindDebugFileButton();
  });
}

void BuildRoad::BindDebugFileButton() {
  const shell::FileFormats formats = shell::ProjectFileFormats(
      project_.ProjectFile(), kx::GetSettingsFileName(), main_.GetSelectedCompiler() == shell::kQuistCompilerIndex);
  QAction* view = main_.Action(formats.debug == shell::kDebugFileCoff ? "ActionViewCOFF" : "ActionViewCOD");
  // The button keeps its own caption: it is bound to the action, not its mirror.
  debugFileButton_->disconnect();
  for (const char* name : {"ActionViewCOFF", "ActionViewCOD"}) main_.Action(name)->disconnect(debugFileButton_);
  debugFileButton_->setText("Debug &File");
  debugFileButton_->setToolTip(view->toolTip());
  debugFileButton_->setEnabled(view->isEnabled());
  connect(debugFileButton_, &QToolButton::clicked, view, &QAction::trigger);
  connect(view, &QAction::changed, debugFileButton_, [this, view] { debugFileButton_->setEnabled(view->isEnabled()); });
}

}  // namespace shell_qt
