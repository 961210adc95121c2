#pragma once
// What the call compiler needs of the back end: the function-pointer
// dispatcher, the function being compiled, constant tables and the ROM
// data list. The back end installs its functions here; until then the
// defaults below serve.
#include <cstdint>
#include <functional>
#include <string>

#include "base/kx_base_diag.h"

namespace lusk {

struct CallLinks {
  // The dispatch routine of calls through a function pointer (its symbol).
  std::function<uint16_t()> goto_pointer_routine = [] { return uint16_t(0); };
  // ROM_DATA_PUT_BYTE of the program image: a byte of program memory at a
  // byte address (a string literal passed into program memory).
  std::function<void(uint32_t address, uint8_t byte, uint8_t& status)> rom_data_put_byte =
      [](uint32_t, uint8_t, uint8_t& status) { status = kInternalError; };
  // The function table: the function being compiled (its record number)
  // and the label of the constant table named by an identifier.
  std::function<uint16_t()> current_function = [] { return uint16_t(0); };
  std::function<uint16_t(uint16_t name_id)> const_table_label = [](uint16_t) { return uint16_t(0); };
};

CallLinks& CallHooks();
void ResetCallLinks();

}  // namespace lusk
