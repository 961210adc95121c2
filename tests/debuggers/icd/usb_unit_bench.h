#pragma once
// The suite's USB driver (dll/vixmirelo.so) installed beside a test's
// control program, over the stand-in bridge library (build/tests/d2xxsim.so)
// whose bench holds the simulated units.
#include <memory>
#include <string>
#include <vector>

#include "debugunit.h"
#include "platform/dynlib.h"

namespace icdtest {

class UsbUnitBench {
 public:
  // Installs the driver and the device database under `root` (the program
  // being `root`/icd) and in the per-user folder of the running program,
  // where the driver looks for the database.
  explicit UsbUnitBench(const std::string& root);
  ~UsbUnitBench();
  // A unit made from vixsim-style options, put on the bench.
  std::shared_ptr<debugunit::Unit> Attach(const std::vector<std::string>& options);

  debugunit::Bench* bench = nullptr;

 private:
  plat::DynamicLibrary bridge_;
};

}  // namespace icdtest
