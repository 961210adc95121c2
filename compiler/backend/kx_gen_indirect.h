#pragma once
// Intermediate code for the accesses the 12-bit core makes indirectly:
// through FSR/INDF for pointers, through library routines for bit arrays
// and user address spaces, and through computed-return tables for the
// string literals kept in program memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_gen_code.h"
#include "kx_gen_shape.h"

namespace lusk {

bool IS_INDF_OPERAND(const OPERAND_RECORD& operand);
void EMIT_DEREFERENCE(EXPR_RECORD& record, const OPERAND_RECORD& destination, OPERAND_RECORD pointer);
void INDIRECT_SOURCE_VIA_FSR(EXPR_RECORD& record);
void NARROW_POINTER_IN_W(EXPR_RECORD& record);
void EMIT_POINTER_STORE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status);
void LOAD_POINTER_TARGET_FOR_UPDATE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, uint8_t& status);
void EMIT_BIT_ARRAY_LOAD(EXPR_RECORD& record, uint8_t& status);
void EMIT_BIT_ARRAY_STORE(EXPR_RECORD& record, const OPERAND_RECORD& index, uint16_t array, uint8_t& status);
void EMIT_ADDRESSMOD_LOAD(EXPR_RECORD& record, const OPERAND_RECORD& destination, uint8_t& status);
void RESERVE_32BIT_SCRATCH(EXPR_RECORD& record, TYPE_CODE a, TYPE_CODE b, uint8_t& status);

// String literals in program memory: each becomes a table numbered from 1
// (the routine "@const" + number), whose body is ADDWF PCL,F and one RETLW
// per byte including the terminating 0.
struct STRING_CONST_TABLE {
  uint16_t number = 0;
  std::string bytes;  // with the terminating 0
  EXPR_RECORD body;
};
// The table of the text; status 3 when the text with its 0 is 75 bytes or
// longer (the table then has no RETLW operations).
uint16_t DEFINE_STRING_CONST_TABLE(const std::string& text, uint8_t& status);
const STRING_CONST_TABLE* FIND_STRING_CONST_TABLE(uint16_t number);
void RESET_STRING_CONST_TABLES();

// Calls of library routines made here go through this hook, installed by
// the function-call module: routine id, arguments; the result is left by
// the call in the scratch bytes. The default emits FUNCTION, one operation
// per argument and End Func.
using RoutineCallHook = std::function<void(EXPR_RECORD&, uint16_t routine, const std::vector<OPERAND_RECORD>&,
                                           uint8_t& status)>;
void SetRoutineCallHook(RoutineCallHook hook);
void EMIT_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine, const std::vector<OPERAND_RECORD>& arguments,
                       uint8_t& status);

}  // namespace lusk
