/*
 * Finds optional functions of the host program by name at run time and routes the driver's message
 * pumping, clock and folder lookup through them. PumpHostMessages counts how deep the pump is
 * running, so that InsideHostPump can tell the link code when a call comes from a host handler.
 */
#include "icd_host.h"

#include <dlfcn.h>

#include "platform/paths.h"

namespace icd {

namespace {

// Never destroyed: the library's stop may run after the static objects.
std::function<void()>& Pump() {
  static auto* pump = new std::function<void()>;
  return *pump;
}

}  // namespace

void InstallHostHooks() {
  if (void* pump = dlsym(RTLD_DEFAULT, "suite_host_pump")) {
    auto function = reinterpret_cast<void (*)()>(pump);
    SetMessagePump([function] { function(); });
  }
  if (void* clock = dlsym(RTLD_DEFAULT, "suite_host_clock")) {
    static auto* hostClock = new plat::FunctionClock(reinterpret_cast<plat::FunctionClock::Function>(clock));
    plat::SetClock(hostClock);
  }
}

namespace {
std::string& FolderOverride() {
  static auto* folder = new std::string;
  return *folder;
}
}  // namespace

std::string HostFolder() {
  // An override wins, then a non-empty answer from the host, then the folder of the executable.
  if (!FolderOverride().empty()) return FolderOverride();
  using FolderFunction = const char* (*)();
  if (auto function = reinterpret_cast<FolderFunction>(dlsym(RTLD_DEFAULT, "suite_host_folder")))
    if (const char* folder = function(); folder && *folder) return folder;
  return plat::FolderOf(plat::ExecutablePath());
}

void SetHostFolder(const std::string& folder) { FolderOverride() = folder; }

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

namespace {
int pumpDepth = 0;
}

void PumpHostMessages() {
  if (!Pump()) return;
  ++pumpDepth;
  try {
    Pump()();
  } catch (...) {
    // Without this a throwing handler would leave InsideHostPump true for good.
    --pumpDepth;
    throw;
  }
  --pumpDepth;
}

bool InsideHostPump() { return pumpDepth > 0; }

}  // namespace icd
