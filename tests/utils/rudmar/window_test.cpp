// The editor's window offscreen, driven through its actions, keys and
// scripted dialogs; screenshots of its states go to build/screens/Rudmar/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>

#include "about.h"
#include "rtf_document.h"
#include "rudmar_document.h"
#include "rudmar_program.h"
#include "rudmar_window.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace rudmar {
namespace {

// Drives a real TForm3 from outside and checks what a user would get. The tests share one
// QApplication, while the window, the temporary folder and the scripted dialogs are new for each.
// Answers to a dialog are queued before the action that opens it, because the action returns only
// when the dialog is done. Results are then read from the document, from its layout, from the
// dialogs' log, or by reading the saved file into a second document.
QApplication& App() {
  // QApplication keeps references to argc and argv, so they have to live as long as it does.
  static int argc = 1;
  static char name[] = "rudmar_window_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: its end at exit would come after Qt's own statics.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A test's window is a local of its body and so is destroyed before the members here. That order
// matters: the window's openUrl callback holds this fixture, and its user folder is the temporary
// one.
class RudmarWindow : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  // Replaces three options whatever the caller set: the user folder, the opening of links, which
  // is only recorded, and the colour choice, which is always the same green. Others, such as the
  // dictionaries, stay as given.
  std::unique_ptr<TForm3> MakeWindow(WindowOptions options = {}) {
    options.userFolder = dir.path();
    options.openUrl = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    options.chooseColor = [](const QColor&) { return QColor(0, 128, 0); };
    auto window = std::make_unique<TForm3>(options);
    window->show();
    return window;
  }
  // Marked (misspelt) words of the document, in order.
  static QStringList Marked(QTextEdit* editor) {
    // The marks are extra formats on each block's layout, not character formats of the document,
    // so a search of the document's text formats would not find them.
    QStringList words;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
      for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) words << b.text().mid(r.start, r.length);
    }
    return words;
  }
  // Pending events are handled first, so that the picture shows the finished layout and marks. The
  // name is given without folder and extension.
  static void Screenshot(QWidget* w, const char* name) {
    QDir().mkpath(SCREENS_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(SCREENS_DIR) + "/" + name + ".png"));
  }
  // The search runs forward from the caret, hence the move to the start; the first match is
  // selected. A failed ASSERT leaves only this helper, and the test goes on with the caret at the
  // start.
  static void SelectText(QTextEdit* editor, const QString& text) {
    editor->moveCursor(QTextCursor::Start);
    ASSERT_TRUE(editor->find(text)) << text.toStdString();
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::vector<std::string> opened;
};

TEST_F(RudmarWindow, StartsWithAFileNamedEitherWay) {
  QTextDocument source;
  source.setHtml("<p>Own <b>format</b></p>");
  std::string rvf = dir.Write("notes.RVF", OwnFormatBytes(source));
  std::string rtfPath = dir.Write("notes.rtf", "{\\rtf1 From {\\i RTF}\\par}");

  auto window = MakeWindow();
  ASSERT_TRUE(OpenStartFile(*window, {rvf}));
  EXPECT_EQ(window->RichViewEdit1()->toPlainText(), "Own format");
  EXPECT_EQ(window->windowTitle(), "notes.RVF - Documentation Editor");

  ASSERT_TRUE(OpenStartFile(*window, {rtfPath}));
  EXPECT_EQ(window->RichViewEdit1()->toPlainText(), "From RTF");
  EXPECT_TRUE(dialogs.log.empty());

  // RTF bytes under an .rvf name, and a binary file, are refused by name;
  // the open document stays.
  std::string wrong = dir.Write("other.rvf", "{\\rtf1 x}");
  // The length is given because the bytes contain zeros; without it the string would end after
  // eight of the ten.
  std::string binary = dir.Write("image.rtf", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  // The name picks the format and the content has to agree with it, so each of the two files fails
  // in its own reader.
  EXPECT_FALSE(OpenStartFile(*window, {wrong}));
  EXPECT_FALSE(OpenStartFile(*window, {binary}));
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{
                             "Documentation Editor: other.rvf is not a document of the editor's own format",
                             "Documentation Editor: image.rtf is not an RTF document"}));
  EXPECT_EQ(window->RichViewEdit1()->toPlainText(), "From RTF");
  EXPECT_EQ(window->FilePath(), rtfPath);
}

// A long bordered table opens whole; the picture shows the rows where the
// reader split it into tables.
TEST_F(RudmarWindow, ALongTableOpensWithAllItsRows) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n";
  const std::string border = "\\brdrs\\brdrw15";
  for (int r = 1; r <= 600; ++r) {
    rtf += "\\trowd\\trgaph108";
    // A \\cellx gives the right edge of its cell, not its width: 2500, 5000 and 7500 make three
    // equal columns. The border words in front belong to the cell that the next \\cellx closes.
    for (int c = 1; c <= 3; ++c)
      rtf += "\\clbrdrt" + border + "\\clbrdrl" + border + "\\clbrdrb" + border + "\\clbrdrr" + border + "\\cellx" +
             std::to_string(c * 2500);
    for (int c = 1; c <= 3; ++c)
      rtf += "\\pard\\intbl row " + std::to_string(r) + " cell " + std::to_string(c) + "\\cell";
    rtf += "\\row\n";
  }
  const std::string path = dir.Write("long.rtf", rtf + "\\pard After the table.\\par}");
  auto window = MakeWindow();
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  QTextEdit* editor = window->RichViewEdit1();
  const QString text = editor->toPlainText();
  // Every 37th row, from 1 to 593, is enough to notice a lost piece. The blank after the number
  // keeps row 1 from matching row 11.
  for (int r = 1; r <= 600; r += 37) EXPECT_TRUE(text.contains(QString("row %1 cell 3").arg(r))) << r;
  EXPECT_TRUE(text.endsWith("After the table."));
  SelectText(editor, "row 262 cell 1");
  editor->ensureCursorVisible();
  Screenshot(window.get(), "long-table");
  EXPECT_TRUE(dialogs.log.empty());
}

// A long table the editor saved opens again in pieces; the user sees one
// table: one line where two pieces meet, a column goes into every row, a
// row deleted across the pieces' seam and the table deleted whole, and
// saved again it is one table of RTF rows.
TEST_F(RudmarWindow, EditsOfALongTableApplyToTheWholeTable) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  dialogs.Text("300 x 3");
  window->Action("actInsertTable")->trigger();
  QTextTable* made = editor->textCursor().currentTable();
  QTextCursor typing = editor->textCursor();
  // One edit block covers the document, not just this cursor, so the 300 insertions made through
  // other cursors become one undo step and are laid out together.
  typing.beginEditBlock();
  for (int r = 0; r < made->rows(); ++r) made->cellAt(r, 0).firstCursorPosition().insertText(QString("row %1").arg(r + 1));
  typing.endEditBlock();
  window->Action("actSelectTable")->trigger();
  window->Action("actCellBorderAll")->trigger();
  const std::string path = dir / "long.rtf";
  dialogs.Text(path);
  window->Action("actSaveAs")->trigger();
  // Opening the file replaces the table made above, so its pointer must not be used from here on.
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  QTextDocument* doc = editor->document();
  // Collects the tables afresh at each call, since deleting and undoing can destroy and create
  // table objects and a kept list would go stale.
  auto tables = [doc] {
    std::vector<QTextTable*> found;
    for (QTextFrame* f : doc->rootFrame()->childFrames())
      if (auto* t = qobject_cast<QTextTable*>(f)) found.push_back(t);
    return found;
  };
  // The 300 rows come back as 256 and 44, so row 256 is the last of the first piece and row 257
  // the first of the second.
  ASSERT_EQ(tables().size(), 2u) << "read in pieces";
  SelectText(editor, "row 258");
  editor->ensureCursorVisible();
  Screenshot(window.get(), "long-table-seam");
  QTextTable* first = tables()[0];
  QTextTable* second = tables()[1];
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  auto top = [layout](QTextTable* t, int row) {
    return layout->blockBoundingRect(t->cellAt(row, 0).firstCursorPosition().block()).top();
  };
  // The step over the seam, from row 256 to row 257, may differ by one pixel at most from the step
  // between rows 255 and 256 inside the first piece. An empty line left between the pieces would
  // show here.
  EXPECT_NEAR(top(second, 0) - top(first, 255), top(first, 255) - top(first, 254), 1)
      << "the first row of a piece follows the last of the piece before as in one table";
  // The first row of the second piece gives up its top border, as the bottom border of the row
  // above already draws that line. The row after it has its border as usual.
  EXPECT_EQ(second->cellAt(0, 0).format().toTableCellFormat().topBorder(), 0) << "the seam is drawn once";
  EXPECT_EQ(second->cellAt(1, 0).format().toTableCellFormat().topBorder(), 1);

  // The caret is in row 258, in the second piece, yet the first piece must gain the column too.
  window->Action("actInsertColRight")->trigger();
  for (QTextTable* t : tables()) EXPECT_EQ(t->columns(), 4);
  // Row 257 opens the second piece, so this deletion changes the seam itself.
  SelectText(editor, "row 257");
  window->Action("actDeleteRows")->trigger();
  window->Action("actSave")->trigger();
  QTextDocument back;
  std::vector<std::string> problems;
  const std::string saved = testsupport::ReadFile(path);
  ASSERT_TRUE(rtf::ReadRtf(saved, back, problems));
  // A text document has a block between two tables. Written out, it would be an empty paragraph
  // that splits the rows into two tables for other readers, so the text searched for is a row's
  // end, such a paragraph and the next row's start.
  EXPECT_EQ(saved.find("\\row\n\\pard\\ql\\par\n\\trowd"), std::string::npos) << "no paragraph between the rows";
  // The saved table may be read in pieces again, so the rows are gathered over all of them and
  // counted as one list.
  QStringList rows;
  for (QTextFrame* f : back.rootFrame()->childFrames()) {
    auto* t = qobject_cast<QTextTable*>(f);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->columns(), 4);
    for (int r = 0; r < t->rows(); ++r) rows << t->cellAt(r, 0).firstCursorPosition().block().text();
  }
  ASSERT_EQ(rows.size(), 299);
  // Indexes start at 0: entry 255 is row 256, and the deleted row 257 leaves row 258 right behind
  // it.
  EXPECT_EQ(rows[255], "row 256");
  EXPECT_EQ(rows[256], "row 258");

  // Row 100 lies in the first piece; the second has to go with it, and one undo has to bring both
  // back.
  SelectText(editor, "row 100");
  window->Action("actDeleteTable")->trigger();
  EXPECT_TRUE(tables().empty());
  window->Action("actUndo")->trigger();
  EXPECT_EQ(tables().size(), 2u) << "undone in one step";
}

TEST_F(RudmarWindow, EditsThroughTheActionsAndSavesRtf) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  QTest::keyClicks(editor, "Heading");
  window->Action("actAlignCenter")->trigger();
  SelectText(editor, "Heading");
  window->Action("actBold")->trigger();
  // The colour comes from the chooseColor callback in MakeWindow, the green looked for in the file
  // below.
  window->Action("actTextColor")->trigger();
  // Moving the caret drops the selection; with it still there, Return would replace the heading.
  editor->moveCursor(QTextCursor::End);
  QTest::keyClick(editor, Qt::Key_Return);
  // A new paragraph takes over the format of the one before, so the centring has to be taken back.
  window->Action("actAlignLeft")->trigger();
  window->Action("actBullets")->trigger();
  QTest::keyClicks(editor, "point");
  QTest::keyClick(editor, Qt::Key_Return);
  // The second trigger ends the list, so that the table goes into an ordinary paragraph.
  window->Action("actBullets")->trigger();
  dialogs.Text("2 x 3");
  window->Action("actInsertTable")->trigger();
  // Inserting a table leaves the caret in its first cell, where this text is looked for later.
  QTest::keyClicks(editor, "cell");
  window->Action("actCellBorderAll")->trigger();

  std::string path = dir / "saved.rtf";
  dialogs.Text(path);
  window->Action("actSaveAs")->trigger();
  EXPECT_EQ(window->windowTitle(), "saved.rtf - Documentation Editor");

  QTextDocument back;
  std::vector<std::string> problems;
  ASSERT_TRUE(rtf::ReadRtf(testsupport::ReadFile(path), back, problems));
  QTextBlock heading = back.begin();
  EXPECT_EQ(heading.text(), "Heading");
  // The mask takes away the bits for vertical alignment, which would spoil the comparison.
  EXPECT_EQ(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(heading.begin().fragment().charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(0, 128, 0));
  ASSERT_TRUE(heading.next().textList());
  EXPECT_EQ(heading.next().text(), "point");
  QTextTable* table = nullptr;
  for (QTextFrame* f : back.rootFrame()->childFrames()) table = table ? table : qobject_cast<QTextTable*>(f);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 3);
  EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), "cell");
  EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 1);
  Screenshot(window.get(), "edited");
}

// Bold, Italic or Underline (Ctrl+B, Ctrl+I, Ctrl+U) at the end of a word
// stops the format for what is typed next and leaves the word as it is;
// inside a word it formats the word.
TEST_F(RudmarWindow, FormatKeyAtAWordsEndAppliesToWhatFollows) {
  const struct {
    const char* action;
    bool (*on)(const QTextCharFormat&);
  } cases[] = {{"actBold", [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; }},
               {"actItalic", [](const QTextCharFormat& f) { return f.fontItalic(); }},
               {"actUnderline", [](const QTextCharFormat& f) { return f.fontUnderline(); }}};
  for (const auto& c : cases) {
    // Each format gets a new window, so none is carried over from the case before.
    auto window = MakeWindow();
    QTextEdit* editor = window->RichViewEdit1();
    SCOPED_TRACE(c.action);
    window->Action(c.action)->trigger();
    QTest::keyClicks(editor, "AAA BBB");
    // The caret stands right behind BBB, with nothing selected. The word must stay as it is and
    // only the typing format change.
    window->Action(c.action)->trigger();
    QTest::keyClicks(editor, " CCC");
    const QTextBlock block = editor->document()->begin();
    ASSERT_EQ(block.text(), "AAA BBB CCC");
    QTextCursor at(block);
    // A cursor's charFormat is that of the character before it, so position i reads character i: 1
    // to 7 are AAA BBB, 8 to 11 the blank and CCC.
    for (int i = 1; i <= 11; ++i) {
      at.setPosition(block.position() + i);
      EXPECT_EQ(c.on(at.charFormat()), i <= 7) << "character " << i;
    }
    // Inside a word the key formats the whole word.
    at.setPosition(block.position() + 9);
    editor->setTextCursor(at);
    window->Action(c.action)->trigger();
    at.setPosition(block.position() + 11);
    EXPECT_TRUE(c.on(at.charFormat()));
  }
}

TEST_F(RudmarWindow, AboutShowsTheSharedBoxWithTheEditorsTitle) {
  auto window = MakeWindow();
  QString seen;
  // The box is modal and the trigger below does not return while it is open, so the check is
  // queued first and runs in the box's own event loop. The click at its end closes the box and
  // lets the test go on.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = box->findChild<QLabel*>("Label2")->text();
    box->findChild<QPushButton*>("BitBtn1")->click();
  });
  window->Action("actAbout")->trigger();
  EXPECT_EQ(seen, "RTF Editor");
  EXPECT_EQ(tools::AboutTitle(), "RTF Editor");
}

TEST_F(RudmarWindow, CaptionMarksAModifiedDocumentAndClosingAsks) {
  std::string path = dir.Write("notes.rtf", "{\\rtf1 Notes\\par}");
  auto window = MakeWindow();
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  EXPECT_EQ(window->windowTitle(), "notes.rtf - Documentation Editor");
  window->RichViewEdit1()->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->RichViewEdit1(), " more");
  EXPECT_EQ(window->windowTitle(), "notes.rtf (*) - Documentation Editor");
  Screenshot(window.get(), "modified");

  dialogs.Button(1);  // Cancel
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  // Compared before the second close, which asks again and adds to the log.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Documentation Editor: Save changes to notes.rtf?"});

  dialogs.Button(3);  // Yes: saved, then closed
  EXPECT_TRUE(window->close());
  // Read from disk rather than from the window, to show that Yes wrote the file before closing.
  QTextDocument back;
  std::vector<std::string> problems;
  ASSERT_TRUE(rtf::ReadRtf(testsupport::ReadFile(path), back, problems));
  EXPECT_EQ(back.toPlainText(), "Notes more");
}

TEST_F(RudmarWindow, ReadOnlyFileOnSaveKeepsTheDocument) {
  std::string path = dir.Write("locked.rtf", "{\\rtf1 Locked\\par}");
  auto window = MakeWindow();
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  // The caret is still at the start after opening, hence xLocked below.
  QTest::keyClicks(window->RichViewEdit1(), "x");
  // The file becomes read-only only after it was opened, so it is the save that meets it.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(window->Save());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Documentation Editor: Cannot save locked.rtf: the file is read-only"});
  // The flag has to survive the failed save: without it the close below would drop the text
  // without asking.
  EXPECT_TRUE(window->RichViewEdit1()->document()->isModified());
  EXPECT_EQ(window->RichViewEdit1()->toPlainText(), "xLocked");
  EXPECT_EQ(testsupport::ReadFile(path), "{\\rtf1 Locked\\par}");
  dialogs.Button(2);  // No: close without saving
  EXPECT_TRUE(window->close());
}

TEST_F(RudmarWindow, MisspeltWordsAreMarkedAndIgnoreAllClearsThem) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  QTest::keyClicks(editor, "Thsi wrng text has a wrng word");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "and wrng again, again and and");
  // Three of the marks are in the first paragraph. In the second, "again, again" is not taken as
  // repeated because of the comma, while "and and" marks its second word.
  EXPECT_EQ(Marked(editor), (QStringList{"Thsi", "wrng", "wrng", "wrng", "and"})) << "a repeated word is marked";
  Screenshot(window.get(), "spelling");

  // One past the start puts the position inside the word.
  int at = editor->toPlainText().indexOf("wrng") + 1;
  // The menu belongs to the caller, so the pointer deletes it.
  std::unique_ptr<QMenu> menu(window->ContextMenuAt(at));
  QAction* ignore = nullptr;
  for (QAction* a : menu->actions()) ignore = a->text() == "Ignore All" ? a : ignore;
  ASSERT_TRUE(ignore);
  menu->adjustSize();
  Screenshot(menu.get(), "spelling-menu");
  ignore->trigger();
  // All three are cleared, in both paragraphs, though the menu was opened on the first. The
  // repeated word keeps its mark, as ignoring concerns spelling.
  EXPECT_EQ(Marked(editor), (QStringList{"Thsi", "and"}));

  at = editor->toPlainText().indexOf("Thsi") + 1;
  // Built anew for the other word; the reset also deletes the first menu.
  menu.reset(window->ContextMenuAt(at));
  QAction* suggestion = nullptr;
  for (QAction* a : menu->actions()) suggestion = a->text() == "This" ? a : suggestion;
  ASSERT_TRUE(suggestion) << "hunspell suggests This for Thsi";
  suggestion->trigger();
  EXPECT_TRUE(editor->toPlainText().startsWith("This wrng"));
}

// A long document full of unknown words opens without the checker going
// over it: the paragraphs on screen are marked once the window has drawn,
// those further down when they are scrolled to; an edit marks its
// paragraph at once, wherever it is.
TEST_F(RudmarWindow, SpellingMarksFollowWhatIsOnScreen) {
  std::string rtf = "{\\rtf1\\ansi ";
  // Three unknown words in each paragraph, so the marks can be counted in threes. The numbers are
  // not marked.
  for (int n = 0; n < 1000; ++n) rtf += "Paragraf " + std::to_string(n) + " wrng qzxv text\\par\n";
  const std::string path = dir.Write("long.rtf", rtf + "}");
  auto window = MakeWindow();
  // The size limits how many paragraphs can be on screen, which the upper bound below relies on.
  window->resize(600, 400);
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  QTextEdit* editor = window->RichViewEdit1();
  // Opening alone marks nothing yet; the paint and the check that follows it run here.
  QApplication::processEvents();
  const QStringList first = Marked(editor);
  ASSERT_GE(first.size(), 9);
  EXPECT_EQ(first.mid(0, 3), (QStringList{"Paragraf", "wrng", "qzxv"}));
  // Leaves room for up to 100 paragraphs on screen; checking the whole document would give 3000
  // marks.
  EXPECT_LT(first.size(), 3 * 100) << "only what the window shows is checked";
  // Steps back over empty blocks at the end to the last paragraph with text.
  QTextBlock last = editor->document()->lastBlock();
  while (last.text().isEmpty()) last = last.previous();
  ASSERT_EQ(last.text(), "Paragraf 999 wrng qzxv text");
  EXPECT_TRUE(last.layout()->formats().isEmpty());

  // Typed far below the screen: marked as typed.
  QTextBlock middle = editor->document()->findBlockByNumber(700);
  QTextCursor c(middle);
  c.movePosition(QTextCursor::EndOfBlock);
  c.insertText(" blorf");
  ASSERT_EQ(middle.text(), "Paragraf 700 wrng qzxv text blorf");
  // The paragraph was never shown, so its three older unknown words are marked together with
  // blorf.
  EXPECT_EQ(middle.layout()->formats().size(), 4);
  // Selects blorf back from the paragraph's end, so that the insertion replaces it.
  c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
  c.insertText("word");
  EXPECT_EQ(middle.layout()->formats().size(), 3) << "a mended word loses its mark";

  editor->moveCursor(QTextCursor::End);
  editor->ensureCursorVisible();
  QApplication::processEvents();
  EXPECT_EQ(last.layout()->formats().size(), 3) << "marked once shown";
  Screenshot(window.get(), "spelling-long-document");
}

// A document of one word of a million letters: the window draws it at
// once (the text engine took minutes to break such a word into lines),
// scrolls to its end, and its lines are full to the edge. Saved in the
// editor's own format it is the one word again. (A few seconds: a million
// letters read, laid out, saved and read again; a shorter word would not
// show what the text engine did with it.)
TEST_F(RudmarWindow, ADocumentOfOneLongWordOpensAtOnce) {
  // The piece has 13 letters, so the loop stops at 1,000,012.
  QString word;
  while (word.size() < 1'000'000) word += "qxlorvandemik";
  const std::string path = dir.Write("word.rtf", "{\\rtf1\\ansi " + word.toStdString() + "\\par}");
  auto window = MakeWindow();
  window->resize(800, 600);
  // The empty window is drawn before the clock starts, to keep that out of the time measured.
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  // Grabbing paints the window at once, so the time includes the layout and not just the reading.
  EXPECT_FALSE(window->grab().isNull());
  const qint64 shown = timer.elapsed();
  QTextEdit* editor = window->RichViewEdit1();
  editor->moveCursor(QTextCursor::End);
  editor->ensureCursorVisible();
  QApplication::processEvents();
  EXPECT_FALSE(window->grab().isNull());
  EXPECT_LT(shown, 10'000) << "ms to the first picture";
  EXPECT_LT(timer.elapsed(), 20'000) << "ms to the end of the document";
  // The count includes the final paragraph's end, so one less is the last position a caret can
  // have.
  const int end = editor->document()->characterCount() - 1;
  // Asks which position lies at the lower right corner of the view; within 200 of the end means
  // that the scrolling really got there.
  EXPECT_GT(editor->cursorForPosition(editor->viewport()->rect().bottomRight()).position(), end - 200)
      << "the end is on screen";
  Screenshot(window.get(), "one-long-word-end");
  // The second block is the second slice of the word.
  QTextCursor seam(editor->document()->begin().next());
  editor->setTextCursor(seam);
  editor->ensureCursorVisible();
  QScrollBar* bar = editor->verticalScrollBar();
  bar->setValue(bar->value() - editor->viewport()->height() / 2);  // the short line before it in view
  Screenshot(window.get(), "one-long-word-slice-start");

  // Every line but a slice's last is full: the room left is less than a letter.
  const QFontMetricsF metrics(editor->document()->begin().begin().fragment().charFormat().font());
  int lines = 0, full = 0;
  for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
    // The last line of each slice is left out, as it may rightly be short.
    for (int i = 0; i + 1 < b.layout()->lineCount(); ++i, ++lines) {
      const QTextLine line = b.layout()->lineAt(i);
      // The width left over is compared with the font's widest character: if less is left, the
      // line counts as full. The comparison adds 1 or 0.
      full += line.width() - line.naturalTextWidth() < metrics.maxWidth();
    }
  }
  // Without a lower bound the equality below would also hold for no lines at all.
  EXPECT_GT(lines, 1000);
  EXPECT_EQ(full, lines);

  const std::string own = dir / "word.rvf";
  dialogs.Text(own);
  window->Action("actSaveAs")->trigger();
  // Found in one run, the word has no paragraph break where the slices met.
  EXPECT_NE(testsupport::ReadFile(own).find(word.toStdString()), std::string::npos) << "the word whole";
  ASSERT_TRUE(window->OpenFile(own, DocumentFormat::Rvf));
  QStringList texts;
  for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) texts << b.text();
  // Joined without a separator, the slices have to give the word with nothing lost or doubled at
  // the seams.
  EXPECT_EQ(texts.join(""), word);
  EXPECT_GT(texts.size(), 1) << "held in slices again";
  EXPECT_FALSE(editor->document()->isUndoAvailable()) << "the slices are no edit";
  // The file name was the only question: neither opening nor saving brought up a message.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"file: Save As"});
}

// Ordinary paragraphs wrap at word boundaries, as the text engine wraps
// the paragraph on its own, and a word longer than the line but far from
// the length of one held in slices is broken where it meets the edge.
TEST_F(RudmarWindow, ParagraphsWrapAtWordsAndALongWordAtTheEdge) {
  QString text;
  for (int i = 0; i < 12; ++i) text += "Plain words of a known paragraph wrap where a blank is. ";
  QString longWord;
  while (longWord.size() < 400) longWord += "qxlorvandemik";
  text += longWord + " and the words after the long one go on to the end.";
  const std::string path = dir.Write("plain.rtf", "{\\rtf1\\ansi " + text.toStdString() + "\\par}");
  auto window = MakeWindow();
  window->resize(640, 480);
  ASSERT_TRUE(window->OpenFile(path, DocumentFormat::Rtf));
  QApplication::processEvents();
  QTextEdit* editor = window->RichViewEdit1();
  // The whole text is one block, so the long word was not cut into slices; the line numbers
  // compared below depend on that.
  const QTextBlock block = editor->document()->begin();
  ASSERT_EQ(block.text(), text);
  const QTextLayout* shown = block.layout();

  // The reference: the same text in the same font, broken by a plain QTextLayout. Its lines get
  // the width of the first line shown, so any difference comes from the wrapping itself.
  QTextLayout alone(text, block.begin().fragment().charFormat().font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  alone.setTextOption(option);
  alone.beginLayout();
  for (QTextLine line = alone.createLine(); line.isValid(); line = alone.createLine())
    line.setLineWidth(shown->lineAt(0).width());
  alone.endLayout();
  ASSERT_EQ(shown->lineCount(), alone.lineCount());
  // The word has 403 letters, 31 times 13. The offsets tell line ends inside it from those between
  // words.
  const int wordStart = int(text.indexOf(longWord)), wordEnd = wordStart + int(longWord.size());
  int inWord = 0;
  bool wordStartsALine = false;
  for (int i = 0; i < shown->lineCount(); ++i) {
    const QTextLine line = shown->lineAt(i);
    // The word has to begin on a new line rather than fill up the line before it, since a break at
    // a blank comes first.
    wordStartsALine |= line.textStart() == wordStart;
    EXPECT_EQ(line.textStart(), alone.lineAt(i).textStart()) << "line " << i;
    const int end = line.textStart() + line.textLength();
    // A line that ends strictly inside the long word is counted. Any other has to end at the
    // text's end or just behind a blank, because the blank at a break belongs to the line before.
    if (end > wordStart && end < wordEnd) ++inWord;
    else EXPECT_TRUE(end == text.size() || text[end - 1] == ' ') << "line " << i << " ends inside a word";
  }
  EXPECT_GE(inWord, 2) << "the long word fills lines to the edge";
  EXPECT_TRUE(wordStartsALine);
}

TEST_F(RudmarWindow, AutoCorrectAndLinksOnABlank) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  QTest::keyClicks(editor, "teh");
  QTest::keyClick(editor, Qt::Key_Space);
  // The comma sets off the correction as the blank does, and the capital is kept.
  QTest::keyClicks(editor, "Teh,");
  QTest::keyClicks(editor, " see www.example.org");
  QTest::keyClick(editor, Qt::Key_Space);
  QTest::keyClicks(editor, "now");
  EXPECT_EQ(editor->toPlainText(), "the The, see www.example.org now");
  QTextCursor c(editor->document());
  c.setPosition(editor->toPlainText().indexOf("example"));
  EXPECT_EQ(c.charFormat().anchorHref(), "http://www.example.org");
  c.setPosition(editor->toPlainText().indexOf("now") + 1);
  EXPECT_FALSE(c.charFormat().isAnchor()) << "the link ends at the blank";

  // Ctrl+click follows web links and refuses other kinds.
  QRect rect = editor->cursorRect(QTextCursor(editor->document()->findBlock(0)));
  c.setPosition(editor->toPlainText().indexOf("example"));
  // cursorRect gives viewport coordinates, so the click has to go to the viewport and not to the
  // editor.
  QPoint inside = editor->cursorRect(c).center();
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, inside);
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.org"});
  (void)rect;
}

TEST_F(RudmarWindow, FontBoxesBeepOnUnknownNamesAndSizes) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  QTest::keyClicks(editor, "word");
  // The boxes act on the selection, which makes the change, or its absence, visible in the text's
  // format.
  editor->selectAll();
  QTextCharFormat before = editor->textCursor().charFormat();

  window->cmbFont()->lineEdit()->setText("No Such Font Family");
  QTest::keyClick(window->cmbFont()->lineEdit(), Qt::Key_Return);
  window->cmbFontSize()->lineEdit()->setText("huge");
  QTest::keyClick(window->cmbFontSize()->lineEdit(), Qt::Key_Return);
  // One beep for each refused entry, and neither may touch the selected text.
  EXPECT_EQ(window->BeepCount(), 2);
  EXPECT_EQ(editor->textCursor().charFormat(), before);

  // Typed in small letters, the name is set in the font's own spelling.
  window->cmbFont()->lineEdit()->setText("dejavu sans mono");
  QTest::keyClick(window->cmbFont()->lineEdit(), Qt::Key_Return);
  window->cmbFontSize()->lineEdit()->setText("20");
  QTest::keyClick(window->cmbFontSize()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(window->BeepCount(), 2);
  QTextCharFormat after = editor->textCursor().charFormat();
  EXPECT_EQ(after.fontFamilies().toStringList(), QStringList{"DejaVu Sans Mono"});
  EXPECT_EQ(after.fontPointSize(), 20);
}

TEST_F(RudmarWindow, MissingDictionaryTurnsSpellingOffWithOneMessage) {
  WindowOptions options;
  // Both point to the temporary folder, which holds no dictionary, and MakeWindow leaves this
  // option alone.
  options.dictionaries = DictionaryFolders{{dir.path()}, {dir.path()}};
  auto window = MakeWindow(options);
  // The message comes while the window is made, before anything is typed; the count at the end
  // shows that typing does not repeat it.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{
                             "Documentation Editor: No spelling dictionary and thesaurus for English (US) were "
                             "found; spelling is off."});
  QTest::keyClicks(window->RichViewEdit1(), "wrng wrds");
  EXPECT_TRUE(Marked(window->RichViewEdit1()).isEmpty());
  EXPECT_EQ(dialogs.log.size(), 1u);
}

TEST_F(RudmarWindow, TableActionsReshapeTheTable) {
  auto window = MakeWindow();
  QTextEdit* editor = window->RichViewEdit1();
  dialogs.Text("2 x 2");
  window->Action("actInsertTable")->trigger();
  QTextTable* t = editor->textCursor().currentTable();
  ASSERT_TRUE(t);
  struct Step {
    const char* action;
    int rows, columns;
  };
  // The steps build on each other, each with the size after it: 2 x 2 becomes 3 x 2, then 3 x 3, 4
  // x 3, 4 x 4, and the two deletions lead back to 3 x 3.
  const Step steps[] = {{"actInsertRowBelow", 3, 2}, {"actInsertColRight", 3, 3}, {"actInsertRowAbove", 4, 3},
                        {"actInsertColLeft", 4, 4},  {"actDeleteRows", 3, 4},     {"actDeleteCols", 3, 3}};
  for (const Step& step : steps) {
    window->Action(step.action)->trigger();
    EXPECT_EQ(t->rows(), step.rows) << step.action;
    EXPECT_EQ(t->columns(), step.columns) << step.action;
  }
  window->Action("actSelectRows")->trigger();
  window->Action("actMergeCells")->trigger();
  // The table has three columns by now, so a span of 3 means that the whole row became one cell.
  EXPECT_EQ(t->cellAt(editor->textCursor()).columnSpan(), 3);
  window->Action("actSplitCells")->trigger();
  EXPECT_EQ(t->cellAt(editor->textCursor()).columnSpan(), 1);
  window->Action("actCellAlignMiddle")->trigger();
  EXPECT_EQ(t->cellAt(editor->textCursor()).format().toTableCellFormat().verticalAlignment(),
            QTextCharFormat::AlignMiddle);
  window->Action("actDeleteTable")->trigger();
  // Asked through the cursor, because the table that t pointed to is gone.
  EXPECT_FALSE(editor->textCursor().currentTable());
  dialogs.Text("0 x 9");
  window->Action("actInsertTable")->trigger();
  // Only the last entry is compared, as the log also holds what the dialogs before it left there.
  EXPECT_EQ(dialogs.log.back(), "Documentation Editor: \"0 x 9\" is no table size: give rows x columns, at most 500 x 63.");
}

TEST_F(RudmarWindow, MenusToolBarsAndLanguageButton) {
  auto window = MakeWindow();
  QStringList titles;
  for (QAction* a : window->menuBar()->actions()) titles << a->text();
  // The ampersand marks the access key: Font has F, so Format takes o.
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Font", "&Paragraph", "F&ormat", "&Insert", "&Table", "Help"}));
  EXPECT_EQ(window->Action("actFont")->text(), "&Font... (Standard)");
  EXPECT_EQ(window->Action("actFontEx")->text(), "Font... (Advanced)");
  QStringList bars;
  for (QToolBar* b : window->findChildren<QToolBar*>()) bars << b->windowTitle();
  EXPECT_EQ(bars, (QStringList{"Main", "Font", "Formatting", "Table", "Cell Borders"}));
  EXPECT_EQ(window->LanguageButton()->text(), "Language");
  EXPECT_EQ(window->LanguageButton()->toolTip(), "English (US)");
  Screenshot(window.get(), "new-document");
}

}  // namespace
}  // namespace rudmar
