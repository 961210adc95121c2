// The main window's actions: QActions made from the catalogue, the menus
// and ribbon pages that show them, the shortcut dispatch, the idle update
// and the handlers that this window serves itself.
#include <algorithm>

#include <QAbstractEventDispatcher>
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

#include "dock_forms.h"
#include "document_hooks.h"
#include "document_probe.h"
#include "memo_control.h"
#include "memo_printer.h"
#include "memo_widget.h"
#include "platform/text.h"
#include "preview_printer.h"
#include "print_dialog.h"
#include "ribbon.h"
#include "settings_dialogs.h"
#include "tesk_hooks.h"
#include "tesk_ribbon.h"
#include "teskmain.h"

namespace shell_qt {

namespace {

// Keeps one QAction for each entry of the action set, at the same index in qactions_, and serves
// the menus, keys and colours around them. BuildActions has to run before the ribbon pages and
// classic menus, which take their actions from that list. A triggered action refreshes its state
// from CurrentState, runs its handler and then calls UpdateActions; a shortcut goes through
// DispatchShortcut between two such updates. UpdateActions also runs whenever the event loop is
// about to wait, and copies the set's captions and states to the QActions. The event filter sees
// tab drops, mouse buttons and keys before the widgets do.
QString MenuText(const std::vector<std::string>& keys, const std::string& caption) {
  QString text = QString::fromLatin1(caption.c_str());
  if (!keys.empty()) text += "\t" + QString::fromLatin1(keys.front().c_str());
  return text;
}

// A button's hint title: the caption, and its shortcut in parentheses.
QString HintTitle(const std::vector<std::string>& keys, const std::string& caption) {
  // The ampersands only mark menu mnemonics, so they go: "&Find" with Ctrl+F becomes "Find
  // (Ctrl+F)". Only the first key of an action is shown.
  QString text = QString::fromLatin1(plat::ReplaceAll(caption, "&", "").c_str());
  if (!keys.empty()) text += "  (" + QString::fromLatin1(keys.front().c_str()) + ")";
  return text;
}

}  // namespace

// Looks the name up in the catalogue, whose index is also the index into qactions_; an unknown
// name gives null.
QAction* Tfteskmain::Action(const char* name) const {
  const int i = shell::FindAction(name);
  return i < 0 ? nullptr : qactions_[size_t(i)];
}

void Tfteskmain::BuildActions() {
  for (int i = 0; i < actions_.Count(); ++i) {
    const shell::ActionDef& def = actions_.Def(i);
    auto* action = new QAction(this);
    action->setObjectName(def.name);
    // Bookmark and Navigator commands carry a check mark too, although they need not have the
    // auto-check flag. UpdateActions copies the checked state only to checkable actions, so they
    // must be made checkable here.
    action->setCheckable((def.flags & shell::kAutoCheck) || def.update == shell::Update::Bookmark ||
                         def.update == shell::Update::Navigator);
    action->setIcon(QIcon::fromTheme(shell::ThemeIconOf(def.name)));
    // The state is worked out afresh before the handler runs, because the last idle update may be
    // older than the click. The second update shows what the handler changed. The index is
    // captured by value, as the loop variable moves on.
    connect(action, &QAction::triggered, this, [this, i] {
      actions_.Update(i, CurrentState());
      actions_.Execute(i);
      UpdateActions();
    });
    // The order of these appends is what keeps qactions_[i] paired with entry i of the action set.
    qactions_.push_back(action);
  }
  RebuildShortcuts();
  // aboutToBlock comes each time the event loop has run out of work, so the states follow the
  // document and cursor without every part having to report its changes.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { UpdateActions(); });
}

// One window shortcut per key the actions carry; a key runs the first
// enabled action that carries it.
void Tfteskmain::RebuildShortcuts() {
  // The old shortcuts have to go first: two QShortcuts with the same key in one window are
  // ambiguous to Qt, which then does not emit activated.
  for (QShortcut* old : shortcuts_) delete old;
  shortcuts_.clear();
  std::vector<std::string> keys;
  for (int i = 0; i < actions_.Count(); ++i)
    keys.insert(keys.end(), actions_.Shortcuts(i).begin(), actions_.Shortcuts(i).end());
  // unique removes only neighbours, hence the sort. If two actions carry Ctrl+F, a single
  // QShortcut is made for it and DispatchShortcut chooses between the actions.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const std::string& key : keys) {
    auto* shortcut = new QShortcut(QKeySequence::fromString(QString::fromLatin1(key.c_str())), this);
    shortcut->setContext(Qt::WindowShortcut);
    // The key is copied into the handler, since the list it comes from ends with this method.
    connect(shortcut, &QShortcut::activated, this, [this, key] {
      // A key pressed before the window went idle meets the current state
      // (a project just opened enables Compile).
      UpdateActions();
      actions_.DispatchShortcut(key, CurrentState());
      UpdateActions();
    });
    shortcuts_.push_back(shortcut);
  }
}

void Tfteskmain::BuildRibbonPages() {
  const auto& pages = shell::RibbonContents();
  for (size_t p = 0; p < pages.size(); ++p) {
    QToolBar& bar = ribbon_->Page(int(p));
    // The compiler list goes in before the page's actions, so it stands first on its tool bar.
    if (int(p) == shell::kCompilePage) bar.addWidget(compilerBox_);
    for (const char* name : pages[p]) bar.addAction(Action(name));
    if (int(p) == shell::kDebugPage) {
      desktopBox_ = new QComboBox(&bar);
      desktopBox_->setObjectName("DesktopList");
      desktopBox_->setMinimumWidth(140);
      // insertWidget places the list in front of the save command, which the loop above must
      // already have put on the bar.
      bar.insertWidget(Action("SaveDeskTopAction"), desktopBox_);
      // activated comes only from a choice by the user, so code that fills the list or selects an
      // entry does not load a desktop.
      connect(desktopBox_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) LoadDesktop(desktopBox_->itemText(index).toStdString());
      });
    }
  }
}

// Finds a top-level menu by its exact title, mnemonic included: "&View" matches where "View" does
// not. Null when there is no such menu.
QMenu* Tfteskmain::MenuPlace(const std::string& title) const {
  for (QAction* menu : menus_->actions())
    if (menu->menu() && menu->text().toStdString() == title) return menu->menu();
  return nullptr;
}

void Tfteskmain::BuildMenus() {
  for (const shell::MenuDef& m : shell::ClassicMenuContents()) {
    QMenu* menu = menus_->addMenu(m.title);
    // A menu follows the order of its categories, and within a category the order of the
    // catalogue. Only actions of the Manager list are taken.
    for (const char* category : m.categories)
      for (int i = 0; i < actions_.Count(); ++i)
        if (actions_.Def(i).list == shell::ActionListId::Manager && std::string(actions_.Def(i).category) == category)
          menu->addAction(qactions_[size_t(i)]);
    // The Desktops submenu comes after the View menu's own actions. The lines after the loop use
    // desktopMenu_, so the catalogue must hold a menu with exactly this title.
    if (std::string(m.title) == "&View") {
      desktopMenu_ = menu->addMenu("Des&ktops");
      desktopMenu_->setObjectName("DesktopMenu");
    }
  }
  for (const char* name : {"SaveDeskTopAction", "DeleteDesktop", "DebugDesktopAct"})
    desktopMenu_->addAction(Action(name));
  desktopMenu_->addSeparator()->setObjectName("DesktopListTop");
}

void Tfteskmain::InstallHandlers() {
  shell::ActionSet& a = actions_;
  a.SetHandler("ActionFileExit", [this] { close(); });
  a.SetHandler("MenuHide", [this] {
    // The new check mark is read from the action set rather than from the QAction, and ApplyState
    // then carries the changed state to the ribbon.
    ribbon_->State().SetCollapseOption(actions_.State(shell::FindAction("MenuHide")).checked);
    ribbon_->State().CollapseOptionExecuted();
    ribbon_->ApplyState();
  });
  for (const char* option : {"recallopenfilesaction", "iniuser", "ActionOrderOpenFiles", "separatelink"})
    a.SetHandler(option, [this, option] {
      // Only an option without the auto-check flag is flipped here; one with the flag is left as
      // it is. Capturing the bare name pointer is enough, because string literals last as long as
      // the program.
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

  // Document commands through the active document's interfaces.
  a.SetHandler("ActionEditUndo", OnDocument<editor::IUndoRedo>([](auto& i) { i.Undo(); }));
  a.SetHandler("RedoAction", OnDocument<editor::IUndoRedo>([](auto& i) { i.Redo(); }));
  a.SetHandler("ActionEditCut", OnDocument<editor::IEditClipboard>([](auto& i) { i.Cut(); }));
  a.SetHandler("ActionEditCopy", OnDocument<editor::IEditClipboard>([](auto& i) { i.Copy(); }));
  a.SetHandler("ActionEditPaste", OnDocument<editor::IEditClipboard>([](auto& i) { i.Paste(); }));
  a.SetHandler("ActionEditSelectAll", OnDocument<editor::IIndent>([](auto& i) { i.SelectAll(); }));
  a.SetHandler("ActionEditFindNext", OnDocument<editor::IEditorSearch>([](auto& i) { i.FindNext(); }));
  a.SetHandler("ActionEditReplace", OnDocument<editor::IEditorSearch>([](auto& i) { i.ShowReplaceDialog(); }));
  a.SetHandler("ActionEditFind", OnDocument<editor::IEditorSearch>([](auto& i) { i.ShowFindDialog(); }));
  // Goes through the Find action's trigger, so it gets the same state refresh before and after as
  // a click on Find.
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
  a.SetHandler("SpellCheckQuoteAct", OnDocument<editor::ISpellCheck>([](auto& i) { i.SpellCheckStrings(); }));
  a.SetHandler("SpellCheckCommentsAct", OnDocument<editor::ISpellCheck>([](auto& i) { i.SpellCheckComments(); }));
  // The bookmark commands share one handler: the tag is the bookmark number and the category
  // chooses the operation. Tag 3 under "Toggle &Bookmark" calls ToggleBookmark(3), and under
  // another category GotoBookmark(3).
  for (int i = 0; i < actions_.Count(); ++i) {
    if (actions_.Def(i).update != shell::Update::Bookmark) continue;
    const int n = actions_.Def(i).tag;
    const bool toggle = std::string(actions_.Def(i).category) == "Toggle &Bookmark";
    actions_.SetHandler(actions_.Def(i).name, OnDocument<editor::IBookmarks>([n, toggle](auto& b) {
                          toggle ? b.ToggleBookmark(n) : b.GotoBookmark(n);
                        }));
  }
  a.SetHandler("ActionFilePrint", [this] {
    // A printer interface exists only when there is a document, so the one test for a null printer
    // also covers d, which is used below it.
    editor::TeditorfileBase* d = GetActiveEditorFile();
    editor::IPrintDocument* printer = d ? d->PrintDocument() : nullptr;
    if (!printer) return;
    editor::TPrintFileOptions options;
    const editor::PrintDialogResult how = editor_qt::ExecutePrintDialog(options, d->HasSelection(), true, {}, this);
    // The preview answer takes the same path as printing, with the second argument true.
    if (how != editor::pdCancel) printer->Print(options, how == editor::pdPreview);
  });
  a.SetHandler("ActionFilePrinterSetup", [this] { editor_qt::ShowPrinterSetup(this); });
  // QTabBar ignores an index outside its range, so this command and the previous-window one stop
  // at the last and first tab, whereas Ctrl+Tab wraps round.
  a.SetHandler("ActionEditNextWindow", [this] { fileTabs_->setCurrentIndex(fileTabs_->currentIndex() + 1); });
  a.SetHandler("ActionEditPrevWindow", [this] { fileTabs_->setCurrentIndex(fileTabs_->currentIndex() - 1); });

  a.SetHandler("TESKAction", [this] {
    // With the classic menus the ribbon is hidden and its page stays as it was. The debugger
    // command runs only while the action set has it enabled.
    if (!ribbon_->isHidden()) ribbon_->SetCurrentPage(shell::kDebugPage);
    if (actions_.State(shell::FindAction("ActionDbgEnable")).enabled)
      actions_.Execute(shell::FindAction("ActionDbgEnable"));
  });
}

// Collects what the action rules look at into one snapshot. The snapshot points to probe_, which
// the window owns and the next call replaces, so use a ShellState at once and do not keep it.
shell::ShellState Tfteskmain::CurrentState() {
  shell::ShellState s;
  editor::TeditorfileBase* d = GetActiveEditorFile();
  probe_ = d ? std::make_unique<EditorDocumentProbe>(d) : nullptr;
  s.document = probe_.get();
  if (d) s.wordAtCursor = editor_->Control().GetWordAtCursor();
  // The index is -1 when there are no tabs.
  s.tabIndex = fileTabs_->currentIndex();
  s.tabCount = fileTabs_->count();
  s.documentInMainTabs = d != nullptr;
  s.mainEditorCanPaste = editor_->Control().CanPaste();
  s.debuggerEnabled = shell::DebuggerEnabled();
  // The hook may be unset; it is tested before the call, and the answer is then false.
  s.registersPic24 = shell::Hooks().RegistersPic24 && shell::Hooks().RegistersPic24();
  s.selectedCompiler = GetSelectedCompiler();
  s.deviceEditorFound = hasDeviceEditor_;
  s.toolAssigned = shell::ToolDialogs().IsUserToolAssigned;
  if (const auto& entryOf = shell::ToolDialogs().UserToolMenuEntryOf)
    s.toolCaption = [&entryOf](int slot) { return entryOf(slot).caption; };
  s.projectOpen = project_.IsOpen();
  // Without a navigator the page is -1.
  const int page = features_.Navigator ? features_.Navigator->ShownPage() : -1;
  s.navigatorShown[0] = page == shell::NavigatorView::kIdentifiersPage;
  s.navigatorShown[1] = page == shell::NavigatorView::kProjectsPage;
  s.navigatorShown[2] = page == shell::NavigatorView::kFilesPage;
  s.compiling = features_.Compiling && features_.Compiling();
  return s;
}

void Tfteskmain::UpdateActions() {
  // The event loop can still go idle after the window has closed, and nothing should be updated
  // then.
  if (closed_) return;
  RefreshStatusTexts();
  // These run before the snapshot is taken, so whatever they change counts in this same pass.
  for (const auto& update : features_.IdleUpdates) update();
  actions_.UpdateAll(CurrentState());
  // Comes after UpdateAll and before the copying loop, so the Output check mark that reaches the
  // QAction is the one taken from the window itself.
  SyncOutputAction();
  for (int i = 0; i < actions_.Count(); ++i) {
    const shell::ActionState& s = actions_.State(i);
    QAction* q = qactions_[size_t(i)];
    const QString text = MenuText(actions_.Shortcuts(i), s.caption);
    // Each property is compared before it is set. This runs at every idle moment, and needless
    // changes would make the menus and tool bars redraw and give the event loop new work.
    if (q->text() != text) {
      q->setText(text);
      // The icon text is what tool buttons show, so it has neither the mnemonic mark nor the tab
      // and key that the menu text carries.
      q->setIconText(QString::fromLatin1(plat::ReplaceAll(s.caption, "&", "").c_str()));
      q->setToolTip(HintTitle(actions_.Shortcuts(i), s.caption));
    }
    if (q->isEnabled() != s.enabled) q->setEnabled(s.enabled);
    if (q->isVisible() != s.visible) q->setVisible(s.visible);
    // setChecked emits toggled but not triggered, so copying the state does not run the command.
    if (q->isCheckable() && q->isChecked() != s.checked) q->setChecked(s.checked);
    // Must follow the caption step, which sets an ordinary hint that the tool's own hint then
    // replaces.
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
  // The action's data holds the command whose icon was last looked up, so an unchanged command
  // ends here and AddProgramIcon is not called at every idle pass.
  if (q->data().toString() == command) return;
  q->setData(command);
  const int icon = icons_.AddProgramIcon(e.command);
  // A negative index means no icon was found, and the empty QIcon then clears the former tool's
  // picture.
  q->setIcon(icon >= 0 ? icons_.Small()[size_t(icon)] : QIcon());
}

// Shows either the classic menus or the ribbon, never both. The style code and scheme are stored,
// so InitDesktops can apply them again after the start's desktop has loaded.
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
  // The colours are read as 0xRRGGBB: 0x336699 has red 0x33, green 0x66 and blue 0x99.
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
  // lighter(115) makes the unselected tabs 15 percent brighter than the dark colour.
  const QString tabs = QString("QTabBar::tab:selected { background: %1; } QTabBar::tab:!selected { background: %2; }")
                           .arg(light.name(), dark.lighter(115).name());
  output_->setStyleSheet(tabs);
  for (QDockWidget* panel : toolPanels_) panel->setStyleSheet(tabs);
  editor::TAdvGutter& gutter = editor_->Control().Gutter;
  // The pair is swapped for the gutter: it starts from the dark end, where the bars start from the
  // light one.
  gutter.GutterColor = shell::EditorColour(c.colourTo);
  gutter.GutterColorTo = shell::EditorColour(c.colour);
  editor_->viewport()->update();
  if (features_.ColourFilePopUp) features_.ColourFilePopUp(light, dark.darker(130));
}

// Returning true keeps the event from its widget. Only a tab drop or a key that HandleKeyUp takes
// does so; mouse buttons and caps lock are just noted and the event goes on.
bool Tfteskmain::eventFilter(QObject* watched, QEvent* event) {
  if (HandleTabDrop(watched, event)) return true;
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
    layout_->NoteMouse(watched, *static_cast<QMouseEvent*>(event));
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && event->type() == QEvent::KeyRelease) escapeDown_ = false;
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) NoteCapsLockKey(watched, *key);
    // Despite its name, HandleKeyUp is given key presses, repeats included.
    if (event->type() == QEvent::KeyPress && HandleKeyUp(key)) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Panel 3 follows the caps lock state the typed keys show.
void Tfteskmain::NoteCapsLockKey(QObject* receiver, const QKeyEvent& key) {
  // The filter sees a key once for each widget it propagates through, from
  // the focus towards the window: only its first receiver counts.
  auto* widget = qobject_cast<QWidget*>(receiver);
  // The same event arriving at an ancestor of its last receiver is one key on its way up. A later
  // event may reuse the same address, but it starts again at the focus widget, so it counts as
  // new.
  const bool propagated = &key == lastKey_.first && widget && lastKey_.second && widget != lastKey_.second &&
                          widget->isAncestorOf(lastKey_.second);
  // Stored for propagated keys as well, so the next ancestor is compared with this receiver.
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
    // Set before any return, so a press that is passed on does nothing when the filter meets it
    // again at a parent widget. The release clears it in eventFilter.
    escapeDown_ = true;
    const bool ribbonFocused = ribbon_->isAncestorOf(QApplication::focusWidget());
    // A modal dialog or another active window keeps its own Escape.
    if (QApplication::activeModalWidget() || QApplication::activeWindow() != this) return false;
    // Only a docked Output window closes this way, and not while the focus is inside the ribbon.
    if (output_->isVisible() && !output_->isFloating() && !ribbonFocused) {
      output_->close();
      return true;
    }
    return false;
  }
  if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) && QApplication::activeWindow() == this) {
    auto* indent = dynamic_cast<editor::IIndent*>(GetActiveEditorFile());
    // A document with a selection keeps the key. The test for no tabs also guards the remainder
    // below against division by zero.
    if (!indent || indent->HasSelection() || fileTabs_->count() == 0) return false;
    // Wraps round: with 3 tabs, index 2 leads to (2 + 1) % 3 = 0.
    fileTabs_->setCurrentIndex((fileTabs_->currentIndex() + 1) % fileTabs_->count());
    return true;
  }
  return false;
}

}  // namespace shell_qt
