// Library start and stop of the driver's shared library.
#include <dlfcn.h>

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "tovlar_loaders.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/paths.h"

namespace {

// The device database of the host's installation; a host that runs from
// elsewhere gets the one of the installation the library belongs to (the
// folder above dll/).
void ChooseDeviceDatabase() {
  std::string database = kx::GetDeviceFileName(true);
  Dl_info info{};
  if (!plat::FileExists(database) && dladdr(reinterpret_cast<void*>(&ChooseDeviceDatabase), &info) &&
      info.dli_fname) {
    const std::string dll = plat::FolderOf(info.dli_fname);
    database = plat::FolderOf(dll.substr(0, dll.size() - 1)) + "devices4.dat";
  }
  kx::SetDeviceFile(database);
}

__attribute__((constructor)) void LibraryStart() {
  ChooseDeviceDatabase();
  icd::SelectBuild(icd::DRIVER_BUILD());
  if (icd::Build().CarriesSlotLoaders()) icd::RegisterSlotLoaders();
  icd::Driver();
}
__attribute__((destructor)) void LibraryStop() {
  icd::FinishLogBody();
  icd::ShutdownDriver();
}

}  // namespace
