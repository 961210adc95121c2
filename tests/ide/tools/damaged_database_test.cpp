// The IDE's part lists over the table of damaged device databases: the
// part selector, the project options, the calibration tool and the SX
// wizard each refuse a database that fails the check with its one message
// naming the file, and list no part; a read-only database lists as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "bad_database.h"
#include "gcal.h"
#include "kx_dirs.h"
#include "project_options.h"
#include "scripted_dialogs.h"
#include "selpart.h"
#include "sxwiz.h"
#include "temp_dir.h"

namespace {

TEST(DamagedDatabase, EveryPartListRefusesItByName) {
  testsupport::TempDir dir;
  const std::string root = dir.MakeDir("suite");
  dir.MakeDir("suite/dll");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  kx::ResetDirs(root + "/tesk");
  const std::string database = root + "/devices4.dat";
  tools::ProjectOptionsSetup setup;
  setup.projectDir = dir.path() + "/";
  setup.projectName = "main";
  setup.settingsFile = dir / "tesk.ini";
  setup.families = kx::kAllFamilies;
  const std::pair<const char*, std::function<size_t()>> lists[] = {
      {"part selector", [] { return kx::TargetChipList(kx::kAllFamilies).parts.size(); }},
      {"project options",
       [&] {
         std::string problem;
         return tools::LoadProjectOptions(setup, problem).parts.size();
       }},
      {"calibration", [] { return tools::CalibrationParts(kx::kAllFamilies).size(); }},
      {"SX wizard",
       [&] {
         tools::SxWizard wizard;
         wizard.FormCreate(dir / "none/drivers.dat");
         return wizard.s.NP_DEVICE.items.size();
       }},
  };
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    testsupport::PlaceDatabase(c.state, database);
    kx::SetDeviceFile(database);
    for (const auto& [name, list] : lists) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      testsupport::ScriptedDialogs dialogs;
      const size_t parts = list();
      if (*c.problem) {
        EXPECT_EQ(parts, 0u);
        ASSERT_EQ(dialogs.log.size(), 1u);
        EXPECT_EQ(dialogs.log[0].rfind("error: The device database \"" + database + "\" " + c.problem, 0), 0u)
            << dialogs.log[0];
      } else {
        EXPECT_GT(parts, 0u);
        EXPECT_TRUE(dialogs.log.empty());
      }
    }
  }
  kx::ResetDirs();
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
}

}  // namespace
