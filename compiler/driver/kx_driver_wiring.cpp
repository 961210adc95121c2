#include "kx_driver_wiring.h"

#include "kx_chips_device.h"
#include "kx_driver_links.h"
#include "kx_func_links.h"
#include "builtins/kx_builtins_frame.h"
#include "kx_ids_func.h"
#include "kx_prc.h"
#include "kx_expr.h"
#include "kx_gen_shape.h"
#include "kx_ids_init.h"
#include "kx_ids.h"
#include "kx_ins_image.h"
#include "kx_int.h"
#include "kx_prc_generated.h"
#include "kx_prc_links.h"
#include "kx_prc_rom.h"
#include "kx_read_image_int.h"
#include "kx_read_image_other.h"

namespace lusk {

namespace {

// The driver's function heads and per-function records.
void WireDriver() {
  DriverLinks& d = DriverHooks();
  d.declare_function_head = DECLARE_FUNCTION_HEAD;
  d.declare_function_pointer = [](uint16_t name, bool typedef_mode, uint8_t& status) {
    DECLARE_FUNCTION_POINTER(name, typedef_mode, status);
  };
  d.reset_back_end = RESET_BACK_END;
  d.open_function_record = [](uint16_t symbol, uint16_t locals, uint16_t parameters, uint8_t& status,
                              uint8_t interrupt) {
    OPEN_FUNCTION_RECORD(symbol, locals, uint8_t(parameters), status, false, interrupt);
  };
  d.close_function_record = CLOSE_FUNCTION_RECORD;
  d.record_function_metrics = RECORD_FUNCTION_METRICS;
  d.commit_expr = COMMIT_EXPR;
  d.parse_expression_statement = PARSE_EXPRESSION_STATEMENT;
  d.parse_condition = [](EXPR_RECORD& record, int no_parens, int allow_true, uint8_t& status) {
    PARSE_CONDITION(record, no_parens != 0, allow_true != 0, status);
  };
  d.parse_expression_as_type = [](EXPR_RECORD& record, TYPE_CODE type, bool convert, uint8_t& status) {
    if (convert) return PARSE_EXPRESSION_AS_TYPE(record, type, status);
    PARSE_EXPRESSION_STATEMENT(record, status);
  };
  d.is_const_expr = IS_CONST_EXPR;
  d.replace_label = REPLACE_LABEL;
}

}  // namespace

void WireCompilerParts() {
  static bool wired = false;
  if (wired) return;
  // Front end first: later installers replace hooks the earlier ones set.
  InstallDeviceDirective();
  InstallInterruptTables();
  InstallSymbolTable();
  InstallExpressionParser();
  InstallInterruptDirectives();
  InstallOtherDirectives();
  // Back end: the function table, the ROM segments and the program image.
  InstallFunctionTable();
  InstallRomSegments();
  InstallProgramImage();
  InstallInitializers();
  InstallLcdInit();
  // String arguments in program memory go into the ROM data list.
  CallHooks().rom_data_put_byte = ROM_DATA_PUT_BYTE;
  // Library routine names follow the #org DEFAULT state of the segments.
  PrcLinks().org_default_active = [] { return ROM_SEGMENTS().org_default; };
  WireDriver();
  wired = true;
}

}  // namespace lusk
