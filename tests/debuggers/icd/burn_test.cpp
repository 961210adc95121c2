// The ID-code prompt, the burn log, the voltage warning and the recent-file
// list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "burncode.h"
#include "icd_fixture.h"
#include "mrulist.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "targetstate.h"

namespace {

// The fixture adds nothing of its own. The tests script the windows through `windows` and the
// message boxes through `dialogs`, then compare the two logs with the exact texts expected.
class Burn : public icdtest::IcdFixture {};

// An entry that is not an integer brings a message box whose answer decides between another try
// and EBurnCodeNotValid. The empty first entry is refused and "12" is then returned, yet the
// window log holds a single line for both.
TEST_F(Burn, ANumbersOnlyPromptWantsAnIntegerAndCancelThereAborts) {
  windows.burnEntries = {"", "12"};
  dialogs.Button(0);  // OK: enter another
  EXPECT_EQ(icd::PromptBurnCode("Serial number", "7", true), "12");
  EXPECT_EQ(windows.log, std::vector<std::string>{"burn code: Serial number [7]"});
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Invalid number: Please enter a decimal number"});

  windows.burnEntries = {"twelve"};
  dialogs.Button(1);  // Cancel
  try {
    icd::PromptBurnCode("Serial number", "", true);
    ADD_FAILURE() << "no abort";
  } catch (const icd::EBurnCodeNotValid& e) {
    EXPECT_STREQ(e.what(), "User abort");
  }
  // No scripted entry stands for a closed window, which throws just as Cancel does but without a
  // message first.
  windows.burnEntries = {};
  EXPECT_THROW(icd::PromptBurnCode("Serial number", "", true), icd::EBurnCodeNotValid) << "the window closed";

  windows.burnEntries = {""};
  EXPECT_EQ(icd::PromptBurnCode("Name of the unit", "BENCH-1", false), "") << "free text takes anything";
  // A numbers-only prompt takes "$1F" as an integer, because a leading $ marks hexadecimal. The
  // text comes back as typed, not converted to 31.
  windows.burnEntries = {"$1F"};
  EXPECT_EQ(icd::PromptBurnCode("Serial number", "", true), "$1F");
  // The two messages come from "" and "twelve". The closed window, the free text and "$1F" added
  // none.
  EXPECT_EQ(dialogs.log.size(), 2u);
}

TEST_F(Burn, TheLogGetsALinePerBurnAndSaysWhenItCannotBeWritten) {
  plat::FakeClock clock;
  // The value counts days from 30 December 1899, so 45000 is 15 March 2023 and .5 is noon. The
  // 61000 ms added later give 12:01:01 in the second line.
  clock.SetDateTime(45000.5);
  plat::ScopedClock scoped(&clock);
  icd::TBurnLog& log = icd::TBurnLog::Instance();
  log.SetFileName(dir / "serials.log");
  std::string error;
  EXPECT_TRUE(log.Add("101", "/home/user/blink.hex", error));
  clock.Advance(61000);
  EXPECT_TRUE(log.Add("102", "/home/user/blink.hex", error));
  const std::string lines = "15-Mar-2023 12:00:00\t/home/user/blink.hex\tID value: 101\r\n"
                            "15-Mar-2023 12:01:01\t/home/user/blink.hex\tID value: 102\r\n";
  EXPECT_EQ(testsupport::ReadFile(dir / "serials.log"), lines);

  // The first path lies in a folder that does not exist, the second is itself a folder. Add must
  // fail on both and must not create the missing folder.
  for (std::string unwritable : {dir / "missing/serials.log", dir.MakeDir("folder.log")}) {
    log.SetFileName(unwritable);
    error.clear();
    EXPECT_FALSE(log.Add("103", "/home/user/blink.hex", error));
    // Searching backwards from position 0 makes this a test of the prefix, since the system's
    // reason after the colon differs between the two paths.
    EXPECT_EQ(error.rfind("Cannot write " + unwritable + ": ", 0), 0u) << error;
  }
  EXPECT_FALSE(plat::PathExists(dir / "missing"));
  log.SetFileName(dir / "serials.log");
  // Only the write step fails here; 0 lets the other steps go on. The hook outlives this
  // statement, so it is taken out again right after the call.
  plat::SetFileFaultHook([](plat::FileStep step) { return step == plat::FileStep::Write ? ENOSPC : 0; });
  EXPECT_FALSE(log.Add("104", "/home/user/blink.hex", error));
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(error, "Cannot write " + (dir / "serials.log") + ": No space left on device");
  // A failed write must leave the two earlier lines as they were, with no part of the third.
  EXPECT_EQ(testsupport::ReadFile(dir / "serials.log"), lines);
}

TEST_F(Burn, TheVoltageWarningAsksBeforeItIsDisabled) {
  icd::TTargetState& state = icd::TTargetState::Instance();
  state.SetLowVoltageWarning(true);
  const std::string text = "The target runs at 3.3 V; this part needs 5 V to program. Continue?";
  windows.voltageDisable = true;
  dialogs.Button(2);  // No: the box is cleared again
  EXPECT_TRUE(icd::ShowVoltageWarning(text, "ICD Warning", state));
  // Answering No keeps the warning on, while the call still returns the answer to "Continue?".
  EXPECT_TRUE(state.LowVoltageWarning());
  EXPECT_EQ(dialogs.log.front(),
            "ICD Warning: This will disable this voltage warning message. To reenable, use the options menu in the "
            "advanced screen. Are you sure you want to disable voltage warnings?");
  windows.voltageYes = false;
  windows.voltageDisable = false;
  EXPECT_FALSE(icd::ShowVoltageWarning(text, "ICD Warning", state));
  windows.voltageYes = true;
  windows.voltageDisable = true;
  dialogs.Button(3);
  EXPECT_TRUE(icd::ShowVoltageWarning(text, "ICD Warning", state));
  EXPECT_FALSE(state.LowVoltageWarning());
  EXPECT_TRUE(icd::ShowVoltageWarning(text, "ICD Warning", state)) << "off: true at once";
  // Four calls opened three windows, because the last one returned before showing anything.
  EXPECT_EQ(windows.log.size(), 3u);
}

TEST(RecentFiles, AListedNameMovesToTheFrontAndTheSixthDropsTheOldest) {
  icd::TMRUList list;
  for (std::string name : {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex"}) list.Add("/w/" + name);
  // Names are compared without regard to case, and the new spelling replaces the old. The order is
  // now C.HEX, e, d, b, a, so adding f.hex pushes out a.hex and leaves b.hex last.
  list.Add("/W/C.HEX");
  ASSERT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.Item(0), "/W/C.HEX");
  EXPECT_EQ(list.Item(1), "/w/e.hex");
  list.Add("/w/f.hex");
  EXPECT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.Item(4), "/w/b.hex") << "a.hex, the oldest, dropped";

  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  // A leftover key shows that saving clears the section first, so entries of a longer, older list
  // cannot survive.
  ini.WriteString("ICDMRU", "Stale", "x");
  list.SaveToIni(ini, "ICDMRU");
  EXPECT_FALSE(ini.ValueExists("ICDMRU", "Stale"));
  icd::TMRUList read;
  // Loading replaces the list instead of adding to it, so this entry must be gone afterwards.
  read.Add("/kept.hex");
  read.LoadFromIni(plat::IniFile(dir / "tesk.ini"), "ICDMRU");
  ASSERT_EQ(read.Count(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(read.Item(i), list.Item(i));
  read.LoadFromIni(ini, "Nothing");
  EXPECT_EQ(read.Count(), 5u) << "no Count: unchanged";
}

}  // namespace
