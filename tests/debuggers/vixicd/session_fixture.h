#pragma once
// Sessions opened the way a host opens them: a settings file and the
// opening exports, over units attached to the simulated bridge.
#include <memory>
#include <string>

#include "fixture.h"
#include "icd_bodies.h"
#include "temp_dir.h"

namespace dbgtest {

class SessionTest : public DriverTest {
 protected:
  // A debugger unit with this serial number (description "Vix Mirelo").
  std::shared_ptr<debugunit::Unit> AddUnit(const std::string& serial, debugunit::UnitSettings settings = {});
  void WriteSettings(const std::string& text) { settingsPath = dir.Write("tesk.ini", text); }
  // Opens a session with the settings file through one of the two openings.
  bool Open(Err& err, icd::SessionKind kind = icd::SessionKind::Current);
  // The FTDI index of the last device the driver opened; -1 for none.
  int LastOpened() const;

  testsupport::TempDir dir;
  std::string settingsPath;
};

}  // namespace dbgtest
