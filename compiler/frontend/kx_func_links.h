#pragma once
// What the call compiler needs of the expression language: reading one
// expression at the assignment level into a record, shaping its value and
// the function-pointer dispatcher. The expression module installs its
// functions here; until then the defaults read an argument that is an
// integer literal (with an optional minus), a string literal or a
// variable name, as a blank operation whose destination is that operand.
#include <cstdint>
#include <functional>
#include <string>

#include "base/kx_base_diag.h"

namespace lusk {

struct EXPR_RECORD;
struct OPERAND_RECORD;

struct CallLinks {
  // Parses one expression at the assignment level, address computations
  // folded into address operands; its value is the record's last
  // operation's destination. `target` is the type the value goes to.
  std::function<void(EXPR_RECORD& record, uint16_t target, uint8_t& status)> parse_argument;
  // EXPR_TO_VALUE, MAKE_ADDRESSABLE and EXPR_TO_CONDITION of the value
  // shaping; CONVERT_TYPE of the current value to a type.
  std::function<void(EXPR_RECORD& record, uint8_t& status)> expr_to_value = [](EXPR_RECORD&, uint8_t&) {};
  std::function<void(EXPR_RECORD& record, uint8_t& status)> make_addressable = [](EXPR_RECORD&, uint8_t&) {};
  std::function<void(EXPR_RECORD& record, uint8_t& status)> expr_to_condition = [](EXPR_RECORD&, uint8_t&) {};
  std::function<void(EXPR_RECORD& record, uint16_t type, uint8_t& status)> convert_type = [](EXPR_RECORD&, uint16_t,
                                                                                             uint8_t&) {};
  // The dispatch routine of calls through a function pointer (its symbol).
  std::function<uint16_t()> goto_pointer_routine = [] { return uint16_t(0); };
  // Whether the value of the expression being parsed is used (assignment
  // seen or value wanted).
  std::function<bool()> value_used = [] { return false; };
  // ROM_DATA_PUT_BYTE of the program image: a byte of program memory at a
  // byte address (a string literal passed into program memory).
  std::function<void(uint32_t address, uint8_t byte, uint8_t& status)> rom_data_put_byte =
      [](uint32_t, uint8_t, uint8_t& status) { status = kInternalError; };
  // The function table: the function being compiled (its record number)
  // and the label of the constant table named by an identifier.
  std::function<uint16_t()> current_function = [] { return uint16_t(0); };
  std::function<uint16_t(uint16_t name_id)> const_table_label = [](uint16_t) { return uint16_t(0); };
};

CallLinks& CallHooks();
void ResetCallLinks();

}  // namespace lusk
