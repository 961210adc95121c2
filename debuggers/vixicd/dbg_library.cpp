// Library start and stop of the driver's shared library.
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_frame.h"

namespace {

__attribute__((constructor)) void LibraryStart() {
  icd::SelectBuild(icd::DRIVER_BUILD());
  icd::Driver();
}
__attribute__((destructor)) void LibraryStop() {
  icd::FinishLogBody();
  icd::ShutdownDriver();
}

}  // namespace
