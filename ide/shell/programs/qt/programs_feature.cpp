/*
 * Registers a feature whose callback equips a main window with the commands that start other
 * programs. The callback first enables actions by what is found on disk and stores the start and
 * end hooks, then gives shell::TeskPrograms a set of lambdas as its only way to the window, its
 * project and its documents, and last adds the help commands. Those lambdas and the later hooks
 * hold references or plain pointers to the window and to the programs object, so that object is
 * made a child of the window.
 */
#include "programs_feature.h"

// The programs in the main window: the project, the documents and the
// cursor the handlers of shell::TeskPrograms use, the About box, the help
// pages, the file associations, and the programs the window's start and end
// run.
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "help_feature.h"
#include "kx_dirs.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "tesk_about.h"
#include "tesk_programs.h"
#include "tesk_project.h"
#include "tesk_startup.h"
#include "teskabout.h"
#include "teskfileass.h"
#include "teskfileass_form.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

namespace {

// The programs of one main window, living as long as it does.
class WindowPrograms : public QObject {
 public:
  // The window becomes the QObject parent, so Qt deletes this object, and the programs in it, when
  // the window is destroyed.
  WindowPrograms(shell::ProgramHost host, QObject* window) : QObject(window), programs(std::move(host)) {}
  shell::TeskPrograms programs;
};

// The lookup ignores case, so a file installed as "Rudmar" is found for "rudmar" on a
// case-sensitive file system too.
bool ProgramExists(const std::string& folder, const std::string& name) {
  return plat::FindPathIgnoringCase(plat::JoinPath(folder, name)).has_value();
}

// The update tool, when its schedule says so (it is not part of the suite:
// without it nothing starts).
void StartUpdateToolWhenDue() {
  const std::string tool = shell::DownloadToolPath();
  if (!plat::FileExists(tool)) return;
  plat::IniFile settings(kx::GetSettingsFileName());
  if (!shell::UpdateDue(shell::ReadDownloadOptions(settings), plat::GetClock().NowDateTime())) return;
  plat::Process process;
  // A failed start goes to the debug output alone; the user gets no message box for a check they
  // did not ask for.
  if (!process.Start(tool, {"+QUIET"})) plat::DebugOutput("tesk: " + process.Error());
}

// The actions are enabled or disabled by what is on disk at this moment; nothing here looks again
// while the window stays open.
void InstallStartAndEnd(Tfteskmain& main) {
  shell::ActionSet& actions = main.Actions();
  actions.SetEnabled(shell::FindAction("SetupDownLoadAct"), plat::FileExists(shell::DownloadToolPath()));
  actions.SetEnabled(shell::FindAction("FlowChartAction"), ProgramExists(kx::GetInstallDir(), "strovan"));
  actions.SetEnabled(shell::FindAction("RudmarAction"), ProgramExists(kx::GetInstallDir(), "rudmar"));
  actions.SetEnabled(shell::FindAction("wizardaction"), plat::FileExists(shell::WizardPath()));
  // A negative index means that no icon was added, and the action then keeps the one it has.
  if (const int icon = main.Icons().AddProgramIcon(shell::DownloadToolPath()); icon >= 0)
    main.Action("CheckUpdatesAct")->setIcon(main.Icons().Large()[size_t(icon)]);
  FeatureHooks& hooks = main.Features();
  hooks.PlacesBar = [](bool remove) {
    std::string placesError;
    if (!shell::ApplyStoredPlaces(remove, placesError)) plat::DebugOutput("tesk: " + placesError);
  };
  hooks.StartUpdateTool = StartUpdateToolWhenDue;
  hooks.CheckInstallation = [] {
    if (!plat::FileExists(shell::WizardPath()))
      kx::ShowXMessageBox(
          "IDE Installation incomplete.  The ORMBELT must be downloaded and installed from the VIX web site.",
          "Warning", 1);
  };
  // The content is collected anew at each opening, so the box shows the compiler libraries present
  // at that time.
  actions.SetHandler("AboutDemoAction", [&main] {
    Tfteskabout about(CurrentAboutContent(), &main);
    about.exec();
  });
}

void InstallProgramHandlers(Tfteskmain& main) {
  const shell::ProjectState& project = main.Project();
  editor::TeditorFileList& documents = main.Documents();
  shell::ProgramHost host;
  host.ProjectBase = [&project] { return project.BasePath(); };
  host.PartName = [&project] {
    // Without an open project the part name is empty, and the project file is not consulted.
    return project.IsOpen() ? shell::GetProjectPartName(project.BasePath()) : std::string();
  };
  host.CloseAll = [&main] { return main.CloseAll1Click(); };
  host.OpenFile = [&main, &documents](const std::string& file) {
    editor::TeditorfileBase* d = main.doopenfile(file);
    // The index is looked up by the document's own FullName, not by the name asked for; -1 tells
    // the caller that nothing was opened.
    return d ? documents.IndexOfFile(d->FullName) : -1;
  };
  host.ShowPlain = [&documents](int index) {
    // The index must be that of an open document, so a caller has to rule out the -1 of OpenFile
    // first.
    editor::TeditorfileBase& d = *documents.GetItem(index);
    editor::ActivateEditorFile(d);
    d.SetHighlighting(false);
  };
  host.OpenReadOnly = [&main, &documents](const std::string& file, const std::string& caption) {
    editor::TeditorfileBase* d = main.doopenreadonly(file, 'R');
    if (!d) return -1;
    // A negative tab index means the document has no tab, so there is no caption to set.
    if (d->TabIndex() >= 0) d->Tabs->SetCaption(d->TabIndex(), " " + caption);
    return documents.IndexOfFile(d->FullName);
  };
  host.TakeNewText = [&documents](const std::string& file) {
    // A file that is not open needs no action, since its new text is read whenever it is opened.
    const int open = documents.IndexOfFile(file);
    std::string error;
    if (open >= 0 && !documents.GetItem(open)->Reload(error)) kx::ShowXMessageBox(error, "Error", 1);
  };
  host.BusyCursor = [](bool on) {
    // Qt keeps override cursors on a stack, so each call with true needs one with false, or the
    // wait cursor stays.
    on ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
  };
  host.ShowMessage = [](const std::string& message) { kx::ShowXMessageBox(message, "TESK", 1); };
  // The pointer stays valid for the lambdas below because the window owns the object it points
  // into.
  shell::TeskPrograms* programs = &(new WindowPrograms(std::move(host), &main))->programs;
  programs->launcher().UrlOpener = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  programs->Install(main.Actions());
  main.Actions().SetHandler("FileAssoAct", [&main] { ShowFileAssociations(&main); });
  // "Compiler news" is a menu item of its own, outside the action catalogue.
  QAction* news = main.MenuPlace("In&ternet")->addAction("Compiler news");
  news->setObjectName("Compilernews1");
  QObject::connect(news, &QAction::triggered, &main, [programs] { programs->CompilerNews(); });
  main.Actions().SetEnabled(shell::FindAction("ActionViewCOFF"),
                            plat::FindPathIgnoringCase(plat::JoinPath(kx::GetInstallDir(), "vixcoff")).has_value());
  FeatureHooks& hooks = main.Features();
  hooks.OpenCodDump = [programs](const std::string& file) { return programs->doDebugFileOpen(file); };
  hooks.OpenCoffDump = [programs](const std::string& file) { return programs->doCoffDebugFileOpen(file); };
  hooks.StartEditorOn = [programs](const char* program, const std::string& file) {
    programs->StartEditorOn(program, file);
  };
}

}  // namespace

// Nothing is installed at this call; the callback runs later with the window it is to equip.
void InstallPrograms() {
  AddFeature("programs", [](Tfteskmain& main) {
    InstallStartAndEnd(main);
    InstallProgramHandlers(main);
    InstallHelpCommands(main);
  });
}

}  // namespace shell_qt
