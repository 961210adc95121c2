#pragma once
// The bodies that run on top of the other exports: the firmware updates
// (a silent unit's recovery calls the opening and update exports again)
// and the start of the control program, which takes the port meanwhile.
#include <string>

#include "dbg_api.h"
#include "icd_frame.h"

namespace icd {

// Firmware (DBG_UPDATE_FIRMWARE, DBG_UPDATE_SLAVE_FW).
bool UpdateFirmwareBody(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool UpdateSlaveFirmwareBody(const TSlaveFirmwareRecord& request, const ErrText& err);

// The connection configuration through the control program (DBG_LAUNCH_CONFIGURATION).
bool LaunchControlProgram(const std::string& folder, TLaunchConnection* connection, const ErrText& err);

}  // namespace icd
