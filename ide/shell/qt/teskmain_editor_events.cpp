// The main window's editor handlers, its search commands and macros: the
// glue between the window's parts and the editor events and search modules.
#include <QToolBar>
#include <QToolButton>

#include "editor_events.h"
#include "floating_window.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "ribbon.h"
#include "search_commands.h"
#include "settings_dialogs.h"
#include "teskmain.h"

namespace shell_qt {

namespace {
constexpr int kSearchPage = 2;  // "Search "
constexpr int kMacroPage = 8;
}  // namespace

void Tfteskmain::InstallEditorEvents() {
  EditorEvents::Host host;
  host.fileNumber = [this](const std::string& file) { return navigator_->FileNumber(file); };
  host.symbols = &FSymbolData;
  host.action = [this](const char* name) { return Action(name); };
  host.updateActions = [this] { UpdateActions(); };
  host.updateStatusBar = [this] { RefreshStatusTexts(); };
  host.clearActive = [this] { documents_.ClearActive(); };
  host.autoPositionBrace = [] {
    // The settings file is read again at each call, so a changed option holds without a restart.
    editor::EditorSettings settings;
    settings.Load(plat::IniFile(kx::GetSettingsFileName()), 45);
    return settings.AutoPosCruely;
  };
  host.hintCanvas = this;
  editorEvents_ = new EditorEvents(std::move(host), this);
  // The file is asked for through a function, so an event goes with the document that is active
  // when it comes.
  editorEvents_->AttachMain(*editor_, [this] { return GetActiveEditorFile(); });

  // postFocusDocument and showFindDialog stay empty in this host. In dialog mode Find then turns
  // to the document's own dialog, and a deferred FocusDocument leaves the focus where it is.
  SearchCommands::Host search;
  search.activeDocument = [this] { return GetActiveEditorFile(); };
  search.editorHost = [this]() -> editor::MemoControl* {
    editor::TeditorfileBase* d = GetActiveEditorFile();
    return d ? d->Control : nullptr;
  };
  search.searchBarMode = [this] {
    // Worked out at each call, since the ribbon can be hidden and the menu scheme changed while
    // the window runs.
    return shell::SearchBarMode(!ribbon_->isHidden(), menuScheme_ == shell::MenuScheme::ClassicMenus);
  };
  search.showSearchPage = [this] { ribbon_->SetCurrentPage(kSearchPage); };
  search.addFindResult = [this](const std::string& line, const std::string& file) { output_->AddResult(line, file); };
  search.action = [this](const char* name) { return Action(name); };
  search.history = &session_.searchHistory;
  // Null when the action has no tool button on the page; BindRecordButton then does nothing. The
  // button has to be looked up before the host is moved away below.
  search.recordButton = qobject_cast<QToolButton*>(ribbon_->Page(kMacroPage).widgetForAction(Action("RecordMacroAct")));
  if (search.recordButton) search.recordButton->setObjectName("RecordMarcoButt");
  search_ = new SearchCommands(std::move(search), ribbon_->Page(kSearchPage), this);

  shell::ActionSet& a = actions_;
  // These handlers reach the commands through search_, so it is set before they are installed.
  a.SetHandler("ActionEditFind", [this] { search_->Find(); });
  a.SetHandler("EnterFindText", [this] { search_->EnterFindText(); });
  a.SetHandler("FindNextAtCursorAct", [this] { search_->FindNextAtCursor(); });
  a.SetHandler("RecordMacroAct", [this] { search_->Record(); });
  a.SetHandler("StopAct", [this] { search_->Stop(); });
  a.SetHandler("PlaybackAction", [this] { search_->Playback(); });
  a.SetHandler("LoadmacAct", [this] { search_->LoadMacro(); });
  a.SetHandler("SaveMacAct", [this] { search_->SaveMacro(); });
}

void Tfteskmain::UpdateEditorEventActions() {
  // search_ is used unchecked, so InstallEditorEvents has to run before the first update.
  search_->SyncHistory();
  search_->UpdateMacroActions([this](const char* name, bool on) { actions_.SetEnabled(shell::FindAction(name), on); });
}

void Tfteskmain::AttachEditorWindowEvents(editor_qt::EditorWindow& window) {
  // Events of a floating window ask that window for its file, not the main one. The window is held
  // by plain pointer and must live as long as its editor can call this.
  editorEvents_->AttachFloating(window.Editor(), [w = &window] { return w->GetActiveEditorFile(); });
}

}  // namespace shell_qt
