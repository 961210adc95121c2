// Library start and stop of the driver's shared library.
#include "export_frame.h"
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "icd_log.h"
#include "tovlar_loaders.h"

namespace {

// Brings the driver up on library load and down on unload: the build is selected before its
// slot-loader flag is read, and the driver starts last.
__attribute__((constructor)) void LibraryStart() {
  icd::ChooseDeviceDatabase("");
  icd::SelectBuild(icd::DRIVER_BUILD());
  if (icd::Build().CarriesSlotLoaders()) icd::RegisterSlotLoaders();
  icd::EnsureDriverStarted();
}
__attribute__((destructor)) void LibraryStop() {
  icd::FinishLogBody();
  icd::StopDriver();
}

}  // namespace
