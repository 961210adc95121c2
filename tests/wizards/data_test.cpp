// The wizards' installed data agree with the suite's own tables.
#include <gtest/gtest.h>

#include "kx_fusewords.h"
#include "kx_int_tables.h"
#include "platform/paths.h"
#include "temp_dir.h"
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

}  // namespace
