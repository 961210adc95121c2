#pragma once
// What the symbol table and the declarations need of modules built
// elsewhere: the expression parser (constant expressions), initialisers and
// start-up initialisation, the extended symbol file, ROM blocks, the
// carried constants and the function table. Those modules install their
// functions here; until then the defaults below serve (a constant
// expression is an integer literal with an optional minus sign, an
// initialiser is skipped).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lusk {

struct DeclarationLinks {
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
  // An initialiser starts (true) or has been read (false): the variable's
  // record waits through it for the comment after the declaration.
  std::function<void(bool reading)> esym_initializer = [](bool) {};
  // ALLOCATE_ROM_BLOCK of the ROM segments: the address of a new block of
  // program memory, 0 when none is free.
  std::function<uint32_t(uint32_t bytes)> allocate_rom_block;
  // What the carrying of known values (optimize/kx_const_prop.h) is told:
  // a variable that exists already is placed (NOTE_LATE_PLACEMENT), a
  // placement is made (NOTE_PLACEMENT). Without it nothing is carried.
  std::function<void()> note_late_placement = [] {};
  std::function<void(uint16_t symbol)> note_placement = [](uint16_t) {};
  // The symbol entry of every function record, in function-table order.
  std::function<std::vector<uint16_t>()> function_entries = [] { return std::vector<uint16_t>(); };
};

DeclarationLinks& DeclarationHooks();
void ResetDeclarationLinks();

}  // namespace lusk
