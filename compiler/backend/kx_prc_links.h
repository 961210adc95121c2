#pragma once
// What the function table and the call tree need of modules built
// elsewhere: ROM segments (#org), code images and labels, the emission and
// code-generator state, the #type settings, function-pointer targets and
// the RAM allocator. Each module installs its functions here; the defaults
// below serve until then (no #org, nothing placed, no frames, locals need
// no shift).
#include <array>
#include <cstdint>
#include <functional>

namespace lusk {

struct PendingTypeSettings {
  bool reentrant = false;
  uint16_t arg = 0;
  uint16_t dnd = 0;
};

// The RAM facts of one function handed to the local allocator.
struct LOCALS_REQUEST {
  uint16_t function = 0;  // function-table index
  uint16_t mem_at = 0;
  uint8_t params = 0;
  uint16_t auto_ram = 0;
  uint16_t dyn = 0;
  uint16_t local = 0;
  std::array<uint16_t, 64>* dyn_address = nullptr;
};

struct FunctionTableLinks {
  // #org DEFAULT in force, and attaching a new function to the open segment.
  std::function<bool()> org_default_active = [] { return false; };
  std::function<void(uint16_t function, bool default_flag)> attach_function_to_segment = [](uint16_t, bool) {};
  // Program address of a label; -1 when it is not placed.
  std::function<int32_t(uint16_t label)> label_address = [](uint16_t) { return int32_t(-1); };
  // The ROM word kind of a program word (the program image's '-', '5',
  // '6' for table data ...); 0 when unknown.
  std::function<char(uint32_t word)> rom_word_kind = [](uint32_t) { return char(0); };
  // Entry address of a placed function; -1 when not placed.
  std::function<int32_t(uint16_t function)> function_entry_address = [](uint16_t) { return int32_t(-1); };
  // Reset of the code generator, the emission state and the page images
  // at the start of a compilation.
  std::function<void()> reset_code_state = [] {};
  // The #type settings of the compile options (RECURSIVE, ARG=, DND=).
  std::function<PendingTypeSettings()> type_settings = [] { return PendingTypeSettings(); };
  // Function-pointer targets: the symbol after `previous` (0 starts) among
  // the functions a pointer type can reach; 0 when there is no more.
  std::function<uint16_t(uint16_t pointer_type, uint16_t previous)> next_pointer_target = [](uint16_t, uint16_t) {
    return uint16_t(0);
  };
  // RAM allocation: globals, then the locals of one function; each locals
  // call returns the shift the allocation had to skip.
  std::function<void()> allocate_global_variables = [] {};
  std::function<uint16_t(const LOCALS_REQUEST&)> allocate_function_locals = [](const LOCALS_REQUEST&) {
    return uint16_t(0);
  };
  std::function<uint16_t(const LOCALS_REQUEST&)> allocate_frame_locals = [](const LOCALS_REQUEST&) {
    return uint16_t(0);
  };
};

FunctionTableLinks& FunctionTableHooks();
void ResetFunctionTableLinks();

}  // namespace lusk
