// What the code generator learns of the device model and the build:
// banks, pages and scratch area of the current part and the build settings.
#include <algorithm>

#include "backend/kx_cg_links.h"
#include "builtins/kx_builtins_frame.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_image.h"

namespace lusk {

void FillCodegenDevice() {
  CodegenLinks& t = CodegenHooks();
  const DeviceSettings& settings = DEVICE_SETTINGS();
  t.bank_count = DEVICE_RAM_BANKS();
  t.page_count = std::max<int>(1, int((ROM_SIZE() + 511) / 512));
  t.scratch_start = SCRATCH_START();
  t.scratch_size = std::max<int>(2, SCRATCH_SIZE());
  t.pointer_bits = settings.pointer_bits;
  t.fsr_mirrored = FSR_MIRRORED();
  t.data_eeprom = DEVICE_DATA_EE_TYPE() == 6;
  t.enhanced16 = settings.enhanced_core;
  t.shared_70_to_7f = DEVICE_SHARED_70_7F();
  t.device_id = DEVICE_ID();
  t.debugger_mode = settings.icd_mode;
  t.no_sleep = BUILD_SETTINGS().sleep_at_end == 0;
  uint32_t clock = LIBRARY_STATE().clock_frequency;
  if (clock == 0) clock = Builtins().OscillatorFrequency();
  t.clock_hz = clock ? clock : settings.clock;
}

}  // namespace lusk
