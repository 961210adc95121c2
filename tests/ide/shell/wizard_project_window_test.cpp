// The 8-bit wizard's project in the main window: the wizard's own run writes
// the project and its hand-back into the IDE's settings file, the IDE's
// wizard command opens what was handed back, and the project's part, units
// and source are what the IDE shows and compiles.
#include <filesystem>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "tesk_project.h"
#include "teskwiz_run.h"
#include "teskwizard.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

class WizardProjectWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
    std::filesystem::create_directory_symlink(SUITE_ROOT_DIR "/Devices", root + "/Devices");  // the part's header
    // The program the IDE starts for its wizard command: the wizard's run
    // has been made beforehand, so it only ends, as the wizard does once its
    // dialog closes.
    std::filesystem::copy_file("/bin/true", root + "/Teskwiz", std::filesystem::copy_options::overwrite_existing);
  }
  // The wizard program's run on the suite's data and the IDE's settings
  // file, with the dialog ended by OK after choosing `part`.
  int RunWizard(const std::string& part) {
    wiz::WizardFolders folders{SettingsPath(), SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/",
                               SUITE_ROOT_DIR "/", SUITE_ROOT_DIR "/"};
    return wiz::WizardProgram<wiz::Teskwizard>(folders, [&part](wiz::Teskwizard& core) {
      core.NP_DEVICEChange(part);
      return core.State().CurrentChip.Name() == part;
    });
  }
};

TEST_F(WizardProjectWindowTest, TheWizardsProjectOpensWithItsPartAndCompiles) {
  const std::string folder = dir.MakeDir("made by the wizard");
  const std::string base = folder + "/blink";
  dialogs.Text(base + ".pjt");
  ASSERT_EQ(RunWizard("PIC12F509"), 0);
  ASSERT_TRUE(plat::FileExists(base + ".pjt"));

  Start();
  window->Action("wizardaction")->trigger();
  QApplication::processEvents();
  ASSERT_NE(window->GetActiveEditorFile(), nullptr) << "the wizard's source is open";
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, base + ".c");
  EXPECT_EQ(window->Project().BasePath(), base);
  EXPECT_EQ(window->Project().ProjectDir + window->Project().MainFileName, base);
  EXPECT_FALSE(window->Project().ProjectLinked);
  EXPECT_EQ(shell::GetProjectPartName(base), "PIC12F509");
  EXPECT_EQ(shell::ProjectMainFile(base + ".pjt"), base + ".c");

  // The project opened from its file, as Open Project does, and compiled.
  window.reset();
  Start();
  ASSERT_GE(window->OpenProject(base + ".pjt"), 0);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, base + ".c");
  window->SelectCompilerByName("LUSK");
  window->UpdateActions();
  window->Action("ActionCompile")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed()) << testsupport::ReadFile(base + ".err");
  const std::string hex = testsupport::ReadFile(base + ".hex");
  EXPECT_NE(hex.find("\n;PIC12F509"), std::string::npos) << hex;
  EXPECT_TRUE(dialogs.AllUsed());
}

}  // namespace
