#pragma once
// The host's callbacks that the chip families and the sequences above them
// call: a warning to show, a target error, the target's output stream.
#include "dbg_api.h"

namespace icd {

struct HostCallbacks {
  TWarningCallback warning = nullptr;
  TTargetErrorCallback targetError = nullptr;
  TTargetOutputCallback targetOutput = nullptr;
};

// The callbacks the host set, created on first use; the library's stop
// forgets them.
HostCallbacks& Callbacks();

}  // namespace icd
