// The window offscreen: the palette tabs, the file questions through the
// menus' actions, placing and resizing blocks with the mouse, acHasArrow,
// the style tool bar, the gradient chooser, the pop-up menu, printing to a
// PDF read back by pdftotext, and the drawing checked by pixel probes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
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

// Answers for the discard questions, the same numbers as in the session tests.
constexpr int kAnswerNo = 2, kAnswerYes = 3;

// Reads the names in tool bar order, so a position in this list is also the index into actions()
// by which the mouse test picks an entry.
QStringList PaletteNames(TForm1& w) {
  QStringList names;
  for (QAction* a : w.DiagramToolBar1()->actions()) names << a->text();
  return names;
}

// A diagram with a red process and a link with a solid arrow to a point.
Diagram Probe() {
  Editor e;
  // The block covers x 20 to 120 and y 20 to 80, with its centre at (70,50). Its text is empty so
  // that no letters fall on a probed pixel.
  const int block = e.AddBlock("Process", 20, 20, 100, 60, "");
  e.Restyle({block}, [](Style& s) { s.fill = 0xFF0000; });
  // Block 0 stands for no block, so the link ends at the free point (300,50). That is level with
  // the block's centre, which keeps the line horizontal at y 50 and the probes simple.
  const int link = e.Connect("Line", {block, {}}, {0, {300, 50}});
  e.Restyle({link}, [](Style& s) { s.penColor = 0x0000FF, s.penWidth = 4; });
  return e.Model();
}

// Coordinates are cut to whole pixels, not rounded: 52.5 reads row 52.
QColor Pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)); }
// Mostly the pen's blue (edges are smoothed).
bool Bluish(const QColor& c) { return c.blue() > 180 && c.red() < 120 && c.green() < 120; }

TEST(StrovanWindow, TabsFilterThePalette) {
  App();
  TForm1 w;
  EXPECT_EQ(w.windowTitle(), "Flow Chart Editor");
  ASSERT_EQ(w.TabControl1()->count(), 5);
  EXPECT_EQ(w.TabControl1()->tabText(0), "All objects");
  // The window opens on the last tab, so the first palette read below belongs to tab 4 without any
  // click.
  EXPECT_EQ(w.TabControl1()->currentIndex(), 4);
  EXPECT_EQ(PaletteNames(w), (QStringList{"Terminator", "Process", "Decision", "InputOutput", "PredefinedProcess",
                                          "Connector"}));
  w.TabControl1()->setCurrentIndex(0);
  // Compared with the library's size and not with a list of names, so a kind added to the library
  // needs no change here.
  EXPECT_EQ(PaletteNames(w).size(), int(BlockLibrary().size()));
  w.TabControl1()->setCurrentIndex(2);
  EXPECT_EQ(PaletteNames(w), (QStringList{"Line", "SideLine"}));
}

// Drives the session's questions through the real menu actions and checks that the status panel
// follows. The answers are queued in the order the dialogs will appear: file name first, then
// button.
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
  dialogs.Button(kAnswerNo);
  w.Action("Open diagram...")->trigger();
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"file: Select diagram file",
                                                   "Flow Chart Editor: Open new diagram and discard current changes?"}));
  EXPECT_EQ(w.Diagram().Model().items.size(), 1u);
  dialogs.Button(kAnswerNo);
  w.Action("New diagram...")->trigger();
  EXPECT_EQ(dialogs.log.back(), "Flow Chart Editor: Create new diagram and discard changes?");
  EXPECT_EQ(w.Diagram().Model().items.size(), 1u);
  // The file does not exist yet, so a name is enough; a replace question would find no button
  // queued.
  dialogs.Text(dir / "saved.dgr");
  w.Action("Save diagram...")->trigger();
  EXPECT_EQ(w.StatusPanel()->text(), "");
  dialogs.log.clear();
  EXPECT_TRUE(w.close());  // closing after a save asks nothing
  EXPECT_TRUE(dialogs.log.empty());
  // Leftover answers would mean that a question expected above was not asked.
  EXPECT_TRUE(dialogs.AllUsed());
}

TEST(StrovanWindow, MousePlacesBlocksAndLinksEnableArrows) {
  App();
  TForm1 w;
  w.show();
  // The clicks below use viewport coordinates, which hold once the window is shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.acHasArrow()->isEnabled());
  // Triggering a palette entry chooses what the next click on the view places, so it has to come
  // before the click.
  w.DiagramToolBar1()->actions()[1]->trigger();  // Process
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  w.DiagramToolBar1()->actions()[2]->trigger();  // Decision
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(450, 150));
  ASSERT_EQ(w.Diagram().Model().items.size(), 2u);
  EXPECT_EQ(w.Diagram().Model().items[0].block.kind, "Process");
  EXPECT_EQ(w.StatusPanel()->text(), "Modified");
  w.TabControl1()->setCurrentIndex(2);
  w.DiagramToolBar1()->actions()[0]->trigger();  // Line
  // With a link kind chosen, a press over one block and a release over another joins the two. The
  // points are the ones clicked to place the blocks, so they lie inside them.
  QTest::mousePress(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseRelease(w.View()->viewport(), Qt::LeftButton, {}, QPoint(450, 150));
  ASSERT_EQ(w.Diagram().Model().items.size(), 3u);
  const Item& link = w.Diagram().Model().items[2];
  ASSERT_TRUE(link.isLink);
  EXPECT_EQ(link.link.source.block, w.Diagram().Model().items[0].id);
  EXPECT_EQ(link.link.target.block, w.Diagram().Model().items[1].id);
  EXPECT_TRUE(w.acHasArrow()->isEnabled());  // the new link is selected
  // No palette entry is triggered first, so this click selects the process instead of placing
  // something, and the arrow action goes off with the link's selection.
  QTest::mouseClick(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_FALSE(w.acHasArrow()->isEnabled());
  // Dragging moves the selected block by the mouse's way.
  QTest::mousePress(w.View()->viewport(), Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(w.View()->viewport(), QPoint(230, 170));
  QTest::mouseRelease(w.View()->viewport(), Qt::LeftButton, {}, QPoint(230, 170));
  // Placing with a click at 200 put the left edge at 140, and the drag from 200 to 230 adds 30,
  // giving 170.
  EXPECT_EQ(w.Diagram().Model().items[0].block.x, 140 + 30);
  SaveScreen(w, "Strovan", "drawn");
  w.Diagram().SetModified(false);
}

TEST(StrovanWindow, DrawingProbes) {
  App();
  const Diagram d = Probe();
  // The same probes are repeated at three zooms to show that shapes, pen widths and arrow heads
  // scale together.
  for (int zoom : {100, 200, 50}) {
    TForm1 w;
    Diagram zoomed = d;
    zoomed.view.zoom = zoom;
    // The zoom is part of the diagram's view, so resetting to a copy with another zoom is enough
    // to change the drawing's scale.
    w.Diagram().Reset(zoomed);
    const QImage image = w.DiagramImage();
    const double s = zoom / 100.0;
    // Takes diagram coordinates and scales them to the image: the block's centre (70,50) is pixel
    // (140,100) at 200% and (35,25) at 50%.
    auto at = [&](double x, double y) { return Pixel(image, x * s, y * s); };
    EXPECT_EQ(at(70, 50), QColor(255, 0, 0)) << zoom;   // the block's fill at its centre
    EXPECT_TRUE(Bluish(at(300 - 3, 50))) << zoom;  // the arrow at the link's end
    // The pen is 4 wide, so the line covers y 48 to 52 and 52.5 lies just outside it; blue there
    // can come only from the arrow's head. At 200% this is row 105, with the line ending at 104.
    EXPECT_TRUE(Bluish(at(290, 52.5))) << zoom;     // the arrow's head is wider than the line
    EXPECT_TRUE(Bluish(at(200, 50))) << zoom;       // the line itself
    // Six units from the line's middle and four from its edge, far enough that smoothing does not
    // tint the white even at 50%.
    EXPECT_EQ(at(200, 56), QColor(255, 255, 255)) << zoom;  // beside the line
  }
}

TEST(StrovanWindow, AutomaticNodesAttachLinksAtTheSideMiddles) {
  App();
  Editor e;
  const int a = e.AddBlock("Process", 20, 20, 100, 60, "");
  const int b = e.AddBlock("Process", 220, 140, 100, 60, "");
  const int link = e.Connect("Line", {a, {}}, {b, {}});
  e.Restyle({link}, [](Style& s) { s.penColor = 0x0000FF, s.penWidth = 3; });
  TForm1 w;
  w.Diagram().Reset(e.Model());
  // Off: the line runs between the centres (70,50) and (270,170); on: from
  // the right middle of the first block (120,50) to the left middle of the
  // second (220,170).
  QImage image = w.DiagramImage();
  // At x 130 the line between the centres has gone 60 of 200 across and so 36 of 120 down, to y
  // 86. The line between the sides has gone 10 of 100 across and 12 down, to y 62. Probing both
  // points tells the two routes apart in either state.
  EXPECT_TRUE(Bluish(Pixel(image, 130, 86)));
  EXPECT_EQ(Pixel(image, 130, 62), QColor(255, 255, 255));
  w.Action("Automatic nodes")->trigger();
  EXPECT_TRUE(w.Diagram().Model().view.automaticNodes);
  EXPECT_TRUE(w.Action("Automatic nodes")->isChecked());
  // The image is a snapshot, so it has to be taken again after the switch.
  image = w.DiagramImage();
  EXPECT_TRUE(Bluish(Pixel(image, 130, 62)));
  EXPECT_EQ(Pixel(image, 130, 86), QColor(255, 255, 255));
}

TEST(StrovanWindow, StyleBarRestylesTheSelectionAndShowsIt) {
  App();
  // The constructor takes the function that asks for a colour; a fixed answer replaces the modal
  // colour dialog, which would block the test.
  TForm1 w([](const QColor&) { return QColor(0, 255, 0); });
  w.Diagram().Reset(Probe());
  const int block = w.Diagram().Model().items[0].id, link = w.Diagram().Model().items[1].id;
  StyleBar* bar = w.StyleToolBar();
  // Looks the item up anew and returns a copy of its style, so each check sees the state after the
  // latest edit and holds no reference into a model that is being changed.
  auto style = [&](int id) {
    const Item* item = w.Diagram().Model().Find(id);
    return item->isLink ? item->link.style : item->block.style;
  };
  w.View()->SetSelection({block});
  // QComboBox sends activated when the user picks an entry, not when setCurrentIndex is called, so
  // the test emits the signal itself. The spin boxes below need no such help, since setValue
  // reports the change.
  emit bar->findChild<QComboBox*>("GradientDirection")->activated(2);
  EXPECT_EQ(style(block).gradient, GradientDirection::Vertical);
  // Choosing a direction has to bring an end colour other than the fill, or the gradient could not
  // be seen.
  EXPECT_NE(style(block).gradientColor, style(block).fill);
  bar->findChild<QAction*>("FillColor")->trigger();
  EXPECT_EQ(style(block).fill, 0x00FF00u);
  bar->findChild<QSpinBox*>("PenWidth")->setValue(5);
  emit bar->findChild<QComboBox*>("PenStyle")->activated(int(PenStyle::Dot));
  bar->findChild<QAction*>("Shadow")->trigger();
  EXPECT_EQ(style(block).penWidth, 5);
  EXPECT_EQ(style(block).pen, PenStyle::Dot);
  EXPECT_TRUE(style(block).shadow);
  EXPECT_EQ(w.StatusPanel()->text(), "Modified");

  // The bar follows the selection and changes only the selected items.
  w.View()->SetSelection({link});
  // The link has the pen width 4 given in Probe, while the block was just set to 5, so the bar
  // must have reloaded its values for the new selection.
  EXPECT_EQ(bar->findChild<QSpinBox*>("PenWidth")->value(), 4);
  EXPECT_EQ(bar->findChild<QComboBox*>("GradientDirection")->currentIndex(), 0);
  EXPECT_FALSE(bar->findChild<QAction*>("Shadow")->isChecked());
  bar->findChild<QSpinBox*>("FontSize")->setValue(14);
  EXPECT_EQ(style(link).font.size, 14);
  // The block still has the default size, which shows that the change reached just the selected
  // link.
  EXPECT_EQ(style(block).font.size, Style{}.font.size);
  w.Diagram().SetModified(false);
}

TEST(StrovanWindow, GradientChooserSetsDirectionAndEndColour) {
  App();
  TForm1 w([](const QColor&) { return QColor(0, 0, 255); });
  w.Diagram().Reset(Probe());
  const int block = w.Diagram().Model().items[0].id;
  w.View()->SetSelection({block});
  // The action opens a modal dialog and does not return until that is closed. The timer is
  // therefore set first: it fires inside the dialog's own event loop, works the controls and
  // accepts, which lets trigger() come back.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<GradientDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Direction()->setCurrentIndex(int(GradientDirection::ForwardDiagonal));
    // The click takes its colour from the function given to the window, so blue is set without a
    // second dialog.
    dialog->EndColor()->click();
    SaveScreen(*dialog, "Strovan", "gradient");
    dialog->accept();
  });
  w.Action("Gradient...")->trigger();
  const Style s = w.Diagram().Model().Find(block)->block.style;
  EXPECT_EQ(s.gradient, GradientDirection::ForwardDiagonal);
  EXPECT_EQ(s.gradientColor, 0x0000FFu);
  const QImage image = w.DiagramImage();
  // The first point is near the block's lower right corner and the second near its upper left one,
  // so the blue has to grow along the diagonal.
  EXPECT_GT(Pixel(image, 110, 75).blue(), Pixel(image, 30, 25).blue());  // runs from red into blue
  w.Diagram().SetModified(false);
}

TEST(StrovanWindow, HandlesResizeTheSelectedBlock) {
  App();
  TForm1 w;
  w.Diagram().Reset(Probe());
  w.show();
  const int block = w.Diagram().Model().items[0].id;  // 20,20 100x60
  w.View()->SetSelection({block});
  // Turns diagram coordinates into viewport pixels, so the test does not depend on where the view
  // has placed the drawing.
  auto at = [&](double x, double y) { return w.View()->mapFromScene(QPointF(x, y)); };
  // (120,80) is the lower right corner of the selected block, where a handle sits. Dragging it to
  // (160,100) adds 40 to the width and 20 to the height and leaves the upper left corner in place.
  QTest::mousePress(w.View()->viewport(), Qt::LeftButton, {}, at(120, 80));
  QTest::mouseRelease(w.View()->viewport(), Qt::LeftButton, {}, at(160, 100));
  const Block& b = w.Diagram().Model().Find(block)->block;
  EXPECT_EQ((std::vector<double>{b.x, b.y, b.width, b.height}), (std::vector<double>{20, 20, 140, 80}));
  // One step back undoes the whole drag. The block is then looked up again instead of being read
  // through the earlier reference.
  w.Diagram().Undo();
  EXPECT_EQ(w.Diagram().Model().Find(block)->block.width, 100);
  w.Diagram().SetModified(false);
}

TEST(StrovanWindow, PopupMenuHoldsTheObjectEntriesAndSelectsTheItem) {
  App();
  TForm1 w;
  w.Diagram().Reset(Probe());
  w.show();
  const int block = w.Diagram().Model().items[0].id;
  // Sends the signal that Qt sends for a right click, at the block's centre. Nothing is selected
  // before, so the selection checked below comes from the request itself.
  emit w.View()->customContextMenuRequested(w.View()->mapFromScene(QPointF(70, 50)));
  // The menu is still open after the signal has returned, so it has to be shown without waiting
  // for a choice; a menu run in its own loop would hang this test.
  EXPECT_EQ(QApplication::activePopupWidget(), w.PopupMenu());
  EXPECT_EQ(w.View()->Selection(), std::set<int>{block});
  QStringList entries;
  // The ampersands mark the keyboard shortcuts and are taken out so that the plain words can be
  // compared.
  for (QAction* a : w.PopupMenu()->actions()) entries << a->text().remove('&');
  for (const char* entry : {"Shape colour...", "Gradient...", "Source arrow", "Target arrow", "Edit text..."})
    EXPECT_TRUE(entries.contains(entry)) << entry;
  // An open popup would otherwise outlive the checks and remain the application's active one.
  w.PopupMenu()->close();
}

TEST(StrovanWindow, ZoomSelectorAndMenuAgree) {
  App();
  TForm1 w;
  EXPECT_EQ(w.ZoomSelector()->currentText(), "100%");
  // The signal is emitted by hand as a user's pick would send it. This checks the way from the
  // selector to the menu, and the 300% action below checks the way back.
  emit w.ZoomSelector()->activated(w.ZoomSelector()->findText("50%"));
  EXPECT_EQ(w.Diagram().Model().view.zoom, 50);
  EXPECT_TRUE(w.Action("50%")->isChecked());
  w.Action("300%")->trigger();
  EXPECT_EQ(w.ZoomSelector()->currentText(), "300%");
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
  // pdftotext finds characters, not pictures of them, so the words turn up only if the printing
  // path draws real text. A failed run has to stop the test, as there would be no output to read.
  ASSERT_EQ(testsupport::RunCaptured({"pdftotext", dir / "flow.pdf", dir / "flow.txt"}, ""), 0);
  const std::string text = testsupport::ReadFile(dir / "flow.txt");
  for (const char* word : {"Terminator", "Decision", "Connector", "link 2"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

// Makes pictures for the eye: the drawing is not compared with anything, and a failure means that
// the window was not shown or an image could not be saved. The settings add up, so the last
// picture still has automatic nodes switched on.
TEST(StrovanWindow, Screens) {
  App();
  TForm1 w;
  w.Diagram().Reset(strovantest::EveryKind());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.View()->SetSelection({w.Diagram().Model().items[0].id});
  w.View()->Refresh();
  SaveScreen(w, "Strovan", "diagram");
  w.Action("Automatic nodes")->trigger();
  SaveScreen(w, "Strovan", "automatic-nodes");
  w.Action("Grid")->trigger();
  w.Action("50%")->trigger();
  w.TabControl1()->setCurrentIndex(0);
  SaveScreen(w, "Strovan", "grid-zoom-50");
}

}  // namespace
