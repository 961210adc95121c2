// Printing documents through the preview printer onto PDF files, read back
// with poppler-utils: page counts and sizes, text placement, colours.
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <fstream>

#include "memo_document.h"
#include "preview_printer.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "widget_fixture.h"

using namespace widget_test;

namespace {

// A program that is missing or prints nothing gives an empty string, and error output is dropped.
// Callers then see no pages or a count of -1, so the tests fail on their own checks.
QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromLatin1(p.readAllStandardOutput());
}

// Records the pages and leaves them for the test.
struct Recorder : editor_qt::PreviewPrinter {
  using PreviewPrinter::PreviewPrinter;
  // Reporting success without printing keeps the recorded pages, so a test can send them to the
  // printer later, and more than once, through PrintPages or Print.
  bool Finish(bool, std::string&) override { return true; }
};

// Bases are built before members, so WithApp is up before the QPrinter is made and goes after it.
// dir must stay ahead of pdf, whose path is taken from it.
struct DocumentPrint : ::testing::Test, WithApp {
  testsupport::TempDir dir;
  QString pdf = QString::fromStdString(dir / "out.pdf");
  QPrinter printer{QPrinter::HighResolution};
  DocumentPrint() {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // Pixel values expected in these tests rest on this resolution: a quarter inch is 75 pixels.
    printer.setResolution(300);
  }
  // pdftotext ends each page with a form feed, so the list has an empty piece after the last page.
  // Count pages with PageCount, not by the size of this list.
  QStringList Pages(const QString& file) { return Output("pdftotext", {"-layout", file, "-"}).split('\f'); }
  int PageCount(const QString& file) {
    for (const QString& line : Output("pdfinfo", {file}).split('\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    // No "Pages:" line, as when the file is missing or can't be read, gives -1, which no expected
    // count matches.
    return -1;
  }
  static QStringList NonEmpty(const QString& page) {
    QStringList out;
    for (const QString& l : page.split('\n'))
      if (!l.trimmed().isEmpty()) out << l;
    return out;
  }
};

TEST_F(DocumentPrint, SelectedLinesPrintOnOnePageWithTheirNumbers) {
  editor::TAdvMemoSource source;
  std::vector<std::string> lines;
  for (int i = 1; i <= 120; ++i) lines.push_back("line " + std::to_string(i));
  source.SetLines(lines);
  editor_qt::MemoWidget widget;
  source.Attach(&widget.Control());
  widget.Control().SetSelection({0, 10}, {3, 12});
  editor::TmemoPrinter memoPrinter(&source, nullptr, &widget.Control());
  memoPrinter.Title = "count.c";
  editor::TPrintFileOptions o;
  o.printSelected = o.printLineNumbers = true;
  std::string error;
  {
    // The inner scope destroys the preview printer before the PDF is read back.
    editor_qt::PreviewPrinter preview(&printer);
    ASSERT_TRUE(memoPrinter.PrintOn(preview, o, false, error)) << error;
  }
  EXPECT_EQ(PageCount(pdf), 1);
  const QStringList text = NonEmpty(Pages(pdf)[0]);
  // The title, three numbered lines and the page number.
  ASSERT_EQ(text.size(), 5) << text.join("|").toStdString();
  EXPECT_EQ(text[0].trimmed(), "count.c");
  EXPECT_EQ(text[1].simplified(), "11: line 11");
  EXPECT_EQ(text[3].simplified(), "13: line 13");
  EXPECT_EQ(text[4].trimmed(), "1");
  // pdfinfo gives sizes in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
  EXPECT_NE(Output("pdfinfo", {pdf}).indexOf("612 x 792 pts"), -1);

  // Without printSelected the whole document, over several pages.
  o.printSelected = false;
  {
    editor_qt::PreviewPrinter preview(&printer);
    ASSERT_TRUE(memoPrinter.PrintOn(preview, o, false, error)) << error;
  }
  const QStringList pages = Pages(pdf);
  EXPECT_EQ(PageCount(pdf), 3);
  EXPECT_EQ(NonEmpty(pages[0])[1].simplified(), "1: line 1");
  // The page number is the last line of a page, so the last line of text is the one before it.
  EXPECT_EQ(NonEmpty(pages[2]).at(NonEmpty(pages[2]).size() - 2).simplified(), "120: line 120");
}

// The page rendered at 75 pixels an inch.
QImage Render(const QString& file, const testsupport::TempDir& dir) {
  // With -singlefile pdftoppm adds no page number to the name, so the picture is page.png. Each
  // call overwrites it, and a picture that can't be loaded comes back as a null image.
  const QString stem = QString::fromStdString(dir / "page");
  Output("pdftoppm", {"-r", "75", "-f", "1", "-l", "1", "-png", "-singlefile", file, stem});
  return QImage(stem + ".png");
}

// Whether a clearly coloured pixel exists; the most saturated one.
bool HasColouredPixel(const QImage& image, QColor* found) {
  int best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The distance between the strongest and weakest channel is 0 for black, white and any grey,
      // and 255 for pure red, so smoothed black text does not count as coloured.
      const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      if (spread > best) best = spread, *found = c;
    }
  // found may be set even when the result is false, since a faint tint is recorded too. On a
  // purely grey image it is left untouched.
  return best > 60;
}

TEST_F(DocumentPrint, ColoursOffPrintNoColourAndOnPrintTheKeywordColour) {
  editor::TAdvMemoSource source;
  source.SetLines({"int while return int while return int while", "while (1) { return 0; }"});
  editor::TAdvCustomMemoStyler styler = editor::CreateCStyler();
  // The first style is the one the keywords of this text are drawn in. Bold red strokes leave well
  // coloured pixels even at 75 pixels an inch.
  styler.AllStyles[0].Font.Color = editor::clRed;
  styler.AllStyles[0].Font.Style = editor::fsBold;
  editor::TmemoPrinter memoPrinter(&source, &styler, nullptr);
  editor::TPrintFileOptions o;
  // Syntax printing stays on in both rounds, so only printColors decides whether colour reaches
  // the page.
  o.syntaxPrint = true;
  std::string error;
  for (bool colours : {false, true}) {
    o.printColors = colours;
    {
      editor_qt::PreviewPrinter preview(&printer);
      ASSERT_TRUE(memoPrinter.PrintOn(preview, o, false, error)) << error;
    }
    QColor c;
    const bool coloured = HasColouredPixel(Render(pdf, dir), &c);
    EXPECT_EQ(coloured, colours);
    if (coloured) {
      // Testing the channels and not just the spread also catches red and blue being swapped,
      // which would leave red low.
      EXPECT_GT(c.red(), 150) << c.name().toStdString();
      EXPECT_LT(c.green(), 100) << c.name().toStdString();
    }
  }
}

TEST_F(DocumentPrint, EmptyDocumentZeroMarginAndPageRanges) {
  editor::TAdvMemoSource source;
  source.SetLines({});
  editor::TmemoPrinter memoPrinter(&source, nullptr, nullptr);
  std::string error;
  {
    editor_qt::PreviewPrinter preview(&printer);
    ASSERT_TRUE(memoPrinter.PrintOn(preview, {}, false, error)) << error;
  }
  EXPECT_EQ(PageCount(pdf), 1);
  EXPECT_EQ(NonEmpty(Pages(pdf)[0]).join("|").simplified(), "1") << "an empty page still carries its number";

  // A left margin of 0 inches starts at the printer's physical offset (a quarter inch).
  printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
  source.SetLines({"XXXXXXXX"});
  editor::TPrintFileOptions o;
  o.marginLeft = 0;
  {
    editor_qt::PreviewPrinter preview(&printer);
    EXPECT_EQ(preview.Device().offsetLeft, 0);  // read when the document begins
    ASSERT_TRUE(memoPrinter.PrintOn(preview, o, false, error)) << error;
    // The device is read again at the start of the document, which brings in the margins set
    // above: 0.25 * 300 = 75.
    EXPECT_EQ(preview.Device().offsetLeft, 75);
  }
  const QImage image = Render(pdf, dir);
  // Finds the leftmost dark pixel. Only the top quarter is searched, which keeps the page number
  // at the foot out of it, and each find narrows the search for the rows below. The expected place
  // is 0.25 * 75 = 18.75 pixels.
  int left = image.width();
  for (int y = 0; y < image.height() / 4; ++y)
    for (int x = 0; x < left; ++x)
      if (image.pixelColor(x, y).lightness() < 128) left = x;
  EXPECT_NEAR(left, 0.25 * 75, 3);

  // Pages 2 to 3, twice: indexes 1, 2, 1, 2.
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) lines.push_back("row " + std::to_string(i));
  source.SetLines(lines);
  Recorder recorder(&printer);
  ASSERT_TRUE(memoPrinter.PrintOn(recorder, o, false, error)) << error;
  ASSERT_GE(recorder.PageCount(), 4);
  std::vector<std::string> statuses;
  // Set after the recording, so the list holds only the messages of the print jobs that follow.
  recorder.OnStatus = [&](const std::string& text, int, int) { statuses.push_back(text); };
  ASSERT_TRUE(recorder.PrintPages(editor::PrintJobPages(false, 2, 3, 2, recorder.PageCount()), error)) << error;
  EXPECT_EQ(PageCount(pdf), 4);
  const QStringList pages = Pages(pdf);
  EXPECT_EQ(pages[0], pages[2]);
  EXPECT_EQ(pages[1], pages[3]);
  EXPECT_NE(pages[0], pages[1]);
  // The line break in the pattern matters: without it "row 1" would also match row 10 or row 100.
  EXPECT_FALSE(pages[0].contains("row 1\n"));
  // The first message says page 1 although the first sheet printed is the document's second page.
  EXPECT_EQ(statuses.front(), "Printing page 1");
  EXPECT_EQ(statuses.back(), "Print Job Complete");

  // An unwritable file: the reason, and nothing reported as printed.
  printer.setOutputFileName(QString::fromStdString(dir / "missing/folder/out.pdf"));
  // The callback is still attached and appends to this list, so the messages of the first job must
  // go before the failing one is checked.
  statuses.clear();
  EXPECT_FALSE(recorder.Print(error));
  EXPECT_NE(error.find("missing/folder/out.pdf"), std::string::npos) << error;
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), "Print Job Complete") == statuses.end());
}

// Without a printer installed the session's printer writes a PDF file the
// user names for each job; a cancelled name prints nothing.
TEST_F(DocumentPrint, WithoutAPrinterEachJobGoesToAPdfFileTheUserNames) {
  if (editor_qt::SessionPrinter().outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a printer is installed";
  Recorder recorder(nullptr);
  recorder.Title = "main.c";
  editor::TAdvMemoSource source;
  source.SetLines({"alpha", "beta"});
  editor::TmemoPrinter memoPrinter(&source, nullptr, nullptr);
  std::string error;
  // Recording asks for no file name, because Recorder's Finish does nothing. The question comes
  // with each call of Print, which is why the dialogs are scripted only after this.
  ASSERT_TRUE(memoPrinter.PrintOn(recorder, {}, false, error));
  EXPECT_EQ(recorder.PageCount(), 1);
  testsupport::ScriptedDialogs dialogs;
  const std::string chosen = dir / "chosen.pdf";
  dialogs.Text(chosen);
  ASSERT_TRUE(recorder.Print(error)) << error;
  const QString page = Pages(QString::fromStdString(chosen))[0];
  EXPECT_TRUE(page.contains("alpha") && page.contains("beta")) << page.toStdString();
  EXPECT_TRUE(editor_qt::SessionPrinter().outputFileName().isEmpty()) << "the next job asks again";
  dialogs.Cancel();
  EXPECT_FALSE(recorder.Print(error));
  EXPECT_EQ(error, "Printing was cancelled.");
  // One question for each of the two jobs, the cancelled one included.
  EXPECT_EQ(dialogs.log.size(), 2u);
  // A new page never drawn on leaves no empty page behind.
  recorder.BeginDoc();
  recorder.PageCanvas({});
  recorder.NewPage();
  recorder.EndDoc();
  EXPECT_EQ(recorder.PageCount(), 1);
}

}  // namespace
