#pragma once
// What the host lends the driver: its message pump and, optionally, its
// clock. A host program may export two functions of fixed names:
//
//   extern "C" void suite_host_pump(void);
//       processes the host's pending messages;
//   extern "C" uint64_t suite_host_clock(uint32_t sleep_ms);
//       sleeps sleep_ms milliseconds (0: not at all) and returns the
//       host's monotonic milliseconds;
//   extern "C" const char* suite_host_folder(void);
//       the folder the host counts as its own, where the driver looks for
//       the host's TESK.INI and booload.hex.
//
// Without them nothing is pumped, the system clock is used and the host's
// folder is that of its program file. Tests that link the driver directly
// set the pump, the clock and the folder themselves.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace icd {

// Looks up the two host functions and installs them (library start).
void InstallHostHooks();
void SetMessagePump(std::function<void()> pump);
void PumpHostMessages();
// True while the host's pump runs (a host handler runs nested in a wait).
bool InsideHostPump();
inline plat::Clock& DriverClock() { return plat::GetClock(); }
// The host program's folder.
std::string HostFolder();
// Puts the host's folder elsewhere; "" gives it back to the host.
void SetHostFolder(const std::string& folder);
// Points the device database reader at the database in `folder` (a
// folder, or a file whose folder is meant; "": the host installation's),
// else at the one of the library's own installation.
void ChooseDeviceDatabase(const std::string& folder);

}  // namespace icd
