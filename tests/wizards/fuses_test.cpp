// The fuse frame's model on fixture records.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "twiz_fuses.h"

namespace {

using wiztest::MakePart;

// The first word of a line is the fuse name, the rest its description. DEBUGONLY, the watchdog,
// LVP and CCP2 fuses have no line here, and the caption test for DEBUGONLY depends on that.
wiz::DescriptionFile Descriptions() {
  wiz::DescriptionFile d;
  d.LoadText(
      "LP Low power\r\nXT Crystal\r\nHS High speed\r\nRC Resistor\r\nPROTECT Code protected\r\n"
      "NOPROTECT Not protected\r\nCPD Data protected\r\nXINST Extended\r\nNOXINST Not extended\r\n"
      "BROWNOUT Reset when brownout detected\r\nNOBROWNOUT No brown-out\r\n");
  return d;
}

// ShowAll decides which fuses get a control, so it is set before the build; the defaults are
// chosen last, on the controls that the build made.
wiz::TOtherFusesFrame Built(const wiztest::FixturePart& p, bool showAll = false) {
  wiz::TOtherFusesFrame f;
  f.ShowAll = showAll;
  f.BuildForPart(p.chip, p.pool, Descriptions());
  f.SelectDefaults(p.chip, p.pool);
  return f;
}

// Four fuses with the same mask 3 become one list in record order, and HS is preselected although
// it is neither first nor last.
TEST(FuseFrame, OscillatorListDefaultsToHsAfterRc) {
  auto p = MakePart("PICX", 1, {{"LP", 3, 0}, {"XT", 3, 1}, {"HS", 3, 2}, {"RC", 3, 3}});
  auto f = Built(p);
  ASSERT_EQ(f.Controls().size(), 1u);
  const wiz::FuseControl& c = f.Controls()[0];
  EXPECT_TRUE(c.isList);
  EXPECT_EQ(c.items, (std::vector<std::string>{"Low power", "Crystal", "High speed", "Resistor"}));
  EXPECT_EQ(c.selected, 2);
  EXPECT_EQ(f.FuseListText(true), "HS");
  // The list's mask is cleared and the value of HS put in: 0x3FFF & ~3 = 0x3FFC, then | 2 =
  // 0x3FFE.
  EXPECT_EQ(f.ConfigWords()[0], 0x3FFE) << "14-bit erased word with FOSC = HS";
}

TEST(FuseFrame, CheckBoxesForPairsAndSingleFuses) {
  auto p = MakePart("PICX", 1,
                    {{"PROTECT", 0x2000, 0}, {"NOPROTECT", 0x2000, 0x2000}, {"NOCPD", 0x100, 0x100},
                     {"CPD", 0x100, 0}, {"DEBUGONLY", 0x800, 0}});
  auto f = Built(p);
  ASSERT_EQ(f.Controls().size(), 3u);
  EXPECT_EQ(f.Controls()[0].caption, "Code protected");
  EXPECT_FALSE(f.Controls()[0].checked);
  EXPECT_EQ(f.Controls()[1].caption, "Data protected") << "the NO item first: the other one names the box";
  // Each control takes two places, the name for a checked box first and the one for an unchecked
  // box second; a fuse without a partner leaves the second empty.
  EXPECT_EQ(f.FuseNames(), (std::vector<std::string>{"PROTECT", "NOPROTECT", "CPD", "NOCPD", "DEBUGONLY", ""}));
  EXPECT_EQ(f.Controls()[2].caption, "DEBUGONLY") << "no description: the name";
  EXPECT_EQ(f.FuseListText(false), "");
  // With true the unchecked boxes are listed by their second name, so DEBUGONLY, which has none,
  // does not appear.
  EXPECT_EQ(f.FuseListText(true), "NOPROTECT, NOCPD");
  f.SetChecked(0, true);
  f.SetChecked(2, true);
  EXPECT_EQ(f.FuseListText(false), "PROTECT, DEBUGONLY");
  // This is 0x17FF: both checked fuses have the value 0 and clear their bits, while NOCPD keeps
  // 0x100 set.
  EXPECT_EQ(f.ConfigWords()[0], 0x3FFF & ~0x2000 & ~0x800);
}

TEST(FuseFrame, XinstItemsEmitTheirOwnNamesAndTheDefaultStaysNoxinst) {
  auto p = MakePart("PIC18X", 3, {{"NOXINST", 0xC0, 0}, {"XINST", 0xC0, 0xC0}, {"XINST2", 0xC0, 0x40}});
  auto f = Built(p);
  ASSERT_EQ(f.Controls().size(), 1u);
  // NOXINST wins although its value is 0 and the erased bits 0xC0 would match XINST.
  EXPECT_EQ(f.Controls()[0].items[size_t(f.Controls()[0].selected)], "Not extended");
  EXPECT_EQ(f.FuseListText(true), "NOXINST");
  f.SetSelected(0, 1);
  EXPECT_EQ(f.Controls()[0].items[1], "Extended");
  EXPECT_EQ(f.FuseListText(true), "XINST") << "the item described as XINST emits XINST";
}

// Without ShowAll neither the watchdog pair nor the CCP2 pair gets a control; with it each pair
// gets one.
TEST(FuseFrame, NoFusesAndExcludedWatchdog) {
  auto none = Built(MakePart("PICX", 0, {}));
  EXPECT_TRUE(none.Controls().empty());
  EXPECT_EQ(none.FuseListText(true), "");
  auto p = MakePart("PICX", 0, {{"WDT", 4, 4}, {"NOWDT", 4, 0}, {"CCP2C1", 1, 1}, {"CCP2B3", 1, 0}});
  EXPECT_TRUE(Built(p).Controls().empty());
  auto all = Built(p, true);
  ASSERT_EQ(all.Controls().size(), 2u);
  EXPECT_EQ(all.FuseListText(true), "NOWDT, CCP2C1") << "WDT is followed by NOWDT";
}

TEST(FuseFrame, BrownoutLvpDefaultsAndCaptionCheck) {
  auto p = MakePart("PICX", 1, {{"BROWNOUT", 0x40, 0x40}, {"NOBROWNOUT", 0x40, 0}, {"LVP", 0x80, 0x80}, {"NOLVP", 0x80, 0}});
  auto f = Built(p);
  EXPECT_EQ(f.FuseListText(true), "NOBROWNOUT, NOLVP");
  std::vector<wiz::ConfigWordArray> seen;
  // The handler is attached after the defaults are set, so the single entry expected below comes
  // from SetFuseCheck alone.
  f.OnConfigChange = [&](const wiz::ConfigWordArray& w) { seen.push_back(w); };
  // The box is found by its caption, whatever the case of the letters.
  f.SetFuseCheck("reset WHEN brownout detected", true);
  ASSERT_EQ(seen.size(), 1u);
  // 0x3F7F: the brown-out bit 0x40 is set again, while NOLVP still holds 0x80 clear.
  EXPECT_EQ(seen[0][0], 0x3FFF & ~0x80);
  EXPECT_EQ(f.FuseListText(true), "BROWNOUT, NOLVP");
}

TEST(FuseFrame, ModuleRoutines) {
  auto p = MakePart("PIC18X", 3,
                    {{"HS", 0x700, 0x200, 1}, {"RC", 0x700, 0x300, 1}, {"NOPUT", 1, 1, 2}, {"PUT", 1, 0, 2},
                     {"RESERVED", 0x4, 0, 2}, {"WRT", 0x8000, 0, 7}});
  EXPECT_EQ(wiz::HighestConfigWord(p.chip, p.pool), 7);
  // Only fuses whose masked bits equal their value are named, each after a blank: 0xFFFF & 1 is 1,
  // which fits NOPUT but not PUT, and RESERVED wants its bit 0x4 clear.
  EXPECT_EQ(wiz::FuseNamesForWord(p.chip, p.pool, 2, 0xFFFF), " NOPUT");
  EXPECT_EQ(wiz::FuseNamesForWord(p.chip, p.pool, 1, 0x0300), " RC");
  EXPECT_EQ(wiz::DefaultConfigWord(p.chip, p.pool, 2), 0x1) << "RESERVED bits take their value";
  // All bits that the fuses of word 1 cover are set, which is the value of neither HS (0x200) nor
  // RC (0x300).
  EXPECT_EQ(wiz::DefaultConfigWord(p.chip, p.pool, 1), 0x700);
  uint16_t mask = 0, value = 0;
  uint8_t word = 0;
  ASSERT_TRUE(wiz::FindFuse(p.chip, p.pool, "PUT", mask, value, word));
  EXPECT_EQ(mask, 1);
  EXPECT_EQ(word, 2);
  EXPECT_FALSE(wiz::FindFuse(p.chip, p.pool, "put", mask, value, word)) << "names compare with case";
  // A part without fuses still counts as having one configuration word.
  EXPECT_EQ(wiz::HighestConfigWord(MakePart("PICX", 0, {}).chip, ""), 1);
}

}  // namespace
