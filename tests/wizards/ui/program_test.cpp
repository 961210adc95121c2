// The wizards as the IDE starts them, under a private X server with a
// window manager: the project's name asked first, then the dialog with the
// core's pages in its navigation tree and the chosen project shown; a
// device database that cannot be used refused with a message and exit
// status 1. Seen by the watcher of tests/support/program_probe.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "jaskwiz_core.h"
#include "probed_run.h"
#include "teskwiz_core.h"
#include "temp_dir.h"

namespace {

struct Wizard {
  const char* program;
  const char* caption;
};
const Wizard kWizards[] = {{"Teskwiz", wiz::kWizardCaption}, {"Jaskwiz", wiz::kJaskCaption}};

TEST(WizardProgram, ShowsItsPagesAndTheProjectNamed) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  for (const Wizard& wizard : kWizards) {
    testsupport::TempDir dir;
    // Save takes the name the project dialog offers; the wizard's dialog
    // is cancelled once it has been seen.
    const testsupport::ProbedRun run = testsupport::RunOnDisplay(
        {SUITE_ROOT_DIR "/" + std::string(wizard.program)}, {"Save", "=" + std::string(wizard.caption)}, dir.path());
    SCOPED_TRACE(wizard.program);
    EXPECT_TRUE(run.Has("window QFileDialog \"Project Name\"")) << run.Log();
    EXPECT_GE(run.Rows("TabList"), 5) << run.Log();
    EXPECT_TRUE(run.Has("text MAIN_NAME \"/", "/main.pjt\"")) << run.Log();
    EXPECT_EQ(run.exitCode, 0) << run.Log();
  }
}

// An installation whose database is not one: the wizard says so and ends
// with status 1 before it asks anything.
TEST(WizardProgram, AnUnusableDatabaseIsRefusedByName) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  for (const Wizard& wizard : kWizards) {
    testsupport::TempDir dir;
    const std::string program = dir.MakeDir("root") + "/" + wizard.program;
    std::filesystem::copy_file(SUITE_ROOT_DIR "/" + std::string(wizard.program), program);
    dir.MakeDir("root/dll");  // what marks the installation's root
    dir.Write("root/devices4.dat", "not a device database\n");
    const testsupport::ProbedRun run = testsupport::RunOnDisplay({program}, {}, dir.path());
    SCOPED_TRACE(wizard.program);
    EXPECT_TRUE(run.Has("window  \"" + std::string(wizard.caption) + "\"", dir / "root/devices4.dat")) << run.Log();
    EXPECT_FALSE(run.Has("window QFileDialog")) << run.Log();
    EXPECT_EQ(run.exitCode, 1) << run.Log();
  }
}

}  // namespace
