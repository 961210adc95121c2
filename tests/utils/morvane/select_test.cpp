// The selection tool: the edge cases of the criteria on parts of the
// test's own, every criterion on the built database against the test's own
// filter, the bad date, and the row commands.
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "kx_dirs.h"
#include "morvane_fixture.h"
#include "mvselect.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"

namespace morvanetest {
namespace {

// These values index tool_.Criteria() and go straight into SetCriterion, so their order must be
// the tool's own. A criterion inserted in the middle shifts the later ones, and the tests would
// then set the wrong row.
enum : size_t {
  kMinRam, kMinRom, kPins, kDataEe, kFlash, kIcd, kExtMemory, kUart, kAdc, kUsb, kCan, kLcd, kComparator, kPwm,
  kTypeJ, kHasFuse, k12Bit, k14Bit, k16Bit, k24Bit, kDsPic, kOldRevs, kObsolete, kChangedAfter
};

kx::TChipRecord Part(const std::string& name, uint8_t family) {
  kx::TChipRecord r;
  r.SetName(name);
  r.SetKind('C');
  r.SetU8(kx::chip::kFamily, family);
  // The filter further down counts a zero byte in the map as RAM, so 0xFF throughout gives a part
  // with no RAM.
  for (size_t a = 0; a < kx::chip::kRamMapSize; ++a) r.SetU8(kx::chip::kRamMap + a, 0xFF);
  return r;
}

// Empties the file first, so that it holds only the given parts in the given order. A failed
// ASSERT leaves just this helper, not the test that called it.
void WriteParts(const std::string& path, const std::vector<kx::TChipRecord>& parts) {
  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(path, "", error)) << error;
  kx::SetDeviceFile(path);
  for (const auto& p : parts) kx::AddDeviceRecord(p);
}

// Column 0 is the name as listed, which may lack its revision letter. Rows keep their order here,
// so a comparison checks the sorting as well.
std::vector<std::string> Devices(const mv::SelectionTool& tool) {
  std::vector<std::string> names;
  for (const auto& row : tool.Rows()) names.push_back(row[0]);
  return names;
}

class SelectTest : public DatabaseTest {
 protected:
  // A change of criterion runs the search again, so a test can read Rows() and Total() straight
  // after it. Values the tool must refuse go to SetCriterion directly, since this helper fails on
  // them.
  void Set(size_t criterion, const std::string& value) {
    std::string error;
    ASSERT_TRUE(tool_.SetCriterion(criterion, value, error)) << error;
  }
  mv::SelectionTool tool_;
};

TEST_F(SelectTest, OldRevisionsInBothOrders) {
  // The plain PIC16F628 is stored before its "A" part and the plain PIC16F84 after it, so that
  // both orders are met.
  WriteParts(db_, {Part("PIC16F628", 1), Part("PIC16F628A", 1), Part("PIC16F84A", 1), Part("PIC16F84", 1)});
  tool_.SetDatabase(db_);
  tool_.ShowFirstTime();
  // The later part with a letter is left out; the earlier one is listed
  // without its letter and keeps the plain one out.
  EXPECT_EQ(Devices(tool_), (std::vector<std::string>{"PIC16F628", "PIC16F84"}));
  // Column 7 keeps the stored name: the row listed as PIC16F84 stands for the record PIC16F84A.
  EXPECT_EQ(tool_.Rows()[1][7], "PIC16F84A");
  EXPECT_EQ(tool_.Total(), "2 Selected");
  // With old revisions listed, all four names appear whole and sorted: PIC16F84 comes before
  // PIC16F84A although it was stored after it.
  Set(kOldRevs, "True");
  EXPECT_EQ(Devices(tool_), (std::vector<std::string>{"PIC16F628", "PIC16F628A", "PIC16F84", "PIC16F84A"}));
  // A later showing keeps the result.
  tool_.ShowFirstTime();
  EXPECT_EQ(tool_.Total(), "4 Selected");
}

TEST_F(SelectTest, RangesCountsAndFeatures) {
  kx::TChipRecord ee = Part("PIC16EE", 1);
  // The field counts units of 16 bytes: 16 * 16 = 256, the number column 3 shows below.
  ee.SetU16(kx::chip::kDataEeSize16, 16);  // 256 bytes
  ee.SetU8(1160, 23);
  ee.SetU8(1162, 24);
  ee.SetU8(1234, 1);  // a third: only the features count it
  ee.SetU8(kx::chip::kAdcChannels, 8);
  ee.SetU8(1211, 2);
  ee.SetU8(1175, 1);
  kx::TChipRecord plain = Part("PIC16PLAIN", 1);
  plain.SetU32(kx::chip::kProgramWords, 512);
  kx::TChipRecord one = Part("PIC16ONE", 1);
  // Only one of the two bytes the UART criterion reads is set, so this part answers to "One", and
  // its feature text says "UART" without a count.
  one.SetU8(1162, 5);
  one.SetU8(1180, 1);
  one.SetU8(kx::chip::kComparator, 1);
  one.SetU8(1195, 1);
  one.SetU8(1179, 1);
  WriteParts(db_, {ee, plain, one});
  tool_.SetDatabase(db_);
  // The names of these parts end in letters, so old revisions are listed to keep the revision rule
  // out of this test.
  Set(kOldRevs, "True");
  // Rows are sorted by name, not by the order of writing: row 0 is PIC16EE, row 1 PIC16ONE and row
  // 2 PIC16PLAIN.
  ASSERT_EQ(tool_.Rows().size(), 3u);
  EXPECT_EQ(tool_.Rows()[0][6], "UART(3), ADC(8), CCP(2), LCD");
  EXPECT_EQ(tool_.Rows()[1][6], "UART, USB, COMP, CAN, MOTOR");
  EXPECT_EQ(tool_.Rows()[2][6], "");
  EXPECT_EQ(tool_.Rows()[0][3], "256");
  // 256 bytes of data EEPROM: both ranges that name 256.
  Set(kDataEe, "1-256");
  EXPECT_EQ(Devices(tool_), std::vector<std::string>{"PIC16EE"});
  Set(kDataEe, "256-1023");
  EXPECT_EQ(Devices(tool_), std::vector<std::string>{"PIC16EE"});
  // Criteria act together, so each one is opened again before the next is tried.
  Set(kDataEe, "Don't care");
  // The UART criterion counts the first two transmit pins only.
  Set(kUart, "Two");
  EXPECT_EQ(Devices(tool_), std::vector<std::string>{"PIC16EE"});
  Set(kUart, "One");
  EXPECT_EQ(Devices(tool_), std::vector<std::string>{"PIC16ONE"});
  Set(kUart, "Don't Care");
  // A negative "Min ROM" passes every part; 600 only bigger ones.
  Set(kMinRom, "-5");
  EXPECT_EQ(tool_.Rows().size(), 3u);
  // PIC16PLAIN has the 512 words set above, below the limit of 600, and the other two parts were
  // given no program size.
  Set(kMinRom, "600");
  EXPECT_TRUE(tool_.Rows().empty());
  std::string error;
  // Text that is no number is refused for a number criterion, and so is a pin range the tool does
  // not offer.
  EXPECT_FALSE(tool_.SetCriterion(kMinRom, "lots", error));
  EXPECT_FALSE(tool_.SetCriterion(kPins, "5-6", error));
}

TEST_F(SelectTest, BadDateEndsTheSearchAndLaterOnesRun) {
  Open();
  tool_.SetDatabase(db_);
  tool_.ShowFirstTime();
  EXPECT_NE(tool_.Total().find(" Selected"), std::string::npos);
  // The value itself is accepted, or Set would fail. It is the search it starts that reports the
  // date and leaves the total at its bare caption.
  Set(kChangedAfter, "31-Foo-09");
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: '31-Foo-09' is not a valid date");
  EXPECT_EQ(tool_.Total(), "total");
  Set(kChangedAfter, "01-Jan-99");
  EXPECT_NE(tool_.Total().find(" Selected"), std::string::npos);
  // A valid date later than any change gives an empty result with a count, unlike a bad date,
  // which gives no count.
  Set(kChangedAfter, "2100-01-01");
  EXPECT_EQ(tool_.Total(), "0 Selected");
  double d = 0;
  EXPECT_TRUE(mv::ParseSearchDate("14-dec-26", d));
  EXPECT_TRUE(mv::ParseSearchDate("2026-12-14", d));
  // The form is right but the day does not exist, so the parser has to check the calendar too.
  EXPECT_FALSE(mv::ParseSearchDate("31-Feb-09", d));
  EXPECT_FALSE(mv::ParseSearchDate("2026-13-01", d));
  EXPECT_FALSE(mv::ParseSearchDate("14/12/2026", d));
}

// Every criterion on the built database against the test's own filter.
struct Criterion {
  size_t index;
  const char* value;
  // Works the answer out from the record alone, without the tool, so that a mistake in the tool's
  // search cannot hide in the expected list.
  std::function<bool(const kx::TChipRecord&)> take;
};

// The selection lists no part of families 2, 4 (SX), 5 and 7.
bool Listed(const kx::TChipRecord& p) {
  const uint8_t f = p.FamilyCode();
  return f != 2 && f != 4 && f != 5 && f != 7;
}

TEST_F(SelectTest, EveryCriterionOnTheBuiltDatabase) {
  Open();
  std::vector<kx::TChipRecord> parts;
  // push_back returns nothing, so the comma supplies the true that keeps the walk going.
  kx::ForEachDevice([&](const kx::TChipRecord& p) { return parts.push_back(p), true; }, kx::kAllFamilies);
  tool_.SetDatabase(db_);
  // Opens the list as far as it goes, so that each case below depends on its own criterion only.
  // Listing old revisions also keeps the shown names equal to the stored ones.
  Set(kOldRevs, "True");
  Set(kObsolete, "Don't care");
  Set(k24Bit, "True");
  Set(kDsPic, "True");
  auto u8 = [](const kx::TChipRecord& p, size_t o) { return p.U8(o); };
  // The RAM size is held in three ways. Family 6 has it as a number, family 3 has 16 bytes that
  // stand for 256 bytes each, and the others have one byte for each of 512 addresses. In both maps
  // zero means present, so three zero bytes in family 3 give 768.
  auto ram = [](const kx::TChipRecord& p) {
    unsigned n = 0;
    if (p.FamilyCode() == 6) return unsigned(p.U16(1636));
    if (p.FamilyCode() == 3) {
      for (size_t b = 0; b < 16; ++b) n += p.U8(3584 + b) == 0 ? 256 : 0;
      return n;
    }
    for (size_t a = 0; a < 512; ++a) n += p.U8(3584 + a) == 0;
    return n;
  };
  // Adds up the bits set in bytes 141 to 151: a byte of 0x07 counts as three pins.
  auto pins = [](const kx::TChipRecord& p) {
    unsigned n = 0;
    for (size_t o = 141; o <= 151; ++o) n += unsigned(__builtin_popcount(p.U8(o)));
    return n;
  };
  const std::string fuse = "NOWDT";
  const uint16_t fuseIndex = kx::FindPoolName(fuse);
  // Each row names a criterion, a value for it and the parts that value must let through. The
  // lambdas hold references to the locals above, which outlive the loop.
  const std::vector<Criterion> cases = {
      {kMinRam, "100", [&](const auto& p) { return ram(p) >= 100; }},
      {kMinRom, "2048", [](const auto& p) { return p.ProgramWords() >= 2048; }},
      {kPins, "9-15", [&](const auto& p) { return pins(p) >= 9 && pins(p) <= 15; }},
      {kDataEe, "1-256", [](const auto& p) { return p.U16(115) * 16 >= 1 && p.U16(115) * 16 <= 256; }},
      {kFlash, "Yes", [](const auto& p) { return p.Name().find('F') != std::string::npos; }},
      {kFlash, "No", [](const auto& p) { return p.Name().find('F') == std::string::npos; }},
      {kIcd, "No", [&](const auto& p) { return u8(p, 135) == 0; }},
      {kExtMemory, "No", [&](const auto& p) { return u8(p, 127) == 0; }},
      {kUart, "One", [&](const auto& p) { return (u8(p, 1160) != 0) + (u8(p, 1162) != 0) == 1; }},
      {kUart, "None", [&](const auto& p) { return u8(p, 1160) == 0 && u8(p, 1162) == 0; }},
      {kAdc, "5-7", [&](const auto& p) { return u8(p, 1186) >= 5 && u8(p, 1186) <= 7; }},
      {kAdc, "8-12", [&](const auto& p) { return u8(p, 1186) >= 8 && u8(p, 1186) <= 12; }},
      {kUsb, "Yes", [&](const auto& p) { return u8(p, 1180) == 1; }},
      {kCan, "No", [&](const auto& p) { return u8(p, 1195) == 0; }},
      {kLcd, "No", [&](const auto& p) { return u8(p, 1175) == 0; }},
      {kComparator, "Yes", [&](const auto& p) { return u8(p, 1205) != 0; }},
      {kPwm, "No", [&](const auto& p) { return u8(p, 1179) == 0; }},
      {kTypeJ, "Yes", [](const auto& p) { return p.Name().find('J') != std::string::npos; }},
      {kHasFuse, "nowdt",
       [&](const auto& p) {
         // Name slots count from 1. One slot with the name's pool index is enough, and "nowdt" in
         // lower case must find the same parts as "NOWDT".
         for (unsigned i = 1; i <= 150; ++i)
           if (kx::GetFuseNameIndex(p, i) == fuseIndex) return true;
         return false;
       }},
      {k12Bit, "False", [](const auto& p) { return p.FamilyCode() != 0; }},
      {k14Bit, "False", [](const auto& p) { return p.FamilyCode() != 1; }},
      {k16Bit, "False", [](const auto& p) { return p.FamilyCode() != 3; }},
      {k24Bit, "False", [&](const auto& p) { return p.FamilyCode() != 6 || u8(p, 61) != 0; }},
      {kDsPic, "False", [&](const auto& p) { return p.FamilyCode() != 6 || u8(p, 61) == 0; }},
      {kObsolete, "No", [&](const auto& p) { return u8(p, 97) == 0; }},
      {kChangedAfter, "2000-01-01", [](const auto& p) { return p.ChangeTime() > 36526; }},
  };
  // An index of 0 means the name is not in the pool, and the fuse case would then prove nothing.
  ASSERT_NE(fuseIndex, 0);
  std::set<size_t> covered;
  for (const Criterion& c : cases) {
    // A copy, because the next line changes the value. It is put back at the end of the round, so
    // that "Yes" for one criterion does not narrow the next case.
    const std::string before = tool_.Criteria()[c.index].value;
    Set(c.index, c.value);
    std::vector<std::string> expected;
    for (const auto& p : parts)
      if (c.take(p) && Listed(p)) expected.push_back(p.Name());
    // The parts were collected in database order, while the tool lists them by name.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Devices(tool_), expected) << tool_.Criteria()[c.index].caption << " " << c.value;
    EXPECT_EQ(tool_.Total(), std::to_string(expected.size()) + " Selected");
    // A set, because some criteria have two cases: 26 rows cover 23 criteria.
    covered.insert(c.index);
    Set(c.index, before);
  }
  EXPECT_EQ(covered.size(), 23u);  // all but "Old Rev's", which the edge cases show
  // With each value put back, the full list must return, which shows that no case left its
  // criterion behind.
  EXPECT_EQ(tool_.Rows().size(), size_t(std::count_if(parts.begin(), parts.end(), Listed)));
}

TEST_F(SelectTest, RowCommands) {
  Open();
  tool_.SetDatabase(db_);
  std::vector<std::string> opened, edited;
  // Documents and addresses are both recorded in `opened`, and true reports success, so nothing is
  // really launched.
  tool_.SetDocumentOpener([&](const std::string& p) { return opened.push_back(p), true; });
  tool_.SetUrlOpener([&](const std::string& p) { return opened.push_back(p), true; });
  tool_.SetEditor([&](const std::string& p) { edited.push_back(p); });
  tool_.ShowFirstTime();
  // Nothing selected: nothing happens.
  tool_.Datasheet();
  tool_.Edit();
  tool_.Price();
  EXPECT_TRUE(opened.empty() && edited.empty() && dialogs_.log.empty());
  // Column 7 is searched because column 0 shows this part without its "A".
  size_t row = 0;
  while (row < tool_.Rows().size() && tool_.Rows()[row][7] != "PIC16F877A") ++row;
  ASSERT_LT(row, tool_.Rows().size());
  EXPECT_EQ(tool_.Rows()[row][0], "PIC16F877");  // shown without its revision letter
  tool_.selectedRow = int(row);
  tool_.Edit();
  // The editor gets the stored name. The shown one, PIC16F877, would be a different part.
  EXPECT_EQ(edited, std::vector<std::string>{"PIC16F877A"});
  // Run mode 1 opens the data sheet as a document too.
  plat::IniFile settings(kx::GetSettingsFileName());
  // Written after the tool was made and still obeyed, so the tool has to read the setting when the
  // command runs.
  settings.WriteInteger("datasheets", "runmode", 1);
  tool_.Datasheet();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].substr(opened[0].size() - 4), ".pdf");
  // A run mode the tool does not know opens nothing, so the count stays at one.
  settings.WriteInteger("datasheets", "runmode", 7);
  tool_.Datasheet();
  EXPECT_EQ(opened.size(), 1u);
  // No price address set: nothing opened, a message says why.
  tool_.Price();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: No address for price queries is set.");
  settings.WriteString("datasheets", "price", "https://parts.example/search?q=");
  tool_.Price();
  // The query is added to the end of the address, with the space written as %20. It uses the name
  // as listed, without the revision letter.
  EXPECT_EQ(opened.back(), "https://parts.example/search?q=PIC16F877%20microcontrollers");
}

}  // namespace
}  // namespace morvanetest
