// The main window's editor handlers: the glue between the window's parts and
// the editor events.
#include <QCursor>
#include <QMenu>

#include "editor_events.h"
#include "floating_window.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "settings_dialogs.h"
#include "tesk_hooks.h"
#include "teskmain.h"

namespace shell_qt {

// Connects the editors to the window and spreads changed editor settings. The host's callbacks
// look things up when they are called, so they follow the navigator and active document of that
// moment. EditorPropertiesExecute passes accepted settings to the main editor, the floating
// windows and the documents, while the WM methods focus a document or open its menu.
void Tfteskmain::InstallEditorEvents() {
  EditorEvents::Host host;
  host.fileNumber = [this](const std::string& file) {
    return features_.Navigator ? features_.Navigator->FileNumber(file) : -1;
  };
  host.symbols = &FSymbolData;
  host.action = [this](const char* name) { return Action(name); };
  host.updateActions = [this] { UpdateActions(); };
  host.updateStatusBar = [this] { RefreshStatusTexts(); };
  host.clearActive = [this] { documents_.ClearActive(); };
  host.autoPositionBrace = [] {
    // The settings file is read at each call, so a changed option takes effect without a restart.
    editor::EditorSettings settings;
    settings.Load(plat::IniFile(kx::GetSettingsFileName()), 45);
    return settings.AutoPosCruely;
  };
  host.hintCanvas = this;
  editorEvents_ = new EditorEvents(std::move(host), this);
  editorEvents_->AttachMain(*editor_, [this] { return GetActiveEditorFile(); });

  actions_.SetHandler("EditorProperties", [this] { EditorPropertiesExecute(); });
  // Each read of the symbol data refills the C editor's completion words.
  FSymbolData.RegisterListener(this, true, [this](shell::TesymFileData& data, uint8_t) {
    styler_->AutoCompletion.clear();
    for (const shell::CompletionItem& item : data.GetCompletionList("", -1, -1, -1))
      styler_->AutoCompletion.push_back(item.text);
  });
}

std::string Tfteskmain::WordAtCursor() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  // Gives an empty word when no document is active or the document has no editor control.
  return d && d->Control ? d->Control->GetWordAtCursor() : std::string();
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
  // The tabs are put in order again only when the option really changed.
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
  // While debugging with the indicator on, the active line does not follow the cursor:
  // ShowActiveLine true gives true && !(true && true) = false. The next line still keeps the
  // active line shown.
  c.ActiveLineAtCursor = settings.ShowActiveLine && !(shell::DebuggerEnabled() && indicator);
  c.ActiveLineSettings.ShowActiveLine = settings.ShowActiveLine || indicator;
  for (int i = 0; i < editor_qt::EditorWindowCount(); ++i) {
    editor_qt::EditorWindow& window = *editor_qt::GetEditorWindow(i);
    editor_qt::ApplyEditorSettings(settings, window.Editor(), *styler_);
    // Floating windows follow the setting alone, without regard to the debugger.
    window.Editor().Control().ActiveLineAtCursor = settings.ShowActiveLine;
    ApplyEditorWindowColours(window);
  }
  documents_.ApplySettingsToAll();
}

void Tfteskmain::WMFocusDocument(editor::TeditorfileBase* document, bool now) {
  // The queued call runs from the event loop, after the current event has been handled.
  if (!now) {
    QMetaObject::invokeMethod(
        this, [this, document] { WMFocusDocument(document, true); }, Qt::QueuedConnection);
    return;
  }
  for (int i = 0; i < documents_.Count(); ++i) {
    // The document may have been closed before the queued call ran, so its pointer is only
    // compared with the open documents and used once it is found among them.
    if (documents_.GetItem(i) != document) continue;
    editor::FocusEditorControl(*document);
    // From a floating window (the Output window's list) the keys follow.
    if (document->Control == &editor_->Control() && !isActiveWindow()) activateWindow();
  }
}

void Tfteskmain::WMEditorPopup(editor::TeditorfileBase* document) {
  if (document) editorEvents_->EditorMenu().popup(QCursor::pos());
}

}  // namespace shell_qt
