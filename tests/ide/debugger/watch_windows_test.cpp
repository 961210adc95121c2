// The Watches and Eval windows and the "Watch entry" dialog offscreen, on
// the fake driver and the suite's watch library whose evaluation a fake
// stands in for (pictures in build/screens/tesk).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <cstring>

#include "dbg_proxy.h"
#include "eval_form.h"
#include "expression_eval.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/ini_file.h"
#include "ram_image.h"
#include "watch_entry_dialog.h"
#include "watch_proxy.h"
#include "watches_form.h"
#include "window_host.h"

namespace {

constexpr uint16_t kCounter = 12;
// Flags of each symbol list request in the order of the calls. Being global it outlives a test, so
// SetUp empties it.
std::vector<uint32_t> symbolFlags;
std::string textValue;  // the value of "text,s"

// The watch library's evaluation as far as these windows need it: the byte
// of "counter" read through the RAM window, an assignment to it, and a long
// text.
uint16_t Evaluate(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t,
                  TReadRamCallback readRam, void* ram) {
  uint8_t* byte = nullptr;
  const std::string e = expr;
  std::string value = "ERROR : Symbol not found";
  if (e.rfind("counter", 0) == 0 && readRam(ram, kCounter, 1, &byte)) {
    if (e == "counter = 5") *byte = 5;
    char text[16];
    std::snprintf(text, sizeof text, e == "counter,h" ? "0x%02X" : "%u", *byte);
    value = text;
  } else if (e == "message,s") {
    value.clear();
    // The letters a to z over and over, 300 in all, so a test can tell whether a long value
    // reaches its cell uncut.
    for (int i = 0; i < 300; ++i) value += char('a' + i % 26);
  } else if (e == "text,s") {
    value = textValue;
  }
  std::snprintf(output, size, "%s", value.c_str());
  return 1;
}

// Picks the list by flag: 8 gives the defines, 1 the globals, anything else the single local. Each
// entry ends in CR LF, and a variable's name stands before its type.
uint16_t SymbolList(uint32_t, uint32_t, uint32_t flags, char* buffer, uint32_t size) {
  symbolFlags.push_back(flags);
  const char* list = flags == 8 ? "#define LED 5\r\n#define SPEED 9\r\n" : flags == 1 ? "counter int\r\nmessage char[40]\r\n" : "i int\r\n";
  std::snprintf(buffer, size, "%s", list);
  return 1;
}

class Scope : public dbg::IEvaluationScope {
 public:
  Scope(dbg::IDebugSession& session, dbg::TRamImage& ram, std::unique_ptr<dbg::TWatchProxy>& watch)
      : session_(session), ram_(ram), watch_(watch) {}
  dbg::IDebugSession& Session() override { return session_; }
  dbg::TRamImage& Ram() override { return ram_; }
  dbg::TWatchProxy* Watch() override { return watch_.get(); }
  int CurrentFile() override { return 0; }
  int CurrentLine() override { return 9; }

 private:
  dbg::IDebugSession& session_;
  dbg::TRamImage& ram_;
  // A reference to the owning pointer, not the proxy's address: the fixture constructs its scope
  // before SetUp creates the proxy. Watch() looks the pointer up on each call and so finds the
  // proxy once it exists.
  std::unique_ptr<dbg::TWatchProxy>& watch_;
};

class WatchWindows : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    proxy = std::make_unique<dbg::TDbgProxy>(testsupport::InstallFakeDriver(dll, "vixmirelo"));
    host.proxy = proxy.get();
    host.state = dbg::dsHalted;
    watch = std::make_unique<dbg::TWatchProxy>(CopyLibrary("vixwatch.so"));
    // Set after the library is loaded, so these two entries lead to the functions above while the
    // proxy's others stay as they were.
    watch->VIXWATCH_EVALUATE2 = Evaluate;
    watch->VIXWATCH_GET_SYMBOL_LIST = SymbolList;
    // The section's address has to match kCounter, and the data is hex: 2A is the 42 the tests
    // expect. The script must be in place before anything reads that byte.
    script.Set("[DBG_READ_RAM 12]\ndata = 2A\n");
    ram.SetRamSize(0x1F);
    ASSERT_TRUE(ram.ActivateSession());
    symbolFlags.clear();
  }
  void TearDown() override {
    host.proxy = nullptr;
    InstallRoot::TearDown();
  }
  // A cell without an item gives an empty string, since QTableWidget returns null for it.
  std::string Cell(QTableWidget& table, int row, int column) {
    return table.item(row, column) ? table.item(row, column)->text().toStdString() : "";
  }
  // Item views take mouse events on their viewport, so the position is in viewport coordinates.
  // sendEvent returns only after the event is handled, and a modal dialog opened by it is closed
  // again by then.
  void DoubleClick(QWidget& viewport, const QPoint& at) {
    QMouseEvent click(QEvent::MouseButtonDblClick, at, viewport.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&viewport, &click);
  }

  // The RAM image and the scope refer to members declared above them, so this order must be kept.
  testsupport::FakeDriverScript script{dir / "script.txt"};
  dbgtest::WindowHost host;
  std::unique_ptr<dbg::TDbgProxy> proxy;
  std::unique_ptr<dbg::TWatchProxy> watch;
  dbg::TRamImage ram{host};
  Scope scope{host, ram, watch};
  dbgtest::ModalDialogs modals;
};

TEST_F(WatchWindows, WatchesShowTheirValuesAndTakeNewRows) {
  dbg::TWatchList list;
  auto window = std::make_unique<dbgqt::TDebugFormWatches>(list, scope, host);
  window->DockIntoPages();
  host.main.show();
  window->show();
  QTableWidget& table = *window->watchtable();
  for (const char* text : {"counter", "counter,h", "message,s", "nosuch"}) window->AddWatchText(text);
  // Four watches and the empty row for a new one.
  ASSERT_EQ(table.rowCount(), 5);
  EXPECT_EQ(Cell(table, 0, 2), "42");
  EXPECT_EQ(Cell(table, 1, 2), "0x2A");
  EXPECT_EQ(Cell(table, 2, 2).size(), 300u);
  EXPECT_EQ(Cell(table, 3, 2), "ERROR : Symbol not found");
  EXPECT_FALSE(table.item(0, 2)->flags() & Qt::ItemIsEditable) << "values are read-only";

  // Typing into the new-watch row numbers it and adds another.
  table.item(4, 1)->setText("counter");
  ASSERT_EQ(table.rowCount(), 6);
  // Numbers shown start at 1, so row index 4 reads "5".
  EXPECT_EQ(Cell(table, 4, 0), "5");
  EXPECT_EQ(Cell(table, 4, 2), "42");
  table.setCurrentCell(5, 1);
  window->DeleteActiveWatch();
  EXPECT_EQ(table.rowCount(), 6) << "the new-watch row stays";

  // The context menu over the empty area offers only Add and Delete All.
  window->PrepareMenu(QPoint(5, table.viewport()->height() - 3));
  QStringList shown;
  for (QAction* action : window->PopupMenu()->actions())
    if (action->isVisible() && !action->isSeparator()) shown << action->text();
  EXPECT_EQ(shown, QStringList({"Add Watch...", "Delete All watches"}));

  window->EnableWatchControls(false);
  EXPECT_FALSE(table.isEnabled());
  window->EnableWatchControls(true);
  EXPECT_EQ(table.currentRow(), 0);
  host.main.resizeDocks({host.debugForm}, {560}, Qt::Horizontal);
  table.setColumnWidth(1, 110);
  // Lets the new dock and column widths take effect before the picture is taken.
  QApplication::processEvents();
  dbgtest::Picture(host.main, "watches.png");

  plat::IniFile ini(dir / "p.pjt");
  ASSERT_TRUE(window->SaveWindowSettings(ini));
  EXPECT_EQ(ini.ReadString("debugwatch", "e5", ""), "counter");
  // The new-watch row is not saved: five watches stand in six rows. Keys count from 1, which makes
  // e5 the last. Deactivating leaves just the empty row, and loading brings back five plus one.
  EXPECT_EQ(ini.ReadInteger("debugwatch", "count", 0), 5);
  ASSERT_TRUE(window->DeactivateSession());
  EXPECT_EQ(table.rowCount(), 1);
  ASSERT_TRUE(window->LoadWindowSettings(ini));
  EXPECT_EQ(table.rowCount(), 6);
}

// Whether the picture has text in the rows [top, bottom] of `cell`.
bool HasInk(const QImage& picture, const QRect& cell, int top, int bottom) {
  // QRect includes its last row and column, hence the <= in the loops. A band outside the cell or
  // the picture gives an empty area, and the answer is then false. One pixel darker than mid grey
  // counts as ink, which relies on dark text on a light background.
  const QRect area = QRect(QPoint(cell.left(), top), QPoint(cell.right(), bottom)) & cell & picture.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(picture.pixel(x, y)) < 128) return true;
  return false;
}

TEST_F(WatchWindows, RowsAreAsTallAsTheirValuesNeed) {
  dbg::TWatchList list;
  auto window = std::make_unique<dbgqt::TDebugFormWatches>(list, scope, host);
  window->DockIntoPages();
  host.main.resizeDocks({host.debugForm}, {560}, Qt::Horizontal);
  host.main.show();
  window->show();
  QApplication::processEvents();
  QTableWidget& table = *window->watchtable();
  const QFontMetrics metrics(table.font());
  const int spacing = metrics.lineSpacing();

  // Two and a half lines of the value cell's text width (the column less
  // the grid line and the margins).
  const int width = table.columnWidth(2) - 1 - 4;
  // Grows to the longest run of "x" that still fits the width. If 20 fit, the value below has 20 +
  // 20 + 10 = 50 characters and needs three lines.
  std::string line;
  while (metrics.horizontalAdvance(QString::fromStdString(line + "x")) <= width) line += "x";
  textValue = line + line + line.substr(0, line.size() / 2);
  window->AddWatchText("counter");
  window->AddWatchText("text,s");
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_LT(table.rowHeight(0), 2 * spacing) << "a one-line value keeps a one-line row";
  EXPECT_GE(table.rowHeight(1), 3 * spacing);
  EXPECT_LT(table.rowHeight(1), 4 * spacing);
  EXPECT_LT(table.rowHeight(2), 2 * spacing) << "the new-watch row";

  // All three lines are drawn inside the cell.
  dbgtest::Picture(host.main, "watch_rows.png");
  // The viewport is grabbed, not the whole window, because visualItemRect gives viewport
  // coordinates and the two must agree.
  const QImage picture = table.viewport()->grab().toImage();
  const QRect cell = table.visualItemRect(table.item(1, 2));
  // The 2 is the top margin. With a line spacing of 16, the third line lies 34 to 50 pixels below
  // the cell's top, and from 50 on the cell must be blank.
  EXPECT_TRUE(HasInk(picture, cell, cell.top() + 2 + 2 * spacing, cell.top() + 2 + 3 * spacing)) << "third line";
  EXPECT_FALSE(HasInk(picture, cell, cell.top() + 2 + 3 * spacing, cell.bottom())) << "no fourth line";

  // A narrower value column takes more lines; the old width the old height.
  const int threeLines = table.rowHeight(1);
  // What this column gains the value column loses. At about half the width, two and a half lines
  // become five, so the row must be at least four lines tall. The same width / 2 is taken off
  // again below, which restores the old width exactly.
  table.setColumnWidth(1, table.columnWidth(1) + width / 2);
  QApplication::processEvents();
  EXPECT_GE(table.rowHeight(1), 4 * spacing);
  table.setColumnWidth(1, table.columnWidth(1) - width / 2);
  QApplication::processEvents();
  EXPECT_EQ(table.rowHeight(1), threeLines);

  // A short value shrinks the row back to one line.
  textValue = "short";
  window->EvaluateWatches();
  EXPECT_EQ(table.rowHeight(1), table.rowHeight(0));

  // A value taller than the window scrolls by pixels into its middle, and
  // the lines in view are drawn from the top of the view to its bottom.
  textValue = std::string(line.size() * 100, 'x');
  window->EvaluateWatches();
  QApplication::processEvents();
  // Puts the top of the view thirty and a half lines into the tall row. Scrolling by whole rows
  // could not stop there, and the two ASSERTs below make sure that the row really reaches past
  // both edges of the view.
  table.verticalScrollBar()->setValue(table.rowHeight(0) + 30 * spacing + spacing / 2);
  const QImage middle = table.viewport()->grab().toImage();
  const QRect tall = table.visualItemRect(table.item(1, 2));
  ASSERT_LT(tall.top(), -30 * spacing);
  ASSERT_GT(tall.bottom(), middle.height());
  // A band one full line spacing high finds text even though the view starts in the middle of a
  // line.
  EXPECT_TRUE(HasInk(middle, tall, 0, spacing - 1)) << "top of the view";
  EXPECT_TRUE(HasInk(middle, tall, middle.height() - spacing, middle.height() - 1)) << "bottom of the view";
}

TEST_F(WatchWindows, WatchEntryAddsAndEditsWithTheFormat) {
  dbg::TWatchList list;
  auto window = std::make_unique<dbgqt::TDebugFormWatches>(list, scope, host);
  window->DockIntoPages();
  host.main.show();
  window->show();
  QTableWidget& table = *window->watchtable();
  // Queued before the double click because the click does not return while the dialog is open. The
  // cast to a reference throws if some other dialog turns up.
  modals.actions.push_back([](QDialog& d) {
    auto& dialog = dynamic_cast<dbgqt::Tfteskdbgwatch&>(d);
    EXPECT_EQ(dialog.OkButton()->text(), "Add Watch");
    EXPECT_EQ(dialog.Variables()->count(), 3) << "the locals of every function, then the globals";
    EXPECT_EQ(dialog.Defines()->currentText(), "#define LED 5");
    // Locals come first, so index 0 is "i int" and index 1 is "counter int"; only the name goes
    // into the expression.
    dialog.Variables()->setCurrentIndex(1);
    dialog.InsertVariable();
    // Hex, Float and Hex again show that the places field follows the format in both directions,
    // and leave Hex chosen for the watch.
    dialog.FormatButton(dbg::WatchFormat::Hex)->setChecked(true);
    EXPECT_TRUE(dialog.Places()->isHidden());
    dialog.FormatButton(dbg::WatchFormat::Float)->setChecked(true);
    EXPECT_FALSE(dialog.Places()->isHidden());
    dialog.FormatButton(dbg::WatchFormat::Hex)->setChecked(true);
    dbgtest::Picture(dialog, "watch_entry.png");
    dialog.OkButton()->click();
    return dialog.result();
  });
  // A double click below the rows adds.
  DoubleClick(*table.viewport(), QPoint(5, table.viewport()->height() - 3));
  // Locals, globals and defines are each asked for once, in this order.
  EXPECT_EQ(symbolFlags, (std::vector<uint32_t>{4, 1, 8}));
  // The list counts its empty entry for a new watch too, so one added watch makes two.
  ASSERT_EQ(list.WatchCount(), 2);
  EXPECT_EQ(list.GetWatchElement(0).Expression, "counter,h");
  EXPECT_EQ(Cell(table, 0, 2), "0x2A");

  // A double click on the row edits it: the dialog opens on its format.
  modals.actions.push_back([](QDialog& d) {
    auto& dialog = dynamic_cast<dbgqt::Tfteskdbgwatch&>(d);
    EXPECT_EQ(dialog.OkButton()->text(), "Edit Watch");
    EXPECT_EQ(dialog.Expression()->text(), "counter");
    EXPECT_TRUE(dialog.FormatButton(dbg::WatchFormat::Hex)->isChecked());
    dialog.FormatButton(dbg::WatchFormat::Decimal)->setChecked(true);
    dialog.OkButton()->click();
    return dialog.result();
  });
  const QRect cell = table.visualItemRect(table.item(0, 1));
  DoubleClick(*table.viewport(), cell.center());
  // Decimal is the format without a suffix, so changing from Hex turns "counter,h" into plain
  // "counter".
  EXPECT_EQ(list.GetWatchElement(0).Expression, "counter");
  EXPECT_EQ(Cell(table, 0, 2), "42");

  // An empty expression takes the #define last inserted; with empty lists
  // and nothing typed the dialog stays open.
  dbgqt::Tfteskdbgwatch dialog;
  dialog.FillSymbolLists(watch.get(), 0, 9);
  dialog.InsertDefine();
  EXPECT_EQ(dialog.Expression()->text(), "LED");
  dialog.Expression()->clear();
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.WatchText(), "LED");
  dbgqt::Tfteskdbgwatch empty;
  // Without a watch library there is nothing to fill the lists from, so inserting a variable adds
  // no text and accept has nothing to fall back on.
  empty.FillSymbolLists(nullptr, -1, 0);
  empty.InsertVariable();
  empty.accept();
  EXPECT_NE(empty.result(), QDialog::Accepted);
}

TEST_F(WatchWindows, EvalWritesTheChangeWhenAskedAndShowsItRed) {
  dbg::TEvalModel model(scope);
  auto window = std::make_unique<dbgqt::TDebugFormEval>(model, host);
  window->DockIntoPages();
  host.main.show();
  window->show();
  window->eexpr()->setText("counter = 5");
  window->esideeffects()->setChecked(true);
  window->evalbut()->click();
  EXPECT_EQ(window->evalue()->toPlainText(), "5");
  // Address 12, one byte, value 05. Comparing the whole list of calls also shows that the click
  // wrote exactly once.
  EXPECT_EQ(script.Calls("vixmirelo DBG_WRITE_RAM"), std::vector<std::string>{"vixmirelo DBG_WRITE_RAM 12 1 05"});
  EXPECT_EQ(ram.Byte(kCounter, dbg::TRamImage::kImage), 5);
  EXPECT_TRUE(ram.Differs(kCounter)) << "red in the RAM window";
  host.main.resizeDocks({host.debugForm}, {420}, Qt::Horizontal);
  dbgtest::Picture(host.main, "eval.png");

  plat::IniFile ini(dir / "p.pjt");
  ASSERT_TRUE(window->SaveWindowSettings(ini));
  EXPECT_EQ(ini.ReadString("debugexpr", "expr", ""), "counter = 5");
  EXPECT_TRUE(ini.ReadBool("debugexpr", "sideeffects", false));
  // Cleared first, so the text found after loading can only have come from the settings.
  window->eexpr()->clear();
  ASSERT_TRUE(window->LoadWindowSettings(ini));
  EXPECT_EQ(window->eexpr()->text(), "counter = 5");
}

}  // namespace
