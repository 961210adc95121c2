/*
 * Attaches simulated units to the bench, opens sessions on them through the exported calls with
 * the settings file's path, and reads from the bench's call record which device was asked for
 * last.
 */
#include "session_fixture.h"

#include "dbg_api.h"

namespace dbgtest {

std::shared_ptr<debugunit::Unit> SessionTest::AddUnit(const std::string& serial, debugunit::UnitSettings settings) {
  auto unit = std::make_shared<debugunit::Unit>(settings);
  debugunit::VirtualDevice device;
  device.serial = serial;
  bench.Attach(unit, device);
  return unit;
}

bool SessionTest::Open(Err& err, icd::SessionKind kind) {
  uint8_t path[256];
  icd::WriteText(path, 255, settingsPath);
  return kind == icd::SessionKind::Current ? DBG_ESTABLISH_COMMUNICATION1(path, err.bytes, err.capacity)
                                           : DBG_ESTABLISH_COMMUNICATION(path, err.bytes, err.capacity);
}

int SessionTest::LastOpened() const {
  // Searching from the end finds the latest open. The prefix is eight characters long, so "FT_Open
  // 3" yields 3.
  for (auto it = bench.calls.rbegin(); it != bench.calls.rend(); ++it)
    if (it->rfind("FT_Open ", 0) == 0) return std::stoi(it->substr(8));
  return -1;
}

}  // namespace dbgtest
