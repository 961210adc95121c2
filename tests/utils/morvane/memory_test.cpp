// The memory-part frame on memory parts added to a copy of the built
// database: loading changes nothing, the pinout and algorithm fallbacks,
// byte 1172, and Copy and Rename against the memory-part list.
#include <gtest/gtest.h>

#include "morvane_fixture.h"
#include "mvemem.h"

namespace morvanetest {
namespace {

// Raw bytes as they are stored, including values that the frame has no choice for.
struct MemoryPart {
  const char* name;
  uint8_t byte1172;
  uint8_t pinout;
  uint8_t algorithm;
};

void AddMemoryPart(const MemoryPart& m) {
  kx::TChipRecord r;
  r.SetName(m.name);
  r.SetKind('C');
  r.SetU8(kx::chip::kFamily, kx::kFamilyMemory);
  r.SetU16(kx::chip::kHwDeviceId, 0x1234);
  r.SetShortString(kx::chip::kDataSheet, 33, "DS21203");
  r.SetU8(kx::chip::kDipPins, 8);
  r.SetU8(kx::chip::kPinout, m.pinout);
  r.SetU32(kx::chip::kProgramWords, 32768);
  r.SetU8(kx::chip::kProgramming, m.algorithm);
  // Byte 1172 is written through the oscillator-calibration field of the chip record.
  r.SetU8(kx::chip::kOsccalLocation, m.byte1172);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::AddDeviceRecord(r); }), "");
}

class MemoryTest : public DatabaseTest {
 protected:
  // One part is ordinary, one has a byte 1172 that is not zero, and one has a pinout and an
  // algorithm the frame does not know. They go in before Open, so that the window lists them.
  void SetUp() override {
    kx::SetDeviceFile(db_);
    AddMemoryPart({"24LC256", 0, 'A', 3});
    AddMemoryPart({"24LC512", 7, 'A', 3});
    AddMemoryPart({"93C46", 0, 0x01, 200});
    Open();
    ASSERT_EQ(main_->List(mv::kListMemory).items, (std::vector<std::string>{"24LC256", "24LC512", "93C46"}));
    ASSERT_TRUE(main_->ChangePage(mv::kPageMemory));
  }
  mv::EditMemory& Load(const std::string& name) {
    EXPECT_TRUE(main_->ClickList(mv::kListMemory, main_->List(mv::kListMemory).FindExact(name)));
    EXPECT_TRUE(main_->MemoryParts().Visible());
    return main_->MemoryParts();
  }
};

// What the frame must show for a stored part, and whether showing it already counts as an edit.
struct LoadCase {
  const char* part;
  bool changed;       // the entry counts as changed right after loading
  const char* pinout;
  const char* algorithm;
};

class MemoryLoads : public MemoryTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(MemoryLoads, LoadThenCollect) {
  const LoadCase& c = GetParam();
  mv::EditMemory& m = Load(c.part);
  const mv::Grid& g = m.grid();
  EXPECT_EQ(g.ShownText(g.Find("Pinout")), c.pinout);
  EXPECT_EQ(g.ShownText(g.Find("Algorithm")), c.algorithm);
  // The record holds the name without its extension, and the row adds it.
  EXPECT_EQ(g.ShownText(g.Find("Data Sheet PDF")), "DS21203.pdf");
  EXPECT_EQ(g.GetGridInteger("Memory"), 32768);
  // The byte is cleared in the loaded copy, which later edits are compared with, so the 7 of
  // 24LC512 alone does not make the entry changed.
  EXPECT_EQ(m.Loaded().U8(kx::chip::kOsccalLocation), 0);
  // Changed compares the record with the fields collected from the rows, so collecting has to come
  // first.
  ASSERT_EQ(m.CollectFields(), "");
  EXPECT_EQ(m.Changed(), c.changed);
  // Leaving asks only about a changed entry; Yes writes it.
  dialogs_.Button(3);
  ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
  EXPECT_EQ(dialogs_.log.size(), c.changed ? 1u : 0u);
  const kx::TChipRecord stored = Stored(c.part);
  // For 93C46 the fallbacks shown in the rows differ from the stored 01h and 200, so the entry
  // counts as changed and Yes writes '?' and 0 over them.
  if (c.changed) {
    EXPECT_EQ(stored.U8(kx::chip::kPinout), '?');
    EXPECT_EQ(stored.U8(kx::chip::kProgramming), 0);  // "UNKNOWN"
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryLoads,
                         ::testing::Values(LoadCase{"24LC256", false, "A", "PIC18FXXX2/8"},
                                           LoadCase{"24LC512", false, "A", "PIC18FXXX2/8"},
                                           LoadCase{"93C46", true, "?", "UNKNOWN"}));

TEST_F(MemoryTest, Byte1172IsWrittenAsZeroOnTheNextSave) {
  mv::EditMemory& m = Load("24LC512");
  // Loading has not touched the file; the 7 goes only when a real edit is saved.
  EXPECT_EQ(Stored("24LC512").U8(kx::chip::kOsccalLocation), 7);
  SetRow(m, "DIP Pins", "14");
  ASSERT_TRUE(m.Save());
  const kx::TChipRecord stored = Stored("24LC512");
  EXPECT_EQ(stored.U8(kx::chip::kOsccalLocation), 0);
  EXPECT_EQ(stored.U8(kx::chip::kDipPins), 14);
}

TEST_F(MemoryTest, ObsoleteRowAndDataSheetName) {
  mv::EditMemory& m = Load("24LC256");
  const int obsolete = m.grid().Find("Obsolete");
  // Find gives a negative index for a missing row, which must not reach SetLogical.
  ASSERT_GE(obsolete, 0);
  m.grid().SetLogical(obsolete, true);
  SetRow(m, "Data Sheet PDF", "DS9999.pdf");
  ASSERT_TRUE(m.Save());
  const kx::TChipRecord stored = Stored("24LC256");
  EXPECT_EQ(stored.U8(kx::chip::kObsolete), 1);
  // The extension typed in the row is taken off again before the name is stored.
  EXPECT_EQ(stored.ShortString(kx::chip::kDataSheet, 33), "DS9999");
}

TEST_F(MemoryTest, CopyTakesTheStoredRecordRenameRefusesListedNames) {
  mv::EditMemory& m = Load("24LC256");
  SetRow(m, "DIP Pins", "14");  // unsaved: the question comes first, No
  // Answering No drops the 14 pins, so the copy is made from the stored record and has 8.
  dialogs_.Button(2);
  dialogs_.Text("24aa256");
  m.CopyPart();
  EXPECT_EQ(main_->List(mv::kListMemory).Selected(), "24AA256");
  EXPECT_EQ(Stored("24AA256").U8(kx::chip::kDipPins), 8);
  EXPECT_EQ(Stored("24AA256").FamilyCode(), kx::kFamilyMemory);
  // The new name is compared in upper case with the listed ones, so this meets 93C46 and the
  // selection stays on the copy.
  dialogs_.Text("93c46");
  main_->MemoryParts().Rename();
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: That device is already defined.");
  EXPECT_EQ(main_->List(mv::kListMemory).Selected(), "24AA256");
  dialogs_.Text("93c66");
  main_->MemoryParts().Rename();
  EXPECT_EQ(main_->List(mv::kListMemory).Selected(), "93C66");
  kx::TChipRecord r;
  // Rename changes the record in place of adding one, so the old name can no longer be found.
  EXPECT_FALSE(kx::FindDeviceRecord("24AA256", r));
  EXPECT_EQ(Stored("93C66").U8(kx::chip::kDipPins), 8);
  dialogs_.Button(3);
  main_->MemoryParts().AskDelete();
  EXPECT_FALSE(kx::FindDeviceRecord("93C66", r));
  // Three parts at the start, a fourth through the copy, and three again after the renamed copy is
  // deleted.
  EXPECT_EQ(main_->List(mv::kListMemory).items.size(), 3u);
}

}  // namespace
}  // namespace morvanetest
