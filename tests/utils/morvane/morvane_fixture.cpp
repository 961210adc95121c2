/*
 * Each test works on its own copy of the built database, with the configuration folder redirected
 * into the same temporary folder. Open builds the main model on that copy, and OpenPart calls it
 * first when no model exists yet. The destructor undoes the process-wide settings so that they
 * don't reach the next test.
 */
#include "morvane_fixture.h"

#include <cstdlib>

#include "kx_dirs.h"
#include "platform/safe_file.h"

namespace morvanetest {

std::vector<RecordDiff> DiffDatabases(const std::string& before, const std::string& after) {
  std::vector<RecordDiff> diffs;
  const size_t size = std::max(before.size(), after.size());
  for (size_t start = 0; start < size; start += kx::kDeviceRecordSize) {
    RecordDiff d{kx::RecordPos(start / kx::kDeviceRecordSize), 0, 0, {}};
    // Past the end of an image this gives -1, which no byte equals, so a record present in only
    // one image differs at every offset.
    auto byteAt = [](const std::string& s, size_t i) { return i < s.size() ? int(uint8_t(s[i])) : -1; };
    for (size_t i = 0; i < kx::kDeviceRecordSize; ++i)
      if (byteAt(before, start + i) != byteAt(after, start + i)) d.offsets.insert(i);
    if (d.offsets.empty()) continue;
    // The -1 of a missing record becomes kind 0.
    d.kindBefore = char(std::max(0, byteAt(before, start + 59)));
    d.kindAfter = char(std::max(0, byteAt(after, start + 59)));
    diffs.push_back(d);
  }
  return diffs;
}

DatabaseTest::DatabaseTest() : db_(dir_ / "devices4.dat") {
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  // Cleared after the variable is set, so that a folder remembered from before isn't used.
  kx::ClearUserDataDirCache();
  std::string error;
  EXPECT_TRUE(plat::CopyFileNoReplace(kBuiltDatabase, db_, error)) << error;
}

DatabaseTest::~DatabaseTest() {
  plat::SetFileFaultHook(nullptr);
  unsetenv("XDG_CONFIG_HOME");
  kx::ClearUserDataDirCache();
}

mv::MainModel& DatabaseTest::Open(std::vector<std::string> arguments) {
  main_ = std::make_unique<mv::MainModel>(std::move(arguments));
  main_->Create(db_);
  return *main_;
}

mv::PartEditor* DatabaseTest::OpenPart(const std::string& name) {
  if (!main_) Open();
  const int index = main_->List(mv::kListParts).FindExact(name);
  if (!main_->ClickList(mv::kListParts, index)) return nullptr;
  if (main_->Editor8().Visible()) return &main_->Editor8();
  if (main_->Editor16().Visible()) return &main_->Editor16();
  return nullptr;
}

void SetRow(mv::PartEditor& editor, const std::string& caption, const std::string& text) {
  const int item = editor.grid().Find(caption);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_GE(item, 0) << caption;
  std::string error;
  ASSERT_TRUE(editor.grid().SetShownText(item, text, error)) << error;
}

kx::TChipRecord DatabaseTest::Stored(const std::string& name) {
  kx::TChipRecord r;
  EXPECT_TRUE(kx::FindDeviceRecord(name, r)) << name;
  return r;
}

}  // namespace morvanetest
