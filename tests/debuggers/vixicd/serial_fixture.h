#pragma once
// The serial build in-process: simulated units behind pseudo-terminals that
// the settings' port table names as COM ports, on virtual time (every
// millisecond slept moves the bytes between the terminals and the units).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comport.h"
#include "debugunit.h"
#include "platform/clock.h"
#include "pty_peer.h"
#include "temp_dir.h"

namespace dbgtest {

// A bare pseudo-terminal: the test plays the far end on its master side.
class RawPty {
 public:
  RawPty();
  ~RawPty();
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;
  const std::string& Path() const { return path_; }
  void Write(const std::string& bytes);
  // What the far end received so far.
  std::string ReadAll();
  // The line rate the port set on the terminal.
  uint32_t LineRate() const;

 private:
  std::string path_;  // set by the master's opening
  int master_ = -1;
};

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Maps COM `number` to `path` in the user's settings file (the ports 1
  // to 9 name a missing device until then).
  void MapCom(int number, const std::string& path);
  // A unit on a pseudo-terminal mapped as COM `number`. The units here take
  // 300 ms to say hello after a reset: a terminal's reset is its reopen,
  // which comes before the reset's purge.
  std::shared_ptr<debugunit::Unit> AttachUnit(int number, debugunit::UnitSettings settings = {});
  // Sets the driver's section ("RAZ-AZERID") of the settings file.
  void WriteDriverSettings(const std::string& lines);
  // Opens a session through DBG_ESTABLISH_COMMUNICATION1 (current) or
  // DBG_ESTABLISH_COMMUNICATION (older).
  bool Open(std::string& err, bool current = true);
  // The ports' modem lines reach the units of AttachUnit (DTR, RTS, CTS),
  // as over a real serial line.
  void UseLineControl();

  debugunit::PtyClock clock;
  std::unique_ptr<plat::ScopedClock> scoped;
  testsupport::TempDir dir;
  std::string settingsPath;
  std::map<int, std::string> comPorts;
  std::string driverLines;
  std::vector<std::unique_ptr<debugunit::PtyPeer>> peers;
  std::unique_ptr<icd::TLineControl> lineControl;
};

}  // namespace dbgtest
