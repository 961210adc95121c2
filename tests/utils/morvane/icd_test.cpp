// The debugger-interface frame: HEX files from gpasm and srec_cat loaded
// into the image at the offsets of the users' family, refused files, the
// read-algorithm table, forced fuses, and Copy and Rename on names and ids.
#include <gtest/gtest.h>

#include <fstream>

#include "kx_dirs.h"
#include "morvane_fixture.h"
#include "mvhex.h"
#include "mvicd.h"
#include "run_tool.h"

namespace morvanetest {
namespace {

// Offset in the interface record of the first image byte; the load tests read the bytes at this
// offset plus the image offset.
constexpr size_t kImage = 766;

// Adds an interface record and makes `user` (when given) use it.
void AddInterface(uint8_t id, const std::string& name, const std::string& user = "") {
  // Writes the interface record first and then, when a user is named, patches only the interface
  // id in that chip's record. A failed ASSERT leaves this helper alone and not the test that
  // called it, so a later failure may start here.
  kx::TIcdRecord r;
  r.SetName(name);
  r.SetKind('I');
  r.SetU8(kx::TIcdRecord::kId, id);
  // Each slot is 16 bits wide, hence the step of 2. FFFF is what LoadShowsTheRecordAndItsUsers
  // expects to read back from cell 0.
  for (unsigned k = 0; k < kx::TIcdRecord::kRamSlotCount; ++k) r.SetU16(kx::TIcdRecord::kRamSlots + 2 * k, 0xFFFF);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::AddDeviceRecord(r); }), "");
  if (user.empty()) return;
  kx::TChipRecord part;
  kx::RecordPos pos = 0;
  // The position found here is needed for the rewrite below, which puts the same record back in
  // place with its other fields as they were read.
  ASSERT_TRUE(kx::FindDeviceRecord(user, part, &pos));
  part.SetU8(kx::chip::kIcdId, id);
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, user, 'C', part); }), "");
}

// Gives every test three interfaces, each used by one chip of a different family, since the user
// decides how addresses in a HEX file are counted.
class IcdTest : public DatabaseTest {
 protected:
  // The records must be in the database before Open, because the window fills its lists from the
  // file at that point. They are added in the order 3, 5, 1, so ids 2 and 4 stay free for the Copy
  // test.
  void SetUp() override {
    kx::SetDeviceFile(db_);
    AddInterface(3, "ICD-18", "PIC18F452");
    AddInterface(5, "ICD-33F", "DSPIC33FJ128GP802");
    AddInterface(1, "ICD-14", "PIC16F877A");
    Open();
  }
  // Finds the item by its full text, two-digit id and name, then goes to the page and clicks it.
  // The frame returned is the same object on each call, so a reference kept from an earlier Show
  // sees the interface shown last.
  mv::IcdFrame& Show(const std::string& item) {
    const int index = main_->List(mv::kListInterfaces).FindExact(item);
    EXPECT_TRUE(main_->ChangePage(mv::kPageInterfaces));
    EXPECT_TRUE(main_->ClickList(mv::kListInterfaces, index));
    EXPECT_TRUE(main_->Interfaces().Visible()) << item;
    return main_->Interfaces();
  }
  // Reads the trace of the latest LoadHex, which has one line for each address it looked at.
  std::string Trace() { return testsupport::ReadFile(main_->Interfaces().TracePath()); }
};

// Besides the record's own fields this checks what follows from the user: the PIC18 gives unit B
// and a narrow frame, the dsPIC33 gives unit W and a wide one.
TEST_F(IcdTest, LoadShowsTheRecordAndItsUsers) {
  mv::IcdFrame& icd = Show("03 ICD-18");
  EXPECT_EQ(icd.icdName, "ICD-18");
  EXPECT_EQ(icd.chips, std::vector<std::string>{"PIC18F452"});
  EXPECT_EQ(icd.UnitLabel(), "B");
  EXPECT_FALSE(icd.Wide());
  EXPECT_EQ(icd.RamCellText(0), "FFFF");
  EXPECT_EQ(Show("05 ICD-33F").UnitLabel(), "W");
  EXPECT_TRUE(icd.Wide());
  // "Size:" up to the next multiple of 1024.
  icd.debugStart = "7DC0";
  // 7DC0h is 32192 and the next multiple of 1024 is 32768, which leaves 576, or 240h. The second
  // start, 800h, already is a multiple, so its size is 0 and not 400h.
  icd.SizeFromStart();
  EXPECT_EQ(icd.debugSize, "240");
  icd.debugStart = "800";
  icd.SizeFromStart();
  EXPECT_EQ(icd.debugSize, "0");
}

// A PIC18 user: byte addresses. gpasm writes an upper-address record
// first and one for the configuration bytes at 300000h.
TEST_F(IcdTest, GpasmFileForAPic18User) {
  mv::IcdFrame& icd = Show("03 ICD-18");
  // Four bytes from 7DC0h end at 7DC3h, while the source below defines six, so the last two fall
  // outside the requested range.
  icd.debugStart = "7DC0";
  icd.debugSize = "4";
  const std::string asm_ = dir_.Write("exec.asm",
                                      "\tprocessor 18F452\n\tconfig WDT=OFF\n\torg 0x7DC0\n"
                                      "\tdb 0x11, 0x22, 0x33, 0x44, 0x55, 0x66\n\tend\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-a", "inhx32", "-o", dir_ / "exec.hex", asm_}, ""), 0);
  const std::string hex = testsupport::ReadFile(dir_ / "exec.hex");
  // Makes sure that the assembler's output holds the record for 300000h; without it the OUT OF
  // SPACE check below would have nothing to test.
  ASSERT_NE(hex.find(":020000040030CA"), std::string::npos) << hex;
  ASSERT_TRUE(icd.LoadHex(dir_ / "exec.hex"));
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: 4 bytes loaded.");
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(icd.Working().U8(kImage + i), 0x11 * (i + 1)) << i;
  // The fifth byte of the file, 55h at 7DC4h, must not spill into the image behind the four
  // requested ones.
  EXPECT_EQ(icd.Working().U8(kImage + 4), 0);
  EXPECT_EQ(icd.BytesLabel(), "004h bytes");
  const std::string trace = Trace();
  // rfind with position 0 matches only at the start of the text, so the range line has to come
  // first in the trace.
  EXPECT_EQ(trace.rfind("Hexfile Range Requested: 007DC0 to 007DC3\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("007DC0: used 11\n"), std::string::npos);
  // Bytes that are not loaded are still traced, with different words: OOR just behind the range,
  // OUT OF SPACE for the configuration bytes far above it.
  EXPECT_NE(trace.find("007DC4: OOR\n"), std::string::npos);
  EXPECT_NE(trace.find("300001: OUT OF SPACE\n"), std::string::npos);
  EXPECT_EQ(icd.TracePath().rfind(kx::GetUserDataDir(), 0), 0u);
}

// A family-6 user: word addresses doubled, every fourth byte dropped.
TEST_F(IcdTest, SrecordFileForAFamily6User) {
  mv::IcdFrame& icd = Show("05 ICD-33F");
  icd.debugStart = "10000";  // byte address 20000h
  icd.debugSize = "100";
  // Generates 16 bytes, 1 to 8 twice, from 20000h to 2000Fh. Dropping the fourth of each group of
  // four leaves the 12 bytes expected below.
  ASSERT_EQ(testsupport::RunCaptured({"srec_cat", "-generate", "0x20000", "0x20010", "-repeat-data", "1", "2", "3",
                                      "4", "5", "6", "7", "8", "-o", dir_ / "exec.hex", "-intel"},
                                     ""),
            0);
  // The upper address 0002h in this record is what places the data at 20000h.
  ASSERT_NE(testsupport::ReadFile(dir_ / "exec.hex").find(":020000040002F8"), std::string::npos);
  ASSERT_TRUE(icd.LoadHex(dir_ / "exec.hex"));
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: 12 bytes loaded.");
  const std::vector<uint8_t> expected = {1, 2, 3, 5, 6, 7, 1, 2, 3, 5, 6, 7};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(icd.Working().U8(kImage + i), expected[i]) << i;
  const std::string trace = Trace();
  // Offset 3 from the start is dropped, so 05 at offset 4 lands directly behind 03 in the image.
  EXPECT_NE(trace.find("020002: used 03\n020003: removed\n020004: used 05\n"), std::string::npos) << trace;
}

// With dropping on, an offset a maps to a minus a/4 in whole numbers, and offsets 3 and 7 give -1
// for no place in the image. Offset 8, for example, becomes 6.
TEST(ImageOffsets, Family6DropsEveryFourthByte) {
  const long expected[] = {0, 1, 2, -1, 3, 4, 5, -1, 6};
  for (unsigned a = 0; a < 9; ++a) EXPECT_EQ(mv::ImageOffset(0x400 + a, 0x400, true), expected[a]) << a;
  EXPECT_EQ(mv::ImageOffset(0x405, 0x400, false), 5);
  // An address below the start wraps to a large positive offset and is thereby kept apart from -1,
  // which marks a dropped byte.
  EXPECT_EQ(mv::ImageOffset(0x3FF, 0x400, false), 65535);  // modulo 65536
}

// One malformed file with the part of the message that must name the faulty line and the reason.
struct BadHex {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must differ between cases.
  const char* name;
  // A std::string and not a C string, because the random bytes may contain zeros.
  std::string text;
  const char* line;
};

class BadHexFiles : public IcdTest, public ::testing::WithParamInterface<BadHex> {};

TEST_P(BadHexFiles, RefusedByLineImageUnchanged) {
  mv::IcdFrame& icd = Show("03 ICD-18");
  icd.debugStart = "0";
  icd.debugSize = "100";
  const kx::TIcdRecord before = icd.Working();
  const std::string path = dir_.Write("bad.hex", GetParam().text);
  EXPECT_FALSE(icd.LoadHex(path));
  // Compares the whole record and not just the image, so a refused file may not touch any other
  // field either.
  EXPECT_TRUE(icd.Working().bytes == before.bytes);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find(GetParam().line), std::string::npos) << dialogs_.log.back();
  EXPECT_NE(dialogs_.log.back().find("is refused"), std::string::npos);
}

// A generator with a fixed seed gives the same bytes on every run, so a failure can be repeated.
// The 32-bit unsigned product wraps, which the language defines.
std::string RandomBytes() {
  std::string s;
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) s += char((x = x * 1103515245 + 12345) >> 16);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHexFiles,
    ::testing::Values(BadHex{"Checksum", ":0400000011223344AA\n:00000001FF\n", "line 1: the record's checksum"},
                      BadHex{"Length", ":020000000102FB\n:050000001122334455\n", "line 2: the record's length"},
                      BadHex{"Short", ":040000001122334452\n:0000\n", "line 2: the record is too short"},
                      BadHex{"NoColon", "; comment\n\n040000001122334452\n", "line 3: a record must begin"},
                      BadHex{"NotHex", ":04000000112G3344A6\n", "line 1: the record holds a character"},
                      BadHex{"MegabyteLine", ":" + std::string(1 << 20, '0') + "\n", "line 1: the line is too long"},
                      BadHex{"RandomBytes", RandomBytes(), "line 1:"},
                      BadHex{"UpperAddressLength", ":03000004000102F6\n", "line 1: an upper-address record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IcdTest, AddressesPastFourGigabytesAndNothingInRange) {
  mv::IcdFrame& icd = Show("01 ICD-14");
  icd.debugStart = "1F00";
  icd.debugSize = "100";
  // Upper address FFFF0000h, data at FFFFFFFEh and on past 4 GB.
  const std::string path = dir_.Write("far.hex", ":02000004FFFFFC\n:04FFFE0001020304F5\n:00000001FF\n");
  // Sets the file's time so that the load date can be compared: 1700000000 seconds after the epoch
  // is 14 November 2023, 22:13:20 in UTC.
  testsupport::SetFileTime(path, 1700000000);
  // A well-formed file with no byte in range is not an error; the load succeeds and reports 0
  // bytes.
  ASSERT_TRUE(icd.LoadHex(path));
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: 0 bytes loaded.");
  // The four bytes start at FFFFFFFEh, so the last is at 100000001h. Addresses therefore need more
  // than 32 bits; a wrapped one would show up as address 1.
  EXPECT_NE(Trace().find("100000001: OUT OF SPACE\n"), std::string::npos) << Trace();
  EXPECT_EQ(icd.BytesLabel(), "000h bytes");
  EXPECT_EQ(icd.LoadDateLabel(), "14-Nov-23  22:13");
}

TEST(HexReader, DataFromType00OnlyAndEndRecord) {
  std::vector<mv::HexByte> bytes;
  std::string error;
  // The last line lacks its checksum and would be refused if it were read, so success proves that
  // reading stops at the end record.
  ASSERT_TRUE(mv::ReadIntelHex(":020000021000EC\n:0100100041AE\n:00000001FF\n:0100200042\n", bytes, error)) << error;
  ASSERT_EQ(bytes.size(), 1u);  // the type-02 record moves nothing; nothing after the end
  EXPECT_EQ(bytes[0].address, 0x10u);
  EXPECT_EQ(bytes[0].value, 0x41);
}

// Row 0 is the heading and row n shows one slot, or two when its method uses an alias. Slots are
// four bytes apart, with slot n's start at 272 + 4n and its method at 275 + 4n, so slot 0 would
// overlap ROM end at 270 and the W address at 274.
TEST_F(IcdTest, ReadAlgorithmRowsPlusMinusAndAliases) {
  mv::IcdFrame& icd = Show("01 ICD-14");
  icd.romEnd = "ABCD1234";  // the bytes of slot 0 with the W address
  icd.wAddress = "5678";
  // Moves the two texts into the working record, so that the bytes in front of slot 1 are not zero
  // when the rows are shifted.
  ASSERT_EQ(icd.CollectFields(), "");
  std::string error;
  // Columns are start, length, method and alias. The ASSERT leaves only the lambda, so the test
  // goes on after a refused cell.
  auto set = [&](int row, int column, const std::string& text) {
    ASSERT_TRUE(icd.SetReadCell(row, column, text, error)) << error;
  };
  set(1, 0, "0100");
  set(1, 1, "10");
  set(1, 2, "Use Alias ==>");
  set(1, 3, "0180");  // the alias: slot 2's start
  set(2, 0, "0200");
  set(2, 2, "Read ICD");
  EXPECT_EQ(icd.SlotOfRow(2), 3);  // slot 2 is row 1's alias
  // The alias cell of row 1 is in use and the one of row 2 is not; ReadCellWhite tells the two
  // apart.
  EXPECT_FALSE(icd.ReadCellWhite(1, 3));
  EXPECT_TRUE(icd.ReadCellWhite(2, 3));
  EXPECT_EQ(icd.ReadCellText(0, 2), "How");
  EXPECT_EQ(icd.ReadCellText(1, 3), "0180");
  EXPECT_EQ(icd.ReadCellText(2, 0), "0200");
  // "+" on row 1: an empty slot, not the bytes of ROM end and W.
  icd.InsertSlot(1);
  EXPECT_EQ(icd.ReadCellText(1, 0), "0000");
  EXPECT_EQ(icd.ReadCellText(1, 1), "00");
  EXPECT_EQ(icd.ReadCellText(1, 2), "None");
  // The alias row moves down as a pair: it now takes slots 2 and 3, which puts the row below it on
  // slot 4.
  EXPECT_EQ(icd.ReadCellText(2, 0), "0100");
  EXPECT_EQ(icd.ReadCellText(2, 2), "Use Alias ==>");
  EXPECT_EQ(icd.ReadCellText(3, 0), "0200");
  // "+" on row 3 (slot 4): repeats slot 3's start and length, method None.
  icd.InsertSlot(3);
  EXPECT_EQ(icd.ReadCellText(3, 0), "0180");
  EXPECT_EQ(icd.ReadCellText(3, 2), "None");
  EXPECT_EQ(icd.ReadCellText(4, 0), "0200");
  // "-" on row 1 and row 2 bring the table back to its first rows.
  icd.RemoveSlot(1);
  EXPECT_EQ(icd.ReadCellText(1, 0), "0100");
  icd.RemoveSlot(2);
  EXPECT_EQ(icd.ReadCellText(2, 0), "0200");
  EXPECT_EQ(icd.ReadCellText(2, 2), "Read ICD");
  // Collected and saved: the methods land in their bytes.
  ASSERT_TRUE(icd.Save());
  kx::TDeviceFileRecord stored;
  ASSERT_TRUE(kx::FindIcdRecord(1, stored));
  // Slot 1's method is at 279 and holds 6 for the alias; slot 2's start at 280 holds the alias
  // address; slot 3's method at 287 holds 1 for Read ICD.
  EXPECT_EQ(stored.U8(275 + 4), 6);
  EXPECT_EQ(stored.U16(276 + 4), 0x180);
  EXPECT_EQ(stored.U8(275 + 12), 1);
  // ROM end and the W address must come through the insertions and removals unchanged, although
  // they lie directly in front of the slots.
  EXPECT_EQ(stored.U32(270), 0xABCD1234u);
  EXPECT_EQ(stored.U16(274), 0x5678);
  // The length is a single byte shown as two digits, so three digits are refused.
  EXPECT_FALSE(icd.SetReadCell(1, 1, "123", error));
}

TEST_F(IcdTest, ForcedFusesFromTheWholePool) {
  // Fill the name pool past 255 names.
  std::string last;
  ASSERT_EQ(kx::SaveDeviceChanges([&] {
              // FindPoolName gives 0 for an unknown name, so the loop adds names until it meets
              // one already present or has tried 300. The last one added gets the highest index.
              for (int i = 0; kx::FindPoolName("ZFUSE" + std::to_string(i)) == 0 && i < 300; ++i) {
                last = "ZFUSE" + std::to_string(i);
                kx::AddPoolName(last);
              }
            }),
            "");
  kx::LoadNamePool();
  const uint16_t far = kx::FindPoolName(last);
  // The index must not fit in one byte, or the test could not notice a fuse index cut to 8 bits.
  ASSERT_GT(far, 255);
  mv::IcdFrame& icd = Show("01 ICD-14");
  // Mixes commas, spaces and an empty first entry. The separators alone make no fuse, so the four
  // names take slots 0 to 3.
  icd.forcedFuses = " ,NOWDT, bogus, " + last + " NOPROTECT";
  // An unknown fuse is reported once and does not stop the save.
  ASSERT_TRUE(icd.Save());
  ASSERT_EQ(dialogs_.log.size(), 1u);
  EXPECT_EQ(dialogs_.log[0], "Device Table Editor: BOGUS is not a valid fuse");
  kx::TDeviceFileRecord stored;
  ASSERT_TRUE(kx::FindIcdRecord(1, stored));
  const kx::TIcdRecord record(stored);
  EXPECT_EQ(record.ForcedFuse(0), kx::FindPoolName("NOWDT"));
  EXPECT_EQ(record.ForcedFuse(1), 0);  // the bad name's slot stays empty
  EXPECT_EQ(record.ForcedFuse(2), far);
  EXPECT_EQ(record.ForcedFuse(3), kx::FindPoolName("NOPROTECT"));
  // Showing another interface and coming back rebuilds the text from the stored record. The empty
  // slot 1 is skipped there, so the names come back joined by commas without a gap.
  Show("03 ICD-18");
  EXPECT_EQ(Show("01 ICD-14").forcedFuses, "NOWDT, " + last + ", NOPROTECT");
}

TEST_F(IcdTest, RenameAndCopyRefuseListedNamesAndFullIds) {
  mv::IcdFrame& icd = Show("03 ICD-18");
  // Typed names are compared without regard to case, so this one collides with the listed ICD-14
  // and the record keeps its name.
  dialogs_.Text("icd-14");
  icd.Rename();
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: That device is already defined.");
  EXPECT_EQ(icd.icdName, "ICD-18");
  dialogs_.Text("icd-new");
  icd.Rename();
  EXPECT_EQ(main_->List(mv::kListInterfaces).Selected(), "03 ICD-NEW");
  kx::TDeviceFileRecord stored;
  ASSERT_TRUE(kx::FindIcdRecord(3, stored));
  EXPECT_EQ(stored.Name(), "ICD-NEW");
  // Copy takes the lowest id not listed.
  dialogs_.Text("icd-copy");
  // Ids 1, 3 and 5 are in the list, so the copy gets 2.
  icd.CopyInterface();
  EXPECT_EQ(main_->List(mv::kListInterfaces).Selected(), "02 ICD-COPY");
  EXPECT_EQ(main_->Interfaces().icdName, "ICD-COPY");
  ASSERT_TRUE(kx::FindIcdRecord(2, stored));
  EXPECT_EQ(stored.Name(), "ICD-COPY");
  // With every id taken, Copy refuses.
  for (int id = 1; id <= 99; ++id)
    if (main_->List(mv::kListInterfaces).FindExact(mv::InterfaceItem(uint8_t(id), "X" + std::to_string(id))) < 0)
      main_->List(mv::kListInterfaces).items.push_back(mv::InterfaceItem(uint8_t(id), "X" + std::to_string(id)));
  // Taken before the refused copy, to show that it adds no record to the database. The ids above
  // were filled in the list alone.
  const kx::RecordPos records = kx::DeviceRecordCount();
  dialogs_.Text("icd-full");
  main_->Interfaces().CopyInterface();
  EXPECT_NE(dialogs_.log.back().find("Every interface id from 1 to 99 is taken"), std::string::npos);
  EXPECT_EQ(kx::DeviceRecordCount(), records);
}

TEST_F(IcdTest, UnsavedEditAskedOnLeavingAndDeleted) {
  mv::IcdFrame& icd = Show("01 ICD-14");
  icd.romStart = "1F00";
  // Button 3 is Yes, so leaving the page stores the edited ROM start.
  dialogs_.Button(3);
  ASSERT_TRUE(main_->ChangePage(mv::kPageParts));
  EXPECT_EQ(dialogs_.log.back(), "Confirm: Save changes made to this entry");
  kx::TDeviceFileRecord stored;
  ASSERT_TRUE(kx::FindIcdRecord(1, stored));
  EXPECT_EQ(stored.U32(266), 0x1F00u);
  // Seven digits are not needed to be refused; letters outside the hexadecimal range make the save
  // fail as well.
  icd.debugStart = "XYZ";  // refused on save
  EXPECT_FALSE(icd.Save());
  EXPECT_NE(dialogs_.log.back().find("\"Start Address:\" takes up to 6 hexadecimal digits"), std::string::npos);
  // Puts a valid number back before the interface is shown again for the delete question, which
  // the queued Yes then answers.
  icd.debugStart = "0";
  dialogs_.Button(3);
  Show("01 ICD-14").AskDelete();
  EXPECT_FALSE(kx::FindIcdRecord(1, stored));
  // Deleting must take the item off the list too, not only the record out of the database.
  EXPECT_EQ(main_->List(mv::kListInterfaces).FindExact("01 ICD-14"), -1);
  EXPECT_FALSE(main_->Interfaces().Visible());
}

}  // namespace
}  // namespace morvanetest
