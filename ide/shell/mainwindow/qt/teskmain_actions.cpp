// The main window's actions: QActions made from the catalogue, the menus
// and ribbon pages that show them, the shortcut dispatch, the idle update
// and the handlers that this window serves itself.
#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include <QToolButton>
#include "ani_icon.h"
#include "dock_forms.h"
#include "document_hooks.h"
#include "editor_events.h"
#include "kx_dirs.h"
#include "memo_control.h"
#include "memo_printer.h"
#include "memo_widget.h"
#include "platform/text.h"
#include "preview_printer.h"
#include "print_dialog.h"
#include "ribbon.h"
#include "settings_dialogs.h"
#include "tesk_hooks.h"
#include "teskhelp.h"
#include "teskmain.h"

namespace shell_qt {

namespace {

using shell::Capability;
using shell::DocTest;

// The help context of a control under a hint: its action's, else its own
// ("helpContext" property); 0 for none.
int HelpContextOf(const QWidget* control) {
  if (!control) return 0;
  if (const auto* button = qobject_cast<const QToolButton*>(control); button && button->defaultAction())
    if (const int i = shell::FindAction(button->defaultAction()->objectName().toStdString()); i >= 0)
      return shell::ActionHelpContext(shell::ActionCatalogue()[size_t(i)]);
  return control->property("helpContext").toInt();
}

// The active document's capabilities, asked of the editor's interfaces.
class EditorDocumentProbe : public shell::DocumentProbe {
 public:
  explicit EditorDocumentProbe(editor::TeditorfileBase* d) : d_(d) {}
  bool Offers(Capability c) override {
    switch (c) {
      case Capability::EditorSave: return Is<editor::IEditorSave>();
      case Capability::UndoRedo: return Is<editor::IUndoRedo>();
      case Capability::EditClipboard: return Is<editor::IEditClipboard>();
      case Capability::EditorSearch: return Is<editor::IEditorSearch>();
      case Capability::Bookmarks: return Is<editor::IBookmarks>();
      case Capability::Cursor: return Is<editor::ICursor>();
      case Capability::Selection:
      case Capability::Indent: return Is<editor::IIndent>();
      case Capability::FormatSource: return Is<editor::IFormatSource>();
      case Capability::ToggleComment: return Is<editor::IToggleComment>();
      case Capability::BraceMatch: return Is<editor::IBraceMatch>();
      case Capability::EncryptedSave: return Is<editor::IEncryptedSave>();
      case Capability::KeywordHelp: return Is<editor::IKeywordHelp>();
      case Capability::SpellCheck: return Is<editor::ISpellCheck>();
      case Capability::BreakpointMarks: return Is<editor::IBreakpointMarks>();
      case Capability::PrintDocument: return d_->PrintDocument() != nullptr;
      default: return false;
    }
  }
  bool Test(DocTest t) override {
    switch (t) {
      case DocTest::Modified: return d_->IsModified();
      case DocTest::CanUndo: return As<editor::IUndoRedo>()->CanUndo();
      case DocTest::CanRedo: return As<editor::IUndoRedo>()->CanRedo();
      case DocTest::CanCut: return As<editor::IEditClipboard>()->CanCut();
      case DocTest::CanCopy: return As<editor::IEditClipboard>()->CanCopy();
      case DocTest::CanPaste: return As<editor::IEditClipboard>()->CanPaste();
      case DocTest::AtBrace: return As<editor::IBraceMatch>()->IsAtBrace();
      case DocTest::FileNameAtCursor: return !As<editor::ICursor>()->GetFileNameAtCursor().empty();
      default: return true;
    }
  }
  bool IsBookmarkSet(int n) override { return As<editor::IBookmarks>()->IsBookmarkSet(n); }

 private:
  template <class I>
  bool Is() const {
    return dynamic_cast<I*>(d_) != nullptr;
  }
  template <class I>
  I* As() const {
    return dynamic_cast<I*>(d_);
  }
  editor::TeditorfileBase* d_;
};

// The pages of the ribbon and the actions each shows.
const std::vector<std::vector<const char*>>& RibbonContents() {
  static const std::vector<std::vector<const char*>> pages = {
      {"ActionFileNew", "ActionFileOpen", "ActionFileSave", "ActionFileSaveAll", "ActionFileClose", "ActionFilePrint",
       "ActionFilePrinterSetup", "ActionProjectPrintAll", "ActionProjectOpen", "ActionProjectClose", "wizardaction",
       "sxwizardaction", "ManualCreateAct", "ActionFileExit"},
      {"ActionEditUndo", "RedoAction", "ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditSelectAll",
       "ActionEditGotoLine", "ActionTabIndent", "ActionUnindentTab", "ToggleCommentsAction",
       "ActionEditformatSelection", "ActionFormatFile"},
      {"ActionEditFind", "ActionEditFindNext", "ActionEditReplace", "FindNextAtCursorAct", "ActionEditMatchBrace",
       "ActionProjectFindText", "FileInFileAct"},
      {"EditorProperties", "toolbarsaction", "recallopenfilesaction", "ActionOrderOpenFiles", "OptionsDebug",
       "OptionsInclude", "FileAssoAct", "MenuHide"},
      {"ActionCompile", "buildall", "BuildAllAct", "CleanAct", "SelectCompilerFromPart"},
      {"ActionViewList", "ActionViewMap", "ActionViewCallTree", "ActionViewStatistics", "ActionViewCOD", "erroraction",
       "projecttree", "ViewProjectFiles", "ViewProjectListAct", "ViewID", "DockMainWindowAct", "ActionViewFuses",
       "ActionViewInterrupts", "ActionViewDataSheet"},
      {"ActionToolsDeviceEditor", "ActionToolsDeviceSelector", "ActionToolsFileCompare", "ActionToolsNumericConverter",
       "ActionToolsDisassembler", "RudmarAction", "FlowChartAction", "BinaryFileToCAct", "ActionToolsExtractCalData",
       "InternetEmail"},
      {"ActionDbgEnable", "ActionDbgDisable", "ActionDbgReset", "ActionDbgRun", "ActionDbgHalt", "ActionDbgStep",
       "ActionDbgStepOver", "ActionDbgRunTo", "ActionDebugShowAll", "SaveDeskTopAction", "DeleteDesktop",
       "DebugDesktopAct"},
      {"SpellCheckQuoteAct", "SpellCheckCommentsAct", "RecordMacroAct", "StopAct", "PlaybackAction",
       "DataSheetViewAction", "GenDocumentationAct"},
      {"tool1", "tool2", "tool3"}};
  return pages;
}

// The classic menus: title and the categories they gather.
struct MenuDef {
  const char* title;
  std::vector<const char*> categories;
};
const std::vector<MenuDef>& ClassicMenuContents() {
  static const std::vector<MenuDef> menus = {{"&File", {"&File", "New file"}},
                                             {"&Edit", {"&Edit", "Spell Check", "Macro"}},
                                             {"&Search", {"Toggle &Bookmark", "&Goto Bookmark"}},
                                             {"&Project", {"&Project", "&New"}},
                                             {"&Options", {"&Options", ""}},
                                             {"&Compile", {"&Compile"}},
                                             {"&View", {"&View", "TabControl", "Toolbars"}},
                                             {"&Tools", {"&tools", "Tools"}},
                                             {"&Debug", {"&Debug", "Debug", "Debug &Windows"}},
                                             {"In&ternet", {"In&ternet"}},
                                             {"&Help", {"&Help"}}};
  return menus;
}

const char* ThemeIconOf(const std::string& name) {
  static const std::map<std::string, const char*> icons = {{"ActionFileNew", "document-new"},
                                                           {"ActionFileOpen", "document-open"},
                                                           {"ActionFileSave", "document-save"},
                                                           {"ActionFileSaveAll", "document-save-as"},
                                                           {"ActionFileClose", "window-close"},
                                                           {"ActionFilePrint", "document-print"},
                                                           {"ActionFileExit", "application-exit"},
                                                           {"ActionEditUndo", "edit-undo"},
                                                           {"RedoAction", "edit-redo"},
                                                           {"ActionEditCut", "edit-cut"},
                                                           {"ActionEditCopy", "edit-copy"},
                                                           {"ActionEditPaste", "edit-paste"},
                                                           {"ActionEditFind", "edit-find"},
                                                           {"ActionEditReplace", "edit-find-replace"},
                                                           {"ActionCompile", "system-run"},
                                                           {"AboutDemoAction", "help-about"},
                                                           {"ActionEditGotoLine", "go-jump"},
                                                           {"PlaybackAction", "media-playback-start"},
                                                           {"RecordMacroAct", "media-record"},
                                                           {"StopAct", "media-playback-stop"},
                                                           {"ActionHelpContents", "help-contents"}};
  const auto it = icons.find(name);
  return it == icons.end() ? "" : it->second;
}

QString MenuText(const std::vector<std::string>& keys, const std::string& caption) {
  QString text = QString::fromLatin1(caption.c_str());
  if (!keys.empty()) text += "\t" + QString::fromLatin1(keys.front().c_str());
  return text;
}

// A button's hint title: the caption, and its shortcut in parentheses.
QString HintTitle(const std::vector<std::string>& keys, const std::string& caption) {
  QString text = QString::fromLatin1(plat::ReplaceAll(caption, "&", "").c_str());
  if (!keys.empty()) text += "  (" + QString::fromLatin1(keys.front().c_str()) + ")";
  return text;
}

}  // namespace

QAction* Tfteskmain::Action(const char* name) const {
  const int i = shell::FindAction(name);
  return i < 0 ? nullptr : qactions_[size_t(i)];
}

void Tfteskmain::BuildActions() {
  for (int i = 0; i < actions_.Count(); ++i) {
    const shell::ActionDef& def = actions_.Def(i);
    auto* action = new QAction(this);
    action->setObjectName(def.name);
    action->setCheckable((def.flags & shell::kAutoCheck) || def.update == shell::Update::Bookmark ||
                         def.update == shell::Update::Navigator);
    action->setIcon(QIcon::fromTheme(ThemeIconOf(def.name)));
    connect(action, &QAction::triggered, this, [this, i] {
      actions_.Update(i, CurrentState());
      actions_.Execute(i);
      UpdateActions();
    });
    qactions_.push_back(action);
  }
  RebuildShortcuts();
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { UpdateActions(); });
}

// One window shortcut per key the actions carry; a key runs the first
// enabled action that carries it.
void Tfteskmain::RebuildShortcuts() {
  for (QShortcut* old : shortcuts_) delete old;
  shortcuts_.clear();
  std::vector<std::string> keys;
  for (int i = 0; i < actions_.Count(); ++i)
    keys.insert(keys.end(), actions_.Shortcuts(i).begin(), actions_.Shortcuts(i).end());
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const std::string& key : keys) {
    auto* shortcut = new QShortcut(QKeySequence::fromString(QString::fromLatin1(key.c_str())), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] {
      actions_.DispatchShortcut(key, CurrentState());
      UpdateActions();
    });
    shortcuts_.push_back(shortcut);
  }
}

void Tfteskmain::BuildRibbonPages() {
  const auto& pages = RibbonContents();
  for (size_t p = 0; p < pages.size(); ++p) {
    QToolBar& bar = ribbon_->Page(int(p));
    if (int(p) == shell::kCompilePage) bar.addWidget(compilerBox_);
    for (const char* name : pages[p]) bar.addAction(Action(name));
    if (int(p) == shell::kCompilePage) {
      debugFileButton_ = new QToolButton(&bar);
      debugFileButton_->setObjectName("ViewDebugFileButton");
      debugFileButton_->setToolButtonStyle(bar.toolButtonStyle());
      bar.addWidget(debugFileButton_);
    }
    if (int(p) == shell::kDebugPage) {
      desktopBox_ = new QComboBox(&bar);
      desktopBox_->setObjectName("DesktopList");
      desktopBox_->setMinimumWidth(140);
      bar.insertWidget(Action("SaveDeskTopAction"), desktopBox_);
      connect(desktopBox_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) LoadDesktop(desktopBox_->itemText(index).toStdString());
      });
    }
  }
  // The ribbon's Open Project button drops the recent projects down.
  if (auto* open = qobject_cast<QToolButton*>(ribbon_->Page(0).widgetForAction(Action("ActionProjectOpen")))) {
    open->setMenu(reopenMenu_);
    open->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

// Entering the Compile page: the debug file button views the debug file the
// project's formats make (COFF or COD).
void Tfteskmain::CompilePageEntered() {
  const shell::FileFormats formats = shell::ProjectFileFormats(project_.ProjectFile(), kx::GetSettingsFileName(),
                                                               GetSelectedCompiler() == shell::kQuistCompilerIndex);
  QAction* view = Action(formats.debug == shell::kDebugFileCoff ? "ActionViewCOFF" : "ActionViewCOD");
  // The button keeps its own caption: it is bound to the action, not its mirror.
  debugFileButton_->disconnect();
  for (const char* name : {"ActionViewCOFF", "ActionViewCOD"}) Action(name)->disconnect(debugFileButton_);
  debugFileButton_->setText("Debug &File");
  debugFileButton_->setToolTip(view->toolTip());
  debugFileButton_->setEnabled(view->isEnabled());
  connect(debugFileButton_, &QToolButton::clicked, view, &QAction::trigger);
  connect(view, &QAction::changed, debugFileButton_, [this, view] { debugFileButton_->setEnabled(view->isEnabled()); });
}

void Tfteskmain::BuildMenus() {
  for (const MenuDef& m : ClassicMenuContents()) {
    QMenu* menu = menus_->addMenu(m.title);
    for (const char* category : m.categories)
      for (int i = 0; i < actions_.Count(); ++i)
        if (actions_.Def(i).list == shell::ActionListId::Manager && std::string(actions_.Def(i).category) == category)
          menu->addAction(qactions_[size_t(i)]);
    if (std::string(m.title) == "&Help") helpMenu_ = menu;
    if (std::string(m.title) == "&Compile") AddCompilerMenuItems(*menu);
    if (std::string(m.title) == "&File") {
      fileReopenMenu_ = menu->addMenu("Reopen");
      fileReopenMenu_->setObjectName("Reopen");
    }
    if (std::string(m.title) == "&Project") {
      reopenMenu_ = menu->addMenu("Reopen");
      reopenMenu_->setObjectName("ProjectReopenMenu");
    }
    if (std::string(m.title) == "&View") {
      desktopMenu_ = menu->addMenu("Des&ktops");
      desktopMenu_->setObjectName("DesktopMenu");
    }
  }
  for (const char* name : {"SaveDeskTopAction", "DeleteDesktop", "DebugDesktopAct"})
    desktopMenu_->addAction(Action(name));
  desktopMenu_->addSeparator()->setObjectName("DesktopListTop");
}

// One radio item per compiler of the box, kept in step with it.
void Tfteskmain::AddCompilerMenuItems(QMenu& menu) {
  menu.addSeparator();
  auto* group = new QActionGroup(&menu);
  for (size_t i = 0; i < compilers_.size(); ++i) {
    QAction* item = menu.addAction(QString::fromLatin1(compilers_[i].caption.c_str()));
    item->setCheckable(true);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, i] { compilerBox_->setCurrentIndex(int(i)); });
    compilerItems_.push_back(item);
  }
  auto check = [this](int index) {
    if (index >= 0 && size_t(index) < compilerItems_.size()) compilerItems_[size_t(index)]->setChecked(true);
  };
  connect(compilerBox_, &QComboBox::currentIndexChanged, this, check);
  check(compilerBox_->currentIndex());
}

void Tfteskmain::InstallHandlers() {
  shell::ActionSet& a = actions_;
  a.SetHandler("ActionFileExit", [this] { close(); });
  a.SetHandler("MenuHide", [this] {
    ribbon_->State().SetCollapseOption(actions_.State(shell::FindAction("MenuHide")).checked);
    ribbon_->State().CollapseOptionExecuted();
    ribbon_->ApplyState();
  });
  for (const char* option : {"recallopenfilesaction", "iniuser", "ActionOrderOpenFiles", "separatelink"})
    a.SetHandler(option, [this, option] {
      const int i = shell::FindAction(option);
      if (!(actions_.Def(i).flags & shell::kAutoCheck)) actions_.SetChecked(i, !actions_.State(i).checked);
    });
  // Output: closes the window when it shows, else shows it.
  a.SetHandler("erroraction", [this] {
    if (IsDockFormShowing(*output_)) {
      output_->close();
    } else {
      ShowOutputWindow();
    }
  });
  actions_.SetEnabled(shell::FindAction("erroraction"), true);
  // The help icon's click: the Help menu at the centre of its lower edge.
  TAniIcon& helpIcon = ribbon_->HelpIcon();
  helpIcon.OnClick = [this, &helpIcon] {
    helpMenu_->popup(helpIcon.mapToGlobal(QPoint(helpIcon.width() / 2, helpIcon.height())));
  };
  a.SetHandler("Show_HELP_MENU", helpIcon.OnClick);

  // Document commands through the active document's interfaces.
  auto doc = [this] { return GetActiveEditorFile(); };
  a.SetHandler("ActionEditUndo", OnDocument<editor::IUndoRedo>([](auto& i) { i.Undo(); }));
  a.SetHandler("RedoAction", OnDocument<editor::IUndoRedo>([](auto& i) { i.Redo(); }));
  a.SetHandler("ActionEditCut", OnDocument<editor::IEditClipboard>([](auto& i) { i.Cut(); }));
  a.SetHandler("ActionEditCopy", OnDocument<editor::IEditClipboard>([](auto& i) { i.Copy(); }));
  a.SetHandler("ActionEditPaste", OnDocument<editor::IEditClipboard>([](auto& i) { i.Paste(); }));
  a.SetHandler("ActionEditSelectAll", OnDocument<editor::IIndent>([](auto& i) { i.SelectAll(); }));
  a.SetHandler("ActionEditFindNext", OnDocument<editor::IEditorSearch>([](auto& i) { i.FindNext(); }));
  a.SetHandler("ActionEditReplace", OnDocument<editor::IEditorSearch>([](auto& i) { i.ShowReplaceDialog(); }));
  a.SetHandler("ActionEditFind", OnDocument<editor::IEditorSearch>([](auto& i) { i.ShowFindDialog(); }));
  a.SetHandler("EnterFindText", [this] { Action("ActionEditFind")->trigger(); });
  a.SetHandler("ActionEditGotoLine", OnDocument<editor::ICursor>([this](auto& i) {
                 editor_qt::GotoLineDialog dialog(this);
                 dialog.SelectLineText();
                 if (dialog.exec() == QDialog::Accepted) i.GotoLine(dialog.GetLineNumber());
               }));
  a.SetHandler("ActionEditMatchBrace", OnDocument<editor::IBraceMatch>([](auto& i) { i.MatchBrace(false); }));
  a.SetHandler("ActionEditMatchBraceExt", OnDocument<editor::IBraceMatch>([](auto& i) { i.MatchBrace(true); }));
  a.SetHandler("ActionTabIndent", OnDocument<editor::IIndent>([](auto& i) { i.IndentSelection(); }));
  a.SetHandler("ActionUnindentTab", OnDocument<editor::IIndent>([](auto& i) { i.UnindentSelection(); }));
  a.SetHandler("ToggleCommentsAction", OnDocument<editor::IToggleComment>([](auto& i) { i.ToggleComment(); }));
  a.SetHandler("ActionEditformatSelection", OnDocument<editor::IFormatSource>([](auto& i) { i.FormatSource(); }));
  // "Format Old": the formatter on the lines the editor control shows.
  a.SetHandler("ActionFormatFile", [this] {
    editor::TeditorfileBase* d = GetActiveEditorFile();
    if (!d || !d->Control || !editor::Hooks().OpenFormatter) return;
    editor::MemoControl& m = *d->Control;
    const bool selected = m.HasSelection();
    editor::Hooks().OpenFormatter(m.TabSize(), selected ? std::min(m.SelStart().y, m.SelEnd().y) : -1,
                                  selected ? std::max(m.SelStart().y, m.SelEnd().y) : -1, m.ActiveLines());
  });
  a.SetHandler("SpellCheckQuoteAct", OnDocument<editor::ISpellCheck>([](auto& i) { i.SpellCheckStrings(); }));
  a.SetHandler("SpellCheckCommentsAct", OnDocument<editor::ISpellCheck>([](auto& i) { i.SpellCheckComments(); }));
  for (int i = 0; i < actions_.Count(); ++i) {
    if (actions_.Def(i).update != shell::Update::Bookmark) continue;
    const int n = actions_.Def(i).tag;
    const bool toggle = std::string(actions_.Def(i).category) == "Toggle &Bookmark";
    actions_.SetHandler(actions_.Def(i).name, OnDocument<editor::IBookmarks>([n, toggle](auto& b) {
                          toggle ? b.ToggleBookmark(n) : b.GotoBookmark(n);
                        }));
  }
  a.SetHandler("ActionFilePrint", [this, doc] {
    editor::TeditorfileBase* d = doc();
    editor::IPrintDocument* printer = d ? d->PrintDocument() : nullptr;
    if (!printer) return;
    editor::TPrintFileOptions options;
    const editor::PrintDialogResult how = editor_qt::ExecutePrintDialog(options, d->HasSelection(), true, {}, this);
    if (how != editor::pdCancel) printer->Print(options, how == editor::pdPreview);
  });
  a.SetHandler("ActionFilePrinterSetup", [this] { editor_qt::ShowPrinterSetup(this); });
  a.SetHandler("ActionEditNextWindow", [this] { fileTabs_->setCurrentIndex(fileTabs_->currentIndex() + 1); });
  a.SetHandler("ActionEditPrevWindow", [this] { fileTabs_->setCurrentIndex(fileTabs_->currentIndex() - 1); });

  // Help.
  a.SetHandler("ActionHelpContents", [] { kx::ShowHelpContents(false); });
  a.SetHandler("ActionHelpIndex", [] { kx::ShowHelpIndex(); });
  a.SetHandler("HelpEditor", [] { kx::ShowHelpTopic("Editor_Keys", true); });
  a.SetHandler("HelpData", [] { kx::ShowHelpTopic("Basic_Types", false); });
  a.SetHandler("Helpopt", [] { kx::ShowHelpTopic("Operators", false); });
  a.SetHandler("HelpStatement", [] { kx::ShowHelpTopic("Statements", false); });
  a.SetHandler("HelpFunction", [this] {
    GetSelectedCompiler() == 5 ? kx::ShowHelpKeyword("BIFJASK", false)
                               : kx::ShowHelpTopic("BuiltInFunctions_Directory", false);
  });
  a.SetHandler("HelpPreprocessor", [this] {
    GetSelectedCompiler() == 5 ? kx::ShowHelpKeyword("PPJASK", false) : kx::ShowHelpTopic("PreProcessor", false);
  });
  a.SetHandler("HelpKeyword", [this, doc] {
    if (const int context = HelpContextOf(editorEvents_->OtherControlHint())) {
      kx::ShowMessageHelp(uint32_t(context));
      return;
    }
    if (QApplication::focusWidget() == &output_->ErrorList())
      if (const auto number = output_->SelectedErrorNumber()) {
        kx::ShowMessageHelp(uint32_t(*number + 1000));
        return;
      }
    auto* help = dynamic_cast<editor::IKeywordHelp*>(doc());
    if (!help || !help->ShowHelpForWordAtCursor()) kx::ShowHelpIndex();
  });
  // The word's own topic, else the keyword index of the compiler's help.
  a.SetHandler("HelpOnkeywordAct", [this] {
    const std::string word = editor_->Control().GetWordAtCursor();
    if (!word.empty() && !kx::ShowHelpTopic(word, false)) kx::ShowHelpKeyword(word, false);
  });
  a.SetHandler("ActionDbgHelp", [] {
    kx::ShowHelpContents(true);
    kx::ShowHelpTopic("Debugger_Overview", true);
  });
  a.SetHandler("TESKAction", [this] {
    if (!ribbon_->isHidden()) ribbon_->SetCurrentPage(shell::kDebugPage);
    if (actions_.State(shell::FindAction("ActionDbgEnable")).enabled)
      actions_.Execute(shell::FindAction("ActionDbgEnable"));
  });
}

shell::ShellState Tfteskmain::CurrentState() {
  shell::ShellState s;
  editor::TeditorfileBase* d = GetActiveEditorFile();
  probe_ = d ? std::make_unique<EditorDocumentProbe>(d) : nullptr;
  s.document = probe_.get();
  if (d) s.wordAtCursor = editor_->Control().GetWordAtCursor();
  s.tabIndex = fileTabs_->currentIndex();
  s.tabCount = fileTabs_->count();
  s.documentInMainTabs = d != nullptr;
  s.mainEditorCanPaste = editor_->Control().CanPaste();
  s.debuggerEnabled = shell::DebuggerEnabled();
  s.registersPic24 = shell::Hooks().RegistersPic24 && shell::Hooks().RegistersPic24();
  s.selectedCompiler = GetSelectedCompiler();
  s.deviceEditorFound = hasDeviceEditor_;
  s.toolAssigned = shell::ToolDialogs().IsUserToolAssigned;
  if (const auto& entryOf = shell::ToolDialogs().UserToolMenuEntryOf)
    s.toolCaption = [&entryOf](int slot) { return entryOf(slot).caption; };
  s.projectOpen = project_.IsOpen();
  const int page = navigator_->ShownPage();
  s.navigatorShown[0] = page == Tftesknavigate::kIdentifiersPage;
  s.navigatorShown[1] = page == Tftesknavigate::kProjectsPage;
  s.navigatorShown[2] = page == Tftesknavigate::kFilesPage;
  s.compiling = features_.Compiling && features_.Compiling();
  return s;
}

void Tfteskmain::UpdateActions() {
  if (closed_) return;
  RefreshStatusTexts();
  const bool compiling = features_.Compiling && features_.Compiling();
  const bool canBuild = !compiling && !(features_.BuildingAll && features_.BuildingAll()) && documents_.Count() > 0;
  actions_.SetEnabled(shell::FindAction("buildall"), canBuild);
  actions_.SetEnabled(shell::FindAction("BuildAllAct"), canBuild);
  actions_.SetEnabled(shell::FindAction("CleanAct"), project_.IsOpen() && !compiling);
  UpdateSearchAndUnitActions();
  actions_.UpdateAll(CurrentState());
  SyncOutputAction();
  for (int i = 0; i < actions_.Count(); ++i) {
    const shell::ActionState& s = actions_.State(i);
    QAction* q = qactions_[size_t(i)];
    const QString text = MenuText(actions_.Shortcuts(i), s.caption);
    if (q->text() != text) {
      q->setText(text);
      q->setIconText(QString::fromLatin1(plat::ReplaceAll(s.caption, "&", "").c_str()));
      q->setToolTip(HintTitle(actions_.Shortcuts(i), s.caption));
    }
    if (q->isEnabled() != s.enabled) q->setEnabled(s.enabled);
    if (q->isVisible() != s.visible) q->setVisible(s.visible);
    if (q->isCheckable() && q->isChecked() != s.checked) q->setChecked(s.checked);
    if (actions_.Def(i).update == shell::Update::UserTool && s.visible) ShowUserToolEntry(q, actions_.Def(i).tag);
  }
}

// A user tool's hint and its program's icon, the icon looked up again only
// when the tool's command changed.
void Tfteskmain::ShowUserToolEntry(QAction* q, int slot) {
  const shell::UserToolMenuEntry e = shell::ToolDialogs().UserToolMenuEntryOf(slot);
  q->setToolTip(QString::fromStdString(e.hint));
  q->setStatusTip(QString::fromStdString(e.hint));
  const QString command = QString::fromStdString(e.command);
  if (q->data().toString() == command) return;
  q->setData(command);
  const int icon = icons_.AddProgramIcon(e.command);
  q->setIcon(icon >= 0 ? icons_.Small()[size_t(icon)] : QIcon());
}

void Tfteskmain::ApplyAppearance(int styleCode, shell::MenuScheme scheme) {
  session_.toolbarStyle = styleCode;
  menuScheme_ = scheme;
  const bool classic = scheme == shell::MenuScheme::ClassicMenus;
  menus_->setVisible(classic);
  ribbon_->setVisible(!classic);
  actions_.SetEnabled(shell::FindAction("ShowFileAct"), !classic);
  ApplyStyleColours(shell::ColoursFor(styleCode));
}

// The style's colour pair on the ribbon's tool bars, the status bar, the
// editor's gutter, the tool panels' tabs and the File pop-up.
void Tfteskmain::ApplyStyleColours(const shell::StyleColours& c) {
  const QColor light{QRgb(c.colour)}, dark{QRgb(c.colourTo)}, text{QRgb(c.text)};
  const QString gradient =
      QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(light.name(), dark.name());
  // A disabled command's text half way between the text and the background.
  const QColor disabled((text.red() + light.red()) / 2, (text.green() + light.green()) / 2,
                        (text.blue() + light.blue()) / 2);
  ribbon_->setStyleSheet(QString("QToolBar { background: %1; border: none; } QToolBar QToolButton { color: %2; } "
                                 "QToolBar QToolButton:disabled { color: %3; }")
                             .arg(gradient, text.name(), disabled.name()));
  statusBar()->setStyleSheet(QString("QStatusBar { background: %1; }").arg(gradient));
  const QString tabs = QString("QTabBar::tab:selected { background: %1; } QTabBar::tab:!selected { background: %2; }")
                           .arg(light.name(), dark.lighter(115).name());
  for (QDockWidget* dock : std::initializer_list<QDockWidget*>{navigator_, output_}) dock->setStyleSheet(tabs);
  editor::TAdvGutter& gutter = editor_->Control().Gutter;
  gutter.GutterColor = shell::EditorColour(c.colourTo);
  gutter.GutterColorTo = shell::EditorColour(c.colour);
  editor_->viewport()->update();
  if (features_.ColourFilePopUp) features_.ColourFilePopUp(light, dark.darker(130));
}

bool Tfteskmain::eventFilter(QObject* watched, QEvent* event) {
  if (HandleTabDrop(watched, event)) return true;
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
    layout_->NoteMouse(watched, *static_cast<QMouseEvent*>(event));
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && event->type() == QEvent::KeyRelease) escapeDown_ = false;
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) NoteCapsLockKey(watched, *key);
    if (event->type() == QEvent::KeyPress && HandleKeyUp(key)) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Panel 3 follows the caps lock state the typed keys show.
void Tfteskmain::NoteCapsLockKey(QObject* receiver, const QKeyEvent& key) {
  // The filter sees a key once for each widget it propagates through, from
  // the focus towards the window: only its first receiver counts.
  auto* widget = qobject_cast<QWidget*>(receiver);
  const bool propagated = &key == lastKey_.first && widget && lastKey_.second && widget != lastKey_.second &&
                          widget->isAncestorOf(lastKey_.second);
  lastKey_ = {&key, widget};
  if (propagated) return;
  const bool before = capsLock_;
  shell::NoteCapsLock(capsLock_, key.key() == Qt::Key_CapsLock, key.text().toStdString(),
                      key.modifiers() & Qt::ShiftModifier);
  if (capsLock_ != before) statusPanels_[3]->setText(shell::CapsLockText(capsLock_));
}

// The application's key filter: Escape closes the Output window, Ctrl+Tab
// goes to the next file tab.
bool Tfteskmain::HandleKeyUp(QKeyEvent* key) {
  if (key->key() == Qt::Key_Insert) RefreshStatusTexts();
  if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && !escapeDown_) {
    escapeDown_ = true;
    const bool ribbonFocused = ribbon_->isAncestorOf(QApplication::focusWidget());
    if (QApplication::activeModalWidget() || QApplication::activeWindow() != this) return false;
    if (output_->isVisible() && !output_->isFloating() && !ribbonFocused) {
      output_->close();
      return true;
    }
    return false;
  }
  if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) && QApplication::activeWindow() == this) {
    auto* indent = dynamic_cast<editor::IIndent*>(GetActiveEditorFile());
    if (!indent || indent->HasSelection() || fileTabs_->count() == 0) return false;
    fileTabs_->setCurrentIndex((fileTabs_->currentIndex() + 1) % fileTabs_->count());
    return true;
  }
  return false;
}

}  // namespace shell_qt
