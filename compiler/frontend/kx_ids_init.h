#pragma once
// The start-up routine @cinit: the lists of intermediate code that must
// run before main() (RAM clearing for #zero_ram, the free list of dynamic
// memory, the built-in library's set-up code and the initial values of
// globals), committed into @cinit in link phase 69.
#include <cstdint>
#include <functional>

#include "gen/kx_gen_code.h"

namespace lusk {

// What the start-up needs of the function table.
struct StartupLinks {
  std::function<void(uint16_t function_symbol)> open_function_record = [](uint16_t) {};
  std::function<void(EXPR_RECORD& record, uint32_t line, uint8_t& status)> commit_expr =
      [](EXPR_RECORD&, uint32_t, uint8_t&) {};
  std::function<void()> close_function_record = [] {};
};
StartupLinks& StartupHooks();
void ResetStartupLinks();

// With the symbol table: the lists made anew, no dynamic memory.
void INIT_STARTUP_LISTS();

void APPEND_INIT_CODE(const EXPR_RECORD& record);
void COMMIT_IN_BLOCKS(EXPR_RECORD& list, uint32_t line, uint8_t& status);
void FLUSH_PENDING_INITIALIZERS(uint32_t line, uint8_t& status);
void GENERATE_CINIT(uint32_t line);
void DECLARE_DYNAMIC_HEAD();
// An initial byte of an imported RAM section: a MOVE to its fixed address
// in the global initialisation code.
void EMIT_INIT_BYTE(uint16_t address, uint8_t byte);

EXPR_RECORD& GLOBAL_INIT_CODE();
EXPR_RECORD& CINIT_RECORD();
EXPR_RECORD& PENDING_LOCAL_INITS();
EXPR_RECORD TAKE_UNIT_INIT_CODE();
void APPEND_CINIT_OPS(uint16_t count, const OP_RECORD* ops);

// Installs the initialisers (kx_ids_inits) into the declarations with
// their links to the function table, the #org segments and the ROM data
// list; built with the back end (backend/kx_place_inits.cpp).
void InstallInitializers();

}  // namespace lusk
