// Access to a database file: look-ups by name and position, enumeration,
// the writers, the name pool, the register lists, and damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

#include "kx_chipr.h"

namespace fs = std::filesystem;
using namespace kx;

namespace {

// Builds a part record that passes the database check with only name, family and id chosen by the
// caller. The RAM map is 0 for addresses 0x10 to 0x1F and 0xFF elsewhere, and the configuration
// address follows the family.
TChipRecord Part(const std::string& name, uint8_t family, uint16_t mplabId) {
  TChipRecord r;
  r.SetName(name);
  r.SetKind('C');
  r.SetU8(chip::kFamily, family);
  r.SetU16(chip::kMplabId, mplabId);
  // What a part of either family can hold, so that the database check passes.
  r.SetU32(chip::kProgramWords, 512);
  r.SetU8(chip::kStack, 2);
  for (unsigned a = 0; a < chip::kRamMapSize; ++a) r.SetU8(chip::kRamMap + a, a >= 0x10 && a < 0x20 ? 0 : 0xFF);
  r.SetU8(chip::kScratchRam, 0x10);
  r.SetU32(chip::kConfigLocation, family == kFamily12Bit ? 0xFFF : 0x2007);
  if (family == kFamily12Bit) r.SetU32(chip::kIdLocation, 512);
  return r;
}

// Sets only the name and the kind. Tests that need contents write them from byte 60 on, where the
// payload of these records starts.
TDeviceFileRecord Other(const std::string& name, char kind) {
  TDeviceFileRecord r;
  r.SetName(name);
  r.SetKind(kind);
  return r;
}

// Gives each test its own folder and database path, named after the process and the test so that
// parallel runs do not share files. Nothing is written in SetUp, so a test starts without a
// database until it creates one.
class DeviceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("devdb_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "devices4.dat").string();
    SetDeviceFile(path_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the records back to back and replaces the old file, so a record's index in the vector
  // is its position in the file. An empty vector leaves an empty file.
  void WriteRecords(const std::vector<TDeviceFileRecord>& records) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (const auto& r : records) out.write(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  // Five records: parts of two families, a test part, a debugger record and
  // a register-definition record.
  void WriteFive() {
    // The order matters, as tests address these records by position: the two PIC16 parts are 0 and
    // 1, TPART is 2, the debugger record 3 and the register record 4.
    TDeviceFileRecord icd = Other("ICD-U64 BASE", 'I');
    icd.SetU8(TIcdRecord::kId, 3);
    WriteRecords({Part("PIC16F54", 0, 0x6F54), Part("PIC16F84A", 1, 0x6F84), Part("TPART", 0, 0x1234), icd,
                  Other("@Bytes00", 'b')});
    SetDeviceFile(path_);
  }
  std::vector<uint8_t> FileBytes() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(DeviceFileTest, LookUpByNameAndByPosition) {
  WriteFive();
  TDeviceFileRecord r;
  // A value no record of this file can have, so the check below proves that the look-up stored the
  // position.
  RecordPos pos = 99;
  EXPECT_TRUE(FindDeviceRecord("PIC16F84A", r, &pos));
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(FindDeviceRecord("pic16f84a", r));  // case matters
  EXPECT_TRUE(FindDeviceRecord("##00004", r, &pos));  // any kind
  EXPECT_EQ(r.Name(), "@Bytes00");
  EXPECT_EQ(pos, 4u);
  EXPECT_FALSE(FindDeviceRecord("@#00004", r));  // parts and debugger records only
  EXPECT_TRUE(FindDeviceRecord("@#00003", r));
  EXPECT_EQ(r.Kind(), 'I');
  // The five records end at position 4. Looking past them returns false and hands back a record
  // named "@EOF", so a caller can test either one.
  EXPECT_FALSE(FindDeviceRecord("##00005", r));
  EXPECT_EQ(r.Name(), "@EOF");
  // A position prefix without digits, or with something other than decimal digits as in the 0x1
  // case below, finds nothing instead of being read as position 0.
  EXPECT_FALSE(FindDeviceRecord("@#", r));
  EXPECT_EQ(r.Name(), "@EOF");
  EXPECT_FALSE(FindDeviceRecord("@#0x1", r));
  EXPECT_TRUE(FindIcdRecord(3, r, &pos));
  EXPECT_EQ(pos, 3u);
  EXPECT_FALSE(FindIcdRecord(4, r));
}

TEST_F(DeviceFileTest, EnumerationByFamilyAndTestParts) {
  WriteFive();
  // Collects the names in file order. The callback returns true to go on to the next record.
  auto names = [](DeviceSet set) {
    std::vector<std::string> out;
    ForEachDevice([&](const TChipRecord& r) {
      out.push_back(r.Name());
      return true;
    }, set);
    return out;
  };
  EXPECT_EQ(names(kAllFamilies), (std::vector<std::string>{"PIC16F54", "PIC16F84A"}));
  EXPECT_EQ(names(FamilyBit(1)), (std::vector<std::string>{"PIC16F84A"}));
  // A directories.ini beside the database brings the test parts into the enumeration. TPART is
  // missing from the first list and present after the file is set again.
  std::ofstream(dir_ / "directories.ini") << "[dir]\n";
  SetDeviceFile(path_);
  EXPECT_EQ(names(FamilyBit(0)), (std::vector<std::string>{"PIC16F54", "TPART"}));
  int calls = 0;
  // A callback that returns false ends the walk at once, and ForEachDevice passes that on as its
  // own false result.
  EXPECT_FALSE(ForEachDevice([&](const TChipRecord&) { return ++calls, false; }, kAllFamilies));
  EXPECT_EQ(calls, 1);

  std::vector<std::string> list;
  // The result is the zero-based position in the filled list of the part with the given id. TPART
  // has 0x1234 and is third, so 2 comes back.
  EXPECT_EQ(FillDeviceList(list, kAllFamilies, 0x1234), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"PIC16F54", "PIC16F84A", "TPART"}));
  // The id belongs to a part of family 0 while only family 1 is listed. The fallback is 0, the
  // same number the first entry has.
  EXPECT_EQ(FillDeviceList(list, FamilyBit(1), 0x6F54), 0);  // not listed: no position
  EXPECT_EQ(DeviceNameFromId(0x6F84), "PIC16F84A");
  EXPECT_EQ(DeviceNameFromId(0x4444), "");
}

TEST_F(DeviceFileTest, MissingFile) {
  SetDeviceFile((dir_ / "none.dat").string());
  TDeviceFileRecord r;
  EXPECT_FALSE(FindDeviceRecord("PIC16F54", r));
  EXPECT_FALSE(FindIcdRecord(1, r));
  // The callback would stop the walk with false, so a true result shows it was never called.
  // Look-ups and enumeration treat a missing file as empty, while the two calls below throw.
  EXPECT_TRUE(ForEachDevice([](const TChipRecord&) { return false; }, kAllFamilies));
  std::vector<std::string> list;
  EXPECT_THROW(FillDeviceList(list, kAllFamilies, 0), DeviceFileError);
  EXPECT_THROW(DeviceNameFromId(0), DeviceFileError);
}

TEST_F(DeviceFileTest, AddReusesUnusedAndRewriteChecksTheStoredRecord) {
  WriteFive();
  TDeviceFileRecord r;
  RecordPos pos = 0;
  ASSERT_TRUE(FindDeviceRecord("PIC16F84A", r, &pos));
  // Delete: rewrite as a free record.
  TDeviceFileRecord unused = r;
  // A free record is marked by this name together with a blank kind, and the rest of its bytes may
  // stay as they were.
  unused.SetName("@UNUSED");
  unused.SetKind(' ');
  // The name and kind passed here must match what is stored at that position before it is
  // overwritten, which protects against a position that has gone stale.
  RewriteDeviceRecord(pos, "PIC16F84A", 'C', unused);
  EXPECT_FALSE(FindDeviceRecord("PIC16F84A", r));
  // The freed position 1 is used first. The next part finds no free record and is appended at 5,
  // so the file grows from five records to six.
  EXPECT_EQ(AddDeviceRecord(Part("PIC16F628A", 1, 0x628A)), 1u);
  EXPECT_EQ(AddDeviceRecord(Part("PIC16F877A", 1, 0x877A)), 5u);
  EXPECT_EQ(DeviceRecordCount(), 6u);

  // A failed look-up leaves nothing to rewrite, and a rewrite naming the
  // wrong record writes nothing.
  EXPECT_FALSE(FindDeviceRecord("PIC99X", r));
  const auto before = FileBytes();
  // Each of the three calls breaks one condition: position 5 holds another name, then the right
  // name with the wrong kind, then position 6 lies past the last record.
  EXPECT_THROW(RewriteDeviceRecord(5, "PIC99X", 'C', Part("PIC99X", 0, 1)), DeviceFileError);
  EXPECT_THROW(RewriteDeviceRecord(5, "PIC16F877A", 'I', Part("PIC99X", 0, 1)), DeviceFileError);
  EXPECT_THROW(RewriteDeviceRecord(6, "PIC16F877A", 'C', Part("PIC99X", 0, 1)), DeviceFileError);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(DeviceFileTest, NamePoolGrowsAcrossItsRecordBoundary) {
  WriteRecords({Part("PIC16F54", 0, 1)});
  SetDeviceFile(path_);
  LoadNamePool();
  // Names are numbered from 1 and kept in upper case. A name that differs only in case gets the
  // existing number, so the third call returns 1 again.
  EXPECT_EQ(AddPoolName("nowdt"), 1);
  EXPECT_EQ(AddPoolName("WDT"), 2);
  EXPECT_EQ(AddPoolName("NoWdt"), 1);
  // Names of 30 characters: the 130th and later ones lie beyond 4000 bytes.
  std::vector<std::string> names;
  // Each name takes 31 bytes with its NUL, after 10 bytes for the first two. 128 of them end at
  // byte 3978 and the next one runs to 4009, across the 4000-byte limit of one record.
  for (int i = 0; i < 200; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "FUSE_WORD_NUMBER_%013d", i);
    names.push_back(buf);
    ASSERT_EQ(AddPoolName(buf), 3 + i);
  }
  int poolRecords = 0;
  TDeviceFileRecord r;
  // Reads each record by position, whatever its kind, and counts the pool records. The text is 10
  // + 200 * 31 = 6210 bytes, which needs two.
  for (RecordPos p = 0; p < DeviceRecordCount(); ++p) {
    char name[16];
    std::snprintf(name, sizeof name, "##%05u", unsigned(p));
    ASSERT_TRUE(FindDeviceRecord(name, r));
    poolRecords += r.Kind() == 'F';
  }
  EXPECT_EQ(poolRecords, 2);
  LoadNamePool();  // from the file again
  EXPECT_EQ(GetPoolName(1), "NOWDT");
  for (int i = 0; i < 200; ++i) ASSERT_EQ(GetPoolName(uint16_t(3 + i)), names[i]) << i;
  // Number 0 means no name, and 203 is one past the last name, 202. Both give an empty string
  // instead of an error.
  EXPECT_EQ(GetPoolName(0), "");
  EXPECT_EQ(GetPoolName(203), "");
  EXPECT_EQ(AddPoolName(names[150]), 153);
}

TEST_F(DeviceFileTest, NamePoolWithAnEmptyName) {
  TDeviceFileRecord pool = Other("@4", 'F');
  const char text[] = "A\0\0\0B\0";  // "A", "", then "B": the two NULs end the chunk after "A"
  // The literal's own closing NUL is left out, so exactly the six bytes written above are copied.
  std::memcpy(&pool.bytes[60], text, sizeof text - 1);
  WriteRecords({pool, Part("PIC16F54", 0, 1)});
  SetDeviceFile(path_);  // the pool is not loaded: adding must still keep "A"
  // The new name goes right after "A", where the chunk ends, and therefore gets number 2. The "B"
  // behind the two NULs is not counted.
  EXPECT_EQ(AddPoolName("C"), 2);
  LoadNamePool();
  EXPECT_EQ(GetPoolName(1), "A");
  EXPECT_EQ(GetPoolName(2), "C");

  // A chunk that ends on a separator followed by one that starts with
  // another gives an empty name, which ends the search: "B" after it is not
  // found, and the new "B" gets the number of the place it is appended at.
  TDeviceFileRecord first = Other("@4", 'F'), second = Other("@4", 'F');
  // 3999 letters and their NUL fill the 4000 bytes of pool text in the first record. The second
  // record starts with a NUL, which makes name 2 empty and "B" name 3, so the next free number is
  // 4.
  std::fill(first.bytes.begin() + 60, first.bytes.begin() + 60 + 3999, 'A');
  first.bytes[60 + 3999] = 0;
  const char rest[] = "\0B\0";
  std::memcpy(&second.bytes[60], rest, sizeof rest - 1);
  WriteRecords({first, second});
  SetDeviceFile(path_);
  LoadNamePool();
  EXPECT_EQ(GetPoolName(2), "");
  EXPECT_EQ(GetPoolName(3), "B");
  const uint16_t n = AddPoolName("B");
  EXPECT_EQ(n, 4);
  LoadNamePool();
  EXPECT_EQ(GetPoolName(n), "B");
}

TEST_F(DeviceFileTest, NamePoolStopsAt1023Names) {
  WriteRecords({});
  SetDeviceFile(path_);
  // Starting from an empty file also shows that the first pool record is created when it is
  // needed.
  for (int i = 1; i <= 1023; ++i) ASSERT_EQ(AddPoolName("N" + std::to_string(i)), i);
  EXPECT_THROW(AddPoolName("ONE_TOO_MANY"), DeviceFileError);
  // A full pool still answers for names it already has; only a new name throws.
  EXPECT_EQ(AddPoolName("N1023"), 1023);
}

TEST_F(DeviceFileTest, RegisterNamesAndCategoriesAcrossRecords) {
  WriteRecords({Part("PIC16F54", 0, 1)});
  SetDeviceFile(path_);
  RegisterNameList list;
  // The numbers vary in length, so record ends do not fall at a regular place in the names.
  for (int i = 0; i < 600; ++i) list.names.push_back("REGISTER_" + std::to_string(i));  // about 8 KB: 3 records
  list.categories = {"Timers", "A category name that is longer than forty characters"};
  WriteRegisterNames(list, false);
  RegisterNameList back;
  ReadRegisterNames(back, false);
  EXPECT_EQ(back.names, list.names);
  ASSERT_EQ(back.categories.size(), 2u);
  // A category is cut to 40 characters when it is stored, so the long one comes back shortened
  // while the names are unchanged.
  EXPECT_EQ(back.categories[1], list.categories[1].substr(0, 40));
  ReadRegisterNames(back, true);  // the other family's kind
  EXPECT_TRUE(back.names.empty());

  // A shorter list frees the records it no longer needs, keeping their names.
  const RecordPos count = DeviceRecordCount();
  // Three names fit in one record. The file keeps its length, and the surplus record is only
  // marked free with a blank kind.
  list.names.resize(3);
  WriteRegisterNames(list, false);
  EXPECT_EQ(DeviceRecordCount(), count);
  TDeviceFileRecord r;
  // Position 0 is the part, so the list starts at position 1 and its second record, @Names01, is
  // at 2.
  ASSERT_TRUE(FindDeviceRecord("##00002", r));
  EXPECT_EQ(r.Name(), "@Names01");
  EXPECT_EQ(r.Kind(), ' ');
  ReadRegisterNames(back, false);
  EXPECT_EQ(back.names, list.names);
}

TEST_F(DeviceFileTest, CategoryMarkerOnARecordBoundary) {
  WriteRecords({});
  SetDeviceFile(path_);
  RegisterNameList list;
  // 16-character names take 17 bytes: 231 fill the first record's 3939 bytes
  // up to 3987, so "@CAT" (5 bytes) still fits; 234 names push it over.
  for (int i = 0; i < 234; ++i) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "NAME%012d", i);
    list.names.push_back(buf);
  }
  list.categories = {"PORTS"};
  WriteRegisterNames(list, false);
  RegisterNameList back;
  ReadRegisterNames(back, false);
  EXPECT_EQ(back.names, list.names);
  EXPECT_EQ(back.categories, list.categories);
}

TEST_F(DeviceFileTest, RegisterDefinitionsRoundTrip) {
  WriteRecords({});
  SetDeviceFile(path_);
  std::vector<ByteRegister> bytes(300);
  // Each register names a single bit, in a slot that moves with the index, so entries or slots
  // that are mixed up would not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i].name = "R" + std::to_string(i);
    bytes[i].bitNames[i % 8] = uint16_t(i + 1);
  }
  WriteByteRegisters(bytes);
  std::vector<ByteRegister> back;
  size_t total = 0;
  ReadByteRegisters(back, &total);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(total, 300u);
  TDeviceFileRecord r;
  ASSERT_TRUE(FindDeviceRecord("@Bytes01", r));
  // 117 entries fit in one record, so 300 take three: 117, 117 and 66. The byte at 60 is the count
  // and the word at 61 is the number of the first entry, counted from one, which is 118 here.
  EXPECT_EQ(r.U8(60), 117);
  EXPECT_EQ(r.U16(61), 118);  // first entry of the second record

  // More than the 79 entries one record holds, so the word registers are split over records too.
  std::vector<WordRegister> words(100);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i].name = "W" + std::to_string(i);
    words[i].bitNames[15] = uint16_t(i);
  }
  WriteWordRegisters(words);
  std::vector<WordRegister> wback;
  ReadWordRegisters(wback);
  EXPECT_EQ(wback, words);

  std::vector<RegisterDef> defs = {{"STATUS", "\fbyte STATUS = 3"}, {"PORTA", "\fport A"}};
  // The flag selects the family whose definitions are written. Reading with the other value must
  // find none, as the last check shows.
  WriteRegisterDefs(defs, true);
  std::vector<RegisterDef> dback;
  ReadRegisterDefs(dback, true);
  ASSERT_EQ(dback.size(), 2u);
  EXPECT_EQ(dback[0].name, "STATUS");
  EXPECT_EQ(dback[0].text, "\fbyte STATUS = 3");
  EXPECT_EQ(dback[1].name, "PORTA");
  ReadRegisterDefs(dback, false);
  EXPECT_TRUE(dback.empty());
}

// ---- damaged files ----

void ExerciseReaders() {
  // Calls the readers one after another on whatever file is set. Most results are ignored, since
  // the point is that they return or throw DeviceFileError; only limits that must hold for any
  // content are checked.
  TDeviceFileRecord r;
  FindDeviceRecord("PIC16F54", r);
  FindDeviceRecord("##00001", r);
  FindIcdRecord(1, r);
  ForEachDevice([](const TChipRecord& part) {
    AddressList map;
    UnpackAddressTable(part, map);
    EXPECT_LE(map.size(), kMaxAddressPairs);
    // Takes the name index of each fuse position from 0 to 151 and looks it up, so a garbled index
    // also reaches the pool.
    for (unsigned i = 0; i <= 151; ++i) GetPoolName(GetFuseNameIndex(part, i));
    (void)part.Name();
    return true;
  }, kAllFamilies);
  ForEachIcdRecord([](const TIcdRecord& icd) { return icd.RamSlot(60) == 0xFFFF; });
  std::vector<std::string> list;
  FillDeviceList(list, kAllFamilies, 0);
  DeviceNameFromId(0);
  RegisterNameList names;
  ReadRegisterNames(names, false);
  EXPECT_LE(names.names.size(), kMaxRegisterNames);
  ReadRegisterNames(names, true);
  std::vector<RegisterDef> defs;
  ReadRegisterDefs(defs, false);
  ReadRegisterDefs(defs, true);
  std::vector<ByteRegister> bytes;
  ReadByteRegisters(bytes);
  std::vector<WordRegister> words;
  ReadWordRegisters(words);
}

TEST_F(DeviceFileTest, TruncatedFileGivesAClearError) {
  WriteFive();
  // Records are 4096 bytes, so two whole ones and 100 bytes of the third remain, 8292 in all.
  fs::resize_file(path_, 2 * kDeviceRecordSize + 100);
  TDeviceFileRecord r;
  try {
    FindDeviceRecord("PIC99", r);
    FAIL() << "no error";
  } catch (const DeviceFileError& e) {
    EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
  }
  // The name pool is loaded from every record first, so any look-up fails.
  EXPECT_THROW(FindDeviceRecord("PIC16F54", r), DeviceFileError);
}

// The start-up check every program makes: one sentence naming the file.
TEST_F(DeviceFileTest, ProblemsOfADatabaseFile) {
  // The fixed seed gives the same bytes on each run, so the noise file cannot hold a valid part by
  // chance on one run and not on another.
  std::mt19937 rng(5);
  // A whole number of records, so the length check passes and the file has to be refused for its
  // contents.
  std::string noise(3 * kDeviceRecordSize, '\0');
  for (char& c : noise) c = char(rng());
  const struct {
    std::function<void()> make;
    const char* problem;  // empty: usable
  } cases[] = {
      {[] {}, "was not found."},
      {[&] { std::ofstream empty(path_); }, "is empty."},
      {[&] { WriteFive(), fs::resize_file(path_, 2 * kDeviceRecordSize + 100); }, "is cut short: 8292 bytes"},
      {[&] { std::ofstream(path_, std::ios::binary) << noise; }, "holds no part: it is not a device database."},
      {[&] { WriteRecords({Other("@4", 'F'), Other("@UNUSED", 'C'), Other("@Bytes00", 'b')}); }, "holds no part"},
      {[&] { WriteFive(), fs::permissions(path_, fs::perms::owner_read); }, ""},
  };
  for (const auto& c : cases) {
    // Each case starts without a file. The first one makes none and so tests the missing file, and
    // the last one shows that a read-only database is usable.
    fs::remove(path_);
    c.make();
    const std::string problem = DeviceDatabaseProblem(path_);
    if (*c.problem == 0) {
      EXPECT_EQ(problem, "");
      continue;
    }
    // The message must begin with the full path, and only the reason after it differs from case to
    // case.
    EXPECT_EQ(problem.rfind("The device database \"" + path_ + "\" ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST_F(DeviceFileTest, CountsAndLengthsOutOfRangeAreClamped) {
  TDeviceFileRecord b = Other("@Bytes00", 'b');
  // The count says 255 but only 117 byte entries fit, and the total reported is the limited count.
  // The word records below are limited to 79 in the same way.
  b.SetU8(60, 255);  // more entries than a record holds
  // A length of 0xEE is 238, far more than the 16 characters of the name field, so the name read
  // back has 16.
  std::fill(b.bytes.begin() + 63, b.bytes.end(), 0xEE);  // name lengths 0xEE
  TDeviceFileRecord w = Other("@Words00", 'W');
  w.SetU8(60, 255);
  std::fill(w.bytes.begin() + 63, w.bytes.end(), 0xFF);
  TDeviceFileRecord n = Other("@Names00", 'n');
  // Without a NUL the whole text is one name, which is cut to 16 characters as well.
  std::fill(n.bytes.begin() + 60, n.bytes.end(), 'X');  // a text without its NUL
  TDeviceFileRecord pool = Other("@4", 'F');
  std::fill(pool.bytes.begin() + 60, pool.bytes.end(), 'Y');
  TChipRecord part = Part("PIC1", 0, 0);
  std::fill(part.bytes.begin() + chip::kRegisterMap, part.bytes.begin() + chip::kRegisterMap + 1000, 0xFE);
  part.bytes[0] = 200;
  WriteRecords({b, w, n, pool, part});
  SetDeviceFile(path_);
  std::vector<ByteRegister> bytes;
  size_t total = 0;
  ReadByteRegisters(bytes, &total);
  EXPECT_EQ(total, 117u);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0].name.size(), 16u);
  std::vector<WordRegister> words;
  ReadWordRegisters(words, &total);
  EXPECT_EQ(total, 79u);
  RegisterNameList names;
  ReadRegisterNames(names, false);
  ASSERT_EQ(names.names.size(), 1u);
  EXPECT_EQ(names.names[0], std::string(16, 'X'));
  // Runs the remaining readers over the same records, including the part whose register map was
  // overwritten.
  ExerciseReaders();
}

TEST_F(DeviceFileTest, GarbledFilesNeverCrashTheReaders) {
  // With a fixed seed a failing trial can be repeated, and the trace below reports its number.
  std::mt19937 rng(777);
  const char kinds[] = {'C', 'I', 'F', 'n', 'N', 'd', 'D', 'b', 'W', ' ', 'Z'};
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<TDeviceFileRecord> records(1 + rng() % 6);
    for (auto& r : records) {
      for (auto& byte : r.bytes) byte = uint8_t(rng());
      // A random byte would seldom be a kind the readers accept, so one is picked from the list,
      // which also holds a blank and 'Z'.
      r.SetKind(kinds[rng() % sizeof kinds]);
      // Half of the records get a family from 0 to 8, so that more of them get past a family
      // filter.
      if (rng() % 2) r.SetU8(chip::kFamily, uint8_t(rng() % 9));
    }
    WriteRecords(records);
    // Every fourth file loses 1 to 4000 bytes. That is less than one record of 4096, so the last
    // record is always left incomplete.
    if (trial % 4 == 3) fs::resize_file(path_, fs::file_size(path_) - 1 - rng() % 4000);
    SetDeviceFile(path_);
    SCOPED_TRACE(trial);
    try {
      ExerciseReaders();
    } catch (const DeviceFileError& e) {
      EXPECT_EQ(trial % 4, 3) << e.what();  // only the cut-short files raise
    }
  }
}

// The read algorithm rows sit at 272 + 4j (j = 1..48), beside the W
// address at 274; rows outside the table read as empty and are never written.
TEST(IcdRecord, ReadRowsAndTheWAddressSitAtTheirOffsets) {
  // Row 1 starts at 272 + 4 = 276, with the address word there and one byte each at 278 and 279.
  // Row 48 starts at 464, and row 49 would start at 468.
  TIcdRecord r;
  r.SetU16(TIcdRecord::kWAddress, 0x7F);
  r.SetReadRow(1, {0x20, 0x50, 1});
  r.SetReadRow(48, {0x1F0, 0x10, 6});
  r.SetReadRow(49, {0x1234, 1, 1});
  EXPECT_EQ(r.U16(276), 0x20);
  EXPECT_EQ(r.U8(278), 0x50);
  EXPECT_EQ(r.U8(279), 1);
  EXPECT_EQ(r.U16(464), 0x1F0);
  EXPECT_EQ(r.U8(467), 6);
  EXPECT_EQ(r.U16(468), 0) << "past row 48 nothing is written";
  EXPECT_EQ(r.WAddress(), 0x7F);
  // Row 0 would cover bytes 272 to 275 and so overlap the W address at 274, which is why rows
  // count from 1 and row 0 reads as empty.
  EXPECT_EQ(r.ReadRow(0).address, 0xFFFF);
  EXPECT_EQ(r.ReadRow(49).address, 0xFFFF);
  r.SetU16(TIcdRecord::kLoadCount, 0x123);
  r.SetU8(TIcdRecord::kImage + 2, 0xAB);
  EXPECT_EQ(r.LoadCount(), 0x123);
  EXPECT_EQ(r.Image()[2], 0xAB);
  // Fixes the layout: the image ends one byte before the id, so a larger image would run into it.
  EXPECT_EQ(TIcdRecord::kImage + TIcdRecord::kImageSize, TIcdRecord::kId - 1);
}

}  // namespace
