#include "driver/kx_driver_stmt.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "backend/kx_prc.h"
#include "driver/kx_driver_asm.h"
#include "driver/kx_driver_decl.h"
#include "expr/kx_expr.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "optimize/kx_dead_locals.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

// The context every statement saves and restores.
struct Context {
  bool emit = true;
  bool after_jump = false;  // left out only for following a jump: a label brings it back
  uint16_t continue_label = 0;
  uint16_t break_label = 0;
};
Context statement_context;
bool code_emitted = false;
// The code committed last ends in a jump (goto, break, continue, return):
// what follows it is reached only through a label placed after it.
bool jumped_away = false;
bool next_after_jump = false;  // the statement COMPILE_STATEMENT compiles next

TYPE_CODE CurrentReturnType() {
  const uint16_t function = CURRENT_FUNCTION_SYMBOL();
  TYPE_CODE type = ENTRY(function).type;
  if (ENTRY(function).attributes & Attr(kAttrPtr)) type = POINTER_TO(type);
  return type;
}

bool JumpTableAllowed(TYPE_CODE selector) {
  const FUNCTION_KIND kind = CURRENT_FUNCTION_KIND();
  const bool kind_allowed = kind == FK_UNKNOWN || kind == FK_SEPARATE || kind == FK_ROOT || kind == FK_MAIN;
  return kind_allowed && IS_14BIT_OR_PIC18() && TYPE_SIZE(selector) == 1;
}

// The index the current function's next staged op takes; `second` as the
// function table gives it.
uint32_t NextStagedOpIndex(uint32_t& second) {
  uint16_t counter = 0;
  const uint32_t index = NEXT_STAGED_OP_INDEX(counter);
  second = counter;
  return index;
}

// Inserts the record's ops at `index` of the staged ops; a failure is
// reported at the current token.
void InsertOps(const EXPR_RECORD& record, uint32_t index, uint32_t line) {
  uint8_t status = STATUS_NO_ERROR;
  INSERT_OPS(record, index, line, status);
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
}

struct ContextRestore {
  const Context saved = statement_context;
  ~ContextRestore() { statement_context = saved; }
  ContextRestore() = default;
  ContextRestore(const ContextRestore&) = delete;
  ContextRestore& operator=(const ContextRestore&) = delete;
};

// Labels of the program defined where no code is emitted (with their
// symbols), and the labels code that is emitted refers to.
std::map<uint16_t, uint16_t> left_out_labels;
std::set<uint16_t> referred_labels;

// Deepest nesting of statements (blocks, if/else chains, loop bodies)
// accepted; deeper source gives "Internal compiler limit reached" instead of
// exhausting the host stack. Far more than fits the largest program memory.
constexpr int kMaxStatementDepth = 2000;
int statement_depth = 0;

struct StatementDepth {
  StatementDepth() { ++statement_depth; }
  ~StatementDepth() { --statement_depth; }
  StatementDepth(const StatementDepth&) = delete;
  StatementDepth& operator=(const StatementDepth&) = delete;
};

uint32_t LineOf(uint32_t position) {
  if (position == 0) return GET_TOKEN_SOURCE_LINE();
  if (position == kPreviousLine) return GET_PREV_TOKEN_SOURCE_LINE();
  return position;
}

OP_RECORD& Last(EXPR_RECORD& record) { return record.operations[record.op_count]; }

void Commit(EXPR_RECORD& record, uint32_t position, uint8_t& status) { COMMIT_STATEMENT(record, position, status); }

int32_t ConstantValue(EXPR_RECORD& record) { return Last(record).operand1.value; }

bool ExpectOpenParen(uint8_t& status) {
  if (TOKEN_CODE() != kOpLParen) {
    SET_STATUS_HERE(status, kExpectingOpenParen);
    return false;
  }
  return true;
}

void Nested(uint8_t& status, bool emit, uint16_t continue_label, uint16_t break_label) {
  COMPILE_STATEMENT(status, emit, continue_label, break_label);
}

// A branch never taken is left out, unless this compile keeps dead code:
// then it is jumped over, its labels there for a goto.
void CompileDecidedIf(bool taken, EXPR_RECORD& condition, uint8_t& status) {
  Commit(condition, kPreviousLine, status);
  const bool keep = !CONDITIONS_DECIDED();
  const uint16_t skip = keep ? NEW_LABEL() : 0;
  if (keep && !taken) EMIT_GOTO_AT(skip, kPreviousLine);
  Nested(status, taken || keep, 0, 0);
  if (status != STATUS_NO_ERROR || TOKEN_CODE() != kTokElse) {
    if (keep) EMIT_LABEL_AT(skip, 0);
    return;
  }
  TAKE_TOKEN();
  if (!keep) return Nested(status, !taken, 0, 0);
  const uint16_t end = NEW_LABEL();
  EMIT_GOTO_AT(end, kPreviousLine);
  EMIT_LABEL_AT(skip, 0);
  Nested(status, true, 0, 0);
  EMIT_LABEL_AT(end, 0);
}

// Compiles one arm of an `if`; whether it placed nothing but labels.
bool ArmLeavesNoCode(uint8_t& status) {
  const uint32_t first = STAGED_OP_COUNT() + 1;
  Nested(status, true, 0, 0);
  for (uint32_t i = first; i <= STAGED_OP_COUNT(); ++i)
    if (STAGED_OP(i).op_code != OP_NOP || STAGED_OP(i).label == 0) return false;
  return status == STATUS_NO_ERROR;
}

// An `if` whose arms hold no code: its test goes, and of its condition only
// what ends with the last operation that does more than compute stays (a
// call, a store, a step), when no jump leads out of that part; the labels
// placed after it (the blocks' marks) stay. `start` is the first op the
// condition committed.
void KeepOnlyEffectsOfCondition(EXPR_RECORD& condition, uint32_t start, uint8_t& status) {
  if (!statement_context.emit || start > STAGED_OP_COUNT()) return;
  const int32_t keep = LAST_OP_WITH_EFFECT(condition);
  if (keep < 0) return;
  for (int32_t i = 1; i <= keep; ++i) {
    const OP_RECORD& op = condition.operations[i];
    if (op.label != 0) return;
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_LAB) return;
  }
  const uint32_t line = STAGED_OP(start).source_reference;
  std::vector<OP_RECORD> labels = TAKE_STAGED_OPS_FROM(start);
  std::erase_if(labels, [](const OP_RECORD& op) { return op.op_code != OP_NOP || op.label == 0; });
  condition.op_count = uint16_t(keep);
  if (keep > 0) {
    // Followed twice now (whole, then cut): what it writes is not told.
    Commit(condition, line, status);
    FORGET_KNOWN_VALUES(condition);
  }
  ADD_STAGED_OPS(labels);
}

void CompileIf(uint8_t& status) {
  TAKE_TOKEN();
  if (!ExpectOpenParen(status)) return;
  EXPR_RECORD condition;
  EXPR_INIT(condition);
  {
    // The test joins the function here, ahead of any label: what is known
    // before the `if` holds for its condition.
    std::optional<KnownValuesScope> known_values;
    if (CONDITIONS_DECIDED()) known_values.emplace();
    PARSE_CONDITION(condition, false, false, status);
  }
  if (status != STATUS_NO_ERROR) return;
  if (IS_CONST_EXPR(condition)) return CompileDecidedIf(ConstantValue(condition) != 0, condition, status);
  const uint16_t false_label = uint16_t(Last(condition).operand2.value);
  const uint16_t true_label = uint16_t(Last(condition).operand3.value);
  MARK_JOIN(false_label);
  MARK_JOIN(true_label);
  const uint32_t start = STAGED_OP_COUNT() + 1;
  Commit(condition, kPreviousLine, status);
  EMIT_LABEL_AT(true_label, 0);
  bool arms_empty = ArmLeavesNoCode(status);
  uint16_t end = false_label;
  if (status == STATUS_NO_ERROR && TOKEN_CODE() == kTokElse) {
    TAKE_TOKEN();
    end = NEW_LABEL();
    MARK_JOIN(end);
    EMIT_GOTO_AT(end, kPreviousLine);
    EMIT_LABEL_AT(false_label, 0);
    arms_empty = ArmLeavesNoCode(status) && arms_empty;
  }
  EMIT_LABEL_AT(end, 0);
  if (arms_empty && status == STATUS_NO_ERROR) KeepOnlyEffectsOfCondition(condition, start, status);
}

// A loop's first test, when what the loop starts with decides it: passed,
// the loop is entered at its body and tests at its end; failed, the loop
// is left out.
std::optional<bool> FirstTest(const EXPR_RECORD& condition) {
  if (!CONDITIONS_DECIDED()) return std::nullopt;
  const KnownValuesScope known_values;
  return FIRST_TEST_OUTCOME(condition);
}

void CompileWhile(uint8_t& status) {
  TAKE_TOKEN();
  if (!ExpectOpenParen(status)) return;
  EXPR_RECORD condition;
  EXPR_INIT(condition);
  PARSE_CONDITION(condition, false, true, status);
  if (status != STATUS_NO_ERROR) return;
  if (IS_CONST_EXPR(condition)) {
    // A body never run is left out, or jumped over where dead code is kept.
    const bool loops = ConstantValue(condition) != 0, keep = !loops && !CONDITIONS_DECIDED();
    const uint16_t top = NEW_LABEL(), exit = NEW_LABEL();
    const LoopValues loop;
    if (loops) EMIT_LABEL_AT(top, 0);
    if (keep) EMIT_GOTO_AT(exit, 0);
    Nested(status, loops || keep, top, exit);
    if (loops) EMIT_GOTO_AT(top, kPreviousLine);
    if (keep) EMIT_LABEL_AT(top, 0);
    if (loops) loop.BeforeExit(exit, nullptr);
    if (loops || keep) EMIT_LABEL_AT(exit, 0);
    return;
  }
  const uint16_t top = NEW_LABEL();
  const uint16_t exit = uint16_t(Last(condition).operand2.value);
  const uint16_t true_label = uint16_t(Last(condition).operand3.value);
  const std::optional<bool> first = FirstTest(condition);
  if (first == false) return Nested(status, false, top, exit);
  const LoopValues loop;
  if (first == true) {
    EMIT_LABEL_AT(true_label, 0);
    Nested(status, true, top, exit);
    EMIT_LABEL_AT(top, 0);
    Commit(condition, kPreviousLine, status);
    loop.BeforeExit(exit, nullptr);
    EMIT_LABEL_AT(exit, 0);
    return;
  }
  EMIT_LABEL_AT(top, 0);
  Commit(condition, kPreviousLine, status);
  EMIT_LABEL_AT(true_label, 0);
  code_emitted = false;
  Nested(status, true, top, exit);
  if (code_emitted) {
    EMIT_GOTO_AT(top, kPreviousLine);
  } else {
    REPLACE_LABEL(true_label, 0xFFEE);
    REPLACE_LABEL(top, true_label);
    REPLACE_LABEL(0xFFEE, top);
  }
  loop.BeforeExit(exit, nullptr);
  EMIT_LABEL_AT(exit, 0);
}

void CompileDo(uint8_t& status) {
  TAKE_TOKEN();
  const uint16_t top = NEW_LABEL(), next = NEW_LABEL(), exit = NEW_LABEL();
  const LoopValues loop;
  EMIT_LABEL_AT(top, 0);
  Nested(status, true, next, exit);
  EMIT_LABEL_AT(next, 0);
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() != kTokWhile) return SET_STATUS_HERE(status, kExpectingWhile);
  TAKE_TOKEN();
  if (!ExpectOpenParen(status)) return;
  EXPR_RECORD condition;
  EXPR_INIT(condition);
  PARSE_CONDITION(condition, false, true, status);
  const uint32_t position = GET_TOKEN_SOURCE_LINE();
  EXPECT_SEMICOLON(status);
  if (status != STATUS_NO_ERROR) return;
  if (!IS_CONST_EXPR(condition)) {
    RELABEL(condition, uint16_t(Last(condition).operand2.value), exit);
    RELABEL(condition, uint16_t(Last(condition).operand3.value), top);
    Commit(condition, position, status);
  } else if (ConstantValue(condition) != 0) {
    EMIT_GOTO_AT(top, position);
  }
  loop.BeforeExit(exit, IS_CONST_EXPR(condition) ? nullptr : &condition);
  EMIT_LABEL_AT(exit, 0);
}

void CompileFor(uint8_t& status) {
  TAKE_TOKEN();
  if (!ExpectOpenParen(status)) return;
  const uint16_t test = NEW_LABEL(), body = NEW_LABEL(), next = NEW_LABEL(), exit = NEW_LABEL();
  TAKE_TOKEN();
  if (TOKEN_CODE() != kOpSemicolon) {
    EXPR_RECORD init;
    EXPR_INIT(init);
    PARSE_EXPRESSION_STATEMENT(init, status);
    Commit(init, 0, status);
  }
  EXPECT_SEMICOLON(status);
  if (status != STATUS_NO_ERROR) return;
  EXPR_RECORD condition;
  EXPR_INIT(condition);
  bool constant = true;
  if (TOKEN_CODE() == kOpSemicolon) {
    SET_CONST_OPERAND(condition, 3, 1, TC_BYTE);
  } else {
    PARSE_CONDITION(condition, true, false, status);
    constant = IS_CONST_EXPR(condition);
    if (status != STATUS_NO_ERROR) return;
    if (!constant) {
      RELABEL(condition, uint16_t(Last(condition).operand2.value), exit);
      RELABEL(condition, uint16_t(Last(condition).operand3.value), body);
    }
  }
  const std::optional<bool> first = constant ? std::nullopt : FirstTest(condition);
  const bool runs = first != false, tests_first = !first;
  const LoopValues loop;
  if (tests_first) {
    EMIT_LABEL_AT(test, 0);
    if (!constant)
      Commit(condition, 0, status);
    else if (ConstantValue(condition) == 0)
      EMIT_GOTO_AT(exit, 0);
  }
  // Known values end here: the increment runs after the body.
  if (runs) EMIT_LABEL_AT(body, 0);
  EXPECT_SEMICOLON(status);
  EXPR_RECORD increment;
  EXPR_INIT(increment);
  if (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRParen) PARSE_EXPRESSION_STATEMENT(increment, status);
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() != kOpRParen) return SET_STATUS_HERE(status, kExpectingCloseParen);
  TAKE_TOKEN();
  Nested(status, runs, next, exit);
  if (!runs) return;
  EMIT_LABEL_AT(next, 0);
  loop.StepStarts();
  Commit(increment, kPreviousLine, status);
  loop.StepEnds();
  if (tests_first) {
    EMIT_GOTO_AT(test, kPreviousLine);
  } else {
    EMIT_LABEL_AT(test, 0);
    Commit(condition, kPreviousLine, status);
  }
  loop.BeforeExit(exit, constant ? nullptr : &condition);
  EMIT_LABEL_AT(exit, 0);
}

void CompileGoto(uint8_t& status) {
  TAKE_TOKEN();
  if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
  uint16_t label = uint16_t(CURRENT_TOKEN_VALUE());
  TAKE_TOKEN();
  uint16_t other = 0;
  LOOKUP_OR_DEFINE_LABEL(false, label, other, status);
  if (other != 0) return SET_STATUS_HERE(status, kBadLabel);
  EMIT_GOTO_AT(label, 0);
  EXPECT_SEMICOLON(status);
}

void CompileReturn(uint8_t& status) {
  TAKE_TOKEN();
  FunctionState& f = CurrentFunction();
  EXPR_RECORD record;
  EXPR_INIT(record);
  if (TOKEN_CODE() == kOpSemicolon) {
    APPEND_BLANK_OP(record);
    if (!f.void_function) {
      POINT_ERROR_AT_SYMBOL(f.symbol);
      REPORT_DIAGNOSTIC(kMissingReturnValue, kPosSaved);
    }
  } else if (f.void_function) {
    SET_STATUS_HERE(status, kReturnValueInVoid);
  } else {
    PARSE_EXPRESSION_AS_TYPE(record, CurrentReturnType(), status);
    if (status == STATUS_NO_ERROR && record.op_count == 0) APPEND_BLANK_OP(record);
    if (status == STATUS_NO_ERROR && Last(record).op_code == OP_MOVE_PART) {
      const OPERAND_RECORD copy = Last(record).operand1;
      APPEND_BLANK_OP(record);
      Last(record).operand1 = copy;
    }
    if (status == STATUS_NO_ERROR && Last(record).op_code != OP_NOP &&
        !(Last(record).op_code == OP_MOVE && Last(record).operand1.kind == OK_W)) {
      const OPERAND_RECORD copy = Last(record).operand1;
      APPEND_BLANK_OP(record);
      Last(record).operand1 = copy;
    }
  }
  f.value_return_seen = true;
  if (status != STATUS_NO_ERROR) return;
  Last(record).op_code = OP_RETURN;
  Last(record).operand2 = OPERAND_LABEL(f.return_label);
  Commit(record, 0, status);
  EXPECT_SEMICOLON(status);
}

void CompileJump(uint16_t label, uint8_t& status) {
  TAKE_TOKEN();
  if (label != 0) EMIT_GOTO_AT(label, 0);
  EXPECT_SEMICOLON(status);
}

// The arms of a switch, shared by the dispatching and the constant form.
struct SwitchArms {
  bool constant = false;
  int32_t selector = 0;
  uint32_t selector_mask = 0xFFFFFFFF;  // the bytes a case is compared in
  EXPR_RECORD* record = nullptr;  // Switch and Case ops (dispatching form)
  const RunTimeSwitchValues* dispatch = nullptr;  // what the dispatch brings to its targets
  uint16_t break_label = 0;
  bool default_seen = false;
  uint16_t default_label = 0;
  bool arm_seen = false;
  bool last_was_break = true;
  bool emitting = false;
  bool equal_case_seen = false;
  // Constant form: dead arms kept (jumped over); where a default compiled
  // before any case equal to the selector starts; the label of the arm
  // taken when a jump to it comes before it.
  bool keep = false;
  uint32_t default_start = 0, default_line = 0;
  uint16_t entry = 0;
  std::set<int32_t> values;
  int32_t smallest = 0, largest = 0;
};

int32_t CaseValue(uint8_t& status) { return PARSE_CONSTANT_EXPRESSION(status); }

// A case equal to the selector after the default, which was compiled as
// the arm taken: the switch now jumps over the default to this case, and
// the default's own break (when it ended with one) leaves the switch.
void JumpOverDefault(SwitchArms& arms) {
  if (!arms.emitting) EMIT_GOTO_AT(arms.break_label, 0);
  arms.entry = NEW_LABEL();
  if (!statement_context.emit) return;
  EXPR_RECORD jump;
  EXPR_INIT(jump);
  EMIT_OP(jump, OP_GOTO, OPERAND_LABEL(arms.entry), OPERAND_NONE(), OPERAND_NONE());
  InsertOps(jump, arms.default_start, arms.default_line);
}

void CompileCase(SwitchArms& arms, uint8_t& status) {
  TAKE_TOKEN();
  const int32_t value = CaseValue(status);
  if (status != STATUS_NO_ERROR) return;
  if (value >= 65536) {
    SET_ERROR_DETAIL(std::to_string(value) + " is not less than 65536");
    return SET_STATUS_HERE(status, kConstantOutOfRange);
  }
  if (!arms.values.insert(value).second) return SET_STATUS_HERE(status, kDuplicateCase);
  arms.smallest = arms.values.size() == 1 ? value : std::min(arms.smallest, value);
  arms.largest = arms.values.size() == 1 ? value : std::max(arms.largest, value);
  uint16_t label = 0;
  if (arms.constant) {
    // The first case whose bytes are the selector's, as the run-time
    // comparison finds it.
    if (!arms.equal_case_seen &&
        (uint32_t(value) & arms.selector_mask) == (uint32_t(arms.selector) & arms.selector_mask)) {
      if (arms.default_start) JumpOverDefault(arms);
      arms.emitting = true;
      arms.equal_case_seen = true;
      label = arms.entry;
    }
  } else {
    EXPR_RECORD cgen;
    EXPR_INIT(cgen);
    EMIT_OP(cgen, OP_CGEN, OPERAND_W(), OPERAND_CONST(arms.last_was_break ? 5 : 1), OPERAND_CONST(0));
    Commit(cgen, 0, status);
    label = NEW_LABEL();
    if (arms.dispatch) arms.dispatch->MarkDispatchTarget(label);
    EMIT_OP(*arms.record, OP_CASE, OPERAND_CONST(value), OPERAND_LABEL(label), OPERAND_NONE());
  }
  if (TOKEN_CODE() != kOpColon) return SET_STATUS_HERE(status, kExpectingColon);
  TAKE_TOKEN();
  if (label) EMIT_LABEL_AT(label, 0);
}

void CompileDefault(SwitchArms& arms, uint8_t& status) {
  TAKE_TOKEN();
  if (arms.default_seen) return SET_STATUS_HERE(status, kDuplicateDefault);
  arms.default_seen = true;
  if (arms.constant && !arms.equal_case_seen) {
    // Taken unless a case after it equals the selector.
    uint32_t second = 0;
    if (!arms.keep) arms.default_start = NextStagedOpIndex(second);
    arms.default_line = GET_TOKEN_SOURCE_LINE();
    arms.emitting = true;
  }
  if (!arms.constant || arms.keep) arms.default_label = NEW_LABEL();
  if (arms.dispatch) arms.dispatch->MarkDispatchTarget(arms.default_label);
  if (TOKEN_CODE() != kOpColon) return SET_STATUS_HERE(status, kExpectingColon);
  TAKE_TOKEN();
  if (arms.default_label) EMIT_LABEL_AT(arms.default_label, 0);
  // The dispatch jumps to the default in whatever bank its comparisons
  // left: a case right behind is reached by falling through from here.
  arms.last_was_break = false;
}

void CompileArms(SwitchArms& arms, uint8_t& status) {
  while (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRBrace && TOKEN_CODE() != kTokEndOfFile) {
    if (TOKEN_CODE() == kTokCase) {
      arms.arm_seen = true;
      CompileCase(arms, status);
    } else if (TOKEN_CODE() == kTokDefault) {
      arms.arm_seen = true;
      CompileDefault(arms, status);
    } else if (!arms.arm_seen) {
      SET_STATUS_HERE(status, kExpectingCase);
    } else {
      const bool is_break = TOKEN_CODE() == kTokBreak;
      if (arms.constant && !arms.keep) {
        if (is_break) {
          TAKE_TOKEN();
          EXPECT_SEMICOLON(status);
          arms.emitting = false;
        } else {
          Nested(status, arms.emitting, 0, arms.break_label);
        }
      } else {
        Nested(status, true, 0, arms.break_label);
      }
      arms.last_was_break = is_break;
    }
  }
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() != kOpRBrace) return SET_STATUS_HERE(status, kExpectingCloseBrace);
  TAKE_TOKEN();
}

// Only the arms the selector takes are compiled, unless this compile keeps
// dead code: then every arm is, and the one taken is jumped to. What holds
// at every break and at the end of the last arm holds after the switch.
void CompileConstantSwitch(SwitchArms& arms, uint8_t& status) {
  if (TOKEN_CODE() != kOpLBrace) return SET_STATUS_HERE(status, kExpectingOpenBrace);
  TAKE_TOKEN();
  arms.constant = true;
  arms.keep = !CONDITIONS_DECIDED();
  if (arms.keep) {
    arms.entry = NEW_LABEL();
    EMIT_GOTO_AT(arms.entry, 0);
  } else {
    MARK_JOIN(arms.break_label);
  }
  CompileArms(arms, status);
  if (status != STATUS_NO_ERROR) return;
  if (arms.keep && !arms.equal_case_seen) {
    if (arms.default_seen) REPLACE_LABEL(arms.default_label, arms.entry);
    else EMIT_LABEL_AT(arms.entry, 0);
  }
  EMIT_LABEL_AT(arms.break_label, 0);
}

// A selector masked by a constant below 256 (`w & 3`) has its high bytes
// zero: the mask is worked out in a byte and the dispatch compares that
// byte; a case with a high byte set is never taken and leaves it.
void DispatchOnMaskedByte(EXPR_RECORD& selector, uint16_t head_index) {
  if (head_index < 2 || head_index > selector.op_count) return;
  OP_RECORD &head = selector.operations[head_index], &mask = selector.operations[head_index - 1];
  const TYPE_CODE type = head.operand2.type;
  const uint32_t size = TYPE_SIZE(type);
  if (size < 2 || size > 4 || head.label != 0 || mask.label != 0 || mask.op_code != OP_BIT_AND ||
      head.operand2.kind != OK_W || mask.operand1.kind != OK_W || mask.operand1.type != type)
    return;
  const uint64_t bytes = size >= 4 ? 0xFFFFFFFFu : (uint64_t(1) << (8 * size)) - 1;
  bool masked = false;
  for (const OPERAND_RECORD* o : {&mask.operand2, &mask.operand3}) {
    if (o->kind == OK_CONST) {
      masked = masked || (uint64_t(WIDEN_CONSTANT(*o)) & bytes) <= 0xFF;
    } else if ((o->kind != OK_VAR && o->kind != OK_DYN) || o->bit != 0 || o->type == TC_BIT) {
      return;
    }
  }
  if (!masked) return;
  for (OPERAND_RECORD* o : {&mask.operand1, &mask.operand2, &mask.operand3}) {
    if (o->kind == OK_CONST) o->value = int32_t(uint64_t(WIDEN_CONSTANT(*o)) & 0xFF);
    o->type = TC_BYTE;
  }
  head.operand2.type = TC_BYTE;
  for (uint16_t i = selector.op_count; i > head_index; --i) {
    const OP_RECORD& arm = selector.operations[i];
    if (arm.op_code == OP_CASE && (uint64_t(uint32_t(arm.operand1.value)) & bytes) > 0xFF) REMOVE_OP(selector, i);
  }
}

void CompileSwitch(uint8_t& status) {
  TAKE_TOKEN();
  if (!ExpectOpenParen(status)) return;
  EXPR_RECORD selector;
  EXPR_INIT(selector);
  SwitchArms arms;
  std::optional<KnownSelector> known;
  {
    // The selector runs where the switch stands: what is known there holds.
    std::optional<KnownValuesScope> known_values;
    if (CONDITIONS_DECIDED()) known_values.emplace();
    // Without a conversion the selector keeps its type: it is a value, not
    // a statement that might have no effect.
    PARSE_EXPRESSION_AS_TYPE(selector, TYPE_CODE(0), status);
    if (status != STATUS_NO_ERROR) return;
    if (known_values && !IS_CONST_EXPR(selector)) known = TAKE_KNOWN_SELECTOR(selector);
  }
  const uint32_t selector_line = GET_PREV_TOKEN_SOURCE_LINE();
  arms.break_label = NEW_LABEL();
  if (known) {
    arms.selector = int32_t(known->value);
    arms.selector_mask = known->size >= 4 ? 0xFFFFFFFF : (1u << (8 * known->size)) - 1;
    if (selector.op_count != 0) Commit(selector, 0, status);
    return CompileConstantSwitch(arms, status);
  }
  if (IS_CONST_EXPR(selector)) {
    arms.selector = ConstantValue(selector);
    Commit(selector, 0, status);
    return CompileConstantSwitch(arms, status);
  }
  if (selector.op_count == 0) APPEND_BLANK_OP(selector);
  uint32_t second_before = 0;
  const uint32_t index = NextStagedOpIndex(second_before);
  // The selector runs ahead of the arms, where it is inserted below.
  std::optional<RunTimeSwitchValues> dispatch;
  if (statement_context.emit) dispatch.emplace(selector, index == 1);
  const uint16_t head_index = selector.op_count;
  OP_RECORD& head = Last(selector);
  const TYPE_CODE selector_type = head.operand1.type;
  head.op_code = OP_SWITCH;
  head.operand2 = head.operand1;
  head.operand1 = OPERAND_NONE();
  if (TOKEN_CODE() != kOpLBrace) return SET_STATUS_HERE(status, kExpectingOpenBrace);
  TAKE_TOKEN();
  const uint16_t dispatch_end = NEW_LABEL();
  arms.record = &selector;
  arms.dispatch = dispatch ? &*dispatch : nullptr;
  // What holds after the last arm and at every break holds after the
  // switch; nothing jumps to the end of the dispatch.
  MARK_JOIN(dispatch_end);
  MARK_JOIN(arms.break_label);
  CompileArms(arms, status);
  if (status != STATUS_NO_ERROR) return;
  EMIT_OP(selector, OP_DEFAULT, OPERAND_NONE(), OPERAND_LABEL(arms.default_seen ? arms.default_label : arms.break_label),
          OPERAND_NONE());
  const size_t count = arms.values.size();
  const bool table = !arms.default_seen && count > 0 && arms.largest - arms.smallest + 10 < int32_t(4 * count) &&
                     arms.largest - arms.smallest < 250 && JumpTableAllowed(selector_type);
  EMIT_LABEL_AT(dispatch_end, 0);
  if (table) {
    EXPR_RECORD tail;
    EXPR_INIT(tail);
    if (!arms.last_was_break) EMIT_CGEN(tail, 1, 0);
    EMIT_CGEN(tail, 5, 0);
    APPEND_BLANK_OP(tail);
    Commit(tail, 0, status);
  } else {
    for (uint16_t i = 1; i <= selector.op_count; ++i)
      if (selector.operations[i].op_code == OP_CGEN) selector.operations[i].op_code = OP_NOP;
  }
  if (!arms.default_seen && arms.dispatch) arms.dispatch->MarkDispatchTarget(arms.break_label);
  EMIT_LABEL_AT(arms.break_label, 0);
  if (!statement_context.emit) return;
  DispatchOnMaskedByte(selector, head_index);
  uint32_t second_after = 0;
  NextStagedOpIndex(second_after);
  InsertOps(selector, index + (second_after - second_before), selector_line);
}

// The label at a brace of a block (for the listing): no jump goes there,
// so the code after it is reached only as the code before it is.
void EmitBlockMark(uint16_t label) {
  const bool jumped = jumped_away;
  MARK_JOIN(label);
  EMIT_LABEL_AT(label, 0);
  jumped_away = jumped;
}

void CompileBlock(uint8_t& status) {
  TAKE_TOKEN();
  uint16_t mark = 0;
  BLOCK_SCOPE(true, mark);
  COMPILE_DECLARATIONS(status);
  if (status == STATUS_NO_ERROR) FLUSH_PENDING_INITIALIZERS(PREV_TOKEN_POS().running_line, status);
  const uint16_t opening = NEW_LABEL();
  EmitBlockMark(opening);
  PUSH_SOURCE_MARK('{', opening);
  while (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRBrace && TOKEN_CODE() != kTokEndOfFile)
    COMPILE_NEXT_STATEMENT(status, true);
  const uint16_t closing = NEW_LABEL();
  EmitBlockMark(closing);
  PUSH_SOURCE_MARK('}', closing);
  if (status == STATUS_NO_ERROR) {
    if (TOKEN_CODE() == kOpRBrace) TAKE_TOKEN();
    else SET_STATUS_HERE(status, kExpectingCloseBrace);
  }
  BLOCK_SCOPE(false, mark);
}

void CompileExpressionOrLabel(uint8_t& status, uint16_t continue_label, uint16_t break_label) {
  const uint16_t name = TOKEN_CODE() == kTokIdentifier ? uint16_t(CURRENT_TOKEN_VALUE()) : 0;
  EXPR_RECORD record;
  EXPR_INIT(record);
  PARSE_EXPRESSION_STATEMENT(record, status);
  if (status == kLabelNotPermitted && name != 0) {
    status = STATUS_NO_ERROR;
    uint16_t label = name, other = 0;
    const uint16_t symbol = LOOKUP_OR_DEFINE_LABEL(true, label, other, status);
    PUSH_SOURCE_MARK('L', label);
    if (statement_context.after_jump) statement_context.emit = true;
    PLACE_PROGRAM_LABEL(label, symbol);
    return Nested(status, statement_context.emit, continue_label, break_label);
  }
  if (status != STATUS_NO_ERROR) return;
  Commit(record, 0, status);
  if (record.op_count > 0 &&
      (Last(record).op_code == OP_BIT_TEST || Last(record).op_code == OP_NOT_BIT_TEST)) {
    EMIT_LABEL_AT(uint16_t(Last(record).operand2.value), 0);
    EMIT_LABEL_AT(uint16_t(Last(record).operand3.value), 0);
  }
  EXPECT_SEMICOLON(status);
}

void Dispatch(uint8_t& status) {
  switch (TOKEN_CODE()) {
    case kTokGoto: return CompileGoto(status);
    case kTokReturn: return CompileReturn(status);
    case kTokBreak: return CompileJump(statement_context.break_label, status);
    case kTokContinue: return CompileJump(statement_context.continue_label, status);
    case kTokIf: return CompileIf(status);
    case kTokFor: return CompileFor(status);
    case kTokDo: return CompileDo(status);
    case kTokWhile: return CompileWhile(status);
    case kTokSwitch: return CompileSwitch(status);
    case kOpLBrace: return CompileBlock(status);
    case kOpSemicolon: return TAKE_TOKEN();
    case kTokCdebug: return COMPILE_CDEBUG();
    case kTokAsm: return ASM_BLOCK(status);
    case kTokEndOfFile: return SET_STATUS_HERE(status, kExpectingCloseBrace);
    default: return CompileExpressionOrLabel(status, statement_context.continue_label, statement_context.break_label);
  }
}

// Skips to the next "{", "}", ";" or the end of source.
void Resynchronise() {
  while (TOKEN_CODE() != kOpLBrace && TOKEN_CODE() != kOpRBrace && TOKEN_CODE() != kOpSemicolon && TOKEN_CODE() != kTokEndOfFile) TAKE_TOKEN();
}

}  // namespace

bool& CODE_EMITTED() { return code_emitted; }

void COMPILE_NEXT_STATEMENT(uint8_t& status, bool emit) {
  next_after_jump = emit && statement_context.emit && jumped_away && CONDITIONS_DECIDED();
  COMPILE_STATEMENT(status, emit && !next_after_jump, 0, 0);
}

// A statement nested too deeply is reported and skipped up to its ';' or
// the closing brace of its block, inner blocks included; a '}' that closes
// an enclosing block stays for it.
void SkipTooDeepStatement() {
  SET_ERROR_DETAIL("statements nest at most " + std::to_string(kMaxStatementDepth) + " deep");
  REPORT_DIAGNOSTIC(kLimitReached, kPosToken);
  int open = 0;
  while (TOKEN_CODE() != kTokEndOfFile) {
    const uint8_t code = TOKEN_CODE();
    if (code == kOpRBrace && open == 0) return;
    TAKE_TOKEN();
    if (code == kOpLBrace) ++open;
    else if (code == kOpRBrace) --open;
    if (open == 0 && (code == kOpRBrace || code == kOpSemicolon)) return;
  }
}

void TAKE_TOKEN() {
  uint8_t code, status;
  uint32_t value;
  ADVANCE_TOKEN(code, value, status);
}

uint8_t TOKEN_CODE() { return uint8_t(CURRENT_TOKEN() & 0x7F); }

void COMPILE_STATEMENT(uint8_t& status, bool emit, uint16_t continue_label, uint16_t break_label) {
  if (status != STATUS_NO_ERROR) return;
  AddStatement();
  // Restored also when the compile is abandoned to start again.
  const ContextRestore restore;
  statement_context.emit = restore.saved.emit && emit;
  statement_context.after_jump = std::exchange(next_after_jump, false);
  if (continue_label) statement_context.continue_label = continue_label;
  if (break_label) statement_context.break_label = break_label;
  const StatementDepth depth;
  try {
    if (statement_depth > kMaxStatementDepth) SkipTooDeepStatement();
    else Dispatch(status);
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    status = e.raise_code;
  } catch (const std::exception& e) {
    SET_ERROR_DETAIL(std::string("** ") + e.what());
    REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
    status = kInternalError;
  }
  if (status != STATUS_NO_ERROR) {
    status = REPORT_DIAGNOSTIC(status, kPosToken);
    Resynchronise();
  }
}

void PLACE_PROGRAM_LABEL(uint16_t label, uint16_t symbol) {
  NOTE_PROGRAM_LABEL();
  if (!statement_context.emit) left_out_labels.emplace(label, symbol);
  EMIT_LABEL_AT(label, 0);
}

void START_FUNCTION_LABELS() {
  left_out_labels.clear();
  referred_labels.clear();
  jumped_away = false;
}

void CHECK_JUMPS_INTO_LEFT_OUT_CODE(uint8_t& status) {
  uint16_t symbol = 0;
  for (const uint16_t label : referred_labels) {
    const auto left_out = left_out_labels.find(label);
    if (left_out != left_out_labels.end()) symbol = left_out->second;
  }
  START_FUNCTION_LABELS();
  if (symbol == 0) return;
  if (CONDITIONS_DECIDED()) throw RecompileKeepingDeadCode();
  SET_ERROR_DETAIL("> " + SYMBOL_NAME_TEXT(symbol));
  SET_STATUS_HERE(status, kUndefinedGotoLabel);
}

void COMMIT_STATEMENT(const EXPR_RECORD& record, uint32_t position, uint8_t& status) {
  if (status != STATUS_NO_ERROR || !statement_context.emit) return;
  for (uint16_t i = 1; i <= record.op_count; ++i)
    for (const OPERAND_RECORD* o : {&record.operations[i].operand1, &record.operations[i].operand2,
                                    &record.operations[i].operand3})
      if (o->kind == OK_LAB) referred_labels.insert(uint16_t(o->value));
  COMMIT_EXPR(record, LineOf(position), status);
  code_emitted = true;
  const OP_CODE last = record.op_count > 0 ? record.operations[record.op_count].op_code : OP_CODE(OP_NOP);
  jumped_away = last == OP_GOTO || last == OP_RETURN;
}

void EMIT_LABEL_AT(uint16_t label, uint32_t position) {
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_LABEL(record, label);
  uint8_t status = STATUS_NO_ERROR;
  COMMIT_STATEMENT(record, position, status);
}

void EMIT_GOTO_AT(uint16_t label, uint32_t position) {
  EXPR_RECORD record;
  EXPR_INIT(record);
  OP_RECORD& op = record.operations[NEW_OP(record)];
  op.op_code = OP_GOTO;
  op.operand1 = OPERAND_LABEL(label);
  uint8_t status = STATUS_NO_ERROR;
  COMMIT_STATEMENT(record, position, status);
}

void EXPECT_SEMICOLON(uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (TOKEN_CODE() != kOpSemicolon) return SET_STATUS_HERE(status, kExpectingSemicolon);
  TAKE_TOKEN();
}

void RELABEL(EXPR_RECORD& record, uint16_t from, uint16_t to) {
  for (uint16_t i = 1; i <= record.op_count; ++i) {
    OP_RECORD& op = record.operations[i];
    for (OPERAND_RECORD* operand : {&op.operand2, &op.operand3})
      if (operand->kind == OK_LAB && operand->value == from) operand->value = to;
  }
}

}  // namespace lusk
