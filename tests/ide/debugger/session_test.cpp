// The debug session without windows: the state display, enabling on the
// suite's USB driver with scripted target steps, the session start, the stop,
// reloading, errors, source files and the windows' visibility.
#include <gtest/gtest.h>

#include <set>

#include "fakedriver/fake_driver_files.h"
#include "platform/clock.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace {

using dbg::PaneColour;
using dbg::TDbgSessionState;

// Goes by kRunActionNames, so an action outside that list has to be checked by itself, as the
// tests do with ActionDbgEnable. at() throws on a name the display lacks, so a missing action
// fails the test instead of passing for a disabled one.
std::set<std::string> EnabledActions(const dbg::SessionDisplay& display) {
  std::set<std::string> names;
  for (const char* name : dbg::kRunActionNames)
    if (display.actions.at(name).enabled) names.insert(name);
  return names;
}

class Session : public dbgtest::SessionTest {};

TEST_F(Session, StateDisplayTable) {
  const std::set<std::string> halted = {"ActionDbgRun",   "ActionDbgStep",  "ActionDbgStepOver",
                                        "ActionDbgRunTo", "ActionDbgReset", "ActionDbgSnapshot"};
  // One row holds what a state must show. The enabled set also decides whether Run and Halt are
  // expected to be visible, so a row can't ask for a visible but disabled Run.
  struct Row {
    TDbgSessionState state;
    const char *pc, *w, *text;
    PaneColour colour;
    std::set<std::string> enabled;
    bool marks, sessionButtons, profiles, grid;
  } rows[] = {
      {dbg::dsNotReady, "", "", "Not Ready", PaneColour::Red, {"ActionDbgReset"}, false, true, false, true},
      {dbg::dsLoading, "", "", "Loading", PaneColour::Aqua, {}, true, false, false, false},
      {dbg::dsHalted, "PC=01A3", "W=2C", "Ready MCU at 4.00 MHz", PaneColour::ButtonFace, halted, true, true, true, true},
      {dbg::dsRunning, "", "", "Running", PaneColour::Yellow, {"ActionDbgHalt"}, true, false, false, false},
      {dbg::dsAttaching, "", "", "Attaching", PaneColour::Aqua, {}, true, false, false, false},
      {dbg::dsNoCommunication, "", "", "No Communication", PaneColour::Red, {"ActionDbgReset"}, false, true, false,
       true},
      {dbg::dsHaltedBusy, "PC=01A3", "W=2C", "Busy", PaneColour::Aqua, {}, true, false, false, false},
      {dbg::dsReadingRam, "", "", "Reading RAM", PaneColour::Yellow, {}, true, false, false, false},
      {dbg::dsBusy, "PC=01A3", "W=2C", "Busy", PaneColour::Aqua, {}, true, false, false, false},
  };
  // The panes print fixed widths: pc 0x1A3 becomes "PC=01A3", and w 0x12C becomes "W=2C", its low
  // byte, under the family the fixture starts with.
  session->pc = 0x1A3;
  session->w = 0x12C;
  // Two decimals are shown, so 3.999 must round up to the "4.00 MHz" of the halted row.
  session->clockMhz = 3.999;
  for (const Row& row : rows) {
    // Passing through dsDisabled makes every row a real change of state with the same starting
    // point. Setting a state twice updates nothing, as the end of this test checks.
    session->SetSessionState(dbg::dsDisabled);
    session->SetSessionState(row.state);
    const dbg::SessionDisplay& d = session->Display();
    SCOPED_TRACE(row.text);
    EXPECT_EQ(d.pane[0], row.pc);
    EXPECT_EQ(d.pane[1], row.w);
    EXPECT_EQ(d.pane[2], row.text);
    EXPECT_EQ(d.pane3Colour, row.colour);
    EXPECT_EQ(EnabledActions(d), row.enabled);
    // For these two actions visible goes with enabled: dsHalted shows Run and hides Halt,
    // dsRunning does the opposite, and dsLoading hides both.
    EXPECT_EQ(d.actions.at("ActionDbgRun").visible, row.enabled.count("ActionDbgRun") == 1);
    EXPECT_EQ(d.actions.at("ActionDbgHalt").visible, row.enabled.count("ActionDbgHalt") == 1);
    EXPECT_EQ(session->ExecutionMarks(), row.marks);
    EXPECT_EQ(configure->SessionButtonsEnabled(), row.sessionButtons);
    EXPECT_EQ(configure->ProfileButtonsEnabled(), row.profiles);
    EXPECT_EQ(configure->GridEnabled(), row.grid);
    // Editing needs dsHalted itself. dsBusy and dsHaltedBusy show PC and W too, yet must not let a
    // value be changed.
    EXPECT_EQ(Window(dbg::kWatchesWindow).editing, row.state == dbg::dsHalted);
    EXPECT_EQ(Window(dbg::kBreaksWindow).editing, row.state == dbg::dsHalted);
  }
  // Nine states were set and one mark line was logged, so the other states must leave the marks in
  // the source alone.
  EXPECT_EQ(Logged("mark"), (std::vector<std::string>{"mark -1"})) << "a run clears the execution marks";

  // Set by hand, so that the false checked below can come from nothing but the change to
  // dsDisabled. The "Busy" that stays is the text of the table's last row.
  view.windowActions = true;
  session->SetSessionState(dbg::dsDisabled);
  EXPECT_EQ(session->Display().pane[2], "Busy") << "the state text stays";
  EXPECT_FALSE(view.windowActions);
  EXPECT_TRUE(EnabledActions(session->Display()).empty());
  EXPECT_TRUE(configure->GridEnabled());

  // The same w of 0x12C now needs four digits, "W=012C": the width of W follows the family, not
  // the value.
  session->family = 6;
  session->SetSessionState(dbg::dsHalted);
  EXPECT_EQ(session->Display().pane[1], "W=012C");
  // Counted after the first dsHalted, so the second, equal call has to add nothing.
  const int changes = view.displayChanges;
  session->SetSessionState(dbg::dsHalted);
  EXPECT_EQ(view.displayChanges, changes) << "no display update without a change";
}

TEST_F(Session, EnableOnTheUsbDriverAndDisable) {
  // The driver has to be in the root's dll/ before EnableDebugger() looks for one.
  // NoDriverLibrarySaysSo shows the same call without it.
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  // On failure the first dialog text is printed as the reason. The test for an empty log comes
  // first because dialogs.log[0] of an empty vector is undefined.
  ASSERT_TRUE(session->IsDebuggerEnabled()) << (dialogs.log.empty() ? "" : dialogs.log[0]);
  EXPECT_EQ(session->GetDbgProxy()->GetName(), "VOZ-UZA");
  EXPECT_EQ(session->SessionState(), dbg::dsHalted);
  // The order is part of the contract: the Debug window shows before the target is touched, and
  // the windows are activated in the order of kWindowClasses once the symbols step is through.
  std::vector<std::string> started = {"show Debug window", "connect", "download", "reset", "symbols"};
  for (const char* name : dbgtest::kWindowClasses) started.push_back(std::string("activate ") + name);
  EXPECT_EQ(log, started);
  EXPECT_TRUE(session->WindowSettingsLoaded());
  EXPECT_TRUE(view.windowActions);
  EXPECT_FALSE(session->Display().actions.at("ActionDbgEnable").enabled);
  EXPECT_TRUE(session->Display().actions.at("ActionDbgDisable").enabled);
  // Shown by hand, so that the stop has visible windows to record as "1" and then to hide.
  for (auto& w : windows) w->visible = true;

  log.clear();
  session->StopDebugger(true, nullptr);
  EXPECT_FALSE(session->IsDebuggerEnabled());
  EXPECT_EQ(session->SessionState(), dbg::dsDisabled);
  EXPECT_FALSE(view.timer || view.debugWindowVisible);
  // One entry for each of the 14 debug windows. A new window changes this number and the 14s in
  // VisibilityPerDesktop.
  EXPECT_EQ(Logged("deactivate").size(), 14u);
  EXPECT_EQ(log.back(), "hide breakpoint entries");
  // A stop writes to two places: the windows' own settings go to the project file, their
  // visibility to the settings file.
  EXPECT_EQ(plat::IniFile(view.projectFile).ReadString("debugstub", "TDebugFormRAM", ""), "saved");
  const plat::IniFile settings(Settings());
  // The "1" proves the order of the stop: visibility is recorded before the windows are hidden.
  // The other way round every window would be stored as "0".
  EXPECT_EQ(settings.ReadString("DebugVisibility-", "TDsQuandelRegForm", ""), "1");
  EXPECT_FALSE(Window(0).visible) << "the windows close with the session";
  EXPECT_TRUE(session->Display().actions.at("ActionDbgEnable").enabled);
  EXPECT_FALSE(session->Display().actions.at("ActionDbgDisable").enabled);
}

TEST_F(Session, WatchLibraryIsLoadedOnce) {
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  dbg::TWatchProxy* watch = session->GetWatchProxy();
  ASSERT_TRUE(watch);
  session->StopDebugger(true, nullptr);
  // With the file gone a second load would fail as in MissingWatchLibraryLeavesTheDebuggerOff, so
  // the enabling below works only if the library stayed loaded over the stop.
  std::filesystem::remove(dll + "/vixwatch.so");
  session->EnableDebugger();
  EXPECT_EQ(session->GetWatchProxy(), watch);
  EXPECT_TRUE(session->IsDebuggerEnabled());
  session->StopDebugger(true, nullptr);
}

TEST_F(Session, MissingWatchLibraryLeavesTheDebuggerOff) {
  // The driver is in place, which leaves the watch library as the one cause of the failure.
  // remove() reports no error if the file is already absent.
  std::filesystem::remove(dll + "/vixwatch.so");
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  EXPECT_FALSE(session->IsDebuggerEnabled());
  EXPECT_EQ(session->SessionState(), dbg::dsDisabled);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("Couldn't load the watch library."), std::string::npos) << dialogs.log[0];
}

TEST_F(Session, NoDriverLibrarySaysSo) {
  session->EnableDebugger();
  EXPECT_FALSE(session->IsDebuggerEnabled());
  EXPECT_EQ(session->SessionState(), dbg::dsDisabled);
  // ASSERT rather than EXPECT, since the next line indexes the log and must not run on an empty
  // one.
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("No debugger library was found in"), std::string::npos) << dialogs.log[0];
  EXPECT_TRUE(session->GetWatchProxy()) << "the watch library stays";
}

TEST_F(Session, FirstFailingStepEndsTheStart) {
  CopyLibrary("vixmirelo.so");
  // failure is the state the scripted step sets, and ran lists the steps up to and including it. A
  // step after the failing one must not appear.
  struct Case {
    const char* step;
    TDbgSessionState failure;
    std::vector<std::string> ran;
  } cases[] = {
      {"connect", dbg::dsNoCommunication, {"connect"}},
      {"download", dbg::dsNotReady, {"connect", "download"}},
      {"reset", dbg::dsNotReady, {"connect", "download", "reset"}},
      {"symbols", dbg::dsNotReady, {"connect", "download", "reset", "symbols"}},
  };
  const std::set<std::string> stepNames = {"connect", "download", "reset", "symbols"};
  // A step can fail in two ways: by setting a failure state, which then stays, or by throwing
  // TRequestUnloadException, which ends in dsNotReady for every step. A failing "connect" thus
  // gives dsNoCommunication the first way and dsNotReady the second.
  for (bool unload : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.step) + (unload ? " (unload)" : ""));
      steps.script.clear();
      // The lambda keeps its own copy of the state but refers to the loop's unload, so it must not
      // run after its pass. The clear() above drops it before the next case.
      steps.script[c.step] = [&, failure = c.failure] {
        if (unload) throw dbg::TRequestUnloadException();
        session->SetSessionState(failure);
      };
      log.clear();
      session->EnableDebugger();
      // The log holds window lines as well, such as "show Debug window". Filtering by step name
      // leaves just the order of the steps.
      std::vector<std::string> ran;
      for (const std::string& line : log)
        if (stepNames.count(line)) ran.push_back(line);
      EXPECT_EQ(ran, c.ran);
      EXPECT_TRUE(Logged("activate").empty());
      EXPECT_EQ(session->SessionState(), unload ? dbg::dsNotReady : c.failure);
      EXPECT_TRUE(dialogs.log.empty()) << "failures are the steps' to report";
      // Each case needs a debugger that is off, or the next EnableDebugger() would not be a fresh
      // start. The ASSERT ends the table if the stop fails.
      session->StopDebugger(false, nullptr);
      ASSERT_FALSE(session->IsDebuggerEnabled());
    }
  }
}

TEST_F(Session, WindowThatCannotStartLeavesTheSessionNotReady) {
  CopyLibrary("vixmirelo.so");
  Window(dbg::kStackWindow).activates = false;
  session->EnableDebugger();
  EXPECT_EQ(session->SessionState(), dbg::dsNotReady);
  // Windows are activated in index order up to the first that refuses. Indices 0 to kStackWindow
  // make kStackWindow + 1 attempts, the refused one included, and no later window is tried.
  EXPECT_EQ(Logged("activate").size(), size_t(dbg::kStackWindow) + 1);
  EXPECT_FALSE(session->WindowSettingsLoaded());
  session->StopDebugger(true, nullptr);
}

TEST_F(Session, ReloadSavesTheWindowsAndStartsOnTheSameDriver) {
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  // Kept for the comparison below: ReloadSession() runs the connect step again but holds on to the
  // same proxy object.
  dbg::TDbgProxy* driver = session->GetDbgProxy();
  log.clear();
  session->ReloadSession();
  EXPECT_EQ(plat::IniFile(view.projectFile).ReadString("debugstub", "TDebugFormStack", ""), "saved");
  EXPECT_EQ(Logged("connect").size(), 1u);
  EXPECT_EQ(session->GetDbgProxy(), driver);
  EXPECT_EQ(session->SessionState(), dbg::dsHalted);
  // "saved" is the text the stub windows write to the project file. Finding it as the loaded text
  // shows that the reload saves first and reads back afterwards.
  EXPECT_EQ(Window(dbg::kStackWindow).loaded, "saved");
  session->StopDebugger(true, nullptr);
}

TEST_F(Session, ReloadAfterCompileFollowsTheOption) {
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  configure->LoadOptions();
  // The first half relies on the option being on, so the test stops here if the loaded options say
  // otherwise.
  ASSERT_TRUE(configure->Ide().reloadAfterCompile);
  dbg::TDbgProxy* driver = session->GetDbgProxy();
  log.clear();
  session->ReloadAfterCompile();
  EXPECT_EQ(Logged("connect").size(), 1u) << "torn down and enabled again";
  EXPECT_EQ(Logged("close Debug window").size(), 0u);
  // A proxy made anew may get the address of the one just freed, so comparing pointers would prove
  // nothing here.
  EXPECT_NE(session->GetDbgProxy(), nullptr);
  EXPECT_EQ(session->SessionState(), dbg::dsHalted);

  // Item 0 must stay the reload option. If another option were put first in the grid, this half
  // would change the wrong one.
  configure->ChangeItem(0, "False");
  configure->SaveOptions();
  driver = session->GetDbgProxy();
  log.clear();
  session->ReloadAfterCompile();
  // An empty log means that no step ran and no window was touched, not just that the driver
  // survived.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(session->GetDbgProxy(), driver);
  session->StopDebugger(true, nullptr);
}

TEST_F(Session, ErrorsAreShownAndLoggedWithTheTime) {
  plat::FakeClock clock;
  // The whole part is the day and the fraction the time: 13 * 3600 + 4 * 60 + 5 = 47045 seconds of
  // 86400, logged as "13:04:05".
  clock.SetDateTime(45000.0 + (13 * 3600 + 4 * 60 + 5) / 86400.0);
  plat::ScopedClock scoped(&clock);
  // Just the RAM window is taken out of the Debug window's pages. ReportError() must enable it and
  // leave the paged ROM window as it is.
  Window(dbg::kRamWindow).paged = false;
  session->ReportError("Could not detect target chip");
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"error: Could not detect target chip"}));
  EXPECT_EQ(session->ErrorLog(), (std::vector<std::string>{"13:04:05  Could not detect target chip"}));
  EXPECT_TRUE(Window(dbg::kRamWindow).enabled);
  EXPECT_FALSE(Window(dbg::kRomWindow).enabled) << "pages follow the Debug window";
}

TEST(SessionSourceFiles, LookUps) {
  // Declared first so that it outlives the stubs that write to it.
  std::vector<std::string> log;
  dbgtest::ViewStub view(log);
  dbgtest::StepsStub steps(log);
  dbg::TDbgSession session(view, steps);
  session.sourceFiles = {"/p/Main.c", "lib.h", "/q/LIB.H", "/p/sub/main.c"};
  EXPECT_EQ(session.SourceFileCount(), 4);
  EXPECT_EQ(session.GetSourceFileName(1), "lib.h");
  // 4 equals the count, so it is the first index past the end. It and a negative index give a
  // text, not an exception.
  EXPECT_EQ(session.GetSourceFileName(4), "[Unknown file]");
  EXPECT_EQ(session.GetSourceFileName(-1), "[Unknown file]");
  // A full path is matched first, ignoring case: "/q/lib.h" finds entry 2 although entry 1 has the
  // same file name. Failing that, an entry stored without a folder matches by file name, as
  // "/elsewhere/LIB.h" finds "lib.h". A bare "main.c" finds neither of the entries with a folder.
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"/p/main.c", 0}, {"/q/lib.h", 2}, {"/elsewhere/LIB.h", 1}, {"main.c", -1}, {"/x/none.c", -1}};
  for (const Case& c : cases) EXPECT_EQ(session.FindSourceFileIndex(c.name), c.index) << c.name;
}

TEST_F(Session, VisibilityPerDesktop) {
  testsupport::TempDir files;
  // The section holds a 1, a word and a 2. The 2 counts as shown, and the second section is there
  // to be ignored.
  plat::IniFile desktops(files.Write("desktops.ini", "[DebugVisibility-D]\nTDebugFormRAM=1\nTDebugFormROM=yes\n"
                                                     "TDebugFormStack=2\n[DebugVisibility-Junk]\nTDebugFormRAM=\n"));
  session->RestoreDebugWindowVisibility(desktops, "D");
  std::vector<bool> shown;
  for (auto& w : windows) shown.push_back(w->visible);
  // Two of the 14 windows are expected to show. ROM is hidden by its unreadable value, the other
  // 11 because an existing section lacks their key.
  std::vector<bool> expected(14, false);
  expected[dbg::kRamWindow] = expected[dbg::kStackWindow] = true;
  EXPECT_EQ(shown, expected) << "a value that is no number reads as false";

  session->RestoreDebugWindowVisibility(desktops, "None");
  for (auto& w : windows) EXPECT_TRUE(w->visible) << "without a section every window shows";

  Window(dbg::kEvalWindow).visible = false;
  session->SaveDebugWindowVisibility(desktops, "E");
  EXPECT_EQ(desktops.ReadString("DebugVisibility-E", "TDebugFormEval", ""), "0");
  EXPECT_EQ(desktops.ReadString("DebugVisibility-E", "TDebugFormConfigure", ""), "1");
  // Hidden windows are written too. A key left out would read as hidden at the next restore, since
  // the section exists.
  EXPECT_EQ(desktops.ReadSection("DebugVisibility-E").size(), 14u);
}

}  // namespace

namespace {

TEST_F(Session, UnwritableProjectFileAtAStopIsReportedAndTheSessionStops) {
  CopyLibrary("vixmirelo.so");
  session->EnableDebugger();
  ASSERT_TRUE(session->WindowSettingsLoaded());
  // A folder stands where the project file should be, so writing fails whatever rights the test
  // runs with. It is swapped in after the start, so just the save at the stop meets it.
  view.projectFile = dir.MakeDir("project/folder.pjt");
  session->StopDebugger(true, nullptr);
  EXPECT_FALSE(session->IsDebuggerEnabled());
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("folder.pjt"), std::string::npos) << dialogs.log[0];
}

TEST_F(Session, ProfileOfGarbageLoadsWhatItCan) {
  std::string garbage;
  // 131 is odd, so the formula runs through all 256 byte values before it repeats (7, 138, 13,
  // ...). The text thus holds NULs, line ends and brackets, and is the same in each run.
  for (int i = 0; i < 4096; ++i) garbage += char((i * 131 + 7) & 0xFF);
  // The leading line end closes the last line of garbage. Without it the section header would not
  // start a line of its own.
  garbage += "\n[debugstub]\nTDebugFormROM=from the profile\n";
  session->LoadDebugProfile(dir.Write("garbage.dbg", garbage));
  EXPECT_EQ(Window(dbg::kRomWindow).loaded, "from the profile");
  // A missing profile is loaded like an empty one: the window gets an empty text rather than
  // keeping the earlier one, and no dialog appears.
  session->LoadDebugProfile(dir / "missing.dbg");
  EXPECT_EQ(Window(dbg::kRomWindow).loaded, "");
  EXPECT_TRUE(dialogs.log.empty());
}

}  // namespace

namespace {

TEST_F(Session, DriverLackingAnExportIsNamedAndTheWatchLibraryStays) {
  testsupport::InstallFakeDriver(dll, "vixmirelo", "without_DBG_LOCK");
  session->EnableDebugger();
  EXPECT_FALSE(session->IsDebuggerEnabled());
  EXPECT_EQ(session->SessionState(), dbg::dsDisabled);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("The function DBG_LOCK couldn't be found"), std::string::npos) << dialogs.log[0];
  EXPECT_TRUE(session->GetWatchProxy());
  EXPECT_FALSE(view.windowActions);
  // Enabling stays on offer, so another attempt can follow once a complete driver is in place.
  EXPECT_TRUE(session->Display().actions.at("ActionDbgEnable").enabled);
}

}  // namespace
