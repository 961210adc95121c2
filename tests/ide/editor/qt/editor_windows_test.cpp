// Editor Properties, Goto Line, Print File, the print preview and the
// floating editor windows offscreen; screenshots of each to
// build/screens/editor/.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <sstream>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

#include "floating_window.h"
#include "platform/ini_file.h"
#include "preview_printer.h"
#include "preview_window.h"
#include "print_dialog.h"
#include "scripted_dialogs.h"
#include "settings_dialogs.h"
#include "temp_dir.h"
#include "test_host.h"
#include "text_documents.h"
#include "widget_fixture.h"

using namespace widget_test;
using namespace editor;

namespace {

// Pending events run before the grab so that layout and painting queued by the caller are in the
// picture. The result of save is not looked at, so a picture that cannot be written does not fail
// the test.
void Screen(QWidget& widget, const char* name) {
  const QString folder = QString(SUITE_BUILD_DIR) + "/screens/editor";
  QDir().mkpath(folder);
  QApplication::processEvents();
  widget.grab().save(folder + "/" + name + ".png");
}

// WithApp is a base, so the QApplication exists before a test body makes a dialog. The order of
// the members counts too: ini is built from dir, and members are initialised in the order they are
// declared.
struct EditorDialogs : ::testing::Test, WithApp {
  testsupport::TempDir dir;
  std::string ini = dir / "tesk.ini";
};

// One dialog object goes through typing, Cancel, repeated showing and OK, so each part starts from
// the state the one before it left. In particular the last part runs on a dialog that has already
// been cancelled.
TEST_F(EditorDialogs, PropertiesSizeBoxSampleCancelAndBadNumbers) {
  editor_qt::EditorPropertiesDialog dialog(ini);
  dialog.show();
  auto* size = dialog.findChild<QComboBox*>("FontSizeBox");
  ASSERT_TRUE(size);
  size->lineEdit()->clear();
  // The box drops what is not a digit as it is typed: of "1x4!" the "1" and the "4" stay. The line
  // edit was cleared first, or the digits would join the stored size.
  QTest::keyClicks(size->lineEdit(), "1x4!");
  EXPECT_EQ(size->currentText(), "14");
  Screen(dialog, "editor-properties-general");
  dialog.ShowPage(1);
  Screen(dialog, "editor-properties-display");
  dialog.ShowPage(2);
  dialog.SelectElement(ceKeywords);
  Screen(dialog, "editor-properties-color");

  // Cancel restores the stored colours; the sample text is shown once however often.
  const TColorClass stored = dialog.Settings().Scheme;
  auto* fore = dialog.findChild<QComboBox*>("comboForeColor");
  fore->setCurrentIndex(fore->findText("Lime"));
  // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
  // emits it to make the dialog take the colour for the selected element.
  emit fore->activated(fore->currentIndex());
  EXPECT_EQ(dialog.Settings().Scheme.Colours[ceKeywords].fg, clLime);
  dialog.findChild<QPushButton*>("btnCancel")->click();
  EXPECT_EQ(dialog.Settings().Scheme.Colours, stored.Colours);
  dialog.show();
  dialog.hide();
  dialog.show();
  EXPECT_EQ(dialog.Sample().Control().Lines().Count(), 14);
  EXPECT_EQ(dialog.Sample().Control().Lines().Get(1), "#include <stdio.h>                 ");

  // A tab size that is not a number: the conversion message, and 0 (kept within 1..32 by the control).
  testsupport::ScriptedDialogs dialogs;
  // The scripted dialogs are in place before OK is clicked, so the message lands in their log
  // instead of waiting for a user.
  dialog.findChild<QLineEdit*>("editTabSize")->setText("three");
  dialog.findChild<QPushButton*>("btnOK")->click();
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_NE(dialogs.log[0].find("Error converting the value to integer in Tab size"), std::string::npos);
  // The fallback is -1, so the 0 must have been written to the file: a bad number does not stop OK
  // from saving.
  EXPECT_EQ(plat::IniFile(ini).ReadInteger("editoroptions", "tabsize", -1), 0);
}

// Follows a colour from the dialog to two places: the ini file, and a list file that was open
// before the dialog was made. UseEditorProperties ties the dialog to the host and has to come
// before the OK click.
TEST_F(EditorDialogs, OkWritesTheFileAndRecoloursAnOpenListFile) {
  editor_qt::TestHost host;
  // The host picks the editor class for the file. The cast gives null if keys.lst was opened in
  // another kind of editor, and the assertion then ends the test before list is used.
  auto* list = dynamic_cast<TlstFileEditor*>(host.OpenFile(dir.Write("keys.lst", "0000:  MOVLW  07\n")));
  ASSERT_TRUE(list);
  editor_qt::EditorPropertiesDialog dialog(ini);
  host.UseEditorProperties(dialog);
  dialog.show();
  dialog.ShowPage(2);
  dialog.SelectElement(ceListAsm);
  auto* fore = dialog.findChild<QComboBox*>("comboForeColor");
  fore->setCurrentIndex(fore->findText("Red"));
  emit fore->activated(fore->currentIndex());
  dialog.findChild<QPushButton*>("btnOK")->click();
  // Red is stored with its component in the lowest byte, so it reads 0x0000FF, where a QRgb would
  // have it in the third byte.
  EXPECT_EQ(plat::IniFile(ini).ReadInteger("colors", "fgList_File_Assembly_code", -1), 0x0000FF);
  EXPECT_EQ(list->AsmColour, 0x0000FFu);
}

TEST_F(EditorDialogs, GotoLineAndPrintFile) {
  editor_qt::GotoLineDialog go;
  go.show();
  go.SelectLineText();
  // The text was selected first, so the digits replace the number shown. The box displays group
  // separators, and GetLineNumber still gives the plain 1234.
  QTest::keyClicks(&go.Edit(), "1234");
  EXPECT_EQ(go.GetLineNumber(), 1234);
  EXPECT_TRUE(go.Edit().isGroupSeparatorShown());
  Screen(go, "goto-line");

  {
    // The inner scope ends the dialog's life before the ini file is read below, since its keys are
    // written on destruction. With false as the second argument there is no selection to print,
    // and the matching check box is disabled.
    editor_qt::PrintFileDialog print(ini, false, true);
    print.show();
    Screen(print, "print-file");
    auto* selected = print.findChild<QCheckBox*>("chkPrintSelected");
    EXPECT_FALSE(selected->isEnabled());
    EXPECT_FALSE(print.Options().printSelected);
    EXPECT_EQ(print.findChild<QDoubleSpinBox*>("editLeftMargin")->text(), "1.00");
    EXPECT_EQ(print.findChild<QDoubleSpinBox*>("editTopMargin")->text(), "0.50");
    auto* colours = print.findChild<QCheckBox*>("chkPrintColors");
    colours->setChecked(true);
    // The colours box is checked, yet the option stays off until syntax printing is on as well.
    // The click below turns that on, and printColors follows without the colours box being touched
    // again.
    EXPECT_FALSE(print.Options().printColors);
    print.findChild<QCheckBox*>("chkSyntaxPrint")->click();
    EXPECT_TRUE(print.Options().printColors);
    print.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(print.Action(), pdCancel);
  }
  // Cancel wrote only the "Print" keys, when the dialog went.
  plat::IniFile file(ini);
  // The list must match exactly, so a "printer" section with margins would fail here. The Preview
  // path further down does write that section.
  EXPECT_EQ(file.ReadSections(), std::vector<std::string>{"Print"});
  EXPECT_TRUE(file.ReadBool("Print", "SyntaxPrint", false));
  {
    editor_qt::PrintFileDialog print(ini, true, true);
    print.show();
    EXPECT_TRUE(print.findChild<QCheckBox*>("chkPrintSelected")->isChecked());
    print.findChild<QPushButton*>("btnPreview")->click();
    EXPECT_EQ(print.Action(), pdPreview);
    EXPECT_TRUE(print.Options().printSelected);
  }
  // The fallback is 0, so the 1.0 must come from the file: leaving through Preview stores the
  // margins.
  EXPECT_DOUBLE_EQ(plat::IniFile(ini).ReadFloat("printer", "margin_left", 0), 1.0);
}

// Prints 150 generated lines into a recording printer and opens the preview on the recorded pages.
// The steps build on each other: the two-page view is opened on the last page, and the zoom checks
// compare with the factor in force at that point.
TEST_F(EditorDialogs, PreviewNavigatesZoomsAndShowsTwoPages) {
  TAdvMemoSource source;
  std::vector<std::string> lines;
  for (int i = 1; i <= 150; ++i) lines.push_back("int value_" + std::to_string(i) + " = " + std::to_string(i) + ";");
  source.SetLines(lines);
  TAdvCustomMemoStyler styler = CreateCStyler();
  TmemoPrinter memoPrinter(&source, &styler, nullptr);
  memoPrinter.Title = "values.c";
  struct Recorder : editor_qt::PreviewPrinter {
    // Finish is replaced by a plain success, so ending the print job does nothing beyond keeping
    // the recorded pages.
    bool Finish(bool, std::string&) override { return true; }
  } printer;
  TPrintFileOptions o;
  o.syntaxPrint = o.printColors = o.printLineNumbers = true;
  std::string error;
  ASSERT_TRUE(memoPrinter.PrintOn(printer, o, true, error)) << error;
  // The page labels and the number of clicks below rest on these three pages, so another count
  // ends the test here.
  ASSERT_EQ(printer.PageCount(), 3);
  editor_qt::PreviewWindow window(printer);
  window.resize(1200, 760);
  window.show();
  QApplication::processEvents();
  auto* label = window.findChild<QLabel*>("PageLabel");
  EXPECT_EQ(label->text(), "Page 1 of 3");
  EXPECT_FALSE(window.findChild<QToolButton*>("PrevPageBut")->isEnabled());
  Screen(window, "print-preview");
  // Two clicks lead from page 1 to page 3, where the button for the next page must be disabled.
  window.findChild<QToolButton*>("NextPageBut")->click();
  window.findChild<QToolButton*>("NextPageBut")->click();
  EXPECT_EQ(label->text(), "Page 3 of 3");
  EXPECT_FALSE(window.findChild<QToolButton*>("NextPageBut")->isEnabled());
  window.findChild<QToolButton*>("TwoPageBut")->click();
  window.findChild<QToolButton*>("GridBut")->click();
  EXPECT_TRUE(window.TwoPages());
  EXPECT_EQ(window.View(1).Index(), -1);  // no page after the last
  Screen(window, "print-preview-two-pages-grid");
  const double before = window.Factor();
  QTest::mouseClick(&window.View(0), Qt::LeftButton, {}, QPoint(20, 20));
  // A left click on the page multiplies the zoom by 1.5 and a right click divides it again, so a
  // factor of 0.4 goes to 0.6 and back. The comparison allows for floating-point rounding.
  EXPECT_DOUBLE_EQ(window.Factor(), before * 1.5);
  EXPECT_EQ(window.findChild<QComboBox*>("ZoomBox")->currentText(), "Custom");
  QTest::mouseClick(&window.View(0), Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_DOUBLE_EQ(window.Factor(), before);
  // The hand tool pans the view by the distance moved.
  window.SetZoom(zoom200);
  window.findChild<QToolButton*>("HandCursorBut")->click();
  EXPECT_TRUE(window.HandTool());
  auto* bar = window.ScrollArea().verticalScrollBar();
  bar->setValue(100);
  QTest::mousePress(&window.View(0), Qt::LeftButton, {}, QPoint(50, 50));
  // The move event is built by hand so that it reports the left button as held. Its own button is
  // NoButton, because a move changes none.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 20), window.View(0).mapToGlobal(QPointF(50, 20)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(&window.View(0), &move);
  QTest::mouseRelease(&window.View(0), Qt::LeftButton, {}, QPoint(50, 20));
  // The pointer went from y 50 to y 20, 30 pixels up, so the bar goes from 100 to 130: the page
  // follows the hand.
  EXPECT_EQ(bar->value(), 130);
  window.SetZoom(zoom100);
  // At 100% the page has its real size: printer dots are turned into screen pixels. A page 2550
  // dots wide at 300 dpi is 816 pixels wide on a 96 dpi screen.
  EXPECT_EQ(window.View(0).width(), printer.Device().pageWidth * window.logicalDpiY() / printer.Device().dpiX);

  editor_qt::GoPageDialog go(2, 3);
  go.show();
  EXPECT_EQ(go.SpinBox().maximum(), 3);
  EXPECT_EQ(go.Page(), 2);
  Screen(go, "go-to-page");
}

// ---- floating windows

struct FloatingWindows : ::testing::Test, WithApp {
  // The members are built before this body runs, so the host can be sized and shown here. dir is
  // declared before host and so is destroyed after it, which keeps the directory there while
  // documents are open.
  FloatingWindows() {
    host.resize(700, 400);
    host.show();
  }
  editor::TeditorfileBase* Open(const char* name, const char* text) { return host.OpenFile(dir.Write(name, text)); }
  // A tab of `document` dropped on a tab bar.
  void DropTab(QTabBar& bar, editor::TeditorfileBase& document, qint64 process = -1) {
    QMimeData* data = editor_qt::DocumentTabData(document);
    // A process number of -1 keeps the payload made by DocumentTabData. Zero or more replaces it
    // with one that names that process, which is how a drag from another program is imitated.
    if (process >= 0)
      data->setData(editor_qt::kDocumentTabMime, QByteArray::fromStdString(DocumentTabPayload(process, &document)));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &drop);
    QApplication::processEvents();
    // Drag and drop events do not own their mime data, so it is freed here, after the last event
    // that points to it has been handled.
    delete data;
  }
  testsupport::TempDir dir;
  editor_qt::TestHost host;
};

TEST_F(FloatingWindows, GeometryStatusAndEndOfLine) {
  Open("main.c", "int x;\nint y;\n");
  editor_qt::EditorWindow* window = host.NewEditWindow();
  ASSERT_EQ(editor_qt::EditorWindowCount(), 1);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Both sizes are cut to whole pixels: a screen of 1366 by 768 gives a window of 1024 by 384.
  EXPECT_EQ(window->geometry().width(), int(0.75 * screen.width()));
  EXPECT_EQ(window->geometry().height(), screen.height() / 2);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(host.Tabs().count(), 0);  // the document moved
  auto& c = window->Editor().Control();
  c.AutoExpand = false;
  // Column 6 is the end of "int x;", so Right has to move on to column 0 of the next line.
  c.MoveCursorTo(6, 0);
  QTest::keyClick(&window->Editor(), Qt::Key_Right);
  EXPECT_EQ(c.CurY(), 1);
  EXPECT_EQ(c.CurX(), 0);
  QTest::keyClicks(&window->Editor(), "ab");
  // The panel shows line and column counted from 1, while CurY and CurX count from 0. After "ab"
  // the cursor is at row 1, column 2, shown as "2:3".
  EXPECT_EQ(window->PanelText(1), "2:3");
  EXPECT_EQ(window->PanelText(4), "Modified");
  EXPECT_EQ(window->PanelText(2), "Insert");
  EXPECT_TRUE(window->PanelText(7).endsWith("main.c"));
  window->resize(640, 300);
  Screen(*window, "floating-editor-window");
}

TEST_F(FloatingWindows, TabsMoveBetweenWindowsAndTheLastOneClosesTheWindow) {
  editor::TeditorfileBase* a = Open("b.c", "int b;\n");
  editor_qt::EditorWindow* window = host.NewEditWindow();
  // The window has taken b.c with it, so this file and the next one open as tabs of the host and
  // can be dragged over from there.
  editor::TeditorfileBase* z = Open("Zeta.c", "int z;\n");
  editor::TeditorfileBase* m = Open("alpha.c", "int a;\n");
  QPointer<editor_qt::EditorWindow> alive(window);

  // Foreign process and closed documents are ignored; a drop on its own window changes nothing.
  DropTab(window->TabBar(), *z, 1);
  EXPECT_EQ(window->TabBar().count(), 1);
  DropTab(window->TabBar(), *a);
  EXPECT_EQ(window->TabBar().count(), 1);

  window->SortOnDrop = true;
  DropTab(window->TabBar(), *z);
  DropTab(window->TabBar(), *m);
  ASSERT_EQ(window->TabBar().count(), 3);
  // The order ignores case. By character code "Zeta.c" would come first, since 'Z' is 90 and 'a'
  // is 97. Each caption starts with a blank.
  EXPECT_EQ(window->Tabs().Caption(0), " alpha.c");
  EXPECT_EQ(window->Tabs().Caption(1), " b.c");
  EXPECT_EQ(window->Tabs().Caption(2), " Zeta.c");
  EXPECT_EQ(window->GetActiveEditorFile(), m);
  EXPECT_EQ(host.Tabs().count(), 0);

  for (editor::TeditorfileBase* d : {a, z, m}) DropTab(host.Tabs(), *d);
  QApplication::processEvents();
  // Objects given to deleteLater are not deleted by the processEvents above, so their deletion is
  // forced here. Otherwise the QPointer could still be set when it is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host.Tabs().count(), 3);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(editor_qt::EditorWindowCount(), 0);
}

// Typing a letter makes the document modified, so closing must ask first. Each answer is queued
// before the close call that uses it up, as close does not return until the question is answered.
TEST_F(FloatingWindows, RefusedSaveKeepsTheWindowOpen) {
  Open("main.c", "int x;\n");
  editor_qt::EditorWindow* window = host.NewEditWindow();
  QTest::keyClicks(&window->Editor(), "y");
  testsupport::ScriptedDialogs dialogs;
  dialogs.Button(1);  // Cancel
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  // Exactly one question was asked for the one modified document.
  ASSERT_EQ(dialogs.log.size(), 1u);
  dialogs.Button(2);  // No: closes without saving
  EXPECT_TRUE(window->close());
  EXPECT_EQ(host.Documents().Count(), 0);
}

// The stream printer gets its own text while a document is open with the cursor off its start.
// Text, cursor and active document must be the same after printing as before.
TEST_F(FloatingWindows, PrintingAFileThroughTheStreamPrinterLeavesOpenDocumentsAlone) {
  editor::TeditorfileBase* doc = Open("main.c", "int x;\nint y;\n");
  auto& c = host.Editor().Control();
  c.MoveCursorTo(2, 1);
  const std::string before = doc->GetText();
  // GetStreamPrinterClass returns something callable, and the second pair of parentheses makes the
  // printer.
  auto printer = GetStreamPrinterClass()();
  std::istringstream in("void main()\n{\n}\n");
  ASSERT_TRUE(printer->LoadFromStream(in));
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(QString::fromStdString(dir / "snapshot.pdf"));
  editor_qt::PreviewPrinter target(&pdf);
  std::string error;
  // The cast is unchecked and relies on the stream printer holding a TmemoPrinter.
  ASSERT_TRUE(static_cast<TmemoPrinter*>(printer->GetPrinter())->PrintOn(target, {}, false, error)) << error;
  EXPECT_EQ(doc->GetText(), before);
  EXPECT_EQ(c.CurX(), 2);
  EXPECT_EQ(c.CurY(), 1);
  EXPECT_EQ(c.ActiveLines().Get(0), "int x;");
  EXPECT_EQ(host.GetActiveEditorFile(), doc);
}

}  // namespace
