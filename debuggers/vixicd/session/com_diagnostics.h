#pragma once
// The checks behind the communication diagnostics: each opens the unit's
// port afresh as the session's port and reports a message, empty when the
// check passed. The session's own port is set aside meanwhile and either
// put back or replaced by the port of the last check.
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "link_session.h"

namespace icd {

// What differs between the builds' diagnostics.
struct DiagnosticsProfile {
  std::span<const uint32_t> sweepRates;  // the rates the baud sweep tries, in order
  uint32_t sessionRate;                  // the sweep's session start asks for it
  bool mayRaiseSpeed;                    // ... and may raise the link above it
  uint32_t rateAfterSweep;               // the port's rate after the sweep; 0: as the sweep left it
  uint32_t checkRate;                    // the port, reset and packet checks open at it
  bool checksAvailability;               // the port check first asks whether the port can be had
  const char* lineEnd;                   // the report's line break
  bool endsEveryLine;                    // the last line gets one too
};

class TComDiagnostics {
 public:
  // Sets the session's port aside, closed; 100 ms pass when there is one.
  void SaveDevicePort();
  // Frees the current port and puts the set-aside one back, open and
  // re-synchronised; failures there are the next operation's to report.
  void RestoreDevicePort();
  // The port of the last check stays the session's; the set-aside one is freed.
  void KeepCheckPort();
  // Whether a session's port was set aside.
  bool HadSessionPort() const { return setAside_ != nullptr; }

  void BaudSweep(uint32_t port, std::vector<std::string>& failedRates, std::string& message);
  void ResetTest(uint32_t port, std::string& message);
  void PacketTest(uint32_t port, std::string& message);
  void OpenTest(uint32_t port, std::string& message);

 private:
  SessionPort setAside_;
};

// The class name an interrupted report ends with.
std::string ExceptionClassName(const std::exception& e);

}  // namespace icd
