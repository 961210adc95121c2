/*
 * Checks what happens before the main window matters: arguments become a CommandLine, relative
 * names are anchored and projects moved forward, checkpoints go to a trace file, and a stored
 * block decides whether an update check is due. That block travels as hex text in the ini file, so
 * the schedule cases also rely on the hex encoder tested last.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_hex.h"
#include "tesk_startup.h"

using namespace shell;

// Where a row has two level switches, the later one sets the level. +CLEAR_SETTINGS in capitals is
// not taken as the reset switch and lands in files; in lower case, below, it sets clearSettings.
TEST(CommandLine, SwitchesInAnyCaseAndTheRestAreFiles) {
  struct Case {
    std::vector<std::string> args;
    StartupDebugLevel level;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"+debug"}, StartupDebugLevel::Trace, {}},
      {{"+DEBUG", "+DEBUGLOG"}, StartupDebugLevel::DriverLog, {}},
      {{"+DebugLog", "-toolbar"}, StartupDebugLevel::Toolbar, {}},
      {{"Main.C", "-TOOLBAR", "b.pjt"}, StartupDebugLevel::Toolbar, {"Main.C", "b.pjt"}},
      {{"+CLEAR_SETTINGS"}, StartupDebugLevel::None, {"+CLEAR_SETTINGS"}},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.debugLevel, c.level) << c.args[0];
    EXPECT_EQ(line.files, c.files) << c.args[0];
  }
  EXPECT_TRUE(ParseCommandLine({"+force_new"}).forceNewInstance);
  EXPECT_TRUE(ParseCommandLine({"x", "+clear_settings"}).clearSettings);
}

// Characters after the second are ignored, so 423 reads as 42. Text that is no number gives 0, and
// the argument is still consumed instead of being opened as a file.
TEST(CommandLine, PrintLinesTakesTwoCharacters) {
  EXPECT_EQ(ParseCommandLine({"PRINTLINES=42"}).printLines, 42);
  EXPECT_EQ(ParseCommandLine({"printlines=423"}).printLines, 42);
  EXPECT_EQ(ParseCommandLine({"PRINTLINES=7"}).printLines, 7);
  const CommandLine junk = ParseCommandLine({"PRINTLINES=ab"});
  EXPECT_EQ(junk.printLines, 0);
  EXPECT_TRUE(junk.files.empty());
}

TEST(CommandLine, ProjectsOpenFirst) {
  // Both groups keep their typed order, and the extension is matched in any case.
  EXPECT_EQ(ProjectsFirst({"a.c", "p.PJT", "b.h", "q.pjt"}),
            (std::vector<std::string>{"p.PJT", "q.pjt", "a.c", "b.h"}));
}

// Relative file names take the start folder; switches (any case, the
// settings reset too) and absolute names stay as typed.
TEST(CommandLine, RelativeFilesAreAnchoredInTheStartFolder) {
  EXPECT_EQ(AnchorFileArguments({"work/a.c", "+debug", "/abs/b.c", "+Clear_Settings", "PRINTLINES=42", "p.pjt"},
                                "/start"),
            (std::vector<std::string>{"/start/work/a.c", "+debug", "/abs/b.c", "+Clear_Settings", "PRINTLINES=42",
                                      "/start/p.pjt"}));
}

TEST(StartupTrace, WritesCheckpointsAtLevelOneAndNeverThroughALink) {
  testsupport::TempDir dir;
  StartupTrace trace;
  trace.SetLevel(StartupDebugLevel::Trace, dir / "teskdbg.txt");
  trace.Checkpoint("A");
  trace.Checkpoint("B");
  // The trace object is still alive here, so checkpoints must reach the disk as they are made, not
  // when it is destroyed.
  EXPECT_EQ(testsupport::ReadFile(dir / "teskdbg.txt"), "TESK debug file\nA\nB\n");

  const std::string victim = dir.Write("victim.txt", "keep");
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "link.txt").c_str()), 0);
  StartupTrace linked;
  linked.SetLevel(StartupDebugLevel::Trace, dir / "link.txt");
  linked.Checkpoint("A");
  EXPECT_EQ(testsupport::ReadFile(victim), "keep");

  StartupTrace quiet;
  quiet.SetLevel(StartupDebugLevel::DriverLog, dir / "quiet.txt");
  quiet.Checkpoint("A");
  EXPECT_TRUE(testsupport::ReadFile(dir / "quiet.txt").empty());
}

namespace {
// Builds a 48-byte block with the kind in byte 8 and the last run as an 8-byte double in bytes 40
// to 47, which ends exactly at the block's end.
std::string ScheduleBlock(int kind, double lastRun) {
  std::string bytes(48, '\0');
  bytes[8] = char(kind);
  std::memcpy(bytes.data() + 40, &lastRun, sizeof lastRun);
  return EncodeHexText(bytes);
}
}  // namespace

TEST(UpdateSchedule, KindsAndDistances) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  UpdateSchedule none = ReadDownloadOptions(ini);
  EXPECT_EQ(none.kind, 1);
  EXPECT_TRUE(UpdateDue(none, 46000));  // weekly, never run: due at the first start

  struct Case {
    int kind;
    double days;
    bool due;
  };
  // Kinds 0, 1 and 2 fall due after 1, 7 and 30 days, kind 4 at once, kinds 3 and 9 not at all.
  // The last row has a last run 8 days ahead of now; the distance counts without its sign, so 8
  // reaches 7.
  const Case cases[] = {{0, 0.5, false}, {0, 1, true},    {1, 6.9, false}, {1, 7, true}, {2, 29, false},
                        {2, 30, true},   {3, 9999, false}, {4, 0, true},   {9, 100, false}, {1, -8, true}};
  for (const Case& c : cases) {
    ini.WriteString("VIX-DOWNLOAD-OPTIONS", "AUTO-RUN-SETTINGS", ScheduleBlock(c.kind, 45000));
    const UpdateSchedule s = ReadDownloadOptions(ini);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(UpdateDue(s, 45000 + c.days), c.due) << c.kind << " " << c.days;
  }
  // A missing key means weekly, but a value that is not hex or is too short means kind 3, which
  // does not fall due.
  for (const char* bad : {"zz", "00", "0102"}) {
    ini.WriteString("VIX-DOWNLOAD-OPTIONS", "AUTO-RUN-SETTINGS", bad);
    EXPECT_EQ(ReadDownloadOptions(ini).kind, 3) << bad;
  }
}

TEST(HexText, RoundTripAndJunk) {
  std::string bytes;
  // The explicit length is needed because the leading zero byte would otherwise end the string.
  EXPECT_TRUE(DecodeHexText(EncodeHexText(std::string("\x00\xff\x12", 3)), bytes));
  EXPECT_EQ(bytes, std::string("\x00\xff\x12", 3));
  EXPECT_EQ(EncodeHexText("\xab"), "AB");
  for (const char* junk : {"A", "GG", "12 3"}) {
    EXPECT_FALSE(DecodeHexText(junk, bytes)) << junk;
    // A failed decode also clears the output, which still held the three bytes from above.
    EXPECT_TRUE(bytes.empty());
  }
}
