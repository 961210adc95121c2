// After WireCompilerParts, every hook of every hook table has been replaced
// by the part that serves it, apart from the few listed below. The check
// compares each hook's callable with the default that Reset...Links puts
// back: every default is a lambda of its own type (or empty), so the same
// type (and, for a plain function, the same function) is an unfilled hook.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "backend/kx_cg_links.h"
#include "backend/kx_place_links.h"
#include "backend/kx_prc_links.h"
#include "backend/kx_prc_rom.h"
#include "driver/kx_driver_links.h"
#include "driver/kx_driver_units.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_chips_links.h"
#include "frontend/kx_expr_links.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_image_other.h"
#include "frontend/kx_read_links.h"
#include "gen/kx_gen_links.h"

namespace lusk {
namespace {

// Hooks that keep their "not available in this build" defaults, each with
// the part that will fill it. Shrink this list as those parts arrive.
const std::set<std::string> kFilledLater = {
    // The built-in function table.
    "ExpressionLinks::is_builtin",
};

// Hooks whose default is what this build does, and stays.
const std::set<std::string> kDefaultServes = {
    // The symbol table's own address-space functions; the driver's
    // address-space hooks are the ones the wiring fills.
    "DeclarationLinks::address_space_location",
    "DeclarationLinks::addressmod_of_name",
    "DeclarationLinks::allocate_in_address_space",
    "DeclarationLinks::default_addressmod",
    "DeclarationLinks::find_or_make_type_entry",
    "DeclarationLinks::head_has_bank",
    "DeclarationLinks::pointer_type_for_space",
    "DeclarationLinks::space_outside_rom_with_read",
    // Empty by design: without it the initialiser reader takes 0 or a
    // function name itself, and #build reads a decimal or 0x number.
    "InitializerLinks::parse_function_pointer_constant",
    "ImageDirectiveLinks::evaluate_constant",
    // No part fills these yet: an inline function's entry label, the
    // caller that reaches a function by a jump and the emission state's
    // forgetting of its bank at the start of a compile keep their no-op
    // defaults.
    "CodegenLinks::set_entry_label",
    "CodegenLinks::set_jump_caller",
    "FunctionTableLinks::forget_current_bank",
};

// The wired table and its defaults; the wired table stays in place.
template <typename Table>
struct Snapshot {
  // Copies the live table, lets `reset` overwrite it, copies the defaults that leaves, and puts
  // the first copy back. `hooks` must be the very table that `reset` works on. With a mismatched
  // pair, both copies would be equal and all the hooks compared would count as unfilled, while the
  // table that was really reset would keep its defaults.
  Snapshot(Table& hooks, void (*reset)()) : wired(hooks) {
    // The reset function takes no table and returns none, so the defaults can be seen only by
    // letting it write over the live one.
    reset();
    fallback = hooks;
    // Without this step the compiler would stay unwired for whatever runs later in the same
    // process.
    hooks = wired;
  }
  // Filled in the constructor's initialiser list, so it holds the hooks as they were before
  // reset() ran.
  Table wired;
  // Default-constructed first and assigned after reset(), so the table type has to be
  // default-constructible as well as copyable.
  Table fallback;
};

// std::function has no equality between two callables, so sameness is worked out in steps:
// emptiness first, then the type of the stored callable, then, for function pointers, the address.
// True means that the hook still holds its default.
template <typename Result, typename... Args>
bool SameCallable(const std::function<Result(Args...)>& a, const std::function<Result(Args...)>& b) {
  // With an empty hook on either side there is no target to compare. Two empty hooks are the same,
  // so a hook whose default is empty counts as unfilled until something is stored in it; one empty
  // and one filled hook differ.
  if (!a || !b) return !a && !b;
  // Each lambda expression has a closure type of its own, so a hook wired with another lambda, or
  // with a function pointer in place of a lambda, already differs here.
  if (a.target_type() != b.target_type()) return false;
  using Plain = Result (*)(Args...);
  // target() gives null unless the stored callable is exactly this pointer type. The word
  // `template` is needed because the type of `a` depends on the template's parameters.
  const Plain* plain = a.template target<Plain>();
  // For a lambda `plain` is null and the equal types settle it. Functions with the same signature
  // share one pointer type, so for them the addresses must match too. The types are known to be
  // equal by now, so the target of `b` is not null when that of `a` is not.
  return !plain || *plain == *b.template target<Plain>();
}

// A macro, because the member name is needed both as code and as text: HOOK(call, CallLinks,
// value_used) compares the two value_used members and may insert "CallLinks::value_used". `Table`
// is used as text alone and is not checked against the type of `tables`, so it must be spelled as
// in the lists above. The expansion relies on a local set called `unfilled`, and the semicolon
// comes from the place of use.
#define HOOK(tables, Table, name) \
  if (SameCallable(tables.wired.name, tables.fallback.name)) unfilled.insert(#Table "::" #name)

// Wires the compiler once, takes a snapshot of one table after another, and collects the names of
// hooks that still equal their defaults. The hooks are written out by hand, as nothing here loops
// over a table's members: a hook added to a table is checked only once it has its own HOOK line.
TEST(Wiring, LeavesNoHookAtItsDefaultButTheNamedFew) {
  // Has to come before the first snapshot, or `wired` would hold whatever the tables contained
  // before the wiring.
  WireCompilerParts();
  // Being a set, it makes the order of the HOOK lines irrelevant. The table's name in each entry
  // keeps equal hook names apart, such as apply_fuses in FrontEndLinks and in ImageDirectiveLinks.
  std::set<std::string> unfilled;
  // Snapshot deduces its table type from the first argument. The HOOK lines then read the two
  // copies and not the live table, which is wired again by the time the constructor returns.
  const auto front_end = Snapshot(FrontEndHooks(), ResetFrontEndLinks);
  HOOK(front_end, FrontEndLinks, current_scope);
  HOOK(front_end, FrontEndLinks, symbol_count);
  HOOK(front_end, FrontEndLinks, hide_globals);
  HOOK(front_end, FrontEndLinks, reset_device_state);
  HOOK(front_end, FrontEndLinks, reset_compiler_settings);
  HOOK(front_end, FrontEndLinks, reset_build_records);
  HOOK(front_end, FrontEndLinks, init_interrupt_tables);
  HOOK(front_end, FrontEndLinks, const_in_program_memory);
  HOOK(front_end, FrontEndLinks, compatibility_mode);
  HOOK(front_end, FrontEndLinks, pointer_size_bits);
  HOOK(front_end, FrontEndLinks, icd_mode);
  HOOK(front_end, FrontEndLinks, rom_size);
  HOOK(front_end, FrontEndLinks, fuse_state);
  HOOK(front_end, FrontEndLinks, apply_fuses);
  HOOK(front_end, FrontEndLinks, unit_build_output);
  HOOK(front_end, FrontEndLinks, conditional_depth);
  HOOK(front_end, FrontEndLinks, reset_conditionals);
  HOOK(front_end, FrontEndLinks, getenv_text);
  HOOK(front_end, FrontEndLinks, open_extended_symbols);
  HOOK(front_end, FrontEndLinks, close_extended_symbols);
  HOOK(front_end, FrontEndLinks, extended_symbols_token);
  HOOK(front_end, FrontEndLinks, record_comment_line);
  HOOK(front_end, FrontEndLinks, comment_ended);
  HOOK(front_end, FrontEndLinks, record_define);
  HOOK(front_end, FrontEndLinks, find_asm_mnemonic);
  HOOK(front_end, FrontEndLinks, set_device_file);
  HOOK(front_end, FrontEndLinks, delete_line_record_file);
  // init_rom_segments is also a hook of ImageDirectiveLinks; filling one table does nothing for
  // the other, so both are checked.
  const auto device_directive = Snapshot(DeviceDirectiveHooks(), ResetDeviceDirectiveLinks);
  HOOK(device_directive, DeviceDirectiveLinks, init_rom_segments);
  HOOK(device_directive, DeviceDirectiveLinks, init_fuses);
  const auto image_directive = Snapshot(ImageDirectiveHooks(), ResetImageDirectiveLinks);
  HOOK(image_directive, ImageDirectiveLinks, apply_fuses);
  HOOK(image_directive, ImageDirectiveLinks, apply_id);
  HOOK(image_directive, ImageDirectiveLinks, add_hex_comment);
  // Expected in `unfilled`: an empty default that is still empty counts as the same callable.
  HOOK(image_directive, ImageDirectiveLinks, evaluate_constant);
  HOOK(image_directive, ImageDirectiveLinks, init_rom_segments);
  const auto other_directive = Snapshot(OtherDirectiveHooks(), ResetOtherDirectiveLinks);
  HOOK(other_directive, OtherDirectiveLinks, set_optimisation_level);
  HOOK(other_directive, OtherDirectiveLinks, set_default_address_space);
  const auto import = Snapshot(ImportHooks(), ResetImportLinks);
  HOOK(import, ImportLinks, import_file);
  const auto unit_object = Snapshot(UnitObjectHooks(), ResetUnitObjectLinks);
  HOOK(unit_object, UnitObjectLinks, stream_count);
  HOOK(unit_object, UnitObjectLinks, get_stream);
  HOOK(unit_object, UnitObjectLinks, import_stream);
  // Eight of these seventeen hooks are expected to keep their defaults, namely those listed under
  // DeclarationLinks in kDefaultServes; the other nine must be replaced.
  const auto declaration = Snapshot(DeclarationHooks(), ResetDeclarationLinks);
  HOOK(declaration, DeclarationLinks, new_label);
  HOOK(declaration, DeclarationLinks, parse_constant_expression);
  HOOK(declaration, DeclarationLinks, parse_initializer);
  HOOK(declaration, DeclarationLinks, gen_variable_init);
  HOOK(declaration, DeclarationLinks, esym_enabled);
  HOOK(declaration, DeclarationLinks, esym_record);
  HOOK(declaration, DeclarationLinks, esym_function);
  // Expected to stay at its default here, whereas the DriverLinks hook of the same name must be
  // filled.
  HOOK(declaration, DeclarationLinks, addressmod_of_name);
  HOOK(declaration, DeclarationLinks, default_addressmod);
  HOOK(declaration, DeclarationLinks, address_space_location);
  HOOK(declaration, DeclarationLinks, pointer_type_for_space);
  HOOK(declaration, DeclarationLinks, space_outside_rom_with_read);
  HOOK(declaration, DeclarationLinks, allocate_in_address_space);
  HOOK(declaration, DeclarationLinks, allocate_rom_block);
  HOOK(declaration, DeclarationLinks, find_or_make_type_entry);
  HOOK(declaration, DeclarationLinks, head_has_bank);
  HOOK(declaration, DeclarationLinks, function_entries);
  const auto symbol_record = Snapshot(SymbolRecordHooks(), ResetSymbolRecordLinks);
  HOOK(symbol_record, SymbolRecordLinks, function_address);
  HOOK(symbol_record, SymbolRecordLinks, const_table_data_address);
  const auto ram_allocation = Snapshot(RamAllocationHooks(), ResetRamAllocationLinks);
  HOOK(ram_allocation, RamAllocationLinks, space_ranges);
  HOOK(ram_allocation, RamAllocationLinks, place_imported_sections);
  // These three names occur again in DriverLinks, and the wiring has to fill them in both tables.
  const auto startup = Snapshot(StartupHooks(), ResetStartupLinks);
  HOOK(startup, StartupLinks, open_function_record);
  HOOK(startup, StartupLinks, commit_expr);
  HOOK(startup, StartupLinks, close_function_record);
  const auto initializer = Snapshot(InitializerHooks(), ResetInitializerLinks);
  HOOK(initializer, InitializerLinks, define_generated_function);
  HOOK(initializer, InitializerLinks, attach_to_open_segment);
  HOOK(initializer, InitializerLinks, rom_data_put);
  HOOK(initializer, InitializerLinks, function_address);
  HOOK(initializer, InitializerLinks, const_table_data_address);
  HOOK(initializer, InitializerLinks, const_table_element);
  HOOK(initializer, InitializerLinks, parse_function_pointer_constant);
  const auto expression = Snapshot(ExpressionHooks(), ResetExpressionLinks);
  HOOK(expression, ExpressionLinks, parse_call);
  // The one name in kFilledLater. Once a part fills this hook the final comparison fails until the
  // name is taken off that list.
  HOOK(expression, ExpressionLinks, is_builtin);
  HOOK(expression, ExpressionLinks, const_table_element);
  HOOK(expression, ExpressionLinks, const_table_element_kind);
  const auto call = Snapshot(CallHooks(), ResetCallLinks);
  HOOK(call, CallLinks, parse_argument);
  HOOK(call, CallLinks, expr_to_value);
  HOOK(call, CallLinks, make_addressable);
  HOOK(call, CallLinks, expr_to_condition);
  HOOK(call, CallLinks, convert_type);
  HOOK(call, CallLinks, goto_pointer_routine);
  HOOK(call, CallLinks, value_used);
  HOOK(call, CallLinks, rom_data_put_byte);
  const auto generator = Snapshot(GeneratorHooks(), ResetGeneratorLinks);
  HOOK(generator, GeneratorLinks, type_size);
  HOOK(generator, GeneratorLinks, source_reference);
  HOOK(generator, GeneratorLinks, debug_log_on);
  HOOK(generator, GeneratorLinks, page_label_tables);
  const auto function_table = Snapshot(FunctionTableHooks(), ResetFunctionTableLinks);
  HOOK(function_table, FunctionTableLinks, org_default_active);
  HOOK(function_table, FunctionTableLinks, attach_function_to_segment);
  HOOK(function_table, FunctionTableLinks, label_address);
  HOOK(function_table, FunctionTableLinks, rom_word_kind);
  HOOK(function_table, FunctionTableLinks, function_entry_address);
  HOOK(function_table, FunctionTableLinks, reset_code_state);
  // The one hook of this table that is expected to keep its default.
  HOOK(function_table, FunctionTableLinks, forget_current_bank);
  HOOK(function_table, FunctionTableLinks, type_settings);
  HOOK(function_table, FunctionTableLinks, next_pointer_target);
  HOOK(function_table, FunctionTableLinks, allocate_global_variables);
  HOOK(function_table, FunctionTableLinks, allocate_function_locals);
  HOOK(function_table, FunctionTableLinks, allocate_frame_locals);
  const auto rom_segment = Snapshot(RomSegmentHooks(), ResetRomSegmentLinks);
  HOOK(rom_segment, RomSegmentLinks, reset_page_images);
  HOOK(rom_segment, RomSegmentLinks, map_page_image);
  HOOK(rom_segment, RomSegmentLinks, attach_function);
  HOOK(rom_segment, RomSegmentLinks, new_label);
  const auto codegen = Snapshot(CodegenHooks(), ResetCodegenLinks);
  HOOK(codegen, CodegenLinks, symbol_place);
  HOOK(codegen, CodegenLinks, is_volatile);
  HOOK(codegen, CodegenLinks, pin_exists);
  HOOK(codegen, CodegenLinks, temp_address);
  HOOK(codegen, CodegenLinks, function_of_symbol);
  HOOK(codegen, CodegenLinks, function_facts);
  HOOK(codegen, CodegenLinks, stub_label);
  HOOK(codegen, CodegenLinks, parameter_place);
  HOOK(codegen, CodegenLinks, parameter_type);
  HOOK(codegen, CodegenLinks, inline_body);
  HOOK(codegen, CodegenLinks, parameter_symbol);
  HOOK(codegen, CodegenLinks, parameter_by_reference);
  HOOK(codegen, CodegenLinks, add_code_block);
  HOOK(codegen, CodegenLinks, set_return_label);
  // This hook and set_entry_label are expected at their defaults, while set_return_label just
  // above must be replaced.
  HOOK(codegen, CodegenLinks, set_jump_caller);
  HOOK(codegen, CodegenLinks, set_entry_label);
  HOOK(codegen, CodegenLinks, pointer_targets);
  HOOK(codegen, CodegenLinks, composite_size);
  HOOK(codegen, CodegenLinks, label_of_uncalled_function);
  HOOK(codegen, CodegenLinks, report_warning);
  const auto place = Snapshot(PlaceHooks(), ResetPlaceLinks);
  HOOK(place, PlaceLinks, read_rom_word);
  HOOK(place, PlaceLinks, write_rom_word);
  HOOK(place, PlaceLinks, label_address);
  HOOK(place, PlaceLinks, symbol_location);
  HOOK(place, PlaceLinks, const_table_range_text);
  HOOK(place, PlaceLinks, build_memory_start);
  // None of this table's hooks is in either list, so a single one left at its default fails the
  // test.
  const auto driver = Snapshot(DriverHooks(), ResetDriverLinks);
  HOOK(driver, DriverLinks, declare_function_head);
  HOOK(driver, DriverLinks, declare_function_pointer);
  HOOK(driver, DriverLinks, commit_main_startup);
  HOOK(driver, DriverLinks, flush_pending_initializers);
  HOOK(driver, DriverLinks, parse_constant_expression);
  HOOK(driver, DriverLinks, set_no_relational_mode);
  HOOK(driver, DriverLinks, define_addressmod);
  HOOK(driver, DriverLinks, addressmod_of_name);
  HOOK(driver, DriverLinks, parse_expression_statement);
  HOOK(driver, DriverLinks, parse_condition);
  HOOK(driver, DriverLinks, parse_expression_as_type);
  HOOK(driver, DriverLinks, is_const_expr);
  HOOK(driver, DriverLinks, function_return_type);
  HOOK(driver, DriverLinks, compile_asm_block);
  HOOK(driver, DriverLinks, commit_expr);
  HOOK(driver, DriverLinks, replace_label);
  HOOK(driver, DriverLinks, next_staged_op_index);
  HOOK(driver, DriverLinks, insert_ops);
  HOOK(driver, DriverLinks, jump_table_allowed);
  HOOK(driver, DriverLinks, rom_directive);
  HOOK(driver, DriverLinks, set_auto_ram);
  HOOK(driver, DriverLinks, rtos_track_function);
  HOOK(driver, DriverLinks, gen_lcd_init);
  HOOK(driver, DriverLinks, reset_back_end);
  HOOK(driver, DriverLinks, open_function_record);
  HOOK(driver, DriverLinks, close_function_record);
  HOOK(driver, DriverLinks, record_function_metrics);
  HOOK(driver, DriverLinks, attach_function_to_segment);
  HOOK(driver, DriverLinks, org_segment_active);
  HOOK(driver, DriverLinks, rom_usage);
  HOOK(driver, DriverLinks, ram_usage);
  HOOK(driver, DriverLinks, link_step);
  HOOK(driver, DriverLinks, write_program_file);
  HOOK(driver, DriverLinks, write_symbol_file);
  HOOK(driver, DriverLinks, write_list_file);
  HOOK(driver, DriverLinks, write_debug_file);
  HOOK(driver, DriverLinks, write_project_file);
  HOOK(driver, DriverLinks, write_tree_or_statistics);
  HOOK(driver, DriverLinks, write_unit_object);
  HOOK(driver, DriverLinks, write_unit_symbol_file);
  HOOK(driver, DriverLinks, set_unit_object_output);
  HOOK(driver, DriverLinks, build_kind);
  HOOK(driver, DriverLinks, build_record_count);
  HOOK(driver, DriverLinks, free_coff_imports);

  // The two lists are constants, so their union is built in a copy; it comes to 14 names, one from
  // the first and 13 from the second.
  std::set<std::string> expected = kFilledLater;
  expected.insert(kDefaultServes.begin(), kDefaultServes.end());
  // Equality works both ways. An unlisted hook left at its default fails, and so does a listed
  // hook that has since been filled or has no HOOK line, so wiring a listed hook means removing
  // its name in the same change.
  EXPECT_EQ(unfilled, expected);
}

}  // namespace
}  // namespace lusk
