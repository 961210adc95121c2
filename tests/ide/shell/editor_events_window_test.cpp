// The main window's editor handlers offscreen: completion and hints from
// the symbol data (also in a floating window), Tab on a selection, the
// right click, the gutter double click with a stand-in debugger and the
// breakpoint lines after an edit; then the search bar, bookmarks and
// macros recorded and played back.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>

#include "editor_events.h"
#include "fold_document.h"
#include "floating_window.h"
#include "memo_widget.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ribbon.h"
#include "search_commands.h"
#include "settings_dialogs.h"
#include "tesk_hooks.h"
#include "teskhelp.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

const char kEsym[] =
    "T G \"pair\" 0 1 \"{int8 first, int8 second}\"\n"
    "V G \"dev\" 0 2 \"pair\"\n"
    "V G \"ptr\" 0 2 \"pair*\"\n"
    "V G \"counter\" 0 3 \"int16\" \"Counts the ticks.\"\n"
    "F G \"put\" 0 4 \"int8(char c, int8 times)\" \"Puts a character\ttimes times.\"\n"
    "D G \"LIMIT\" 0 5 \"10\"\n"
    "V G \"delay_counter_of_the_lights\" 0 1 \"int16\"\n"
    "F B \"delay_us\" 1 0\n"
    "F B \"delay_ms\" 1 0\n";

// A point inside column `column` of line `line` of an editor.
QPoint CellPoint(editor_qt::MemoWidget& editor, int column, int line) {
  editor::MemoControl& c = editor.Control();
  return QPoint(c.GetTextRect().left + column * c.CharWidth() + c.CharWidth() / 2, c.LineRect(line).top + 3);
}

// Closes whatever pop-up menu opens next.
void ClosePopupSoon() {
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
}

class EditorEventsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    savedHooks = shell::Hooks();
  }
  void TearDown() override {
    shell::Hooks() = savedHooks;
    WindowTest::TearDown();
  }
  // A started window with a C source open and the symbol data loaded.
  editor_qt::MemoWidget& StartWithSource(const std::string& text) {
    const std::string source = Source("main.c", text);
    dir.Write("work/main.esym", kEsym);
    Start();
    window->OpenFileByType(source);
    EXPECT_TRUE(window->FSymbolData.LoadFromFile(dir / "work/main.esym"));
    window->Editor().setFocus();
    QApplication::processEvents();
    return window->Editor();
  }
  // Shows the tooltip of an editor at a character.
  std::string HintAt(editor_qt::MemoWidget& editor, int column, int line) {
    const QPoint at = CellPoint(editor, column, line);
    QHelpEvent help(QEvent::ToolTip, at, editor.viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
  }
  // The window with its pop-ups drawn where they stand.
  void ScreenWithPopup(QWidget* popup, const char* name) {
    QPixmap shot = window->grab();
    if (popup && popup->isVisible()) {
      QPainter painter(&shot);
      painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    const QString folder = SUITE_BUILD_DIR "/screens/tesk";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name + ".png"));
  }
  shell::ShellHooks savedHooks;
};

QWidget* ToolTipWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

TEST_F(EditorEventsTest, CompletionListsMembersAndVisibleIdentifiers) {
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n  dev.s\n  x = cou\n}\n");
  editor::MemoControl& c = editor.Control();
  c.MoveCursorTo(7, 2);  // after "  dev.s": the members of dev, filtered by "s"
  c.ShowCompletionList();
  ASSERT_TRUE(c.CompletionVisible());
  std::vector<std::string> items = c.CompletionItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rfind("Variable second", 0), 0u) << items[0];
  c.CancelCompletion();

  c.MoveCursorTo(6, 3);  // after "  x = ": every identifier visible there, sorted
  c.ShowCompletionList();
  ASSERT_TRUE(c.CompletionVisible());
  items = c.CompletionItems();
  ASSERT_GE(items.size(), 4u);
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
    return plat::UpperCase(a) < plat::UpperCase(b);
  }));
  ScreenWithPopup(editor.Popup(), "completion_list");
  c.CancelCompletion();

  c.MoveCursorTo(9, 3);  // after "x = cou"
  c.ShowCompletionList();
  ASSERT_TRUE(c.CompletionVisible());
  items = c.CompletionItems();
  ASSERT_EQ(items.size(), 1u) << "the word typed filters the visible identifiers";
  EXPECT_EQ(items[0].rfind("Variable counter", 0), 0u) << items[0];
  c.CancelCompletion();

  // A floating window's editor takes the same handlers.
  editor_qt::EditorWindow* floating = window->NewEditWindow();
  ASSERT_NE(floating, nullptr);
  editor::MemoControl& fc = floating->Editor().Control();
  ASSERT_EQ(floating->GetActiveEditorFile(), window->Documents().GetItem(0));
  fc.MoveCursorTo(7, 2);
  fc.ShowCompletionList();
  ASSERT_TRUE(fc.CompletionVisible());
  EXPECT_EQ(fc.CompletionItems().size(), 1u);
  fc.CancelCompletion();
  floating->close();
}

// Built-in functions in the list: their signature in the type column.
TEST_F(EditorEventsTest, CompletionListsBuiltInsWithTheirSignatures) {
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n  del\n}\n");
  editor::MemoControl& c = editor.Control();
  c.MoveCursorTo(5, 2);
  c.ShowCompletionList();
  ASSERT_TRUE(c.CompletionVisible());
  EXPECT_EQ(c.CompletionItems(), (std::vector<std::string>{"Function delay_ms     \tdelay_ms(p1)",
                                                           "Function delay_us     \tdelay_us(p1)",
                                                           "Variable delay_counter_of_the_lights     \tint16"}));
  ScreenWithPopup(editor.Popup(), "completion_builtins");
}

TEST_F(EditorEventsTest, TokenHintsAndTheirLayout) {
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n  total = counter;\n  put('a', 2);\n}\n");
  const std::string hint = HintAt(editor, 14, 2);  // inside "counter"
  EXPECT_NE(hint.find("counter"), std::string::npos) << hint;
  const shell::OfficeHint& layout = window->EditorHandlers().LastHint();
  EXPECT_EQ(layout.title, "Variable");
  EXPECT_EQ(layout.notes.rfind("int16", 0), 0u) << layout.notes;
  EXPECT_NE(layout.notes.find("counter"), std::string::npos) << layout.notes;
  EXPECT_TRUE(window->EditorHandlers().HintShowing());

  HintAt(editor, 3, 3);  // "put"
  const shell::OfficeHint& put = window->EditorHandlers().LastHint();
  EXPECT_EQ(put.title, "Function");
  EXPECT_EQ(put.notes.find('\t'), std::string::npos) << "tabs become blanks";
  EXPECT_GE(put.width, 75);
  ScreenWithPopup(ToolTipWindow(), "multi_line_hint");

  shell::Hooks().DebuggerEnabled = [] { return true; };
  bool ordinary = false;
  const QPoint at = CellPoint(editor, 14, 2);
  EXPECT_EQ(editor.Control().HintAt(at.x(), at.y(), ordinary), "") << "no hints while the debugger is enabled";
}

TEST_F(EditorEventsTest, TabIndentsASelectionAndRightClickPlacesTheCaret) {
  editor_qt::MemoWidget& editor = StartWithSource("int a;\nint b;\nint c;\n");
  editor::MemoControl& c = editor.Control();
  c.MoveCursorTo(0, 0);
  c.SelectToPoint(3, 1);
  QTest::keyClick(&editor, Qt::Key_Tab);
  EXPECT_NE(c.ActiveLines().Get(0), "int a;");
  EXPECT_EQ(plat::Trim(c.ActiveLines().Get(0)), "int a;") << "indented, no tab typed in place of the selection";
  EXPECT_EQ(plat::Trim(c.ActiveLines().Get(1)), "int b;");
  QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(c.ActiveLines().Get(0), "int a;");
  EXPECT_EQ(c.ActiveLines().Get(1), "int b;");

  // Without a selection Tab types.
  c.MoveCursorTo(0, 2);
  c.CollapseSelection();
  QTest::keyClick(&editor, Qt::Key_Tab);
  EXPECT_NE(c.ActiveLines().Get(2), "int c;");

  // A right click without a selection moves the caret there; with one the
  // selection stays.
  c.MoveCursorTo(0, 0);
  ClosePopupSoon();
  QTest::mouseClick(editor.viewport(), Qt::RightButton, {}, CellPoint(editor, 2, 1));
  EXPECT_EQ(c.CurY(), 1);
  EXPECT_EQ(c.CurX(), 2);
  c.MoveCursorTo(0, 0);
  c.SelectToPoint(4, 0);
  ClosePopupSoon();
  QTest::mouseClick(editor.viewport(), Qt::RightButton, {}, CellPoint(editor, 2, 1));
  EXPECT_TRUE(c.HasSelection());
  EXPECT_EQ(c.CurY(), 0);
}

TEST_F(EditorEventsTest, GutterDoubleClickWithAHaltedTarget) {
  editor_qt::MemoWidget& editor = StartWithSource("int a;\nint b;\nint c;\n");
  editor::MemoControl& c = editor.Control();
  bool halted = true;
  std::vector<shell::TBreakSyncItems> adjusted;
  shell::Hooks().DebuggerEnabled = [] { return true; };
  shell::Hooks().TargetHalted = [&halted] { return halted; };
  shell::Hooks().AdjustBreakpointLines = [&adjusted](const shell::TBreakSyncItems& items) {
    adjusted.push_back(items);
  };
  // The debugger's two commands, as it would install them.
  window->Actions().SetHandler("AddBreakAct", [&c] { c.SetBreakpoint(c.CurY(), true); });
  window->Actions().SetHandler("RemoveBreakPointAct", [&c] { c.SetBreakpoint(c.CurY(), false); });
  const QPoint gutter(3, CellPoint(editor, 0, 1).y());
  QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, gutter);
  EXPECT_TRUE(c.IsBreakpointLine(1));
  QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, gutter);
  EXPECT_FALSE(c.IsBreakpointLine(1));
  halted = false;
  QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, gutter);
  EXPECT_FALSE(c.IsBreakpointLine(1)) << "nothing while the target runs";

  // An edit that adds a line moves the breakpoint lines with it.
  c.SetBreakpoint(2, true);
  c.MoveCursorTo(0, 0);
  QTest::keyClick(&editor, Qt::Key_Return);
  ASSERT_FALSE(adjusted.empty());
  EXPECT_EQ(adjusted.back().Lines, std::vector<int>{4});
  EXPECT_EQ(plat::NameOf(adjusted.back().FileName), "main.c");
}

TEST_F(EditorEventsTest, SearchBarDirectionsCaseAndHistory) {
  editor_qt::MemoWidget& editor = StartWithSource("foo one\nabc\nfoo two\nabc\nfoo three\n");
  editor::MemoControl& c = editor.Control();
  shell_qt::SearchCommands& s = Search();
  auto find = [&](const char* text, int direction, bool ignoreCase, int fromLine) {
    c.MoveCursorTo(0, fromLine);
    c.CollapseSelection();
    s.FindNextCombo().setEditText(text);
    s.SearchDir().setCurrentIndex(direction);
    s.NoMatchCase().setChecked(ignoreCase);
    RunAction(*window, "ActionEditFind");
    return c.HasSelection() ? c.CurY() : -1;
  };
  EXPECT_EQ(s.SearchDir().currentText(), "Search Forward");
  EXPECT_TRUE(s.NoMatchCase().isChecked());
  EXPECT_EQ(find("foo", 2, true, 3), 4) << "forward from the cursor";
  EXPECT_EQ(find("foo", 0, true, 3), 2) << "backward from the cursor";
  EXPECT_EQ(find("foo", 1, true, 3), 0) << "the entire file from the top";
  dialogs.log.clear();
  EXPECT_EQ(find("FOO", 2, false, 0), -1) << "case matters without Ignore Case";
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Warning: String not found."});
  EXPECT_EQ(find("FOO", 2, true, 1), 2);

  const std::vector<std::string>& history = window->Session().searchHistory;
  EXPECT_EQ(history, (std::vector<std::string>{"foo", "FOO"}));
  find("foo", 2, true, 0);
  find("   ", 2, true, 0);
  EXPECT_EQ(history, (std::vector<std::string>{"foo", "FOO"})) << "each text once, blanks never";
  EXPECT_EQ(s.FindNextCombo().count(), 2);

  // An empty box shows the page "Search " and takes the focus.
  window->RibbonBar().SetCurrentPage(0);
  s.FindNextCombo().setEditText("");
  RunAction(*window, "ActionEditFind");
  EXPECT_EQ(window->RibbonBar().CurrentPage(), 2);
  EXPECT_TRUE(s.FindNextCombo().hasFocus());
  Screen("search_page");
}

TEST_F(EditorEventsTest, DialogModeUsesTheFindDialogsDirection) {
  editor_qt::MemoWidget& editor = StartWithSource("foo one\nabc\nfoo two\n");
  editor::MemoControl& c = editor.Control();
  shell_qt::SearchCommands& s = Search();
  window->RibbonBar().hide();  // the find dialog's settings count now
  s.SearchDir().setCurrentIndex(2);
  s.dialogDirection = 1;  // "Entire File"
  c.MoveCursorTo(0, 1);
  EXPECT_TRUE(s.FindTextInEditor("foo", true, 1));
  EXPECT_EQ(c.CurY(), 0) << "from the top, whatever the hidden bar shows";
  EXPECT_EQ(s.LastSearchText(), "foo");
  s.dialogDirection = 2;
  s.dialogIgnoreCase = false;
  c.MoveCursorTo(0, 1);
  EXPECT_FALSE(s.FindTextInEditor("FOO", false, 1)) << "the dialog's case box matches case";
}

TEST_F(EditorEventsTest, BookmarkThreeToggledTwice) {
  StartWithSource("a\nb\nc\nd\n");
  window->Editor().Control().MoveCursorTo(0, 2);
  QAction* toggle = window->Action("ToggleBook4");  // Tag 3
  RunAction(*window, "ToggleBook4");
  window->UpdateActions();
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(window->Action("Gotobook3")->isChecked());
  RunAction(*window, "ToggleBook4");
  window->UpdateActions();
  EXPECT_FALSE(toggle->isChecked());
  auto* marks = dynamic_cast<editor::IBookmarks*>(window->GetActiveEditorFile());
  ASSERT_NE(marks, nullptr);
  EXPECT_FALSE(marks->IsBookmarkSet(3));
}

TEST_F(EditorEventsTest, MacroRecordedAndPlayedIntoAnotherDocument) {
  editor_qt::MemoWidget& editor = StartWithSource("\n");
  window->UpdateActions();
  EXPECT_FALSE(window->Action("PlaybackAction")->isEnabled());
  dialogs.log.clear();
  RunAction(*window, "RecordMacroAct");
  window->UpdateActions();
  EXPECT_FALSE(window->Action("RecordMacroAct")->isEnabled());
  EXPECT_TRUE(window->Action("StopAct")->isEnabled());
  ASSERT_EQ(QApplication::focusWidget(), &editor);
  QTest::keyClicks(&editor, "put(2);");
  RunAction(*window, "StopAct");
  const std::string macro = Search().Recorder().FileName;
  EXPECT_EQ(plat::NameOf(macro), "currentmacro.mac");
  EXPECT_EQ(macro.rfind(dir / "config", 0), 0u) << "in the per-user folder: " << macro;
  EXPECT_TRUE(plat::FileExists(macro));

  window->OpenFileByType(Source("other.c", "\n"));
  editor::TeditorfileBase* other = window->GetActiveEditorFile();
  ASSERT_EQ(plat::NameOf(other->FullName), "other.c");
  RunAction(*window, "PlaybackAction");
  EXPECT_EQ(window->Editor().Control().ActiveLines().Get(0), "put(2);");
  EXPECT_TRUE(dialogs.log.empty());

  // Save moves the recording to the chosen name.
  dialogs.Text(dir / "work/saved");
  RunAction(*window, "SaveMacAct");
  EXPECT_TRUE(plat::FileExists(dir / "work/saved.mac"));
  EXPECT_FALSE(plat::FileExists(macro));
  EXPECT_EQ(Search().Recorder().FileName, dir / "work/saved.mac");

  // A loaded name without a file: Save has nothing to save.
  dialogs.Text(dir / "work/none.mac");
  RunAction(*window, "LoadmacAct");
  window->UpdateActions();
  EXPECT_FALSE(window->Action("PlaybackAction")->isEnabled());
  RunAction(*window, "SaveMacAct");
  EXPECT_EQ(dialogs.log.back(), "error: No data recorded!");
}

TEST_F(EditorEventsTest, EditorPropertiesOrdersOpenFilesWhenNewlyChecked) {
  Start();
  for (const char* name : {"b.c", "c.c", "a.c"}) window->OpenFileByType(Source(name));
  auto captions = [this] {
    std::vector<std::string> texts;
    for (int i = 0; i < window->FileTabs().count(); ++i)
      texts.push_back(plat::Trim(window->FileTabs().tabText(i).toStdString()));
    return texts;
  };
  auto runDialog = [this](bool order) {
    QTimer::singleShot(0, [order] {
      auto* dialog = dynamic_cast<editor_qt::EditorPropertiesDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* box = dialog->findChild<QCheckBox*>("OrderOpenFiles");
      ASSERT_NE(box, nullptr);
      box->setChecked(order);
      dialog->accept();
    });
    RunAction(*window, "EditorProperties");
  };
  runDialog(false);
  EXPECT_EQ(captions(), (std::vector<std::string>{"b.c", "c.c", "a.c"})) << "no change, no sorting";
  runDialog(true);
  EXPECT_EQ(captions(), (std::vector<std::string>{"a.c", "b.c", "c.c"}));
  EXPECT_TRUE(window->Actions().State(shell::FindAction("ActionOrderOpenFiles")).checked);
}

// The posted focus message moves the focus after the events already queued,
// and never to a document closed meanwhile; the pop-up message shows the
// editor's menu only for a document.
TEST_F(EditorEventsTest, PostedFocusAndTheEditorPopUpMessage) {
  editor_qt::MemoWidget& editor = StartWithSource("int a;\n");
  editor::TeditorfileBase* d = window->GetActiveEditorFile();
  QComboBox& box = Search().FindNextCombo();
  window->RibbonBar().SetCurrentPage(2);
  box.setFocus();
  window->WMFocusDocument(d, false);
  EXPECT_TRUE(box.hasFocus()) << "not before the queued events";
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), &editor);

  QMenu& menu = window->EditorHandlers().EditorMenu();
  window->WMEditorPopup(nullptr);
  EXPECT_FALSE(menu.isVisible());
  window->WMEditorPopup(d);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();

  window->WMFocusDocument(d, false);
  ASSERT_TRUE(window->CloseAll1Click());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), &editor) << "a closed document takes no focus";
}

namespace {

// Answers the next modal dialog: types `keys` into its focused control and
// presses Enter.
void AnswerNextDialog(const QString& keys) {
  QTimer::singleShot(0, [keys] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    QWidget* target = dialog->findChild<QAbstractSpinBox*>();
    if (!target) target = dialog;
    QTest::keyClicks(target, keys);
    QTest::keyClick(target, Qt::Key_Return);
  });
}

}  // namespace

// Goto Line from its three places: Ctrl+G in the editor, the status bar's
// "G" and the ribbon's Edit page.
TEST_F(EditorEventsTest, GotoLineFromTheKeyTheStatusBarAndTheRibbon) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  editor_qt::MemoWidget& editor = StartWithSource(text);
  editor::MemoControl& c = editor.Control();
  window->UpdateActions();
  ASSERT_TRUE(window->Action("ActionEditGotoLine")->isEnabled());
  AnswerNextDialog("12");
  QTest::keyClick(&editor, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(c.CurY(), 11);
  AnswerNextDialog("30");
  auto* status = window->findChild<QToolButton*>("status_ActionEditGotoLine");
  ASSERT_NE(status, nullptr);
  QTest::mouseClick(status, Qt::LeftButton);
  EXPECT_EQ(c.CurY(), 29);
  AnswerNextDialog("999");  // past the end: the last line
  window->Action("ActionEditGotoLine")->trigger();
  EXPECT_EQ(c.CurY(), 39);
}

// The search bar as a user works it: text typed into the box, then Enter,
// then the Find button; each finds the next match and keeps the text.
TEST_F(EditorEventsTest, SearchBarTypedTextWithEnterAndFind) {
  editor_qt::MemoWidget& editor = StartWithSource("alpha\nbeta\nalpha two\nbeta two\n");
  editor::MemoControl& c = editor.Control();
  shell_qt::SearchCommands& s = Search();
  window->RibbonBar().SetCurrentPage(2);
  QLineEdit* box = s.FindNextCombo().lineEdit();
  // The keys go where the keyboard goes: to the widget with the focus.
  const auto focused = [] { return QApplication::focusWidget(); };
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::keyClicks(focused(), "beta");
  QTest::keyClick(focused(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(c.HasSelection());
  EXPECT_EQ(c.CurY(), 1);
  EXPECT_EQ(window->Session().searchHistory, std::vector<std::string>{"beta"});
  auto* find = window->RibbonBar().Page(2).widgetForAction(window->Action("ActionEditFind"));
  ASSERT_NE(find, nullptr);
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::keyClick(focused(), Qt::Key_End);
  QTest::keyClicks(focused(), " two");
  window->UpdateActions();
  QTest::mouseClick(find, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(c.CurY(), 3);
  EXPECT_EQ(window->Session().searchHistory, (std::vector<std::string>{"beta", "beta two"}));
  Screen("search_bar_typed");
}

// The stored colours apply from the start: the current line looks the same
// before and after Editor Properties → OK.
TEST_F(EditorEventsTest, ColoursAtStartAreTheStoredOnes) {
  editor_qt::MemoWidget& editor = StartWithSource("int a;\nint b;\n");
  editor::MemoControl& c = editor.Control();
  auto currentLine = [&] {
    QApplication::processEvents();
    const QImage shot = editor.viewport()->grab().toImage();
    const int y = c.LineRect(c.CurY()).top + 3;
    return std::make_pair(shot.pixelColor(shot.width() - 12, y).name(), shot.pixelColor(shot.width() / 2, y).name());
  };
  const auto atStart = currentLine();
  Screen("colours_at_start");
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget())
      if (auto* ok = dialog->findChild<QPushButton*>("btnOK")) ok->click();
  });
  window->Action("EditorProperties")->trigger();
  EXPECT_EQ(currentLine(), atStart);
}

// What is typed after a completion accepted from Ctrl+Space stays: the
// digits of a call's argument, the ';' after a name.
TEST_F(EditorEventsTest, TypingAfterAnAcceptedCompletionKeepsEveryCharacter) {
  // Below the declarations of the symbol file, where they are visible.
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n\n\n\n\n  \n}\n");
  editor::MemoControl& c = editor.Control();
  c.MoveCursorTo(2, 6);
  QTest::keyClicks(&editor, "pu");
  QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(c.CompletionVisible());
  QTest::keyClick(&editor, Qt::Key_Return);
  QTest::keyClicks(&editor, "10");
  EXPECT_EQ(c.ActiveLines().Get(6), "  put(10)");
  QTest::keyClick(&editor, Qt::Key_End);
  QTest::keyClick(&editor, Qt::Key_Return);
  QTest::keyClicks(&editor, "cou");
  QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(c.CompletionVisible());
  QTest::keyClick(&editor, Qt::Key_Tab);
  QTest::keyClicks(&editor, ";");
  EXPECT_EQ(plat::Trim(c.ActiveLines().Get(7)), "counter;");
}

// Typing "." or "->" after a structure shows its members at once; what is
// typed next filters them.
TEST_F(EditorEventsTest, MembersShowAtOnceAfterTheDotAndTheArrow) {
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n  \n  \n}\n");
  editor::MemoControl& c = editor.Control();
  auto typed = [&](int line, const char* text) {
    c.MoveCursorTo(2, line);
    QTest::keyClicks(&editor, text);
    for (int i = 0; i < 200 && !c.CompletionVisible(); ++i) QTest::qWait(10);
    return c.CompletionItems();
  };
  std::vector<std::string> items = typed(2, "dev.");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].rfind("Variable first", 0), 0u) << items[0];
  ScreenWithPopup(editor.Popup(), "completion_members");
  QTest::keyClicks(&editor, "s");
  ASSERT_TRUE(c.CompletionVisible());
  ASSERT_EQ(c.CompletionItems().size(), 1u);
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_EQ(c.ActiveLines().Get(2), "  dev.second");
  items = typed(3, "ptr->");
  ASSERT_EQ(items.size(), 2u);
  QTest::keyClicks(&editor, "f");
  ASSERT_TRUE(c.CompletionVisible());
  EXPECT_EQ(c.CompletionItems().size(), 1u);
  c.CancelCompletion();
}

// The ribbon draws a disabled command's text lighter than an enabled one's.
TEST_F(EditorEventsTest, RibbonDrawsDisabledCommandsApart) {
  StartWithSource("int a;\n");
  window->RibbonBar().SetCurrentPage(1);
  window->UpdateActions();
  QToolBar& page = window->RibbonBar().Page(1);
  // The darkest pixel of a button: its text.
  auto ink = [&](const char* action) {
    QWidget* button = page.widgetForAction(window->Action(action));
    if (!button) return -1;
    const QImage image = button->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
  };
  ASSERT_TRUE(window->Action("ActionEditSelectAll")->isEnabled());
  ASSERT_FALSE(window->Action("RedoAction")->isEnabled());
  const int enabled = ink("ActionEditSelectAll"), disabled = ink("RedoAction");
  ASSERT_GE(enabled, 0);
  EXPECT_GT(disabled, enabled + 40) << "enabled " << enabled << ", disabled " << disabled;
  Screen("ribbon_disabled_commands");
}

// Records the pages the help requests name.
struct HelpPages : kx::HelpBackend {
  std::vector<std::string> shown;
  bool Show(const kx::HelpRequest& request) override {
    const std::string page = kx::HelpPageFile(request);
    if (!page.empty()) shown.push_back(plat::NameOf(page));
    return !page.empty();
  }
};

// The help commands open the installed pages: Contents (the contents and
// the first page), Index, the built-in functions, the editor keys.
TEST_F(EditorEventsTest, HelpCommandsOpenTheInstalledPages) {
  std::filesystem::copy(SUITE_ROOT_DIR "/help", root + "/help", std::filesystem::copy_options::recursive);
  HelpPages pages;
  kx::SetHelpBackend(&pages);
  StartWithSource("void main()\n{\n}\n");
  for (const char* action : {"ActionHelpContents", "ActionHelpIndex", "HelpFunction", "HelpEditor"})
    RunAction(*window, action);
  kx::SetHelpBackend(nullptr);
  EXPECT_EQ(pages.shown, (std::vector<std::string>{"contents.htm", "index.htm", "index.htm",
                                                   "BuiltInFunctions_Directory.htm", "Editor_Keys.htm"}));
}

// Every help context a dialog or program of the suite asks for (through its
// Help button or menu) opens a page of its own, found through the context map.
TEST_F(EditorEventsTest, EveryHelpContextOpensItsPage) {
  std::filesystem::copy(SUITE_ROOT_DIR "/help", root + "/help", std::filesystem::copy_options::recursive);
  HelpPages pages;
  kx::SetHelpBackend(&pages);
  StartWithSource("void main()\n{\n}\n");
  const std::pair<uint32_t, const char*> contexts[] = {
      {20102, "Print File"},         {20202, "Project Options"},
      {20322, "Find in Files"},      {20401, "Toolbar Setup"},
      {20402, "Editor Properties"},  {20403, "User Defined Tools"},
      {20404, "Registry Entries"},   {20405, "Select Desktop"},
      {20505, "Part Information"},
      {20506, "Part Information"},   {20601, "Disassembly"},
      {20602, "Extract Calibration Data"}, {20603, "File to C"},
      {20604, "Compare Files"},      {20705, "Snapshot"},
      {20801, "Technical Support Information"}, {21100, "Documentation Description"},
      {31100, "Part editors"},       {31200, "Debugger interfaces"},
      {31300, "Memory parts"},       {31400, "Selection tool"},
      {31600, "Errata"},             {33000, "Generate Documentation"},
      {35000, "Numeric Converter"},  {38000, "Flow Chart Editor"},
      {39000, "RTF Editor"}};
  for (const auto& [context, title] : contexts) {
    pages.shown.clear();
    EXPECT_TRUE(kx::ShowMessageHelp(context)) << context;
    ASSERT_EQ(pages.shown.size(), 1u) << context;
    const std::string text = testsupport::ReadFile(root + "/help/tesk/" + pages.shown[0]);
    EXPECT_NE(text.find(std::string("<title>") + title + "</title>"), std::string::npos) << context;
  }
  kx::SetHelpBackend(nullptr);
}

// F1 while a ribbon button's hint shows opens its command's page; once the
// editor is clicked F1 helps on the word at the cursor, and so does the
// editor menu's "Help on" item.
TEST_F(EditorEventsTest, F1HelpsOnTheHintedButtonThenOnTheWordAtTheCursor) {
  std::filesystem::copy(SUITE_ROOT_DIR "/help", root + "/help", std::filesystem::copy_options::recursive);
  HelpPages pages;
  kx::SetHelpBackend(&pages);
  editor_qt::MemoWidget& editor = StartWithSource("void main()\n{\n  delay_ms(10);\n}\n");
  window->RibbonBar().SetCurrentPage(4);
  QWidget* compile = window->RibbonBar().Page(4).widgetForAction(window->Action("ActionCompile"));
  ASSERT_TRUE(compile);
  const QPoint middle = compile->rect().center();
  QHelpEvent hint(QEvent::ToolTip, middle, compile->mapToGlobal(middle));
  QApplication::sendEvent(compile, &hint);
  ScreenWithPopup(ToolTipWindow(), "f1_on_a_hinted_button");
  EXPECT_EQ(window->EditorHandlers().OtherControlHint(), compile);
  QTest::keyClick(editor.viewport(), Qt::Key_F1);
  EXPECT_EQ(pages.shown, std::vector<std::string>{"Commands.htm"});

  pages.shown.clear();
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, CellPoint(editor, 4, 2));
  QTest::keyClick(editor.viewport(), Qt::Key_F1);
  EXPECT_EQ(pages.shown, (std::vector<std::string>{"index.htm", "BuiltInFunctions_Directory.htm"}));

  pages.shown.clear();
  window->UpdateActions();
  QAction* helpOn = window->Action("HelpOnkeywordAct");
  EXPECT_TRUE(window->EditorHandlers().EditorMenu().actions().contains(helpOn));
  EXPECT_EQ(helpOn->text(), "Help on \"delay_ms\"");
  helpOn->trigger();
  EXPECT_EQ(pages.shown, (std::vector<std::string>{"index.htm", "BuiltInFunctions_Directory.htm"}));
  kx::SetHelpBackend(nullptr);
}

// With main collapsed its lines are gone from the gutter, the mouse and the
// keys: no number beside the empty rows, a click below the text lands on the
// last shown line, and an undo or a Delete that reaches a hidden line opens
// the region first, so nothing changes out of sight.
TEST_F(EditorEventsTest, CollapsedMainHidesItsLinesFromTheGutterTheMouseAndTheKeys) {
  editor_qt::MemoWidget& editor = StartWithSource("int before;\nvoid main()\n{\n  int a;\n}\n");
  editor::MemoControl& c = editor.Control();
  auto* document = dynamic_cast<editor::TcodefoldingEditor*>(window->Documents().GetItem(0));
  ASSERT_TRUE(document);
  document->StartFoldScan();
  ASSERT_TRUE(QTest::qWaitFor([&] { return document->Worker.State() == editor::FoldWorker::kDone; }, 5000));
  document->ApplyFoldScan();
  ASSERT_TRUE(c.IsRegionStart(1));
  c.MoveCursorTo(3, 3);
  QTest::keyClicks(editor.viewport(), "b");  // "  ibnt a;", to be undone while hidden
  const auto rowPoint = [&](int column, int row) {
    return QPoint(c.GetTextRect().left + column * c.CharWidth() + 2, c.GetTextRect().top + row * c.LineHeight() + 3);
  };
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(c.GetFoldRect().left + 5, rowPoint(0, 1).y()));
  ASSERT_FALSE(c.IsRegionExpanded(1));

  // The gutter beside row 2 is as empty as far below the text.
  const QImage shot = editor.viewport()->grab().toImage();
  const int lh = c.LineHeight(), numbers = c.GetFoldRect().left - 4;
  EXPECT_TRUE(shot.copy(0, c.GetTextRect().top + 2 * lh, numbers, lh) ==
              shot.copy(0, c.GetTextRect().top + 12 * lh, numbers, lh))
      << "a number beside an empty row";

  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, rowPoint(20, 6));
  EXPECT_EQ(c.CurY(), 1);
  QTest::keyClicks(editor.viewport(), "x");
  EXPECT_EQ(c.ActiveLines().Get(1), "void main()x");
  EXPECT_EQ(c.ActiveLines().Get(4), "}");
  ScreenWithPopup(nullptr, "folded_main");

  QTest::keyClick(editor.viewport(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(editor.viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(c.CurY(), 3);
  EXPECT_EQ(c.ActiveLines().Get(3), "  int a;");
  EXPECT_TRUE(c.IsRegionExpanded(1)) << "the undo's line is shown";

  c.SetRegionExpanded(1, false);
  c.MoveCursorTo(0, 1);
  QTest::keyClick(editor.viewport(), Qt::Key_End);
  QTest::keyClick(editor.viewport(), Qt::Key_Delete);
  EXPECT_TRUE(c.IsRegionExpanded(1)) << "the line joined in is shown";
  EXPECT_EQ(c.ActiveLines().Get(1), "void main(){");
}

// Typing at the end of a line of a megabyte: the view follows, so the caret
// and the new text stay on screen.
TEST_F(EditorEventsTest, TypingAtTheEndOfAMegabyteLineStaysInView) {
  editor_qt::MemoWidget& editor = StartWithSource(std::string(1000000, 'a') + "\nint b;\n");
  editor::MemoControl& c = editor.Control();
  c.MoveCursorTo(0, 0);
  QTest::keyClick(editor.viewport(), Qt::Key_End);
  QTest::keyClicks(editor.viewport(), "#####");
  EXPECT_EQ(c.CurX(), 1000005);
  editor.FlushCaret();
  const QRect caret = editor.CaretRect();
  ASSERT_FALSE(caret.isNull());
  EXPECT_LE(caret.right(), c.GetTextRect().right);
  // The typed characters are drawn just left of the caret.
  const QImage shot = editor.viewport()->grab().toImage();
  const QRect typed(caret.left() - 5 * c.CharWidth(), caret.top(), 5 * c.CharWidth(), caret.height());
  ASSERT_TRUE(shot.rect().contains(typed));
  int ink = 0;
  for (int y = typed.top(); y <= typed.bottom(); ++y)
    for (int x = typed.left(); x <= typed.right(); ++x) ink += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(ink, 5 * 4) << "no text left of the caret";
  ScreenWithPopup(nullptr, "long_line_typed");
}
