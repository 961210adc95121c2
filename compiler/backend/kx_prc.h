#pragma once
// The function table: one FUNCTION_RECORD per function of the program
// (user functions, main(), @cinit, library routines the built-ins define
// once per program, ROM constant tables), the program-wide operation list
// of which every function owns one contiguous range, the staging list of
// the function being compiled, and the code-block list of the debug files.
//
// Other modules read the table through FUNCTION(n) and the program op list
// through PROGRAM_OP(n); both are numbered from 1. A record's ops are
// PROGRAM_OP(PR) .. PROGRAM_OP(PR + PRn - 1). The record's layout is also
// the unit object file layout (FUNCTION_TO_BYTES / FUNCTION_FROM_BYTES).
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gen/kx_gen_code.h"

namespace lusk {

using FUNCTION_KIND = uint8_t;
enum : FUNCTION_KIND {
  FK_UNKNOWN = 0,
  FK_INLINE = 1,
  FK_SEPARATE = 2,
  FK_CONST = 3,
  FK_CONST_BT = 4,
  FK_ROOT = 5,
  FK_MAIN = 6,
  FK_SEPARATE_ASM = 7,
  FK_NOT_USED = 8,
};
// The name the function dump prints.
const char* FUNCTION_KIND_NAME(FUNCTION_KIND kind);

#pragma pack(push, 1)
struct FUNCTION_RECORD {
  uint16_t symbol = 0;            // 0   symbol-table entry
  uint16_t entry_label = 0;       // 2   L
  FUNCTION_KIND created_kind = 0; // 4   kind at creation, after the interrupt rule
  FUNCTION_KIND kind = 0;         // 5   Class
  FUNCTION_KIND declared_kind = 0;// 6
  uint8_t reserved7 = 0;          // 7
  uint16_t dyn = 0;               // 8   temporaries (highest temporary byte)
  uint16_t local = 0;             // 10
  uint16_t total = 0;             // 12  Local + Params + Dyn
  uint8_t params = 0;             // 14
  uint8_t reserved15 = 0;         // 15
  uint32_t pr = 0;                // 16  first op in PROGRAM_OP_LIST
  uint16_t prn = 0;               // 20  op count
  uint16_t segment = 0;           // 22  #org segment, 0 none
  uint8_t org_default = 0;        // 24
  uint8_t reserved25 = 0;         // 25
  uint16_t org_auto = 0;          // 26  AUTO= of the segment + 1, 0 none
  int32_t owner = -1;             // 28  the only user of a private table, -1 none
  uint8_t needs_table = 0;        // 32
  uint8_t private_table = 0;      // 33
  uint8_t reserved34 = 0;         // 34
  uint8_t rtos_task = 0;          // 35
  uint16_t table_label = 0;       // 36
  uint16_t auto_ram = 0;          // 38  address space of the locals, 0 RAM
  uint8_t internal = 0;           // 40  name begins with "@"
  uint8_t is_7bit_string = 0;     // 41  cached
  uint16_t mem_at = 0;            // 42  Mem@
  std::array<uint16_t, 64> dyn_address{};  // 44 temporary bytes 1..64
  uint16_t calls_main = 0;        // 172
  uint16_t calls_interrupt = 0;   // 174
  uint16_t walks_main = 0;        // 176
  uint16_t walks_interrupt = 0;   // 178
  uint8_t shared = 0;             // 180
  uint8_t visited = 0;            // 181
  uint8_t placed = 0;             // 182
  uint8_t returns_in_w = 0;       // 183 comes back by RETLW of its value
  uint16_t first_edge = 0;        // 184 Calls
  uint8_t page_image = 0;         // 186 255: did not fit
  uint8_t reserved187 = 0;        // 187
  uint16_t code_size = 0;         // 188
  uint16_t identical_table = 0;   // 190
  uint16_t ret_at = 0;            // 192
  uint16_t jumped_from = 0;       // 194
  uint16_t order = 0;             // 196
  uint16_t total_operators = 0;   // 198
  uint16_t distinct_operators = 0;// 200
  uint16_t total_operands = 0;    // 202
  uint16_t distinct_operands = 0; // 204
  uint16_t decisions = 0;         // 206
  uint8_t reentrant = 0;          // 208
  uint8_t bank_use = 0;           // 209 0x80 | 0x40 leaves the bank alone | bank bits read before set; 0 not known
  uint16_t reserved210 = 0;       // 210
  uint16_t type_arg = 0;          // 212 ARG= of #type
  uint16_t type_dnd = 0;          // 214 DND= of #type
  uint16_t fixed216 = 0;          // 216 31 once created
  uint16_t result_mask = 0;       // 218
};
#pragma pack(pop)
static_assert(sizeof(FUNCTION_RECORD) == 220);
static_assert(offsetof(FUNCTION_RECORD, owner) == 28 && offsetof(FUNCTION_RECORD, mem_at) == 42);
static_assert(offsetof(FUNCTION_RECORD, calls_main) == 172 && offsetof(FUNCTION_RECORD, first_edge) == 184);
static_assert(offsetof(FUNCTION_RECORD, reentrant) == 208 && offsetof(FUNCTION_RECORD, result_mask) == 218);

using FUNCTION_BYTES = std::array<uint8_t, 220>;
FUNCTION_BYTES FUNCTION_TO_BYTES(const FUNCTION_RECORD& record);
FUNCTION_RECORD FUNCTION_FROM_BYTES(const uint8_t* bytes);

struct CODE_BLOCK_RECORD {
  uint16_t symbol = 0;
  uint16_t flags = 0;  // bit 15 labels, bit 14 jumped-to (low 14 bits: the jumper), bit 13 root
  int32_t start = 0;
  int32_t end = 0;
};
static_assert(sizeof(CODE_BLOCK_RECORD) == 12);

// Interrupt codes of OPEN_FUNCTION_RECORD / DEFINE_FUNCTION_BODY.
constexpr uint8_t kInterruptCodeDefault = 254;
constexpr uint8_t kInterruptCodeGlobal = 255;
// Table kinds of DEFINE_FUNCTION_BODY.
enum : uint8_t { kRoutine = 0, kConstTable = 1, kPrivateConstTable = 2 };

// Table access. Indexes outside 1..FUNCTION_COUNT give record 0.
FUNCTION_RECORD& FUNCTION(uint32_t n);
uint16_t FUNCTION_COUNT();
uint32_t PROGRAM_OP_COUNT();
OP_RECORD& PROGRAM_OP(uint32_t n);
uint32_t STAGED_OP_COUNT();
OP_RECORD& STAGED_OP(uint32_t n);
uint16_t CURRENT_FUNCTION();
uint16_t LAST_CLOSED_FUNCTION();
uint16_t MAIN_FUNCTION();
uint16_t CODE_BLOCK_COUNT();

void RESET_BACK_END();
void OPEN_FUNCTION_RECORD(uint16_t symbol, uint16_t locals, uint8_t parameter_size_code, uint8_t& status,
                          bool is_constant_table, uint8_t interrupt_code);
void SET_AUTO_RAM(uint16_t space);
uint16_t CURRENT_FUNCTION_SYMBOL();
FUNCTION_KIND CURRENT_FUNCTION_KIND();
void COMMIT_EXPR(const EXPR_RECORD& record, uint32_t source_line, uint8_t& status);
void INSERT_OPS(const EXPR_RECORD& record, uint32_t position, uint32_t source_line, uint8_t& status);
uint32_t NEXT_STAGED_OP_INDEX(uint16_t& out);
// Takes the staged ops from `index` on (the current function's last ones)
// out of the list; ADD_STAGED_OPS puts ops back at its end as they are.
std::vector<OP_RECORD> TAKE_STAGED_OPS_FROM(uint32_t index);
void ADD_STAGED_OPS(const std::vector<OP_RECORD>& ops);
void REPLACE_LABEL(uint16_t old_label, uint16_t new_label);
void CLOSE_FUNCTION_RECORD(uint16_t locals, bool is_main, uint8_t& status);
void RECORD_FUNCTION_METRICS();
void DEFINE_FUNCTION_BODY(uint16_t name_id, uint16_t locals, uint8_t parameter_size_code, uint32_t source_line,
                          const EXPR_RECORD& record, uint8_t& status, uint8_t table_kind, uint8_t interrupt_code);
// A function record read from a unit object, with its ops, appended to the
// table and the program op list; `is_main` makes it the program's main().
// Its index.
uint16_t APPEND_IMPORTED_FUNCTION(const FUNCTION_RECORD& record, const std::vector<OP_RECORD>& ops, bool is_main);
// table: a function symbol or a constant-table number.
void DELETE_FUNCTION_OPS(uint32_t table, uint32_t position, uint32_t count);

uint16_t FIND_FUNCTION_RECORD(uint16_t symbol);
uint16_t FIND_FUNCTION_BY_NAME_ID(uint16_t name_id);
uint16_t CONST_TABLE_FUNCTION(uint32_t table);
uint16_t CONST_TABLE_LABEL(uint16_t name_id);
uint16_t FUNCTION_IDENT_OF_LABEL(uint16_t label);
uint16_t CONST_TABLE_ELEMENT(uint32_t table, uint32_t n);
uint8_t CONST_TABLE_ELEMENT_KIND(uint32_t table, uint32_t n);
bool IS_CONST_BT_TABLE(uint32_t table);
bool CONST_TABLE_IS_7BIT_STRING(uint32_t table);
uint32_t MAIN_START_SCR();
bool GET_FUNCTION_SCRATCH(uint32_t n, uint16_t& symbol, std::array<uint16_t, 64>& addresses,
                          uint16_t& temp_count, uint32_t& call_count);
int32_t FUNCTION_ADDRESS_BY_IDENT(uint16_t name_id, uint16_t& code_size);
uint16_t FUNCTION_ADDRESS_BY_SYMBOL(uint16_t symbol, uint16_t& code_size);
int32_t FUNCTION_ADDRESS_BY_NAME(const std::string& name);
uint16_t ADD_CODE_BLOCK(uint16_t function, uint16_t flags, int32_t start, int32_t end);
bool GET_CODE_BLOCK(uint32_t n, CODE_BLOCK_RECORD& block);
void DUMP_FUNCTIONS(std::ostream& file);

// Bytes of parameters a PARAMETER_SIZE_CODE stands for.
uint8_t DECODE_PARAMETER_SIZE(uint8_t code);

}  // namespace lusk
