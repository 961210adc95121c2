// After WireCompilerParts, every hook of the driver's table and of the
// initialisers' table has been replaced by the part that serves it, apart
// from the few listed below that parts still to come will fill. The
// check compares the type of each hook's callable with the default's: every
// default is a lambda of its own type, so an unchanged type is an unfilled
// hook.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/kx_driver_links.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_ids_inits.h"

namespace lusk {
namespace {

// Hooks that keep their defaults in this build, each with the part that
// will fill it. Shrink this list as those parts arrive.
const std::set<std::string> kFilledLater = {
    // The inline assembler.
    "DriverLinks::compile_asm_block",
    // The RTOS built-ins.
    "DriverLinks::rtos_track_function",
    // Output files: symbol, list, debug, project, call tree and statistics,
    // unit objects and their symbols, imported COFF objects.
    "DriverLinks::write_symbol_file",
    "DriverLinks::write_list_file",
    "DriverLinks::write_debug_file",
    "DriverLinks::write_project_file",
    "DriverLinks::write_tree_or_statistics",
    "DriverLinks::write_unit_object",
    "DriverLinks::write_unit_symbol_file",
    "DriverLinks::free_coff_imports",
    // Empty by design: without it the initialiser reader takes 0 or a
    // function name itself.
    "InitializerLinks::parse_function_pointer_constant",
};

template <typename Function>
void Note(const char* name, const Function& wired, const Function& fallback, std::set<std::string>& unfilled) {
  const bool empty_default = !fallback;
  if ((empty_default && !wired) || (!empty_default && wired && wired.target_type() == fallback.target_type()))
    unfilled.insert(name);
}

#define DRIVER_HOOK(name) Note("DriverLinks::" #name, wired.name, fallback.name, unfilled)
#define INIT_HOOK(name) Note("InitializerLinks::" #name, init_wired.name, init_fallback.name, unfilled)

TEST(Wiring, LeavesNoHookAtItsDefaultButTheNamedFew) {
  WireCompilerParts();
  const DriverLinks wired = DriverHooks();
  ResetDriverLinks();
  const DriverLinks fallback = DriverHooks();
  DriverHooks() = wired;
  const InitializerLinks init_wired = InitializerHooks();
  const InitializerLinks init_fallback{};

  std::set<std::string> unfilled;
  DRIVER_HOOK(declare_function_head);
  DRIVER_HOOK(declare_function_pointer);
  DRIVER_HOOK(commit_main_startup);
  DRIVER_HOOK(flush_pending_initializers);
  DRIVER_HOOK(parse_constant_expression);
  DRIVER_HOOK(set_no_relational_mode);
  DRIVER_HOOK(define_addressmod);
  DRIVER_HOOK(addressmod_of_name);
  DRIVER_HOOK(parse_expression_statement);
  DRIVER_HOOK(parse_condition);
  DRIVER_HOOK(parse_expression_as_type);
  DRIVER_HOOK(is_const_expr);
  DRIVER_HOOK(function_return_type);
  DRIVER_HOOK(compile_asm_block);
  DRIVER_HOOK(commit_expr);
  DRIVER_HOOK(replace_label);
  DRIVER_HOOK(next_staged_op_index);
  DRIVER_HOOK(insert_ops);
  DRIVER_HOOK(jump_table_allowed);
  DRIVER_HOOK(rom_directive);
  DRIVER_HOOK(set_auto_ram);
  DRIVER_HOOK(rtos_track_function);
  DRIVER_HOOK(gen_lcd_init);
  DRIVER_HOOK(reset_back_end);
  DRIVER_HOOK(open_function_record);
  DRIVER_HOOK(close_function_record);
  DRIVER_HOOK(record_function_metrics);
  DRIVER_HOOK(attach_function_to_segment);
  DRIVER_HOOK(org_segment_active);
  DRIVER_HOOK(rom_usage);
  DRIVER_HOOK(ram_usage);
  DRIVER_HOOK(link_step);
  DRIVER_HOOK(write_program_file);
  DRIVER_HOOK(write_symbol_file);
  DRIVER_HOOK(write_list_file);
  DRIVER_HOOK(write_debug_file);
  DRIVER_HOOK(write_project_file);
  DRIVER_HOOK(write_tree_or_statistics);
  DRIVER_HOOK(write_unit_object);
  DRIVER_HOOK(write_unit_symbol_file);
  DRIVER_HOOK(set_unit_object_output);
  DRIVER_HOOK(build_kind);
  DRIVER_HOOK(build_record_count);
  DRIVER_HOOK(free_coff_imports);
  INIT_HOOK(define_generated_function);
  INIT_HOOK(attach_to_open_segment);
  INIT_HOOK(rom_data_put);
  INIT_HOOK(function_address);
  INIT_HOOK(const_table_data_address);
  INIT_HOOK(const_table_element);
  INIT_HOOK(parse_function_pointer_constant);

  EXPECT_EQ(unfilled, kFilledLater);
}

}  // namespace
}  // namespace lusk
