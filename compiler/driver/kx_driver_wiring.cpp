#include "driver/kx_driver_wiring.h"

#include "backend/kx_cg.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc_generated.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "base/kx_base_diag.h"
#include "builtins/kx_builtins_frame.h"
#include "driver/kx_driver_asm.h"
#include "driver/kx_driver_units.h"
#include "expr/kx_expr.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_image_int.h"
#include "frontend/kx_read_image_other.h"
#include "frontend/kx_read_source.h"
#include "gen/kx_gen_links.h"
#include "optimize/kx_const_prop.h"
#include "output/kx_out_coff_import.h"
#include "output/kx_out_getenv.h"
#include "output/kx_out_import.h"
#include "output/kx_out_install.h"

namespace lusk {

namespace {

// String arguments in program memory go into the ROM data list.
void WireRomData() { CallHooks().rom_data_put_byte = ROM_DATA_PUT_BYTE; }

// The function table's view of the #org state, the code state and #type.
void WireFunctionTable() {
  DeclarationHooks().allocate_rom_block = ALLOCATE_ROM_BLOCK;
  DECLARE_DYNAMIC_HEAD_HOOK() = DECLARE_DYNAMIC_HEAD;
  OtherDirectiveHooks().set_optimisation_level = [](int level) { SET_OPTIMISATION_LEVEL(uint16_t(level)); };
}

// What intermediate code reports and dumps: the statement's source line
// and the labels of the page images.
void WireIntermediateCode() {
  GeneratorLinks& g = GeneratorHooks();
  g.source_reference = GET_TOKEN_SOURCE_LINE;
  g.page_label_tables = [] {
    std::vector<PAGE_LABEL_TABLE> tables;
    const IMAGES_TYPE& images = PAGE_IMAGES();
    for (size_t i = 0; i < images.size(); ++i) {
      PAGE_LABEL_TABLE table{uint16_t(i), images[i].page, {}};
      if (images[i].labels.size() > 1) table.labels.assign(images[i].labels.begin() + 1, images[i].labels.end());
      tables.push_back(std::move(table));
    }
    return tables;
  };
}

// The files #import reads: unit objects, COFF files, Intel HEX and raw
// binary images.
void WireImports() {
  ImportHooks().import_file = [](ImportRequest& request) {
    if (request.kind == 'U') return IMPORT_UNIT_OBJECT(request.path, request.selection, request.names);
    if (request.kind == 'C') return IMPORT_COFF_FILE(request.path);
    if (request.kind == 'H') return IMPORT_HEX_FILE(request.path, request.lower, request.upper);
    if (request.kind == 'R') return IMPORT_BINARY_FILE(request.path, request.lower, request.upper);
    throw Ecerror(kImportError, request.path);
  };
}

}  // namespace

void WireCompilerParts() {
  static bool wired = false;
  if (wired) return;
  // Front end first: later installers replace or extend hooks the earlier
  // ones set.
  InstallDeviceModel();
  InstallDeviceDirective();
  InstallKnownValues();
  InstallExpressionParser();
  InstallConditionalCompilation();
  InstallInterruptDirectives();
  InstallOtherDirectives();
  InstallImportExportDirectives();
  InstallGetenv();
  // Back end: the function table, the ROM segments and the program image.
  InstallFunctionTable();
  InstallExpressionTables();
  InstallRomSegments();
  InstallProgramImage();
  InstallImageDirectives();
  InstallInitializers();
  InstallBuiltinLibrary();
  // The wiring's own topics: the ROM data, the function table, intermediate
  // code, the link steps, the inline assembler, imports and the program
  // files.
  WireRomData();
  WireFunctionTable();
  WireIntermediateCode();
  WireLinkSteps();
  WireInlineAssembler();
  WireImports();
  InstallOutputFiles();
  wired = true;
}

}  // namespace lusk
