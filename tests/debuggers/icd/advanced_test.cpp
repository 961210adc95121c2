// The advanced window's operations without the window: the hexadecimal
// rule and the fuse lines as tables, one word written on the fake driver,
// and the command line's reads of the target as icd processes on the
// simulated unit.
#include <gtest/gtest.h>

#include <filesystem>

#include "advancedctrl.h"
#include "advanced_fixture.h"
#include "driverbinding.h"
#include "run_tool.h"
#include "targetstate.h"

namespace {

namespace fs = std::filesystem;

TEST(AdvancedTexts, StrictHexNumbersAndFuseLines) {
  const std::pair<const char*, long> good[] = {{"3fff", 0x3FFF}, {" 0 ", 0}, {"FFFFFF", 0xFFFFFF}, {"2007", 0x2007}};
  for (const auto& [text, value] : good) EXPECT_EQ(icd::StrictHexToInt(text), value) << text;
  const std::pair<const char*, const char*> bad[] = {
      {"", "Invalid hex conversion"}, {"1234567", "Invalid hex conversion"}, {"G", "Invalid hex conversion G"},
      {" 0x1f", "Invalid hex conversion 0X1F"}};
  for (const auto& [text, message] : bad) {
    try {
      icd::StrictHexToInt(text);
      ADD_FAILURE() << text;
    } catch (const icd::ConvertError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  EXPECT_EQ(icd::FuseWordLines("FF\t3F\t34\t12", false), (std::vector<std::string>{"3FFF ", "1234 "}));
  EXPECT_EQ(icd::FuseWordLines("FF\t3F\t00\t34\t12\t00\t7", true), (std::vector<std::string>{"3FFF ", "1234 "}))
      << "every third field skipped, an unpaired last one not shown";
  EXPECT_EQ(icd::FuseWordLines("", false), std::vector<std::string>{});
  EXPECT_EQ(icd::FuseSettingLines("WDT\tOFF\t\tCP"), (std::vector<std::string>{"WDT", "OFF", "", "CP"}));
}

using Advanced = icdtest::AdvancedFixture;

TEST_F(Advanced, OneWordIsWrittenAndReadBack) {
  state.SetProgramMode(true);
  Unit("[DBG_READ_ROM]\ndata = 34 12\n");
  icd::WriteOneWord(icd::Drivers(), state, "10", "1234");
  EXPECT_EQ(Calls("vixmirelo DBG_WRITE_ROM"), std::vector<std::string>{"vixmirelo DBG_WRITE_ROM 0 16 1 3412"});
  EXPECT_EQ(state.ErrorText(), "1234 was written to address 0010");

  // Fast mode: a programmed word asks first; No writes nothing.
  state.SetProgramMode(false);
  Unit("[DBG_READ_ROM]\ndata = 00 28\n");
  dialogs.Button(2);
  icd::WriteOneWord(icd::Drivers(), state, "10", "1234");
  EXPECT_TRUE(Calls("vixmirelo DBG_WRITE_ROM").empty());
  EXPECT_EQ(dialogs.log.back().rfind("ICD Warning: The address is already programmed", 0), 0u) << dialogs.log.back();
  // An erased word is written at once; what reads back differently is an error.
  Unit("[DBG_READ_ROM]\ndata = FF 3F\n");
  icd::WriteOneWord(icd::Drivers(), state, "20", "2834");
  EXPECT_EQ(Calls("vixmirelo DBG_WRITE_ROM").size(), 1u);
  EXPECT_EQ(dialogs.log.back(), "ICD Error: 3FFF was written to address 0020");
  EXPECT_EQ(state.ErrorText(), "3FFF was written to address 0020");
  // A driver failure, and a bad number before any driver call.
  Unit("[DBG_WRITE_ROM]\nresult = 0\nerr = No target\n[DBG_READ_ROM]\ndata = FF 3F\n");
  icd::WriteOneWord(icd::Drivers(), state, "20", "2834");
  EXPECT_EQ(windows.log.back(), "special: ICD Error: No target");
  script.ClearLog();
  EXPECT_THROW(icd::WriteOneWord(icd::Drivers(), state, "2G", "1"), icd::ConvertError);
  EXPECT_TRUE(Calls("vixmirelo DBG_").empty());
}

TEST_F(Advanced, TheDataEepromReadSetsTheBurnModeAroundTheUpload) {
  const std::string file = dir / "data.hex";
  EXPECT_TRUE(icd::ReadDataToFile(icd::Drivers(), file));
  EXPECT_EQ(Calls("vixmirelo DBG_SET_BURN_MODE"), (std::vector<std::string>{"vixmirelo DBG_SET_BURN_MODE 2",
                                                                           "vixmirelo DBG_SET_BURN_MODE 7"}));
  Unit("[DBG_UPLOAD_FROM_TARGET]\nresult = 0\nerr = Target lost\n");
  EXPECT_FALSE(icd::ReadDataToFile(icd::Drivers(), file));
  EXPECT_EQ(Calls("vixmirelo DBG_SET_BURN_MODE"), std::vector<std::string>{"vixmirelo DBG_SET_BURN_MODE 2"});
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Target lost");
}

// "/RA" and "/RD" as the IDE starts them, on the USB driver and the
// simulated unit d2xxsim builds from VIXSIM, whose part is erased: srecord
// generates what an erased PIC16F877A reads (program words 3FFF, data
// EEPROM bytes FF, one HEX word each). Real seconds (five to eight each): the
// connection's resets and the reads run on the system clock inside icd.
class IcdRead : public icdtest::IcdFixture {
 protected:
  IcdRead() {
    fs::copy_file(SUITE_ROOT_DIR "/icd", Root() + "/icd");
    fs::copy_file(SUITE_ROOT_DIR "/dll/vixmirelo.so", Root() + "/dll/vixmirelo.so");
    fs::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SUITE_D2XX", SUITE_BUILD_DIR "/tests/d2xxsim.so", 1);
    setenv("VIXSIM", "--part PIC16F877A", 1);
  }
  ~IcdRead() override {
    unsetenv("VIXSIM");
    unsetenv("SUITE_D2XX");
  }
  int Run(const std::string& switchAndFile) {
    const int code = testsupport::RunCaptured({Root() + "/icd", switchAndFile, "PIC16F877A", "+U"}, dir / "out.txt", 60);
    output = testsupport::ReadFile(dir / "out.txt");
    return code;
  }
  // srec_cmp of `file` (cropped to [from, to)) against `pattern` repeated over that range.
  int Compare(const std::string& file, const char* from, const char* to, const char* low, const char* high,
              bool crop) {
    std::vector<std::string> args = {"srec_cmp", file, "-intel"};
    if (crop) args.insert(args.end(), {"-crop", from, to});
    args.insert(args.end(), {"-generate", from, to, "-repeat-data", low, high});
    return testsupport::RunCaptured(args, dir / "cmp.txt");
  }
  std::string output;
};

TEST_F(IcdRead, TheWholeTargetReachesItsFile) {
  const std::string all = dir / "all.hex";
  ASSERT_EQ(Run("/RA" + all), 0) << output;
  EXPECT_EQ(Compare(all, "0", "0x4000", "0xFF", "0x3F", true), 0) << testsupport::ReadFile(dir / "cmp.txt");
  EXPECT_EQ(Compare(all, "0x4200", "0x4400", "0xFF", "0x00", true), 0) << testsupport::ReadFile(dir / "cmp.txt");
}

TEST_F(IcdRead, TheDataEepromAloneReachesItsFile) {
  const std::string data = dir / "data.hex";
  ASSERT_EQ(Run("/RD" + data), 0) << output;
  EXPECT_EQ(Compare(data, "0x4200", "0x4400", "0xFF", "0x00", false), 0)
      << "the data EEPROM and nothing else: " << testsupport::ReadFile(dir / "cmp.txt");
  EXPECT_NE(output.find("The device data eeprom is read to the supplied file"), std::string::npos) << output;
}

}  // namespace
