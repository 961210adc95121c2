#pragma once
// The interrupt state of the compilation: the shared interrupt tables
// (common/kx_int_tables) with the family of this compiler library.
#include "kx_int_tables.h"

namespace lusk {

// The one instance the compilation uses.
kx::InterruptTables& INTERRUPTS();
// The current part's interrupt set (from the device model).
kx::InterruptSet DeviceInterruptSet();

}  // namespace lusk
