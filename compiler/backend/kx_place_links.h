#pragma once
// What the program image, the HEX writer and the placement need of modules
// built elsewhere: the page images with their labels (READ_ROM_WORD,
// WRITE_ROM_WORD, LABEL_ADDRESS), symbol locations, the constant-table
// ranges and the build's memory start. Those modules install their functions
// here; until then the defaults describe an empty program.
#include <cstdint>
#include <functional>
#include <string>

#include "ins/kx_ins.h"

namespace lusk {

struct PlaceLinks {
  // READ_ROM_WORD: false for an empty slot.
  std::function<bool(uint32_t address, INSTRUCTION_RECORD& out)> read_rom_word =
      [](uint32_t, INSTRUCTION_RECORD&) { return false; };
  // WRITE_ROM_WORD.
  std::function<void(uint32_t address, const INSTRUCTION_RECORD& record)> write_rom_word =
      [](uint32_t, const INSTRUCTION_RECORD&) {};
  // LABEL_ADDRESS: page * 512 + offset.
  std::function<uint32_t(uint16_t label)> label_address = [](uint16_t) { return 0u; };
  // SYMBOL_LOCATION: high word * 512 + low word.
  std::function<uint32_t(uint16_t symbol)> symbol_location = [](uint16_t) { return 0u; };
  // CONST_TABLE_RANGE_TEXT of a serial-number constant.
  std::function<std::string(uint16_t symbol)> const_table_range_text = [](uint16_t) { return std::string("0,0 "); };
  // BUILD_MEMORY_START of the compile set-up (a byte address).
  std::function<uint32_t()> build_memory_start = [] { return 0u; };
};

PlaceLinks& PlaceHooks();
void ResetPlaceLinks();

}  // namespace lusk
