#pragma once
// What the bodies that work on the current target chip share: the unit
// brought back in step, the chip of the last detection, the debug support
// it needs, the work under the body's failure prefix; and the rule of a
// running target (the exports that take no lock answer from the chip's
// state, or refuse, while a run waits on the link).
#include <cstdint>
#include <string>

#include "icd_bodies.h"
#include "icd_debug.h"
#include "icd_detect.h"
#include "icd_frame.h"
#include "sequence_bodies.h"

namespace icd {

extern const char kNoDebugSupportText[];
extern const char kTargetRunningText[];

// Programming power goes off on every way out of an operation that
// detected the target, also after a failure.
class PowerOffAtEnd {
 public:
  // Switches it off now: a slot device checks here where a download went,
  // and a failure of that check is the operation's.
  void Now();
  ~PowerOffAtEnd();

 private:
  bool done_ = false;
};

// The current chip's run waits for the target.
bool TargetRunning();
// A count of bytes that the host's buffer must hold; negative counts and
// missing buffers are refused before anything is sent.
void CheckBuffer(const void* buffer, int64_t count);

// Runs `work` (returning its result) on the current chip: the unit
// resynchronised unless a run waits, the chip present and, with
// `needsDebug`, debug-capable; a failure of the work becomes `prefix` and
// its message.
template <typename F>
bool OnCurrentChip(bool needsDebug, const std::string& prefix, const ErrText& err, F&& work,
                   const char* noDebugText = kNoDebugSupportText) {
  if (!TargetRunning()) {
    try {
      ResyncUnit();
    } catch (const std::exception& e) {
      err.Set(std::string("Communication failed ") + e.what());
      return false;
    }
  }
  TFPIC* chip = CurrentTargetChip();
  if (!chip) {
    err.Set("Could not detect target chip");
    return false;
  }
  if (needsDebug && !AsDebugCapable(chip)) {
    err.Set(noDebugText);
    return false;
  }
  try {
    return work(*chip);
  } catch (const std::exception& e) {
    err.Set(prefix + e.what());
    return false;
  }
}

}  // namespace icd
