// Pelto as a user starts it, under a private X server with a window
// manager: its window shows, reading the user's settings file (the
// installation setup's tesk.ini that allows it) and writing it back at
// close. Seen by the watcher of tests/support/program_probe.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "pelto_convert.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "probed_run.h"
#include "temp_dir.h"

namespace {

// An installation of its own in `dir`/root: the settings file the
// converter falls back on is the installation's.
std::string Install(const testsupport::TempDir& dir) {
  const std::string program = dir.MakeDir("root") + "/Pelto";
  std::filesystem::copy_file(SUITE_ROOT_DIR "/Pelto", program);
  dir.MakeDir("root/dll");
  return program;
}

TEST(PeltoProgram, ShowsItsWindowOnTheUsersSettings) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const std::string program = Install(dir);
  const bool firstRow = !pelto::RowOf(1).shownAtFirst;
  const std::string user = dir.Write("config/root/tesk.ini", std::string("[teskform]\nuserini=1\n[Pelto-View]\nItem1=") +
                                                                 (firstRow ? "1" : "0") + "\n");
  const testsupport::ProbedRun run = testsupport::RunOnDisplay({program}, {"=frmMain"}, dir.path());
  EXPECT_TRUE(run.Has("window frmMain \"Convert\"")) << run.Log();
  EXPECT_TRUE(run.Has("application \"Pelto\"")) << run.Log();
  EXPECT_EQ(run.exitCode, 0) << run.Log();
  // Read at start and written at close: the row kept, the rest written.
  const plat::IniFile settings(user);
  EXPECT_EQ(settings.ReadBool("Pelto-View", "Item1", !firstRow), firstRow);
  EXPECT_EQ(settings.ReadString("Pelto-View", "AlwaysOnTop", "none"), "0");
  EXPECT_FALSE(plat::PathExists(dir / "root/tesk.ini"));
}

// A settings file that can be neither read nor written (a folder in its
// place): the window shows on its defaults and says at close that the
// settings were not saved, naming the file.
TEST(PeltoProgram, AnUnusableSettingsFileIsNamedAtClose) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const std::string program = Install(dir);
  dir.MakeDir("root/tesk.ini");
  const testsupport::ProbedRun run = testsupport::RunOnDisplay({program}, {"=frmMain"}, dir.path());
  EXPECT_TRUE(run.Has("window frmMain \"Convert\"")) << run.Log();
  EXPECT_TRUE(run.Has("window  \"Convert\" The settings were not saved.", dir / "root/tesk.ini")) << run.Log();
  EXPECT_EQ(run.exitCode, 0) << run.Log();
}

}  // namespace
