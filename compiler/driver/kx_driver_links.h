#pragma once
// The calls the compile driver makes into parts of the compiler that are
// built elsewhere: function heads and bodies, expressions and conditions,
// the back end's function records and the link steps and writers. Each hook
// has a default: queries answer "nothing", actions that produce code or
// files refuse with an internal error whose detail names what is
// missing, so a compile that needs them fails cleanly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/kx_base_state.h"
#include "frontend/kx_read_source.h"
#include "gen/kx_gen_code.h"

namespace lusk {

struct DriverLinks {
  // --- front end: functions, expressions, address spaces
  // Parses the parameter list after the name; gives the function's symbol.
  std::function<uint16_t(uint16_t name, TYPE_CODE type, uint32_t attributes, uint8_t& status, bool typedef_mode)>
      declare_function_head;
  std::function<void(uint16_t name, bool typedef_mode, uint8_t& status)> declare_function_pointer;
  // Declares "@cinit" and commits the call of it at the start of main.
  std::function<void(const SOURCE_POSITION& start, uint8_t& status)> commit_main_startup;
  std::function<void(const SOURCE_POSITION& start, uint8_t& status)> flush_pending_initializers;
  // A constant expression (ranges, addresses); the default reads a plain
  // integer constant only.
  std::function<int32_t(uint8_t& status)> parse_constant_expression;
  std::function<void(bool on)> set_no_relational_mode;
  std::function<void(uint16_t name, const std::vector<int32_t>& record, uint8_t& status)> define_addressmod;
  std::function<uint8_t(uint16_t name)> addressmod_of_name;  // 0: not an address space
  // Expressions and conditions into intermediate code (the statement
  // compiler). A condition's last op holds the false label in operand 2 and
  // the true label in operand 3; a constant condition its value in operand 1.
  std::function<void(EXPR_RECORD& record, uint8_t& status)> parse_expression_statement;
  std::function<void(EXPR_RECORD& record, int first, int second, uint8_t& status)> parse_condition;
  // The expression converted to `type` (no conversion when `convert` is off).
  std::function<void(EXPR_RECORD& record, TYPE_CODE type, bool convert, uint8_t& status)> parse_expression_as_type;
  std::function<bool(const EXPR_RECORD& record)> is_const_expr;
  std::function<TYPE_CODE()> function_return_type;
  std::function<void(uint8_t& status)> compile_asm_block;
  // The current function's staged ops.
  std::function<void(const EXPR_RECORD& record, uint32_t line, uint8_t& status)> commit_expr;
  std::function<void(uint16_t from, uint16_t to)> replace_label;
  std::function<uint32_t(uint32_t& second)> next_staged_op_index;
  std::function<void(const EXPR_RECORD& record, uint32_t index, uint32_t line)> insert_ops;
  std::function<bool(TYPE_CODE selector_type)> jump_table_allowed;
  // #ROM, #FILL_ROM, #RESERVE and #ORG (token codes 109-112), after the
  // directive token.
  std::function<void(uint8_t code, uint32_t value, uint8_t& status)> rom_directive;
  // AUTO = space of the located-data directives.
  std::function<void(uint8_t space)> set_auto_ram;
  std::function<void(uint16_t symbol)> rtos_track_function;
  std::function<void()> gen_lcd_init;

  // --- back end: per-function records and usage figures
  std::function<void()> reset_back_end;
  std::function<void(uint16_t symbol, uint16_t locals, uint16_t parameters, uint8_t& status, uint8_t interrupt)>
      open_function_record;
  std::function<void(uint16_t locals, bool main_with_startup, uint8_t& status)> close_function_record;
  std::function<void()> record_function_metrics;
  std::function<void()> attach_function_to_segment;
  std::function<bool()> org_segment_active;
  std::function<uint8_t()> rom_usage;
  std::function<void(uint8_t& main_level, uint8_t& worst_case)> ram_usage;

  // --- link steps, by their phase (kLinkCallTree .. kLinkLabels); each
  // runs only while no error was counted (see the linking sequence).
  std::function<void(LinkPhase phase, uint8_t& status)> link_step;
  // --- writers
  std::function<void(uint16_t record, const std::string& name, uint16_t format)> write_program_file;
  std::function<void(const std::string& path, bool map_format)> write_symbol_file;
  std::function<void(const std::string& path, const std::string& symbol_path, uint8_t form)> write_list_file;
  std::function<void(const std::string& output_base, const std::string& extension, uint8_t type)> write_debug_file;
  std::function<void(const std::string& output_base, const std::string& extension, uint8_t type)> write_project_file;
  std::function<void(const std::string& path, uint8_t& status)> write_tree_or_statistics;
  std::function<void()> write_unit_object;
  std::function<void(const std::string& path)> write_unit_symbol_file;
  // Unit and link builds.
  std::function<void(const std::string& output)> set_unit_object_output;
  std::function<uint8_t()> build_kind;  // 0 program, 1 unit object, 2 COFF object
  std::function<uint16_t()> build_record_count;
  std::function<void()> free_coff_imports;
};

// The hooks in use; the defaults are installed at load time.
DriverLinks& DriverHooks();
// Puts every hook back to its default.
void ResetDriverLinks();
// Sets the status to an internal error with a detail naming `what`.
void ReportNotAvailable(const std::string& what, uint8_t& status);

}  // namespace lusk
