/*
 * Creates the shared interrupt tables on first use and fetches the device's interrupt set.
 */
#include "frontend/kx_int.h"

#include "frontend/kx_chips.h"

namespace lusk {

kx::InterruptTables& INTERRUPTS() {
  static kx::InterruptTables tables;
  return tables;
}

kx::InterruptSet DeviceInterruptSet() {
  kx::InterruptSet set{};
  DEVICE_INTERRUPT_SET(set);
  return set;
}

}  // namespace lusk
