// Saves are atomic: with the write, the flush, the rename or the folder
// failing, the database stays byte for byte as it was, no temporary file is
// left, the message names the database and the edit stays in the frame. A
// missing, unreadable or cut-short database gives empty lists and a message.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "bad_database.h"
#include "morvane_fixture.h"
#include "platform/safe_file.h"

namespace morvanetest {
namespace {

namespace fs = std::filesystem;

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

struct Fault {
  plat::FileStep step;
  int code;
  const char* name;
};

class SaveFaults : public DatabaseTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(SaveFaults, LeaveTheDatabaseUntouchedAndTheEditInTheFrame) {
  ASSERT_EQ(chmod(db_.c_str(), 0640), 0);
  mv::PartEditor* e = OpenPart("PIC16F877A");
  ASSERT_NE(e, nullptr);
  const std::string before = Bytes();
  SetRow(*e, "DIP Pins", "44");
  std::string error;
  ASSERT_TRUE(e->SetFuseCell(120, 0, "BRANDNEWNAME", error));  // a name-pool addition in the same save
  ASSERT_TRUE(e->SetFuseCell(120, 1, "0001", error));
  const Fault fault = GetParam();
  plat::SetFileFaultHook([fault](plat::FileStep s) { return s == fault.step ? fault.code : 0; });
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(FilesIn(dir_.path()), 1u);  // no temporary copy left
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find(db_), std::string::npos) << dialogs_.log.back();
  EXPECT_TRUE(e->Visible());
  EXPECT_TRUE(e->Changed());
  EXPECT_EQ(kx::FindPoolName("BRANDNEWNAME"), 0);

  // Once the fault is gone the same edit saves, the mode kept.
  plat::SetFileFaultHook(nullptr);
  EXPECT_TRUE(e->Save());
  EXPECT_EQ(Stored("PIC16F877A").U8(kx::chip::kDipPins), 44);
  EXPECT_NE(kx::FindPoolName("BRANDNEWNAME"), 0);
  struct stat st;
  ASSERT_EQ(stat(db_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

const Fault kFaults[] = {
    {plat::FileStep::CreateTemporary, EACCES, "ReadOnlyFolder"},
    {plat::FileStep::Write, ENOSPC, "Write"},
    {plat::FileStep::Flush, EIO, "Flush"},
    {plat::FileStep::Rename, EXDEV, "Rename"},
};

INSTANTIATE_TEST_SUITE_P(Steps, SaveFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A real write failure: the file-size limit stops the record writers half
// way through the copy.
TEST_F(DatabaseTest, WriteBeyondTheFileSizeLimitLeavesTheDatabase) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  const std::string before = Bytes();
  dialogs_.Text("PIC12F508Z");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limit = old;
  limit.rlim_cur = before.size();  // the copy fits, the appended record does not
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  e->CopyPart();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(FilesIn(dir_.path()), 1u);
  EXPECT_EQ(main_->List(mv::kListParts).FindExact("PIC12F508Z"), -1);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find(db_), std::string::npos) << dialogs_.log.back();
}

TEST_F(DatabaseTest, ReadOnlyDatabaseIsNotReplaced) {
  mv::PartEditor* e = OpenPart("PIC16F877A");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(chmod(db_.c_str(), 0444), 0);
  const std::string before = Bytes();
  SetRow(*e, "DIP Pins", "44");
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_EQ(dialogs_.log.back(), "Device Table Editor: Cannot save " + db_ + ": the file is read-only");
  EXPECT_TRUE(e->Changed());
}

TEST_F(DatabaseTest, FullNamePoolRefusesTheSaveWithAMessage) {
  Open();
  // Fill the pool to its 1023 names.
  ASSERT_EQ(kx::SaveDeviceChanges([] {
              try {
                for (int n = 0;; ++n) kx::AddPoolName("FILLER" + std::to_string(n));
              } catch (const kx::DeviceFileError&) {
              }
            }),
            "");
  mv::PartEditor* e = OpenPart("PIC16F877A");
  ASSERT_NE(e, nullptr);
  const std::string before = Bytes();
  std::string error;
  ASSERT_TRUE(e->SetFuseCell(120, 0, "ONETOOMANY", error));
  ASSERT_TRUE(e->SetFuseCell(120, 1, "0001", error));
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find("name pool is full"), std::string::npos) << dialogs_.log.back();
  EXPECT_NE(dialogs_.log.back().find(db_), std::string::npos) << dialogs_.log.back();
}

TEST_F(DatabaseTest, PartChangedBehindTheEditorIsNotOverwritten) {
  mv::PartEditor* e = OpenPart("PIC12F508");
  ASSERT_NE(e, nullptr);
  // Another writer renames the record the editor read.
  kx::TChipRecord r;
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC12F508", r, &pos));
  r.SetName("PIC12F508OTHER");
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC12F508", 'C', r); }), "");
  const std::string before = Bytes();
  SetRow(*e, "DIP Pins", "18");
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
}

// The rows the database check bounds take the check's range at entry, and
// a save that would make a database the check refuses writes nothing.
TEST_F(DatabaseTest, EntriesTakeTheChecksRangesAndSavesKeepTheDatabaseUsable) {
  mv::PartEditor* e = OpenPart("PIC10F200");
  ASSERT_NE(e, nullptr);
  const struct {
    const char* row;
    const char* text;
    const char* error;  // empty: taken
  } entries[] = {
      {"Program (words)", "4194305", "\"Program (words)\" takes a number from 1 to 2048"},
      {"Program (words)", "0", "from 1 to 2048"},
      {"Program (words)", "-5", "from 1 to 2048"},
      {"Program (words)", "512", ""},
      {"ID Location", "200", ""},  // the ID words follow the program
      {"Stack", "255", "\"Stack\" takes a number from 1 to 4"},
      {"Stack", "0", "from 1 to 4"},
      {"C Scratch RAM", "FF", "\"C Scratch RAM\" takes a hexadecimal number from 7 to 1E"},
      {"C Scratch RAM", "-1", "from 7 to 1E"},
  };
  for (const auto& c : entries) {
    SCOPED_TRACE(std::string(c.row) + " " + c.text);
    const int item = e->grid().Find(c.row);
    ASSERT_GE(item, 0);
    const std::string before = e->grid().ShownText(item);
    std::string error;
    EXPECT_EQ(e->grid().SetShownText(item, c.text, error), *c.error == 0);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (*c.error) {
      EXPECT_EQ(e->grid().ShownText(item), before);
    }
  }
  ASSERT_TRUE(e->Save());
  EXPECT_EQ(kx::DeviceDatabaseProblem(db_), "");
  EXPECT_EQ(Stored("PIC10F200").ProgramWords(), 512u);

  // Within the row's range but on a register of this part: refused at Save.
  const std::string before = Bytes();
  SetRow(*e, "C Scratch RAM", "8");
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(Bytes(), before);
  ASSERT_FALSE(dialogs_.log.empty());
  EXPECT_NE(dialogs_.log.back().find("Cannot save " + db_ + ": The device database \"" + db_ +
                                     "\" is damaged: part PIC10F200 has its C Scratch RAM at 0x8"),
            std::string::npos)
      << dialogs_.log.back();
  EXPECT_TRUE(e->Changed());
  SetRow(*e, "C Scratch RAM", "10");
  EXPECT_TRUE(e->Save());
  EXPECT_EQ(kx::DeviceDatabaseProblem(db_), "");
}

// The database table: an unusable file gives empty lists and one message
// naming it, and is left as it was; a read-only one is shown and a save
// into it fails with a message, the file unchanged.
TEST_F(DatabaseTest, DatabaseTable) {
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / (std::string(c.name) + "/devices4.dat");
    dir_.MakeDir(c.name);
    testsupport::PlaceDatabase(c.state, path);
    const std::string before = testsupport::ReadFile(path);
    mv::MainModel model({"+CPIC12F508"});
    model.Create(path);
    if (*c.problem) {
      for (int list = 0; list < mv::kListCount; ++list) EXPECT_TRUE(model.List(list).items.empty());
      EXPECT_EQ(model.LoadMessage().rfind("The device database \"" + path + "\" " + c.problem, 0), 0u)
          << model.LoadMessage();
      EXPECT_FALSE(model.Editor8().Visible());
      EXPECT_EQ(model.IcdNameList(), "none");
      EXPECT_TRUE(model.ClickList(mv::kListParts, 3));  // past the list: nothing happens
      EXPECT_TRUE(model.ChangePage(mv::kPageInterfaces));
    } else {
      EXPECT_EQ(model.LoadMessage(), "");
      ASSERT_TRUE(model.Editor8().Visible());
      SetRow(model.Editor8(), "DIP Pins", "18");
      dialogs_.log.clear();
      EXPECT_FALSE(model.Editor8().Save());
      ASSERT_FALSE(dialogs_.log.empty());
      EXPECT_NE(dialogs_.log.back().find(path + ": the file is read-only"), std::string::npos) << dialogs_.log.back();
    }
    EXPECT_EQ(testsupport::ReadFile(path), before);
  }
  if (geteuid() != 0) {  // permissions do not keep root out
    const std::string locked = dir_.Write("locked/devices4.dat", Bytes());
    chmod(locked.c_str(), 0);
    mv::MainModel model({});
    model.Create(locked);
    EXPECT_EQ(model.LoadMessage().rfind("The device database \"" + locked + "\" cannot be read", 0), 0u)
        << model.LoadMessage();
  }
}

}  // namespace
}  // namespace morvanetest
