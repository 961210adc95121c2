#include "frontend/kx_int.h"

#include "frontend/kx_chips.h"
#include "frontend/kx_read_links.h"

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

void InstallInterruptTables() {
  FrontEndHooks().init_interrupt_tables = [](char family) { INTERRUPTS().INIT_INTERRUPT_TABLES(family); };
}

}  // namespace lusk
