// The start-up call at the top of main() and the link steps of a program
// build, with what those steps need of each other: the RAM sections of
// imported objects and the start-up routine's function record.
#include "driver/kx_driver_steps.h"

#include "backend/kx_cg.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_stack.h"
#include "backend/kx_prc_tree.h"
#include "base/kx_base_state.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "output/kx_out_coff_import.h"

namespace lusk {

// Declares @cinit and commits its call at the start of main(), on `line`:
// a FUNCTION op naming it, its End Func and a NOP whose value is W.
void CommitMainStartup(uint32_t line, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  const uint16_t name = ADD_ID(kStartupRoutineName);
  DECLARE_INTERNAL_FUNCTION(name, kInlineResult, 0, TC_BYTE);
  const uint16_t symbol = FIND_FUNCTION_SYMBOL(name, status);
  if (status != STATUS_NO_ERROR) return;
  EXPR_RECORD record;
  EXPR_INIT(record);
  OPERAND_RECORD routine;
  SET_OPERAND(routine, OK_RID, name, TC_BYTE, 0, 0);
  EMIT_OP(record, OP_FUNCTION, routine, OPERAND_CONST(0), OPERAND_VAR(symbol, TC_BYTE));
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  record.operations[NEW_OP(record)].operand1 = OPERAND_W();
  COMMIT_EXPR(record, line, status);
}

void RunLinkStep(LinkPhase phase, uint8_t&) {
  switch (phase) {
    case kLinkCallTree: FillCodegenDevice(); return WALK_CALL_TREE();
    case kLinkLocalRam: FORGET_SPACE_RANGES(); return ASSIGN_LOCAL_RAM();
    case kLinkOverlays: return RESOLVE_OVERLAY_LOCATIONS();
    case kLinkImportedRam: return PLACE_IMPORTED_RAM_SECTIONS(false);
    case kLinkStartup: return GENERATE_CINIT(MAIN_START_SCR());
    case kLinkDebugLog: return;  // the debug log has no file in this build
    case kLinkRomAllocation:
      FillCodegenDevice();
      SET_OPTIMISATION_LEVEL(Driver().optimisation_level);
      return ALLOCATE_ROM();
    case kLinkLabels:
      RESOLVE_LABELS();
      RESOLVE_ROM_DATA_WORDS();
      return CHECK_PLACED_CALL_DEPTH();
    case kLinkImage: return BUILD_ROM_IMAGE();
    // Imported COFF objects (nothing without one); failures are reported.
    case kLinkObjectCode: PLACE_IMPORTED_CODE(); return;
    case kLinkObjectSymbols: LOAD_IMPORTED_CODE(); return;
    default: return;
  }
}

namespace {

// The RAM sections of imported COFF objects.
void WireAllocation() {
  RamAllocationHooks().place_imported_sections = [](bool absolute, RamMap& map) {
    if (absolute) PLACE_ABSOLUTE_COFF_DATA(map, SET_SYMBOL_LOCATION, EMIT_INIT_BYTE);
    else PLACE_RELOCATABLE_COFF_DATA(map, SET_SYMBOL_LOCATION, EMIT_INIT_BYTE);
  };
}

void WireStartupRecord() {
  StartupLinks& s = StartupHooks();
  s.open_function_record = [](uint16_t symbol) {
    uint8_t status = STATUS_NO_ERROR;
    OPEN_FUNCTION_RECORD(symbol, 0, 0, status, false, 0);
    if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
  };
  s.commit_expr = [](EXPR_RECORD& record, uint32_t line, uint8_t& status) { COMMIT_EXPR(record, line, status); };
  s.close_function_record = [] {
    uint8_t status = STATUS_NO_ERROR;
    CLOSE_FUNCTION_RECORD(0, false, status);
    if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
  };
}

}  // namespace

void WireLinkSteps() {
  WireAllocation();
  WireStartupRecord();
}

}  // namespace lusk
