#include "host_callbacks.h"

#include "icd_frame.h"

namespace icd {

namespace {
void ForgetCallbacks() { Callbacks() = HostCallbacks{}; }
}  // namespace

HostCallbacks& Callbacks() {
  // Never destroyed: the library's stop runs after static destructors.
  static auto* callbacks = new HostCallbacks;
  AtDriverShutdown(ForgetCallbacks);
  return *callbacks;
}

}  // namespace icd
