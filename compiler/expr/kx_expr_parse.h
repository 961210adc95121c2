#pragma once
// Internals of the expression parser shared by its source files: the parse
// state flags, the precedence levels and the operations on the left operand
// of a binary operator.
#include <cstdint>
#include <string>

#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_shape.h"

namespace lusk::expr {

struct ParseState {
  bool assignment_seen = false;
  bool effect_seen = false;
  bool bitwise_seen = false;
  bool shift_seen = false;
  bool value_used = false;
  bool constant_only = false;
  bool preprocessor_mode = false;
  bool skipping = false;
  bool no_relational = false;
  TYPE_CODE target_type = 0;
  int depth = 0;
  int open_arms = 0;  // first arms of ?: being parsed (a name before ':' is no label there)
  uint8_t callee_temp = 0;        // the temporary holding a function-pointer element read at run time
  uint16_t callee_signature = 0;  // and that pointer's signature
  // The last access that ended on an array not subscripted down to its
  // elements (a pointer value everywhere but under sizeof): its operand,
  // the op count after it and the array's bytes.
  struct OpenArray {
    OPERAND_RECORD value;
    uint16_t op_count = 0;
    uint32_t bytes = 0;
  } open_array;
};
ParseState& S();

// Deepest nesting of parenthesized and unary operands accepted; deeper
// source gives "Internal compiler limit reached" instead of exhausting the
// host stack.
constexpr int kMaxDepth = 200;

// Token helpers.
inline uint8_t Tok() { return CURRENT_TOKEN(); }
uint8_t Advance(uint8_t& status);
void Warn(uint8_t code, int mode);

// Precedence levels.
void PARSE_COMMA_EXPRESSION(EXPR_RECORD& r, uint8_t& status);
void PARSE_ASSIGNMENT(EXPR_RECORD& r, uint8_t& status);
void PARSE_CONDITIONAL(EXPR_RECORD& r, uint8_t& status);
void PARSE_LOGICAL_OR(EXPR_RECORD& r, uint8_t& status);
void PARSE_LOGICAL_AND(EXPR_RECORD& r, uint8_t& status);
void PARSE_BIT_OR(EXPR_RECORD& r, uint8_t& status);
void PARSE_BIT_XOR(EXPR_RECORD& r, uint8_t& status);
void PARSE_BIT_AND(EXPR_RECORD& r, uint8_t& status);
void PARSE_EQUALITY(EXPR_RECORD& r, uint8_t& status);
void PARSE_RELATIONAL(EXPR_RECORD& r, uint8_t& status);
void PARSE_SHIFT(EXPR_RECORD& r, uint8_t& status);
// A shift count computed wider than a byte moves to a temporary: left in
// the scratch bytes, the left operand widened there would overwrite it.
void KEEP_SHIFT_COUNT(EXPR_RECORD& r, uint8_t& status);
void PARSE_ADDITIVE(EXPR_RECORD& r, uint8_t& status);
void PARSE_MULTIPLICATIVE(EXPR_RECORD& r, uint8_t& status);
void PARSE_UNARY(EXPR_RECORD& r, uint8_t& status);
void PARSE_POSTFIX(EXPR_RECORD& r, uint8_t& status);
void PARSE_PRIMARY(EXPR_RECORD& r, uint8_t& status);

// Binary operations.
void GEN_BINARY_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status);
void GEN_ADDITIVE_OP(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status);
void COMBINE_LOGICAL(EXPR_RECORD& r, VALUE_DESCRIPTOR& left, OP_CODE op, uint8_t& status);
void REMOVE_TEST_CHAIN(EXPR_RECORD& r, uint16_t test);
// Folding of two integer or float constants; the result replaces `right`.
void FOLD_INT_CONSTANTS(const OPERAND_RECORD& left, OPERAND_RECORD& right, OP_CODE op, uint8_t& status);
void FOLD_FLOAT_CONSTANTS(const OPERAND_RECORD& left, OPERAND_RECORD& right, OP_CODE op, uint8_t& status);
// Exchanges every Lab operand `from` of the record for `to`.
void REPLACE_LABEL_IN_EXPR(EXPR_RECORD& r, uint16_t from, uint16_t to, uint16_t first = 1);

// Unary level (operators, ++/--, casts, sizeof).
void PARSE_UNARY_OPERATOR(EXPR_RECORD& r, uint8_t& status);
void PARSE_PREFIX_INCDEC(EXPR_RECORD& r, uint8_t& status);
void PARSE_POSTFIX_INCDEC(EXPR_RECORD& r, uint8_t& status);
void PARSE_PARENTHESIZED(EXPR_RECORD& r, uint8_t& status);
// The signature entry of the function pointer an operand holds: a
// function-pointer variable (its value type is the program address), or a
// value typed with the signature; 0 for anything else.
uint16_t FUNCTION_POINTER_SIGNATURE(const OPERAND_RECORD& v);
void PARSE_SIZEOF(EXPR_RECORD& r, uint8_t& status);
void NEGATE_CONDITION(EXPR_RECORD& r, uint16_t first, uint8_t& status);

// Assignment store of the current value into a target; a space target's
// value put on the record again as a read of its own (for updates).
void GEN_ASSIGNMENT(EXPR_RECORD& r, VALUE_DESCRIPTOR& target, uint16_t right_start, uint8_t& status);
void PUSH_SPACE_READ(EXPR_RECORD& r, const OPERAND_RECORD& target);

// Variable access (names, subscripts, members).
void PARSE_VARIABLE_ACCESS(EXPR_RECORD& r, uint8_t start_token, uint16_t name_id, uint8_t& status);

// Pointers into user address spaces: the space's location (number << 24)
// a pointer variable points into, 0 for other entries; and the access at
// the address that is the current value.
uint32_t SPACE_POINTER_LOCATION(uint16_t entry);
void SPACE_ACCESS_AT(EXPR_RECORD& r, uint32_t location, TYPE_CODE type, uint8_t bit, uint8_t& status);

// The value in W read through: *W of the type.
void MAKE_INDIRECT(EXPR_RECORD& r, TYPE_CODE type, uint8_t bit);
// A function pointer worked out at run time (a table element, a call's
// result) goes to a temporary that keeps it, and its signature, while the
// arguments of the call through it are worked out.
void KEEP_FUNCTION_POINTER(EXPR_RECORD& r, TYPE_CODE type, uint16_t signature, uint8_t& status);

// A constant operand on a new operation.
void PUSH_CONST(EXPR_RECORD& r, int32_t value, TYPE_CODE type);

// The type of a value for pointer arithmetic and member access.
TYPE_CODE DECAYED_TYPE(const OPERAND_RECORD& operand);

}  // namespace lusk::expr
