#pragma once
// The port tests behind the communication diagnostics: each opens the USB
// device afresh as the session's port and reports a message, empty when
// the test passed.
#include <cstdint>
#include <string>
#include <vector>

namespace icd {

class TComDiagnostics {
 public:
  ~TComDiagnostics();
  // Remembers whether a session port exists, waiting 100 ms when it does.
  void TakeOverPort();
  void HandBackPort();

  void BaudSweep(uint32_t deviceIndex, std::vector<std::string>& failedRates, std::string& message);
  void ResetTest(uint32_t deviceIndex, std::string& message);
  void PacketTest(uint32_t deviceIndex, std::string& message);
  void OpenTest(uint32_t deviceIndex, std::string& message);

 private:
  bool tookOver_ = false;
};

}  // namespace icd
