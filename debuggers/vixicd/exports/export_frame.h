#pragma once
// The frame every export passes through: the busy lock that allows one
// operation at a time, the session and unit-kind checks before the body,
// and the error text of a failure.
#include <cstdint>
#include <functional>
#include <string>

#include "icd_frame.h"

namespace icd {

// The busy lock: taken under an export's name, released at its end.
bool TryTakeBusyFlag(const std::string& name);
void ReleaseBusyFlag();
// Whether the lock is taken.
bool DriverBusy();

// The frame steps of one export.
enum FrameStep : uint32_t {
  kBusy = 1,      // BeginDriverCommand under the lock name
  kPort = 2,      // CheckDevicePortOpen
  kTypeCheck = 4,  // the ICD type must be in the allowed set
  kClearsBusy = 8  // ends with ReleaseBusyFlag without having taken the flag
};

struct FrameRules {
  const char* name;      // the export
  const char* lockName;  // the busy-lock name (the export's own unless stated)
  uint32_t steps;
  uint8_t allowedTypes;  // bit n: ICD type n
};

constexpr FrameRules Frame(const char* name, uint32_t steps, uint8_t types = kPacketTypes,
                          const char* lockName = nullptr) {
  return FrameRules{name, lockName ? lockName : name, steps, types};
}

// Raises when an export further out is still running: a nested export must
// not free or replace the port that the outer one waits on.
void RefuseWhileAnotherExportRuns();

extern const char kBusyText[];
extern const char kPortInUseText[];

// Runs `body` inside the frame: lock, session and type checks, then the
// body; every failure (also one that is no exception of the family) becomes
// the error text and false, and a taken lock is always released.
bool RunFrame(const FrameRules& frame, const ErrText& err, const std::function<bool()>& body);

// The library's stop, and a test's fresh start: the lock freed and the
// driver shut down (ShutdownDriver).
void StopDriver();

}  // namespace icd
