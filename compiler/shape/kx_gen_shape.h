#pragma once
// Shaping the value of an expression record: turning the current value
// into a plain value, a condition (a pending bit test) or an assignable
// place, keeping the left operand of a binary operator aside, loading into
// W and converting between types. Status bytes start at 186 and receive a
// raise code of the error table on failure (the first error wins).
#include <cstdint>

#include "gen/kx_gen_code.h"

namespace lusk {

struct VALUE_DESCRIPTOR {
  uint8_t kind = 0;  // 0 plain, 1 temporary, 2 pending test, 3 through pointer, 4 space, 5 bit array
  OPERAND_RECORD operand;
  uint16_t position = 0;
  uint16_t op_index = 0;
  uint16_t bit_source = 0;
  uint16_t extra = 0;
};

enum : uint8_t { VD_PLAIN = 0, VD_TEMP = 1, VD_TEST = 2, VD_POINTER = 3, VD_SPACE = 4, VD_BIT_ARRAY = 5 };

// Registers of the core named by the shaping rules.
constexpr int32_t ADDR_INDF = 0;
constexpr int32_t ADDR_STATUS = 3;
constexpr int32_t ADDR_FSR = 4;

OP_RECORD& LAST_OP(EXPR_RECORD& record);
const OPERAND_RECORD& CURRENT_VALUE(const EXPR_RECORD& record);
void SET_FIRST_ERROR(uint8_t& status, uint8_t code);
// Drops the operations after `count` (the temporaries stay reserved).
void TRUNCATE_EXPR(EXPR_RECORD& record, uint16_t count);
// Inserts a blank operation at `index` (later operations move up).
void INSERT_OP(EXPR_RECORD& record, uint16_t index);
void REMOVE_OP(EXPR_RECORD& record, uint16_t index);

bool IS_LVALUE_EXPR(const EXPR_RECORD& record);
bool IS_CONST_EXPR(const EXPR_RECORD& record);
bool IS_SIMPLE_EXPR(const EXPR_RECORD& record);
bool IS_PURE_CONST_EXPR(const EXPR_RECORD& record);
bool IS_TEST_OP(OP_CODE op);
// Whether x, an operand in W or a temporary, holds a narrower value that
// the op just before ops[at] widened into it (a cast: zeros for an unsigned
// value, its sign for a signed one), with no arms of a ?: meeting at
// ops[at]: `from` is then that value's type.
bool WIDENED_FROM(const EXPR_RECORD& record, uint16_t at, const OPERAND_RECORD& x, TYPE_CODE& from);

void EXPR_TO_VALUE(EXPR_RECORD& record, uint8_t& status);
void EXPR_TO_INT_VALUE(EXPR_RECORD& record, uint8_t& status);
void EXPR_TO_CONDITION(EXPR_RECORD& record, uint8_t& status);
void CONDITION_TO_VALUE(EXPR_RECORD& record);
void SAVE_CONDITION_OPERAND(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status);
void SAVE_VALUE_TO_TEMP(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, TYPE_CODE type, uint8_t& status);
void SAVE_LEFT_OPERAND(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status);
void SAVE_LEFT_OPERAND_AS_IS(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status);
void EXPR_TO_LVALUE(EXPR_RECORD& record, VALUE_DESCRIPTOR& descriptor, uint8_t& status);
void OPERAND_ADDRESS_OF(const OPERAND_RECORD& operand, uint8_t& status, OPERAND_RECORD& out);
void MAKE_ADDRESSABLE(EXPR_RECORD& record, uint8_t& status);
void FOLD_POINTER_OFFSET(EXPR_RECORD& record);
void LOAD_INTO_W(EXPR_RECORD& record);
void LOAD_INTO_W_SLOT3(EXPR_RECORD& record);
void COPY_OPERAND_TO_TEMP(EXPR_RECORD& record, OPERAND_RECORD& operand, uint8_t& status);
void MOVE_RESULT_TO_TEMP(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status);
void CONVERT_TYPE(EXPR_RECORD& record, TYPE_CODE type, int32_t value, uint8_t& status, bool flag);
bool TYPES_COPY_COMPATIBLE(TYPE_CODE a, TYPE_CODE b);
void FOLD_PART_SELECT(EXPR_RECORD& record);

// A constant cut to the size of a type (sign-extended for signed types);
// bit types keep their lowest bit.
int32_t CUT_CONSTANT(int64_t value, TYPE_CODE type);
// The constant as a 64-bit value: sign-extended for signed types,
// zero-extended at the type's size otherwise.
int64_t WIDEN_CONSTANT(const OPERAND_RECORD& constant);

}  // namespace lusk
