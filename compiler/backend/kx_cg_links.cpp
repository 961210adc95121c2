/*
 * Answers the code generator's questions about symbols, parameters, temporaries and type sizes by
 * reading the symbol and function tables, and holds the one set of device settings. Parameter
 * queries first turn a function and position into a symbol, then look up that symbol's place, type
 * or attributes. Numbers that name no symbol mostly give a neutral result such as 0 or a byte
 * type. Pointer sizes depend on the settings, so these must be filled before sizes are asked for.
 */
#include "backend/kx_cg_links.h"

#include <algorithm>
#include <cstdlib>

#include "backend/kx_prc.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

CodegenLinks& CodegenHooks() {
  static CodegenLinks links;
  return links;
}

// Assigns defaults into the same object, so references already obtained from CodegenHooks stay
// valid and see the reset values.
void ResetCodegenLinks() { CodegenHooks() = CodegenLinks(); }

SYMBOL_PLACE CG_SYMBOL_PLACE(int32_t symbol) {
  SYMBOL_PLACE place;
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return place;
  bool bit = false;
  // This call sets bit, so it has to run before bit is copied into the place.
  place.address = uint16_t(SYMBOL_LOCATION(uint32_t(symbol), bit));
  place.bitVariable = bit;
  return place;
}

bool CG_IS_VOLATILE(int32_t symbol) { return symbol >= kFirstEntry && IS_VOLATILE_SYMBOL(uint32_t(symbol)); }

bool CG_IS_LONE_VARIABLE(int32_t symbol) {
  if (symbol < kFirstEntry || uint32_t(symbol) > SYMBOL_COUNT()) return false;
  const uint16_t e = uint16_t(symbol);
  return !(ENTRY(e).attributes & Attr(kAttrArray)) && SYMBOL_BYTES(e) <= 2;
}

bool CG_SPECIAL_REGISTER(uint16_t address) { return !GENERAL_PURPOSE_RAM(address); }

// A bit address splits into register and bit: 51 is register 6, bit 3.
bool CG_PIN_EXISTS(uint16_t bit_address) { return PIN_EXISTS(uint16_t(bit_address / 8), uint8_t(bit_address % 8)); }

// Relies on parameters following their function's symbol in the table; the first entry of another
// kind, kKindSubs aside, ends the search with 0.
int32_t CG_PARAMETER_SYMBOL(uint16_t function, int k) {
  const uint32_t count = SYMBOL_COUNT();
  int seen = 0;
  for (uint32_t e = uint32_t(FUNCTION(function).symbol) + 1; e <= count; ++e) {
    const uint8_t kind = ENTRY(e).kind;
    if (kind == kKindSubs) continue;
    if (kind != kKindPara) return 0;
    if (++seen == k) return int32_t(e);
  }
  return 0;
}

SYMBOL_PLACE CG_PARAMETER_PLACE(uint16_t function, int k) { return CG_SYMBOL_PLACE(CG_PARAMETER_SYMBOL(function, k)); }

TYPE_CODE CG_PARAMETER_TYPE(uint16_t function, int k) {
  const int32_t parameter = CG_PARAMETER_SYMBOL(function, k);
  if (parameter == 0) return TC_BYTE;
  // A reference is passed as an address, so the declared type is not consulted here.
  if (ENTRY(uint32_t(parameter)).attributes & Attr(kAttrRefs)) return TC_BYTE_POINTER;
  return DECLARED_TYPE_OF(uint16_t(parameter));
}

bool CG_PARAMETER_BY_REFERENCE(uint16_t function, int k) {
  const int32_t parameter = CG_PARAMETER_SYMBOL(function, k);
  return parameter != 0 && (ENTRY(uint32_t(parameter)).attributes & Attr(kAttrRefi)) != 0;
}

uint16_t CG_TEMP_ADDRESS(uint16_t function, int n) {
  return n >= 1 && n <= 64 ? FUNCTION(function).dyn_address[size_t(n - 1)] : uint16_t(0);
}

std::vector<uint16_t> CG_POINTER_TARGETS(int32_t signature) {
  std::vector<uint16_t> targets;
  const uint16_t s = uint16_t(signature);
  // A target without a function record gives index 0 and is left out.
  for (uint16_t f = 0; NEXT_POINTER_TARGET(f, s);)
    if (const uint16_t index = FIND_FUNCTION_RECORD(f)) targets.push_back(index);
  return targets;
}

void CG_REPORT_WARNING(uint8_t code, const std::string& detail) {
  const size_t at = detail.find("SCR=");
  if (at == std::string::npos) {
    SET_ERROR_DETAIL(detail);
    REPORT_DIAGNOSTIC(code, kPosToken);
    return;
  }
  // The 4 skips "SCR="; parsing stops at the first non-digit, and text behind the number is
  // dropped from the message.
  const uint32_t running_line = uint32_t(std::strtoul(detail.c_str() + at + 4, nullptr, 10));
  std::string file;
  uint16_t line = 0;
  LOCATE_SOURCE_LINE(running_line, file, line);
  SET_ERROR_DETAIL(detail.substr(0, at) + "in " + file + " line " + std::to_string(line));
  if (running_line) REPORT_DIAGNOSTIC_AT_LINE(code, running_line);
  else REPORT_DIAGNOSTIC(code, kPosToken);
}

uint16_t CG_TYPE_SIZE(TYPE_CODE type) {
  // Tested before the basic type, so a pointer to a 4-byte value still takes 1 or 2 bytes.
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
