/*
 * Binds the IDE's commands to the external programs, web pages and tool dialogs behind them.
 * Install fills the action set with handlers; these look a program up in its folder and mostly
 * start it through one shared Launcher, which starts nothing new while a watched program still
 * runs. Work that ends in a file to look at, such as a dump or a wizard's project, goes back to
 * the main window through the host's callbacks. The tool dialogs are optional hooks, tested inside
 * Install, so they must be set before it is called.
 */
#include "tesk_programs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "tesk_about.h"
#include "tesk_actions.h"
#include "utility.h"

namespace shell {

std::string ProgramPath(const std::string& folder, const std::string& name) {
  const std::string path = plat::JoinPath(folder, name);
  return plat::FindPathIgnoringCase(path).value_or(path);
}

// ---- launcher

bool Launcher::Busy() { return watched_.Started() && watched_.Running(); }

// A program that is waited for stays in the local `process` and is never watched. Otherwise it is
// moved into `watched_`, which may be overwritten because the Busy test has just shown that the
// previous one has ended or never existed.
bool Launcher::Start(const std::string& program, const std::vector<std::string>& args, bool wait) {
  if (Busy()) return false;
  plat::Process process;
  if (!plat::FileExists(program) || !process.Start(program, args)) return false;
  if (wait) process.Wait();
  else watched_ = std::move(process);
  return true;
}

bool Launcher::OpenPage(const std::string& url) {
  if (Busy() || !IsWebAddress(url) || !UrlOpener) return false;
  return UrlOpener(url);
}

bool IsWebAddress(const std::string& url) {
  const std::string lower = plat::LowerCase(url);
  return (lower.rfind("http://", 0) == 0 && lower.size() > 7) || (lower.rfind("https://", 0) == 0 && lower.size() > 8);
}

std::string WebPageAddress(WebPage page, const std::string& settingsFile) {
  struct Entry {
    const char* key;
    const char* page;
  };
  // Indexed by the enum value, so the entries must stay in the order of WebPage. An empty page
  // leaves the site's root as the default address.
  static const Entry entries[] = {{"download", "download.shtml"},
                                  {"news", "news.shtml"},
                                  {"data", "data.shtml"},
                                  {"update", "cgi-bin/update.cgi?software=VERSIONS"},
                                  {"resources", ""},
                                  {"home", ""}};
  const Entry& e = entries[int(page)];
  const std::string site =
      page == WebPage::Resources ? "https://www.picresources.example/" : "https://www.vixc.example/";
  return plat::IniFile(settingsFile).ReadString("WEB_PAGES", e.key, site + e.page);
}

std::string WizardHandBack(const std::string& settingsFile) {
  const plat::IniFile settings(settingsFile);
  // LAST-FILE counts only with a true LAST-STATUS; a missing status reads as false, so a stale
  // file name isn't opened.
  return settings.ReadBool("WIZZARD", "LAST-STATUS", false) ? settings.ReadString("WIZZARD", "LAST-FILE") : "";
}

// ---- handlers

void TeskPrograms::DeviceEditor(const std::string& option) {
  // Option and part name form one argument: "+C" with part "X1" is passed as "+CX1". "+S" goes
  // without a part.
  const std::string part = option == "+S" ? "" : host_.PartName();
  launcher_.Start(ProgramPath(kx::GetUtilDir(), "morvane"), {option + part}, false);
}

// The file is checked before anything is closed, so an empty or missing hand-back leaves the open
// documents alone. A cancelled save question in CloseAll also ends it here.
void TeskPrograms::OpenHandedBack(const std::string& file) {
  if (file.empty() || !plat::FileExists(file)) return;
  if (host_.CloseAll()) host_.OpenFile(file);
}

void TeskPrograms::Wizard(const std::string& wizardPath) {
  // The hand-back is read from the settings file after this call returns, because that file is
  // where the wizard's answer is looked for.
  kx::RunAndWait(wizardPath, "", true);
  OpenHandedBack(WizardHandBack(kx::GetSettingsFileName()));
}

void TeskPrograms::GenerateDocumentation() {
  const std::string base = host_.ProjectBase();
  const DocumentationRequest r = ToolDialogs().ShowGenerateDocumentation(base + ".pjt");
  if (r.templateFile.empty()) return;
  // The generator writes a new file beside the document, which replaces the
  // old one only once it is whole: a generator that cannot start or fails
  // leaves the user's document as it was.
  std::string error;
  const std::string written = plat::UnusedNameBeside(r.outputFile, error);
  const std::string generator = ProgramPath(kx::GetInstallDir(), "orvane");
  const auto fail = [this](const std::string& why) { host_.ShowMessage("The documentation was not generated: " + why); };
  if (written.empty()) return fail(error);
  // Taken before Start, which returns false both for a busy launcher and for a generator that is
  // missing or won't start; this tells the two messages apart.
  const bool busy = launcher_.Busy();
  if (!launcher_.Start(generator, {r.nolist ? "1" : "0", r.templateFile, base + ".esym", written}, true))
    return fail(busy ? "a program started from the IDE is still running" : generator + " cannot be started");
  if (!plat::FileExists(written)) return;  // the generator has said why
  if (!plat::MoveFileOver(written, r.outputFile, error)) {
    // The finished file could not take the document's place, so it is removed rather than left
    // beside it under its temporary name.
    std::remove(written.c_str());
    return fail(error);
  }
  launcher_.Start(ProgramPath(kx::GetInstallDir(), "rudmar"), {r.outputFile}, false);
}

// Returns -1 with a message when the dump can't be made. Messages wait in `message` until the busy
// cursor is off, and the single exit makes sure that it is switched off on each path.
int TeskPrograms::doCoffDebugFileOpen(const std::string& coffFile) {
  host_.BusyCursor(true);
  const std::string dump = coffFile + ".txt";
  std::string message;
  int index = -1;
  // The viewer's output goes to a new file that replaces the old dump whole.
  const std::string written = plat::UnusedNameBeside(dump, message);
  // O_EXCL makes the open fail if a file of this name has appeared since the name was chosen, so
  // another file is never overwritten.
  const int fd = written.empty() ? -1 : ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    message = "Cannnot create the file " + dump;
  } else {
    const std::string tool = ProgramPath(kx::GetInstallDir(), "vixcoff");
    plat::Process process;
    process.SetOutputFile(fd);
    const bool started = plat::FileExists(tool) && process.Start(tool, {coffFile});
    if (started) process.Wait();
    // Closed before the move, and a failed close counts as a failed dump, since a write error may
    // be reported only then.
    const bool closed = ::close(fd) == 0;
    if (!started) {
      message = "Cannot start the coff viewer tool: " + tool;
    } else if (!closed || !plat::MoveFileOver(written, dump, message)) {
      message = "Cannnot create the file " + dump;
    } else {
      host_.TakeNewText(dump);
      index = host_.OpenReadOnly(dump, plat::NameOf(dump));
    }
    // Covers a tool that didn't start, a failed close and a failed move. If only opening the dump
    // failed, the file has already moved to its final name and this removes nothing.
    if (index < 0) std::remove(written.c_str());
  }
  host_.BusyCursor(false);
  if (!message.empty()) host_.ShowMessage(message);
  return index;
}

int TeskPrograms::doDebugFileOpen(const std::string& codFile) {
  const size_t dot = codFile.rfind('.');
  // For "p/main.cod" the list file is "p/main.lst" and the dump "p/main.cod.txt".
  const std::string list = (dot == std::string::npos ? codFile : codFile.substr(0, dot)) + ".lst";
  const std::string dump = codFile + ".txt";
  // Calls the hook without testing it. Install sets the command that leads here only when
  // DumpCodFile is present; other callers must check that themselves.
  ToolDialogs().DumpCodFile(codFile, dump, list, false);
  host_.TakeNewText(dump);
  return host_.OpenReadOnly(dump, plat::NameOf(codFile));
}

void TeskPrograms::CompilerNews() { launcher_.OpenPage(WebPageAddress(WebPage::News, kx::GetSettingsFileName())); }

void TeskPrograms::StartEditorOn(const char* program, const std::string& file) {
  launcher_.Start(ProgramPath(kx::GetInstallDir(), program), {file}, false);
}

void TeskPrograms::CheckUpdates() {
  const std::string tool = DownloadToolPath();
  // With the download tool present the web page isn't tried, even if the launcher is busy and the
  // start is ignored.
  if (plat::FileExists(tool)) launcher_.Start(tool, {}, false);
  else launcher_.OpenPage(WebPageAddress(WebPage::Update, kx::GetSettingsFileName()));
}

namespace {

// A project file of the given extension, found ignoring case.
std::string ProjectOutput(const std::string& base, const char* extension) {
  const std::string path = base + extension;
  return plat::FindPathIgnoringCase(path).value_or(path);
}

}  // namespace

// The handlers keep `this`, so this object must live as long as the action set can run them. A
// command whose dialog hook is empty gets no handler here.
void TeskPrograms::Install(ActionSet& a) {
  // `folder` is kept as a function and called when the command runs, so a folder that changes
  // after Install is still found.
  auto start = [this](std::function<std::string()> folder, const char* name, std::vector<std::string> args) {
    return [this, folder, name, args] { launcher_.Start(ProgramPath(folder(), name), args, false); };
  };
  auto page = [this](WebPage p) {
    return [this, p] { launcher_.OpenPage(WebPageAddress(p, kx::GetSettingsFileName())); };
  };
  // Goes to UrlOpener directly and so past the Busy test: these pages open even while a watched
  // program runs. The address test of OpenPage has to be repeated here for that reason.
  auto direct = [this](WebPage p) {
    return [this, p] {
      const std::string url = WebPageAddress(p, kx::GetSettingsFileName());
      if (IsWebAddress(url) && launcher_.UrlOpener) launcher_.UrlOpener(url);
    };
  };
  const std::pair<const char*, const char*> deviceEditor[] = {{"ActionToolsDeviceEditor", "+C"},
                                                              {"ErrataAction", "+E"},
                                                              {"ActionToolsDeviceSelector", "+S"},
                                                              {"SpecialRegistersAct", "+R"}};
  for (const auto& [name, option] : deviceEditor) a.SetHandler(name, [this, option] { DeviceEditor(option); });
  for (const char* name : {"RudmarAction", "NewRTFAction"}) a.SetHandler(name, start(kx::GetInstallDir, "rudmar", {}));
  for (const char* name : {"FlowChartAction", "newFlowChartAction"})
    a.SetHandler(name, start(kx::GetInstallDir, "strovan", {}));
  for (const char* name : {"wizardaction", "ProjectWizardAction"}) a.SetHandler(name, [this] { Wizard(WizardPath()); });
  a.SetHandler("Wizard24Action", [this] { Wizard(Wizard24Path()); });
  a.SetHandler("ActionToolsNumericConverter", start(kx::GetUtilDir, "pelto", {}));
  a.SetHandler("ActionToolsSerialPortMonitor", start(kx::GetVoxbarDir, "voxbar", {}));
  a.SetHandler("SetupDownLoadAct", [this] { launcher_.Start(DownloadToolPath(), {"+SETUP"}, false); });
  a.SetHandler("CheckUpdatesAct", [this] { CheckUpdates(); });
  a.SetHandler("DownloadSWUpdates", page(WebPage::Download));
  a.SetHandler("InternetDataSheet", direct(WebPage::DataSheets));
  a.SetHandler("InternetWebRes", direct(WebPage::Resources));
  a.SetHandler("VIXHomeAct", direct(WebPage::Home));
  a.SetHandler("ActionViewCOFF", [this] {
    // Without an open project the base has no file name, and the command does nothing.
    if (const std::string base = host_.ProjectBase(); !plat::NameOf(base).empty())
      doCoffDebugFileOpen(ProjectOutput(base, ".COF"));
  });

  const ToolDialogHooks& h = ToolDialogs();
  if (h.ShowGenerateDocumentation) a.SetHandler("GenDocumentationAct", [this] { GenerateDocumentation(); });
  if (h.DumpCodFile)
    a.SetHandler("ActionViewCOD", [this] {
      const std::string base = host_.ProjectBase();
      if (plat::NameOf(base).empty()) return;
      // A compile for COFF wrote no .COD: the debug file it wrote instead.
      const std::string cod = ProjectOutput(base, ".COD"), coff = ProjectOutput(base, ".COF");
      if (!plat::FileExists(cod) && plat::FileExists(coff))
        doCoffDebugFileOpen(coff);
      else
        doDebugFileOpen(cod);
    });
  // An unset hook becomes an empty function, which the loop below skips. The calibration dialog
  // needs the project base, so it is wrapped to fit the common form without arguments, but only if
  // it exists.
  const std::pair<const char*, std::function<std::string()>> outputs[] = {
      {"ActionToolsDisassembler", h.ShowDisassemblerDialog},
      {"ActionToolsExtractCalData",
       h.ShowCalibrationDialog ? std::function<std::string()>([this] {
         return ToolDialogs().ShowCalibrationDialog(host_.ProjectBase());
       })
                               : nullptr},
      {"BinaryFileToCAct", h.ShowFileToC}};
  for (const auto& [name, show] : outputs)
    if (show)
      a.SetHandler(name, [this, show] {
        // An empty name from the dialog means that there is nothing to open.
        if (const std::string file = show(); !file.empty()) host_.OpenFile(file);
      });
  const std::pair<const char*, std::function<void(const std::string&)>> views[] = {
      {"ActionViewDataSheet", h.ShowDataSheet},
      {"DataSheetViewAction", h.ShowDataSheet},
      {"ActionViewFuses", h.ShowValidFuses},
      {"ActionViewInterrupts", h.ShowValidInterrupts}};
  for (const auto& [name, show] : views)
    if (show) a.SetHandler(name, [this, show] { show(host_.ProjectBase() + ".pjt"); });
  if (h.CompareFiles)
    a.SetHandler("ActionToolsFileCompare", [this] {
      const std::string file = ToolDialogs().CompareFiles();
      // Comes before OpenFile so that a document already open on this file holds the new text by
      // the time it is shown.
      if (!file.empty()) host_.TakeNewText(file);
      if (const int index = file.empty() ? -1 : host_.OpenFile(file); index >= 0) host_.ShowPlain(index);
    });
  if (h.ShowSupportInfo)
    for (const char* name : {"InternetEmail", "HelpTechSupport"})
      a.SetHandler(name, [this] { ToolDialogs().ShowSupportInfo(host_.ProjectBase()); });
  if (h.RunSxProjectWizard)
    a.SetHandler("sxwizardaction", [this] { OpenHandedBack(ToolDialogs().RunSxProjectWizard()); });
  if (h.RunUserToolForProject)
    for (int i = 0; i < a.Count(); ++i)
      if (a.Def(i).update == Update::UserTool)
        a.SetHandler(a.Def(i).name, [tag = a.Def(i).tag] { ToolDialogs().RunUserToolForProject(tag); });
}

}  // namespace shell
