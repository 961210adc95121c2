#include "tools_hooks.h"

#include <QApplication>
#include <algorithm>
#include <filesystem>

#include "calibration_dialog.h"
#include "coddump.h"
#include "compare_dialog.h"
#include "datasheet_dialog.h"
#include "disassembly_dialog.h"
#include "document_hooks.h"
#include "editor_file.h"
#include "file_viewers.h"
#include "filetoc_dialog.h"
#include "find_dialog.h"
#include "format_dialog.h"
#include "fuse_windows.h"
#include "gendoc_dialog.h"
#include "hex_document.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "memo_control.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "project_options_dialog.h"
#include "report_viewers.h"
#include "selpart_dialog.h"
#include "support_dialog.h"
#include "sxwiz_dialog.h"
#include "tesk_about.h"
#include "tesk_hooks.h"
#include "tesk_programs.h"
#include "tesk_project.h"
#include "tesk_settings.h"
#include "teskmain.h"
#include "tool_handoffs.h"
#include "user_tools.h"
#include "usertools_dialog.h"
#include "teskdll.h"
#include "text_documents.h"
#include "utility.h"

namespace tools {

namespace {

// The families whose compiler libraries are installed.
kx::DeviceSet InstalledFamilies() {
  kx::DeviceSet families = 0;
  for (const shell::CompilerChoice& c : shell::AvailableCompilers(
           [](const std::string& code) { return plat::FileExists(kx::CompilerLibraryPath(code)); }))
    families |= kx::FamilyBit(kx::FamilyIndexOf(c.code));
  return families;
}

// The caption of the compiler chosen in the main window.
std::string ChosenCompiler() {
  const int family = editor::Hooks().CompilerFamily ? editor::Hooks().CompilerFamily() : -1;
  for (const shell::CompilerChoice& c : shell::AvailableCompilers(
           [](const std::string& code) { return plat::FileExists(kx::CompilerLibraryPath(code)); }))
    if (int(kx::FamilyIndexOf(c.code)) == family) return c.caption;
  return "";
}

// Names from the project's symbol map as paths in the project's folder.
std::vector<std::string> InProject(const std::string& projectBase, std::vector<std::string> files) {
  const std::string folder = projectBase.substr(0, projectBase.rfind('/') + 1);
  for (std::string& f : files)
    if (!f.starts_with("/")) f = folder + f;
  return files;
}

// The project's files and output files as paths, from its symbol map (the
// files from the project file, and no output files, without one).
tools_qt::SupportContext SupportContextOf(const std::string& projectBase) {
  tools_qt::SupportContext context{ChosenCompiler(), {}, {}};
  if (projectBase.empty()) return context;
  context.projectFiles = [=] { return InProject(projectBase, shell::ReadProjectFileList(projectBase + ".sym", true)); };
  context.outputFiles = [=] { return InProject(projectBase, shell::ReadOutputFileList(projectBase + ".sym", true)); };
  return context;
}

// What the main window lends the tool dialogs (set when it makes Find in Files).
shell::FindHost& LentHost() {
  static shell::FindHost host;
  return host;
}

// Find in Files, made by the main window; its commands show it modally.
void InstallFindInFiles() {
  shell::ShellHooks& h = shell::Hooks();
  h.CreateFindInFiles = [](const shell::FindHost& host) {
    tools_qt::FindSets sets;
    sets.projectFiles = [](const std::string& base) {
      return InProject(base, shell::ReadProjectFileList(base + ".sym", true));
    };
    sets.examplesDir = kx::GetExamplesDir();
    sets.driversDir = kx::GetDriversDir();
    tools_qt::CreateFindInFiles(host, std::move(sets));
    LentHost() = host;
  };
  h.ShowFindInFiles = [](const std::string& text) {
    if (tools_qt::Tfteskfif* d = tools_qt::FindInFilesDialog()) {
      d->PrepareFindInFiles(text);
      d->exec();
    }
  };
  h.ShowFindDialog = [](const std::string& text) {
    if (tools_qt::Tfteskfif* d = tools_qt::FindInFilesDialog()) {
      d->PrepareFind(text);
      d->exec();
    }
  };
}

// A tool's program: the path as written, or, where no such file exists, the
// suite's program of that name without ".exe", ".com" or ".bat", found
// ignoring case.
std::string ResolveToolProgram(const std::string& path) {
  if (path.empty() || plat::FileExists(path)) return path;
  const std::filesystem::path p(path);
  std::string name = p.filename().string();
  for (const char* ext : {".exe", ".com", ".bat"})
    if (name.size() > 4 && plat::EqualsIgnoreCase(name.substr(name.size() - 4), ext)) name.resize(name.size() - 4);
  return shell::ProgramPath(p.parent_path().string(), name);
}

UserTools& InstalledUserTools() {
  static UserTools tools(ResolveToolProgram);
  return tools;
}

// What the hand-offs of a tool run on the project need (nothing without one).
HandOffSettings HandOffSettingsOf(const std::string& projectBase, const shell::FindHost& host) {
  HandOffSettings s;
  if (projectBase.empty()) return s;
  s.mplabFolder = plat::Registry::ReadString(plat::RegistryRoot::LocalMachine, "\\Software\\VIX, Inc\\TESK", "MPLAB");
  s.vixcProgram = shell::ProgramPath(kx::GetVixcDir(), "vixc");
  const std::string templateFile = kx::GetQuandelDir() + "DEFAULT.MCP";
  s.templateFile = plat::FindPathIgnoringCase(templateFile).value_or(templateFile);
  s.includePath = host.includeDirs ? host.includeDirs() : "";
  s.emulatorFile = EmulatorSettingsFile(kx::GetSettingsFileName(), kx::GetUserDataDir());
  s.part = [projectBase] { return shell::GetProjectPartName(projectBase + ".pjt"); };
  return s;
}

// Runs the tool of a menu slot (1..20) or the tools of an event (21..24)
// on the open project and the active document, without waiting.
void RunUserTool(int code) {
  const shell::FindHost& host = LentHost();
  ToolContext context;
  context.projectBase = host.projectBase ? host.projectBase() : "";
  if (!context.projectBase.empty()) {
    context.hexFile = context.projectBase + ".hex";
    context.projectDir = std::filesystem::path(context.projectBase).parent_path().string() + "/";
  }
  if (editor::TeditorfileBase* d = host.documents ? host.documents->GetActiveEditor() : nullptr)
    context.editorFile = d->FullName;
  static shell::Launcher launcher;
  for (const TUserTool* tool : InstalledUserTools().ToolsToRun(code)) {
    // One tool runs at a time: the next waits for no one and is skipped.
    if (launcher.Busy()) {
      if (host.sayInOutput)
        host.sayInOutput("User tool " + tool->title + " was not started: the program started before it still runs.");
      continue;
    }
    ToolLaunch launch;
    std::string error;
    if (RunToolHandOffs(tool->title, tool->command, context.projectBase,
                        HandOffSettingsOf(context.projectBase, host), error) &&
        InstalledUserTools().PlanToolCommand(tool->title, tool->command, context, launch, error))
      launcher.Start(launch.program, launch.args, false);
    else
      kx::ShowErrorDialog(error);
  }
}

// The user tools, loaded from the settings once when the hooks are
// installed; their dialog stores them back.
void InstallUserTools() {
  try {
    plat::IniFile ini(kx::GetSettingsFileName());
    ini.SetAutoSave(false);
    InstalledUserTools().LoadUserTools(ini, shell::ProgramPath(kx::GetCaldraDir(), "icd"),
                                       shell::ProgramPath(kx::GetBrevanDir(), "BREVAN"));
    ini.UpdateFile();  // the sections of earlier versions are gone
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(kx::GetSettingsFileName() + ": " + e.what());
  }
  shell::ToolDialogs().IsUserToolAssigned = [](int slot) { return InstalledUserTools().IsUserToolAssigned(slot); };
  shell::ToolDialogs().RunUserToolForProject = [](int code) { RunUserTool(code); };
  shell::ToolDialogs().UserToolMenuEntryOf = [](int slot) {
    UserTools& tools = InstalledUserTools();
    const int n = tools.SlotTool(slot);
    if (n == 0) return shell::UserToolMenuEntry{};
    return shell::UserToolMenuEntry{tools.Tool(n).title, tools.Hint(slot), tools.Tool(n).command};
  };
  // After a successful compile: the project's part for outside tools.
  shell::Hooks().WriteProjectProcessor = [](const std::string& projectFile) {
    HandOffPart part;
    if (FindHandOffPart(shell::GetProjectPartName(projectFile), part)) tools::WriteProjectProcessor(projectFile, part);
  };
}

// Project Options on the main window's request; the request receives what
// "Apply" decided.
bool ShowProjectOptions(shell::ProjectOptionsRequest& request) {
  ProjectOptionsSetup setup;
  setup.projectDir = request.projectDir;
  setup.projectName = request.projectName;
  setup.includePath = request.includePath;
  setup.sourceFile = request.mainFile;
  if (!request.projectName.empty()) setup.mainSourceName = request.projectDir + request.projectName;
  setup.settingsFile = kx::GetSettingsFileName();
  setup.installDir = kx::GetInstallDir();
  setup.examplesDir = kx::GetExamplesDir();
  setup.devicesDir = kx::GetDevicesDir();
  setup.driversDir = kx::GetDriversDir();
  setup.families = InstalledFamilies();
  setup.sxCompiler = request.quistCompiler || request.sxCompiler;
  setup.pic24 = editor::Hooks().CompilerFamily && editor::Hooks().CompilerFamily() == kx::kFamilyPic24;
  setup.projectWizard = plat::FileExists(shell::WizardPath());
  ApplyResult result;
  if (!tools_qt::ShowProjectOptions(setup, request.page, result, QApplication::activeWindow())) return false;
  request.projectDir = result.projectDir;
  request.projectName = result.projectName;
  request.includePath = result.includePath;
  request.compilerCode = result.compilerCode;
  return true;
}

// The commands of the tool dialogs that need nothing of the main window but
// the word at its cursor; a new dialog's command joins them here.
void InstallCommands(shell_qt::Tfteskmain& main) {
  shell::ActionSet& a = main.Actions();
  a.SetHandler("OptionsDebug", [] {
    tools_qt::ShowUserToolsDialog(InstalledUserTools(), kx::GetSettingsFileName(), QApplication::activeWindow());
  });
  // The word at the cursor: into the dialog, or searched at once.
  a.SetHandler("ActionProjectFindText", [&main] {
    if (shell::Hooks().ShowFindInFiles) shell::Hooks().ShowFindInFiles(main.WordAtCursor());
  });
  a.SetHandler("FileInFileAct", [&main] {
    if (tools_qt::Tfteskfif* d = tools_qt::FindInFilesDialog()) d->FindInFilesNow(main.WordAtCursor());
  });
  // "Format Old": the formatter on the lines the editor control shows.
  a.SetHandler("ActionFormatFile", [&main] {
    editor::TeditorfileBase* d = main.GetActiveEditorFile();
    if (!d || !d->Control || !editor::Hooks().OpenFormatter) return;
    editor::MemoControl& m = *d->Control;
    const bool selected = m.HasSelection();
    editor::Hooks().OpenFormatter(m.TabSize(), selected ? std::min(m.SelStart().y, m.SelEnd().y) : -1,
                                  selected ? std::max(m.SelStart().y, m.SelEnd().y) : -1, m.ActiveLines());
  });
}

}  // namespace

void InstallShellHooks() {
  shell::ToolDialogHooks& t = shell::ToolDialogs();
  t.ShowDisassemblerDialog = [] { return tools_qt::ShowDisassemblerDialog(QApplication::activeWindow()); };
  t.ShowCalibrationDialog = [](const std::string& projectBase) {
    return tools_qt::ShowCalibrationDialog(InstalledFamilies(), projectBase, QApplication::activeWindow());
  };
  t.ShowFileToC = [] { return tools_qt::ShowFileToC(QApplication::activeWindow()); };
  t.ShowDataSheet = [](const std::string& projectFile) {
    tools_qt::ShowDataSheet(shell::GetProjectPartName(projectFile), InstalledFamilies(), QApplication::activeWindow());
  };
  t.ShowSupportInfo = [](const std::string& projectBase) {
    tools_qt::ShowSupportInfo(SupportContextOf(projectBase), QApplication::activeWindow());
  };
  t.ShowValidFuses = [](const std::string& projectFile) {
    tools_qt::ShowValidFuses(shell::GetProjectPartName(projectFile), InstalledFamilies(), QApplication::activeWindow());
  };
  t.ShowValidInterrupts = [](const std::string& projectFile) {
    tools_qt::ShowValidInterrupts(shell::GetProjectPartName(projectFile), InstalledFamilies(),
                                  QApplication::activeWindow());
  };
  t.ShowGenerateDocumentation = [](const std::string& projectFile) {
    const tools_qt::DocumentationChoice c =
        tools_qt::ShowGenerateDocumentation(projectFile, QApplication::activeWindow());
    return shell::DocumentationRequest{c.templateFile, c.outputFile, c.nolist};
  };
  t.CompareFiles = [] { return tools_qt::ShowCompareFiles(QApplication::activeWindow()); };
  t.RunSxProjectWizard = [] { return tools_qt::RunSxProjectWizard(QApplication::activeWindow()); };
  t.DumpCodFile = [](const std::string& cod, const std::string& dump, const std::string& list, bool verbose) {
    std::string error;
    if (!DumpCodFile(cod, dump, list, verbose, error)) kx::ShowErrorDialog(error);
  };
  InstallFindInFiles();
  InstallUserTools();
  editor::Hooks().OpenFormatter = [](int, int first, int last, editor::TAdvMemoStrings& lines) {
    tools_qt::OpenFormatter(lines, first, last, QApplication::activeWindow());
  };
  shell::Hooks().ShowProjectOptions = ShowProjectOptions;
  shell::Hooks().SelectTargetChip = [](uint8_t families) {
    return kxui::SelectTargetChip(families, QApplication::activeWindow());
  };
  // The HEX, call tree and statistics documents join the editor's own
  // kinds, after them.
  if (editor::FileViewers().empty()) editor::RegisterEditorFileViewers();
  tools_qt::RegisterHexFileViewer();
  tools_qt::RegisterReportFileViewers();
  shell_qt::AddFeature("tools", InstallCommands);
}

}  // namespace tools
