#pragma once
// The type codes that intermediate code itself names: the basic codes of
// the operands its builder makes and the two flag bits. Basic codes lie
// below 32; symbol-table entries 32..16383 serve as type codes too.
#include <cstdint>

namespace lusk {

using TYPE_CODE = uint16_t;

enum : TYPE_CODE {
  TC_NONE = 0,
  TC_BIT = 1,
  TC_BYTE = 8,
  TC_SBYTE = 9,
  TC_WORD = 10,
  TC_SWORD = 11,
  TC_DWORD = 12,
  TC_SDWORD = 13,
  TC_FLOAT = 14,
  TC_3BYTE = 15,
  TC_FIXED_FLAG = 0x4000,
  TC_POINTER_FLAG = 0x8000,
  TC_BYTE_POINTER = TC_POINTER_FLAG | TC_BYTE,
};

}  // namespace lusk
