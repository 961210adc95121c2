#pragma once
// What #device needs of modules built elsewhere (the ROM segment table and
// the configuration words). Those modules install their functions here;
// until then the defaults do nothing.
#include <functional>

namespace lusk {

struct DeviceDirectiveLinks {
  std::function<void()> init_rom_segments = [] {};  // INIT_ROM_SEGMENTS
  std::function<void()> init_fuses = [] {};         // INIT_FUSES
};

DeviceDirectiveLinks& DeviceDirectiveHooks();
void ResetDeviceDirectiveLinks();

}  // namespace lusk
