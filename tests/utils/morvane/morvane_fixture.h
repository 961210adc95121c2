#pragma once
// A copy of the built device database in a folder of the test's own, the
// editor's main model opened on it, and scripted answers for its dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvmain.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace morvanetest {

inline const std::string kBuiltDatabase = SUITE_ROOT_DIR "/devices4.dat";

// The records of a database file whose bytes differ between two images.
struct RecordDiff {
  kx::RecordPos record;
  char kindBefore, kindAfter;
  std::set<size_t> offsets;  // within the record
};
std::vector<RecordDiff> DiffDatabases(const std::string& before, const std::string& after);

// Sets a grid row by caption through the typed input.
void SetRow(mv::PartEditor& editor, const std::string& caption, const std::string& text);

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest();
  ~DatabaseTest() override;
  // The main model opened with these arguments on the copy.
  mv::MainModel& Open(std::vector<std::string> arguments = {});
  // Opens the part as a click on the "MCU Parts" list does; the editor that
  // shows it (nullptr when none does).
  mv::PartEditor* OpenPart(const std::string& name);
  std::string Bytes() const { return testsupport::ReadFile(db_); }
  kx::TChipRecord Stored(const std::string& name);

  testsupport::TempDir dir_;
  std::string db_;
  std::unique_ptr<mv::MainModel> main_;
  testsupport::ScriptedDialogs dialogs_;
};

}  // namespace morvanetest
