#pragma once
// Raw low-level scripts: a diagnostics window drives the link below the
// command layer, taking the port away from the driver and giving it back,
// resetting the unit, sending hand-made packets and reading raw bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "icd_frame.h"

namespace icd {

class TLLProcessor {
 public:
  // Runs script kind `kind` (taken modulo 128); true when it worked, else
  // false with the reason in `err` (none for an unknown kind).
  bool Execute(uint8_t kind, const std::string& script, std::string& response, const ErrText& err);

 private:
  void DetachPort();
  void RestorePort();
  void SendPacket(const std::string& script, bool readResponse, std::string& response);
  void ReadLoop(const std::string& script, bool paced, std::string& response);

  std::unique_ptr<TicdDevicePort> keptPort_;
};

// The one processor, created on first use and freed with the driver.
TLLProcessor& GetLLProcessor();

}  // namespace icd
