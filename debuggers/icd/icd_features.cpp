#include "icd_features.h"

#include "icd_diagwindows.h"
#include "icdmessages.h"

namespace icdui {

void InstallFeatures(icd::IcdWindows& windows) {
  icd::SetIcdWindows(&windows);
  InstallTargetDiagnostics();
}

void RemoveFeatures() {
  icd::SetIcdWindows(nullptr);
  icd::SetFullDiagnostic(nullptr);
  icd::SetVerificationDisplay(nullptr);
}

}  // namespace icdui
