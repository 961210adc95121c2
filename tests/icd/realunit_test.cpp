// The main window's model on the suite's USB driver (dll/vixmirelo.so)
// over the stand-in bridge library (build/tests/d2xxsim.so) and a simulated
// unit, on the test's virtual clock: what a connection shows, the target
// test and the J-series choice as the driver answers them.
#include <gtest/gtest.h>

#include <filesystem>

#include "connection.h"
#include "controlwnd.h"
#include "debugunit.h"
#include "driverbinding.h"
#include "icd_fixture.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "options.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "targetstate.h"

namespace {

using icd::Panel;

class RealUnit : public icdtest::IcdFixture {
 protected:
  RealUnit() {
    const std::string provider = SUITE_BUILD_DIR "/tests/d2xxsim.so";
    std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/vixmirelo.so", Root() + "/dll/vixmirelo.so");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
    // The driver finds its installation from the running program (this
    // test); it takes the device database from its per-user folder.
    kx::ResetDirs();
    plat::CreateDirectories(kx::DefaultUserDataDir());
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", kx::DefaultUserDataDir() + "devices4.dat");
    kx::ResetDirs(Root() + "/icd");
    if (!bridge.Open(provider)) ADD_FAILURE() << bridge.Error();
    bench = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    bench->Reset();
    setenv("SUITE_D2XX", provider.c_str(), 1);
    window.FormCreate();
    state.AddListener(&window);
  }
  ~RealUnit() override {
    icd::Drivers().FreeDriverLibraries();
    unsetenv("SUITE_D2XX");
    bench->Reset();
  }
  std::shared_ptr<debugunit::Unit> Attach(const std::vector<std::string>& options) {
    const debugunit::UnitOptions parsed = debugunit::ParseUnitOptions(options);
    auto unit = debugunit::MakeUnit(parsed);
    bench->Attach(unit, parsed.device);
    return unit;
  }

  plat::DynamicLibrary bridge;
  debugunit::Bench* bench = nullptr;
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
};

TEST_F(RealUnit, TheConnectionShowsTheUnitAndItsFirmware) {
  Attach({"--revision", "0x65", "--families", "3", "--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true)) << (windows.log.empty() ? "" : windows.log.back());
  EXPECT_TRUE(windows.Tasks().empty()) << "one unit: connected silently";
  EXPECT_EQ(window.PanelText(Panel::ICDType).rfind("VIX Mirelo40 2.50 Rev #101", 0), 0u)
      << window.PanelText(Panel::ICDType);
  EXPECT_EQ(window.PanelText(Panel::COMM).rfind("USB - ", 0), 0u);
  EXPECT_EQ(icd::ConnectionInfo().FirmwareState, icd::kMakerFirmware);
  EXPECT_EQ(window.MessageLabel(), "Targets Supported: " + window.TargetsSupported());
  window.EnableControls(true);
  EXPECT_TRUE(window.Enabled(icd::Control::testtarget));

  // The J-series choice goes to the driver and forces fast and bulk.
  state.SetProgramMode(true);
  window.TargetTypeClick(1);
  EXPECT_EQ(window.TargetTypeItem(), 1);
  EXPECT_EQ(window.PanelText(Panel::ProgramMode), "Fast");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "Bulk");
  window.TargetTypeClick(0);
  EXPECT_EQ(window.TargetTypeItem(), 0);
}

TEST_F(RealUnit, ATargetThatDoesNotAnswerAsksForTheDiagnostics) {
  // The target's device id reads all ones, as from a socket without a chip.
  Attach({"--revision", "0x65", "--part", "PIC16F877A", "--device-id", "3FFF"});
  ASSERT_TRUE(window.Connect(true));
  EXPECT_EQ(window.PanelText(Panel::Status), "Click Test Target");
  dialogs.Button(2);  // No
  window.TestTargetClick();
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(),
            "ICD Warning: Target could not be detected. Would you like to run the hardware diagnostics");
  EXPECT_EQ(window.PanelText(Panel::Status), "Not Detected");

  icd::SetErrorsToFile(true);
  window.TestTargetClick();
  EXPECT_NE(ErrorText().find("Could not detect target"), std::string::npos) << ErrorText();
}

TEST_F(RealUnit, AUnitWithoutFirmwareMustBeReloaded) {
  Attach({"--no-firmware"});
  ASSERT_TRUE(window.Connect(true));
  EXPECT_EQ(icd::ConnectionInfo().FirmwareState, icd::kReloadFirmware) << icd::ConnectionInfo().FirmwareText;
  EXPECT_EQ(window.PanelText(Panel::Status), "Reload firmware");
  EXPECT_EQ(window.PanelText(Panel::COMM), "USB - 19200");
  window.EnableControls(true);
  EXPECT_TRUE(window.Enabled(icd::Control::downloadnewfirmware));
  EXPECT_FALSE(window.Enabled(icd::Control::testtarget));
  EXPECT_EQ(dialogs.log.back(),
            "ICD Error: Current VIX firmware needs reloading. Use Update ICD F/W button to "
            "reload the latest firmware");
}

}  // namespace
