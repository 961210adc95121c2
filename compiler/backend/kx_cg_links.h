#pragma once
// What the code generator needs of the device model, the symbol table and
// the function table: the device facts of the compile (settings the driver
// fills; the defaults describe a one-bank, one-page part with the scratch
// area at 0x18..0x1B) and the reads of the tables below. What it asks of
// the placement generating a function (stubs, code blocks, the page) it
// asks kx_prc_alloc.h.
#include <cstdint>
#include <string>
#include <vector>

#include "gen/kx_gen_code.h"
#include "gen/kx_gen_types.h"

namespace lusk {

// Where a symbol lives: a RAM address, or a bit address (address × 8 + bit)
// for a bit variable.
struct SYMBOL_PLACE {
  uint16_t address = 0;
  bool bitVariable = false;
};

// How a function is generated and reached.
enum class CG_FUNCTION_KIND { Normal, Separate, Inline, ConstTable };

struct CG_FUNCTION_FACTS {
  CG_FUNCTION_KIND kind = CG_FUNCTION_KIND::Normal;
  uint16_t entryLabel = 0;    // label of its first word
  int page = 0;               // program page it is placed in (-1 unknown)
  // A separate function reached from one call site only (not shared, not
  // in an #org segment): entered by GOTO, it comes back by a return jump.
  bool calledByJump = false;
  bool rtosTask = false;
  uint16_t returnLabel = 0;  // the label of its return jump, once placed
  // Every return is of a byte constant: each is a RETLW of it, and the
  // caller takes the value from W.
  bool returnsInW = false;
};

struct CodegenLinks {
  // Device facts.
  int bank_count = 1;             // RAM banks selected through FSR bits 5..7
  int page_count = 1;             // program pages of 512 words
  uint16_t scratch_start = 0x18;  // first byte of the compiler scratch area
  int scratch_size = 4;           // 2 or more
  int pointer_bits = 5;           // 8: FSR is a full 8-bit pointer (banked parts)
  bool data_eeprom = false;       // registers 1, 5 and 6 are banked
  bool enhanced16 = false;
  bool shared_70_to_7f = false;  // 0x70..0x7F appear in every bank
  uint16_t device_id = 0;
  uint16_t save_byte1 = 0;  // end of the scratch area: FSR's stand-in
  uint16_t save_byte2 = 0;  //   with 8-bit pointers, and W's keeper
  // 5-bit pointers on a banked part with data beyond bank 0 (FSR_MIRRORED):
  // FSR's bank bits are the pointer's too, so a bank select between the
  // address computation and the indirect access would move the pointer.
  // Every write to FSR is repeated on save_byte1, and an indirect access
  // after a bank select loads FSR from there again.
  bool fsr_mirrored = false;
  bool debugger_mode = false;   // ICD=TRUE
  bool no_sleep = false;        // #build(NOSLEEP)
  uint32_t clock_hz = 4000000;  // #use delay
};

// The target in use; the driver (or a test) fills it.
CodegenLinks& CodegenHooks();
void ResetCodegenLinks();

// Where a symbol of the symbol table lives once RAM is allocated; address 0
// for a number that names no symbol.
SYMBOL_PLACE CG_SYMBOL_PLACE(int32_t symbol);
bool CG_IS_VOLATILE(int32_t symbol);
// A variable of one or two bytes that is no array: no element's address
// of another variable reaches it.
bool CG_IS_LONE_VARIABLE(int32_t symbol);
// A register whose reads may differ without a write of the program between
// them (a timer, a port, INDF): the part's special registers and their
// mirrors, and the bytes the part lacks.
bool CG_SPECIAL_REGISTER(uint16_t address);
bool CG_PIN_EXISTS(uint16_t bit_address);
// The k-th parameter (from 1) of a function of the function table: its
// symbol (0 for none), RAM place and type (a pointer for one passed by
// reference), and whether every use of it is replaced by the argument (an
// inline function's reference parameter).
int32_t CG_PARAMETER_SYMBOL(uint16_t function, int k);
SYMBOL_PLACE CG_PARAMETER_PLACE(uint16_t function, int k);
TYPE_CODE CG_PARAMETER_TYPE(uint16_t function, int k);
bool CG_PARAMETER_BY_REFERENCE(uint16_t function, int k);
// RAM address of temporary n (1..64) of a function of the function table.
uint16_t CG_TEMP_ADDRESS(uint16_t function, int n);
// How a function of the function table is generated and reached (its kind,
// entry label, page once placed, return jump).
CG_FUNCTION_FACTS CG_FACTS_OF_FUNCTION(uint16_t function);
// An inline function's ops (index 0 unused, 1.. the body); false for no
// function of the table.
bool CG_INLINE_BODY(uint16_t function, PR_TYPE& body);
// The functions a call through a pointer of the signature (the symbol in
// the call) may reach: their parameters receive the arguments.
std::vector<uint16_t> CG_POINTER_TARGETS(int32_t signature);
// Reports a warning of code generation or placement; "SCR=n" in the detail
// (the statement's running line) becomes the file and line the user reads.
void CG_REPORT_WARNING(uint8_t code, const std::string& detail);

// Bytes of a value of the type: bit fields and bytes 1, words 2, longs
// and floats 4; pointers by the pointer size; structures and arrays as the
// symbol table's types give them (at least 1).
uint16_t CG_TYPE_SIZE(TYPE_CODE type);
bool CG_IS_SIGNED(TYPE_CODE type);

}  // namespace lusk
