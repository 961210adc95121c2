// The chip list: its entries from the built device database and from a
// database with parts of every family, the header file of an entry, and
// databases that are missing or damaged.
#include <gtest/gtest.h>

#include <fstream>

#include "bad_database.h"
#include "kx_chipr.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "vixc_chips.h"

namespace {

// Checks how the chip list is made from a device database, how one of its entries leads to a
// header path, and what is reported for a database that cannot be used. LoadChipList returns
// entries made of a part name and a column text with tabs between them, plus an error text;
// ChipHeaderPath and OpenChipHeader take such an entry back. For the built database the expected
// list comes from a second, plain reading of the same file, while the remaining database tests
// write small files of their own in a temporary folder.
const std::string kDatabase = SUITE_ROOT_DIR "/devices4.dat";
const std::string kDevices = SUITE_ROOT_DIR "/Devices";

// The parts of the file read record by record, in file order.
std::vector<kx::TChipRecord> PartsInFile(const std::string& path) {
  std::vector<kx::TChipRecord> parts;
  std::ifstream in(path, std::ios::binary);
  kx::TChipRecord r;
  // The read fails on a last record that is not whole, so a partial tail ends the loop and is not
  // added.
  while (in.read(reinterpret_cast<char*>(r.bytes.data()), r.bytes.size()))
    if (r.Kind() == 'C' && r.Name()[0] != '@') parts.push_back(r);
  return parts;
}

TEST(ChipList, EveryCompilerPartOfTheBuiltDatabaseInFileOrder) {
  const vixc::ChipList list = vixc::LoadChipList(kDatabase);
  EXPECT_EQ(list.error, "");
  std::vector<std::string> expected;
  for (const auto& part : PartsInFile(kDatabase)) {
    const unsigned family = part.FamilyCode();
    // Families 5 and 7 get no entry in the list, so they are left out of the expected one too;
    // what passes here and the next check is 0 to 4 and 6.
    if (family == 5 || family == 7) continue;
    ASSERT_LE(family, 6u) << part.Name();
    expected.push_back(part.Name() + "\t" + vixc::ChipFamilyText(family));
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(list.entries, expected);
  for (const std::string& entry : list.entries)
    EXPECT_TRUE(plat::FileExists(vixc::ChipHeaderPath(entry, kDevices))) << entry;
}

TEST(ChipList, FamiliesAndTheirColumns) {
  testsupport::TempDir dir;
  const std::string path = dir / "devices4.dat";
  // The device file has to be set first, because AddDeviceRecord is given no path.
  kx::SetDeviceFile(path);
  for (unsigned family = 0; family < 8; ++family) {
    kx::TChipRecord part;
    part.SetName("PIC1" + std::to_string(family) + "F");
    part.SetKind('C');
    part.SetU8(kx::chip::kFamily, uint8_t(family));
    testsupport::GiveFittingFields(part);
    kx::AddDeviceRecord(part);
  }
  // Eight parts go in and six entries come out: PIC15F and PIC17F drop out. Family 4 has two tabs
  // before its text, so code that splits an entry must not count on exactly one.
  const std::vector<std::string> expected = {"PIC10F\tLUSK", "PIC11F\tDURN",    "PIC12F\tYELM",
                                             "PIC13F\tKESH", "PIC14F\t\tQUIST", "PIC16F\tJASK"};
  EXPECT_EQ(vixc::LoadChipList(path).entries, expected);
}

TEST(ChipList, HeaderNames) {
  struct Case {
    const char* entry;
    const char* header;
  } cases[] = {
      {"PIC16F877A\tDURN", "/d/16F877A.h"}, {"dsPIC30F2010\tJASK", "/d/30F2010.h"},
      {"pic12f508\tLUSK", "/d/12f508.h"},   {"DSPIC33FJ128GP802\tJASK", "/d/33FJ128GP802.h"},
      {"16C54\tLUSK", "/d/16C54.h"},        {"rfPIC12F675\tDURN", "/d/rfPIC12F675.h"},
      {"PIC../x\tLUSK", "/d/.._x.h"},
  };
  // A leading PIC or dsPIC goes in upper or lower case, rfPIC stays, and a slash in the name
  // becomes an underscore: "PIC../x" gives ".._x.h", which stays inside the folder.
  for (const Case& c : cases) EXPECT_EQ(vixc::ChipHeaderPath(c.entry, "/d"), c.header) << c.entry;
}

TEST(ChipList, OpeningAHeader) {
  std::vector<std::string> opened;
  const vixc::FileOpener opener = [&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  };
  std::string error;
  EXPECT_TRUE(vixc::OpenChipHeader("PIC16F54\tLUSK", kDevices, opener, error));
  EXPECT_EQ(opened, std::vector<std::string>{kDevices + "/16F54.h"});
  EXPECT_FALSE(vixc::OpenChipHeader("PIC99X1\tLUSK", kDevices, opener, error));
  EXPECT_EQ(error, "Header file not found: " + kDevices + "/99X1.h");
  // Still one call: for a missing header the opener is not reached.
  EXPECT_EQ(opened.size(), 1u);
}

TEST(ChipList, MissingOrDamagedDatabase) {
  testsupport::TempDir dir;
  const std::string cut = dir.Write("cut.dat", std::string(5000, 'C'));
  const std::string empty = dir.Write("empty.dat", "");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir / "none.dat", "The device database \"" + dir / "none.dat" + "\" was not found."},
      {cut, "cut.dat\" is cut short"},
      {empty, "The device database \"" + empty + "\" is empty."},
  };
  for (const auto& c : cases) {
    const vixc::ChipList list = vixc::LoadChipList(c.path);
    EXPECT_TRUE(list.entries.empty()) << c.path;
    EXPECT_NE(list.error.find(c.message), std::string::npos) << list.error;
  }
}

}  // namespace
