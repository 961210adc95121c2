/*
 * Sets up a private installation in which the suite's USB driver talks to simulated units. The
 * constructor copies the driver and database, resets the bench inside the bridge library and names
 * that library in SUITE_D2XX; Attach then adds units.
 */
#include "usb_unit_bench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "driverbinding.h"
#include "kx_dirs.h"
#include "options.h"
#include "platform/paths.h"

namespace icdtest {

UsbUnitBench::UsbUnitBench(const std::string& root) {
  const std::string provider = SUITE_BUILD_DIR "/tests/d2xxsim.so";
  std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/vixmirelo.so", root + "/dll/vixmirelo.so");
  std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
  kx::ResetDirs();
  plat::CreateDirectories(kx::DefaultUserDataDir());
  std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", kx::DefaultUserDataDir() + "devices4.dat");
  kx::ResetDirs(root + "/icd");
  if (!bridge_.Open(provider)) ADD_FAILURE() << bridge_.Error();
  bench = bridge_.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
  bench->Reset();
  setenv("SUITE_D2XX", provider.c_str(), 1);
}

// The driver goes first, while the bridge and its units still exist. The bridge is a member and
// closes only after this body, so bench is still valid here.
UsbUnitBench::~UsbUnitBench() {
  icd::Drivers().FreeDriverLibraries();
  unsetenv("SUITE_D2XX");
  bench->Reset();
}

std::shared_ptr<debugunit::Unit> UsbUnitBench::Attach(const std::vector<std::string>& options) {
  const debugunit::UnitOptions parsed = debugunit::ParseUnitOptions(options);
  auto unit = debugunit::MakeUnit(parsed);
  bench->Attach(unit, parsed.device);
  return unit;
}

}  // namespace icdtest
