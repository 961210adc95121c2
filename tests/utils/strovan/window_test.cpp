// The window offscreen: the palette tabs, the file questions through the
// menus' actions, placing blocks with the mouse, acHasArrow, printing to a
// PDF read back by pdftotext, and the drawing checked by pixel probes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPrinter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include "diagram_fixture.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "strovan_draw.h"
#include "strovan_window.h"
#include "temp_dir.h"
#include "tool_screens.h"

using namespace strovan;
using toolstest::App;
using toolstest::SaveScreen;

namespace {

constexpr int kNo = 2, kYes = 3;

QStringList PaletteNames(TForm1& w) {
  QStringList names;
  for (QAction* a : w.DiagramToolBar1()->actions()) names << a->text();
  return names;
}

// A diagram with a red process and a link with a solid arrow to a point.
Diagram Probe() {
  Editor e;
  const int block = e.AddBlock("Process", 20, 20, 100, 60, "");
  e.Restyle({block}, [](Style& s) { s.fill = 0xFF0000; });
  const int link = e.Connect("Line", {block, {}}, {0, {300, 50}});
  e.Restyle({link}, [](Style& s) { s.penColor = 0x0000FF, s.penWidth = 4; });
  return e.Model();
}

QColor Pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)); }
// Mostly the pen's blue (edges are smoothed).
bool Bluish(const QColor& c) { return c.blue() > 180 && c.red() < 120 && c.green() < 120; }

TEST(StrovanWindow, TabsFilterThePalette) {
  App();
  TForm1 w;
  EXPECT_EQ(w.windowTitle(), "Flow Chart Editor");
  ASSERT_EQ(w.TabControl1()->count(), 5);
  EXPECT_EQ(w.TabControl1()->tabText(0), "All objects");
  EXPECT_EQ(w.TabControl1()->currentIndex(), 4);
  EXPECT_EQ(PaletteNames(w), (QStringList{"Terminator", "Process", "Decision", "InputOutput", "PredefinedProcess",
                                          "Connector"}));
  w.TabControl1()->setCurrentIndex(0);
  EXPECT_EQ(PaletteNames(w).size(), int(BlockLibrary().size()));
  w.TabControl1()->setCurrentIndex(2);
  EXPECT_EQ(PaletteNames(w), (QStringList{"Line", "SideLine"}));
}

TEST(StrovanWindow, FileQuestionsThroughTheMenus) {
  App();
  testsupport::TempDir dir;
  const std::string file = dir.Write("flow.dgr", SaveDiagram(strovantest::EveryKind()));
  TForm1 w;
  w.show();
  testsupport::ScriptedDialogs dialogs;
  w.Action("New diagram...")->trigger();  // unmodified: nothing asked
  EXPECT_TRUE(dialogs.log.empty());
  w.Diagram().AddBlock("Process", 10, 10, 80, 40, "Mine");
  EXPECT_EQ(w.StatusPanel()->text(), "Modified");
  dialogs.Text(file);
  dialogs.Button(kNo);
  w.Action("Open diagram...")->trigger();
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"file: Select diagram file",
                                                   "Flow Chart Editor: Open new diagram and discard current changes?"}));
  EXPECT_EQ(w.Diagram().Model().items.size(), 1u);
  dialogs.Button(kNo);
  w.Action("New diagram...")->trigger();
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: Create new diagram and discard changes?");
  EXPECT_EQ(w.Diagram().Model().items.size(), 1u);
  dialogs.Text(dir / "saved.dgr");
  w.Action("Save diagram...")->trigger();
  EXPECT_EQ(w.StatusPanel()->text(), "");
  dialogs.log.clear();
  EXPECT_TRUE(w.close());  // closing after a save asks nothing
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_TRUE(dialogs.AllUsed());
}

TEST(StrovanWindow, MousePlacesBlocksAndLinksEnableArrows) {
  App();
  TForm1 w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.acHasArrow()->isEnabled());
  w.DiagramToolBar1()->actions()[1]->trigger();  // Process
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  w.DiagramToolBar1()->actions()[2]->trigger();  // Decision
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(450, 150));
  ASSERT_EQ(w.Diagram().Model().items.size(), 2u);
  EXPECT_EQ(w.Diagram().Model().items[0].block.kind, "Process");
  EXPECT_EQ(w.StatusPanel()->text(), "Modified");
  w.TabControl1()->setCurrentIndex(2);
  w.DiagramToolBar1()->actions()[0]->trigger();  // Line
  QTest::mousePress(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseRelease(w.View()->viewport(), Qt::LeftButton, {}, QPoint(450, 150));
  ASSERT_EQ(w.Diagram().Model().items.size(), 3u);
  const Item& link = w.Diagram().Model().items[2];
  ASSERT_TRUE(link.isLink);
  EXPECT_EQ(link.link.source.block, w.Diagram().Model().items[0].id);
  EXPECT_EQ(link.link.target.block, w.Diagram().Model().items[1].id);
  EXPECT_TRUE(w.acHasArrow()->isEnabled());  // the new link is selected
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_FALSE(w.acHasArrow()->isEnabled());
  // Dragging moves the selected block by the mouse's way.
  QTest::mousePress(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(w.View()->viewport(), QPoint(230, 170));
  QTest::mouseRelease(w.View()->viewport(), Qt::LeftButton, {}, QPoint(230, 170));
  EXPECT_EQ(w.Diagram().Model().items[0].block.x, 140 + 30);
  SaveScreen(w, "Strovan", "drawn");
  w.Diagram().SetModified(false);
}

TEST(StrovanWindow, DrawingProbes) {
  App();
  const Diagram d = Probe();
  for (int zoom : {100, 200, 50}) {
    TForm1 w;
    Diagram zoomed = d;
    zoomed.view.zoom = zoom;
    w.Diagram().Reset(zoomed);
    const QImage image = w.DiagramImage();
    const double s = zoom / 100.0;
    auto at = [&](double x, double y) { return Pixel(image, x * s, y * s); };
    EXPECT_EQ(at(70, 50), QColor(255, 0, 0)) << zoom;   // the block's fill at its centre
    EXPECT_TRUE(Bluish(at(300 - 3, 50))) << zoom;  // the arrow at the link's end
    EXPECT_TRUE(Bluish(at(290, 52.5))) << zoom;     // the arrow's head is wider than the line
    EXPECT_TRUE(Bluish(at(200, 50))) << zoom;       // the line itself
    EXPECT_EQ(at(200, 56), QColor(255, 255, 255)) << zoom;  // beside the line
  }
}

TEST(StrovanWindow, PrintToPdfHoldsTheTexts) {
  App();
  testsupport::TempDir dir;
  TForm1 w;
  w.Diagram().Reset(strovantest::EveryKind());
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir / "flow.pdf"));
  w.PrintTo(printer);
  ASSERT_EQ(testsupport::RunCaptured({"pdftotext", dir / "flow.pdf", dir / "flow.txt"}, ""), 0);
  const std::string text = testsupport::ReadFile(dir / "flow.txt");
  for (const char* word : {"Terminator", "Decision", "Connector", "link 2"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST(StrovanWindow, Screens) {
  App();
  TForm1 w;
  w.Diagram().Reset(strovantest::EveryKind());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.View()->Refresh();
  SaveScreen(w, "Strovan", "diagram");
  w.Action("Grid")->trigger();
  w.Action("50%")->trigger();
  w.TabControl1()->setCurrentIndex(0);
  SaveScreen(w, "Strovan", "grid-zoom-50");
}

}  // namespace
