#pragma once
// Initialisers: the value after "=" in a declaration is read into a byte
// image of the variable and then becomes, by where the variable lives, a
// constant table in program memory (a generated function "@const<entry>"
// of return-literal instructions), bytes of the ROM data list (program
// memory address spaces), MOVE ops of the start-up list (globals and
// statics) or of the pending local list (automatic locals).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/kx_ids_decl.h"
#include "gen/kx_gen_code.h"

namespace lusk {

// One cell of the image per data byte of the variable:
//   plain byte            (value, 0, 0)
//   address of a variable (byte offset, entry low, entry high)
//   program address       (0xFF, label low, label high)
//   continuation          (0, 0xFF, 0xFF) for the further bytes of an address
using INIT_CELL = std::array<uint8_t, 3>;

// What the initialisers need of the back end: the function table, the
// #org segments, the ROM data list and the placed program. Empty members
// report that the feature is not available in this build.
struct InitializerLinks {
  // DEFINE_GENERATED_FUNCTION: the function entry of a table made of the record.
  std::function<uint16_t(const std::string& name, const EXPR_RECORD& record)> define_generated_function;
  // Attaches the newest table function (its entry) to the open #org segment.
  std::function<void(uint16_t function_entry)> attach_to_open_segment = [](uint16_t) {};
  // ROM_DATA_PUT.
  std::function<void(uint32_t address, uint8_t byte, uint8_t& status, char kind)> rom_data_put;
  // Program address of a function entry's code; 0 or 0xFFFF when not placed.
  std::function<uint16_t(uint16_t function_entry)> function_address = [](uint16_t) { return uint16_t(0xFFFF); };
  // First data word of the table "@const" + entry; 0xFFFF when there is none.
  std::function<uint16_t(uint16_t entry)> const_table_data_address = [](uint16_t) { return uint16_t(0xFFFF); };
  // Element n (from 0) of the table "@const" + entry.
  std::function<uint16_t(uint16_t entry, uint32_t n)> const_table_element = [](uint16_t, uint32_t) {
    return uint16_t(0);
  };
  // PARSE_FUNCTION_POINTER_CONSTANT: the code label of the initialiser of
  // a function pointer; empty: 0 or a function name is read here.
  std::function<uint16_t(TYPE_CODE pointer_type, uint8_t& status)> parse_function_pointer_constant;
  // PARSE_ADDRESS_CONSTANT of the expression parser: an integer constant
  // or the address of a variable (`is_address`, `offset` set).
  std::function<int32_t(bool& is_address, uint16_t& offset, uint8_t& status)> parse_address_constant;
  // PARSE_FLOAT_CONSTANT of the expression parser: a constant expression
  // as the bit pattern of `float_type`.
  std::function<uint32_t(TYPE_CODE float_type, uint8_t& status)> parse_float_constant;
};
InitializerLinks& InitializerHooks();
void ResetInitializerLinks();

// The image.
std::vector<INIT_CELL>& INIT_IMAGE();
void INIT_IMAGE_PUT_BITS(uint32_t position, uint32_t value, uint32_t bits);
void INIT_IMAGE_PUT_VAR_ADDRESS(uint32_t position, uint8_t offset, uint16_t entry, uint32_t bits);
void INIT_IMAGE_PUT_CODE_ADDRESS(uint32_t position, uint16_t label, uint32_t bits);
uint32_t INIT_IMAGE_LENGTH();
uint16_t STRING_TABLE_COUNT();

// The initialiser of entry V; the current token is the "=".
void PARSE_INITIALIZER(uint16_t entry, uint8_t& status);
void INIT_ELEMENT(const TYPE_DESCRIPTOR& descriptor, uint32_t position, unsigned level, uint8_t& status);
uint32_t FINISH_INITIALIZER(uint16_t entry, uint8_t& status);
void BUILD_CONST_TABLE(uint16_t entry, uint8_t& status);
uint32_t ROM_IMAGE_SIZE();
void PLACE_INIT_IN_ROM(uint16_t entry, uint8_t& status);

// Initialisation of V from the image: the pending local list inside a
// function, else the start-up list.
void GEN_VARIABLE_INIT(uint16_t entry, uint32_t source_line);
void GEN_VARIABLE_INIT_HERE(uint16_t entry);
void EMIT_INIT_MOVE(EXPR_RECORD& record, uint16_t entry, uint16_t byte_offset, uint32_t source_line, TYPE_CODE type,
                    uint32_t cell);

// For the built-in library and the HEX writer.
uint32_t CONST_TABLE_ADDRESS(uint16_t entry);
std::string CONST_TABLE_RANGE_TEXT(uint16_t entry);

}  // namespace lusk
