#pragma once
// The expression language: the entry points through which statements,
// declarations and directives parse C expressions into intermediate code,
// and the installation of the parser into the other modules' hooks.
#include <cstdint>

#include "gen/kx_gen_code.h"

namespace lusk {

void PARSE_EXPRESSION_AS_TYPE(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status);
void PARSE_EXPRESSION_STATEMENT(EXPR_RECORD& record, uint8_t& status);
void PARSE_CONDITION(EXPR_RECORD& record, bool no_parens, bool allow_true, uint8_t& status);
int32_t PARSE_CONSTANT_EXPRESSION(uint8_t& status);
int32_t PARSE_PREPROCESSOR_EXPRESSION(uint8_t& status);
int32_t PARSE_ADDRESS_CONSTANT(bool& is_address, uint16_t& offset, uint8_t& status);
// The initialiser of a function pointer: 0 for the null pointer, else the
// entry label of the function named (its address is taken).
uint16_t PARSE_FUNCTION_POINTER_CONSTANT(TYPE_CODE pointer_type, uint8_t& status);
uint32_t PARSE_FLOAT_CONSTANT(TYPE_CODE float_type, uint8_t& status);
void PARSE_SIMPLE_OPERAND(OPERAND_RECORD& operand, uint8_t& status);
void PARSE_PRIMARY_OPERAND(OPERAND_RECORD& operand, uint8_t& status);

// While on, the relational level reads no < > <= >= (angle-bracketed lists).
void SET_NO_RELATIONAL_MODE(bool on);

// Resets the parser's state for a new compilation.
void RESET_EXPRESSION_PARSER();

// Wires the parser into the symbol table's and the intermediate code's
// hooks (constant expressions, labels, type sizes).
void InstallExpressionParser();

}  // namespace lusk
