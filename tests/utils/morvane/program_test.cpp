// Morvane as a user starts it, under a private X server with a window
// manager: the installation's device database is open in its lists; an
// installation without one gets a message naming it over empty lists.
// Seen by the watcher of tests/support/program_probe.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "probed_run.h"
#include "temp_dir.h"

namespace {

TEST(MorvaneProgram, OpensTheInstallationsDatabase) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const testsupport::ProbedRun run = testsupport::RunOnDisplay({SUITE_ROOT_DIR "/Morvane"}, {}, dir.path());
  EXPECT_TRUE(run.Has("window  \"Device Table Editor\"")) << run.Log();
  EXPECT_GT(run.Rows("listbox1"), 0) << run.Log();
  EXPECT_TRUE(run.Has("application \"Device Table Editor\"")) << run.Log();
  EXPECT_FALSE(run.Has("window ", "devices4.dat")) << run.Log();
  EXPECT_EQ(run.exitCode, 0) << run.Log();

  const std::string program = dir.MakeDir("root") + "/Morvane";
  std::filesystem::copy_file(SUITE_ROOT_DIR "/Morvane", program);
  dir.MakeDir("root/dll");  // what marks the installation's root
  const testsupport::ProbedRun bare = testsupport::RunOnDisplay({program}, {}, dir.path());
  EXPECT_TRUE(bare.Has("window  \"Device Table Editor\"")) << bare.Log();
  EXPECT_EQ(bare.Rows("listbox1"), 0) << bare.Log();
  EXPECT_TRUE(bare.Has("window ", dir / "root/devices4.dat")) << bare.Log();
  EXPECT_EQ(bare.exitCode, 0) << bare.Log();
}

}  // namespace
