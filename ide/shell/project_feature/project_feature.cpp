/*
 * Menu and navigator commands end up here as handlers on one main window, which act on its shared
 * project state and its list of open documents. The work of changing the project goes through the
 * main window, while this code keeps a live reference and so sees the new folder and name as soon
 * as SetProject returns. Opening, closing and printing all files take their list from the
 * project's symbol file, so they stop with a message until that file exists. Choosing a part or
 * editing options is left to dialogs reached through hooks, and their answers are then applied to
 * the window.
 */
#include "project_feature.h"

// The project's commands in the main window: Open and Close Project, open
// and print the project's files, Project Options and Include Dirs, Manual
// Create, Look up Part.
#include <QAction>

#include "file_viewers.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "memo_printer.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "print_dialog.h"
#include "project_session.h"
#include "recent_feature.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "teskchecklist.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

namespace {

constexpr const char* kCompileFirst = "Project must be compiled first.";

}  // namespace

// Passing the main window as QObject parent ties this object's life to the window, so the handlers
// that capture `this` need no separate owner.
ProjectCommands::ProjectCommands(Tfteskmain& main)
    : QObject(&main), main_(main), project_(main.Project()), documents_(main.Documents()) {
  InstallHandlers();
}

void InstallProject() {
  // The objects are made with plain new and no pointer is kept here; the session and the commands
  // hand themselves to the window as children.
  AddFeature("project", [](Tfteskmain& main) {
    new ProjectSession(main);
    new ProjectCommands(main);
    new RecentFiles(main);
  });
}

void ProjectCommands::OpenProjectCommand() {
  plat::IniFile settings(kx::GetSettingsFileName());
  kx::FileDialogRequest request;
  request.title = "Open Project";
  request.filter = "Project files|*.pjt";
  // With the default folder switched on, the dialog starts from a path that ends in a slash, a
  // folder without a file name. Otherwise the request's file name stays as it was built.
  if (settings.ReadBool("teskform", "project_default", false))
    request.fileName =
        plat::WithTrailingSlash(settings.ReadString("teskform", "project_dir", kx::GetUserDataDir() + "Projects/"));
  std::string path = request.fileName;
  // A cancelled dialog leaves here, before the debugger or the desktop is touched.
  if (!kx::AskFileName(request, path)) return;
  // A running debugger is shut down before the project changes: first the hook, where installed,
  // then the breakpoint marks of the documents that have them, then the return to the active
  // desktop.
  if (shell::DebuggerEnabled()) {
    if (shell::Hooks().DisableDebugger) shell::Hooks().DisableDebugger();
    for (int i = 0; i < documents_.Count(); ++i)
      if (auto* marks = dynamic_cast<editor::IBreakpointMarks*>(documents_.GetItem(i))) marks->ClearBreakpointMarks();
    main_.LoadDesktop(shell::kActiveDesktop);
  }
  main_.OpenProject(path);
}

void ProjectCommands::CloseProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  // The open documents are written into the project file before the loop closes them; done
  // afterwards, the remembered list would lack the project's own files.
  main_.SaveOpenedFiles(true);
  for (const std::string& entry : shell::ReadProjectFileList(project_.SymbolFile(), true)) {
    // The index is looked up afresh for each entry because closing a document shifts those behind
    // it. A file that is not open gives a negative index and is passed over.
    const int index = documents_.IndexOfFile(kx::ResolveFileName(project_.ProjectDir, entry));
    if (index >= 0) editor::CloseDocument(documents_.GetItem(index), documents_);
  }
  // The project is dropped last, since the loop still needs its folder to resolve the entries.
  main_.SetProject("");
}

void ProjectCommands::OpenProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  // The active document is noted first and brought back at the end, so opening the whole list does
  // not leave the user on another file.
  editor::TeditorfileBase* active = main_.GetActiveEditorFile();
  for (const std::string& entry : shell::ReadProjectFileList(project_.SymbolFile(), true))
    main_.OpenFileByType(kx::ResolveFileName(project_.ProjectDir, entry));
  if (active) editor::ActivateEditorFile(*active);
}

void ProjectCommands::PrintProjectFiles() {
  if (!plat::FileExists(project_.SymbolFile())) {
    kx::ShowErrorDialog(kCompileFirst);
    return;
  }
  // Printing loads the files from disk, not from the open editors, so unsaved edits have to be
  // written first.
  main_.SaveAll();
  std::vector<std::string> files = shell::ReadProjectFileList(project_.SymbolFile(), true);
  tools_qt::SelectFromCheckList(files, &main_);  // the user leaves checked what to print
  if (files.empty()) return;
  editor::TPrintFileOptions options;
  if (editor_qt::ExecutePrintDialog(options, false, true, {}, &main_) != editor::pdPrint) return;
  for (const std::string& entry : files) {
    const std::string file = kx::ResolveFileName(project_.ProjectDir, entry);
    const editor::ViewerClass viewer = editor::FindFileViewer(file);
    // A file type without a viewer is skipped silently, while a file that fails to load is
    // reported and the rest still print.
    if (!viewer.create) continue;
    // This document is a temporary one, freed at the end of the pass and separate from any open
    // editor of the same file.
    std::unique_ptr<editor::TeditorfileBase> document(viewer.create({}));
    document->AttachControls({&main_.Styler()}, &main_);
    std::string error;
    if (!document->LoadFromFile(file, error)) {
      kx::ShowErrorDialog(error);
      continue;
    }
    if (editor::IPrintDocument* printer = document->PrintDocument()) printer->Print(options, false);
  }
}

// Project Options (page 0) and Include Dirs (page 1) through the tool
// dialogs; a project the dialog makes goes into the recent lists.
void ProjectCommands::ShowProjectOptions(int page) {
  // The request carries values both ways: it is filled from the current project, and after the
  // dialog is accepted its fields hold what to apply.
  shell::ProjectOptionsRequest request{project_.ProjectDir, project_.ProjectName, project_.IncludePath, page,
                                       main_.GetSelectedCompiler() == shell::kQuistCompilerIndex};
  // A copy is needed because project_ is a live reference. With page 0 and a folder plus name
  // equal to it, the project is not set again and the recent lists stay as they are.
  const std::string before = project_.BasePath();
  if (shell::Hooks().ShowProjectOptions(request)) {
    if (!request.compilerCode.empty()) main_.SelectCompilerByName(request.compilerCode);
    SetIncludePath(main_, request.includePath);
    if (page == 0 && request.projectDir + request.projectName != before) {
      main_.SetProject(request.projectDir + request.projectName);
      main_.AddRecentFile(project_.ProjectFile());
      AddRecentProject(main_, project_.ProjectFile());
    }
  }
  if (shell::NavigatorView* navigator = main_.Features().Navigator; navigator && page == 0 && project_.IsOpen())
    navigator->RefreshProjectTree(project_.BasePath());
}

// Manual Create: a new project around a chosen main source file, written by
// the project options dialog; then the project is the main file's alone.
void ProjectCommands::Manual1Click() {
  kx::FileDialogRequest dialog{false, "Select main source file", shell::kOpenFilter, ""};
  std::string path;
  if (!kx::AskFileName(dialog, path)) return;
  path = shell::NewFileName(plat::FullPath(plat::ToInternalPath(path)));
  std::string name = plat::NameOf(path);
  // The name is cut at its last dot, so "lamp.v2.c" gives "lamp.v2". Without a dot rfind returns
  // npos and substr keeps the whole name.
  name = name.substr(0, name.rfind('.'));
  shell::ProjectOptionsRequest request{plat::FolderOf(path), name, project_.IncludePath, 0,
                                       main_.GetSelectedCompiler() == shell::kQuistCompilerIndex};
  request.create = true;
  request.mainFile = path;
  request.sxCompiler = kx::FamilyIndexOf(main_.SelectedCompilerCode()) == kx::kFamilySx;
  if (!shell::Hooks().ShowProjectOptions(request)) return;
  if (!request.compilerCode.empty()) main_.SelectCompilerByName(request.compilerCode);
  main_.SetProject(request.projectDir + request.projectName);
  // The new project is already current at this point; if closing the documents is refused, the
  // main file is not opened and the recent lists are not touched.
  if (!main_.CloseAll1Click()) return;
  main_.doopenfile(path);
  main_.AddRecentFile(project_.ProjectFile());
  AddRecentProject(main_, project_.ProjectFile());
}

// Look up Part: the compiler of the chosen part's family.
void ProjectCommands::SelectCompilerFromPart() {
  uint8_t families = 0;
  // The families of the installed compilers are gathered into one mask for the part dialog. Two
  // compilers of the same family set the same bits, so duplicates do no harm.
  for (const shell::CompilerChoice& c : main_.Compilers()) families |= kx::FamilyBit(kx::FamilyIndexOf(c.code));
  const std::string part = shell::Hooks().SelectTargetChip(families);
  kx::TDeviceFileRecord record;
  // No chosen part, a part without a device record or a family without a code name all leave the
  // selected compiler unchanged.
  if (part.empty() || !kx::FindDeviceRecord(part, record)) return;
  std::string code;
  kx::FamilyCodeName(kx::TChipRecord(record).FamilyCode(), code);
  if (!code.empty()) main_.SelectCompilerByName(code);
}

// The project's commands; those of the tool dialogs where they are installed.
void ProjectCommands::InstallHandlers() {
  const shell::ShellHooks& h = shell::Hooks();
  shell::ActionSet& a = main_.Actions();
  // The hooks are tested once, when the window is made, so a tool dialog must be installed before
  // that for its commands to get a handler here.
  if (h.SelectTargetChip) a.SetHandler("SelectCompilerFromPart", [this] { SelectCompilerFromPart(); });
  if (h.ShowProjectOptions) {
    a.SetHandler("OptionsInclude", [this] { ShowProjectOptions(0); });
    a.SetHandler("ActionProjectIncludeDirs", [this] { ShowProjectOptions(1); });
    for (const char* name : {"ManualCreateAct", "ProjectManualAction"}) a.SetHandler(name, [this] { Manual1Click(); });
  }
  a.SetHandler("ActionProjectOpen", [this] { OpenProjectCommand(); });
  a.SetHandler("OpenProjectAction", [this] { OpenProjectCommand(); });
  a.SetHandler("ActionProjectClose", [this] { CloseProjectFiles(); });
  a.SetHandler("ActionProjectOpenAll", [this] { OpenProjectFiles(); });
  a.SetHandler("ActionProjectPrintAll", [this] { PrintProjectFiles(); });
  main_.Features().OpenProjectFiles = [this] { OpenProjectFiles(); };
  main_.Features().PrintProjectFiles = [this] { PrintProjectFiles(); };
}

}  // namespace shell_qt
