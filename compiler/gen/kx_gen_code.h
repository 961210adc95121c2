#pragma once
// Intermediate code: typed operands, operations on them and the expression
// record that holds a list of operations while it is built. Operations are
// stored byte for byte in unit object files, so their layout is fixed:
// 44 bytes per operation, 12 per operand, little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gen/kx_gen_types.h"

namespace lusk {

using OPERAND_KIND = uint8_t;

enum : OPERAND_KIND {
  OK_NONE = 0,
  OK_CONST = 1,
  OK_VAR = 2,
  OK_ADDR = 3,
  OK_DYN = 4,
  OK_W = 5,
  OK_STR = 6,
  OK_LAB = 7,
  OK_VAR_ADDRESS = 8,
  OK_INDIRECT_W = 9,
  OK_INDIRECT_DYN = 10,
  OK_DYN_ADDRESS = 11,
  OK_USA = 12,
  OK_FUNCT = 13,
  OK_RID = 14,
  OK_REGISTER = 15,
  OK_BITA = 16,
  OK_ADDRESSMOD_TARGET = 17,
};
constexpr int OPERAND_KIND_COUNT = 18;

using OP_CODE = uint8_t;

enum : OP_CODE {
  OP_NOP = 0,
  OP_MOVE = 1,
  OP_MOVE_SE = 2,
  OP_MOVE_PART = 3,
  OP_NOT = 4,
  OP_BIT_TEST = 5,
  OP_NOT_BIT_TEST = 6,
  OP_GOTO = 7,
  OP_MUL = 8,
  OP_ADD = 9,
  OP_DIV = 10,
  OP_MOD = 11,
  OP_SUB = 12,
  OP_SHIFT_RIGHT = 13,
  OP_SHIFT_LEFT = 14,
  OP_LESS = 15,
  OP_GREATER = 16,
  OP_LESS_EQUAL = 17,
  OP_LESS_SIGNED = 18,
  OP_LESS_EQUAL_SIGNED = 19,
  OP_GREATER_EQUAL = 20,
  OP_EQUAL = 21,
  OP_NOT_EQUAL = 22,
  OP_EQUAL_ZERO = 23,
  OP_BIT_AND = 24,
  OP_XOR = 25,
  OP_BIT_OR = 26,
  OP_LOG_OR = 27,
  OP_LOG_AND = 28,
  OP_INC = 29,
  OP_DEC = 30,
  OP_INC_POST = 31,
  OP_DEC_POST = 32,
  OP_FUNCTION = 33,
  OP_END_FUNC = 34,
  OP_MACH_CODE = 35,
  OP_SWITCH = 36,
  OP_CASE = 37,
  OP_DEFAULT = 38,
  OP_RETURN = 39,
  OP_BIT_BIT = 40,
  OP_BIT_NBIT = 41,
  OP_BIT_COMP = 42,
  OP_USA = 43,
  OP_DISP = 44,
  OP_CINIT = 45,
  OP_CGEN = 46,
  OP_FILL = 47,
  OP_RROM = 48,
};
constexpr int OP_CODE_COUNT = 49;

// Pseudo-addresses of the compiler scratch bytes 0..3 and of their bits.
constexpr int32_t SCRATCH_ADDRESS_0 = 4097;
constexpr int32_t SCRATCH_BIT_ADDRESS_0 = 32776;
// Bit field value meaning "the offset is a bit address".
constexpr uint8_t BIT_ADDRESS_MARK = 255;

struct OPERAND_RECORD {
  OPERAND_KIND kind = OK_NONE;
  uint8_t pad1 = 0;
  TYPE_CODE type = TC_BYTE;
  int32_t value = 0;
  int16_t offset = 0;
  uint8_t bit = 0;
  uint8_t pad11 = 0;
};

struct OP_RECORD {
  uint32_t source_reference = 0;
  uint16_t label = 0;
  OP_CODE op_code = OP_NOP;
  uint8_t pad7 = 0;
  OPERAND_RECORD operand1;
  OPERAND_RECORD operand2;
  OPERAND_RECORD operand3;
};

static_assert(sizeof(OPERAND_RECORD) == 12);
static_assert(sizeof(OP_RECORD) == 44);
static_assert(offsetof(OP_RECORD, operand1) == 8 && offsetof(OP_RECORD, operand3) == 32);

// Growable array of operations, numbered from 1.
using PR_TYPE = std::vector<OP_RECORD>;

constexpr int TEMP_BYTE_COUNT = 64;

struct EXPR_RECORD {
  EXPR_RECORD() = default;
  EXPR_RECORD(const EXPR_RECORD&) = default;
  EXPR_RECORD(EXPR_RECORD&&) = default;
  EXPR_RECORD& operator=(const EXPR_RECORD&) = default;
  EXPR_RECORD& operator=(EXPR_RECORD&&) = default;
  // Leaves the room of its operations to the next record EXPR_INIT
  // prepares (a record is made and dropped for every statement).
  ~EXPR_RECORD();

  uint16_t op_count = 0;
  uint8_t temp_high_water = 0;
  uint8_t pending_pointer_op = 0;
  std::array<uint8_t, 9> temp_set{};  // members 1..64 used
  PR_TYPE operations;
};

// The byte layouts of the unit object file. Padding bytes travel too.
using OPERAND_BYTES = std::array<uint8_t, 12>;
using OP_BYTES = std::array<uint8_t, 44>;
OPERAND_BYTES OPERAND_TO_BYTES(const OPERAND_RECORD& operand);
OPERAND_RECORD OPERAND_FROM_BYTES(const uint8_t* bytes);
OP_BYTES OP_TO_BYTES(const OP_RECORD& op);
OP_RECORD OP_FROM_BYTES(const uint8_t* bytes);

// Byte offset and bit number a one-bit operand addresses: with the bit
// field 255 the offset field is a bit address (byte × 8 + bit).
int16_t OPERAND_BYTE_OFFSET(const OPERAND_RECORD& operand);
uint8_t OPERAND_BIT_NUMBER(const OPERAND_RECORD& operand);

}  // namespace lusk
