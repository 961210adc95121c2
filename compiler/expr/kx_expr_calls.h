#pragma once
// Calls in expressions: user functions (with default values, reference
// parameters and overloads), calls through function pointers and calls of
// built-in functions, written into the expression record as a FUNCTION
// operation, one operation per argument and an End Func operation; and
// the call emitters the built-in library uses for its routines.
#include <cstdint>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

// Scratch pseudo-addresses that hold a call's result.
constexpr int32_t kResultLow = 4098;   // results of 1..3 bytes, or the pointer to a longer one
constexpr int32_t kResultWide = 4097;  // four-byte results
constexpr int kMaxOverloadArguments = 32;

// The current token is "(". A call through a pointer passes the pointer's
// operand; `name` is then the pointer variable's name.
void PARSE_CALL(EXPR_RECORD& record, uint16_t name, uint8_t& status);
// The parser's call: the current token is the "(" after the name `name`,
// or, with `pointer`, after the function or function pointer that is the
// record's current value. `value_used` (the call's value is wanted) is
// what a built-in called from here, or from a call in its arguments, reads.
void PARSE_CALL_AT_TOKEN(EXPR_RECORD& record, uint16_t name, bool pointer, bool value_used, uint8_t& status);
void PARSE_POINTER_CALL(EXPR_RECORD& record, const OPERAND_RECORD& pointer, uint16_t signature, uint8_t& status);

uint8_t OVERLOAD_SCORE(TYPE_CODE argument, TYPE_CODE parameter);

// The detail of status 44 for a call written straight on a function
// pointer (`pointer` its text): the form that calls through it.
std::string POINTER_CALL_FORM(const std::string& pointer);

// Empty operands (kind 0) are left out.
void EMIT_FUNCTION_CALL(EXPR_RECORD& record, uint16_t routine_name, const OPERAND_RECORD& first,
                        const OPERAND_RECORD& result, const OPERAND_RECORD& second);
void EMIT_SYMBOL_CALL(EXPR_RECORD& record, uint16_t symbol, const OPERAND_RECORD& first, const OPERAND_RECORD& result,
                      const OPERAND_RECORD& second);
// EMIT_SYMBOL_CALL; the flag is not read.
void EMIT_SYMBOL_CALL_FLAGGED(EXPR_RECORD& record, uint16_t symbol, const OPERAND_RECORD& first,
                              const OPERAND_RECORD& result, const OPERAND_RECORD& second, bool flag);
void EMIT_DEFINED_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine_name, const OPERAND_RECORD& first,
                               const OPERAND_RECORD& third, const OPERAND_RECORD& second);

}  // namespace lusk
