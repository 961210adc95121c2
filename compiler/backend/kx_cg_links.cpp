#include "backend/kx_cg_links.h"

namespace lusk {

CodegenLinks& CodegenHooks() {
  static CodegenLinks links;
  return links;
}

void ResetCodegenLinks() { CodegenHooks() = CodegenLinks(); }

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
  if ((type & 0x3FFF) >= 32) return CodegenHooks().composite_size(type);
  return 1;
}

bool CG_IS_SIGNED(TYPE_CODE type) {
  if (type & TC_POINTER_FLAG) return false;
  const TYPE_CODE basic = type & 0x3FFF;
  return basic == 9 || basic == 11 || basic == 13 || basic == 18 || basic == 21;
}

}  // namespace lusk
