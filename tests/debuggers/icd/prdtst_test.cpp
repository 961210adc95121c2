// The production test window's model on the fake driver: the unit kind
// chosen by the connection's port, the eight tests in order and the
// revision read and set.
#include <gtest/gtest.h>

#include "advanced_fixture.h"
#include "prdtst.h"

namespace {

using ProductionTest = icdtest::AdvancedFixture;

TEST_F(ProductionTest, TheFirstFailedTestIsTheOnlyLine) {
  // The section named with a 3 answers the third test alone, so tests 1 and 2 pass and the failure
  // comes in the middle of the sequence.
  Unit("[DBG_READ_REVISION]\nrevision = 0x61\n[DBG_TEST_PRODUCTION 3]\nresult = 0\nerr = Vpp too low\n");
  icd::TprdTst test(icd::Drivers(), "VIX Mirelo40 Rev #1", "USB#MI01");
  test.TestClick();
  EXPECT_EQ(test.Memo(), "(Test #3) Vpp too low");
  // The revision 0x61 is sent in decimal as 97. The list ending at test 3 shows that a failure
  // stops the run.
  EXPECT_EQ(Calls("vixmirelo DBG_TEST_PRODUCTION"),
            (std::vector<std::string>{"vixmirelo DBG_TEST_PRODUCTION 1 97", "vixmirelo DBG_TEST_PRODUCTION 2 97",
                                      "vixmirelo DBG_TEST_PRODUCTION 3 97"}))
      << "a USB unit is tested with its whole revision byte";
  EXPECT_TRUE(test.ControlsEnabled());

  Unit(
      "[DBG_READ_REVISION]\nrevision = 0x61\n[DBG_TEST_PRODUCTION]\nfirmwareVersion = 3.10\ncurrentMa = 42\n"
      "vdd = 50\nvpp = 130\n");
  test.TestClick();
  EXPECT_EQ(test.Memo(), "All tests passed\nFirmware Version: 3.10\nCurrent: 42mA\nVdd: 50\nVpp: 130");
  // Eight and not eleven: the three calls of the failed run are no longer counted.
  EXPECT_EQ(Calls("vixmirelo DBG_TEST_PRODUCTION").size(), 8u);
}

TEST_F(ProductionTest, TheUnitKindFollowsThePortAndTheModelText) {
  // An empty box expects no message, and an empty firstTest expects that no production test was
  // called.
  struct Case {
    const char* model;
    const char* port;
    const char* box;        // the message, when one
    const char* firstTest;  // the first test's call, when the tests run
  };
  // On a COM port the low four bits of the revision are dropped: 0x61 becomes 0x60, sent as 96.
  const Case cases[] = {
      {"VIX Mirelo40 Rev #1", "COM3", "", "vixmirelo DBG_TEST_PRODUCTION 1 96"},
      {"VIX Caldra Rev #1", "USB#CA01", "", ""},
      {"VIX Brevan", "USB#BR01", "ICD: unit wrongly enumerated", ""},
      {"Unknown unit", "USB#XX01", "ICD: unit not enumerated", ""},
  };
  for (const Case& c : cases) {
    Unit("[DBG_READ_REVISION]\nrevision = 0x61\n");
    // The check below takes the last message, so one left by the previous case would be mistaken
    // for this one's.
    dialogs.log.clear();
    icd::TprdTst test(icd::Drivers(), c.model, c.port);
    test.TestClick();
    const std::vector<std::string> calls = Calls("vixmirelo DBG_TEST_PRODUCTION");
    EXPECT_EQ(calls.empty() ? "" : calls.front(), c.firstTest) << c.model;
    EXPECT_EQ(dialogs.log.empty() ? "" : dialogs.log.back(), c.box) << c.model;
    // An unknown unit must be turned away before the driver gets any DBG_ call, even the revision
    // read.
    if (std::string(c.model) == "Unknown unit") {
      EXPECT_TRUE(Calls("vixmirelo DBG_").empty());
    }
  }
  // Here port and model text agree, and the driver's own check refuses the unit.
  Unit("[DBG_MIRELO_CHECK]\nresult = 0\n");
  icd::TprdTst wrong(icd::Drivers(), "VIX Mirelo40", "USB#MI01");
  wrong.TestClick();
  EXPECT_EQ(dialogs.log.back(), "ICD: wrong unit ");
}

TEST_F(ProductionTest, SettingTheRevisionKeepsTheUnitKind) {
  Unit("[DBG_READ_REVISION]\nrevision = 0x61\n");
  icd::TprdTst test(icd::Drivers(), "VIX Mirelo40", "USB#MI01");
  test.FormShow();
  // The byte 0x61 splits into the kind in its high four bits (6, MIRELO-40) and the revision in
  // its low four (1).
  EXPECT_EQ(test.Revision(), 1);
  EXPECT_EQ(test.KindText(), "MIRELO-40");
  EXPECT_EQ(test.Memo(), "Revision number read");
  test.SetRevision(5);
  test.SetClick();
  // The kind bits are kept and only the low four replaced: 0x60 + 5 = 0x65, which is 101.
  EXPECT_EQ(Calls("vixmirelo DBG_WRITE_REVISION"), std::vector<std::string>{"vixmirelo DBG_WRITE_REVISION 101"});
  EXPECT_EQ(test.Memo(), "Revision number set");
  Unit("[DBG_READ_REVISION]\nresult = 0\nerr = No answer\n");
  test.GetClick();
  EXPECT_EQ(test.Memo(), "No answer");
  EXPECT_EQ(icd::UnitKindName(0xE5), "Unknown ICD type");
}

}  // namespace
