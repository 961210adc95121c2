// The part editors on a copy of the built database: loading and collecting
// every part gives its bytes back, one edit of every row kind is saved and
// read back through the database access and changes nothing else, and the
// toolbar's Copy, Delete and Rename.
#include <gtest/gtest.h>

#include <functional>

#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "morvane_fixture.h"
#include "mvedit.h"

namespace morvanetest {
namespace {

using kx::TChipRecord;
namespace chip = kx::chip;

TEST_F(DatabaseTest, LoadThenCollectGivesEveryPartsBytesBack) {
  Open();
  const std::vector<std::string> parts = main_->List(mv::kListParts).items;
  ASSERT_GT(parts.size(), 50u);
  int pic24 = 0;
  for (const std::string& name : parts) {
    SCOPED_TRACE(name);
    mv::PartEditor* editor = OpenPart(name);
    ASSERT_NE(editor, nullptr);
    // The bool adds 1 for each part that says yes, for the total checked after the loop.
    pic24 += editor->Pic24();
    // CollectFields returns an error text, which is empty on success. It runs before the
    // comparison so that the bytes compared have been through the fields and back.
    ASSERT_EQ(editor->CollectFields(), "");
    EXPECT_FALSE(editor->Changed());
    for (size_t i = 0; i < kx::kDeviceRecordSize; ++i)
      ASSERT_EQ(editor->Working().bytes[i], editor->Loaded().bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(pic24, 4);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty log.
  EXPECT_TRUE(dialogs_.log.empty()) << dialogs_.log.front();  // never "Save changes"
}

TEST_F(DatabaseTest, DataSheetOpensAsADocumentFromTheSettingsFolder) {
  dir_.MakeDir("suite/dll");
  // The variable and the folders set by ResetDirs hold for the whole process, so the end of the
  // test puts both back for the tests after it.
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  kx::ResetDirs(dir_ / "suite/Morvane");
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  SetRow(*e, "Data Sheet PDF", "41236E.pdf");
  ASSERT_EQ(e->CollectFields(), "");
  std::vector<std::string> opened;
  e->SetDocumentOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  e->OpenDataSheet();  // the default folder
  plat::IniFile(kx::GetSettingsFileName()).WriteString("datasheets", "directory", dir_ / "sheets");
  e->OpenDataSheet();  // a folder without a final separator gets one
  // Without a setting the sheet is looked for in "Data Sheets" beside suite/Morvane, the path
  // given to ResetDirs; with one, directly in the configured folder.
  EXPECT_EQ(opened, (std::vector<std::string>{dir_ / "suite/Data Sheets/41236E.pdf", dir_ / "sheets/41236E.pdf"}));
  // An opener that returns false stands for a document that cannot be opened. The editor then
  // shows a box, which needs no scripted answer and is found in the log.
  e->SetDocumentOpener([](const std::string&) { return false; });
  e->OpenDataSheet();
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: The data sheet " + (dir_ / "sheets/41236E.pdf") +
                                     " cannot be opened.");
  unsetenv("XDG_CONFIG_HOME");
  kx::ResetDirs();
}

// One edit, the offsets of the part record it must change (the change time
// aside) and a check of the stored record.
struct Edit {
  // Also the source of the test's name, so it must stay unique after its punctuation has been
  // replaced by underscores.
  const char* what;
  const char* part;
  std::function<void(mv::PartEditor&)> apply;
  // May cover a whole field, such as the 33 bytes of the data sheet name: a change outside the set
  // fails the test, but inside it a single changed byte is enough. The exact values are left to
  // `check`.
  std::set<size_t> offsets;
  std::function<void(const TChipRecord&)> check;
  // Set when the edit brings in a name the pool does not have yet, which lets records of kind 'F'
  // change besides the part's own.
  bool addsPoolName = false;
};

// googletest finds this function by argument lookup and uses it to describe the parameter of a
// failed case.
void PrintTo(const Edit& e, std::ostream* os) { *os << e.what << " on " << e.part; }

// Range(130, 2) would give {130, 131}: the end, `from + count`, is not included.
std::set<size_t> Range(size_t from, size_t count) {
  std::set<size_t> s;
  for (size_t i = 0; i < count; ++i) s.insert(from + i);
  return s;
}

// A fuse row past the part's own entries.
constexpr int kFreeFuse = 120;

// Fills the four columns of a fuse row in their order: name, mask, value, word. A failed ASSERT
// leaves this function but not the calling test, which still goes on to save.
void SetFuse(mv::PartEditor& e, int row, const char* name, const char* mask, const char* value, const char* word) {
  std::string error;
  const char* cells[] = {name, mask, value, word};
  for (int c = 0; c < 4; ++c) ASSERT_TRUE(e.SetFuseCell(row, c, cells[c], error)) << error;
}

class EditTable : public DatabaseTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(EditTable, SavedAndReadBackChangingOnlyItsFields) {
  const Edit& edit = GetParam();
  Open();
  // Taken after Open, so the comparison covers just what happens from here on.
  const std::string before = Bytes();
  mv::PartEditor* editor = OpenPart(edit.part);
  ASSERT_NE(editor, nullptr);
  const kx::RecordPos pos = editor->Position();
  edit.apply(*editor);
  ASSERT_TRUE(editor->Save()) << (dialogs_.log.empty() ? "" : dialogs_.log.back());
  EXPECT_FALSE(editor->Changed());

  const TChipRecord stored = Stored(edit.part);
  edit.check(stored);
  std::set<size_t> expected = edit.offsets;
  // Eight bytes, 33 to 40. They are allowed to change but do not count as the edit having been
  // stored.
  for (size_t i = 33; i < 41; ++i) expected.insert(i);  // the change time
  bool sawPart = false, sawEdit = false;
  for (const RecordDiff& d : DiffDatabases(before, Bytes())) {
    if (d.record == pos) {
      sawPart = true;
      for (size_t o : d.offsets) EXPECT_TRUE(expected.count(o)) << "offset " << o << " changed";
      // One listed byte that differs is enough. Naming a byte that keeps its value is no failure,
      // since a new field value can share bytes with the old one.
      for (size_t o : edit.offsets) sawEdit |= d.offsets.count(o) != 0;
    } else {
      EXPECT_TRUE(edit.addsPoolName && (d.kindBefore == 'F' || d.kindAfter == 'F'))
          << "record " << d.record << " of kind " << d.kindBefore << " changed";
    }
  }
  // Without this an edit that never reached the database would pass the loop, because an empty
  // list of differences has nothing to object to.
  EXPECT_TRUE(sawPart && sawEdit);
  EXPECT_GT(stored.ChangeTime(), 40000.0);
}

auto Row(const char* caption, const char* text) {
  // Copies the two pointers, not the texts. That holds for string literals, which live as long as
  // the program; a temporary string's c_str() would dangle by the time the test runs.
  return [=](mv::PartEditor& e) { SetRow(e, caption, text); };
}

// Several rows store something other than the text entered. TRIS "True" is stored as 0, and 100
// data EE bytes as 100 / 16 = 6 with the rest dropped. The data sheet loses its ".pdf". Pins count
// from 1 across the ports, with A as port 0: B3 is 1 + 8 * 1 + 3 = 12, and with 16 pins a port C12
// is 1 + 16 * 2 + 12 = 45.
const Edit kEdits[] = {
    {"logical", "PIC12F508", Row("Not Tested", "True"), {1217}, [](const TChipRecord& r) { EXPECT_EQ(r.U8(1217), 1); }},
    {"inverted", "PIC12F508", Row("TRIS", "True"), {chip::kNoTris},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(chip::kNoTris), 0); }},
    {"integer", "PIC12F508", Row("DIP Pins", "28"), {chip::kDipPins},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(chip::kDipPins), 28); }},
    {"hex", "PIC12F508", Row("HW Device ID", "ABC"), {130, 131},
     [](const TChipRecord& r) { EXPECT_EQ(r.U16(130), 0xABC); }},
    {"text", "PIC12F508", Row("Pinout", "Z"), {chip::kPinout},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(chip::kPinout), 'Z'); }},
    {"data sheet", "PIC12F508", Row("Data Sheet PDF", "41236e.pdf"), Range(chip::kDataSheet, 33),
     [](const TChipRecord& r) { EXPECT_EQ(r.ShortString(chip::kDataSheet, 33), "41236e"); }},
    {"list", "PIC12F508", Row("Tested", "Prgm Good, No debug"), {136},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(136), 5); }},
    {"data EE x16", "PIC16F877A", Row("Data EE (bytes)", "100"), {chip::kDataEeSize16},
     [](const TChipRecord& r) { EXPECT_EQ(r.U16(chip::kDataEeSize16), 6); }},
    {"pin choice", "PIC16F877A", Row("Xmit #2", "B3"), {1162},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(1162), 1 + 8 * 1 + 3); }},
    {"pin choice of 16 pins", "PIC24FJ64GA002", Row("IC3", "C12"), {1610},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(1610), 1 + 16 * 2 + 12); }},
    {"16-bit list", "PIC24FJ64GA002", Row("Timer 4/5", "C3,C4"), {1639},
     [](const TChipRecord& r) { EXPECT_EQ(r.U8(1639), 4); }},
    {"fuse, 8-bit encoding", "PIC16F877A",
     [](mv::PartEditor& e) { SetFuse(e, kFreeFuse, "ZZTESTFUSE", "0F00", "0300", "2"); },
     Range(mv::FuseOffset(kFreeFuse), 6),
     [](const TChipRecord& r) {
       const kx::TFuseEntry f = r.Fuse(kFreeFuse);
       EXPECT_EQ(f.mask, 0x0F00);
       EXPECT_EQ(f.value, 0x0300);
       EXPECT_EQ(f.word, 2);
       // The record holds an index into the name pool, not the text. This name is new there, so
       // the row sets `addsPoolName`; the NOWDT rows do not and rely on that name being in the
       // pool already.
       EXPECT_EQ(kx::GetPoolName(f.nameIndex), "ZZTESTFUSE");
     },
     true},
    {"fuse, high half of a 32-bit word", "PIC24FJ64GA002",
     [](mv::PartEditor& e) { SetFuse(e, kFreeFuse, "NOWDT", "030000", "010000", "2"); },
     Range(mv::FuseOffset(kFreeFuse), 6),
     [](const TChipRecord& r) {
       // Only the upper 16 bits are kept: mask 030000 becomes 3 and value 010000 becomes 1. Bit 0
       // of the byte at offset 5 tells which half they belong to.
       const size_t o = mv::FuseOffset(kFreeFuse);
       EXPECT_EQ(r.U16(o), 3);
       EXPECT_EQ(r.U16(o + 2), 1);
       EXPECT_EQ(r.U8(o + 5) & 0x3F, 1 << 1);  // word 2 - 1 in bits 5..1, bit 0 clear: the high half
       EXPECT_EQ(kx::GetPoolName(kx::GetFuseNameIndex(r, kFreeFuse)), "NOWDT");
     }},
    {"fuse, low half", "PIC24FJ64GA002",
     [](mv::PartEditor& e) { SetFuse(e, kFreeFuse, "NOWDT", "0080", "0000", "0"); },
     Range(mv::FuseOffset(kFreeFuse), 6),
     [](const TChipRecord& r) {
       // Mask 0080 fits the lower 16 bits and is stored as it is, with bit 0 set for the low half.
       // The six bits checked are then 31 * 2 + 1 = 63.
       const size_t o = mv::FuseOffset(kFreeFuse);
       EXPECT_EQ(r.U16(o), 0x80);
       EXPECT_EQ(r.U8(o + 5) & 0x3F, 31 << 1 | 1);  // word 0 is stored as 31 (shows 32)
     }},
    {"RAM map", "PIC16F877A",
     [](mv::PartEditor& e) {
       auto& d = static_cast<mv::EditDevice&>(e);
       std::string error;
       // The check expects the opposite pattern in the record: a cell set to 00 is stored as 0xFF.
       ASSERT_TRUE(d.SetRamCell(0x7E, "00", error)) << error;
     },
     {chip::kRamMap + 0x7E}, [](const TChipRecord& r) { EXPECT_EQ(r.U8(chip::kRamMap + 0x7E), 0xFF); }},
    {"bank flags", "PIC18F452",
     [](mv::PartEditor& e) {
       auto& d = static_cast<mv::EditDevice&>(e);
       // The Banks view is a precondition for the next step, which sets a bank flag. The flag is
       // stored inverted: true becomes 0.
       ASSERT_EQ(d.Layout(), mv::EditDevice::RamView::Banks);
       d.Banks()[9] = true;
     },
     {chip::kRamMap + 9}, [](const TChipRecord& r) { EXPECT_EQ(r.U8(chip::kRamMap + 9), 0); }},
    {"interrupts", "PIC16F877A",
     [](mv::PartEditor& e) {
       ASSERT_GT(e.InterruptChecks().size(), 3u);
       // Entry 2 of this part's list is bit 3 of the stored set. The check wants that bit on after
       // the flip, so the row relies on the database having it off.
       e.InterruptChecks()[2] = !e.InterruptChecks()[2];
     },
     {chip::kInterruptSet}, [](const TChipRecord& r) { EXPECT_TRUE(r.Bit(chip::kInterruptSet, 3) != 0); }},
    {"errata", "PIC16F877A", [](mv::PartEditor& e) { e.Errata()[12] = true; },
     {chip::kErrata + 1}, [](const TChipRecord& r) { EXPECT_TRUE(r.Bit(chip::kErrata, 12)); }},
    {"family", "PIC12F508",  // to the SX core, which holds its program, stack and RAM too
     [](mv::PartEditor& e) { static_cast<mv::EditDevice&>(e).CheckButton(4); },
     {chip::kFamily}, [](const TChipRecord& r) { EXPECT_EQ(r.FamilyCode(), 4); }},
    {"port", "PIC24FJ64GA002",
     [](mv::PartEditor& e) {
       std::string error;
       ASSERT_TRUE(e.SetPortText(1, "1000000000000001", error)) << error;
     },
     {chip::kPortMasks + 1, chip::kPortMasksHigh + 1},
     [](const TChipRecord& r) {
       // The 16 digits are split over two tables. The two ones stand at the ends, so each byte
       // gets one: 0x01 in the low byte and 0x80 in the high byte.
       EXPECT_EQ(r.U8(chip::kPortMasks + 1), 0x01);
       EXPECT_EQ(r.U8(chip::kPortMasksHigh + 1), 0x80);
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, EditTable, ::testing::ValuesIn(kEdits), [](const auto& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores, so "fuse, low half" becomes
  // "fuse__low_half". The cast keeps a negative char away from isalnum, for which it would be
  // undefined.
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(uint8_t(*c)) ? *c : '_';
  return name;
});

}  // namespace
}  // namespace morvanetest
