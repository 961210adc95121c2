// Snapshots on the fake driver: every section of a fixed state on a fake
// clock against a file written by hand, the file choices, the new-lines
// marks, the printer and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "break_log.h"
#include "breakpoints.h"
#include "monitor.h"
#include "run_fixture.h"
#include "snapshot.h"
#include "stack_view.h"

namespace {

// Binary mode keeps the line ends as they were written. A file that can't be opened reads as an
// empty text, so tests that care whether a file exists ask for that separately.
std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every section ticked.
dbg::TSnapshotSettings Everything() {
  dbg::TSnapshotSettings s;
  for (bool* box : {&s.status, &s.watches, &s.breaks, &s.ram, &s.eeprom, &s.perifs, &s.romPc, &s.romPcPm6,
                    &s.romRange, &s.lastC, &s.nextC, &s.stack, &s.eval, &s.monitorAll, &s.monitorNew, &s.logAll,
                    &s.logNew, &s.errors, &s.config})
    *box = true;
  // The fixture's RAM ends at 0x1F, so this range also runs into the cut at the part's last
  // address.
  s.ramStart = 0x08, s.ramEnd = 0x3FF;
  s.romStart = 0x20, s.romEnd = 0x21;
  return s;
}

class Snapshot : public dbgtest::RunFixture {
 protected:
  // Fresh settings, writing into the test's folder (the default name is in
  // the working folder), with the sections that are on by default off.
  void NoSectionsYet() {
    // A new object also resets the file name, which is why it is set again right after.
    settings = dbg::TSnapshotSettings();
    settings.fileName = dir / "debuglog.txt";
    settings.status = settings.watches = settings.romPc = false;
  }
  void SetUp() override {
    RunFixture::SetUp();
    // The time in the snapshot's heading comes from this clock, so "09:30:15" can stand in the
    // expected texts.
    clock.SetDateTime(plat::EncodeDateTime({2026, 12, 15, 9, 30, 15, 0}));
    // Each RAM byte equals its own address, so a printed row shows at once whether it starts in
    // the right place: 01C must begin with 1C.
    HaltedAt(0x12, "[DBG_READ_RAM 0]\ndata = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 "
                   "16 17 18 19 1A 1B 1C 1D 1E 1F\n");
    // The value is the last address, not a count: 0x1F goes with the 32 bytes above. It has to be
    // set before the RAM view is activated.
    session->Ram().SetRamSize(0x1F);
    ASSERT_TRUE(session->Ram().ActivateSession());
    session->w = 0x5A;
    session->pcBeforeRun = 0x10;
    session->ErrorLog() = {"09:29:00  No RAM there"};
    std::string text;
    for (int line = 1; line <= 12; ++line) text += "/* line " + std::to_string(line) + " */\r\n";
    source = dir.Write("src/main.c", text);
    // The second file is listed but not created, for the case of a source that can't be loaded.
    session->sourceFiles = {source, dir / "src/other.c"};
    settings.fileName = dir / "debuglog.txt";
    sources.StatusText = [] { return std::string("Ready MCU at 4.00 MHz"); };
    sources.Watches = [] { return std::vector<std::pair<std::string, std::string>>{{"i", "3"}, {"p->x", "0x10"}}; };
    // The members are read when the writer asks, not when the source is set up, so a test can
    // change the expression or add lines between two snapshots.
    sources.EvalResult = [this] { return std::pair<std::string, std::string>(evalExpression, "7"); };
    sources.BreakTexts = [] { return std::vector<std::string>{"0012   main.c:  11"}; };
    sources.MonitorLines = [this] { return monitor; };
    sources.LogLines = [this] { return log; };
    sources.PeripheralLines = [] { return std::vector<std::string>{"   TMR0  = 00"}; };
    sources.StackLines = [] { return std::vector<std::string>{"   main"}; };
    sources.ReadEeprom = [](std::vector<uint8_t>& bytes) {
      bytes = {0xDE, 0xAD, 0xBE, 0xEF};
      return true;
    };
    sources.RomLineText = [](int32_t row) {
      char text[32];
      std::snprintf(text, sizeof text, "%04X:  row", unsigned(row));
      return std::string(text);
    };
    sources.PrintTextFile = [this](const std::string& file) { printed = Read(file); };
    // Keeps every switch of the snapshot action in order. {false, true} means that it was off
    // during the writing and on again at the end.
    sources.EnableSnapshotAction = [this](bool on) { actionStates.push_back(on); };
  }
  // Makes a new writer for each snapshot. What has to last from one to the next, such as which log
  // lines were already written, must therefore be kept outside the writer object.
  void Write() { dbg::TSnapshotWriter(*session, settings, sources).WriteSnapshot(); }

  plat::FakeClock clock;
  plat::ScopedClock useClock{&clock};
  dbg::TSnapshotSettings settings;
  dbg::TSnapshotSources sources;
  std::string source, evalExpression = " i + 4 ", printed;
  std::vector<std::string> monitor{"Hello", "world"}, log{"1\t2", "3\t4"};
  std::vector<bool> actionStates;
};

TEST_F(Snapshot, EverySectionInItsOrder) {
  settings = Everything();
  settings.fileName = dir / "all.txt";
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  Write();
  std::string text = Read(dir / "all.txt");
  const std::string project = session->ProjectBasePath();
  // replace() would throw on npos, so the path has to be there. It lies in a temporary folder and
  // differs in each run, hence the fixed word put in its place.
  ASSERT_NE(text.find(project), std::string::npos);
  text.replace(text.find(project), project.size(), "<project>");
  // The reference file fixes both the order and the wording of the sections, so a change to either
  // has to be made there as well.
  EXPECT_EQ(text, Read(std::string(SUITE_SOURCE_DIR) + "/tests/ide/debugger/data/snapshot_all.txt"));
  EXPECT_EQ(actionStates, (std::vector<bool>{false, true}));
  EXPECT_TRUE(session->ErrorLog().empty()) << "the error log is emptied";
}

TEST_F(Snapshot, UniqueNames) {
  // The last digit before ".txt" is raised by one. A 9 stays, and the digit to its left is raised
  // instead, or a 1 is put before it if there is none: 9 gives 19, 19 gives 29, 99 gives 199. A
  // name without a digit gets a 1, and with an ending other than ".txt" the number goes at the
  // very end.
  struct Row {
    const char *name, *next;
  } rows[] = {{"debuglog.txt", "debuglog1.txt"}, {"debuglog1.txt", "debuglog2.txt"},
              {"debuglog9.txt", "debuglog19.txt"}, {"debuglog19.txt", "debuglog29.txt"},
              {"debuglog99.txt", "debuglog199.txt"}, {"log", "log1"}, {"9", "19"}, {"a.c", "a.c1"}, {"", "1"}};
  for (const Row& row : rows) EXPECT_EQ(dbg::NextNumberedName(row.name), row.next) << row.name;

  settings.where = dbg::TSnapshotSettings::kUnique;
  settings.status = false;
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    // The name is put back each time because Write() leaves the name it used in the settings. Each
    // pass must step over all earlier files, so the eleventh goes from debuglog9 to debuglog19.
    settings.fileName = dir / "debuglog.txt";
    Write();
    names.push_back(std::filesystem::path(settings.fileName).filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"debuglog.txt", "debuglog1.txt", "debuglog2.txt", "debuglog3.txt",
                                             "debuglog4.txt", "debuglog5.txt", "debuglog6.txt", "debuglog7.txt",
                                             "debuglog8.txt", "debuglog9.txt", "debuglog19.txt"}));
}

// The default name, without a folder, is the project's file in each mode,
// wherever the IDE was started.
TEST_F(Snapshot, TheDefaultFileIsInTheProjectsFolder) {
  const std::string folder = plat::FolderOf(session->ProjectBasePath());
  // With an empty folder the paths joined below would point into the working folder, and the test
  // would look in the wrong place.
  ASSERT_FALSE(folder.empty());
  const std::string elsewhere = dir.MakeDir("started-here");
  const auto cwd = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it must be put back before the checks.
  // Later tests and the removal of the temporary folder would otherwise be affected.
  std::filesystem::current_path(elsewhere);
  for (int where : {dbg::TSnapshotSettings::kAppend, dbg::TSnapshotSettings::kOverwrite,
                    dbg::TSnapshotSettings::kUnique}) {
    SCOPED_TRACE(where);
    // Fresh settings in each pass bring back the bare default name. kUnique comes last, when
    // debuglog.txt already exists, so it has to move on to debuglog1.txt.
    settings = dbg::TSnapshotSettings();
    settings.where = where;
    Write();
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_NE(Read(plat::JoinPath(folder, "debuglog.txt")).find("Ready MCU"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(plat::JoinPath(folder, "debuglog1.txt"))) << "the next unique name";
  // The folder is added just for the writing. Stored in the setting, it would tie the setting to
  // this project's place.
  EXPECT_EQ(settings.fileName, "debuglog1.txt") << "the setting keeps its form";
}

TEST_F(Snapshot, AppendAndOverwrite) {
  NoSectionsYet();
  settings.eval = true;
  settings.fileName = dir / "log.txt";
  // No mode is chosen here, so this also shows that new settings append.
  Write();
  // The expression " i + 4 " is printed with its own blanks, which accounts for the fourth space
  // before the i and the third before the arrow.
  const std::string one = "\n\n   Evaluate Expressions:\n    i + 4   =>  7\n\n";
  EXPECT_EQ(Read(dir / "log.txt"), one) << "a missing file is made";
  Write();
  EXPECT_EQ(Read(dir / "log.txt"), one + one);
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  // Blanks alone count as an empty field, so the result "7" that the source would still return
  // must not be printed.
  evalExpression = "  ";
  Write();
  EXPECT_EQ(Read(dir / "log.txt"), "\n\n   Evaluate Expressions:\n   Expression field is empty.\n\n");
}

TEST_F(Snapshot, NewLinesOnlyAreWrittenOnce) {
  NoSectionsYet();
  settings.logNew = settings.monitorNew = true;
  // Overwriting leaves one snapshot in the file, so each reading below shows just what that
  // snapshot added.
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n\n   Monitor Data:\n   Monitor:  Hello\n   Monitor:  world\n\n"
                                     "\n   Log Data:\n   Log:  1\t2\n   Log:  3\t4\n\n");
  log.push_back("5\t6");
  monitor.push_back("again");
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n\n   Monitor Data:\n   Monitor:  again\n\n\n   Log Data:\n   Log:  5\t6\n\n");
  // Nothing was added since the last snapshot. The headings are still written, with no lines
  // beneath them.
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n\n   Monitor Data:\n\n\n   Log Data:\n\n");
}

TEST_F(Snapshot, RamRangeAndErrors) {
  NoSectionsYet();
  settings.ram = settings.errors = true;
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  // The end 0xFFFF is cut to 0x1F, which leaves four bytes from 0x1C on.
  settings.ramStart = 0x1C, settings.ramEnd = 0xFFFF;
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n\n   Ram Data:\n   RAM  01C: 1C 1D 1E 1F \n\n"
                                     "\n   Errors:\n   Error log: 09:29:00  No RAM there\n\n")
      << "the end cut at the part's last address";
  // The start now lies past the last address, so the heading stands alone. The errors are gone as
  // well, because the snapshot before emptied the session's error log.
  settings.ramStart = 0x30;
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n\n   Ram Data:\n\n\n   Errors:\n\n") << "only newer errors";
}

// The printed text goes through a private file of its own in the
// temporary folder, never through a fixed name another user could have
// put a link under; nothing is left.
TEST_F(Snapshot, PrinterLeavesNoFile) {
  const std::string tmp = dir.MakeDir("tmp");
  const char* before = std::getenv("TMPDIR");
  // Copied at once, because the pointer from getenv() may not survive the setenv() that follows.
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // The link points to a file that does not exist. Writing to this plain name would create
  // "victim" through the link, which is checked at the end.
  std::filesystem::create_symlink(dir / "victim", tmp + "/tesk-debug-snapshot.txt");
  std::string printedFrom;
  sources.PrintTextFile = [&](const std::string& file) {
    // Read inside the callback, since the file is removed by the time Write() returns.
    printed = Read(file);
    printedFrom = file;
  };
  settings.where = dbg::TSnapshotSettings::kPrinter;
  // With these two off, romPc is the one section still on by default. It prints the row at the PC,
  // 0x12, with its mark.
  settings.status = false;
  settings.watches = false;
  Write();
  before ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
  EXPECT_EQ(printed, "\n\n   Rom Data:\n   0012:  row    <<<<<<\n\n");
  // rfind() from position 0 gives 0 only if the text starts with the prefix. The part after the
  // prefix is left open, as it varies.
  EXPECT_EQ(printedFrom.rfind(tmp + "/tesk-debug-snapshot-", 0), 0u) << printedFrom;
  EXPECT_FALSE(std::filesystem::exists(printedFrom));
  EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
  EXPECT_EQ(settings.fileName, dir / "debuglog.txt") << "the file setting stays";
}

TEST_F(Snapshot, AFileThatCannotBeWritten) {
  // The folder "missing" is not created, so the file can't even be opened. The error then goes to
  // a dialog, and the snapshot action must still be switched on again.
  settings.fileName = dir / "missing/debuglog.txt";
  Write();
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("error: Error while doing the snapshot. ", 0), 0u) << dialogs.log[0];
  EXPECT_EQ(actionStates, (std::vector<bool>{false, true}));

  // A failure once the file is open ends it with the error line.
  settings.fileName = dir / "debuglog.txt";
  settings.where = dbg::TSnapshotSettings::kOverwrite;
  // The heading with time, PC and W is written before the watches are asked for, so it stays in
  // the file. The exception's text becomes the last line, and no later section follows.
  sources.Watches = []() -> std::vector<std::pair<std::string, std::string>> {
    throw std::runtime_error("watch library gone");
  };
  Write();
  EXPECT_EQ(Read(settings.fileName), "\n09:30:15  " + session->ProjectBasePath() +
                                         "   Ready MCU at 4.00 MHz\n   PC=0012,  W=5A\n"
                                         "**** ERROR while doing the snapshot: watch library gone\n");
}

TEST_F(Snapshot, SourceLineTexts) {
  dbg::TSnapshotWriter writer(*session, settings, sources);
  EXPECT_EQ(writer.GetSourceLineText(0, 2), "/* line 2 */");
  EXPECT_EQ(writer.GetSourceLineText(0, 13), "Line number is invalid; probably the source file has changed.");
  EXPECT_EQ(writer.GetSourceLineText(0, 0), "No source line: the compiler's start-up code.");
  EXPECT_EQ(writer.GetSourceLineText(1, 1), "Error loading the source file " + (dir / "src/other.c"));
  EXPECT_EQ(writer.GetSourceLineText(7, 1), "File number is invalid.");
}

// The debug windows' models on input no program sends: a stack depth of
// 65,535, a flood of target output, an expression list of 10,000 items.
TEST_F(Snapshot, DebugWindowsOnBadInput) {
  // Two bytes for each of the 65535 levels, matching the depth given to the fake driver below.
  std::string bytes;
  for (int i = 0; i < 65535; ++i) bytes += " 01 00";
  HaltedAt(0x10, "[DBG_READ_STACK]\ndepth = 65535\ndata =" + bytes + "\n");
  session->family = kx::kFamily14Bit;  // a byte stack
  // Static because the lambda has to convert to a plain function pointer and so can't capture. It
  // may still use a static variable.
  static uint32_t count = 0;
  session->GetWatchProxy()->VIXWATCH_INTERPRET_STACK2 = [](uint32_t, uint32_t n, const uint32_t*, char* output,
                                                          uint32_t size, TReadRamCallback, void*) {
    count = n;
    // The whole buffer is filled without a terminating zero, so the view has to end the text
    // itself rather than read on past the buffer.
    std::memset(output, 'x', size);  // no end of its own
    return uint16_t(1);
  };
  dbg::TStackView stack(*session, *run);
  stack.Refresh();
  EXPECT_EQ(count, 255u) << "the rest is left out";
  ASSERT_EQ(stack.Entries().size(), 1u);
  EXPECT_EQ(stack.Entries()[0].size(), 4097u);

  dbg::TMonitor monitor(*session);
  // An empty monitor already counts as one line, and each character 13 adds another.
  size_t lines = 1;
  for (int i = 0; i < 300000; ++i) {
    // The test for 11 comes first, so at i = 0 and i = 1067 (11 * 97) an 8 is sent and not a 13.
    // That is why lines counts the character itself. The 8s must not take a line away.
    const uint8_t c = uint8_t(i % 11 == 0 ? 8 : i % 97 == 0 ? 13 : 'a' + i % 26);
    lines += c == 13;
    monitor.AppendTargetChar(c);
  }
  EXPECT_EQ(monitor.Lines().size(), lines);

  dbg::TBreakpoints breaks(*session, documents);
  dbg::TBreakLog log(*session, breaks);
  // Fills its buffer to the end as well, now once for each expression of the list.
  session->GetWatchProxy()->VIXWATCH_EVALUATE2 = [](uint32_t, uint32_t, const char*, char* output, uint32_t size,
                                                   uint32_t, TReadRamCallback, void*) {
    std::memset(output, 'v', size);
    return uint16_t(1);
  };
  // The session is still halted at 0x10, so the log entry is written at the address of this
  // breakpoint.
  ASSERT_EQ(breaks.AddBreakpointAtAddress(0x10, 1), 0);
  for (int i = 0; i < 10000; ++i) log.expressions += "v;";
  log.WriteLogEntry();
  ASSERT_EQ(log.results.size(), 1u);
  // 10,000 values need 9,999 tabs between them, so the semicolon at the end of the list must not
  // add an empty item.
  EXPECT_EQ(std::count(log.results[0].begin(), log.results[0].end(), '\t'), 9999);
}

}  // namespace
