// The entry points of the expression parser: each resets the parse state,
// starts at the level its context allows and shapes the result for its
// caller.
#include "expr/kx_expr.h"

#include "expr/kx_expr_links.h"
#include "expr/kx_expr_parse.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_links.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "shape/kx_gen_indirect.h"

namespace lusk {

// The table is a function-local static, so it exists from the first call on, and the reference
// lets installers write straight into it.
ExpressionLinks& ExpressionHooks() {
  static ExpressionLinks links;
  return links;
}

// Assigning a default table drops every installed hook at once. WireCompilerParts returns early
// once it has run, so it does not fill them again.
void ResetExpressionLinks() { ExpressionHooks() = ExpressionLinks(); }

using expr::Advance;
using expr::PARSE_COMMA_EXPRESSION;
using expr::PARSE_CONDITIONAL;
using expr::PARSE_POSTFIX;
using expr::ParseState;
using expr::Tok;
using expr::Warn;

namespace {

enum class Keep { No, Yes };

// The flags every entry point sets; `assignment` and `value_used` are left
// as they are when Keep::Yes.
void Enter(bool value_used, bool constant_only, bool preprocessor, Keep keep_flags = Keep::No) {
  // Flags such as no_relational and target_type are not touched here and keep their values from
  // one entry point to the next.
  ParseState& s = expr::S();
  if (keep_flags == Keep::No) {
    s.assignment_seen = false;
    s.value_used = value_used;
  }
  // Passing false keeps an earlier true, so this flag can only be switched on here. Leave, or an
  // explicit assignment, has to switch it off.
  s.constant_only = constant_only ? true : s.constant_only;
  s.preprocessor_mode = preprocessor;
  s.skipping = s.bitwise_seen = s.shift_seen = false;
  s.depth = 0;
  s.open_arms = 0;
  // KEEP_FUNCTION_POINTER fills these two when an access yields a function pointer; a value left
  // from an earlier expression would name a temporary that does not belong to this one.
  s.callee_temp = 0;
  s.callee_signature = 0;
}

// Callers run this after Guarded has returned, so the modes are cleared even when the parse ended
// in an Ecerror.
void Leave() {
  expr::S().constant_only = false;
  expr::S().preprocessor_mode = false;
}

// Runs a parse; an Ecerror raised inside becomes the status.
template <typename Parse>
void Guarded(uint8_t& status, Parse parse) {
  // Only Ecerror is caught; other exceptions pass through. The record may be half built
  // afterwards, so callers test the status before they read it.
  try {
    parse();
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    SET_FIRST_ERROR(status, e.raise_code);
  }
}

// The status is tested first because a failed parse leaves no dependable value in the record. The
// 0 returned on failure is also a valid result, so only the status tells them apart.
int32_t ConstantValue(const EXPR_RECORD& r, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return 0;
  if (!IS_PURE_CONST_EXPR(r)) {
    SET_STATUS_HERE(status, kNotConstant);
    return 0;
  }
  const OPERAND_RECORD& c = CURRENT_VALUE(r);
  if (IS_FLOAT_TYPE(c.type)) {
    // The range is tested before the cast because converting NaN or an out-of-range double to
    // int32_t is undefined; those give 0. Otherwise the fraction is cut towards zero: 3.9 gives 3,
    // -3.9 gives -3 and 3e9 gives 0.
    const double x = DECODE_FLOAT_CONST(uint32_t(c.value), c.type);
    return x != x || x > 2147483647.0 || x < -2147483648.0 ? 0 : int32_t(x);
  }
  return c.value;
}

}  // namespace

// Enter does not clear this mode, so whoever switches it on must switch it off again after the
// list.
void SET_NO_RELATIONAL_MODE(bool on) { expr::S().no_relational = on; }

void RESET_EXPRESSION_PARSER() {
  expr::S() = ParseState{};
  RESET_STRING_CONST_TABLES();
}

// A type of 0 asks for no conversion: the expression is still brought to a plain value but keeps
// its own type.
void PARSE_EXPRESSION_AS_TYPE(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status) {
  Enter(true, false, false);
  expr::S().target_type = type;
  EXPR_INIT(record);
  Guarded(status, [&] {
    PARSE_COMMA_EXPRESSION(record, status);
    if (status != STATUS_NO_ERROR || record.op_count == 0) return;
    INDIRECT_SOURCE_VIA_FSR(record);
    // A value read through the pointer in W (an element of an array member
    // chosen at run time) is fetched by EXPR_TO_VALUE even at its own type.
    const OPERAND_RECORD value = CURRENT_VALUE(record);
    // The shortcut needs all three conditions: a matching type alone is not enough when the last
    // operation is a test, whose outcome must first be turned into a value.
    if (value.type == type && value.kind != OK_INDIRECT_W && !IS_TEST_OP(LAST_OP(record).op_code)) return;
    // A function's name returned as a function pointer is its address.
    if (value.kind == OK_FUNCT && FUNCTION_POINTER_TYPE(type) != 0)
      return CONVERT_TYPE(record, ROM_ADDRESS_TYPE(), 0, status, false);
    EXPR_TO_VALUE(record, status);
    if (type != 0) CONVERT_TYPE(record, type, 0, status, false);
  });
}

void PARSE_EXPRESSION_STATEMENT(EXPR_RECORD& record, uint8_t& status) {
  const KnownValuesScope known_values;
  Enter(false, false, false);
  expr::S().effect_seen = false;
  // Enter was given false but would keep a true left by an earlier parse, so the flag is cleared
  // by hand.
  expr::S().constant_only = false;
  EXPR_INIT(record);
  Guarded(status, [&] {
    PARSE_COMMA_EXPRESSION(record, status);
    if (status != STATUS_NO_ERROR || record.op_count == 0) return;
    if (IS_TEST_OP(LAST_OP(record).op_code)) EXPR_TO_VALUE(record, status);
    // The value of the whole statement goes unused: a postfix step that
    // gives it need not keep the value before the step.
    if (record.op_count >= 2) {
      // Operations count from 1 and the last one only carries the result, so the step sits just
      // before it. With op_count 2, operation 1 turns from OP_INC_POST into OP_INC while operation
      // 2 stays an OP_NOP.
      OP_RECORD& o = record.operations[record.op_count - 1];
      if ((o.op_code == OP_INC_POST || o.op_code == OP_DEC_POST) && LAST_OP(record).op_code == OP_NOP)
        o.op_code = o.op_code == OP_INC_POST ? OP_INC : OP_DEC;
    }
    // A bare function name as a statement, such as "f;", is reported as a call lacking its
    // parenthesis; returning here avoids a second message about having no effect.
    if (record.op_count == 1 && LAST_OP(record).operand1.kind == OK_FUNCT) {
      REPORT_DIAGNOSTIC(kExpectingOpenParen, kPosToken);
      return;
    }
    if (!expr::S().effect_seen) Warn(kCodeHasNoEffect, kPosTokenColumnsOne);
  });
}

void PARSE_CONDITION(EXPR_RECORD& record, bool no_parens, bool allow_true, uint8_t& status) {
  ClearCurrentMacroName();  // only a TRUE of this condition may silence its warning
  Enter(true, false, false);
  EXPR_INIT(record);
  // Taken before the parse, so that decisions made while parsing as well as those of
  // DECIDE_KNOWN_TRUTH show up as a difference below.
  const uint32_t decided_before = KNOWN_DECISIONS();
  Guarded(status, [&] {
    // With no_parens, "(a) && b" is read as one expression. Without it, the first parenthesis
    // belongs to the condition, so reading stops after "(a)" and "&& b" is left for the caller.
    if (no_parens || Tok() != kOpLParen) {
      PARSE_COMMA_EXPRESSION(record, status);
    } else {
      Advance(status);
      PARSE_COMMA_EXPRESSION(record, status);
      if (status == STATUS_NO_ERROR) {
        if (Tok() != kOpRParen) SET_STATUS_HERE(status, kExpectingCloseParen);
        else Advance(status);
      }
    }
    if (status != STATUS_NO_ERROR) return;
    DECIDE_KNOWN_TRUTH(record);
    EXPR_TO_CONDITION(record, status);
    if (expr::S().assignment_seen) Warn(kAssignmentInCondition, kPosTokenColumnsOne);
    // A condition decided by carried values is no slip of the writer's:
    // only a condition written as a constant is warned of.
    if (record.op_count == 1 && IS_CONST_EXPR(record) && KNOWN_DECISIONS() == decided_before) {
      // With allow_true, a condition written as the macro TRUE passes silently while a plain 1 is
      // still warned of; a constant false has no such exception.
      if (CURRENT_VALUE(record).value != 0) {
        if (!(allow_true && CurrentMacroName() == "TRUE")) Warn(kConditionAlwaysTrue, kPosTokenColumnsOne);
      } else {
        Warn(kConditionAlwaysFalse, kPosTokenColumnsOne);
      }
    }
  });
}

// Starting at the conditional level leaves a comma unread, so in "3, 4" the value is 3 and the
// comma stays for the caller's list.
int32_t PARSE_CONSTANT_EXPRESSION(uint8_t& status) {
  Enter(true, true, false);
  EXPR_RECORD record;
  EXPR_INIT(record);
  Guarded(status, [&] { PARSE_CONDITIONAL(record, status); });
  Leave();
  return ConstantValue(record, status);
}

int32_t PARSE_PREPROCESSOR_EXPRESSION(uint8_t& status) {
  Enter(true, true, true);
  EXPR_RECORD record;
  EXPR_INIT(record);
  Guarded(status, [&] { PARSE_COMMA_EXPRESSION(record, status); });
  Leave();
  return ConstantValue(record, status);
}

// For an address the result is the operand's value, with its byte offset in `offset`; for a number
// is_address is false. Both outputs are cleared before the parse, so they are defined on failure
// too. For a byte array m[3][4], the row m[2] gives is_address true and offset 2 * 4 = 8.
int32_t PARSE_ADDRESS_CONSTANT(bool& is_address, uint16_t& offset, uint8_t& status) {
  Enter(true, true, false);
  EXPR_RECORD record;
  EXPR_INIT(record);
  is_address = false;
  offset = 0;
  Guarded(status, [&] { PARSE_CONDITIONAL(record, status); });
  Leave();
  if (status != STATUS_NO_ERROR) return 0;
  // Recognises an address that was moved into a place which the second operation merely names
  // again. The pair is folded into one operation holding the address, since the OP_MOVE would fail
  // the test for a plain constant below.
  if (record.op_count == 2 && record.operations[1].op_code == OP_MOVE &&
      record.operations[1].operand2.kind == OK_VAR_ADDRESS && record.operations[2].op_code == OP_NOP &&
      record.operations[2].operand1.kind == record.operations[1].operand1.kind &&
      record.operations[2].operand1.value == record.operations[1].operand1.value) {
    // Copied before the operation that holds it is overwritten on the next line.
    const OPERAND_RECORD address = record.operations[1].operand2;
    record.operations[1] = OP_RECORD{};
    record.operations[1].operand1 = address;
    record.op_count = 1;
  }
  const OP_RECORD& last = LAST_OP(record);
  bool plain = last.op_code == OP_NOP && (last.operand1.kind == OK_CONST || last.operand1.kind == OK_VAR_ADDRESS);
  // Apart from OP_NOP only OP_USA may appear; other operations would need code at run time, which
  // a constant initialiser cannot have.
  for (uint16_t i = 1; i <= record.op_count && plain; ++i)
    plain = record.operations[i].op_code == OP_NOP || record.operations[i].op_code == OP_USA;
  if (!plain) {
    SET_STATUS_HERE(status, kNotConstant);
    return 0;
  }
  const OPERAND_RECORD& v = last.operand1;
  offset = uint16_t(v.offset);
  is_address = v.kind == OK_VAR_ADDRESS;
  // A float's value field holds its encoding, so it goes through ConstantValue to become a number:
  // 2.75 returns 2.
  if (IS_FLOAT_TYPE(v.type)) return ConstantValue(record, status);
  return v.value;
}

uint16_t PARSE_FUNCTION_POINTER_CONSTANT(TYPE_CODE /*pointer_type*/, uint8_t& status) {
  // Keep::Yes leaves assignment_seen and value_used as the surrounding parse set them.
  Enter(true, true, false, Keep::Yes);
  EXPR_RECORD record;
  EXPR_INIT(record);
  uint16_t label = 0;
  Guarded(status, [&] {
    PARSE_CONDITIONAL(record, status);
    if (status != STATUS_NO_ERROR) return;
    // The null pointer and a failure both return 0; only the status tells them apart.
    if (IS_CONST_EXPR(record) && CURRENT_VALUE(record).value == 0) return;  // the null pointer
    const OPERAND_RECORD& v = CURRENT_VALUE(record);
    if (LAST_OP(record).op_code != OP_NOP || v.kind != OK_FUNCT) return SET_STATUS_HERE(status, kExpectingFunctionName);
    CONVERT_TYPE(record, ROM_ADDRESS_TYPE(), 0, status, false);
    // The conversion loads the entry label: its Mach Code operand is it.
    for (uint16_t i = 1; i <= record.op_count && label == 0; ++i)
      if (record.operations[i].op_code == OP_MACH_CODE && record.operations[i].operand3.kind == OK_LAB)
        label = uint16_t(record.operations[i].operand3.value);
  });
  Leave();
  return status == STATUS_NO_ERROR ? label : 0;
}

uint32_t PARSE_FLOAT_CONSTANT(TYPE_CODE float_type, uint8_t& status) {
  // The state is set by hand rather than through Enter, so assignment_seen, value_used, open_arms
  // and the callee fields keep their values.
  expr::S().constant_only = true;
  expr::S().preprocessor_mode = false;
  expr::S().skipping = expr::S().bitwise_seen = expr::S().shift_seen = false;
  expr::S().depth = 0;
  EXPR_RECORD record;
  EXPR_INIT(record);
  Guarded(status, [&] { PARSE_CONDITIONAL(record, status); });
  Leave();
  if (status != STATUS_NO_ERROR) return 0;
  if (record.op_count != 1 || !IS_CONST_EXPR(record)) {
    SET_STATUS_HERE(status, kNotConstant);
    return 0;
  }
  const OPERAND_RECORD& c = CURRENT_VALUE(record);
  // An integer constant is accepted as well: 1 is widened, becomes 1.0 and is then encoded in
  // float_type.
  const double x = IS_FLOAT_TYPE(c.type) ? DECODE_FLOAT_CONST(uint32_t(c.value), c.type) : double(WIDEN_CONSTANT(c));
  return ENCODE_FLOAT_CONST(float_type, 0, x);
}

namespace {

// Accepts a constant, a variable or the address of a variable, so success does not mean the
// operand is constant. On failure `operand` is left untouched. `single` also refuses a record with
// more than one operation, even if the others are OP_NOP.
void OperandResult(EXPR_RECORD& record, OPERAND_RECORD& operand, bool single, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  // Done before LAST_OP is taken, because folding can change which operation is last.
  FOLD_PART_SELECT(record);
  const OP_RECORD& last = LAST_OP(record);
  const OPERAND_KIND k = last.operand1.kind;
  bool ok = last.op_code == OP_NOP && (k == OK_CONST || k == OK_VAR || k == OK_VAR_ADDRESS);
  if (single) ok = ok && record.op_count == 1;
  for (uint16_t i = 1; i <= record.op_count && ok && record.op_count != 1; ++i)
    ok = record.operations[i].op_code == OP_NOP;
  if (!ok) return SET_STATUS_HERE(status, kNotConstant);
  operand = last.operand1;
}

}  // namespace

void PARSE_SIMPLE_OPERAND(OPERAND_RECORD& operand, uint8_t& status) {
  Enter(true, false, false);
  EXPR_RECORD record;
  EXPR_INIT(record);
  Guarded(status, [&] { PARSE_CONDITIONAL(record, status); });
  OperandResult(record, operand, false, status);
}

// Starts at the postfix level, so in "x + 1" only x is read and the operator stays for the caller.
void PARSE_PRIMARY_OPERAND(OPERAND_RECORD& operand, uint8_t& status) {
  Enter(true, false, false);
  EXPR_RECORD record;
  EXPR_INIT(record);
  Guarded(status, [&] { PARSE_POSTFIX(record, status); });
  OperandResult(record, operand, true, status);
}

void InstallExpressionParser() {
  GeneratorHooks().type_size = [](TYPE_CODE t) { return uint16_t(TYPE_SIZE(t)); };
  DeclarationHooks().parse_constant_expression = [](uint8_t& status) { return int64_t(PARSE_CONSTANT_EXPRESSION(status)); };
  FrontEndHooks().parse_preprocessor_expression = PARSE_PREPROCESSOR_EXPRESSION;
  InitializerHooks().parse_address_constant = PARSE_ADDRESS_CONSTANT;
  InitializerHooks().parse_float_constant = PARSE_FLOAT_CONSTANT;
  // Carried values are kept out of constant and preprocessor expressions, whose result must follow
  // from the source text alone, and out of skipped operands.
  KnownValueHooks().parser_without_known_values = [] {
    const expr::ParseState& state = expr::S();
    return state.constant_only || state.preprocessor_mode || state.skipping;
  };
  // Each compile starts with no string tables: their numbers are symbol
  // entries, which the next compile in the process hands out again.
  const auto reset = FrontEndHooks().reset_compiler_settings;
  FrontEndHooks().reset_compiler_settings = [reset] {
    reset();
    RESET_EXPRESSION_PARSER();
  };
}

}  // namespace lusk
