// The debugger selection and its options without a window: the driver list,
// the descriptors, the grid and its values in tesk.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "dbg_proxy.h"
#include "debug_configure.h"
#include "driver_options.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/ini_file.h"
#include "session_stub.h"

namespace {

using dbg::TDebugConfigure;

// Runs TDebugConfigure on a private install folder with copied driver libraries and a tesk.ini of
// its own, while a stub session records the calls it gets as text. Settings are written before
// ListDriverLibraries or LoadOptions, which read them; changes then go through ChangeItem and
// SaveOptions, and Stored shows what reached the file.
class Configure : public dbgtest::InstallRoot {
 protected:
  // Replaces the whole file, so a test gives its settings in one call.
  void WriteSettings(const std::string& text) {
    std::FILE* f = std::fopen(Settings().c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  std::string Stored(const std::string& section, const std::string& key) {
    return plat::IniFile(Settings()).ReadString(section, key, "<none>");
  }
  const dbg::OptionItem& Item(const std::string& caption) {
    for (const auto& item : configure.Items())
      if (item.caption == caption) return item;
    // Throwing ends the test at the missing caption, as there is no item to refer to.
    throw std::runtime_error("no item " + caption);
  }
  // Works by the distance from the first element, so the items must lie in one block and the index
  // holds only until the grid is rebuilt.
  int ItemIndex(const std::string& caption) { return int(&Item(caption) - configure.Items().data()); }

  // Declared before configure, which keeps a reference to it, and therefore destroyed after it.
  dbgtest::SessionStub session;
  TDebugConfigure configure{session};
};

// Fields count from 1 and end at the next semicolon, so a hint is cut at a semicolon of its own.
// Commas stay inside a field, and a field past the end is empty.
TEST(DescriptorField, FieldsAndTheirEnds) {
  struct Case {
    const char* descriptor;
    int field;
    const char* expected;
  } cases[] = {
      {"Name;B;;True;Hint; with semicolon", 5, "Hint"},
      {"Name;B;;True;Hint", 1, "Name"},
      {"Name;L;a,b;b", 3, "a,b"},
      {"Name;L;a,b;b", 5, ""},
      {"Name", 4, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kx::DescriptorField(c.descriptor, c.field), c.expected) << c.descriptor;
  EXPECT_EQ(kx::DebuggerIniSection("Compile Reload"), "COMPILE_RELOAD");
  EXPECT_EQ(kx::DebuggerIniSection("Vix Bench 2"), "VIX_BENCH_2");
}

TEST_F(Configure, LibrariesAreListedByTheirNames) {
  CopyLibrary("vixmirelo.so", "a_first.so");
  CopyLibrary("vixmirelo.so", "b_second.so");
  CopyLibrary("lusk.so");
  CopyLibrary("vixwatch.so");
  // A regular file with the right ending that is not a library; it must be passed over without
  // stopping the search.
  dir.Write("suite/dll/garbage.so", std::string(4096, '\x7f') + "random bytes");
  dir.MakeDir("suite/dll/folder.so");
  const std::string shared = CopyLibrary("vixmirelo.so", "c_writable.so");
  // Writable by group and others. It is the same driver as the two copies above, so its mode alone
  // keeps it off the list.
  chmod(shared.c_str(), 0666);
  WriteSettings("[teskdebug]\nDebugger-type=voz-uza\n");
  configure.ListDriverLibraries();
  EXPECT_EQ(configure.DebuggerNames(), (std::vector<std::string>{"VOZ-UZA", "VOZ-UZA"}));
  EXPECT_EQ(configure.DriverLibraries(), (std::vector<std::string>{dll + "/a_first.so", dll + "/b_second.so"}));
  EXPECT_EQ(configure.SelectedDebugger(), 0) << "the first of two equal names";
  std::string path = "unchanged";
  configure.GetDriverLibraryPath(path);
  EXPECT_EQ(path, dll + "/a_first.so");
}

TEST_F(Configure, TheSuitesDriversAreListedAndTheOtherLibrariesLeftOut) {
  for (const char* name : {"lusk.so", "vixicd.so", "vixmirelo.so", "vixwatch.so"}) CopyLibrary(name);
  configure.ListDriverLibraries();
  // The list follows the file names, vixicd.so before vixmirelo.so, yet the default choice is the
  // second entry.
  EXPECT_EQ(configure.DebuggerNames(), (std::vector<std::string>{"RAZ-Azerid", "VOZ-UZA"}));
  EXPECT_EQ(configure.DriverLibraries(), (std::vector<std::string>{dll + "/vixicd.so", dll + "/vixmirelo.so"}));
  EXPECT_EQ(configure.GetDebuggerName(), "VOZ-UZA") << "the default choice";
}

TEST_F(Configure, SavedDebuggerNotListedSelectsTheFirst) {
  CopyLibrary("vixmirelo.so");
  // The saved name matches no library, so index 0 is taken. IsSimulator goes by the debugger
  // selected, not by the name in the file.
  WriteSettings("[teskdebug]\nDebugger-type=Simulator\n");
  configure.ListDriverLibraries();
  EXPECT_EQ(configure.SelectedDebugger(), 0);
  EXPECT_FALSE(configure.IsSimulator());
  EXPECT_FALSE(configure.IsMplabSelected());
}

TEST_F(Configure, NoLibraryLeavesNothingSelected) {
  CopyLibrary("lusk.so");
  configure.ListDriverLibraries();
  EXPECT_TRUE(configure.DebuggerNames().empty());
  EXPECT_EQ(configure.SelectedDebugger(), -1);
  std::string path = "unchanged";
  configure.GetDriverLibraryPath(path);
  // With nothing selected the argument is left alone, so a caller must set it beforehand.
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(configure.GetDebuggerName(), "");
}

TEST_F(Configure, ChangingTheDebuggerSavesItAndRestartsTheSession) {
  CopyLibrary("vixmirelo.so", "one.so");
  CopyLibrary("vixmirelo.so", "two.so");
  configure.ListDriverLibraries();
  configure.DebuggerChanged(1);
  EXPECT_EQ(Stored("teskdebug", "Debugger-type"), "VOZ-UZA");
  ASSERT_EQ(session.calls, (std::vector<std::string>{"StopDebugger keep"}));
  // The stub only keeps the callback it is given, so the test calls it to play the end of the
  // stop. Enabling waits for it; the old session is gone before the new one starts.
  session.afterStop();
  EXPECT_EQ(session.calls.back(), "EnableDebugger");
}

TEST_F(Configure, IdeOptionsWithoutADriver) {
  configure.LoadOptions();
  ASSERT_EQ(configure.Descriptors().size(), 9u);
  EXPECT_EQ(configure.Items().size(), 9u);
  EXPECT_EQ(configure.GetOptionValue("compile reload"), "True");
  // An unknown option gives a single space, whereas a field of a row out of range gives an empty
  // string.
  EXPECT_EQ(configure.GetOptionValue("No such option"), " ");
  EXPECT_EQ(configure.GetOptionField(99, 1), "");
  EXPECT_EQ(Item("Userstream enabled").value, "False") << "a Boolean shows as True or False";
  EXPECT_EQ(Item("Mouse over radix").choices, (std::vector<std::string>{"Default", "Hexadecimal", "Binary"}));
  EXPECT_TRUE(Item("Multiple Breakpoints Enabled").readOnly);
  // The default font size reaches the session on loading, without a save.
  EXPECT_EQ(session.monitorFont, 9);
  EXPECT_FALSE(configure.ApplyEnabled());
}

TEST_F(Configure, StoredValuesShowAsStored) {
  // The lower-case key monitor_font_size is found as well, so 12 reaches the session.
  WriteSettings(
      "[VOZ-UZA]\nMOUSE_OVER_RADIX=Octal\nmonitor_font_size=12\nCOMPILE_RELOAD=false\n"
      "MULTIPLE_BREAKPOINTS_ENABLED=True\n");
  CopyLibrary("vixmirelo.so");
  configure.ListDriverLibraries();
  configure.LoadOptions();
  EXPECT_EQ(Item("Mouse over radix").value, "Octal") << "a value outside the choices shows as stored";
  EXPECT_EQ(configure.Ide().mouseOverRadix, 0) << "and leaves the radix alone";
  EXPECT_EQ(session.monitorFont, 12);
  EXPECT_FALSE(configure.Ide().reloadAfterCompile);
  EXPECT_EQ(Item("Multiple Breakpoints Enabled").value, "False") << "read-only items show the declared value";
}

TEST_F(Configure, ApplyWritesAndAbortRereads) {
  CopyLibrary("vixmirelo.so");
  configure.ListDriverLibraries();
  configure.LoadOptions();
  configure.ChangeItem(ItemIndex("Mouse over radix"), "Hexadecimal");
  configure.ChangeItem(ItemIndex("Monitor Font Size"), "14");
  EXPECT_TRUE(configure.ApplyEnabled() && configure.AbortEnabled());
  configure.SaveOptions();
  EXPECT_FALSE(configure.ApplyEnabled() || configure.AbortEnabled());
  // The radix is the index among the choices Default, Hexadecimal and Binary, so Hexadecimal is 1.
  EXPECT_EQ(configure.Ide().mouseOverRadix, 1);
  EXPECT_EQ(configure.GetOptionValue("Mouse over radix"), "Hexadecimal");
  EXPECT_EQ(session.monitorFont, 14);
  EXPECT_EQ(Stored("VOZ-UZA", "MOUSE_OVER_RADIX"), "Hexadecimal");
  // Not changed above, but a save writes each writable option with its current value.
  EXPECT_EQ(Stored("VOZ-UZA", "COMPILE_RELOAD"), "True");
  EXPECT_EQ(Stored("VOZ-UZA", "MULTIPLE_BREAKPOINTS_ENABLED"), "<none>") << "read-only options are never written";

  configure.ChangeItem(ItemIndex("Mouse over radix"), "Binary");
  // Reads the stored values again, so Binary is dropped for the Hexadecimal saved before.
  configure.Abort();
  EXPECT_EQ(configure.GetOptionValue("Mouse over radix"), "Hexadecimal");
  EXPECT_EQ(Item("Mouse over radix").value, "Hexadecimal");
  EXPECT_FALSE(configure.AbortEnabled());
}

TEST_F(Configure, ApplyToAnUnwritableFileReportsIt) {
  // A folder in the place of tesk.ini makes the write fail whatever the user's rights, even for
  // root.
  std::filesystem::create_directories(Settings());
  configure.LoadOptions();
  configure.ChangeItem(ItemIndex("Compile Reload"), "False");
  configure.SaveOptions();
  ASSERT_EQ(session.calls.size(), 1u);
  EXPECT_NE(session.calls[0].find("tesk.ini"), std::string::npos) << session.calls[0];
}

TEST_F(Configure, SessionReplacementsAndRebuild) {
  CopyLibrary("vixmirelo.so");
  configure.ListDriverLibraries();
  configure.LoadOptions();
  // Saved first so that the file holds a rival value; the session's choice must win over it after
  // the rebuild.
  configure.ChangeItem(ItemIndex("Targettype"), "JSeries PIC");
  configure.SaveOptions();
  configure.SetOptionValue("Multiple Breakpoints Enabled", "true");
  // The session passes a part name, which is turned into one of the choices: PIC16F877A gives
  // Normal PIC and type 0, PIC18F67J10 gives type 1.
  configure.SetOptionValue("targettype", "PIC16F877A");
  configure.RebuildOptionGrid();
  EXPECT_EQ(Item("Targettype").value, "Normal PIC") << "the session's choice, not the stored one";
  EXPECT_EQ(configure.Ide().targetType, 0);
  EXPECT_TRUE(Item("Multiple Breakpoints Enabled").readOnly);
  EXPECT_TRUE(configure.Ide().multipleBreakpoints) << "its declared \"true\" counts as true";
  configure.SetOptionValue("Targettype", "PIC18F67J10");
  configure.RebuildOptionGrid();
  EXPECT_EQ(configure.Ide().targetType, 1);
}

TEST_F(Configure, GridFollowsTheSessionState) {
  configure.LoadOptions();
  configure.SelectItem(ItemIndex("Userstream enabled"));
  EXPECT_EQ(configure.Hint(), "When True userstream is enabled pin b3 is used for userstream");
  configure.SelectItem(ItemIndex("Mouse over radix"));
  EXPECT_EQ(configure.Hint(), "Set the radix used for mouse over evaluation");
  using S = dbg::TDbgSessionState;
  for (S usable : {dbg::dsDisabled, dbg::dsNotReady, dbg::dsHalted, dbg::dsNoCommunication}) {
    configure.UpdateForState(usable);
    EXPECT_TRUE(configure.GridEnabled() && !configure.GridGreyed()) << int(usable);
  }
  for (S busy : {dbg::dsLoading, dbg::dsRunning, dbg::dsAttaching, dbg::dsHaltedBusy, dbg::dsReadingRam, dbg::dsBusy}) {
    // Selected again for each state, as the state before has already cleared the selection.
    configure.SelectItem(0);
    configure.UpdateForState(busy);
    EXPECT_TRUE(!configure.GridEnabled() && configure.GridGreyed()) << int(busy);
    EXPECT_EQ(configure.SelectedItem(), -1);
  }
}

TEST_F(Configure, ProfilesGoThroughTheSession) {
  configure.SaveProfile("/p/a.dbg");
  configure.LoadProfile("/p/a.dbg");
  // Both parts go to the same file, the debug profile before the snapshot settings, when saving
  // and when loading.
  EXPECT_EQ(session.calls, (std::vector<std::string>{"SaveDebugProfile /p/a.dbg", "SaveSnapshotSettings /p/a.dbg",
                                                     "LoadDebugProfile /p/a.dbg", "LoadSnapshotSettings /p/a.dbg"}));
  configure.RunIcdProgram();
  EXPECT_EQ(session.calls.size(), 4u) << "nothing without a driver";
}

}  // namespace

namespace {

// The debugger selection over the fake driver installed as the USB driver.
class ConfigureOnFake : public Configure {
 protected:
  void SetUp() override {
    Configure::SetUp();
    // Installed before the libraries are listed and the proxy is opened, so both meet the fake
    // driver.
    testsupport::InstallFakeDriver(dll, "vixmirelo");
    configure.ListDriverLibraries();
    proxy = std::make_unique<dbg::TDbgProxy>(dll + "/vixmirelo.so");
    session.proxy = proxy.get();
  }
  void TearDown() override {
    // The session holds a plain pointer, so it is cleared before the proxy is destroyed.
    session.proxy = nullptr;
    proxy.reset();
    Configure::TearDown();
  }
  testsupport::FakeDriverScript script{dir / "script.txt"};
  std::unique_ptr<dbg::TDbgProxy> proxy;
};

TEST_F(ConfigureOnFake, UnknownTypesGetNoItemAndApplyKeepsEveryValueUnderItsOwnKey) {
  script.Set(
      "[DBG_GET_OPTIONS]\n"
      "line = ICD F/W;SR;;VIX BREVAN 1.02\n"
      "line = Processor;SR;;PIC16F877A;The part\n"
      "line = Odd;X;;1;A type of its own\n"
      "line = Port;S;;COM1;The port\n"
      "line = Speed;I;;9600;Link speed\n");
  configure.LoadOptions();
  ASSERT_EQ(configure.Descriptors().size(), 9u + 5u + 1u) << "with the supply option of the production programmer";
  EXPECT_EQ(configure.Descriptors().back(), "Brevan Supplies Vdd;B;;False;When True Brevan supplies vdd(5V) to target");
  // Odd keeps its descriptor, so item and descriptor indexes part after it. A save that paired
  // them by index would put COM2 under the wrong key.
  EXPECT_EQ(configure.Items().size(), 9u + 4u + 1u) << "Odd gets no item";
  configure.ChangeItem(ItemIndex("Port"), "COM2");
  configure.SaveOptions();
  EXPECT_EQ(Stored("VOZ-UZA", "PORT"), "COM2");
  EXPECT_EQ(Stored("VOZ-UZA", "SPEED"), "9600");
  EXPECT_EQ(Stored("VOZ-UZA", "BREVAN_SUPPLIES_VDD"), "False");
  // ODD has no item and the other two are of the read-only type SR, so none of them is written.
  for (const char* never : {"ODD", "PROCESSOR", "ICD_F/W"}) EXPECT_EQ(Stored("VOZ-UZA", never), "<none>") << never;
  EXPECT_EQ(configure.GetOptionValue("Port"), "COM2");
  // Sent once by LoadOptions and once by SaveOptions.
  EXPECT_EQ(script.Calls("vixmirelo DBG_SET18FJCHIP").size(), 2u) << "the target type goes to the bound driver";
}

TEST_F(ConfigureOnFake, TargetTypeRefusedByTheDriverIsReported) {
  script.Set("[DBG_SET18FJCHIP]\nresult = 0\nerr = Not now\n");
  configure.LoadOptions();
  EXPECT_EQ(session.calls, (std::vector<std::string>{"ReportError Not now"}));
  // -1 is the stub's starting value: the refusal ends the loading of options before the font is
  // passed on.
  EXPECT_EQ(session.monitorFont, -1) << "and the monitor font stays";
}

TEST_F(ConfigureOnFake, RunIcdProgramReloadsAHaltedSession) {
  session.state = dbg::dsHalted;
  configure.RunIcdProgram();
  const auto launched = script.Calls("vixmirelo DBG_LAUNCH_CONFIGURATION");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_NE(launched[0].find(root), std::string::npos) << launched[0];
  // Marks are refreshed before the reload, and the state is busy from the start of the launch.
  EXPECT_EQ(session.calls,
            (std::vector<std::string>{"SetStateText ICD Control Running", "SetExecutionMarks", "ReloadSession"}));
  EXPECT_EQ(session.states.front(), dbg::dsBusy);

  session.calls.clear();
  session.SetSessionState(dbg::dsNoCommunication);
  configure.RunIcdProgram();
  EXPECT_EQ(session.state, dbg::dsNoCommunication) << "any other state comes back";
  // The last call is not ReloadSession: only the halted session above was reloaded.
  EXPECT_EQ(session.calls.back(), "SetExecutionMarks");
}

}  // namespace
