#pragma once
// Intermediate code for the accesses the 12-bit core makes indirectly:
// through FSR/INDF for pointers, through library routines for bit arrays
// and user address spaces, and through computed-return tables for the
// string literals kept in program memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gen/kx_gen_code.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

bool IS_INDF_OPERAND(const OPERAND_RECORD& operand);
void EMIT_DEREFERENCE(EXPR_RECORD& record, const OPERAND_RECORD& destination, OPERAND_RECORD pointer);
void INDIRECT_SOURCE_VIA_FSR(EXPR_RECORD& record);
void NARROW_POINTER_IN_W(EXPR_RECORD& record);
void EMIT_POINTER_STORE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status);
void LOAD_POINTER_TARGET_FOR_UPDATE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, uint8_t& status);
// A compound assignment (+ - & | ^) of integers through a pointer whose
// right side moves FSR: the target was loaded and its value kept in a
// temporary before the right side. When the right side only works out a
// value (no call, step, store or label), the target is read after it
// instead: the value waits in the scratch bytes (a variable or constant as
// it is), FSR is loaded again and the left operand becomes the element
// itself. False when the record stays.
bool UPDATE_TARGET_AFTER_RIGHT_SIDE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, VALUE_DESCRIPTOR& left, OP_CODE op,
                                    uint8_t& status);
// Bit-array elements through the library's routines: a read called with
// (index, address of the array), a write with (value, address, index).
void EMIT_BIT_ARRAY_LOAD(EXPR_RECORD& record, uint8_t& status);
void EMIT_BIT_ARRAY_STORE(EXPR_RECORD& record, const OPERAND_RECORD& index, uint16_t array, uint8_t& status);
// The element a compound assignment updates (a bit-array target), as the
// value to work on; the target keeps its index for the store.
void LOAD_BIT_ARRAY_TARGET_FOR_UPDATE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status);
// Variables of user address spaces: the access is a USA operation (op 43)
// whose destination names it (kind USA, value the operation's index),
// operand 2 the space number (bits 24-30) and address, operand 3 the offset
// (blank for the address itself). Reads and writes call the space's
// functions with the address, the data's place and the byte count.
void EMIT_ADDRESSMOD_LOAD(EXPR_RECORD& record, const OPERAND_RECORD& destination, uint8_t& status);
void EMIT_ADDRESSMOD_STORE(EXPR_RECORD& record, const OPERAND_RECORD& target, uint8_t& status);
// The space of a USA operation, and the integer type its addresses take.
uint8_t SPACE_OF(const OP_RECORD& usa);
TYPE_CODE SPACE_ADDRESS_TYPE(const OP_RECORD& usa);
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
// Where the function table is linked in, each table also becomes its
// routine: the hook defines it from its body (the text "@const#") and
// returns the entry of the routine's symbol, which is then the table's
// number. Unset, the tables are numbered from 1 here.
using TableDefinitionHook = std::function<uint16_t(const std::string& text, const EXPR_RECORD& body)>;
void SetTableDefinitionHook(TableDefinitionHook hook);
const STRING_CONST_TABLE* FIND_STRING_CONST_TABLE(uint16_t number);
void RESET_STRING_CONST_TABLES();

// Reads of program-memory constant tables ("@const" + number): the byte
// whose index is in W comes back in W. Elements of 2 to 4 bytes (index of
// their first byte in W) leave the low byte in W, the high byte of a
// 2-byte element in scratch 3 and byte i of a longer one in scratch i.
void EMIT_CONST_TABLE_READ(EXPR_RECORD& record, uint32_t table);
void EMIT_CONST_ELEMENT_READ(EXPR_RECORD& record, uint32_t table, uint8_t& status, uint32_t size);

// Calls of library routines made here go through this hook, installed by
// the function-call module: routine id, arguments; the result is left by
// the call in the scratch bytes. The default emits FUNCTION, one operation
// per argument and End Func. The argument numbered `in_w` (from 0), a
// byte, is passed in W, loaded after the others (its operation's second
// operand is W); the routine takes it from W first.
using RoutineCallHook = std::function<void(EXPR_RECORD&, uint16_t routine, const std::vector<OPERAND_RECORD>&,
                                           uint8_t& status)>;
void SetRoutineCallHook(RoutineCallHook hook);
void EMIT_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine, const std::vector<OPERAND_RECORD>& arguments,
                       uint8_t& status, int in_w = -1);

}  // namespace lusk
