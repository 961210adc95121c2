// The faults of the part editors that are mended here, and their toolbar:
// rows bound to their fields, rows not shown keep their bytes, the family
// from the checked button, bits outside the lists kept, duplicate names
// refused, the 16-bit rename from the full name, fuse masks across both
// halves refused; Copy, Delete and Rename.
#include <gtest/gtest.h>

#include "morvane_fixture.h"
#include "mvedit.h"

namespace morvanetest {
namespace {

using kx::TChipRecord;
namespace chip = kx::chip;

// Writes a changed copy of a stored part straight into the database.
void Rewrite(const std::string& name, const std::function<void(TChipRecord&)>& change) {
  TChipRecord r;
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord(name, r, &pos));
  change(r);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, name, 'C', r); }), "");
}

TEST_F(DatabaseTest, TheTwoConfigLocationRowsStayApart) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  const TChipRecord before = Stored("PIC12F508");
  int rows = 0;
  for (const mv::GridItem& item : e->grid().Items()) rows += item.caption == "Config Location";
  EXPECT_EQ(rows, 2);
  // The first row is the editor's 16-bit copy at offset 117, the second the
  // 32-bit one at offset 1243 that the programs read, which takes only a
  // configuration address (and at Save only its family's).
  const int first = e->grid().Find("Config Location");
  int second = -1;
  for (size_t i = 0; i < e->grid().Items().size(); ++i)
    if (e->grid().Items()[i].caption == "Config Location") second = int(i);
  std::string error;
  EXPECT_FALSE(e->grid().SetShownText(second, "FF", error));
  EXPECT_NE(error.find("from FFF to F8003F"), std::string::npos) << error;
  ASSERT_TRUE(e->grid().SetShownText(second, "2007", error)) << error;
  EXPECT_FALSE(e->Save());
  EXPECT_NE(dialogs_.log.back().find("part PIC12F508 has its Config Location at 0x2007, outside the configuration memory"),
            std::string::npos)
      << dialogs_.log.back();
  ASSERT_TRUE(e->grid().SetShownText(second, "FFF", error)) << error;
  ASSERT_TRUE(e->grid().SetShownText(first, "7FE", error)) << error;
  ASSERT_TRUE(e->Save());
  const TChipRecord after = Stored("PIC12F508");
  EXPECT_EQ(after.U16(chip::kEditorConfigLocation), 0x7FEu);
  EXPECT_EQ(after.U32(chip::kConfigLocation), before.U32(chip::kConfigLocation));
}

TEST_F(DatabaseTest, RowsNotShownKeepTheirBytes) {
  Open();
  Rewrite("PIC16F877A", [](TChipRecord& r) { r.SetU8(chip::kLastAccessLoc, 0x5A); });
  auto* e = static_cast<mv::EditDevice*>(OpenPart("PIC16F877A"));
  ASSERT_NE(e, nullptr);
  EXPECT_LT(e->grid().Find("Last access loc"), 0);
  e->CheckButton(3);  // PIC18, saved before the part is loaded again
  SetRow(*e, "Enhanced 16", "True");
  SetRow(*e, "Config Location", "300000");  // where the new family has it
  ASSERT_TRUE(e->Save());
  const TChipRecord r = Stored("PIC16F877A");
  EXPECT_EQ(r.FamilyCode(), kx::kFamilyPic18);
  EXPECT_EQ(r.U8(chip::kLastAccessLoc), 0x5A);
  EXPECT_EQ(r.U16(chip::kLastUserRam), Stored("PIC16F877A").U16(chip::kLastUserRam));
  EXPECT_TRUE(dialogs_.log.empty()) << dialogs_.log.front();  // no "Internal error"
}

TEST_F(DatabaseTest, FamilyComesFromTheCheckedButton) {
  Open();
  Rewrite("PIC16F84A", [](TChipRecord& r) { r.SetU8(chip::kFamily, kx::kFamilyYelm); });
  auto* e = static_cast<mv::EditDevice*>(OpenPart("PIC16F84A"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ButtonCaption(2), "YELM");
  EXPECT_EQ(e->CheckedButton(), 2);
  EXPECT_FALSE(e->ButtonEnabled(2));
  EXPECT_FALSE(e->ButtonEnabled(7));
  e = static_cast<mv::EditDevice*>(OpenPart("PIC12F508"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ButtonCaption(2), "YELM");  // the caption stays from the earlier part
  e->CheckButton(5);                        // "AVR"
  ASSERT_TRUE(e->Save());
  EXPECT_EQ(Stored("PIC12F508").FamilyCode(), kx::kFamilyAvr);
}

TEST_F(DatabaseTest, ErrataAndInterruptBitsOutsideTheListsAreKept) {
  Open();
  Rewrite("PIC16F877A", [](TChipRecord& r) {
    r.SetBit(chip::kErrata, 77, true);
    r.SetBit(chip::kInterruptSet, 250, true);
  });
  mv::PartEditor* e = OpenPart("PIC16F877A");
  ASSERT_NE(e, nullptr);
  ASSERT_LT(e->InterruptNames().size(), 249u);
  e->Errata()[0] = true;
  ASSERT_TRUE(e->Save());
  const TChipRecord r = Stored("PIC16F877A");
  EXPECT_TRUE(r.Bit(chip::kErrata, 0));
  EXPECT_TRUE(r.Bit(chip::kErrata, 77));
  EXPECT_TRUE(r.Bit(chip::kInterruptSet, 250));
}

TEST_F(DatabaseTest, SixteenBitInterruptListHasEveryNumber) {
  mv::PartEditor* e = OpenPart("PIC24FJ64GA002");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->InterruptNames().size(), 255u);
  EXPECT_EQ(e->ErrataItems()[14], "e14");
  EXPECT_EQ(e->FuseTableRows(), 129);
  EXPECT_EQ(e->grid().Item(e->grid().Find("Xmit #1")).entries.size(), 145u + (e->Working().U8(1579) != 0));
}

// Remembers what input boxes were preset with.
class PresetLog : public testsupport::ScriptedDialogs {
 public:
  bool InputText(const std::string& prompt, const std::string& caption, std::string& text) override {
    presets.push_back(text);
    return ScriptedDialogs::InputText(prompt, caption, text);
  }
  std::vector<std::string> presets;
};

TEST_F(DatabaseTest, SixteenBitRenameStartsFromTheFullName) {
  PresetLog dialogs;
  mv::PartEditor* e = OpenPart("DSPIC33FJ128GP802");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->NameLabel(), "33FJ128GP802");
  dialogs.Text("dspic33fj128gp804");
  e->Rename();
  ASSERT_EQ(dialogs.presets.size(), 1u);
  EXPECT_EQ(dialogs.presets[0], "DSPIC33FJ128GP802");
  EXPECT_TRUE(kx::FindDeviceRecord("DSPIC33FJ128GP804", *std::make_unique<TChipRecord>()));
  EXPECT_EQ(main_->List(mv::kListParts).Selected(), "DSPIC33FJ128GP804");
}

TEST_F(DatabaseTest, RenameAndCopyRefuseListedNames) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  const std::string before = Bytes();
  dialogs_.Text("pic12f509");
  e->Rename();
  dialogs_.Text("PIC12F509");
  e->CopyPart();
  EXPECT_EQ(Bytes(), before);
  ASSERT_EQ(dialogs_.log.size(), 4u);
  EXPECT_EQ(dialogs_.log[1], "Device Table Editor: That device is already defined.");
  EXPECT_EQ(dialogs_.log[3], "Device Table Editor: That device is already defined.");
}

TEST_F(DatabaseTest, FuseMaskInBothHalvesIsRefusedNamingItsRow) {
  mv::PartEditor* e = OpenPart("PIC24FJ64GA002");
  ASSERT_NE(e, nullptr);
  const std::string before = Bytes();
  std::string error;
  ASSERT_TRUE(e->SetFuseCell(7, 1, "018000", error));
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find("Fuse row 7"), std::string::npos) << dialogs_.log.back();
  // Leaving the part asks; Yes cannot save, so the edit stays and the list
  // keeps the part.
  dialogs_.Button(3);
  EXPECT_FALSE(main_->ClickList(mv::kListParts, 0));
  EXPECT_EQ(main_->List(mv::kListParts).Selected(), "PIC24FJ64GA002");
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(DatabaseTest, SixteenBitFuseEncodingRoundTrips) {
  // The word byte: bits 5..1 word - 1, bit 0 = low half.
  mv::PartEditor* e = OpenPart("PIC24FJ64GA002");
  ASSERT_NE(e, nullptr);
  std::string error;
  ASSERT_TRUE(e->SetFuseCell(100, 0, "NOWDT", error));
  ASSERT_TRUE(e->SetFuseCell(100, 1, "C00000", error));
  ASSERT_TRUE(e->SetFuseCell(100, 3, "32", error));
  ASSERT_TRUE(e->Save());
  e = OpenPart("PIC24FJ64GA002");
  EXPECT_EQ(e->FuseCellText(100, 1), "C00000");
  EXPECT_EQ(e->FuseCellText(100, 3), "32");
  EXPECT_FALSE(e->SetFuseCell(100, 3, "64", error));
  EXPECT_EQ(error, "Fuse row 100: the word number must be 0 to 63");
  EXPECT_FALSE(e->SetFuseCell(100, 0, "SIXTEEN_LETTERS_", error));
}

TEST_F(DatabaseTest, CopyFillsAnUnusedRecordOrAppends) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  const kx::RecordPos count = kx::DeviceRecordCount();
  dialogs_.Text("pic12f508x");
  e->CopyPart();
  kx::RecordPos pos = 0;
  TChipRecord copy;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC12F508X", copy, &pos));
  EXPECT_EQ(pos, count);  // appended
  EXPECT_EQ(kx::DeviceRecordCount(), count + 1);
  EXPECT_EQ(main_->List(mv::kListParts).Selected(), "PIC12F508X");
  EXPECT_EQ(main_->Editor8().Working().Name(), "PIC12F508X");
  EXPECT_EQ(main_->List(mv::kListRegisters).items.back(), "PIC12F508X");

  // Delete the first part, then copy again: the copy takes its record.
  e = OpenPart("PIC10F200");
  ASSERT_NE(e, nullptr);
  kx::RecordPos deleted = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC10F200", copy, &deleted));
  dialogs_.Button(3);
  e->AskDelete();
  EXPECT_FALSE(e->Visible());
  EXPECT_EQ(main_->List(mv::kListParts).FindExact("PIC10F200"), -1);
  EXPECT_FALSE(kx::FindDeviceRecord("PIC10F200", copy));
  e = OpenPart("PIC12F509");
  dialogs_.Text("PIC12F509Y");
  e->CopyPart();
  ASSERT_TRUE(kx::FindDeviceRecord("PIC12F509Y", copy, &pos));
  EXPECT_EQ(pos, deleted);
  EXPECT_EQ(kx::DeviceRecordCount(), count + 1);
}

TEST_F(DatabaseTest, DeleteAnsweredNoChangesNothing) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  const std::string before = Bytes();
  dialogs_.Button(2);
  e->AskDelete();
  EXPECT_TRUE(e->Visible());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(DatabaseTest, PinoutBelowBlankShowsQuestionMarkAndCountsAsChanged) {
  Open();
  Rewrite("PIC12F508", [](TChipRecord& r) { r.SetU8(chip::kPinout, 0); });
  mv::PartEditor* e = OpenPart("PIC12F508");
  EXPECT_EQ(e->grid().ShownText(e->grid().Find("Pinout")), "?");
  ASSERT_EQ(e->CollectFields(), "");
  EXPECT_TRUE(e->Changed());
}

}  // namespace
}  // namespace morvanetest
