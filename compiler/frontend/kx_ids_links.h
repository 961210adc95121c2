#pragma once
// What the symbol table and the declarations need of modules built
// elsewhere: the intermediate-code builder (labels), the expression parser
// (constant expressions), initialisers and start-up initialisation, the
// extended symbol file, address spaces, function heads and the function
// table. Those modules install their functions here; until then the
// defaults below serve (a constant expression is an integer literal with an
// optional minus sign, an initialiser is skipped, address spaces do not
// exist).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

struct DeclarationLinks {
  // NEW_LABEL of the intermediate-code builder.
  std::function<uint16_t()> new_label;
  // PARSE_CONSTANT_EXPRESSION: reads a constant expression at the current
  // token; the status byte receives a raise code on error.
  std::function<int64_t(uint8_t& status)> parse_constant_expression;
  // PARSE_INITIALIZER for entry e; the current token is the "=".
  std::function<void(uint16_t entry, uint8_t& status)> parse_initializer;
  // The start-up initialisation of a static entry: its initial-value image
  // (one byte per cell) and GEN_VARIABLE_INIT.
  std::function<void(uint16_t entry, const std::vector<uint8_t>& image)> gen_variable_init =
      [](uint16_t, const std::vector<uint8_t>&) {};
  // Extended symbol file: whether it is written, and ESYM_SYMBOL_RECORD.
  std::function<bool()> esym_enabled = [] { return false; };
  std::function<void(const std::string& kind, const std::string& name, const std::string& text)> esym_record =
      [](const std::string&, const std::string&, const std::string&) {};
  // The function whose body starts (empty when it ends): comment blocks
  // before the body belong to it.
  std::function<void(const std::string& name)> esym_function = [](const std::string&) {};
  // An initialiser starts (true) or has been read (false): the variable's
  // record waits through it for the comment after the declaration.
  std::function<void(bool reading)> esym_initializer = [](bool) {};
  // Address spaces (kx_ids_space.h): the space a name denotes (0 = none),
  // the default space, the space a type entry points into, the pointer
  // type of a space, and placing an entry in the current space.
  std::function<uint8_t(uint16_t name)> addressmod_of_name = [](uint16_t name) {
    return ADDRESSMOD_OF_NAME(name, false);
  };
  std::function<uint8_t()> default_addressmod = DEFAULT_ADDRESSMOD;
  std::function<uint8_t(uint16_t type)> address_space_location = [](uint16_t type) {
    return uint8_t(ADDRESS_SPACE_LOCATION(type) >> 24);
  };
  std::function<uint16_t(uint8_t space, bool parameter)> pointer_type_for_space = POINTER_TYPE_FOR_SPACE;
  std::function<bool(uint8_t space)> space_outside_rom_with_read = [](uint8_t space) {
    bool program_memory = false;
    return ADDRESSMOD_ACCESS_FUNCTION(space, 1, program_memory) != 0 && !program_memory;
  };
  std::function<void(uint16_t entry, uint32_t bytes)> allocate_in_address_space = [](uint16_t entry, uint32_t bytes) {
    uint8_t status = STATUS_NO_ERROR;
    ALLOCATE_IN_ADDRESS_SPACE(entry, bytes, status);
    if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
  };
  // ALLOCATE_ROM_BLOCK of the ROM segments: the address of a new block of
  // program memory, 0 when none is free.
  std::function<uint32_t(uint32_t bytes)> allocate_rom_block;
  // What the carrying of known values (optimize/kx_const_prop.h) is told:
  // a variable that exists already is placed (NOTE_LATE_PLACEMENT), a
  // placement is made (NOTE_PLACEMENT). Without it nothing is carried.
  std::function<void()> note_late_placement = [] {};
  std::function<void(uint16_t symbol)> note_placement = [](uint16_t) {};
  // FIND_OR_MAKE_TYPE_ENTRY of the function heads (kx_ids_func.h).
  std::function<uint16_t(uint16_t type, uint32_t attributes, uint8_t space)> find_or_make_type_entry =
      FIND_OR_MAKE_TYPE_ENTRY;
  // The head of the function being compiled carries a bank attribute.
  std::function<bool()> head_has_bank = HEAD_HAS_BANK;
  // The symbol entry of every function record, in function-table order.
  std::function<std::vector<uint16_t>()> function_entries = [] { return std::vector<uint16_t>(); };
};

DeclarationLinks& DeclarationHooks();
void ResetDeclarationLinks();

}  // namespace lusk
