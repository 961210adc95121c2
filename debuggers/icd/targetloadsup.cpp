#include "targetloadsup.h"

#include "driverbinding.h"
#include "drivertext.h"
#include "icdmessages.h"
#include "targetstate.h"

namespace icd {

const char* const kMcp250xx = "MCP250XX";

namespace {

bool SetEraseMode(TDriverLibraries& drivers, uint8_t erase, bool normal, PascalText& err) {
  return drivers.Dbg().DBG_SET_ERASE_MODE(erase, normal ? 1 : 0, err.out(), PascalText::kCapacity);
}

}  // namespace

void ApplyTargetModes(TDriverLibraries& drivers, TTargetState& state) {
  uint8_t erase = state.EraseMode();
  bool normal = state.ProgramModeNormal();
  PascalText err;
  if (SetEraseMode(drivers, erase, normal, err)) return;
  if (erase == kNoErase) {
    erase = kBulkErase;
    normal = false;
  } else {
    normal = !normal;
  }
  PascalText second;
  if (!SetEraseMode(drivers, erase, normal, second)) {
    ShowSpecialMessage("ICD Error", second.str());
    return;
  }
  state.SetEraseMode(erase);
  state.SetProgramMode(normal);
}

void ApplyModesForTarget(TDriverLibraries& drivers, TTargetState& state, const std::string& target) {
  if (target != kMcp250xx) {
    ApplyTargetModes(drivers, state);
    return;
  }
  state.SetProgramMode(false);
  state.SetEraseMode(kNoErase);
}

}  // namespace icd
