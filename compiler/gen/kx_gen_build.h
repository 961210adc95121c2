#pragma once
// The builder of intermediate code: operand constructors, emitters that
// append operations to an expression record, the program-wide label
// counter and the temporary bytes of a record. Operands travel by value.
//
// Misuse that would corrupt the code (an op code outside 0..48, a label or
// constant put on a record without operations, a temporary byte outside
// 1..64, a machine instruction or bit number out of range) raises Ecerror
// with raise code 36 and the text "GENOP SCR=n" or "OPERAND SCR=n", n the
// statement's source reference; the record is left as it was.
#include <cstdint>

#include "gen/kx_gen_code.h"
#include "ins/kx_ins.h"

namespace lusk {

// Operand constructors; offset 0 and bit 0 unless stated.
OPERAND_RECORD OPERAND_W();
OPERAND_RECORD OPERAND_W_WORD();
OPERAND_RECORD OPERAND_W_TYPED(TYPE_CODE type);
OPERAND_RECORD OPERAND_NONE();
OPERAND_RECORD OPERAND_CONST(int32_t value);
OPERAND_RECORD OPERAND_CONST_WORD(int32_t value);
OPERAND_RECORD OPERAND_CONST_DWORD(int32_t value);
OPERAND_RECORD OPERAND_CONST_BIT(uint16_t value);
OPERAND_RECORD OPERAND_CONST_TYPED(int32_t value, TYPE_CODE type);
OPERAND_RECORD OPERAND_ADDR(uint16_t address);
OPERAND_RECORD OPERAND_ADDR_WORD(uint16_t address);
OPERAND_RECORD OPERAND_ADDR_TYPED(uint16_t address, TYPE_CODE type);
OPERAND_RECORD OPERAND_VAR(int32_t symbol, TYPE_CODE type);
OPERAND_RECORD OPERAND_VAR_AT(int32_t symbol, int16_t offset, TYPE_CODE type);
OPERAND_RECORD OPERAND_VAR_ADDRESS(int32_t symbol, int16_t offset);
OPERAND_RECORD OPERAND_VAR_ADDRESS_BYTE(int32_t symbol);
OPERAND_RECORD OPERAND_TEMP(int temp);
OPERAND_RECORD OPERAND_TEMP_TYPED(int temp, TYPE_CODE type);
OPERAND_RECORD OPERAND_DYN_ADDRESS(int temp, TYPE_CODE type);
OPERAND_RECORD OPERAND_LABEL(uint16_t label);
OPERAND_RECORD OPERAND_COPY(const OPERAND_RECORD& operand);
void SET_OPERAND(OPERAND_RECORD& operand, OPERAND_KIND kind, int32_t value, TYPE_CODE type, int16_t offset,
                 uint8_t bit);

// Emitters. Each appends one operation (the index is returned where the
// caller needs it) except SET_OP_LABEL and SET_CONST_OPERAND slots 0..2.
uint16_t NEW_OP(EXPR_RECORD& record);
uint16_t APPEND_BLANK_OP(EXPR_RECORD& record);
uint16_t NEW_OP_ON_RESULT(EXPR_RECORD& record);
void EMIT_MOVE(EXPR_RECORD& record, OPERAND_RECORD destination, OPERAND_RECORD source);
void EMIT_MOVE_KEEP(EXPR_RECORD& record, const OPERAND_RECORD& destination, const OPERAND_RECORD& source);
void EMIT_UNARY(EXPR_RECORD& record, OP_CODE op_code, OPERAND_RECORD operand);
void EMIT_OP(EXPR_RECORD& record, OP_CODE op_code, OPERAND_RECORD destination, OPERAND_RECORD first,
             OPERAND_RECORD second);
void EMIT_LABEL(EXPR_RECORD& record, uint16_t label);
void SET_OP_LABEL(EXPR_RECORD& record, uint16_t label);
void EMIT_RESULT_IN_W(EXPR_RECORD& record, TYPE_CODE type);
// Offsets of 128 or more keep their low 7 bits as a bit address.
void EMIT_MACH_CODE(EXPR_RECORD& record, INSTRUCTION_CODE code, OPERAND_KIND kind, int32_t value,
                    uint16_t offset);
void EMIT_MACH_CODE_OPERAND(EXPR_RECORD& record, INSTRUCTION_CODE code, const OPERAND_RECORD& operand);
void EMIT_MACH_CODE_BIT(EXPR_RECORD& record, INSTRUCTION_CODE code, const OPERAND_RECORD& operand, int bit);
uint16_t EMIT_GOTO(EXPR_RECORD& record, uint16_t label);
void EMIT_CGEN(EXPR_RECORD& record, int32_t directive, int32_t argument);
// Slot 0..2: operand 1..3 of the last op; 3: operand 1 of a new op.
void SET_CONST_OPERAND(EXPR_RECORD& record, int slot, int32_t value, TYPE_CODE type);

// Makes an operation blank for a new one in its place. A label on it
// stays: the jumps to it still arrive there.
void RESET_OP(OP_RECORD& op);

// Records.
void EXPR_INIT(EXPR_RECORD& record);
void EXPR_INIT_LARGE(EXPR_RECORD& record);

// Labels: program-wide numbers from 1; 0 is no label.
uint16_t NEW_LABEL();
void RESET_LABELS();
void SET_NEXT_LABEL(uint16_t next);

// Temporary bytes 1..64 of a record. ALLOC_TEMP puts raise code 42 into
// the status (first error wins) and returns 0 when no room is left.
uint8_t ALLOC_TEMP(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status);
void FREE_TEMP(EXPR_RECORD& record, int first, TYPE_CODE type);
uint8_t HIGHEST_TEMP_IN_USE(const EXPR_RECORD& record);
// The highest temporary byte the operations from `from` on name, 0 for none.
uint8_t HIGHEST_TEMP_NAMED_FROM(const EXPR_RECORD& record, uint16_t from);
// A temporary for a value written ahead of the operations from `from` on
// (code placed before them) and read after them: it shares no byte with a
// temporary those operations use, and each call among them keeps it.
uint8_t ALLOC_TEMP_LIVE_ACROSS(EXPR_RECORD& record, TYPE_CODE type, uint16_t from, uint8_t& status);
bool TEMP_RESERVED(const EXPR_RECORD& record, int temp);

}  // namespace lusk
