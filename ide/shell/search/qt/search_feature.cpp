/*
 * Connects one window to one SearchCommands object, which the window owns. InstallSearchCommands
 * fills the host with functions that ask the window at the time of the call, builds the object
 * from it, and then sets the action handlers and an idle update. If a hook for the Find in Files
 * dialog is set, that dialog gets a host of its own, which borrows the same search object and the
 * Output window.
 */
#include "search_feature.h"

// The main window's search commands and macros: the glue between the
// window's parts and the search module.
#include <QToolBar>
#include <QToolButton>

#include "ribbon.h"
#include "search_commands.h"
#include "tesk_hooks.h"
#include "teskmain.h"

namespace shell_qt {

namespace {

constexpr int kSearchPage = 2;  // "Search "
constexpr int kMacroPage = 8;

// What the Find in Files dialog borrows: the results go to the Output
// window's find page, the history to the settings.
shell::FindHost FindInFilesHost(Tfteskmain& main, SearchCommands& search) {
  shell::FindHost h;
  // Plain pointers and references go into the functions below, so the window, its Output form, its
  // project and the search object must outlive whoever holds this host.
  TOutputForm* output = &main.OutputForm();
  const shell::ProjectState* project = &main.Project();
  h.window = &main;
  h.documents = &main.Documents();
  h.history = &main.Session().findHistory;
  h.addResult = [output](const std::string& line, const std::string& file) { output->AddResult(line, file); };
  h.clearResults = [output] { output->ClearResults(); };
  h.resultCount = [output] { return output->ResultCount(); };
  h.showResults = [output] {
    // The form is made visible and its find page chosen before the selected result is opened.
    output->show();
    output->raise();
    output->SelectPage(1);
    output->OpenSelectedResult();
  };
  h.findTextInEditor = [&search](const std::string& t, bool matchCase, int direction) {
    return search.FindTextInEditor(t, matchCase, direction);
  };
  h.findAllInEditor = [&search](const std::string& t, bool matchCase, int direction) {
    search.FindAllInEditor(t, matchCase, direction);
  };
  h.setDialogSearch = [&search](int direction, bool ignoreCase) {
    // Kept in the search object, where FindTextInEditor reads both values in dialog mode; the
    // search bar's own boxes are not touched.
    search.dialogDirection = direction;
    search.dialogIgnoreCase = ignoreCase;
  };
  // A project without a name gives an empty base, and BasePath is not called.
  h.projectBase = [project] { return project->ProjectName.empty() ? std::string() : project->BasePath(); };
  h.includeDirs = [project] { return project->IncludePath; };
  h.sayInOutput = [&main, output](const std::string& line) {
    output->AddNote(line);
    main.ShowOutputWindow();
  };
  return h;
}

void InstallSearchCommands(Tfteskmain& main) {
  Tfteskmain* m = &main;
  Ribbon* ribbon = &main.RibbonBar();
  SearchCommands::Host host;
  host.activeDocument = [m] { return m->GetActiveEditorFile(); };
  host.editorHost = [m]() -> editor::MemoControl* {
    editor::TeditorfileBase* d = m->GetActiveEditorFile();
    return d ? d->Control : nullptr;
  };
  host.searchBarMode = [m, ribbon] {
    return shell::SearchBarMode(!ribbon->isHidden(), m->Scheme() == shell::MenuScheme::ClassicMenus);
  };
  host.showSearchPage = [ribbon] { ribbon->SetCurrentPage(kSearchPage); };
  host.addFindResult = [m](const std::string& line, const std::string& file) { m->OutputForm().AddResult(line, file); };
  host.action = [m](const char* name) { return m->Action(name); };
  host.history = &main.Session().searchHistory;
  host.postFocusDocument = [m](editor::TeditorfileBase* d) { m->WMFocusDocument(d, false); };
  // The hook is tested once, at install, so one set later is not picked up. Find then falls back
  // to the document's own dialog.
  if (shell::Hooks().ShowFindDialog) host.showFindDialog = [](const std::string& w) { shell::Hooks().ShowFindDialog(w); };
  // Filled in before the host is moved into SearchCommands. It is null when the action has no tool
  // button on that page.
  host.recordButton = qobject_cast<QToolButton*>(ribbon->Page(kMacroPage).widgetForAction(main.Action("RecordMacroAct")));
  if (host.recordButton) host.recordButton->setObjectName("RecordMarcoButt");
  auto* search = new SearchCommands(std::move(host), ribbon->Page(kSearchPage), &main);
  search->setObjectName("SearchCommands");
  // The dialog's functions keep a reference to the search object, so that object is made first.
  if (shell::Hooks().CreateFindInFiles) shell::Hooks().CreateFindInFiles(FindInFilesHost(main, *search));

  shell::ActionSet& a = main.Actions();
  a.SetHandler("ActionEditFind", [search] { search->Find(); });
  a.SetHandler("EnterFindText", [search] { search->EnterFindText(); });
  a.SetHandler("FindNextAtCursorAct", [search] { search->FindNextAtCursor(); });
  a.SetHandler("RecordMacroAct", [search] { search->Record(); });
  a.SetHandler("StopAct", [search] { search->Stop(); });
  a.SetHandler("PlaybackAction", [search] { search->Playback(); });
  a.SetHandler("LoadmacAct", [search] { search->LoadMacro(); });
  a.SetHandler("SaveMacAct", [search] { search->SaveMacro(); });
  // As an idle update this brings the history box and the macro actions in line with changes made
  // elsewhere, such as a macro file that has been deleted.
  main.Features().IdleUpdates.push_back([search, m] {
    search->SyncHistory();
    search->UpdateMacroActions([m](const char* name, bool on) { m->Actions().SetEnabled(shell::FindAction(name), on); });
  });
}

}  // namespace

// Nothing is built at this point: the installer needs a window, so it is passed on as a function.
void InstallSearch() { AddFeature("search", InstallSearchCommands); }

}  // namespace shell_qt
