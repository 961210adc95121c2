/*
 * Holds the driver's choice of build as a pointer; the selected object must outlive it.
 */
#include "icd_build.h"

namespace icd {

namespace {
const TDriverBuild* selected = nullptr;
}  // namespace

const TDriverBuild& Build() { return selected ? *selected : UsbBuild(); }

void SelectBuild(const TDriverBuild& build) { selected = &build; }

}  // namespace icd
