#pragma once
// The programs the IDE starts: the suite's editors and tools, the wizards
// with their hand-back, the documentation generator followed by the RTF
// editor, the COFF dump viewer, web pages, and the tool dialogs whose result
// the IDE opens. Programs always get an argument list, never a shell.
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tesk_hooks.h"

namespace shell {

class ActionSet;

// A program of the suite in `folder` by its name without ".exe", found
// ignoring case; folder + name when nothing matches.
std::string ProgramPath(const std::string& folder, const std::string& name);

// The main window's launcher. A start without waiting is watched: while
// that program still runs, every further start is ignored. Failures are
// silent.
class Launcher {
 public:
  // Starts `program` with `args`; with `wait`, returns once it has ended.
  // False when nothing was started.
  bool Start(const std::string& program, const std::vector<std::string>& args, bool wait);
  // Opens a web page through `UrlOpener`; only http and https addresses.
  bool OpenPage(const std::string& url);
  bool Busy();
  std::function<bool(const std::string& url)> UrlOpener;

 private:
  plat::Process watched_;
};

// The web pages of the Internet commands: each address is read from
// section [WEB_PAGES] of the settings file, by its key, defaulting to the
// maker's site followed by the page.
enum class WebPage { Download, News, DataSheets, Update, Resources, Home };
std::string WebPageAddress(WebPage page, const std::string& settingsFile);
bool IsWebAddress(const std::string& url);

// The wizard's hand-back in the settings file: [WIZZARD] LAST-FILE when
// LAST-STATUS is true, else empty.
std::string WizardHandBack(const std::string& settingsFile);

// What the handlers need of the main window.
struct ProgramHost {
  std::function<std::string()> ProjectBase;              // folder + name of the open project, empty without one
  std::function<std::string()> PartName;                 // the project's part, empty without one
  std::function<bool()> CloseAll;                        // false when a save question was cancelled
  std::function<int(const std::string& file)> OpenFile;  // the document's index, or -1
  // Shows a document (by index) without syntax highlighting.
  std::function<void(int index)> ShowPlain;
  // Opens a file read-only under a tab caption; the index, or -1.
  std::function<int(const std::string& file, const std::string& caption)> OpenReadOnly;
  // A file the IDE's own tool has just rewritten: an open document of it
  // takes the new text without asking.
  std::function<void(const std::string& file)> TakeNewText;
  std::function<void(bool on)> BusyCursor;
  std::function<void(const std::string& message)> ShowMessage;
};

// The handlers of the programs started from the IDE.
class TeskPrograms {
 public:
  explicit TeskPrograms(ProgramHost host) : host_(std::move(host)) {}
  Launcher& launcher() { return launcher_; }

  // Sets the handlers of the commands on `actions`.
  void Install(ActionSet& actions);

  // "+C", "+E", "+R" with the part name, or "+S".
  void DeviceEditor(const std::string& option);
  void Wizard(const std::string& wizardPath);
  void GenerateDocumentation();
  // The COFF dump of `coffFile` in coffFile + ".txt", shown read-only; the
  // document's index, or -1.
  int doCoffDebugFileOpen(const std::string& coffFile);
  int doDebugFileOpen(const std::string& codFile);
  void CheckUpdates();
  // "Compiler news": the maker's news page through the launcher.
  void CompilerNews();
  // The RTF or flowchart editor (`program`) on `file`, without waiting.
  void StartEditorOn(const char* program, const std::string& file);

 private:
  void OpenHandedBack(const std::string& file);
  ProgramHost host_;
  Launcher launcher_;
};

}  // namespace shell
