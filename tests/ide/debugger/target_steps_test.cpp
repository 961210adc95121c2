// The session's target steps on the fake driver: every recovery of a failed
// connection, target detection, the firmware check, the erase and program
// modes, the fast-mode voltage warning, the part check and the verification
// report of a download, the reset by family, and loading the symbols.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "bad_database.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "target_fixture.h"

namespace {

using dbg::TDbgSessionState;
using dbg::TTargetSteps;

// Button numbers for the questions the session asks. Tests queue them in the order in which the
// questions come up, so {kNo, kYes} declines the first question and accepts the second, and an
// empty list queues no answer at all.
constexpr int kYes = 3, kNo = 2;

// Gives the tests their own suite name on the shared fixture. GoogleTest builds a new fixture for
// each test, so session, steps, stub windows and script are never carried from one test to the
// next; rows inside one test do share them and have to reset what they use.
class TargetSteps : public dbgtest::TargetTest {};

// Each row makes the driver refuse the connection with one error text, answers the questions that
// follow and compares the outcome of a whole Enable. The text selects the recovery: switching the
// debugger, restarting on the same one, offering another unit, or plain reporting. The number of
// establish calls tells a restart (2) from a single attempt (1).
TEST_F(TargetSteps, ConnectFailuresAskAndEndAsTheDriversTextSays) {
  // The questions as the dialog log records them, caption first. The log is compared as a whole,
  // so wording and spacing have to match to the letter.
  const std::string serial = "ICD Warning: The current debugger type is serial.Would you like to switch to USB";
  const std::string reload =
      "ICD Warning: Make sure ICD or Brevan control program is not running. Close the program if running. Would you "
      "like to reset and reload";
  const std::string other = "ICD Warning: Would you like to connect to a another icd unit for debugging a another target";
  struct Row {
    const char* debugger;
    std::string err;
    std::vector<int> answers;
    bool connect;  // the user picks a unit that answers
    std::vector<std::string> asked, windows;
    TDbgSessionState end;
    const char* debuggerAfter;
    // Attempts and downloads are totals over both driver libraries, since a row may change library
    // halfway.
    size_t establishes, downloads;
  } rows[] = {
      {"RAZ-Azerid", TTargetSteps::kNoSerialResponse, {kNo}, false,
       {serial, std::string("error: ") + TTargetSteps::kNoSerialResponse}, {}, dbg::dsNoCommunication, "RAZ-Azerid", 1, 0},
      {"RAZ-Azerid", TTargetSteps::kNoSerialResponse, {kYes}, false, {serial}, {}, dbg::dsHalted, "VOZ-UZA", 2, 1},
      {"VOZ-UZA", TTargetSteps::kNoSerialResponse, {}, false, {}, {}, dbg::dsHalted, "VOZ-UZA", 1, 1},
      {"VOZ-UZA", TTargetSteps::kDeviceNotFound, {}, false, {std::string("error: ") + TTargetSteps::kDeviceNotFound},
       {}, dbg::dsNoCommunication, "VOZ-UZA", 1, 0},
      {"VOZ-UZA", TTargetSteps::kInvalidHandle, {kNo, kNo}, false,
       {reload, other, std::string("error: ") + TTargetSteps::kInvalidHandle}, {}, dbg::dsNoCommunication, "VOZ-UZA",
       1, 0},
      // Yes restarts on the same driver, whose unit is still busy.
      {"VOZ-UZA", TTargetSteps::kInvalidHandle, {kYes, kNo, kNo}, false,
       {reload, reload, other, std::string("error: ") + TTargetSteps::kInvalidHandle}, {}, dbg::dsNoCommunication,
       "VOZ-UZA", 2, 0},
      {"VOZ-UZA", TTargetSteps::kInvalidHandle, {kNo, kYes}, false,
       {reload, other, std::string("error: ") + TTargetSteps::kInvalidHandle}, {"Start Connection"},
       dbg::dsNoCommunication, "VOZ-UZA", 1, 0},
      {"VOZ-UZA", TTargetSteps::kInvalidHandle, {kNo, kYes}, true, {reload, other}, {"Start Connection"},
       dbg::dsHalted, "VOZ-UZA", 2, 1},
      {"VOZ-UZA", "Bad response from ICD", {}, true, {}, {"Start Connection"}, dbg::dsHalted, "VOZ-UZA", 2, 1},
      {"VOZ-UZA", "No response from unit (3)", {}, false, {"error: No response from unit (3)"}, {"Start Connection"},
       dbg::dsNoCommunication, "VOZ-UZA", 1, 0},
      {"RAZ-Azerid", "Bad response from ICD", {}, false, {}, {}, dbg::dsHalted, "RAZ-Azerid", 1, 1},
      {"VOZ-UZA", "Port busy", {}, false, {"error: Port busy"}, {}, dbg::dsNoCommunication, "VOZ-UZA", 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err + " on " + row.debugger);
    // The refusal is scripted for this one library only. When the user agrees to switch from
    // RAZ-Azerid to VOZ-UZA, the second attempt reaches a driver without a refusal, and so that
    // row can end halted.
    const std::string library = std::string(row.debugger) == "VOZ-UZA" ? "vixmirelo" : "vixicd";
    // The good unit follows the refusal and answers the later calls. A refusal does not have to
    // end the session: kNoSerialResponse on VOZ-UZA and "Bad response from ICD" on RAZ-Azerid are
    // expected to reach dsHalted after one attempt, without a question.
    script.Set("[" + library + ":DBG_ESTABLISH_COMMUNICATION1]\nresult = 0\nerr = " + row.err + "\n" +
               dbgtest::kGoodUnit);
    script.ClearLog();
    SelectDebugger(row.debugger);
    // The questions are answered inside EnableDebugger, so the answers have to be queued before it
    // is called.
    for (int answer : row.answers) dialogs.Button(answer);
    windows.connect = row.connect;
    windows.log.clear();
    dialogs.log.clear();
    // Picking a unit replaces the script and with it the refusal, so the restarted connection
    // succeeds. This has to happen inside the Start Connection window, between the two attempts;
    // set any earlier, the first attempt would not fail.
    if (row.connect) windows.onConnect = [this] { script.Set(dbgtest::kGoodUnit); };
    session->EnableDebugger();
    EXPECT_EQ(dialogs.log, row.asked);
    EXPECT_EQ(windows.log, row.windows);
    EXPECT_EQ(int(session->SessionState()), int(row.end));
    EXPECT_EQ(configure->GetDebuggerName(), row.debuggerAfter);
    // For the row that switches, one attempt is logged by vixicd and one by vixmirelo, and only
    // the sum gives the expected 2.
    EXPECT_EQ(script.Calls("vixmirelo DBG_ESTABLISH_COMMUNICATION1").size() +
                  script.Calls("vixicd DBG_ESTABLISH_COMMUNICATION1").size(),
              row.establishes);
    EXPECT_EQ(script.Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").size() +
                  script.Calls("vixicd DBG_DOWNLOAD_TO_TARGET").size(),
              row.downloads)
        << "a restarted connect ends: one download at most";
    // An answer left over here would go to the next row's first question, and would also mean that
    // an expected question was not asked.
    EXPECT_TRUE(dialogs.AllUsed());
    windows.onConnect = nullptr;
    // The next row selects its debugger anew and needs the current one switched off, whatever
    // state this row ended in.
    session->StopDebugger(true, nullptr);
  }
}

// Here the connection itself succeeds and the trouble starts when the target is named. Declining
// the diagnostics reports the driver's text, with the supported families added when the driver
// gives them (families = 6 is shown as PIC16 PIC18); accepting opens the diagnostics and reports
// nothing more. A part named "Unknown" is reported as kNoFirmware without a question.
TEST_F(TargetSteps, DetectionAndFirmwareFailuresEndWithoutCommunication) {
  struct Row {
    std::string script;
    std::vector<int> answers;
    std::vector<std::string> asked, windows;
  } rows[] = {
      {"[DBG_GET_TARGET_NAME]\nresult = 0\nerr = Could not detect target chip\n[DBG_GET_SUPPORTED_TARGETS]\nfamilies = 6\n",
       {kNo},
       {"ICD Warning: Target could not be detected. Would you like to run the hardware diagnostics",
        "error: Could not detect target chip\nThe current ICD firmware supports the following targets:\nPIC16 PIC18 "},
       {}},
      {"[DBG_GET_TARGET_NAME]\nresult = 0\nerr = Could not detect target chip\n",
       {kYes},
       {"ICD Warning: Target could not be detected. Would you like to run the hardware diagnostics"},
       {"VIX ICD Diagnostics"}},
      {dbgtest::Unit("Unknown"), {}, {std::string("error: ") + TTargetSteps::kNoFirmware}, {}},
  };
  // A program for a part with a device id (a part without one is named to
  // the driver when it cannot be detected).
  dir.Write("p.hex", std::regex_replace(testsupport::ReadFile(Base() + ".hex"), std::regex(";PIC12F508"), ";PIC16F877A"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    // The row's text goes in front of the good unit, which brings a DBG_GET_TARGET_NAME section of
    // its own; the row counts on the section it put first.
    script.Set(row.script + dbgtest::kGoodUnit);
    for (int answer : row.answers) dialogs.Button(answer);
    dialogs.log.clear();
    windows.log.clear();
    session->EnableDebugger();
    EXPECT_EQ(dialogs.log, row.asked);
    EXPECT_EQ(windows.log, row.windows);
    // The end state does not depend on the answer: opening the diagnostics leaves the session
    // without communication just as declining does.
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNoCommunication));
    session->StopDebugger(true, nullptr);
  }
}

// A damaged device database ends Enable with its one message, before the
// driver is asked to connect; a usable one connects.
TEST_F(TargetSteps, ADamagedDatabaseEndsEnableWithItsMessage) {
  // A path of its own keeps the damaged files away from the database that SetUp selected. The path
  // is set once, and each case then puts a different file in its place.
  const std::string database = dir / "damaged/devices4.dat";
  std::filesystem::create_directories(dir / "damaged");
  kx::SetDeviceFile(database);
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    // A database that is not there is not a damaged one, so this state is left out here.
    if (c.state == testsupport::DatabaseState::Missing) continue;
    SCOPED_TRACE(c.name);
    testsupport::PlaceDatabase(c.state, database);
    dialogs.log.clear();
    script.ClearLog();
    session->EnableDebugger();
    // A problem text with no characters marks a database that can be used, and then Enable has to
    // run through to dsHalted.
    if (*c.problem) {
      // Fatal, because the next line indexes the log and needs exactly this one entry.
      ASSERT_EQ(dialogs.log.size(), 1u);
      // Calling rfind with position 0 lets it match at the very start only, which makes this a
      // prefix test: whatever follows the problem text is free to vary.
      EXPECT_EQ(dialogs.log[0].rfind("error: The device database \"" + database + "\" " + c.problem, 0), 0u)
          << dialogs.log[0];
      EXPECT_TRUE(Calls("DBG_ESTABLISH").empty());
      EXPECT_NE(int(session->SessionState()), int(dbg::dsHalted));
    } else {
      EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    }
    session->StopDebugger(true, nullptr);
  }
}

// Two sessions in one test. The first finds old firmware, reports it and still goes on to
// dsHalted. The second runs on the Simulator library, where the part is not detected but passed to
// the driver from the program.
TEST_F(TargetSteps, OldFirmwareIsNamedAndTheSimulatorIsForcedToTheProgramsPart) {
  int asked = 0;
  // Takes the place of the update check and always answers that a newer version exists, which is
  // what brings up the message. It counts its calls, so a check that is made twice, or not at all,
  // is noticed.
  dbg::Firmware().UpdateAvailable = [&](uint8_t kind, uint16_t type, const std::string& version) {
    ++asked;
    EXPECT_EQ(kind, 0x60) << "the top three bits of the revision";
    EXPECT_EQ(type, 0xFFFF);
    EXPECT_EQ(version, "1.50");
    return true;
  };
  // 0x7B is 0111 1011 in binary; its top three bits alone give 0110 0000, the 0x60 that the hook
  // expects as kind. The version it expects, 1.50, is the firmware text without the leading "VIX
  // ".
  script.Set(dbgtest::Unit("VIX 1.50") + "[DBG_READ_REVISION]\nrevision = 0x7B\n");
  session->EnableDebugger();
  // The hook lives in an object outside the fixture and refers to a local variable of this test,
  // so it has to be gone before the test returns. The second session then runs without it.
  dbg::Firmware() = {};
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialogs.log.front(), "error: The ICD unit has an old version of the firmware. Use \"Run ICD Program\" in "
                                 "the Configure tab to update.");
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << "the start goes on";
  session->StopDebugger(true, nullptr);

  // SetUp installs only the two ICD libraries. The Simulator has to be in place before the driver
  // list is read again, and the list has to be read before the debugger is chosen by name.
  testsupport::InstallFakeDriver(dll, "Simulator");
  dialogs.log.clear();
  script.Set("[DBG_GET_TARGET_NAME]\nname = PIC12F508\n");
  script.ClearLog();
  configure->ListDriverLibraries();
  SelectDebugger("Simulator");
  session->EnableDebugger();
  EXPECT_EQ(script.Calls("Simulator DBG_FORCE_CHIP"), std::vector<std::string>{"Simulator DBG_FORCE_CHIP \"PIC12F508\""});
  EXPECT_TRUE(script.Calls("Simulator DBG_GET_TARGET_NAME").size() == 1) << "only the reset asks";
  EXPECT_EQ(session->detectedTargetName, "PIC12F508");
  EXPECT_EQ(dialogs.log, std::vector<std::string>{});
}

// Each expected call is a pair of numbers. The first follows the erase mode (deNoErase 2,
// deLimitedErase 1, otherwise 0), the second the program mode (pmProgramOnly 0, otherwise 1), and
// letter case does not matter. After a refusal, a pair that began with 2 becomes 0 0; the other
// pairs keep the first number and swap the second, as 1 1 becomes 1 0 and 0 0 becomes 0 1.
TEST_F(TargetSteps, EraseAndProgramModesAndTheirOneRetry) {
  BindOnly();
  struct Row {
    const char *erase, *program;
    std::vector<std::string> calls;
  } rows[] = {
      {"deNoErase", "pmProgramOnly", {"2 0", "0 0"}},
      {"DENOERASE", "pmEraseProgram", {"2 1", "0 0"}},
      {"deLimitedErase", "pmEraseProgram", {"1 1", "1 0"}},
      {"deAlwaysErase", "pmProgramOnly", {"0 0", "0 1"}},
      {"anything", "anything", {"0 1", "0 0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.erase) + " " + row.program);
    // The step reads the modes from the settings file each time it runs, so writing them just
    // before the call is enough.
    plat::IniFile settings(Settings());
    settings.WriteString("EraseSettings", "EraseMode", row.erase);
    settings.WriteString("ProgramSettings", "ProgramMode", row.program);
    // Refuses every pair, the second one too. Exactly two logged calls therefore show that the
    // step gives up after one retry instead of looping.
    script.Set("[DBG_SET_ERASE_MODE]\nresult = 0\nerr = This program mode is not supported for this chip\n");
    script.ClearLog();
    steps->ApplyEraseAndProgramMode();
    std::vector<std::string> expected;
    for (const std::string& call : row.calls) expected.push_back("vixmirelo DBG_SET_ERASE_MODE " + call);
    EXPECT_EQ(Calls("DBG_SET_ERASE_MODE"), expected);
  }
  // With nothing scripted the driver accepts the call. The settings are still those of the last
  // row, so only the refusal has changed.
  script.Set("");
  script.ClearLog();
  steps->ApplyEraseAndProgramMode();
  EXPECT_EQ(Calls("DBG_SET_ERASE_MODE").size(), 1u) << "an accepted pair is not tried again";
  EXPECT_TRUE(dialogs.log.empty()) << "a refusal is not reported";
}

// The check returns true when programming may go on. It returns false when the user stops at the
// warning or when the voltage cannot be read, and outside fast mode it returns true without asking
// the driver.
TEST_F(TargetSteps, FastModeWarnsBelowFourVoltsWithTwoDecimals) {
  BindOnly();
  plat::IniFile(Settings()).WriteString("ProgramSettings", "ProgramMode", "pmProgramOnly");
  // The setting alone is not enough: the mode is applied after each change, here and further down,
  // before the voltage check is expected to follow it.
  steps->ApplyEraseAndProgramMode();
  // Exactly 4.0 volts is the boundary and must not warn; only a value below it does.
  script.Set("[DBG_READ_VDD]\nvolts = 4.0\n");
  EXPECT_TRUE(steps->CheckFastModeVoltage());
  EXPECT_TRUE(windows.log.empty());
  script.Set("[DBG_READ_VDD]\nvolts = 3.3\n");
  // 1 is the answer the real warning window gives when it is closed instead of continued, and it
  // has to stop the programming.
  windows.warningAnswer = 1;
  EXPECT_FALSE(steps->CheckFastModeVoltage());
  ASSERT_EQ(windows.log.size(), 1u);
  EXPECT_NE(windows.log[0].find("ICD Warning: **WARNING**\nThe current program mode is set to fast.\n"), std::string::npos);
  // The driver reports 3.3 and the text has to show 3.30, so the number is formatted and not
  // passed through.
  EXPECT_NE(windows.log[0].find("The current voltage level is: 3.30\n"), std::string::npos);
  // A failed read stops as well, but the driver's text goes to an ordinary error dialog because
  // there is no voltage to warn about.
  script.Set("[DBG_READ_VDD]\nresult = 0\nerr = No target power\n");
  EXPECT_FALSE(steps->CheckFastModeVoltage());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: No target power"});
  plat::IniFile(Settings()).WriteString("ProgramSettings", "ProgramMode", "pmEraseProgram");
  steps->ApplyEraseAndProgramMode();
  // The earlier reads are still in the log and would hide the result of the next check.
  script.ClearLog();
  EXPECT_TRUE(steps->CheckFastModeVoltage());
  EXPECT_TRUE(Calls("DBG_READ_VDD").empty()) << "normal mode reads no voltage";
}

// The part is compared before the download and the verification is fetched after it. Declining the
// mismatch therefore leaves 0 downloads, while a failed verification has already made 1; both end
// in dsNotReady.
TEST_F(TargetSteps, DownloadChecksThePartAndShowsTheVerificationReport) {
  // The report as the window receives it, with real tabs and line breaks. The script has to stay
  // on one line and spells them as backslash sequences, which the fake driver turns back.
  const std::string report = "0010\t3FFF\t0C05\t\n\n\n";
  struct Row {
    std::string detected, verification;
    std::vector<int> answers;
    std::vector<std::string> asked, windows;
    TDbgSessionState end;
    size_t downloads;
  } rows[] = {
      {"PIC12F509", "", {kNo},
       {"ICD: The detected target name: PIC12F509 does not match the code's target: PIC12F508. Do you want to continue "
        "anyway?"},
       {}, dbg::dsNotReady, 0},
      {"PIC12F509", "", {kYes}, {"ICD: The detected target name: PIC12F509 does not match the code's target: "
                                 "PIC12F508. Do you want to continue anyway?"},
       {}, dbg::dsHalted, 1},
      {"PIC12F508", "[DBG_GET_VERIFICATION_RESULTS]\nreport = " + std::string("0010\\t3FFF\\t0C05\\t\\n\\n\\n\n"),
       {}, {}, {"Verification Results " + report}, dbg::dsNotReady, 1},
      {"PIC12F508", "[DBG_GET_VERIFICATION_RESULTS]\nresult = 0\n", {},
       {std::string("error: ") + TTargetSteps::kVerificationErrors}, {}, dbg::dsNotReady, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detected + " " + row.verification);
    script.Set(row.verification + dbgtest::Unit("VIX 2.50", row.detected));
    script.ClearLog();
    for (int answer : row.answers) dialogs.Button(answer);
    dialogs.log.clear();
    windows.log.clear();
    session->EnableDebugger();
    EXPECT_EQ(dialogs.log, row.asked);
    EXPECT_EQ(windows.log, row.windows);
    EXPECT_EQ(int(session->SessionState()), int(row.end));
    const std::vector<std::string> downloads = Calls("DBG_DOWNLOAD_TO_TARGET");
    // Fatal, since the call itself is examined next. The row that was declined has none, which is
    // why the access below is guarded.
    ASSERT_EQ(downloads.size(), row.downloads);
    if (!downloads.empty()) {
      EXPECT_EQ(downloads[0], "vixmirelo DBG_DOWNLOAD_TO_TARGET \"" + Base() + ".hex\" 1");
    }
    session->StopDebugger(true, nullptr);
  }
}

// Below 100 percent the pane shows the number and drops the text passed along; at 100 it shows the
// text instead.
TEST_F(TargetSteps, DownloadProgressInTheThirdPane) {
  BindOnly();
  session->SetSessionState(dbg::dsHalted);
  // Reset after the state change, so that the count covers the two progress calls alone: one
  // display change for each.
  view.displayChanges = 0;
  steps->ShowDownloadProgress(42, "ignored");
  EXPECT_EQ(session->Display().pane[2], "Loading 42%");
  steps->ShowDownloadProgress(100, "Verifying");
  EXPECT_EQ(session->Display().pane[2], "Verifying");
  EXPECT_EQ(view.displayChanges, 2);
}

// The program counter after a reset depends on the family: 1 for the 14-bit parts and 0 for the
// others listed. On a PIC18 the reset also looks at the register at 4092 (0xFFC), the stack
// pointer. 0xE0 is not zero as a whole yet leads to a step and 0xE1 does not, so the upper bits
// are left out of the test.
TEST_F(TargetSteps, ResetByFamily) {
  BindOnly();
  struct Row {
    uint8_t family;
    std::string script;
    int32_t pc;
    size_t steps;
  } rows[] = {
      {kx::kFamily12Bit, "", 0, 0},
      {kx::kFamily14Bit, "", 1, 0},
      {kx::kFamilyPic18, "[DBG_READ_RAM 4092]\ndata = E0\n", 0, 1},
      {kx::kFamilyPic18, "[DBG_READ_RAM 4092]\ndata = E1\n", 0, 0},
      {kx::kFamilyPic24, "", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.family));
    // A clock of 20 differs from the fixture's usual 4.0, so the value expected below can only
    // have come from this script.
    script.Set(row.script + dbgtest::Unit("VIX 2.50", "PIC12F508", "20"));
    script.ClearLog();
    // BindOnly loads no program, so the family is set by hand; the part name in the script plays
    // no role in choosing it.
    session->family = row.family;
    // Neither this value nor the one for w is expected by any row, so a reset that left the
    // registers alone would be caught.
    session->pc = 0x123;
    session->w = 0x45;
    session->SetSessionState(dbg::dsHalted);
    steps->ResetTarget(false);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
    EXPECT_EQ(session->pc, row.pc);
    EXPECT_EQ(session->w, 0);
    EXPECT_EQ(session->pcBeforeRun, row.pc);
    EXPECT_EQ(session->clockMhz, 20.0);
    EXPECT_EQ(Calls("DBG_STEP2").size(), row.steps) << "a stack pointer with low bits 0 steps once";
  }
}

// One particular driver text means that the target did not run. It is replaced by advice: the
// clock review, or first a question about the special header when the part needs one. Any other
// text is shown as it comes.
TEST_F(TargetSteps, ResetThatDoesNotStartTheTargetExplainsTheClockOrTheHeader) {
  BindOnly();
  const std::string header =
      "ICD: The code's target: PIC12F508 needs a special ICD header that support debugging.Are you connected to the "
      "special ICD header?";
  struct Row {
    uint8_t needsHeader;
    std::vector<int> answers;
    std::vector<std::string> asked, windows;
  } rows[] = {
      {0, {}, {}, {"Clock and Connection Review"}},
      {1, {kYes}, {header}, {"Clock and Connection Review"}},
      {1,
       {kNo},
       {header, "ICD: The regular chip doesnot support debugging. Please contact Microchip about the special ICD header "
                "that support debugging."},
       {}},
  };
  // The question quotes this name, and BindOnly has not loaded a program that would supply it.
  session->codeTargetName = "PIC12F508";
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.needsHeader));
    script.Set("[DBG_RESET]\nresult = 0\nerr = Target did not start. Check the target oscillator and MCLR.\n");
    // The reset takes the need for a header from byte 137 of the chip record: 0 skips the
    // question, 1 asks it.
    session->chipRecord.SetU8(137, row.needsHeader);
    for (int answer : row.answers) dialogs.Button(answer);
    dialogs.log.clear();
    windows.log.clear();
    // The row before ended in dsNotReady, so the halted state has to be put back for each reset.
    session->SetSessionState(dbg::dsHalted);
    steps->ResetTarget(false);
    EXPECT_EQ(dialogs.log, row.asked) << "the driver's text is not reported";
    EXPECT_EQ(windows.log, row.windows);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  }
  // The chip record still says that a header is needed, yet no question may come: the driver's
  // text decides whether advice is given.
  script.Set("[DBG_RESET]\nresult = 0\nerr = Communication failed\n");
  dialogs.log.clear();
  session->SetSessionState(dbg::dsHalted);
  steps->ResetTarget(false);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Communication failed"});
}

// Each failure has to give exactly one message and leave the session in dsNotReady. The COFF and
// COD rows fail for want of their file; format 1 is refused for the format itself and needs no
// file removed.
TEST_F(TargetSteps, SymbolsOfEachFormatAndTheirFailures) {
  BindOnly();
  struct Row {
    int format;
    std::string file;  // removed first
    std::string message;
  } rows[] = {
      {4, "p.cof",
       "error: Error loading the COF file (Watch Error #0x00000200) " + Base() + ".cof: No such file or directory"},
      {3, "p.cod", "error: Can not read .COD file."},
      {1, "", "error: Only Expanded COD or COFF formats are supported by the debugger."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    // std::filesystem::remove does not fail when the file is not there, so a row may name a file
    // that was never written.
    if (!row.file.empty()) std::filesystem::remove(dir / row.file);
    view.debugFormat = row.format;
    dialogs.log.clear();
    session->SetSessionState(dbg::dsHalted);
    steps->LoadDebugSymbols();
    EXPECT_EQ(dialogs.log, std::vector<std::string>{row.message});
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  }
  // The debug file of another toolchain loads, but its symbols are not ours
  // to read: the message says so.
  dir.Write("p.asm", "  list p=12f508\n  org 0\nstart:\n  goto start\n  end\n");
  // gpasm runs in the project folder and leaves its debug file under the project's name, where the
  // COD row has just removed the suite's own. Its output is captured so that a failed run can be
  // explained.
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gpasm", "-p", "12f508", "p.asm"}, dir / "gpasm.out"), 0)
      << testsupport::ReadFile(dir / "gpasm.out");
  // The last row left format 1 behind, which would be refused before any file is opened.
  view.debugFormat = 3;
  dialogs.log.clear();
  session->SetSessionState(dbg::dsHalted);
  steps->LoadDebugSymbols();
  EXPECT_EQ(dialogs.log,
            std::vector<std::string>{"error: Can not read .COD file: it was not written by this suite's compiler."});
}

// Each format of the same program: the session reaches dsHalted, the code's
// target comes from the file, and the source files are the watch library's.
TEST_F(TargetSteps, EnableReachesHaltedWithTheWatchLibrarysSourceFiles) {
  for (int format : {3, 4}) {
    SCOPED_TRACE(format);
    // Writes the debug file and also sets the project's format, so it has to come before Enable.
    Compile(format);
    session->EnableDebugger();
    // Fatal, because the checks below read what only a completed start has filled in.
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(session->Display().pane[2], "Ready MCU at 4.00 MHz");
    EXPECT_EQ(session->codeTargetName, "PIC12F508");
    EXPECT_EQ(session->family, kx::kFamily12Bit);
    // The last address, not the size: 0x00 to 0x1F makes 32 registers.
    EXPECT_EQ(session->Ram().LastAddress(), 0x1F) << "the 12F508's data memory";
    std::vector<std::string> names;
    // The watch library gives no count beforehand; the names are asked for by index until a call
    // returns something other than 1.
    for (uint32_t i = 0;; ++i) {
      char name[256] = {};
      if (session->GetWatchProxy()->VIXWATCH_GET_FILENAME(i, name) != 1) break;
      // A name the compiler wrote relative is relative to the project folder.
      names.push_back(plat::FullPath(name[0] == '/' ? name : dir / name));
    }
    EXPECT_EQ(names.size(), 2u) << "the program and its device header";
    // Compares order as well as content, because the session refers to a source file by its index
    // in this list.
    EXPECT_EQ(session->sourceFiles, names);
    for (const std::string& file : session->sourceFiles) EXPECT_TRUE(plat::FileExists(file)) << file;
    EXPECT_EQ(session->FindSourceFileIndex(Base() + ".c"), 0);
    EXPECT_EQ(plat::IniFile(Settings()).ReadString("Target.Information", "Device.Name", ""), "PIC12F508");
    session->StopDebugger(true, nullptr);
  }
}

// The program files are read before the driver is asked to connect. A bad file therefore ends in
// dsNotReady, not in dsNoCommunication, and no establish call is made. The COF messages are given
// only up to the bracket, since the reason after it differs between the two rows.
TEST_F(TargetSteps, ProgramFilesThatCannotBeRead) {
  struct Row {
    int format;
    std::string file, contents, message;
  } rows[] = {
      {3, "p.hex", "", "error: Error loading the HEX file: \"" + Base() + ".hex\""},
      {4, "p.cof", "too short", "error: Error loading the COF file: \"" + Base() + ".cof\" ("},
      {4, "p.cof", std::string("\x12\x34") + std::string(40, '\0'), "error: Error loading the COF file: \"" + Base() + ".cof\" ("},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file + " " + row.contents);
    // Builds all files again, so that a row damages only its own file and does not inherit the
    // damage of the row before.
    Compile(row.format);
    // A row without contents stands for a file that is missing; otherwise the file is overwritten
    // with the row's bytes.
    if (row.contents.empty()) std::filesystem::remove(dir / row.file);
    else dir.Write(row.file, row.contents);
    dialogs.log.clear();
    session->EnableDebugger();
    ASSERT_FALSE(dialogs.log.empty());
    // Looks at the last message only, and only as far as the row's text reaches.
    EXPECT_EQ(dialogs.log.back().substr(0, row.message.size()), row.message);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
    // The call log is not cleared between rows, so this holds for all rows run so far.
    EXPECT_TRUE(script.Calls("vixmirelo DBG_ESTABLISH_COMMUNICATION1").empty());
    session->StopDebugger(true, nullptr);
  }
}

}  // namespace
