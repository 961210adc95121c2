// What the code generator learns of the device model and the symbol table:
// banks, pages and scratch area of the current part, the build settings,
// and where variables and parameters live once RAM has been allocated.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc.h"
#include "builtins/kx_builtins_frame.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

namespace {

// The code generator names a statement by its running line ("SCR=n"):
// the user reads the file and line instead. `running_line` gets n, 0 when
// the detail names none.
std::string WithSourceLine(const std::string& detail, uint32_t& running_line) {
  const size_t at = detail.find("SCR=");
  running_line = 0;
  if (at == std::string::npos) return detail;
  running_line = uint32_t(std::strtoul(detail.c_str() + at + 4, nullptr, 10));
  std::string file;
  uint16_t line = 0;
  LOCATE_SOURCE_LINE(running_line, file, line);
  return detail.substr(0, at) + "in " + file + " line " + std::to_string(line);
}

// The k-th parameter entry (from 1) of a function symbol; 0 when none.
uint16_t ParameterEntry(uint16_t function_symbol, int k) {
  const uint16_t count = SYMBOL_COUNT();
  int seen = 0;
  for (uint32_t e = uint32_t(function_symbol) + 1; e <= count; ++e) {
    const uint8_t kind = ENTRY(e).kind;
    if (kind == kKindSubs) continue;
    if (kind != kKindPara) return 0;
    if (++seen == k) return uint16_t(e);
  }
  return 0;
}

uint16_t ParameterOf(uint16_t function, int k) { return ParameterEntry(FUNCTION(function).symbol, k); }

TYPE_CODE ParameterTypeOf(uint16_t parameter) {
  if (parameter == 0) return TC_BYTE;
  if (ENTRY(parameter).attributes & Attr(kAttrRefs)) return TC_BYTE_POINTER;
  return DECLARED_TYPE_OF(parameter);
}

}  // namespace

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

void WireCodegenSymbols() {
  CodegenLinks& t = CodegenHooks();
  t.parameter_place = [](uint16_t function, int k) { return CG_SYMBOL_PLACE(ParameterOf(function, k)); };
  t.parameter_type = [](uint16_t function, int k) { return ParameterTypeOf(ParameterOf(function, k)); };
  t.parameter_symbol = [](uint16_t function, int k) { return int32_t(ParameterOf(function, k)); };
  t.parameter_by_reference = [](uint16_t function, int k) {
    const uint16_t parameter = ParameterOf(function, k);
    return parameter != 0 && (ENTRY(parameter).attributes & Attr(kAttrRefi)) != 0;
  };
  t.report_warning = [](uint8_t code, const std::string& detail) {
    uint32_t running_line = 0;
    SET_ERROR_DETAIL(WithSourceLine(detail, running_line));
    if (running_line) REPORT_DIAGNOSTIC_AT_LINE(code, running_line);
    else REPORT_DIAGNOSTIC(code, kPosToken);
  };
}

}  // namespace lusk
