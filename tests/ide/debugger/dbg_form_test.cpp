// The Debug window offscreen in a main window of its own: its states, the
// window table and its pages, tabs pulled out and brought back, the layout
// and visibility of a desktop, and closing it while a session runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <QTimer>

#include "adv_break_dialog.h"
#include "breaks_form.h"
#include "data_ee_form.h"
#include "fakedriver/fake_driver_files.h"
#include "main_stub.h"
#include "registers_form.h"
#include "rom_form.h"
#include "log_form.h"
#include "stack_form.h"
#include "tasks_form.h"
#include "monitor_form.h"
#include "peripherals_form.h"
#include "sfr_form.h"
#include "session_fixture.h"

namespace {

// Fixture that puts a real Debug window, docked but hidden, into a stub main window, with both
// debugger libraries copied into a temporary installation. A test either enables the session
// itself or calls HaltedOnTheFakeDriver first, then works on the windows through Window and Pages.
class DebugWindow : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    CopyLibrary("vixwatch.so");
    CopyLibrary("vixmirelo.so");
    main.projectFile = dir.Write("project/p.pjt", "");
    form = new dbgqt::TDbgForm(main, &steps);
    // The form is constructed with the address of the steps stub, so the stub can learn the form's
    // session only once the form exists.
    steps.session = &form->DebugSession();
    main.main.addDockWidget(Qt::RightDockWidgetArea, form);
    main.main.show();
    // Tests start from a hidden window. Some of them check that enabling the session shows it,
    // others call show themselves.
    form->hide();
    QApplication::processEvents();
  }
  void TearDown() override {
    // A test may end, or fail, with the session still enabled. It is stopped here while the form,
    // the stubs and the installation directory still exist.
    if (form->DebugSession().IsDebuggerEnabled()) form->DebugSession().StopDebugger(true, nullptr);
    InstallRoot::TearDown();
  }
  dbgqt::TDebugDockForm& Window(int index) { return form->GetDebugWindow(index); }
  QTabWidget& Pages() { return form->PageControl(); }
  // The widget that makes up a page is the window's parent, not the window itself. For a window
  // that is not in the pages, indexOf gives -1.
  int PageOf(dbgqt::TDebugDockForm& w) { return Pages().indexOf(w.parentWidget()); }
  // The session's part from the installation's device file.
  void SetPart(dbg::TDbgSession& session, const char* name) {
    // Chip record and family are set together, since the windows use both. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    kx::TDeviceFileRecord record;
    ASSERT_TRUE(kx::FindDeviceRecord(name, record));
    session.chipRecord = kx::TChipRecord(record);
    session.family = session.chipRecord.FamilyCode();
  }
  // The session halted on the fake driver, which the test's script drives.
  dbg::TDbgSession& HaltedOnTheFakeDriver() {
    // The fake driver has to be in place before EnableDebugger, which loads it. The state is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value, so the
    // tests repeat the check with ASSERT where they must not go on.
    testsupport::InstallFakeDriver(dll, "vixmirelo");
    dbg::TDbgSession& session = form->DebugSession();
    session.EnableDebugger();
    EXPECT_EQ(session.SessionState(), dbg::dsHalted);
    return session;
  }

  // Declared before steps, which is initialised with it: members are built in the order they are
  // declared.
  std::vector<std::string> log;
  dbgtest::StepsStub steps{log};
  dbgtest::MainStub main;
  dbgtest::ModalDialogs modals;
  dbgqt::TDbgForm* form = nullptr;
};

TEST_F(DebugWindow, TableCaptionsAndPages) {
  const char* captions[] = {"Debug Configure", "RAM",         "ROM",  "Data EE",   "Breaks",
                            "Stack",           "Watches",     "Peripherals", "Eval", "Monitor",
                            "Break Log",       "RTOS Tasks",  "SFR",  "Registers"};
  // The captions and class names follow the window index, and the loop ties both to it. The page
  // order is a different one: Stack has index 5 but is page 0, and Debug Configure has index 0 but
  // is page 10.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) {
    EXPECT_EQ(Window(i).ClassName(), dbgtest::kWindowClasses[i]);
    EXPECT_EQ(Window(i).windowTitle(), captions[i]);
    EXPECT_TRUE(Window(i).IsInPages());
  }
  EXPECT_EQ(Pages().count(), 14);
  EXPECT_EQ(Pages().tabText(0), "Stack") << "the pages in the order the windows are made";
  EXPECT_EQ(Pages().tabText(10), "Debug Configure");
  // A saved desktop layout names the pages by this tag, see "Dock Host Tag" in
  // DesktopLayoutAndVisibility.
  EXPECT_EQ(Pages().property("tag").toInt(), 500);
  EXPECT_EQ(form->ToolBar1().actions().size(), 8);
  EXPECT_EQ(form->DebugSession().SessionState(), dbg::dsDisabled);
  EXPECT_FALSE(main.Action("ActionDebugShowAll")->isEnabled());
}

TEST_F(DebugWindow, StatesShownAndPictured) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");  // a driver that takes the output callback
  HaltedOnTheFakeDriver();
  ASSERT_EQ(form->DebugSession().SessionState(), dbg::dsHalted);
  EXPECT_FALSE(form->isHidden());
  EXPECT_EQ(main.log.front(), "show panel of fteskdebug");
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(Window(dbg::kConfigureWindow)));
  form->ConfigureWindow().Model().LoadOptions();
  dbg::TDbgSession& session = form->DebugSession();
  // These values feed the first row of the table: pc 0x3FF is shown as "PC=03FF" and a clock of 4
  // as "4.00 MHz".
  session.pc = 0x3FF;
  session.w = 0x41;
  session.clockMhz = 4;
  struct Row {
    dbg::TDbgSessionState state;
    const char *pc, *text, *picture;
    QColor colour;
    bool run, halt;
  } rows[] = {
      {dbg::dsHalted, "PC=03FF", "Ready MCU at 4.00 MHz", "debug_window_halted.png",
       form->palette().color(QPalette::Button), true, false},
      {dbg::dsRunning, "", "Running", "debug_window_running.png", Qt::yellow, false, true},
      {dbg::dsNotReady, "", "Not Ready", "debug_window_not_ready.png", Qt::red, false, false},
      {dbg::dsNoCommunication, "", "No Communication", "debug_window_no_communication.png", Qt::red, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Passing through busy makes each row a real change of state, also the first one, for which
    // the session is already halted.
    session.SetSessionState(dbg::dsBusy);
    session.SetSessionState(row.state);
    QApplication::processEvents();
    // The address is shown only while halted; in the other three states the pane is empty.
    EXPECT_EQ(form->StatusPane(0).text(), row.pc);
    EXPECT_EQ(form->StatusPane(2).text(), row.text);
    EXPECT_EQ(form->StatusPane(2).palette().color(QPalette::Window), row.colour);
    EXPECT_EQ(main.Action("ActionDbgRun")->isVisible(), row.run);
    EXPECT_EQ(main.Action("ActionDbgHalt")->isVisible(), row.halt);
    EXPECT_EQ(main.Action("ActionDbgReset")->isEnabled(), row.state != dbg::dsRunning);
    form->grab().save(dbgtest::ScreenPath(row.picture));
  }
  // The two states that follow Running in the table leave this as the last entry of the log.
  EXPECT_EQ(main.log.back(), "mark -1") << "a run clears the execution marks";
}

TEST_F(DebugWindow, TabPulledOutFloatsAndResetBringsItBack) {
  form->show();
  form->PutWindowsBack();
  QApplication::processEvents();
  QTabBar* bar = Pages().tabBar();
  // The point is taken from the tab bar before the drag, because the tab is gone from it
  // afterwards. Page 1 is checked to be the Watches window, so the drag is known to pull out the
  // right one.
  const QPoint tab = bar->tabRect(1).center();
  dbgqt::TDebugDockForm* watches = &Window(dbg::kWatchesWindow);
  ASSERT_EQ(PageOf(*watches), 1);
  QTest::mousePress(bar, Qt::LeftButton, {}, tab);
  QTest::mouseMove(bar, tab + QPoint(40, 30));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, tab + QPoint(40, 30));
  EXPECT_FALSE(watches->IsInPages());
  EXPECT_TRUE(watches->isFloating());
  // The dock site is on only while the window is out of the pages; it is off again after the
  // redocking below.
  EXPECT_TRUE(watches->DockSite());
  EXPECT_EQ(Pages().count(), 13);
  // This is the other way for a tab to vanish: the RAM window is closed rather than pulled out.
  // The redocking has to undo both.
  Window(dbg::kRamWindow).close();
  EXPECT_FALSE(Pages().isTabVisible(PageOf(Window(dbg::kRamWindow))));

  form->RedockDebugWindows();
  EXPECT_TRUE(watches->IsInPages());
  EXPECT_FALSE(watches->DockSite());
  EXPECT_TRUE(Pages().isTabVisible(PageOf(Window(dbg::kRamWindow))));
  EXPECT_FALSE(Window(dbg::kRamWindow).isHidden());
}

TEST_F(DebugWindow, FloatingWindowDroppedOnThePagesBecomesAPage) {
  form->show();
  form->PutWindowsBack();
  QApplication::processEvents();
  dbgqt::TDebugDockForm& eval = Window(dbg::kEvalWindow);
  // Take hold of the window's own tab and pull it 50 pixels straight down, which is enough to
  // leave the bar and float.
  const QPoint tab = Pages().tabBar()->tabRect(PageOf(eval)).center();
  QTest::mousePress(Pages().tabBar(), Qt::LeftButton, {}, tab);
  QTest::mouseMove(Pages().tabBar(), tab + QPoint(0, 50));
  QTest::mouseRelease(Pages().tabBar(), Qt::LeftButton, {}, tab + QPoint(0, 50));
  ASSERT_TRUE(eval.isFloating());
  const QPoint over = Pages().mapToGlobal(Pages().rect().center());
  // No mouse drag is simulated for the drop: the cursor is placed over the middle of the pages and
  // the window is moved beneath it. Docking may follow only after further events, so the test
  // waits for up to five seconds instead of checking at once.
  QCursor::setPos(over);
  eval.move(over - QPoint(10, 10));
  EXPECT_TRUE(QTest::qWaitFor([&] { return eval.IsInPages(); }, 5000));
  EXPECT_FALSE(eval.DockSite());
}

TEST_F(DebugWindow, DesktopLayoutAndVisibility) {
  form->show();
  form->PutWindowsBack();
  QApplication::processEvents();
  for (int index : {dbg::kRamWindow, dbg::kStackWindow}) {
    dbgqt::TDebugDockForm& w = Window(index);
    // The order matters: the window first leaves its page, then becomes a dock widget of the main
    // window, and only then can it float and take a geometry of its own.
    w.UndockFromPages(&main.main);
    main.main.addDockWidget(Qt::RightDockWidgetArea, &w);
    w.setFloating(true);
    w.setGeometry(100 + 50 * index, 120, 300, 200);
    w.show();
  }
  // Eval stays in the pages and is only closed, so the desktop records one window that is docked
  // and hidden beside two that float.
  Window(dbg::kEvalWindow).close();
  plat::IniFile desktops(dir / "desktops.ini");
  // Layout and visibility are saved by two different objects, the form and the session, into the
  // same file under the same desktop name. Sections are named by window class and desktop, such as
  // "TDebugFormEval-D".
  form->SaveDebugWindowLayout(desktops, "D");
  form->DebugSession().SaveDebugWindowVisibility(desktops, "D");
  EXPECT_EQ(desktops.ReadString("TDebugFormEval-D", "Dock Host", ""), "custom");
  EXPECT_EQ(desktops.ReadString("TDebugFormEval-D", "Dock Host Tag", ""), "500");

  // Bring the floating windows back first, so that what is checked below comes from the restored
  // file and not from the state that was saved.
  form->PutWindowsBack();
  form->RestoreDebugWindowLayout(desktops, "D");
  // Restoring the layout leaves each window hidden, whatever it was when saved. Showing the right
  // ones is the work of RestoreDebugWindowVisibility, which therefore comes second.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) EXPECT_TRUE(Window(i).isHidden()) << i;
  EXPECT_TRUE(Window(dbg::kRamWindow).isFloating() && !Window(dbg::kRamWindow).IsInPages());
  // The Stack window has index 5, so its left edge was set to 100 + 50 * 5 = 350.
  EXPECT_EQ(Window(dbg::kStackWindow).geometry(), QRect(350, 120, 300, 200));
  EXPECT_TRUE(Window(dbg::kEvalWindow).IsInPages());

  form->DebugSession().RestoreDebugWindowVisibility(desktops, "D");
  // Only Eval was closed when the desktop was saved, so it alone stays hidden.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) EXPECT_EQ(Window(i).isHidden(), i == dbg::kEvalWindow) << i;
  EXPECT_TRUE(Window(dbg::kStackWindow).isFloating());
}

TEST_F(DebugWindow, DamagedLayoutSectionsDockIntoThePages) {
  form->show();
  dbgqt::TDebugDockForm& ram = Window(dbg::kRamWindow);
  // RAM floats before the restore, so its damaged section has to bring it back into the pages, not
  // merely leave it there.
  ram.UndockFromPages(&main.main);
  main.main.addDockWidget(Qt::RightDockWidgetArea, &ram);
  ram.setFloating(true);
  // Three kinds of damage: a tag one above the largest signed 32-bit number, a tag that is not the
  // 500 of the pages, and a section with control characters, a "Docked" that is no number and an
  // unknown host. The other windows have no section at all and must end up in the pages as well.
  plat::IniFile desktops(dir.Write("desktops.ini",
                                   "[TDebugFormRAM-D]\nDocked=1\nDock Host=custom\nDock Host Tag=2147483648\n"
                                   "[TDebugFormROM-D]\nDocked=1\nDock Host=custom\nDock Host Tag=7\n"
                                   "[TDebugFormStack-D]\n\x01\x02garbage\nDocked=yes please\nDock Host=Frobnicator\n"));
  form->RestoreDebugWindowLayout(desktops, "D");
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) {
    EXPECT_TRUE(Window(i).IsInPages()) << Window(i).ClassName();
    EXPECT_TRUE(Window(i).isHidden()) << Window(i).ClassName();
  }
}

TEST_F(DebugWindow, ClosingStopsTheSessionFirst) {
  form->DebugSession().EnableDebugger();
  ASSERT_TRUE(form->DebugSession().IsDebuggerEnabled());
  // Closing with a session enabled goes through the stop: the session ends first, and the window
  // hides as the stop completes. The second close below finds no session and is accepted directly.
  form->close();
  EXPECT_FALSE(form->DebugSession().IsDebuggerEnabled()) << "the stop ran at once: no call was nested";
  EXPECT_TRUE(form->isHidden()) << "and closed the window when it completed";
  form->show();
  EXPECT_TRUE(form->close());
}

TEST_F(DebugWindow, DisableWhileARunBlocksWaitsForTheRunToReturn) {
  // The run call blocks until the driver is told to stop. It pumps messages meanwhile, which is
  // what lets the timer below fire inside it.
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_GO2]\nblock = stop\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  bool boundAfterFirstTick = false, shownAfterFirstTick = false;
  // Runs inside the blocked Go2. The two flags are taken between the first and the second Disable,
  // to show that the first one left the libraries bound and the window open while the driver was
  // still on the call stack.
  QTimer::singleShot(0, form, [&] {
    session.StopDebugger(true, nullptr);
    boundAfterFirstTick = session.IsDebuggerEnabled();
    shownAfterFirstTick = !form->isHidden();
    session.StopDebugger(true, nullptr);
  });
  // The proxy is called directly here, not through RunControl, so the running state has to be set
  // by hand.
  session.SetSessionState(dbg::dsRunning);
  int32_t address = 0;
  uint16_t w = 0;
  uint8_t hit = 0;
  std::string err;
  // The unload asked for during the run reaches the caller as an exception once the driver
  // returns. Unloading any earlier would remove code that is still executing.
  EXPECT_THROW(session.GetDbgProxy()->Go2(address, w, hit, err, 0), dbg::TRequestUnloadException);
  EXPECT_TRUE(boundAfterFirstTick && shownAfterFirstTick) << "the first tick stopped the target and freed nothing";
  EXPECT_EQ(script.Calls("vixmirelo DBG_STOP").size(), 2u) << "Disable's stop and the unload request's; the second "
                                                              "Disable was ignored";
  // The exception alone does not end the session. The rest of the stop is done from the event
  // loop, which the wait below runs.
  EXPECT_TRUE(session.IsDebuggerEnabled());
  EXPECT_FALSE(form->isHidden());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !session.IsDebuggerEnabled(); }, 5000));
  EXPECT_TRUE(form->isHidden()) << "closed once the run call had returned";
  const auto calls = script.Calls("vixmirelo");
  ASSERT_GE(calls.size(), 2u);
  // Only the first 24 characters are compared, the length of the expected text, so arguments after
  // the name do not matter. The driver must be disconnected before it is unloaded, and nothing may
  // be called after that.
  EXPECT_EQ(calls[calls.size() - 2].substr(0, 24), "vixmirelo DBG_DISCONNECT");
  EXPECT_EQ(calls.back(), "vixmirelo unload");
}

// Halt and Disable arrive while the run call blocks in the driver, through
// the message pump it runs.
TEST_F(DebugWindow, HaltOrDisableInsideABlockedRunEndIt) {
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_GO2]\nblock = stop\naddress = 0x1F\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  bool runningWhileBlocked = false;
  // The timer fires from the message pump of the blocked run, so state and status pane are seen as
  // the user would see them during a run.
  QTimer::singleShot(0, form, [&] {
    runningWhileBlocked = session.SessionState() == dbg::dsRunning && form->StatusPane(2).text() == "Running";
    form->RunControl().HaltTarget();
  });
  form->RunControl().RunTarget();
  EXPECT_TRUE(runningWhileBlocked);
  // A plain Halt sends a single stop, where Disable in the test before sends two.
  EXPECT_EQ(script.Calls("vixmirelo DBG_STOP").size(), 1u);
  // The pc is the address that the script gives for the end of the run.
  EXPECT_EQ(session.pc, 0x1F);
  EXPECT_EQ(session.SessionState(), dbg::dsHalted);

  // The same Disable as in the test before, but with the run started by RunControl. RunTarget
  // returns normally, where the bare proxy call throws.
  QTimer::singleShot(0, form, [&] { session.StopDebugger(true, nullptr); });
  form->RunControl().RunTarget();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !session.IsDebuggerEnabled(); }, 5000));
}

TEST_F(DebugWindow, BreaksWindowInItsTwoViews) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  // Casting to a reference throws when the window table holds another class at this index, so a
  // wrong entry fails the test here and no null pointer is used later on.
  auto& window = dynamic_cast<dbgqt::TDebugFormBreaks&>(Window(dbg::kBreaksWindow));
  dbg::TBreakpoints& breaks = form->Breakpoints();
  EXPECT_TRUE(window.ToolAction("Delete")->isEnabled()) << "halted";
  EXPECT_TRUE(window.breakAt()->isEnabled());
  EXPECT_FALSE(window.ToolAction("Advanced")->isEnabled());

  // A 14-bit part gets the plain list with one row for each breakpoint: address 0x14 in column 2,
  // file name and line in column 5. AddBreakpoint returns the index of the new entry, here 0.
  session.family = kx::kFamily14Bit;
  ASSERT_EQ(breaks.AddBreakpoint("/home/user/p/main.c", 0, 12, 40, 0x14, 0, false), 0);
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  QApplication::processEvents();
  QTableWidget& table = *window.brktable();
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(table.horizontalHeaderItem(5)->text(), "LineInfo");
  EXPECT_EQ(table.item(0, 2)->text(), "0x0014");
  EXPECT_EQ(table.item(0, 5)->text(), "main.c at 12");
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("breaks_window.png")));

  // A PIC18 part with three slots: the slot view.
  session.family = kx::kFamilyPic18;
  // The number given is the last slot index: 2 makes slots 0, 1 and 2. The first gets a ROM break,
  // the second a RAM break, and the third stays free and is listed as "Disabled".
  session.Slots().SetSlotCapacity(2);
  session.Slots().SetRomSlot(0, 0x14, 2);
  session.Slots().SetRamSlot(1, 0x40, 4, 0x5A, 0);
  window.RefreshDebugView();
  ASSERT_EQ(table.rowCount(), 3);
  // The slot holds address 0x14, the one of the breakpoint added above, so the same source line is
  // found for it.
  EXPECT_EQ(table.item(0, 5)->text(), "main.c at 12");
  EXPECT_EQ(table.item(1, 1)->text(), "RAM");
  // Values are listed in decimal: 0x5A is 90.
  EXPECT_EQ(table.item(1, 3)->text(), "90");
  EXPECT_EQ(table.item(2, 1)->text(), "Disabled");
  // The family was changed by a plain assignment, which tells the window nothing. A change of
  // state and back makes it set its controls for the new family.
  session.SetSessionState(dbg::dsBusy);
  session.SetSessionState(dbg::dsHalted);
  EXPECT_FALSE(window.breakAt()->isEnabled()) << "PIC18 parts take breakpoints by slots";
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("breaks_window_slots.png")));

  // "Advanced" on slot 1: its ROM break becomes a RAM break on writes of 0x5A.
  ASSERT_TRUE(window.ToolAction("Advanced")->isEnabled());
  // The action is queued before the trigger, since triggering "Advanced" does not return until the
  // dialog has been answered. Its return value is the dialog's result.
  modals.actions.push_back([](QDialog& dialog) {
    auto& advanced = dynamic_cast<dbgqt::TUDbgFrmAdvBreak&>(dialog);
    // The dialog opens on what the slot holds: the ROM choice with address 0x14, written with
    // eight digits.
    EXPECT_TRUE(advanced.Choice(1)->isChecked());
    EXPECT_EQ(advanced.RomAddress()->text(), "0x00000014");
    advanced.Choice(2)->click();
    advanced.RamAddress()->setText("0x41");
    advanced.Write()->setChecked(true);
    advanced.ValueEquals()->click();
    advanced.Value()->setText("0x5A");
    EXPECT_TRUE(dialog.grab().save(dbgtest::ScreenPath("advanced_breakpoint.png")));
    advanced.Ok();
    return int(QDialog::Accepted);
  });
  window.ToolAction("Advanced")->trigger();
  // The address and the value go to the driver in decimal: 65 is 0x41 and 90 is 0x5A.
  EXPECT_EQ(script.Calls("vixmirelo DBG_SET_RAM_BREAK"),
            std::vector<std::string>{"vixmirelo DBG_SET_RAM_BREAK 65 4 90 1 2"});
  // The ROM break of this slot was the program's only breakpoint, so turning the slot into a RAM
  // break empties the breakpoint list too.
  EXPECT_EQ(breaks.BreakpointCount(), 0);
  EXPECT_EQ(table.item(0, 1)->text(), "RAM");

  // Cancel after changing every field changes nothing.
  script.ClearLog();
  modals.actions.push_back([](QDialog& dialog) {
    auto& advanced = dynamic_cast<dbgqt::TUDbgFrmAdvBreak&>(dialog);
    advanced.Choice(1)->click();
    advanced.RomAddress()->setText("0x20");
    advanced.PassCount()->setText("9");
    return int(QDialog::Rejected);
  });
  window.ToolAction("Advanced")->trigger();
  // Calls accepts the beginning of a name, so these two checks cover the set and clear calls of
  // ROM and RAM breaks alike.
  EXPECT_TRUE(script.Calls("vixmirelo DBG_SET").empty());
  EXPECT_TRUE(script.Calls("vixmirelo DBG_CLEAR").empty());
  // Slots are numbered from 0 here; this is the one called slot 1 above.
  EXPECT_EQ(session.Slots().GetAdvBreak(0).Kind, dbg::TAdvBreakSlot::kRam);
  EXPECT_EQ(table.item(0, 1)->text(), "RAM");
}

TEST_F(DebugWindow, RomWindowColoursBreakpointsAndTheStop) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  std::string hex;
  // Four records of 16 bytes make 32 words. A record's address counts bytes, hence word * 2, and
  // each word is stored low byte first: 12 30 is 0x3012, the MOVLW 12 of the first row.
  for (int word = 0; word < 32; word += 8) {
    char line[64];
    std::snprintf(line, sizeof line, ":1000%02X0012300A00831603138A00FF3086000800%02X\n", word * 2, 0);
    hex += line;
  }
  session.family = kx::kFamily14Bit;
  session.Rom().LoadHexFile(dir.Write("p.hex", hex + ":00000001FF\n"), session.family, 0x2000);
  // The stop at 3 and the breakpoint at 5 are kept apart, with row 4 between them as an unmarked
  // row. On this core a row number is the word address.
  session.pc = 3;
  ASSERT_EQ(form->Breakpoints().AddBreakpoint("/home/user/p/main.c", 0, 5, 0, 5, 0, false), 0);
  auto& window = dynamic_cast<dbgqt::TDebugFormROM&>(Window(dbg::kRomWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  window.RefreshDebugView();
  QApplication::processEvents();
  QAbstractItemModel& rows = *window.romtable()->model();
  ASSERT_EQ(rows.rowCount(), 32);
  EXPECT_EQ(rows.index(0, 0).data().toString(), "0000:  3012   MOVLW  12");
  EXPECT_EQ(rows.index(5, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "a breakpoint";
  EXPECT_EQ(rows.index(3, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow)) << "the stop";
  EXPECT_EQ(rows.index(4, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("rom_window.png")));

  // A double click on a row without source information opens nothing.
  window.OpenRowSource(7);
  EXPECT_TRUE(main.documents.log.empty());

  // PIC24 rows are never coloured.
  session.family = kx::kFamilyPic24;
  session.pc = 10;
  window.RefreshDebugView();
  EXPECT_FALSE(rows.index(5, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(rows.index(5, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

TEST_F(DebugWindow, DataEeWindowShowsTheEepromOrANotice) {
  // Nine values are enough to find the ninth, 09, wherever the width of the grid puts it.
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_EEPROM]\ndata = 01 02 03 04 05 06 07 08 09\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  SetPart(session, "PIC16F877A");
  auto& window = dynamic_cast<dbgqt::TDebugFormDataEE&>(Window(dbg::kDataEeWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  // The part was changed after the session had started, so the window is activated again to size
  // its grid before it is refreshed.
  window.ActivateSession();
  window.RefreshDebugView();
  QApplication::processEvents();
  QAbstractItemModel& grid = *window.eetable()->model();
  // The first column holds the row address, the others the cells. How many fit depends on the
  // window's width, so positions are computed: byte 8 is in row 1, column 1 with 8 cells a row,
  // but in row 0, column 9 with 16.
  const int perRow = grid.columnCount() - 1;
  EXPECT_EQ(grid.rowCount(), 256 / perRow);
  EXPECT_EQ(grid.index(8 / perRow, 8 % perRow + 1).data().toString(), "09");
  EXPECT_FALSE(window.notice()->isVisible());
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("data_ee_window.png")));
  // The EEPROM has already been read for this session. With the log cleared, the one call found
  // below must come from the Refresh button.
  script.ClearLog();
  QTest::mouseClick(window.refreshButton(), Qt::LeftButton);
  EXPECT_EQ(script.Calls("vixmirelo DBG_READ_EEPROM").size(), 1u);

  // An empty chip record stands for a part without EEPROM: the notice takes the place of the grid.
  session.chipRecord = kx::TChipRecord();
  window.ActivateSession();
  QApplication::processEvents();
  EXPECT_TRUE(window.notice()->isVisible());
  EXPECT_FALSE(window.eetable()->isVisible());
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("data_ee_window_none.png")));
}

TEST_F(DebugWindow, RegistersWindowShowsWRegistersOfSixteenBitCores) {
  // The number after the call name selects reads at address 0. Registers are 16 bits wide with the
  // low byte first, so 34 12 is W0 = 1234 and 78 56 is W1 = 5678.
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_RAM 0]\ndata = 34 12 78 56\nblock = 3\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  SetPart(session, "PIC24FJ64GA002");
  auto& window = dynamic_cast<dbgqt::TDsQuandelRegForm&>(Window(dbg::kRegistersWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  // A refresh that arrives while the read pumps starts no second read.
  QTimer::singleShot(0, form, [&] { window.RefreshDebugView(); });
  // The read blocks for a while and pumps messages, so the timer's refresh arrives in the middle
  // of this one. It has to be dropped, leaving a single read in the log.
  window.RefreshDebugView();
  EXPECT_EQ(script.Calls("vixmirelo DBG_READ_RAM").size(), 1u);
  QTableWidget& grid = *window.Grid();
  ASSERT_EQ(grid.rowCount(), 16);
  EXPECT_EQ(grid.item(0, 0)->text(), "W0");
  EXPECT_EQ(grid.item(0, 1)->text(), "1234");
  EXPECT_EQ(grid.item(1, 1)->text(), "5678");
  // The refresh must give back the halted state, whatever it set during the read.
  EXPECT_EQ(session.SessionState(), dbg::dsHalted);
  QApplication::processEvents();
  EXPECT_FALSE(window.isHidden());
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("registers_window.png")));

  // On a PIC18 it hides again once shown.
  SetPart(session, "PIC18F452");
  form->show();
  window.hide();
  // The window is first shown as a page and hides itself a little later, so the test waits for
  // that instead of checking at once.
  window.ActivateDockPage();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isHidden(); }, 1000));
}

TEST_F(DebugWindow, SfrWindowListsTheRegistersWithTheirValues) {
  std::string values = "data =";
  // Each address reads as its own low byte, so the value of a register can be told from its
  // address: STATUS at 0x03 holds 03.
  for (int a = 0; a < 512; ++a) values += " " + QString("%1").arg(a & 0xFF, 2, 16, QChar('0')).toStdString();
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_RAM 0]\n" + values + "\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  SetPart(session, "PIC16F877A");
  session.Ram().SetRamSize(511);
  auto& window = dynamic_cast<dbgqt::TDebugFormsfr&>(Window(dbg::kSfrWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  // Activation lists the registers of the part; the values arrive only with the refresh further
  // down.
  window.ActivateSession();
  dbg::TSfrTable& table = form->SfrTable();
  ASSERT_GT(table.Count(), 30);
  EXPECT_EQ(table.RegisterName(0x03), "STATUS");
  EXPECT_EQ(table.RegisterName(0x7F), "") << "no register there";
  window.RefreshDebugView();
  // The row of STATUS is looked up by address, so the test does not depend on the order of the
  // table. The ASSERT below keeps -1 from being used as a row.
  int status = -1;
  for (int row = 0; row < table.Count(); ++row)
    if (table.Address(row) == 0x03) status = row;
  ASSERT_GE(status, 0);
  EXPECT_EQ(table.Value(status), 0x03);
  EXPECT_TRUE(table.Changed(status));
  // The driver answers with the same bytes again, so the second read finds no difference and
  // clears the marks left by the first.
  QTest::mouseClick(window.refreshbutton(), Qt::LeftButton);
  for (int row = 0; row < table.Count(); ++row) EXPECT_FALSE(table.Changed(row)) << row;
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("sfr_window.png")));

  // 1FF typed into a register writes FF, and the RAM image reads again.
  QAbstractItemModel& grid = *window.sfrtable()->model();
  // Column 3 is the value column. The write goes to address 3 with a length of one byte.
  EXPECT_TRUE(grid.setData(grid.index(status, 3), "1FF"));
  EXPECT_EQ(script.Calls("vixmirelo DBG_WRITE_RAM").back(), "vixmirelo DBG_WRITE_RAM 3 1 FF");
  EXPECT_TRUE(session.Ram().IsRamCacheStale());
}

// The Peripherals window: the part's sections in the box, the chosen one's
// report from the RAM image, kept in the project.
TEST_F(DebugWindow, PeripheralsWindowReportsTheChosenSection) {
  std::string values = "data =";
  for (int a = 0; a < 512; ++a) values += " " + QString("%1").arg(a & 0xFF, 2, 16, QChar('0')).toStdString();
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_RAM 0]\n" + values + "\n");
  // The window takes its sections and texts from this file in the installation directory, so it
  // has to be there before the window is activated. A copy that already exists is replaced.
  std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/sfr.txt", kx::GetQuandelDir() + "sfr.txt",
                             std::filesystem::copy_options::overwrite_existing);
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  SetPart(session, "PIC16F877A");
  session.Ram().SetRamSize(511);
  auto& window = dynamic_cast<dbgqt::TDebugFormPeripherals&>(Window(dbg::kPeripheralsWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  window.ActivateSession();
  QComboBox& box = *window.prselection();
  EXPECT_EQ(box.itemText(0), "Analog/Digital Conv");
  const int interrupts = box.findText("Interrupts");
  ASSERT_GE(interrupts, 0);
  // Choosing the section is enough to produce the report. INTCON is at 0x0B and so reads 0B,
  // binary 00001011; its bit 7, GIE, is 0, hence "interrupts disabled".
  box.setCurrentIndex(interrupts);
  const QString text = window.periphtext()->toPlainText();
  EXPECT_TRUE(text.startsWith("INTCON     0B    00001011   0x0B")) << text.toStdString();
  EXPECT_TRUE(text.contains("GIE        0B.7            0   interrupts disabled")) << text.toStdString();
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("peripherals_window.png")));
  plat::IniFile ini(dir / "p.pjt");
  window.SaveWindowSettings(ini);
  // The section is kept by name, not by its position in the box.
  EXPECT_EQ(ini.ReadString("debugperif", "selected", ""), "Interrupts");
}

// The Monitor window: the target's output, keys to the running target.
TEST_F(DebugWindow, MonitorWindowIsATerminalOnTheUserStream) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  auto& window = dynamic_cast<dbgqt::TDebugFormMonitor&>(Window(dbg::kMonitorWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  ASSERT_TRUE(window.ActivateSession());
  // The characters arrive one at a time, as from the target. CR and LF make a single line break,
  // and the backspace moves the output position back without deleting: after "AB" it stands before
  // B, where C is put in, giving "ACB".
  for (char c : std::string("Hello\r\nAB\bC")) window.Monitor().AppendTargetChar(uint8_t(c));
  auto& editor = dynamic_cast<QPlainTextEdit&>(*window.Editor());
  EXPECT_EQ(editor.toPlainText(), "Hello\nACB");
  // The key is typed while the target runs. It reaches the driver as the character code, 120 for a
  // lower-case x.
  session.SetSessionState(dbg::dsRunning);
  script.ClearLog();
  QTest::keyClick(&editor, Qt::Key_X);
  EXPECT_EQ(script.Calls("vixmirelo DBG_SEND_TARGET_INPUT"), std::vector<std::string>{"vixmirelo DBG_SEND_TARGET_INPUT 120"});
  // Whether typed keys are echoed is a setting, so the test reads it and accepts either result. An
  // echo goes after the C, where the output stands, and not to the end of the text.
  const bool echo = session.Configure().Ide().monitorEcho;
  EXPECT_EQ(editor.toPlainText(), echo ? "Hello\nACxB" : "Hello\nACB") << "echoed at the output position";
  session.SetSessionState(dbg::dsHalted);
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("monitor_window.png")));
}

// The Break Log window follows the breakpoint count and shows the lines.
TEST_F(DebugWindow, BreakLogWindowFollowsTheBreakpoints) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  auto& window = dynamic_cast<dbgqt::TDebugFormLog&>(Window(dbg::kLogWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  EXPECT_FALSE(window.lgon()->isEnabled()) << "no breakpoint";
  session.family = kx::kFamily14Bit;
  dbg::TBreakpoints& breaks = form->Breakpoints();
  // AddBreakpoint counts from 0 but the window's box from 1. Number 2 chosen below is the
  // breakpoint with index 1, at 0x16.
  ASSERT_EQ(breaks.AddBreakpoint("/home/user/p/main.c", 0, 12, 40, 0x14, 0, false), 0);
  ASSERT_EQ(breaks.AddBreakpoint("/home/user/p/main.c", 0, 14, 42, 0x16, 0, false), 1);
  EXPECT_TRUE(window.lgon()->isEnabled());
  EXPECT_EQ(window.lgbreak()->maximum(), 2);
  window.lgon()->setChecked(true);
  window.lgbreak()->setValue(2);
  QTest::keyClicks(window.lgexpr(), "%date;%time");
  // The address asked about is one past the breakpoint: 0x17 belongs to the chosen one at 0x16.
  // 0x15 belongs to the one at 0x14, which is not being logged.
  ASSERT_TRUE(form->RunControl().IsLoggingBreak(0x17));
  EXPECT_FALSE(form->RunControl().IsLoggingBreak(0x15));
  form->RunControl().WriteLogEntry();
  const QString text = window.lglistbox()->toPlainText();
  // The items of the expression are separated by semicolons and their results by tabs. The first
  // item is not supported and gives an error text in its place, but the entry is still written.
  EXPECT_TRUE(text.startsWith("[Error: unsupported flag]\t")) << text.toStdString();
  form->RunControl().WriteLogEntry();
  const QString two = window.lglistbox()->toPlainText();
  // Each entry ends with a line break, so two breaks mean two entries.
  EXPECT_TRUE(two.startsWith(text) && two.count('\n') == 2) << "a new entry goes below the shown ones";
  window.findChild<QPushButton*>("clearbut")->click();
  EXPECT_TRUE(window.lglistbox()->toPlainText().isEmpty());
  form->RunControl().WriteLogEntry();
  EXPECT_EQ(window.lglistbox()->toPlainText().count('\n'), 1) << "a cleared list starts again";
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("break_log_window.png")));
  // With no breakpoint left, logging is not only disabled but also switched off.
  breaks.ClearAllBreakpoints();
  EXPECT_FALSE(window.lgon()->isEnabled());
  EXPECT_FALSE(window.lgon()->isChecked());
}

// The Stack window lists the library's entries: on the 12-bit core the
// function stopped in, then its caller's from the hardware stack.
TEST_F(DebugWindow, StackWindowListsTheCallChain) {
  // Stack entries are two bytes with the low byte first: 05 00 is return address 0x0005. The FF FF
  // after it adds no line to the list.
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_HSTACK]\ndata = 05 00 FF FF\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  session.family = kx::kFamily12Bit;
  // Replaces the library's function. Address 0x05 is named "main()" and any other address
  // "bump(2)", so the order of the two lines shows that the stop address is interpreted before the
  // stack entry.
  session.GetWatchProxy()->VIXWATCH_INTERPRET_STACK2 = [](uint32_t address, uint32_t, const uint32_t*, char* output,
                                                          uint32_t size, TReadRamCallback, void*) -> uint16_t {
    std::snprintf(output, size, "%s", address == 0x05 ? "main()" : "bump(2)");
    return 1;
  };
  auto& window = dynamic_cast<dbgqt::TDebugFormStack&>(Window(dbg::kStackWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  window.RefreshDebugView();
  ASSERT_EQ(window.stacklist()->count(), 2);
  EXPECT_EQ(window.stacklist()->item(0)->text(), "bump(2)");
  EXPECT_EQ(window.stacklist()->item(1)->text(), "main()");
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("stack_window.png")));
}

// The RTOS Tasks window of a program without tasks, and with two.
TEST_F(DebugWindow, TasksWindowListsTheProgramsTasks) {
  // The read at 32 is the one at 0x20, the address that the evaluation function below gives for a
  // task's record.
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_READ_RAM 32]\ndata = 80 01 02 03 04 05 06\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  auto& window = dynamic_cast<dbgqt::TDebugFormTasks&>(Window(dbg::kTasksWindow));
  form->PutWindowsBack();
  Pages().setCurrentIndex(PageOf(window));
  window.ActivateSession();
  EXPECT_EQ(window.tasktext()->toPlainText(), "No RTOS Tasks\n");
  EXPECT_TRUE(window.taskselection()->isHidden());
  dbg::TWatchProxy& watch = *session.GetWatchProxy();
  // From here on the library's functions are replaced to describe a program with two tasks: one
  // symbol for each, on lines of their own.
  watch.VIXWATCH_GET_SYMBOL_LIST = [](uint32_t, uint32_t, uint32_t, char* buffer, uint32_t size) -> uint16_t {
    std::snprintf(buffer, size, "@TASKINFO_A\r\n@TASKINFO_B\r\n");
    return 1;
  };
  watch.VIXWATCH_EVALUATE2 = [](uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t,
                                TReadRamCallback, void*) -> uint16_t {
    // The current task is answered as number 1 counted from 0, so the window shows it as 2, in
    // step with the names "Task1" and "Task2". Other expressions give the record's address.
    std::snprintf(output, size, "%s", std::string(expr) == "(@CURRENT_TASK[0])" ? "1" : "0x20");
    return 1;
  };
  // The tasks are looked up on activation, so the window has to be activated again after the
  // functions were replaced.
  window.ActivateSession();
  ASSERT_EQ(window.taskselection()->count(), 2);
  EXPECT_EQ(window.taskselection()->itemText(1), "Task2");
  window.RefreshDebugView();
  EXPECT_TRUE(window.tasktext()->toPlainText().startsWith("Process State:Disabled\nLower Minor Cycle Per Run:1\n"));
  EXPECT_EQ(window.current()->text(), "2");
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(dbgtest::ScreenPath("rtos_tasks_window.png")));
}

TEST_F(DebugWindow, SnapshotDialogAndItsProfiles) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  dbgqt::Tfteskdbgsnap& dialog = form->SnapshotDialog();
  // A reference to the session's own settings: assigning to it changes what the session uses. The
  // dialog shows such changes only after ShowSettings.
  dbg::TSnapshotSettings& settings = session.SnapshotSettings();
  settings.fileName = dir / "snap.txt";
  settings.lastC = true;
  dialog.ShowSettings();
  EXPECT_TRUE(dialog.Box("lastc")->isChecked());
  EXPECT_FALSE(dialog.Box("lastc")->isEnabled()) << "only with After each single step";
  dialog.Box("whenstep")->setChecked(true);
  EXPECT_TRUE(dialog.Box("lastc")->isEnabled());
  // This disables "lastc" again but leaves its tick, which the profile check below relies on.
  dialog.Box("whenstep")->setChecked(false);
  // The dialog stays open until the hide further down. A child of a hidden dialog is never
  // visible, so the check on the file name field would otherwise prove nothing.
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(dialog.grab().save(dbgtest::ScreenPath("snapshot_dialog.png")));

  // A debug profile keeps the choices beside the windows' settings.
  const std::string profile = dir / "p.dbg";
  // Both calls write to the same file, and the second must keep what the first wrote. The settings
  // are then reset, so that what is checked afterwards can only come from the file.
  session.SaveDebugProfile(profile);
  session.SaveSnapshotSettings(profile);
  settings = dbg::TSnapshotSettings();
  session.LoadSnapshotSettings(profile);
  EXPECT_TRUE(settings.lastC) << "kept ticked while disabled";
  EXPECT_EQ(settings.fileName, dir / "snap.txt");
  // A profile without "where" chooses the printer and hides the file name.
  session.LoadSnapshotSettings(dir.Write("none.sna", "[snapshot]\nstatus=1\n"));
  dialog.ShowSettings();
  EXPECT_EQ(dialog.where()->checkedId(), 0);
  EXPECT_FALSE(dialog.snapfilename()->isVisible());
  // A range missing from the profile falls back to its default.
  EXPECT_EQ(dialog.Range("romend")->text(), "1FFF");
  dialog.hide();

  // "Append comment" and "Now" through the Snapshot command.
  settings.where = dbg::TSnapshotSettings::kAppend;
  settings.fileName = dir / "snap.txt";
  // Supplies the comment lines directly, so that no second dialog opens and waits for the user.
  dialog.AskComments = [] { return std::vector<std::string>{"first", "second"}; };
  // Queued first, because TakeSnapshot shows the dialog and returns only when it is finished; the
  // clicks are made while it is open.
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(dialog.combutton(), Qt::LeftButton);
    QTest::mouseClick(dialog.nowButton(), Qt::LeftButton);
  });
  form->TakeSnapshot();
  std::ifstream in(dir / "snap.txt");
  std::stringstream text;
  text << in.rdbuf();
  // rfind with position 0 matches only at the start of the text, so the comments must come before
  // the snapshot itself.
  EXPECT_EQ(text.str().rfind("\nComments:\n     first\n     second\n\n", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("   PC="), std::string::npos);

  dbgqt::Tftesknotes notes;
  notes.memo()->setPlainText("Stopped after the third pass.\nTimer 0 not running.");
  notes.show();
  QApplication::processEvents();
  EXPECT_TRUE(notes.grab().save(dbgtest::ScreenPath("snapshot_comments.png")));
  QTest::mouseClick(notes.clearButton(), Qt::LeftButton);
  EXPECT_TRUE(notes.memo()->toPlainText().isEmpty());
}

TEST_F(DebugWindow, SnapshotsAfterEveryBreakAndStep) {
  // The run ends at 0x14 with a breakpoint reported as hit, the step at 0x15. The first triggers
  // "whenBreak", the second "whenStep".
  testsupport::FakeDriverScript script(dir / "script.txt", "[DBG_GO2]\naddress = 0x14\nbreakHit = 1\n"
                                                            "[DBG_STEP2]\naddress = 0x15\n");
  dbg::TDbgSession& session = HaltedOnTheFakeDriver();
  dbg::TSnapshotSettings& settings = session.SnapshotSettings();
  settings = dbg::TSnapshotSettings();
  settings.fileName = dir / "auto.txt";
  settings.watches = false;
  // Each snapshot has one line that begins with the PC, so counting those lines counts snapshots.
  // A file that does not exist yet gives no line and counts as 0.
  auto count = [&] {
    std::ifstream in(settings.fileName);
    std::string line;
    int snapshots = 0;
    while (std::getline(in, line)) snapshots += line.rfind("   PC=", 0) == 0;
    return snapshots;
  };
  form->RunControl().RunTarget();
  form->RunControl().StepInto();
  EXPECT_EQ(count(), 0) << "both boxes off";
  // The boxes are switched on one at a time, so each new snapshot can be put down to its own
  // setting: the break makes it 1, the step 2.
  settings.whenBreak = true;
  form->RunControl().RunTarget();
  EXPECT_EQ(count(), 1);
  settings.whenStep = true;
  form->RunControl().StepInto();
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(main.Action("ActionDbgSnapshot")->isEnabled()) << "the command is back after writing";
}

}  // namespace

namespace {

// A page chosen by a click on its tab keeps every other tab and the scroll
// arrows working (pictured before and after).
TEST_F(DebugWindow, SelectingAPageKeepsTheOtherTabs) {
  form->PutWindowsBack();
  // A floating window 420 pixels wide is too narrow for the fourteen tabs, so the bar has to show
  // its scroll arrows.
  form->setFloating(true);
  form->resize(420, 300);
  form->show();
  QApplication::processEvents();
  QTabBar& bar = *Pages().tabBar();
  Pages().setCurrentIndex(0);
  QApplication::processEvents();
  form->grab().save(dbgtest::ScreenPath("debug_pages_before.png"));
  // The scroll arrows are tool buttons that the tab bar creates as its own children.
  const auto arrows = bar.findChildren<QToolButton*>();
  for (int target : {2, 5, 9, 1}) {
    SCOPED_TRACE(target);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(target).center());
    // The tab may be scrolled out of sight, and a click at its place then hits nothing. In that
    // case the page is chosen directly, and the checks below still apply.
    if (Pages().currentIndex() != target) Pages().setCurrentIndex(target);
    QApplication::processEvents();
    EXPECT_EQ(Pages().currentIndex(), target);
    for (int i = 0; i < Pages().count(); ++i) EXPECT_TRUE(Pages().isTabVisible(i)) << Pages().tabText(i).toStdString();
    EXPECT_TRUE(bar.isEnabled());
    int enabledArrows = 0;
    for (QToolButton* arrow : arrows) enabledArrows += arrow->isVisible() && arrow->isEnabled();
    // With the bar scrolled to one end, the arrow for that direction is disabled, so one working
    // arrow is all that can be asked for.
    EXPECT_GE(enabledArrows, 1) << "the pages do not fit: an arrow scrolls";
  }
  form->grab().save(dbgtest::ScreenPath("debug_pages_after.png"));
}

}  // namespace

namespace {

// Every page whose window is shown keeps a tab the user reaches: one with
// room on the bar, or behind a scroll arrow that works.
void ExpectEveryTabReachable(QTabWidget& pages, const std::function<bool(int)>& shown) {
  QTabBar& bar = *pages.tabBar();
  // Ends up as the left edge of the leftmost visible arrow, or stays at the bar's width when there
  // is none. If the arrows start at 150 on a bar 180 wide, a tab whose right edge is at 140 can be
  // seen, and one ending at 160 is partly covered.
  int arrowsAt = bar.width();
  bool scrolls = false;
  for (QToolButton* arrow : bar.findChildren<QToolButton*>())
    if (arrow->isVisible()) {
      arrowsAt = std::min(arrowsAt, arrow->x());
      scrolls = scrolls || arrow->isEnabled();
    }
  for (int i = 0; i < pages.count(); ++i) {
    SCOPED_TRACE(pages.tabText(i).toStdString());
    // A failed ASSERT leaves only this function, so the calling test goes on to its next tab.
    ASSERT_EQ(pages.isTabVisible(i), shown(i));
    if (!shown(i)) continue;
    const QRect tab = bar.tabRect(i);
    EXPECT_FALSE(tab.isEmpty());
    // One enabled arrow is accepted for any tab. Without one, the tab must lie wholly between the
    // bar's left edge and the arrows.
    EXPECT_TRUE(scrolls || (tab.left() >= 0 && tab.right() < arrowsAt)) << "a tab out of sight with no arrow to it";
  }
}

// Tabs chosen one after another, forth and back (each one current first),
// with the Debug window docked or floating, narrow or wide, in the
// application's font or a larger one, with the session enabled before the
// window shows or after: every shown window's tab stays reachable, though
// the Registers window, last of the pages, hides itself on a part without
// its core.
TEST_F(DebugWindow, EveryTabStaysReachableWhicheverTabIsChosen) {
  testsupport::FakeDriverScript script(dir / "script.txt", "");
  // The font belongs to the whole application. It is kept here and put back after each round, or
  // later rounds and tests would run with the large one.
  const QFont font = QApplication::font();
  // Docked with the session enabled before the window shows, floating
  // with it enabled after.
  for (bool floating : {false, true})
    for (int width : {180, 900})
      for (int points : {0, 16}) {
        const bool enabledFirst = !floating;
        SCOPED_TRACE(testing::Message() << "enabled first " << enabledFirst << ", floating " << floating << ", width "
                                        << width << ", points " << points);
        if (points) {
          QFont large = font;
          large.setPointSize(points);
          QApplication::setFont(large);
        }
        if (enabledFirst) HaltedOnTheFakeDriver();
        form->PutWindowsBack();
        form->setFloating(floating);
        // A docked window gets its width from the main window's layout, so it cannot simply be
        // resized like a floating one.
        if (!floating) main.main.resizeDocks({form}, {width}, Qt::Horizontal);
        else form->resize(width, 300);
        form->show();
        if (!enabledFirst) HaltedOnTheFakeDriver();
        QApplication::processEvents();
        // Page order and window order differ, so the window of a page is found by going through
        // the table. A page that belongs to no window counts as not shown.
        const auto shown = [&](int page) {
          for (int i = 0; i < dbg::kDebugWindowCount; ++i)
            if (PageOf(Window(i)) == page) return !Window(i).isHidden();
          return false;
        };
        QTabBar& bar = *Pages().tabBar();
        // From the first page to the last and back again, so each tab is chosen once coming from
        // the left and once from the right.
        std::vector<int> order;
        for (int i = 0; i < Pages().count(); ++i) order.push_back(i);
        for (int i = Pages().count() - 1; i >= 0; --i) order.push_back(i);
        for (int page : order) {
          // Visibility is asked anew at each step, because a page can lose its tab during the
          // round.
          if (!Pages().isTabVisible(page)) continue;
          SCOPED_TRACE(Pages().tabText(page).toStdString());
          // Making the page current first brings its tab into sight, so that the click below has
          // something to hit.
          Pages().setCurrentIndex(page);
          QApplication::processEvents();
          // The page is remembered by its widget and looked up again after the click, when its
          // window may have hidden itself.
          QWidget* chosen = Pages().widget(page);
          QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(page).center());
          QApplication::processEvents();
          // The Registers window hides itself on a part without its core.
          if (Pages().isTabVisible(Pages().indexOf(chosen))) EXPECT_EQ(Pages().currentWidget(), chosen);
          ExpectEveryTabReachable(Pages(), shown);
        }
        if (width == 180 && points) form->grab().save(dbgtest::ScreenPath("debug_pages_narrow_large_font.png"));
        // The session ends with each round, so the next one can enable it at the moment its own
        // order asks for, before or after the window is shown.
        form->DebugSession().StopDebugger(true, nullptr);
        QApplication::setFont(font);
        form->hide();
        QApplication::processEvents();
      }
}

}  // namespace
