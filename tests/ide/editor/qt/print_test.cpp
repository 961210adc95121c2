// Printing the control's text on a PDF writer, read back with pdftotext.
#include <QPdfWriter>
#include <QProcess>

#include "widget_fixture.h"

using namespace widget_test;

namespace {

using EditorPrint = WidgetFixture;

// The margins are computed from the font so that a page holds exactly 52 rows: a title, 50 lines
// and the page number.
TEST_F(EditorPrint, HundredLinesAtFiftyAPageGiveTwoPages) {
  auto& c = Control();
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
  c.Lines().Assign(lines);
  const QString pdf = QString::fromStdString(::testing::TempDir() + "/listing.pdf");
  int pages = 0;
  {
    // The writer lives in an inner scope because the PDF is completed when it is destroyed, and
    // pdftotext needs the finished file.
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    // The row height is measured on the writer at 300 dpi, as screen metrics would give other
    // values.
    const int dy = editor_qt::QtMetrics(widget.EditorMetrics().Font(), &writer).Height() + 2;
    c.PrintOptions.Title = "Listing of blink.c";
    c.PrintOptions.PageNr = true;
    c.PrintOptions.PagePrefix = "Page";
    c.PrintOptions.MarginLeft = c.PrintOptions.MarginRight = 100;
    c.PrintOptions.MarginTop = 100;
    // Title, 50 lines and the page number fill the page exactly.
    c.PrintOptions.MarginBottom = writer.height() - 100 - 52 * dy;
    pages = widget.Print(writer);
  }
  ASSERT_EQ(pages, 2);
  QProcess pdftotext;
  pdftotext.start("pdftotext", {"-layout", pdf, "-"});
  // This also fails when pdftotext is not installed.
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  // A form feed ends each page, so a further, empty piece may follow the second page.
  const QStringList text = QString::fromLatin1(pdftotext.readAllStandardOutput()).split('\f');
  ASSERT_GE(text.size(), 2);
  auto nonEmpty = [](const QString& page) {
    QStringList out;
    for (const QString& l : page.split('\n'))
      if (!l.trimmed().isEmpty()) out << l.trimmed();
    return out;
  };
  const QStringList first = nonEmpty(text[0]), second = nonEmpty(text[1]);
  ASSERT_EQ(first.size(), 52);
  ASSERT_EQ(second.size(), 52);
  EXPECT_EQ(first.front(), "Listing of blink.c");
  EXPECT_EQ(first[1], "line 1");
  // The title has index 0, so index and line number agree on the first page.
  EXPECT_EQ(first[50], "line 50");
  EXPECT_EQ(first.back(), "Page 1");
  EXPECT_EQ(second.front(), "Listing of blink.c");
  EXPECT_EQ(second[1], "line 51");
  EXPECT_EQ(second[50], "line 100");
  EXPECT_EQ(second.back(), "Page 2");
}

}  // namespace
