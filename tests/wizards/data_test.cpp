// The wizards' installed data agree with the suite's own tables.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "kx_chipr.h"
#include "kx_fusewords.h"
#include "kx_int_tables.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "twiz_adc.h"
#include "twiz_descriptions.h"
#include "twiz_drivers.h"

namespace {

TEST(WizardData, FuseAndInterruptNamesAreTheSuitesOwn) {
  wiz::DescriptionFile fuses, ints;
  std::string error;
  ASSERT_TRUE(fuses.Load(SUITE_ROOT_DIR "/fuses.txt", error)) << error;
  ASSERT_TRUE(ints.Load(SUITE_ROOT_DIR "/ints.txt", error)) << error;
  EXPECT_EQ(fuses.Entries().size(), kx::FuseWords().size());
  for (const auto& [name, text] : fuses.Entries()) {
    const kx::FuseWord* word = kx::FindFuseWord(name);
    ASSERT_NE(word, nullptr) << name;
    EXPECT_EQ(word->word, name);
    EXPECT_FALSE(text.empty()) << name;
  }
  for (const char* emitted : {"WDT1", "WDT8", "WDT128", "NOXINST", "NOJTAG", "WSPA512", "WSPB16", "WPRES128", "WPOST16"}) EXPECT_NE(kx::FindFuseWord(emitted), nullptr);
  for (const auto& [name, text] : ints.Entries()) {
    bool known = false;
    for (char family : {'M', 'E', 'H', 'D'})
      for (const kx::InterruptEntry& e : kx::FamilyInterrupts(family)) known |= e.name == name;
    EXPECT_TRUE(known) << name;
    EXPECT_FALSE(text.empty()) << name;
  }
  for (char family : {'M', 'E', 'H', 'D'})
    for (const kx::InterruptEntry& e : kx::FamilyInterrupts(family))
      EXPECT_TRUE(e.name == "RESERVED" || e.name == "unused" || !ints.All(e.name).empty()) << e.name;
}

TEST(WizardData, EveryDriverHeaderIsShipped) {
  std::string message;
  wiz::DriverTable table = wiz::LoadDriverTable(SUITE_ROOT_DIR "/drivers.dat", message);
  EXPECT_TRUE(message.empty());
  for (const wiz::TDriverEntry& d : table.entries)
    EXPECT_TRUE(plat::FindPathIgnoringCase(SUITE_ROOT_DIR "/Drivers/" + d.Header).has_value()) << d.Header;
  EXPECT_TRUE(plat::FileExists(SUITE_ROOT_DIR "/help/tesk/PIC_Wizard.htm"));
}

// The "#define NAME VALUE" lines of a text, name to value.
std::map<std::string, std::string> Defines(const std::string& text) {
  std::map<std::string, std::string> defines;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string define, name, value;
    if (words >> define >> name >> value && define == "#define") defines[name] = value;
  }
  return defines;
}

// Every 8-bit part of the database with a converter: each constant the
// Analog page offers from TESK.HT is defined, with the same value, in the
// part's device header; the 12-bit parts that have clock and pin codes
// get choices for both calls.
TEST(WizardData, ConverterConstantsAreTheDeviceHeadersOwn) {
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  int offered = 0;
  const kx::DeviceSet eightBit = kx::FamilyBit(kx::kFamily12Bit) | kx::FamilyBit(kx::kFamily14Bit) |
                                 kx::FamilyBit(kx::kFamilyYelm) | kx::FamilyBit(kx::kFamilyPic18);
  kx::ForEachDevice([&](const kx::TChipRecord& chip) {
    if (chip.U8(kx::chip::kAdcChannels) == 0) return true;
    const std::string part = chip.Name();
    SCOPED_TRACE(part);
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(wiz::ReadAdcTables(chip, SUITE_ROOT_DIR "/templates/", lines, error)) << error;
    const auto header = plat::FindPathIgnoringCase(SUITE_ROOT_DIR "/Devices/" + part.substr(3) + ".h");
    EXPECT_TRUE(header.has_value());
    const std::map<std::string, std::string> defined = Defines(header ? testsupport::ReadFile(*header) : "");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    for (const auto& [name, value] : Defines(text)) {
      ++offered;
      EXPECT_EQ(defined.count(name) ? defined.at(name) : "undefined", value) << name;
    }
    constexpr size_t kClockSelect = 1187, kPinsSelect = 1190;
    const bool codes = chip.U8(kClockSelect) != 0 || chip.U8(kPinsSelect) != 0;
    if (chip.FamilyCode() == kx::kFamily12Bit && codes) {
      EXPECT_NE(text.find("SETUP_ADC("), std::string::npos);
      EXPECT_NE(text.find("SETUP_ADC_PORTS("), std::string::npos);
    }
    return true;
  }, eightBit);
  EXPECT_GT(offered, 0);
}

}  // namespace
