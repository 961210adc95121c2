#include "backend/kx_cg_links.h"

#include <algorithm>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

CodegenLinks& CodegenHooks() {
  static CodegenLinks links;
  return links;
}

void ResetCodegenLinks() { CodegenHooks() = CodegenLinks(); }

SYMBOL_PLACE CG_SYMBOL_PLACE(int32_t symbol) {
  SYMBOL_PLACE place;
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return place;
  bool bit = false;
  place.address = uint16_t(SYMBOL_LOCATION(uint32_t(symbol), bit));
  place.bitVariable = bit;
  return place;
}

bool CG_IS_VOLATILE(int32_t symbol) { return symbol >= kFirstEntry && IS_VOLATILE_SYMBOL(uint32_t(symbol)); }

bool CG_SPECIAL_REGISTER(uint16_t address) { return !GENERAL_PURPOSE_RAM(address); }

bool CG_PIN_EXISTS(uint16_t bit_address) { return PIN_EXISTS(uint16_t(bit_address / 8), uint8_t(bit_address % 8)); }

uint16_t CG_TYPE_SIZE(TYPE_CODE type) {
  if (type & TC_POINTER_FLAG) return CodegenHooks().pointer_bits > 8 ? 2 : 1;
  switch (type & 0x3FFF) {
    case TC_WORD:
    case TC_SWORD: return 2;
    case TC_DWORD:
    case TC_SDWORD:
    case TC_FLOAT: return 4;
    case TC_3BYTE: return 3;
    default: break;
  }
  if ((type & 0x3FFF) >= 32) return uint16_t(std::max<uint32_t>(1, TYPE_SIZE(type)));
  return 1;
}

bool CG_IS_SIGNED(TYPE_CODE type) {
  if (type & TC_POINTER_FLAG) return false;
  const TYPE_CODE basic = type & 0x3FFF;
  return basic == 9 || basic == 11 || basic == 13 || basic == 18 || basic == 21;
}

}  // namespace lusk
