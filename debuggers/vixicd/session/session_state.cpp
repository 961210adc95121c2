#include "session_state.h"

namespace icd {

// Never destroyed: the library's stop runs after static destructors.
SessionSettings& Settings() {
  static auto* settings = new SessionSettings;
  return *settings;
}

TargetSetup& Setup() {
  static auto* setup = new TargetSetup;
  return *setup;
}

void ResetSessionState() {
  Settings() = SessionSettings{};
  Setup() = TargetSetup{};
}

}  // namespace icd
