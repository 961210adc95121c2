/*
 * Exercises the loading of compiler libraries by table index, using prebuilt shared objects copied
 * into a temporary Suite/dll folder under a compiler's code. A test installs a fixture, calls
 * SelectCompilerLibrary and reads the outcome from LoadedCompilerIndex, CompilerTable and the
 * entry getters. That state outlives a single call, so the fixture class points the folders at its
 * own tree before a test and unloads the library and resets the folders after it.
 */
#include "teskdll.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "kx_dirs.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "temp_dir.h"

using namespace kx;
using testsupport::TempDir;

namespace {

// An unset variable reads as 0. Nothing here resets the count between tests, so compare
// differences and not absolute values.
int Loads() {
  const char* v = getenv("FIXTURE_LOADS");
  return v ? atoi(v) : 0;
}

class CompilerLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("Suite/dll");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ResetDirs(dir_ / "Suite/tesk");
  }
  // dir_ is destroyed only after TearDown, so the library is unloaded while the temporary folder
  // object still exists.
  void TearDown() override {
    UnloadCompilerLibrary();
    ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }
  // Installs fixture library `fixture` as the compiler of `code`.
  void Install(const std::string& fixture, const std::string& code) {
    // Without overwrite_existing, copy_file throws when a test installs a second fixture under the
    // same code.
    std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/" + fixture + ".so", dir_ / ("Suite/dll/" + code + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  TempDir dir_;
};

}  // namespace

TEST_F(CompilerLoader, BindsEntryPointsAndReadsVersionAndDate) {
  Install("fixture_good", "lusk");
  SelectCompilerLibrary(0);
  ASSERT_EQ(LoadedCompilerIndex(), 0);
  const auto& entry = CompilerTable()[0];
  // The table holds the code in upper case although the installed file is lusk.so.
  EXPECT_EQ(entry.code, "LUSK");
  EXPECT_EQ(entry.status, 0);
  EXPECT_EQ(entry.version, "4.084");
  EXPECT_EQ(entry.date, *plat::ParseMonthDayYear("12/17/2008"));
  ASSERT_NE(CompileEntry(), nullptr);
  char message[kCompileTextBufferSize] = {};
  uint16_t raise = 0;
  // The call goes through the bound pointer; the text in message and the 186 in raise can only
  // come back if the argument list matches the library's.
  CompileEntry()("a.c", "", "", "", "", 0, 0, 0, 0, 9, 0, "", "", message, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, &raise);
  EXPECT_STREQ(message, "fixture");
  EXPECT_EQ(raise, 186);
}

TEST_F(CompilerLoader, SelectingTheLoadedLibraryAgainDoesNotReload) {
  Install("fixture_good", "lusk");
  // Taken before the first selection, so loads by earlier tests cancel out.
  int before = Loads();
  SelectCompilerLibrary(0);
  SelectCompilerLibrary(0);
  EXPECT_EQ(Loads(), before + 1);
  EXPECT_EQ(LoadedCompilerIndex(), 0);
}

TEST_F(CompilerLoader, VersionWithoutSemicolonTakesTheFileDate) {
  Install("fixture_no_date", "durn");
  SelectCompilerLibrary(1);
  ASSERT_EQ(LoadedCompilerIndex(), 1);
  EXPECT_EQ(CompilerTable()[1].version, "4.085");
  double fileDate = plat::DateTimeFromUnix(*plat::FileModificationTime(dir_ / "Suite/dll/durn.so"));
  // Dates count in days, so 1.0 / 86400 allows a difference of one second.
  EXPECT_NEAR(CompilerTable()[1].date, fileDate, 1.0 / 86400);
}

TEST_F(CompilerLoader, OverlongVersionIsCutAndBadDateIsReported) {
  Install("fixture_long_version", "kesh");
  SelectCompilerLibrary(2);
  EXPECT_EQ(CompilerTable()[2].version, std::string(101, '9'));
  Install("fixture_bad_date", "yelm");
  SelectCompilerLibrary(3);
  EXPECT_EQ(CompilerTable()[3].status, 1);
  EXPECT_NE(CompilerTable()[3].message.find("13/45/2008"), std::string::npos);
}

TEST_F(CompilerLoader, FailuresLeaveNoLibraryLoaded) {
  // A good library is loaded first so that the failed selection below has something to drop.
  Install("fixture_good", "lusk");
  SelectCompilerLibrary(0);
  ASSERT_EQ(LoadedCompilerIndex(), 0);

  // Missing file.
  SelectCompilerLibrary(5);
  EXPECT_EQ(LoadedCompilerIndex(), kNoCompilerLibrary);
  EXPECT_EQ(CompileEntry(), nullptr);
  EXPECT_EQ(CompilerTable()[5].status, 1);
  EXPECT_EQ(CompilerTable()[5].errorCode, 6);
  EXPECT_EQ(CompilerTable()[5].message, "jask.so not found");

  // A text file named like a library.
  dir_.Write("Suite/dll/quist.so", "this is not a library\n");
  SelectCompilerLibrary(4);
  EXPECT_EQ(LoadedCompilerIndex(), kNoCompilerLibrary);
  // A file that exists but is no library gives 5, where the missing file gave 6.
  EXPECT_EQ(CompilerTable()[4].errorCode, 5);
  EXPECT_EQ(CompilerTable()[4].message, "Can not open " + (dir_ / "Suite/dll/quist.so"));

  // A library without COMPILE is never bound.
  Install("fixture_no_compile", "durn");
  SelectCompilerLibrary(1);
  EXPECT_EQ(LoadedCompilerIndex(), kNoCompilerLibrary);
  EXPECT_EQ(CompileEntry(), nullptr);
  EXPECT_EQ(GetVersion32Entry(), nullptr);
  EXPECT_EQ(CompilerTable()[1].errorCode, 5);
  EXPECT_NE(CompilerTable()[1].message.find("COMPILE"), std::string::npos);
}

TEST_F(CompilerLoader, DeletedLibraryAfterAnotherWasLoaded) {
  Install("fixture_good", "lusk");
  Install("fixture_good", "durn");
  SelectCompilerLibrary(1);
  ASSERT_EQ(LoadedCompilerIndex(), 1);
  // The file goes while durn is the loaded library; the failed selection must not leave durn
  // bound.
  std::filesystem::remove(dir_ / "Suite/dll/lusk.so");
  SelectCompilerLibrary(0);
  EXPECT_EQ(LoadedCompilerIndex(), kNoCompilerLibrary);
  EXPECT_EQ(CompileEntry(), nullptr);
}
