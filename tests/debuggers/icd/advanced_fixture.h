#pragma once
// A control program connected over the fake USB driver to a unit with a
// PIC16F877A, as the advanced window finds it, with the device database
// beside the program.
#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "icd_fixture.h"
#include "targetstate.h"

namespace icdtest {

class AdvancedFixture : public IcdFixture {
 protected:
  AdvancedFixture() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    InstallDatabase();
    Unit("");
    EXPECT_TRUE(window.Connect(true));
  }
  // The unit's answers: `extra` first, then those of a Mirelo64 with a PIC16F877A.
  void Unit(const std::string& extra) {
    script.Set(extra +
               "[DBG_GET_OPTIONS]\nline = Baud Rate;I;;19200\nline = ICD F/W;SR;;VIX 2.50\n"
               "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_TARGET_NAME]\nname = PIC16F877A\n");
    script.ClearLog();
  }

  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
};

}  // namespace icdtest
