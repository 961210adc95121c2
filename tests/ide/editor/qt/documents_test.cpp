// Editor documents in the test host offscreen: files opened in tabs in the
// host order, switching tabs, the typed "}", the find and spelling dialogs,
// and screenshots of the document kinds to build/screens/editor/.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "document_dialogs.h"
#include "source_document.h"
#include "temp_dir.h"
#include "test_host.h"
#include "text_documents.h"
#include "widget_fixture.h"

using namespace widget_test;
using namespace editor;

namespace {

const char kSource[] =
    "/* Count presses of the key on GP3\n"
    "   and show the count on GP0..GP2. */\n"
    "#include <16F54.h>\n"
    "\n"
    "#ifdef SLOW\n"
    "#define PAUSE 500\n"
    "#else\n"
    "#define PAUSE 50\n"
    "#endif\n"
    "\n"
    "int8 count;\n"
    "\n"
    "void show(int8 value)\n"
    "{\n"
    "    output_b(value & 7);\n"
    "}\n"
    "\n"
    "void main()\n"
    "{\n"
    "    while (TRUE) {\n"
    "        if (input(PIN_B3)) {\n"
    "            count++;\n"
    "            show(count);\n"
    "            printf(\"Presed %d tims\\n\", count); // teh count\n"
    "        }\n"
    "        delay_ms(PAUSE);\n"
    "    }\n"
    "}\n";

class HostDocuments : public ::testing::Test, public WithApp {
 protected:
  HostDocuments() {
    QFont font("Courier New");
    font.setPixelSize(13);
    host.Editor().SetEditorFont(font);
    host.resize(720, 460);
    host.show();
    // Key events need a window that is shown, active and focused, so the fixture waits for it here
    // before setting the focus.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    host.Editor().setFocus();
    QApplication::processEvents();
  }
  // One control serves all tabs and shows the document of the current one, so what this returns
  // describes another document after each switch or opened file.
  MemoControl& C() { return host.Editor().Control(); }
  template <class T>
  T* Active() { return dynamic_cast<T*>(host.GetActiveEditorFile()); }
  // The fold scan at once: hand-over, worker, collection.
  void Fold(TcodefoldingEditor& doc) {
    // The first wait lets a scan already under way finish before the text is handed over. The
    // second makes sure the result is there when ApplyFoldScan collects it.
    doc.Worker.WaitIdle();
    doc.StartFoldScan();
    doc.Worker.WaitIdle();
    doc.ApplyFoldScan();
  }
  void Save(const char* name) {
    host.Editor().FlushCaret();
    QApplication::processEvents();
    const QString folder = QString(SUITE_BUILD_DIR) + "/screens/editor";
    QDir().mkpath(folder);
    // A failed assertion leaves only this helper: the test is marked as failed but goes on with
    // its next step.
    ASSERT_TRUE(host.grab().save(folder + "/" + name + ".png"));
  }
  static void SaveDialog(QWidget& dialog, const char* name) {
    const QString folder = QString(SUITE_BUILD_DIR) + "/screens/editor";
    QDir().mkpath(folder);
    dialog.grab().save(folder + "/" + name + ".png");
  }

  // Declared before the host, so the folder outlives it and the open files still exist while the
  // host closes.
  testsupport::TempDir dir;
  editor_qt::TestHost host;
};

// A file name with letters outside ASCII shows as such in its tab.
TEST_F(HostDocuments, TabShowsANameOutsideAscii) {
  // The literal is split before "e.c" because a hex escape takes in every hex digit after it, and
  // the e would become part of \x9F.
  ASSERT_TRUE(host.OpenFile(dir.Write("Gr\xC3\xB6\xC3\x9F" "e.c", kSource)));
  EXPECT_EQ(host.Tabs().tabText(0), QString::fromUtf8(" Gr\xC3\xB6\xC3\x9F" "e.c"));
}

TEST_F(HostDocuments, OpensFilesInTabsAndKeepsEachView) {
  const std::string c = dir.Write("keys.c", kSource), t = dir.Write("notes.txt", "line one\nline two\n");
  ASSERT_TRUE(host.OpenFile(c));
  C().MoveCursorTo(4, 20);
  C().SetTopLine(5);
  ASSERT_TRUE(host.OpenFile(t));
  EXPECT_EQ(host.Tabs().count(), 2);
  EXPECT_EQ(host.Tabs().tabText(1), " notes.txt");
  EXPECT_EQ(C().ActiveLines().Get(0), "line one");
  C().MoveCursorTo(2, 1);
  // Typed at column 2 of "line two", the X gives "liXne two" and leaves the cursor at column 3.
  // The tab's star marks the change.
  QTest::keyClicks(&host.Editor(), "X");
  EXPECT_EQ(host.Tabs().tabText(1), " notes.txt *");

  // Cursor and top line belong to the document, not the control: each must return with its tab,
  // although the other document has moved the same control since.
  host.Tabs().setCurrentIndex(0);
  EXPECT_EQ(C().ActiveLines().Get(0), "/* Count presses of the key on GP3");
  EXPECT_EQ(C().CurY(), 20);
  EXPECT_EQ(C().CurX(), 4);
  EXPECT_EQ(C().TopLine(), 5);
  host.Tabs().setCurrentIndex(1);
  EXPECT_EQ(C().ActiveLines().Get(1), "liXne two");
  EXPECT_EQ(C().CurX(), 3);

  EXPECT_EQ(host.OpenFile(c), host.Documents().GetItem(0)) << "an open file comes to the front";
  EXPECT_EQ(host.Tabs().currentIndex(), 0);
  EXPECT_EQ(host.Documents().Count(), 2);
  host.CloseTab(0);
  EXPECT_EQ(host.Tabs().count(), 1);
  EXPECT_EQ(C().ActiveLines().Get(1), "liXne two") << "the remaining tab is shown";
}

TEST_F(HostDocuments, TypedClosingBraceIsAlignedAfterTheKey) {
  ASSERT_TRUE(host.OpenFile(dir.Write("b.c", "void f()\n{\n    if (x) {\n        y;\n        \n")));
  C().MoveCursorTo(8, 4);
  QTest::keyClicks(&host.Editor(), "}");
  // Checked before events are processed: the key itself puts the brace at column 8. The alignment
  // runs from the event queue and moves it to column 4, under the "if", with the cursor behind it
  // at 5.
  EXPECT_EQ(C().ActiveLines().Get(4), "        }");
  QApplication::processEvents();
  EXPECT_EQ(C().ActiveLines().Get(4), "    }");
  EXPECT_EQ(C().CurX(), 5);
}

TEST_F(HostDocuments, FindDialogSearchesTheShownDocument) {
  auto* doc = dynamic_cast<TeditorFileMemo*>(host.OpenFile(dir.Write("f.c", kSource)));
  ASSERT_TRUE(doc);
  // Column 18 lies inside "count" in "show(count);", and that word is what the dialog opens with.
  C().MoveCursorTo(18, 22);
  doc->ShowFindDialog();
  auto* dialog = host.findChild<editor_qt::SearchDialog*>();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(dialog->FindEdit()->text(), "count");
  EXPECT_EQ(TeditorFileMemo::LastSearchText(), "count");
  C().MoveCursorTo(0, 0);
  dialog->FindNext();
  EXPECT_EQ(C().GetSelText(), "Count") << "case ignored";
  dialog->FindNext();
  EXPECT_EQ(C().CurY(), 1);
  dialog->FindNext();
  EXPECT_EQ(C().CurY(), 10);
  EXPECT_EQ(C().GetSelText(), "count");
  Save("find-dialog");
  SaveDialog(*dialog, "find-dialog-window");
  dialog->reject();
  EXPECT_FALSE(C().FindDialogOpen);
}

TEST_F(HostDocuments, SpellingDialogReplacesTheWord) {
  auto* doc = dynamic_cast<TeditorFileSrc*>(host.OpenFile(dir.Write("s.c", kSource)));
  ASSERT_TRUE(doc);
  // Answers each modal question as it comes; calls left over once the
  // check is done find `finished` set and do nothing.
  struct Script {
    std::vector<std::string> words;
    bool shot = false, finished = false;
  };
  auto script = std::make_shared<Script>();
  std::shared_ptr<std::function<void()>> answer = std::make_shared<std::function<void()>>();
  // The function reaches itself only through this weak pointer. A strong one would form a cycle
  // and never be freed, while a timer that fires after the test finds the pointer expired and does
  // nothing.
  std::weak_ptr<std::function<void()>> self = answer;
  *answer = [script, self] {
    if (script->finished) return;
    auto next = [self] {
      if (auto f = self.lock()) (*f)();
    };
    auto* dialog = dynamic_cast<editor_qt::SpellDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      // No dialog is open yet, or the next has not come up, so look again in 10 ms.
      QTimer::singleShot(10, next);
      return;
    }
    // Copied out before the click, since the dialog may have moved on by the time the word is used
    // again.
    const std::string word = dialog->findChild<QLabel*>("word")->text().toStdString();
    script->words.push_back(word);
    if (!script->shot) {
      SaveDialog(*dialog, "spelling-dialog");
      script->shot = true;
    }
    if (word == "Presed") {
      const auto items = dialog->findChild<QListWidget*>()->findItems("Pressed", Qt::MatchExactly);
      EXPECT_EQ(items.size(), 1);
      if (!items.empty()) dialog->findChild<QListWidget*>()->setCurrentItem(items[0]);
    }
    dialog->findChild<QPushButton*>(word == "Presed" ? "replace" : "skip")->click();
    QTimer::singleShot(0, next);
  };
  // SpellCheckStrings returns only when the check is over, so the first answer must be queued
  // before the call. It then runs in the event loop of the modal dialog.
  QTimer::singleShot(0, [self] {
    if (auto f = self.lock()) (*f)();
  });
  doc->SpellCheckStrings();
  script->finished = true;
  const std::vector<std::string>& words = script->words;
  // Only words in the string literal are reported: "teh" stands in a comment of the same line and
  // is passed over.
  EXPECT_EQ(words, (std::vector<std::string>{"Presed", "tims"}));
  EXPECT_EQ(C().ActiveLines().Get(23), "            printf(\"Pressed %d tims\\n\", count); // teh count");
}

TEST_F(HostDocuments, Screens) {
  auto* c = dynamic_cast<TeditorFileSrc*>(host.OpenFile(dir.Write("keys.c", kSource)));
  ASSERT_TRUE(c);
  host.OpenFile(dir.Write("notes.txt", "A plain text file.\nNo colours here: int main() { return 0; }\n"));
  host.OpenFile(dir.Write("compare.$$$", "    int8 count;\nD <!    int8 total;\nI !>    int16 total;\n    void main()\n"));
  TElementStyle assembly, text;
  assembly.Info = "List File Assembly code";
  assembly.Font.Color = 0x800000;
  assembly.BGColor = 0xF0F0F0;
  text.Info = "List File Text";
  text.Font.Color = 0x006000;
  text.Font.Style = fsItalic;
  text.BGColor = clNone;
  host.Styler().AllStyles.push_back(assembly);
  host.Styler().AllStyles.push_back(text);
  host.OpenFile(dir.Write("keys.lst", "....................  void main()\n0000:  MOVLW  07\n0001:  TRIS   6\n"
                                      "....................  {\n0002:  CLRF   08\n"));
  // The length is given because the data contains zero bytes, at which a plain C string would end:
  // 8 bytes, "count=7", three more bytes and " The end." make 8 + 7 + 3 + 9 = 27.
  ASSERT_TRUE(host.OpenBinaryFile(
      dir.Write("blob.bin", std::string("\x0C\x00\x25\x00\x06\x0A\xFF\x0A" "count=7\0\x01\x02 The end.", 27))));
  EXPECT_TRUE(C().ReadOnly);
  EXPECT_EQ(C().LineHexInc, 16u);
  Save("doc-binary");

  // Tabs follow the order of opening: C source 0, text 1, compare 2, list 3, binary 4.
  host.Tabs().setCurrentIndex(0);
  Fold(*c);
  C().SetRegionExpanded(4, false);
  c->SetBreakpointMark(21);
  C().MoveCursorTo(0, 14);
  Save("doc-c-source-folded");
  host.DebuggerSwitch().setChecked(true);
  c->SetExecutionLine(24);
  Save("doc-c-source-debugging");
  EXPECT_TRUE(C().ActiveLineSettings.ShowActiveLineIndicator);
  host.DebuggerSwitch().setChecked(false);
  EXPECT_FALSE(C().ActiveLineSettings.ShowActiveLineIndicator);
  host.Tabs().setCurrentIndex(1);
  Save("doc-text");
  host.Tabs().setCurrentIndex(2);
  Save("doc-compare");
  // The viewport alone is grabbed because the cell rectangles are used as positions in this
  // picture. That holds at a display scale of 1.
  const QImage compare = host.Editor().viewport()->grab().toImage();
  const Rect row = C().CellRect(2, 1);
  EXPECT_EQ(compare.pixelColor(row.left + 1, row.top + 1), Q(kDeletedLineColour));
  const Rect row2 = C().CellRect(2, 2);
  EXPECT_EQ(compare.pixelColor(row2.left + 1, row2.top + 1), Q(kInsertedLineColour));
  host.Tabs().setCurrentIndex(3);
  Save("doc-list");
}

}  // namespace
