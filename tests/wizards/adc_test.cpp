// The ADC sections of TESK.HT and their markers.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "temp_dir.h"
#include "twiz_adc.h"

namespace {

// Starts from a generic part and sets the fields these tests vary. Channels decide the `<` and `>`
// markers, the id the bracketed lists, and a code of 0 for clock or pins means that its section is
// not looked up.
kx::TChipRecord AdcPart(uint8_t family, uint8_t channels, uint8_t clock, uint8_t pins, uint8_t can, uint16_t id,
                     const char* name = "PICX") {
  kx::TChipRecord chip = wiztest::MakePart(name, family, {}).chip;
  chip.SetU8(1186, channels);
  chip.SetU8(1187, clock);
  chip.SetU8(1190, pins);
  chip.SetU8(1195, can);
  chip.SetU16(kx::chip::kDeviceId, id);
  return chip;
}

// Four backslashes in the source are two in the text, which start a marker at the end of a line.
// `>08` keeps a line for more than eight channels, so 13 keep sAN8 and 8 do not.
const char* kHt =
    "//!ADCCLKC0:6-7 clock code 1\r\n"
    "ADC_CLOCK_DIV_2\r\n"
    "ADC_CLOCK_DIV_64 \\\\18\r\n"
    "ADC_CLOCK_DIV_32\\\\!18\r\n"
    "  ADC_CLOCK_INTERNAL\r\n"
    "//!ADCCHC1:0-6\r\n"
    "sAN8 \\\\>08\r\n"
    "sAN2 \\\\<04\r\n"
    "ECAN only \\\\ECAN\r\n"
    "no ECAN \\\\!ECAN\r\n"
    "for 877 \\\\(877,452)\r\n"
    "not 877 \\\\!(877)\r\n"
    "//!ADCS\r\n"
    "setup_adc_ports\r\n"
    "//!ADCCLKn/a\r\n"
    "n/a line\r\n";

// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
std::vector<std::string> Read(const kx::TChipRecord& chip) {
  std::vector<std::string> list;
  std::string error;
  EXPECT_TRUE(wiz::ReadAdcTablesFromText(chip, kHt, list, error)) << error;
  return list;
}

// Only the marker is removed, so a blank before it stays: "ADC_CLOCK_DIV_64 " ends in one and
// "ADC_CLOCK_DIV_32" does not. Leading blanks are kept as well.
TEST(AdcTables, MarkersKeepLinesForSomeParts) {
  using L = std::vector<std::string>;
  struct Case {
    const char* name;
    kx::TChipRecord chip;
    L lines;
  } cases[] = {
      {"14-bit, 8 channels", AdcPart(1, 8, 1, 1, 0, 877),
       L{"ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_32", "  ADC_CLOCK_INTERNAL", "no ECAN ", "for 877 ", "setup_adc_ports"}},
      {"PIC18 with ECAN, 13 channels", AdcPart(3, 13, 1, 1, 2, 452),
       L{"ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_64 ", "  ADC_CLOCK_INTERNAL", "sAN8 ", "ECAN only ", "for 877 ",
         "not 877 ", "setup_adc_ports"}},
      {"3 channels, pins only", AdcPart(1, 3, 0, 1, 0, 5), L{"sAN2 ", "no ECAN ", "not 877 ", "setup_adc_ports"}},
      {"no ADC", AdcPart(1, 0, 1, 1, 0, 877), L{}},
      {"PIC10F220 with code 0", AdcPart(0, 2, 0, 0, 0, 220, "PIC10F220"), L{"n/a line"}},
      {"PIC10F222 with a code: twice", AdcPart(0, 2, 1, 0, 0, 222, "PIC10F222"),
       L{"ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_32", "  ADC_CLOCK_INTERNAL", "ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_32",
         "  ADC_CLOCK_INTERNAL"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.chip), c.lines) << c.name;
}

TEST(AdcTables, FieldsWordsAndBadInput) {
  // Fields count from 1, and asking past the last one, 30, gives an empty string.
  EXPECT_EQ(wiz::NthField(1, wiz::kAdcClockNames), "C0:6-7");
  EXPECT_EQ(wiz::NthField(12, wiz::kAdcClockNames), "C1:0-5");
  EXPECT_EQ(wiz::NthField(29, wiz::kAdcPinNames), "S0:0-7,S1:0-7,C2:0-2,C1:4-6");
  EXPECT_EQ(wiz::NthField(30, wiz::kAdcPinNames), "S:0-7");
  EXPECT_EQ(wiz::NthField(31, wiz::kAdcPinNames), "");
  EXPECT_EQ(wiz::FirstWord("not used"), "not");
  std::vector<std::string> list;
  std::string error;
  EXPECT_TRUE(wiz::ReadHtSection(AdcPart(1, 8, 0, 0, 0, 1), kHt, list, "ADCCHnot used", error));
  EXPECT_TRUE(list.empty()) << "a missing section gives no lines";
  // A marker that cannot be read is an error, unlike a missing section, and the message repeats
  // the bad text. An empty entry in a list of ids fails too.
  EXPECT_FALSE(wiz::ReadHtSection(AdcPart(1, 8, 0, 0, 0, 1), "//!X\r\nbad \\\\>x1\r\n", list, "X", error));
  EXPECT_NE(error.find("x1"), std::string::npos);
  EXPECT_FALSE(wiz::ReadHtSection(AdcPart(1, 8, 0, 0, 0, 1), "//!X\r\nbad \\\\(1,,2)\r\n", list, "X", error));
  testsupport::TempDir dir;
  // The directory holds no TESK.HT. A clock code of 1 needs the file and fails; with both codes 0
  // the same call succeeds.
  EXPECT_FALSE(wiz::ReadAdcTables(AdcPart(1, 8, 1, 0, 0, 1), dir.path() + "/", list, error));
  EXPECT_NE(error.find("TESK.HT"), std::string::npos);
  EXPECT_TRUE(wiz::ReadAdcTables(AdcPart(1, 8, 0, 0, 0, 1), dir.path() + "/", list, error))
      << "a part that needs no section never opens the file";
}

}  // namespace
