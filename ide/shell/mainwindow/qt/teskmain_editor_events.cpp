// The main window's editor handlers, its search commands and macros: the
// glue between the window's parts and the editor events and search modules.
#include <QCursor>
#include <QMenu>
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
#include "tesk_hooks.h"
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
    editor::EditorSettings settings;
    settings.Load(plat::IniFile(kx::GetSettingsFileName()), 45);
    return settings.AutoPosCruely;
  };
  host.hintCanvas = this;
  editorEvents_ = new EditorEvents(std::move(host), this);
  editorEvents_->AttachMain(*editor_, [this] { return GetActiveEditorFile(); });

  SearchCommands::Host search;
  search.activeDocument = [this] { return GetActiveEditorFile(); };
  search.editorHost = [this]() -> editor::MemoControl* {
    editor::TeditorfileBase* d = GetActiveEditorFile();
    return d ? d->Control : nullptr;
  };
  search.searchBarMode = [this] {
    return shell::SearchBarMode(!ribbon_->isHidden(), menuScheme_ == shell::MenuScheme::ClassicMenus);
  };
  search.showSearchPage = [this] { ribbon_->SetCurrentPage(kSearchPage); };
  search.addFindResult = [this](const std::string& line, const std::string& file) { output_->AddResult(line, file); };
  search.action = [this](const char* name) { return Action(name); };
  search.history = &session_.searchHistory;
  search.postFocusDocument = [this](editor::TeditorfileBase* d) { WMFocusDocument(d, false); };
  if (shell::Hooks().ShowFindDialog) search.showFindDialog = [](const std::string& w) { shell::Hooks().ShowFindDialog(w); };
  search.recordButton = qobject_cast<QToolButton*>(ribbon_->Page(kMacroPage).widgetForAction(Action("RecordMacroAct")));
  if (search.recordButton) search.recordButton->setObjectName("RecordMarcoButt");
  search_ = new SearchCommands(std::move(search), ribbon_->Page(kSearchPage), this);
  if (shell::Hooks().CreateFindInFiles) shell::Hooks().CreateFindInFiles(FindInFilesHost());

  shell::ActionSet& a = actions_;
  a.SetHandler("ActionEditFind", [this] { search_->Find(); });
  a.SetHandler("EnterFindText", [this] { search_->EnterFindText(); });
  a.SetHandler("FindNextAtCursorAct", [this] { search_->FindNextAtCursor(); });
  a.SetHandler("RecordMacroAct", [this] { search_->Record(); });
  a.SetHandler("StopAct", [this] { search_->Stop(); });
  a.SetHandler("PlaybackAction", [this] { search_->Playback(); });
  a.SetHandler("LoadmacAct", [this] { search_->LoadMacro(); });
  a.SetHandler("SaveMacAct", [this] { search_->SaveMacro(); });
  if (!shell::Hooks().ShowEditorProperties) a.SetHandler("EditorProperties", [this] { EditorPropertiesExecute(); });
}

std::string Tfteskmain::WordAtCursor() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  return d && d->Control ? d->Control->GetWordAtCursor() : std::string();
}

// What the Find in Files dialog borrows: the results go to the Output
// window's find page, the history to the settings.
shell::FindHost Tfteskmain::FindInFilesHost() {
  shell::FindHost h;
  h.window = this;
  h.documents = &documents_;
  h.history = &session_.findHistory;
  h.addResult = [this](const std::string& line, const std::string& file) { output_->AddResult(line, file); };
  h.clearResults = [this] { output_->ClearResults(); };
  h.resultCount = [this] { return output_->ResultCount(); };
  h.showResults = [this] {
    output_->show();
    output_->raise();
    output_->SelectPage(1);
    output_->OpenSelectedResult();
  };
  h.findTextInEditor = [this](const std::string& t, bool matchCase, int direction) {
    return search_->FindTextInEditor(t, matchCase, direction);
  };
  h.findAllInEditor = [this](const std::string& t, bool matchCase, int direction) {
    search_->FindAllInEditor(t, matchCase, direction);
  };
  h.setDialogSearch = [this](int direction, bool ignoreCase) {
    search_->dialogDirection = direction;
    search_->dialogIgnoreCase = ignoreCase;
  };
  h.projectBase = [this] { return project_.ProjectName.empty() ? std::string() : project_.BasePath(); };
  h.includeDirs = [this] { return project_.IncludePath; };
  return h;
}

// The idle update of the search bar's history, the macro commands and the
// Compile button's unit pop-up (shown with more than one unit).
void Tfteskmain::UpdateSearchAndUnitActions() {
  search_->SyncHistory();
  search_->UpdateMacroActions([this](const char* name, bool on) { actions_.SetEnabled(shell::FindAction(name), on); });
  auto* compile =
      qobject_cast<QToolButton*>(ribbon_->Page(shell::kCompilePage).widgetForAction(Action("ActionCompile")));
  QMenu* units = navigator_->UnitMenu().actions().size() > 1 ? &navigator_->UnitMenu() : nullptr;
  if (compile && compile->menu() != units) {
    compile->setMenu(units);
    compile->setPopupMode(units ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  }
}

// Editor Properties: the dialog on the main editor, then its settings for
// the open-files options, the active line, the appearance, every floating
// window and every document; Cancel changes nothing.
void Tfteskmain::EditorPropertiesExecute() {
  const int recall = shell::FindAction("recallopenfilesaction"), order = shell::FindAction("ActionOrderOpenFiles");
  editor_qt::EditorPropertiesDialog dialog(kx::GetSettingsFileName(), this);
  dialog.MainEditor = editor_;
  dialog.MainStyler = styler_.get();
  dialog.Settings().RecallFiles = actions_.State(recall).checked;
  dialog.Settings().OrderOpenFiles = actions_.State(order).checked;
  dialog.SetToolbarStyle(uint8_t(session_.toolbarStyle));
  if (dialog.exec() != QDialog::Accepted) return;  // Cancel changes nothing
  const editor::EditorSettings& settings = dialog.Settings();
  actions_.SetChecked(recall, settings.RecallFiles);
  if (settings.OrderOpenFiles != actions_.State(order).checked) {
    actions_.SetChecked(order, settings.OrderOpenFiles);
    ApplyOpenFilesOrder();
  }
  ApplyAppearance(dialog.ToolbarStyle(), shell::MenuScheme(dialog.GetMenuStyle() == 1));
  documents_.SetBackupOnSave(dialog.GetBackupOnSave());
  ApplyEditorSettingsEverywhere(settings);
  UpdateActions();
}

void Tfteskmain::ApplyEditorSettingsEverywhere(const editor::EditorSettings& settings) {
  editor_qt::ApplyEditorSettings(settings, *editor_, *styler_);
  editor::MemoControl& c = editor_->Control();
  const bool indicator = c.ActiveLineSettings.ShowActiveLineIndicator;
  c.ActiveLineAtCursor = settings.ShowActiveLine && !(shell::DebuggerEnabled() && indicator);
  c.ActiveLineSettings.ShowActiveLine = settings.ShowActiveLine || indicator;
  for (int i = 0; i < editor_qt::EditorWindowCount(); ++i) {
    editor_qt::EditorWindow& window = *editor_qt::GetEditorWindow(i);
    editor_qt::ApplyEditorSettings(settings, window.Editor(), *styler_);
    window.Editor().Control().ActiveLineAtCursor = settings.ShowActiveLine;
    ApplyEditorWindowColours(window);
  }
  documents_.ApplySettingsToAll();
}

void Tfteskmain::WMFocusDocument(editor::TeditorfileBase* document, bool now) {
  if (!now) {
    QMetaObject::invokeMethod(
        this, [this, document] { WMFocusDocument(document, true); }, Qt::QueuedConnection);
    return;
  }
  for (int i = 0; i < documents_.Count(); ++i)
    if (documents_.GetItem(i) == document) editor::FocusEditorControl(*document);
}

void Tfteskmain::WMEditorPopup(editor::TeditorfileBase* document) {
  if (document) editorEvents_->EditorMenu().popup(QCursor::pos());
}

void Tfteskmain::AttachEditorWindowEvents(editor_qt::EditorWindow& window) {
  editorEvents_->AttachFloating(window.Editor(), [w = &window] { return w->GetActiveEditorFile(); });
}

}  // namespace shell_qt
