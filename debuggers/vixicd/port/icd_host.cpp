/*
 * Looks up by name what the host program exports and keeps it in process-wide state: a message
 * pump, a clock and a folder. PumpHostMessages runs the pump and counts its nesting, so that code
 * the host calls back can learn from InsideHostPump that it runs within a wait. HostFolder and
 * ChooseDeviceDatabase find files through chains of fallbacks.
 */
#include "icd_host.h"

#include <dlfcn.h>

#include "kx_chipr.h"
#include "kx_dirs.h"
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
    // Allocated once and not freed, since SetClock is given the bare pointer. A second call keeps
    // this object and its first function.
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
  if (!FolderOverride().empty()) return FolderOverride();
  using FolderFunction = const char* (*)();
  if (auto function = reinterpret_cast<FolderFunction>(dlsym(RTLD_DEFAULT, "suite_host_folder")))
    if (const char* folder = function(); folder && *folder) return folder;
  return plat::FolderOf(plat::ExecutablePath());
}

void SetHostFolder(const std::string& folder) { FolderOverride() = folder; }

namespace {

// The device database in `folder`: the second database when it is the
// newer one; "" when the folder holds neither.
std::string DatabaseIn(const std::string& folder) {
  const std::string common = plat::JoinPath(folder, "devices4.dat");
  const std::string update = plat::JoinPath(folder, "devices4p.dat");
  const bool hasCommon = plat::FileExists(common);
  if (plat::FileExists(update)) {
    const auto updated = plat::FileModificationTime(update);
    const auto written = hasCommon ? plat::FileModificationTime(common) : std::nullopt;
    // On equal times devices4.dat stays in use. The update wins when it is strictly newer, or when
    // devices4.dat is absent or its time cannot be read.
    if (!written || (updated && *written < *updated)) return update;
  }
  return hasCommon ? common : std::string();
}

// The database of the installation the library belongs to (the folder
// above dll/).
std::string LibraryDatabase() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryDatabase), &info) || !info.dli_fname) return std::string();
  const std::string dll = plat::FolderOf(info.dli_fname);
  // FolderOf keeps the trailing separator, so it is cut off before going up one level:
  // /opt/x/dll/lib.so gives /opt/x/dll/, then /opt/x/devices4.dat.
  return plat::FolderOf(dll.substr(0, dll.size() - 1)) + "devices4.dat";
}

}  // namespace

void ChooseDeviceDatabase(const std::string& folder) {
  std::string database;
  if (folder.empty()) {
    database = kx::GetDeviceFileName(true);
    if (!plat::FileExists(database)) database.clear();
  } else {
    database = DatabaseIn(plat::DirectoryExists(folder) ? folder : plat::FolderOf(folder));
  }
  if (database.empty()) database = LibraryDatabase();
  kx::SetDeviceFile(database);
}

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

namespace {
int pumpDepth = 0;
}

void PumpHostMessages() {
  if (!Pump()) return;
  // A depth rather than a flag, because a host handler may call the driver and pump again. Both
  // ways out must count down, or InsideHostPump would stay true after an exception.
  ++pumpDepth;
  try {
    Pump()();
  } catch (...) {
    --pumpDepth;
    throw;
  }
  --pumpDepth;
}

bool InsideHostPump() { return pumpDepth > 0; }

}  // namespace icd
