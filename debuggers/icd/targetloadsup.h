#pragma once
// Getting the driver ready for a target: the erase and program modes of the
// target state sent to the driver, with one fallback pair when it refuses.
#include <string>

namespace icd {

class TDriverLibraries;
class TTargetState;

// The one target whose modes are fixed: fast programming, no erase.
extern const char* const kMcp250xx;

// DBG_SET_ERASE_MODE with the target state's modes. When the driver refuses
// them, one fallback is tried (no erase becomes fast with bulk erase, any
// other pair has its program mode swapped); the state takes the fallback
// when the driver accepts it, else the second refusal's text is shown.
void ApplyTargetModes(TDriverLibraries& drivers, TTargetState& state);
// The modes for a target just found: MCP250XX gets fast and no erase in
// the state (nothing is sent); any other target ApplyTargetModes.
void ApplyModesForTarget(TDriverLibraries& drivers, TTargetState& state, const std::string& target);

}  // namespace icd
