// The communication log file.
#include "icd_bodies.h"
#include "icd_errors.h"

namespace icd {

bool StartLogBody() { Raise<EICDException>("DBG_STARTLOG is not available in this build"); }
bool FinishLogBody() { return true; }

}  // namespace icd
