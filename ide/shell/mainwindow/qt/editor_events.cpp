/*
 * Connects editor controls to the symbol data, the shell hooks and the main window's actions.
 * AttachMain and AttachFloating both go through AttachShared, which records the widget with a
 * function returning its document; the callbacks call that function on each event, so they follow
 * a change of document and must cope with null. Mouse, hint and context menu events come through
 * eventFilter, which finds the record by the editor's viewport. The hint fields are shared by all
 * editors and by the application-wide watcher.
 */
#include "editor_events.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include "editor_file.h"
#include "memo_widget.h"
#include "tesk_hooks.h"
#include "tesk_symbols.h"

namespace shell_qt {

namespace {

// Escaping must come before the replacements, or the inserted tags would be escaped too. Pairs of
// blanks become a hard and a plain blank, so indentation survives HTML's folding of spaces while
// long lines can still wrap.
QString Html(const std::string& text) {
  return QString::fromLatin1(text.c_str()).toHtmlEscaped().replace("\n", "<br>").replace("  ", "&nbsp; ");
}

// The two tables are read with the same index but number differently: entry 0 pairs ToggleBook1
// with GotoBook0. The uneven capitals are part of the names handed to the host's lookup.
const char* const kBookmarkToggles[] = {"ToggleBook1", "ToggleBook2", "ToggleBook3", "ToggleBook4", "ToggleBook5",
                                        "ToggleBook6", "ToggleBook7", "ToggleBook8", "ToggleBook9", "ToggleBook10"};
const char* const kBookmarkGotos[] = {"GotoBook0", "GotoBook1", "GotoBook2", "Gotobook3", "Gotobook4",
                                      "Gotobook5", "GotoBook6", "Gotobook7", "Gotobook8", "GotoBook9"};

// Tells of every hint the application shows over a control.
class HintWatcher : public QObject {
 public:
  HintWatcher(std::function<void(QWidget*)> shown, QObject* parent) : QObject(parent), shown_(std::move(shown)) {
    // Installed on the application, the filter sees events for all its widgets; it returns false
    // throughout, so the hints themselves still appear.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
      auto* control = static_cast<QWidget*>(watched);
      if (!control->toolTip().isEmpty()) shown_(control);
    }
    return false;
  }

 private:
  std::function<void(QWidget*)> shown_;
};

}  // namespace

EditorEvents::EditorEvents(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {
  BuildEditorMenu();
  // The editors' hints are noted where they are made.
  new HintWatcher(
      [this](QWidget* control) {
        // An attached editor's viewport is skipped here because ShowOfficeHint records its own
        // hint, and only when there is text to show.
        if (Find(control)) return;
        lastHintControl_ = control;
        hintShowing_ = true;
      },
      this);
}

QWidget* EditorEvents::OtherControlHint() const {
  QWidget* control = lastHintControl_;
  return hintShowing_ && control && !dynamic_cast<editor_qt::MemoWidget*>(control) ? control : nullptr;
}

// The editor's context menu: the actions in their order; the separator
// after the breakpoint commands shows while the debugger is enabled.
void EditorEvents::BuildEditorMenu() {
  menu_ = new QMenu();
  menu_->setObjectName("EditorMenu");
  // The menu has no parent widget, so it is deleted when this object goes. The pointer is captured
  // by value because the members are already gone when destroyed is emitted. With the menu as
  // context, the connection ends if the menu dies first, which prevents a second delete.
  connect(this, &QObject::destroyed, menu_, [menu = menu_] { delete menu; });
  // Names the host does not know are skipped, so the menu simply lacks those entries.
  auto add = [this](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (QAction* a = host_.action(name)) menu_->addAction(a);
  };
  add({"ActionFileClose", "OpenFileAtCursorAct"});
  menu_->addSeparator();
  add({"AddBreakAct", "RemoveBreakPointAct", "ActionDbgRunTo"});
  breakPointDiv_ = menu_->addSeparator();
  add({"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditformatSelection"});
  menu_->addSeparator();
  QMenu* toggles = menu_->addMenu("Toggle Bookmark");
  QMenu* gotos = menu_->addMenu("Go To Bookmark");
  for (int n = 0; n < 10; ++n) {
    if (QAction* a = host_.action(kBookmarkToggles[n])) toggles->addAction(a);
    if (QAction* a = host_.action(kBookmarkGotos[n])) gotos->addAction(a);
  }
  menu_->addSeparator();
  add({"ActionFileSave"});
  menu_->addSeparator();
  add({"FindNextAtCursorAct", "FileInFileAct", "HelpOnkeywordAct", "ActionEditMatchBrace", "ActionEditMatchBraceExt",
       "DataSheetViewAction", "MakeFilePrjAct", "ToggleCommentsAction", "ActionCompile", "tool16", "Tool17", "Tool18",
       "Tool19", "Tool20"});
  menu_->addSeparator();
  add({"OpenNewWindow"});
  // Runs just before the menu appears, so that the entries show the current state of their
  // actions.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    if (host_.updateActions) host_.updateActions();
    breakPointDiv_->setVisible(shell::DebuggerEnabled());
  });
}

// The shared handlers come first, then those a floating window does not get. The lambdas hold the
// control by reference, so they must not be called after the editor is destroyed.
void EditorEvents::AttachMain(editor_qt::MemoWidget& editor, DocumentOf document) {
  AttachShared(editor, document, true);
  editor::MemoControl& c = editor.Control();
  c.OnBeforeAutoCompletion = [](const std::string&, bool& show) { show = true; };
  c.OnCursorChange = [this, document] {
    // Any cursor movement ends the hint state, even without a document; the status bar is
    // refreshed only when there is one.
    hintShowing_ = false;
    if (document() && host_.updateStatusBar) host_.updateStatusBar();
  };
  c.OnKeyPress = [this, &c, document](char& key) {
    editor::TeditorfileBase* d = document();
    if (!d) return;
    if (shell::RestartsFolding(key))
      if (auto* folding = dynamic_cast<editor::ICodeFolding*>(d)) folding->UpdateFolding();
    // The brace is reported with the caret position at the time of the key press, line first, and
    // only if the host's option is on.
    if (key == '}' && host_.autoPositionBrace && host_.autoPositionBrace())
      if (auto* notify = dynamic_cast<editor::IKeyNotify*>(d)) notify->KeyTyped(key, c.CurY(), c.CurX());
  };
  c.OnGutterDblClick = [this, &c](int line) { GutterDoubleClick(c, line); };
}

// Passing false keeps the control's earlier OnChange handler and makes eventFilter ignore button
// releases and context menu requests from this editor.
void EditorEvents::AttachFloating(editor_qt::MemoWidget& editor, DocumentOf document) {
  AttachShared(editor, document, false);
}

// The handlers the main editor and the floating windows share.
void EditorEvents::AttachShared(editor_qt::MemoWidget& editor, const DocumentOf& document, bool main) {
  attached_.push_back({&editor, document, main});
  // Mouse and hint events of a scrolling widget go to its viewport, so the filter sits there and
  // Find compares viewports.
  editor.viewport()->installEventFilter(this);
  // By the time destroyed is emitted the widget is only a QObject, so its address is compared but
  // not dereferenced.
  connect(&editor, &QObject::destroyed, this,
          [this, w = &editor] { std::erase_if(attached_, [w](const Attached& a) { return a.widget == w; }); });
  editor::MemoControl& c = editor.Control();
  c.OnMouseMove = [document](int x, int y) {
    const editor::TeditorfileBase* d = document();
    if (const auto& moved = shell::Hooks().EditorMouseMoved) moved(d ? d->FullName : "", x, y);
  };
  c.OnGetAutoCompletionList = [this, &c, document](const std::string&, std::vector<std::string>& list) {
    CompletionList(c, document, list);
  };
  c.OnGetParameterHint = [this, &c, document](const std::string& token, bool& handled, std::string& hint) {
    const editor::TeditorfileBase* d = SourceDocument(document);
    handled = d && host_.symbols && !shell::DebuggerEnabled() &&
              host_.symbols->GetHint(token, {c.CurX() + 1, c.CurY() + 1}, hint, host_.fileNumber(d->FullName));
  };
  c.OnHintForToken = [this, &c, document](int x, bool& show, std::string& hint, const std::string&, int y) {
    TokenHint(c, document, x, y, show, hint);
  };
  c.OnKeyDown = [&c, document](int& key, unsigned shift) {
    // Only Tab with a selection is taken over; in the other cases key stays as it came. Once the
    // block has been shifted, key is set to 0 through the reference to report the Tab as used.
    if (key != editor::vkTab || c.GetSelLength() <= 0) return;
    auto* indent = dynamic_cast<editor::IIndent*>(document());
    if (!indent) return;
    shift& editor::ssShift ? indent->UnindentSelection() : indent->IndentSelection();
    key = 0;
  };
  // A floating editor may already have a change handler, which is copied here before being
  // replaced and is then called first. For the main editor an earlier handler is dropped.
  std::function<void()> before = main ? nullptr : c.OnChange;
  c.OnChange = [this, &c, document, before] {
    if (before) before();
    Changed(c, document);
  };
}

// The result points into attached_, so it is valid only until an editor is attached or destroyed.
const EditorEvents::Attached* EditorEvents::Find(QObject* viewport) const {
  for (const Attached& a : attached_)
    if (a.widget->viewport() == viewport) return &a;
  return nullptr;
}

// The document of a control when it is a C source or header.
editor::TeditorfileBase* EditorEvents::SourceDocument(const DocumentOf& document) const {
  editor::TeditorfileBase* d = document();
  return d && shell::IsSourceFileName(d->FileName) ? d : nullptr;
}

void EditorEvents::CompletionList(editor::MemoControl& c, const DocumentOf& document, std::vector<std::string>& list) {
  const editor::TeditorfileBase* d = SourceDocument(document);
  if (!d || !host_.symbols) return;
  // The text left of the caret: with "foo.bar" and the caret at column 4 it is "foo.". A caret
  // below the last line gives an empty prefix, and one beyond the line's end gives the whole line.
  const std::string prefix =
      (c.CurY() < c.ActiveLines().Count()) ? c.ActiveLines().Get(c.CurY()).substr(0, size_t(c.CurX())) : "";
  // The list is emptied only after the checks above, so without a source document or symbols the
  // caller's entries remain.
  list.clear();
  for (const shell::CompletionItem& item : host_.symbols->GetCompletionList(shell::ExtractExpression(prefix), c.CurY(),
                                                                            c.CurX(), host_.fileNumber(d->FullName)))
    list.push_back(item.text);
}

void EditorEvents::TokenHint(editor::MemoControl& c, const DocumentOf& document, int x, int y, bool& show,
                             std::string& hint) {
  const editor::TeditorfileBase* d = SourceDocument(document);
  if (shell::DebuggerEnabled() || !d || !host_.symbols) {
    show = false;
    return;
  }
  // Outside the text, show and hint keep the caller's values, unlike the case above, which turns
  // the hint off.
  if (y < 0 || y >= c.ActiveLines().Count()) return;
  show = host_.symbols->GetHint(shell::HintToken(c.ActiveLines().Get(y), x), {x + 1, y + 1}, hint,
                                host_.fileNumber(d->FullName));
}

// An edit: the tab caption and the document's view; with the debugger
// enabled and the line count changed, the file's breakpoints move to the
// lines that carry the mark now.
void EditorEvents::Changed(editor::MemoControl& c, const DocumentOf& document) {
  editor::TeditorfileBase* d = document();
  if (!d) return;
  d->UpdateTabCaption();
  d->Refresh();
  const shell::ShellHooks& hooks = shell::Hooks();
  const int lines = c.ActiveLines().Count();
  // The order matters: lineCount_ is consulted only while the debugger is enabled, so edits made
  // without it are not passed to the counter.
  if (!shell::DebuggerEnabled() || !lineCount_.Changed(lines) || !hooks.AdjustBreakpointLines) return;
  hooks.AdjustBreakpointLines(
      shell::BreakSyncItems(d->FullName, lines, [&c](int line) { return c.IsBreakpointLine(line); }));
}

// With the target halted: a line with a breakpoint loses it, another gets one.
void EditorEvents::GutterDoubleClick(editor::MemoControl& c, int line) {
  const shell::ShellHooks& hooks = shell::Hooks();
  if (!hooks.TargetHalted || !hooks.TargetHalted()) return;
  // The actions are refreshed first because the isEnabled test below relies on their current
  // state.
  if (host_.updateActions) host_.updateActions();
  QAction* command = host_.action(c.IsBreakpointLine(line) ? "RemoveBreakPointAct" : "AddBreakAct");
  if (!command || !command->isEnabled()) return;
  // The action receives no line number, so the caret has to be on the clicked line before it is
  // triggered.
  c.MoveCursorTo(0, line);
  command->trigger();
}

// The office hint over an editor: a several-line hint gets a title.
bool EditorEvents::ShowOfficeHint(const Attached& a, const QPoint& at, const QPoint& global) {
  bool ordinary = false;
  const std::string text = a.widget->Control().HintAt(at.x(), at.y(), ordinary);
  // Returning false lets the normal tooltip handling go on; true, after the hint is shown, ends
  // it.
  if (text.empty()) return false;
  const QWidget* canvas = host_.hintCanvas ? host_.hintCanvas : a.widget;
  // A character width for the layout, from the sample text's width by whole-number division: 441
  // pixels give 7. The font is the hint canvas's if the host named one, otherwise the editor's.
  const int charWidth = QFontMetrics(canvas->font()).horizontalAdvance(shell::kHintMeasureText) / 63;
  lastHint_ = shell::FormatOfficeHint(text, true, charWidth);
  lastHintControl_ = a.widget;
  hintShowing_ = true;
  QString html = QString("<table width=\"%1\"><tr><td>").arg(lastHint_.width);
  if (!lastHint_.title.empty()) html += "<b>" + Html(lastHint_.title) + "</b><br><br>";
  html += Html(lastHint_.notes) + "</td></tr></table>";
  QToolTip::showText(global, html, a.widget->viewport());
  return true;
}

bool EditorEvents::eventFilter(QObject* watched, QEvent* event) {
  const Attached* a = Find(watched);
  if (!a) return false;
  editor::MemoControl& c = a->widget->Control();
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      return ShowOfficeHint(*a, help->pos(), help->globalPos());
    }
    case QEvent::MouseButtonPress: {
      // A right click without a selection first places the caret there.
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      if (mouse->button() == Qt::RightButton && a->document() && !c.HasSelection()) {
        // Plays a left click to the control at the same point. An existing selection is left alone
        // so that the menu's commands can still act on it, and returning false lets the right
        // click continue as usual.
        c.MouseDown(editor::MouseButton::Left, 0, p.x(), p.y());
        c.MouseUp(editor::MouseButton::Left, 0, p.x(), p.y());
        a->widget->viewport()->update();
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      if (!a->main) return false;
      if (host_.updateStatusBar) host_.updateStatusBar();
      hintShowing_ = false;
      // The active state is cleared only when the click lands in a different editor from the last
      // one, which includes the first click of all. As a QPointer, lastClicked_ becomes null if
      // that editor is destroyed.
      if (lastClicked_ != a->widget) {
        if (host_.clearActive) host_.clearActive();
        lastClicked_ = a->widget;
      }
      return false;
    case QEvent::ContextMenu:
      if (!a->main) return false;
      // exec() runs its own event loop until the menu closes, and a command may attach or remove
      // editors meanwhile, so the record must not be used after it.
      menu_->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default: return false;
  }
}

}  // namespace shell_qt
