/*
 * Keeps one table of replaceable callbacks through which the compile driver reaches other parts of
 * the compiler. The table is filled with defaults on first use and handed out by reference, so a
 * part installs itself by assigning to its hook. A default gives a neutral answer, does nothing,
 * or refuses by way of ReportNotAvailable or an exception. Resetting assigns a fresh default table
 * over the same storage.
 */
#include "driver/kx_driver_links.h"

#include <fstream>

#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_tokens.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace lusk {

namespace {

DriverLinks DefaultLinks() {
  DriverLinks d;
  // The symbol 0 returned here goes with an error status, so callers have to test the status
  // before they use the symbol.
  d.declare_function_head = [](uint16_t, TYPE_CODE, uint32_t, uint8_t& status, bool) -> uint16_t {
    ReportNotAvailable("functions", status);
    return 0;
  };
  d.declare_function_pointer = [](uint16_t, bool, uint8_t& status) { ReportNotAvailable("function pointers", status); };
  d.commit_main_startup = [](const SOURCE_POSITION&, uint8_t& status) { ReportNotAvailable("start-up code", status); };
  d.flush_pending_initializers = [](const SOURCE_POSITION&, uint8_t&) {};
  d.parse_constant_expression = [](uint8_t& status) -> int32_t {
    // An error already pending leaves the token stream untouched and yields 0.
    if (status != STATUS_NO_ERROR) return 0;
    if (CURRENT_TOKEN() != kTokInteger) {
      ReportNotAvailable("constant expressions", status);
      return 0;
    }
    // The value has to be read before ADVANCE_TOKEN moves on to the next token. For "3 + 4" this
    // returns 3 and leaves the plus sign as the current token.
    const int32_t value = int32_t(CURRENT_TOKEN_VALUE());
    uint8_t code;
    uint32_t token_value;
    ADVANCE_TOKEN(code, token_value, status);
    return value;
  };
  d.set_no_relational_mode = [](bool) {};
  d.define_addressmod = [](uint16_t, const std::vector<int32_t>&, uint8_t& status) {
    ReportNotAvailable("address spaces", status);
  };
  d.addressmod_of_name = [](uint16_t) -> uint8_t { return 0; };
  d.parse_expression_statement = [](EXPR_RECORD&, uint8_t& status) { ReportNotAvailable("expressions", status); };
  d.parse_condition = [](EXPR_RECORD&, int, int, uint8_t& status) { ReportNotAvailable("conditions", status); };
  d.parse_expression_as_type = [](EXPR_RECORD&, TYPE_CODE, bool, uint8_t& status) {
    ReportNotAvailable("expressions", status);
  };
  d.is_const_expr = [](const EXPR_RECORD&) { return false; };
  d.function_return_type = [] { return TYPE_CODE(0); };
  d.compile_asm_block = [](uint8_t& status) { ReportNotAvailable("#asm", status); };
  d.commit_expr = [](const EXPR_RECORD&, uint32_t, uint8_t&) {};
  d.replace_label = [](uint16_t, uint16_t) {};
  // Both indices come back as 0; the second travels through the reference, so it must be written
  // too.
  d.next_staged_op_index = [](uint32_t& second) {
    second = 0;
    return uint32_t(0);
  };
  d.insert_ops = [](const EXPR_RECORD&, uint32_t, uint32_t) {};
  d.jump_table_allowed = [](TYPE_CODE) { return false; };
  d.rom_directive = [](uint8_t, uint32_t, uint8_t& status) { ReportNotAvailable("ROM directives", status); };
  d.set_auto_ram = [](uint8_t) {};
  d.rtos_track_function = [](uint16_t) {};
  d.gen_lcd_init = [] {};

  d.reset_back_end = [] {};
  d.open_function_record = [](uint16_t, uint16_t, uint16_t, uint8_t& status, uint8_t) {
    ReportNotAvailable("code generation", status);
  };
  d.close_function_record = [](uint16_t, bool, uint8_t&) {};
  d.record_function_metrics = [] {};
  d.attach_function_to_segment = [] {};
  d.org_segment_active = [] { return false; };
  d.rom_usage = [] { return uint8_t(0); };
  d.ram_usage = [](uint8_t& a, uint8_t& b) { a = b = 0; };

  d.link_step = [](LinkPhase, uint8_t& status) { ReportNotAvailable("linking", status); };
  d.write_program_file = [](uint16_t, const std::string&, uint16_t) {};
  // No symbol map yet: the file starts empty, so the driver's output-file
  // block lands in a fresh file on every compile.
  d.write_symbol_file = [](const std::string& path, bool) {
    std::string error;
    plat::WriteFileAtomically(plat::ToInternalPath(path), "", error, 0644, false);
  };
  d.write_list_file = [](const std::string&, const std::string&, uint8_t) {};
  d.write_debug_file = [](const std::string&, const std::string&, uint8_t) {};
  d.write_project_file = [](const std::string&, const std::string&, uint8_t) {};
  d.write_tree_or_statistics = [](const std::string&, uint8_t&) {};
  // This hook has no status parameter, so the refusal leaves as an Ecerror exception instead.
  d.write_unit_object = [] { throw Ecerror(kInternalError, "unit object files not available in this build"); };
  d.write_unit_symbol_file = [](const std::string&) {};
  d.set_unit_object_output = [](const std::string&) {};
  d.build_kind = [] { return uint8_t(0); };
  d.build_record_count = [] { return uint16_t(1); };
  d.free_coff_imports = [] {};
  return d;
}

DriverLinks& Storage() {
  // The table is built on the first call, so code that runs during static initialisation elsewhere
  // already finds a complete one.
  static DriverLinks links = DefaultLinks();
  return links;
}

}  // namespace

DriverLinks& DriverHooks() { return Storage(); }

// The assignment is made in place: references from DriverHooks stay valid, but they see the
// defaults again. It must not be called from inside a running hook, because it destroys the
// function object being executed.
void ResetDriverLinks() { Storage() = DefaultLinks(); }

void ReportNotAvailable(const std::string& what, uint8_t& status) {
  // The first error wins: a status that is already set keeps its code, and its detail text is not
  // replaced.
  if (status != STATUS_NO_ERROR) return;
  SET_ERROR_DETAIL(what + " not available in this build");
  status = kInternalError;
}

}  // namespace lusk
