// Printing from the IDE as a user without a printer does it: File > Print
// shows the print dialog, Preview shows the pages with the hint of the
// control under the mouse, and Print writes a PDF file the user names.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "preview_printer.h"
#include "preview_window.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

// Runs `step` on the modal dialog named `name` (object or class name) once
// it shows.
void OnDialog(const char* name, std::function<void(QWidget&)> step, int tries = 1000) {
  QTimer::singleShot(5, [=] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && (dialog->objectName() == name || QString(dialog->metaObject()->className()) == name)) step(*dialog);
    else if (tries > 0) OnDialog(name, step, tries - 1);
  });
}

void Click(QWidget& dialog, const char* button) {
  if (auto* b = dialog.findChild<QAbstractButton*>(button)) b->click();
}

std::string PdfText(const std::string& file) {
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(file), "-"});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

}  // namespace

TEST_F(WindowTest, PrintWithoutAPrinterPreviewsAndWritesAPdf) {
  if (editor_qt::SessionPrinter().outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a printer is installed";
  Start();
  window->OpenFileByType(Source("main.c", "int counter;\nvoid main(void) { counter = 1; }\n"));
  window->UpdateActions();
  ASSERT_TRUE(window->Action("ActionFilePrint")->isEnabled());

  // Setup shows the page set-up of the session's printer.
  bool setUp = false;
  OnDialog("FPrintFile", [&](QWidget& print) {
    OnDialog("QPageSetupDialog", [&](QWidget& setup) {
      setUp = true;
      static_cast<QDialog&>(setup).reject();
    });
    Click(print, "btnSetup");
    Click(print, "btnPreview");
  });
  std::string hint;
  int pageHeight = 0;
  OnDialog("PreviewForm", [&](QWidget& preview) {
    auto* grid = preview.findChild<QToolButton*>("GridBut");
    QEvent enter(QEvent::Enter);
    if (grid) QApplication::sendEvent(grid, &enter);
    if (auto* label = preview.findChild<QLabel*>("HintLabel")) hint = label->text().toStdString();
    QApplication::processEvents();
    for (QWidget* child : preview.findChildren<QWidget*>())
      if (auto* page = dynamic_cast<editor_qt::PageView*>(child); page && page->Index() == 0)
        pageHeight = page->height();
    ScreenOf(preview, "print_preview");
    Click(preview, "CloseBut");
  });
  window->Action("ActionFilePrint")->trigger();
  EXPECT_TRUE(setUp);
  EXPECT_EQ(hint, "Show or hide the inch grid");
  EXPECT_GT(pageHeight, 200) << "the page fits the window's page area";

  const std::string pdf = dir / "main.pdf";
  dialogs.Text(pdf);
  OnDialog("FPrintFile", [](QWidget& print) { Click(print, "btnOK"); });
  window->Action("ActionFilePrint")->trigger();
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("counter = 1;"), std::string::npos) << text;
  EXPECT_TRUE(dialogs.AllUsed());
}
