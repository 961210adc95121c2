#pragma once
// Raw low-level scripts: a diagnostics window drives the link below the
// command layer, taking the port away from the driver and giving it back,
// resetting the unit, sending hand-made packets and reading raw bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  SessionPort keptPort_;
};

// A script's lines, split at CR LF, CR or LF.
std::vector<std::string> ScriptLines(const std::string& script);
// The value of `name` among the script's "name=value" lines (the name's
// case ignored); EICDException for a value that is no number, or for a
// missing one without a default.
uint64_t ScriptValue(const std::string& script, const char* name, std::optional<uint64_t> def);

// The one processor, created on first use and freed with the driver.
TLLProcessor& GetLLProcessor();
// Forgets the session's processor and the port it holds (the library's stop).
void ReleaseLLProcessor();

}  // namespace icd
