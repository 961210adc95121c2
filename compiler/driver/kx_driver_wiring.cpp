#include "driver/kx_driver_wiring.h"

#include <algorithm>

#include "backend/kx_cg.h"
#include "backend/kx_ins_hex.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_generated.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_links.h"
#include "backend/kx_prc_rom.h"
#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_rs232.h"
#include "driver/kx_driver_asm.h"
#include "driver/kx_driver_links.h"
#include "driver/kx_driver_units.h"
#include "expr/kx_expr.h"
#include "expr/kx_expr_calls.h"
#include "expr/kx_expr_links.h"
#include "expr/kx_expr_parse.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_image_int.h"
#include "frontend/kx_read_image_other.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "gen/kx_gen_links.h"
#include "optimize/kx_const_prop.h"
#include "output/kx_out_coff_import.h"
#include "output/kx_out_debug.h"
#include "output/kx_out_getenv.h"
#include "output/kx_out_import.h"
#include "output/kx_out_install.h"
#include "output/kx_out_list.h"
#include "output/kx_out_project.h"
#include "output/kx_out_sym.h"
#include "output/kx_out_tree.h"
#include "output/kx_out_usage.h"
#include "platform/paths.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

TYPE_CODE CurrentReturnType() {
  const uint16_t function = CURRENT_FUNCTION_SYMBOL();
  TYPE_CODE type = ENTRY(function).type;
  if (ENTRY(function).attributes & Attr(kAttrPtr)) type = POINTER_TO(type);
  return type;
}

bool JumpTableAllowed(TYPE_CODE selector) {
  const FUNCTION_KIND kind = CURRENT_FUNCTION_KIND();
  const bool kind_allowed = kind == FK_UNKNOWN || kind == FK_SEPARATE || kind == FK_ROOT || kind == FK_MAIN;
  return kind_allowed && IS_14BIT_OR_PIC18() && TYPE_SIZE(selector) == 1;
}

// The address-space record of ADDRESSMOD: its size word (the access mode,
// 3 for read and write), read and write functions, then (start, count) per
// range.
void DefineAddressSpace(uint16_t name, const std::vector<int32_t>& values, uint8_t& status) {
  ADDRESSMOD_RECORD record;
  if (values.size() >= 3) {
    record.mode = uint8_t(values[0]);
    record.read_function = uint16_t(values[1]);
    record.write_function = uint16_t(values[2]);
  }
  for (size_t k = 3; k + 1 < values.size() && record.range_count < record.ranges.size(); k += 2)
    record.ranges[record.range_count++] = ADDRESSMOD_RANGE{uint32_t(values[k]), uint32_t(values[k + 1]), 0};
  DEFINE_ADDRESSMOD(name, record, status);
}

// String arguments in program memory go into the ROM data list; library
// routine names follow the #org DEFAULT state of the segments.
void WireRomData() {
  CallHooks().rom_data_put_byte = ROM_DATA_PUT_BYTE;
  FunctionTableHooks().org_default_active = [] { return ROM_SEGMENTS().org_default; };
}

// The driver's function heads, per-function records, statements and
// usage figures.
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
  // Without a conversion (a switch selector) the value keeps its type: it
  // is a value, not a statement that might have no effect.
  d.parse_expression_as_type = [](EXPR_RECORD& record, TYPE_CODE type, bool convert, uint8_t& status) {
    PARSE_EXPRESSION_AS_TYPE(record, convert ? type : TYPE_CODE(0), status);
  };
  d.is_const_expr = IS_CONST_EXPR;
  d.replace_label = REPLACE_LABEL;
  d.parse_constant_expression = PARSE_CONSTANT_EXPRESSION;
  d.set_no_relational_mode = SET_NO_RELATIONAL_MODE;
  d.define_addressmod = DefineAddressSpace;
  d.addressmod_of_name = [](uint16_t name) { return ADDRESSMOD_OF_NAME(name, true); };
  d.function_return_type = CurrentReturnType;
  d.next_staged_op_index = [](uint32_t& second) {
    uint16_t counter = 0;
    const uint32_t index = NEXT_STAGED_OP_INDEX(counter);
    second = counter;
    return index;
  };
  d.insert_ops = [](const EXPR_RECORD& record, uint32_t index, uint32_t line) {
    uint8_t status = STATUS_NO_ERROR;
    INSERT_OPS(record, index, line, status);
    if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
  };
  d.jump_table_allowed = JumpTableAllowed;
  d.set_auto_ram = [](uint8_t space) { SET_AUTO_RAM(space); };
  d.attach_function_to_segment = [] { ATTACH_FUNCTION_TO_SEGMENT(CURRENT_FUNCTION(), false); };
  d.org_segment_active = ORG_SEGMENT_ACTIVE;
}

// Calls in expressions: user functions, function pointers and built-ins.
void WireCalls() {
  static bool value_used = false;
  ExpressionHooks().parse_call = [](EXPR_RECORD& record, uint16_t name, bool pointer, bool used, uint8_t& status) {
    value_used = used;
    if (!pointer) return PARSE_CALL(record, name, status);
    const OPERAND_RECORD callee = record.operations[record.op_count].operand1;
    const uint16_t signature =
        callee.kind == OK_FUNCT ? uint16_t(callee.value) : expr::FUNCTION_POINTER_SIGNATURE(callee);
    --record.op_count;
    PARSE_POINTER_CALL(record, callee, signature, status);
  };
  CallLinks& c = CallHooks();
  c.parse_argument = [](EXPR_RECORD& record, uint16_t, uint8_t& status) { expr::PARSE_ASSIGNMENT(record, status); };
  c.expr_to_value = EXPR_TO_VALUE;
  c.make_addressable = MAKE_ADDRESSABLE;
  c.expr_to_condition = EXPR_TO_CONDITION;
  c.convert_type = [](EXPR_RECORD& record, uint16_t type, uint8_t& status) {
    CONVERT_TYPE(record, type, 0, status, false);
  };
  c.value_used = [] { return value_used; };
}

// The function table's view of the #org state, the code state and #type.
void WireFunctionTable() {
  FunctionTableLinks& p = FunctionTableHooks();
  p.reset_code_state = RESET_EMISSION;
  p.type_settings = [] {
    const TypeDirectiveState& t = TYPE_DIRECTIVE_STATE();
    return PendingTypeSettings{t.recursive, t.arg_registers, t.dnd_registers};
  };
  // The page images behind the segments are the placement's.
  RomSegmentHooks().new_label = NEW_LABEL;
  DeclarationHooks().allocate_rom_block = ALLOCATE_ROM_BLOCK;
  DECLARE_DYNAMIC_HEAD_HOOK() = DECLARE_DYNAMIC_HEAD;
  OtherDirectiveHooks().set_optimisation_level = [](int level) { SET_OPTIMISATION_LEVEL(uint16_t(level)); };
  OtherDirectiveHooks().set_default_address_space = SET_DEFAULT_ADDRESSMOD;
}

// What intermediate code reports and dumps: the statement's source line,
// the debug log's state and the labels of the page images.
void WireIntermediateCode() {
  GeneratorLinks& g = GeneratorHooks();
  g.source_reference = GET_TOKEN_SOURCE_LINE;
  g.debug_log_on = [] { return Driver().debug_log_on; };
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

// Output names of #export are relative to the project folder, which is no
// longer the working folder when the files are written.
std::string InProjectFolder(const std::string& name) {
  if (name.empty() || plat::IsAbsolutePath(name) || ProjectDirectory().empty()) return name;
  return plat::JoinPath(ProjectDirectory(), name);
}

// The output files of a program build.
void WireWriters() {
  DriverLinks& d = DriverHooks();
  d.write_program_file = [](uint16_t number, const std::string& name, uint16_t format) {
    const std::vector<BUILD_CONTROL_RECORD>& records = BUILD_RECORDS().records;
    if (number == 0 || number > records.size()) return;
    const BUILD_CONTROL_RECORD& r = records[number - 1];
    // The default name comes from the source path, relative to the caller's folder.
    const std::string file = r.output_file.empty() ? name : InProjectFolder(r.output_file);
    if (file.empty()) return;
    WRITE_PROGRAM_FILE(file, uint8_t(format), r.lower_bound, r.extra_comment, r.even, r.odd, r.word_offset,
                       r.upper_bound);
  };
  d.build_record_count = [] { return uint16_t(BUILD_RECORDS().index); };
  d.build_kind = [] { return CURRENT_BUILD_RECORD().kind; };
  d.set_unit_object_output = SET_UNIT_OBJECT_OUTPUT;
  d.write_unit_object = [] {
    const BUILD_CONTROL_RECORD& r = CURRENT_BUILD_RECORD();
    const std::string& file = r.output_file.empty() ? BUILD_RECORDS().records[0].output_file : r.output_file;
    WRITE_UNIT_OBJECT(InProjectFolder(file), r.selection, r.names);
  };
  UnitObjectLinks& u = UnitObjectHooks();
  u.stream_count = RS232_STREAM_COUNT;
  u.get_stream = GET_RS232_STREAM;
  u.import_stream = IMPORT_RS232_STREAM;
  // Unit objects, COFF files, Intel HEX and raw binary images.
  ImportHooks().import_file = [](ImportRequest& request) {
    if (request.kind == 'U') return IMPORT_UNIT_OBJECT(request.path, request.selection, request.names);
    if (request.kind == 'C') return IMPORT_COFF_FILE(request.path);
    if (request.kind == 'H') return IMPORT_HEX_FILE(request.path, request.lower, request.upper);
    if (request.kind == 'R') return IMPORT_BINARY_FILE(request.path, request.lower, request.upper);
    throw Ecerror(kImportError, request.path);
  };
}

}  // namespace

// The writers of the report and debug files and the memory figures of the
// summary.
void WireOutputFiles() {
  DriverLinks& d = DriverHooks();
  d.write_symbol_file = WRITE_SYMBOL_FILE;
  d.write_unit_symbol_file = WRITE_UNIT_SYMBOL_FILE;
  d.write_list_file = [](const std::string& path, const std::string& symbol_path, uint8_t format) {
    std::string version, family;
    COMPILER_VERSION(version);
    FAMILY_NAME(COMPILER_FAMILY(), family);
    WRITE_LIST_FILE(path, symbol_path, format, version, family);
  };
  d.write_debug_file = [](const std::string& base, const std::string& extension, uint8_t type) {
    WRITE_DEBUG_FILE(base, extension, type);
  };
  d.write_project_file = [](const std::string& project, const std::string& extension, uint8_t) {
    WRITE_PROJECT_FILE(project, extension);
  };
  d.write_tree_or_statistics = [](const std::string& requested, uint8_t&) { WRITE_TREE_OR_STATISTICS(requested); };
  d.rom_usage = [] { return uint8_t(std::min<uint32_t>(ROM_USAGE().percent, 255)); };
  d.ram_usage = [](uint8_t& main_level, uint8_t& worst_case) {
    const RamUsage u = RAM_USAGE();
    main_level = uint8_t(std::min<uint32_t>(u.main_percent, 255));
    worst_case = uint8_t(std::min<uint32_t>(u.worst_percent, 255));
  };
}

// The built-in library's part of a compile: the LCD registers set at the
// end of the start-up code and the scheduler's record of each function.
void WireBuiltinSteps() {
  DriverLinks& d = DriverHooks();
  d.gen_lcd_init = [] { GEN_LCD_INIT(LIBRARY_STATE().lcd_segments_used); };
  d.rtos_track_function = RTOS_TRACK_FUNCTION;
}

void WireCompilerParts() {
  static bool wired = false;
  if (wired) return;
  // Front end first: later installers replace or extend hooks the earlier
  // ones set.
  InstallDeviceModel();
  InstallDeviceDirective();
  InstallInterruptTables();
  InstallSymbolTable();
  InstallKnownValues();
  InstallExpressionParser();
  InstallConditionalCompilation();
  InstallInterruptDirectives();
  InstallOtherDirectives();
  InstallImportExportDirectives();
  InstallGetenv();
  // Back end: the function table, the ROM segments and the program image.
  InstallFunctionHeads();
  InstallFunctionTable();
  InstallExpressionTables();
  InstallRomSegments();
  InstallProgramImage();
  InstallImageDirectives();
  InstallInitializers();
  InstallBuiltinLibrary();
  // The wiring's own topics: the driver, placement, calls, the code
  // generator's view, the link steps and the program files.
  WireRomData();
  WireDriver();
  InstallFunctionTargets();
  WireFunctionTable();
  WireCalls();
  WireIntermediateCode();
  WireCodegenSymbols();
  WireLinkSteps();
  WireRomDirectives();
  WireInlineAssembler();
  WireWriters();
  WireOutputFiles();
  WireBuiltinSteps();
  InstallOutputFiles();
  wired = true;
}

}  // namespace lusk
