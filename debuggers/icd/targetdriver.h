#pragma once
// The troubleshooting wizard's driver calls on the control program's
// current driver library.
#include "driverbinding.h"
#include "target_diagnostics.h"

namespace icd {

class TIcdTargetDriver : public targetdiag::ITargetDriver {
 public:
  explicit TIcdTargetDriver(TDriverLibraries& drivers) : drivers_(drivers) {}
  bool ReadVdd(uint8_t channel, double& volts, std::string& err) override;
  bool SetProgrammingVoltage(bool on, std::string& err) override;
  bool Set18FJChip(bool on, std::string& err) override;
  bool GetDeviceId(uint8_t families, std::string& text, std::string& err) override;

 private:
  TDriverLibraries& drivers_;
};

}  // namespace icd
