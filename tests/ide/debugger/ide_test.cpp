// The debugger in the IDE offscreen: the Debug window the main window makes,
// the debug windows in the desktops, the Debug Windows commands, and Enable
// and Disable with the debugging desktop.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QAction>
#include <QTabWidget>
#include <QTimer>

#include "dbg_form.h"
#include "debugger_commands.h"
#include "debugger_hooks.h"
#include "fakedriver/fake_driver_files.h"
#include "modal_dialogs.h"
#include "platform/ini_file.h"
#include "tesk_desktops.h"
#include "tesk_hooks.h"
#include "window_fixture.h"

namespace {

// Tests call Start() themselves, directly or through StartOnDebugBuild, so the libraries and hooks
// from SetUp are in place by then and a test can still add its own files first. Tests that need a
// halted target set that state on the session by hand.
class DebuggerInTheIde : public shelltest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* name : {"vixwatch.so"})
      std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/dll/" + name, root + "/dll/" + name);
    testsupport::InstallFakeDriver(root + "/dll", "vixmirelo");
    debugger::InstallShellHooks();
    debugger::InstallCommands();
  }
  // Both hook tables are shared by the whole process; emptied after the base class has finished,
  // they leave nothing installed for the next test.
  void TearDown() override {
    WindowTest::TearDown();
    shell::Hooks() = {};
    shell_qt::DebugHooks() = {};
  }
  // The cast is to a reference, so a main window holding another kind of form throws std::bad_cast
  // here instead of giving a null pointer to follow.
  dbgqt::TDbgForm& Debug() { return dynamic_cast<dbgqt::TDbgForm&>(window->DebugForm()); }
  dbgqt::TDebugDockForm& Window(int index) { return Debug().GetDebugWindow(index); }
  // The desktops file keeps a section for a window in a desktop, named by the window's class name,
  // a dash and the desktop's prefix. The tests build the same name to read what the IDE wrote.
  std::string Section(int index, const std::string& desktop) {
    return Window(index).ClassName() + "-" + shell::DesktopPrefix(desktop);
  }
  // The IDE started on a project of one source, `text` in main.c (its
  // path in `source`), whose symbol file says it was built for the
  // debugger.
  void StartOnDebugBuild(std::string* source = nullptr, const std::string& text = "int x;\n") {
    // The source and symbol file are written before the IDE starts, and the project that refers to
    // them is opened last. A failed ASSERT leaves just this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    const std::string path = Source("main.c", text);
    if (source) *source = path;
    dir.Write("work/prog.sym", "Compiler Settings:\n    ICD Provisions: Yes\n    Debug/COFF: prog.cof\n");
    Start();
    ASSERT_GE(
        window->OpenProject(dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Units]\nCount=1\n1=main.c\n")), 0);
  }

  testsupport::FakeDriverScript script{dir / "script.txt"};
  dbgtest::ModalDialogs modals;
};

TEST_F(DebuggerInTheIde, FirstStartKeepsAllFourteenInTheDebuggingDesktopsPages) {
  Start();
  // The file is read directly, before any desktop is loaded by the test, so these values come from
  // the start itself. The empty defaults make a missing key fail.
  plat::IniFile desktops(DesktopsPath());
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) {
    EXPECT_EQ(desktops.ReadString(Section(i, "Default Debugging"), "Dock Host", ""), "custom") << i;
    EXPECT_EQ(desktops.ReadString(Section(i, "Default Debugging"), "Dock Host Tag", ""), "500") << i;
    EXPECT_EQ(
        desktops.ReadString("DebugVisibility-" + shell::DesktopPrefix("Default Debugging"), Window(i).ClassName(), ""),
        "1");
  }
  window->LoadDesktop("Default Debugging");
  EXPECT_FALSE(Debug().isHidden());
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) {
    EXPECT_TRUE(Window(i).IsInPages()) << i;
    EXPECT_FALSE(Window(i).isHidden()) << i;
  }
  // The count is written out, so adding or removing a debug window fails here even though the
  // loops follow the constant.
  EXPECT_EQ(Debug().PageControl().count(), 14);
  Screen("debugging_desktop");
}

TEST_F(DebuggerInTheIde, DesktopKeepsFloatingAndHiddenWindows) {
  Start();
  window->LoadDesktop("Default Debugging");
  for (int index : {dbg::kWatchesWindow, dbg::kMonitorWindow}) {
    dbgqt::TDebugDockForm& w = Window(index);
    // The window leaves its page and becomes a dock widget of the main window before it floats.
    // Its geometry is set after that, since a docked window gets its place from the layout; an
    // index of 4 would put it at x = 240.
    w.UndockFromPages(window.get());
    window->addDockWidget(Qt::RightDockWidgetArea, &w);
    w.setFloating(true);
    w.setGeometry(200 + 10 * index, 150, 320, 240);
    w.show();
  }
  Window(dbg::kRamWindow).close();
  window->SaveDesktop("Mine");
  // Loading another desktop undoes the floating and the closing, so what is checked after "Mine"
  // is loaded again has to come from the saved desktop.
  window->LoadDesktop("Default Debugging");
  EXPECT_TRUE(Window(dbg::kWatchesWindow).IsInPages());
  EXPECT_FALSE(Window(dbg::kRamWindow).isHidden());

  window->LoadDesktop("Mine");
  for (int index : {dbg::kWatchesWindow, dbg::kMonitorWindow}) {
    EXPECT_TRUE(Window(index).isFloating()) << index;
    EXPECT_FALSE(Window(index).isHidden()) << index;
  }
  EXPECT_TRUE(Window(dbg::kRamWindow).isHidden());
  EXPECT_TRUE(Window(dbg::kStackWindow).IsInPages());
  EXPECT_FALSE(Window(dbg::kStackWindow).isHidden());

  plat::IniFile desktops(DesktopsPath());
  // "Mine" was saved with the RAM window hidden. With its visibility section gone, the same
  // desktop must show that window too.
  desktops.EraseSection("DebugVisibility-" + shell::DesktopPrefix("Mine"));
  window->LoadDesktop("Mine");
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) EXPECT_FALSE(Window(i).isHidden()) << "without a section: all";

  Window(dbg::kRamWindow).close();
  // Redocking also brings back a window that was closed, not just those that float.
  Debug().RedockDebugWindows();
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) EXPECT_TRUE(Window(i).IsInPages()) << i;
  EXPECT_FALSE(Window(dbg::kRamWindow).isHidden());
}

TEST_F(DebuggerInTheIde, WindowCommandsNeedAnEnabledDebugger) {
  Start();
  // Whether an action is enabled is worked out in UpdateActions, so it is called after a change of
  // state and before isEnabled is read.
  window->UpdateActions();
  EXPECT_FALSE(window->Action("ActionDebugShowAll")->isEnabled());
  EXPECT_FALSE(window->Action("ActionDebugRAM")->isEnabled());
  // Enabling on the session itself needs no open project, unlike the tests that go through the
  // Enable command.
  Debug().DebugSession().EnableDebugger();
  window->UpdateActions();
  ASSERT_TRUE(shell::DebuggerEnabled());
  EXPECT_TRUE(window->Action("ActionDebugShowAll")->isEnabled());
  window->Action("ActionDebugHideAll")->trigger();
  for (int i = 0; i < dbg::kDebugWindowCount; ++i) EXPECT_TRUE(Window(i).isHidden()) << i;
  window->Action("ActionDebugRAM")->trigger();
  EXPECT_FALSE(Window(dbg::kRamWindow).isHidden());
  // A window in the pages has its page as parent, so comparing the current page with the parent
  // shows that the command also brought the RAM tab to the front.
  EXPECT_EQ(Debug().PageControl().currentWidget(), Window(dbg::kRamWindow).parentWidget());
  window->Action("ActionDebugShowAll")->trigger();
  // Show All leaves two windows hidden here, SFR and Registers; the Registers command is still
  // disabled at this point, as checked below.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i)
    EXPECT_EQ(Window(i).isHidden(), i == dbg::kSfrWindow || i == dbg::kRegistersWindow) << i;
  EXPECT_EQ(Debug().PageControl().currentWidget(), Window(dbg::kConfigureWindow).parentWidget()) << "the last one";
  Screen("debug_window_in_the_ide");
  // Registers follows the target's core.
  EXPECT_FALSE(window->Action("RegAction")->isEnabled());
  // Writing the family into the chip record is enough to make the Registers command available at
  // the next UpdateActions; no device is loaded for it.
  Debug().DebugSession().chipRecord.SetU8(kx::chip::kFamily, kx::kFamilyPic24);
  window->UpdateActions();
  ASSERT_TRUE(window->Action("RegAction")->isEnabled());
  window->Action("RegAction")->trigger();
  EXPECT_FALSE(Window(dbg::kRegistersWindow).isHidden());
  window->Action("ActionDbgDisable")->trigger();
  EXPECT_FALSE(shell::DebuggerEnabled());
}

}  // namespace

namespace {

// A build through the IDE's build road (the fake compiler installed as the
// 12-bit family's library) reloads the session when "Compile Reload" says so.
TEST_F(DebuggerInTheIde, SuccessfulBuildReloadsTheSessionWhenAsked) {
  std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
  // copy_file fails on a target that exists unless told to overwrite, and the root may already
  // hold a library of this name.
  std::filesystem::copy_file(FAKE_COMPILER_PATH, root + "/dll/lusk.so",
                             std::filesystem::copy_options::overwrite_existing);
  // setenv copies its strings, so the temporaries may go at the end of the statement. Both
  // variables are set before the first compile.
  setenv("TESK_FAKE_COMPILER_LOG", (dir / "compiler.log").c_str(), 1);
  setenv("TESK_FAKE_COMPILER_SCRIPT", dir.Write("compiler.script", "").c_str(), 1);
  Source("main.c");
  Start();
  const std::string project = dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Units]\nCount=1\n1=main.c\n");
  ASSERT_GE(window->OpenProject(project), 0);
  dbg::TDbgSession& session = Debug().DebugSession();
  session.EnableDebugger();
  dbg::TDebugConfigure& options = Debug().ConfigureWindow().Model();
  options.LoadOptions();
  ASSERT_TRUE(options.Ide().reloadAfterCompile);
  // The log is cleared first, so the calls counted after a compile belong to that build and not to
  // Enable or the build before. Events are processed so that work the build has queued is done
  // before the checks.
  auto compile = [&] {
    script.ClearLog();
    window->UpdateActions();
    window->Action("ActionCompile")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  };
  compile();
  // One unload and one load mean that the session was rebound once; a second pair would be a
  // needless reload.
  EXPECT_EQ(script.Calls("vixmirelo unload").size(), 1u) << "torn down";
  EXPECT_EQ(script.Calls("vixmirelo load").size(), 1u) << "and bound again";
  EXPECT_TRUE(session.IsDebuggerEnabled());

  // Item 0 is the reload option that was just read as on. With it off and saved, the second build
  // must leave the driver alone and the session enabled.
  options.ChangeItem(0, "False");
  options.SaveOptions();
  compile();
  EXPECT_TRUE(script.Calls("vixmirelo unload").empty()) << "the session stays on the old program";
  EXPECT_TRUE(session.IsDebuggerEnabled());
  // The environment belongs to the process, so later tests would otherwise inherit the fake
  // compiler's settings.
  unsetenv("TESK_FAKE_COMPILER_LOG");
  unsetenv("TESK_FAKE_COMPILER_SCRIPT");
}

}  // namespace

namespace {

TEST_F(DebuggerInTheIde, EnableSwitchesToTheDebuggingDesktopAndDisableBringsTheLayoutBack) {
  ASSERT_NO_FATAL_FAILURE(StartOnDebugBuild());
  // The floating Output window marks the layout from before: the debugging desktop docks it, and
  // only bringing the old layout back makes it float again.
  window->OutputForm().setFloating(true);
  window->UpdateActions();
  ASSERT_TRUE(window->Action("ActionDbgEnable")->isEnabled());
  window->Action("ActionDbgEnable")->trigger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  EXPECT_FALSE(window->OutputForm().isFloating()) << "the debugging desktop's layout";
  EXPECT_FALSE(Debug().isHidden());
  EXPECT_TRUE(Window(dbg::kConfigureWindow).IsInPages());
  QTabWidget& pages = Debug().PageControl();
  // A page has other children besides its debug window, such as a layout, and the cast passes over
  // them. Comparing titles catches pages that hold a different window from the one on their tab.
  for (QObject* child : pages.currentWidget()->children()) {
    if (auto* shown = dynamic_cast<dbgqt::TDebugDockForm*>(child)) {
      EXPECT_EQ(shown->windowTitle(), pages.tabText(pages.currentIndex())) << "the page the tab names";
    }
  }
  window->UpdateActions();
  // Enable and Disable take each other's place: one is hidden while the other is visible.
  EXPECT_FALSE(window->Action("ActionDbgEnable")->isVisible());
  EXPECT_TRUE(window->Action("ActionDbgDisable")->isVisible());
  Screen("debugger_enabled");

  window->Action("ActionDbgDisable")->trigger();
  EXPECT_FALSE(shell::DebuggerEnabled());
  EXPECT_TRUE(window->OutputForm().isFloating()) << "the layout from before";
  EXPECT_TRUE(Debug().isHidden());
  window->UpdateActions();
  EXPECT_TRUE(window->Action("ActionDbgEnable")->isVisible());
}

}  // namespace

namespace {

// Close All ends the session, once the documents have closed.
TEST_F(DebuggerInTheIde, CloseAllStopsTheSessionAfterTheDocuments) {
  ASSERT_NO_FATAL_FAILURE(StartOnDebugBuild());
  window->UpdateActions();
  window->Action("ActionDbgEnable")->trigger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  ASSERT_TRUE(window->CloseAll1Click());
  EXPECT_EQ(window->Documents().Count(), 0);
  // The stop is queued while the documents close, so the session is still enabled when
  // CloseAll1Click returns. Delivering the posted events below is what ends it.
  EXPECT_TRUE(shell::DebuggerEnabled()) << "not while the documents close";
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(shell::DebuggerEnabled());
}

TEST_F(DebuggerInTheIde, ClosingTheIdeStopsTheSessionAndCloses) {
  Start();
  Debug().DebugSession().EnableDebugger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  // Close must succeed with the session still enabled; the test doesn't disable it first.
  EXPECT_TRUE(Close());
}

}  // namespace

namespace {

TEST_F(DebuggerInTheIde, RunCommandsReachTheDriverWhileHalted) {
  ASSERT_NO_FATAL_FAILURE(StartOnDebugBuild());
  window->UpdateActions();
  window->Action("ActionDbgEnable")->trigger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  // The program was never built: the session is not ready and nothing runs.
  window->UpdateActions();
  EXPECT_FALSE(window->Action("ActionDbgRun")->isEnabled());
  // Setting the state by hand stands for a stop of the target, which this project can't reach
  // without a built program.
  Debug().DebugSession().SetSessionState(dbg::dsHalted);
  window->UpdateActions();
  // An action is paired with the driver call it must cause. Clearing the log in the loop keeps a
  // call made by one command from counting for the next.
  const std::pair<const char*, const char*> commands[] = {{"ActionDbgRun", "vixmirelo DBG_GO2"},
                                                          {"ActionDbgStep", "vixmirelo DBG_STEP2"},
                                                          {"ActionDbgReset", "vixmirelo DBG_RESET"}};
  for (const auto& [action, call] : commands) {
    SCOPED_TRACE(action);
    script.ClearLog();
    ASSERT_TRUE(window->Action(action)->isEnabled());
    window->Action(action)->trigger();
    EXPECT_EQ(script.Calls(call).size(), 1u);
    // Brings the actions up to date after the command, as the next round begins by asking whether
    // its action is enabled.
    window->UpdateActions();
  }
  // The Snapshot command shows its dialog; "Now" writes the file.
  dbg::TSnapshotSettings& settings = Debug().DebugSession().SnapshotSettings();
  // The file name is fixed in the settings beforehand, so accepting the dialog is enough to write
  // the snapshot there.
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  settings.fileName = dir / "work/snap.txt";
  ASSERT_TRUE(window->Action("ActionDbgSnapshot")->isEnabled());
  // Queued before the trigger, because the command doesn't return while its dialog is open. The
  // timer fires in the dialog's own event loop and ends it with "Now".
  QTimer::singleShot(0, [this] { Debug().SnapshotDialog().done(dbgqt::Tfteskdbgsnap::kNow); });
  window->Action("ActionDbgSnapshot")->trigger();
  EXPECT_TRUE(std::filesystem::exists(settings.fileName));
  window->Action("ActionDbgDisable")->trigger();
}

}  // namespace

namespace {

// The watch library's line of an address: line 6 at 0x10, line 8 at 0x12.
uint16_t LineOf(uint32_t kind, uint32_t* file, uint32_t* line, uint32_t* listLine, uint32_t* address, uint8_t* exact) {
  const uint32_t lines[][2] = {{0x10, 6}, {0x12, 8}};
  for (const auto& [at, number] : lines)
    if ((kind == 3 && *address == at) || (kind == 1 && *line == number)) {
      *file = 0, *line = number, *listLine = 0, *address = at, *exact = 1;
      return 1;
    }
  // No match, for instance address 0x11: the outputs stay as they were and the result differs from
  // the 1 of a hit.
  return 4;
}

TEST_F(DebuggerInTheIde, TheEditorShowsTheExecutionLineAndTheBreakpoints) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "int line" + std::to_string(i) + ";\n";
  std::string source;
  ASSERT_NO_FATAL_FAILURE(StartOnDebugBuild(&source, text));
  window->UpdateActions();
  window->Action("ActionDbgEnable")->trigger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  dbg::TDbgSession& session = Debug().DebugSession();
  // The list must hold the source at index 0, the file number LineOf reports.
  session.sourceFiles = {source};
  session.GetWatchProxy()->VIXWATCH_FIND_LINE = LineOf;
  session.SetSessionState(dbg::dsHalted);
  Debug().Breakpoints().AddBreakpointAtLine(source, 8);
  session.pc = 0x10;
  Debug().RunControl().AfterTargetHalted(false);
  editor::TeditorfileBase* active = window->GetActiveEditorFile();
  ASSERT_NE(active, nullptr) << "the source opened at the stop";
  EXPECT_EQ(active->FullName, source);
  EXPECT_EQ(session.currentLine, 6);
  EXPECT_EQ(Debug().Breakpoints().BreakpointCount(), 1);
  Screen("editor_execution_line");
  window->Action("ActionDbgDisable")->trigger();
}

}  // namespace

namespace {

// The float button of the docked Debug window during a session, and the
// same button docking it back: the session goes on, halted, with every page
// and tab, and closing the window still ends it.
TEST_F(DebuggerInTheIde, FloatingAndDockingTheDebugWindowKeepTheSession) {
  ASSERT_NO_FATAL_FAILURE(StartOnDebugBuild());
  shelltest::RunAction(*window, "ActionDbgEnable");
  ASSERT_TRUE(shell::DebuggerEnabled());
  dbg::TDbgSession& session = Debug().DebugSession();
  session.SetSessionState(dbg::dsHalted);
  ASSERT_FALSE(Debug().isFloating());
  // Qt gives the float button of a dock widget's title bar this object name; clicking it takes the
  // same road as a user's click.
  auto* button = Debug().findChild<QAbstractButton*>("qt_dockwidget_floatbutton");
  ASSERT_NE(button, nullptr);
  // The first click floats the window and the second docks it, so the order of the two values
  // matters.
  for (const bool floating : {true, false}) {
    SCOPED_TRACE(floating);
    button->click();
    QApplication::processEvents();
    ASSERT_EQ(Debug().isFloating(), floating);
    EXPECT_TRUE(shell::DebuggerEnabled());
    EXPECT_EQ(int(session.SessionState()), int(dbg::dsHalted));
    EXPECT_FALSE(Debug().isHidden());
    QTabWidget& pages = Debug().PageControl();
    // Moving the window between floating and docked must not lose a page.
    EXPECT_EQ(pages.count(), dbg::kDebugWindowCount);
    if (floating) Screen("debug_window_floating");
  }
  // Closing is the counterpart to the loop above: floating and docking may hide and show the
  // window on the way, but only a real close may end the session.
  Debug().close();
  QApplication::processEvents();
  EXPECT_FALSE(shell::DebuggerEnabled()) << "closing it ends the session";
}

}  // namespace
