// The parts of a session that report on it or end it.
#include <algorithm>
#include <cstring>

#include "icd_bodies.h"
#include "icd_frame.h"

namespace icd {

void DisconnectBody() {
  DriverState& d = Driver();
  d.port->SetDtr(false);
  if (d.port->IsOpen()) d.port->Close();
  SleepPlain(1000);
  d.port.reset();
}

bool GetIcdInfoBody(TIcdInfoRecord* info) {
  if (!info) return false;
  std::memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  DriverState& d = Driver();
  if (!d.port || !d.port->IsOpen()) return false;
  WriteText(&info->deviceDescription.length, 255, d.port->DescriptionText());
  WriteText(&info->firmwareVersion.length, 32, d.firmwareVersion);
  info->unit.firmwareMajor = d.firmwareMajor;
  info->unit.firmwareMinor = d.firmwareMinor;
  info->unit.hardwareRevision = d.helloRevision;
  return true;
}

}  // namespace icd
