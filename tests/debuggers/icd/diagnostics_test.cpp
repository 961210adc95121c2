// The troubleshooting wizard's model on the control program's driver: the
// suite's USB driver over the stand-in bridge and a simulated unit that
// drops out or falls silent while the wizard drives it.
#include <gtest/gtest.h>

#include "connection.h"
#include "controlwnd.h"
#include "debugunit.h"
#include "driverbinding.h"
#include "icd_fixture.h"
#include "options.h"
#include "target_diagnostics.h"
#include "targetdriver.h"
#include "targetstate.h"
#include "usb_unit_bench.h"

namespace {

using Diag = targetdiag::TTargetDiagnostics;

class IcdDiagnostics : public icdtest::IcdFixture {
 protected:
  IcdDiagnostics() {
    window.FormCreate();
    state.AddListener(&window);
    unit = usb.Attach({"--part", "PIC16F877A"});
    EXPECT_TRUE(window.Connect(true));
    wizard.Open();
  }
  // The target's memory as a HEX file's text.
  std::string TargetMemory() {
    const std::string path = dir / "target.hex";
    EXPECT_TRUE(debugunit::SaveTargetHex(*unit->GetTarget(), path));
    return testsupport::ReadFile(path);
  }
  std::string LastMessage() const { return dialogs.log.empty() ? "" : dialogs.log.back(); }

  icdtest::UsbUnitBench usb{Root()};
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
  std::shared_ptr<debugunit::Unit> unit;
  icd::TIcdTargetDriver driver{icd::Drivers()};
  Diag wizard{driver, [](uint8_t) { return std::string("PIC16F877A"); }, nullptr};
};

TEST_F(IcdDiagnostics, ClosingTurnsOffTheProgrammingVoltageItTurnedOn) {
  wizard.ReadVdd();
  EXPECT_EQ(wizard.voltageLabel.substr(0, 13), "Target Vdd = ");
  wizard.ToggleVpp();
  EXPECT_EQ(wizard.vppCaption, Diag::kStopCaption);
  EXPECT_TRUE(unit->GetRecord().vppOn);
  wizard.Close();
  EXPECT_FALSE(unit->GetRecord().vppOn);
  EXPECT_EQ(wizard.vppCaption, Diag::kVppCaption);
  // Closed without the voltage on, nothing is sent.
  const size_t messages = dialogs.log.size();
  wizard.Close();
  EXPECT_EQ(dialogs.log.size(), messages);
}

// The unit is unplugged with the programming voltage on: every step after
// says so in an "ICD Error" box, the wizard still closes, and nothing
// reached the target's memory.
TEST_F(IcdDiagnostics, AUnitThatDropsOutEndsTheWizardWithAMessage) {
  const std::string memory = TargetMemory();
  wizard.CheckSupport();
  EXPECT_TRUE(wizard.readEnabled);
  wizard.ToggleVpp();
  unit->Arm(debugunit::Fault::Unplug);

  wizard.ReadDeviceId();
  EXPECT_EQ(wizard.idMemo, std::vector<std::string>{"The device ID could not be read."});
  const std::string lost = LastMessage();
  EXPECT_EQ(lost.substr(0, 11), "ICD Error: ");
  EXPECT_GT(lost.size(), 11u) << "a reason";

  wizard.Close();
  EXPECT_EQ(LastMessage().substr(0, 60), "ICD Error: The programming voltage could not be turned off: ");
  EXPECT_NE(LastMessage().find("Disconnect the target"), std::string::npos);
  EXPECT_EQ(wizard.vppCaption, Diag::kVppCaption);
  unit->Replug();
  EXPECT_EQ(TargetMemory(), memory);
}

// A unit that stops answering ends the signal loop with a message rather
// than keeping it going.
TEST_F(IcdDiagnostics, ASilentUnitEndsTheSignalLoop) {
  wizard.CheckSupport();
  unit->Arm(debugunit::Fault::Silence);
  wizard.ToggleSignals();
  EXPECT_EQ(wizard.signalCaption, Diag::kSignalCaption);
  EXPECT_EQ(LastMessage().substr(0, 11), "ICD Error: ");
  EXPECT_GT(LastMessage().size(), 11u);
}

}  // namespace
