// The co-operative scheduler: #use rtos sets its time base, each #task
// marks the next function as a task, RTOS_RUN becomes the scheduler and
// the task built-ins give up the processor to it.
//
// Each task has an information variable (flags, rate in minor cycles,
// minor-cycle counter, resume address). The scheduler serves the tasks in
// their order once a minor cycle, paced by Timer0: it counts each task's
// cycles and, when the task is due and enabled, jumps to its resume
// address. A task gives up the processor by storing where it goes on and
// jumping back to its own return point in the scheduler; a task that runs
// to its end starts from its beginning the next time. Tasks run at the
// call level of RTOS_RUN, so they keep the whole hardware stack.
#include <algorithm>
#include <vector>

#include "backend/kx_prc.h"
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_rtos.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

namespace {

using code::ByteOf;
using code::Code;
using code::LowByte;
using code::Register;
using code::Status;

constexpr uint16_t kTimer0 = 1;
constexpr uint16_t kEndOfCompile = 0xEEEE, kEndOfPrototype = 0xFFFF;
constexpr int kFlagsByte = 0, kRateByte = 1, kCounterByte = 3, kResumeByte = 5, kQueueByte = 7;
// With statistics: total run time (4 bytes), minimum and maximum (2 each),
// in Timer0 ticks.
constexpr int kTotalByte = 7, kMinimumByte = 11, kMaximumByte = 13, kStatisticsBytes = 8;
constexpr int kDisabled = 7, kWaiting = 0, kAwaiting = 3;
constexpr int kVolatileRead = 4, kRtosOptimiserControl = 6;

struct RtosTask {
  RTOS_TASK_TIMING timing;
  uint16_t function = 0;  // the task function's symbol, 0 until it is compiled
  uint16_t queue = 0;     // queue size + 1, 0 for none
  uint16_t info = 0;      // the information variable
  uint16_t back = 0;      // where the task gives the processor back
};

struct RtosState {
  bool run_seen = false;
  size_t current = 0;  // task number (from 1) whose function is being compiled
  int64_t minor = 10000;
  bool minor_given = false, statistics = false;
  uint32_t hyperperiod = 0;
  uint16_t terminate = 0, current_var = 0, hns_var = 0;
  std::vector<RtosTask> tasks;
};

RtosState& Rtos() {
  static RtosState state;
  return state;
}

// Where the scheduler or a task is entered by a jump from elsewhere the
// bank in force is not known: bank 0 is selected again. A part of one
// bank has no bank to select.
void ReselectBankZero(EXPR_RECORD& r) {
  if (DEVICE_RAM_BANKS() <= 1) return;
  EMIT_CGEN(r, 5, 255);
  EMIT_CGEN(r, 1, 0);
}

[[noreturn]] void OutOfRange(const std::string& why) { throw Ecerror(kUseValueOutOfRange, why); }

void RegisterRtosBuiltins();

// ---- #use rtos and #task ----------------------------------------------------

// Reads "WORD=value, FLAG, ...)" up to the closing paren; `apply` takes
// each word with the rest of the text, from which it reads its value.
template <typename Apply>
void ReadOptions(std::string text, Apply apply) {
  bool closed = false;
  while (!text.empty() && !closed) {
    std::string word;
    char stop = 0;
    SCAN_OPTION_VALUE(text, "=,)", stop, word);
    if (stop == '=') {
      apply(word, text, true);
      if (!text.empty() && text[0] == ')') text.erase(0, 1), closed = true;
    } else {
      if (!word.empty()) apply(word, text, false);
      closed = stop == ')';
    }
  }
  if (!closed) throw Ecerror(kExpectingCloseParen, "");
  CHECK_OPTION_END(text);
}

int64_t PositiveTime(std::string& text, const std::string& word) {
  const int64_t t = PARSE_OPTION_TIME(text);
  if (t <= 0) OutOfRange(word + " must not be 0");
  return t;
}

void UseRtos(const std::string& rest) {
  if (LIBRARY_STATE().rtos_used) OutOfRange("\"Only one USE RTOS allowed\"");
  RtosState& s = Rtos();
  s = RtosState{};
  ReadOptions(rest, [&s](const std::string& word, std::string& text, bool value) {
    if (value && word == "TIMER") {
      // Timer0 is the only timer of this core.
      if (PARSE_OPTION_NUMBER(text, ",)") != 0) OutOfRange("\"TIMER\"");
    } else if (value && word == "MINOR_CYCLE") {
      s.minor = PositiveTime(text, word);
      s.minor_given = true;
    } else if (!value && word == "STATISTICS") {
      s.statistics = true;
    } else {
      OutOfRange("\"" + word + "\"");
    }
  });
  if (LIBRARY_STATE().clock_frequency == 0) throw Ecerror(kNeedsUseDelay, "");
  LIBRARY_STATE().rtos_used = true;
  s.terminate = NEW_LABEL();
  s.current_var = DECLARE_GLOBAL_VARIABLE(ADD_ID("@CURRENT_TASK"), 0, TC_BYTE);
  if (s.statistics) s.hns_var = DECLARE_GLOBAL_VARIABLE(ADD_ID("@HNS_PER_TICK"), 0, TC_WORD);
  RegisterRtosBuiltins();
}

void ApplyTaskOption(RtosTask& t, const std::string& word, std::string& text, bool value) {
  const RtosState& s = Rtos();
  if (value && word == "RATE") {
    t.timing.rate = PositiveTime(text, word);
    t.timing.rate_given = true;
    if (s.minor_given && t.timing.rate < s.minor) OutOfRange("RATE less than MINOR_CYCLE");
    if (s.minor_given && t.timing.rate % s.minor != 0) OutOfRange("RATE must be multiple of MINOR_CYCLE");
  } else if (value && word == "MAX") {
    t.timing.max = PARSE_OPTION_TIME(text);
    t.timing.max_given = true;
    if (s.minor_given && t.timing.max > s.minor) OutOfRange("MAX more than MINOR_CYCLE");
  } else if (value && word == "QUEUE") {
    const int32_t n = PARSE_OPTION_NUMBER(text, ",)");
    if (n < 0 || n + 1 >= 256) OutOfRange("Queue size is over 255");
    t.queue = uint16_t(n + 1);
  } else {
    OutOfRange("\"" + word + "\"");
  }
}

void TaskDirective(const std::string& text) {
  if (!LIBRARY_STATE().rtos_used) OutOfRange("\"#USE RTOS must appear before #TASK\"");
  RtosState& s = Rtos();
  RtosTask t;
  ReadOptions(text,
              [&t](const std::string& word, std::string& rest, bool value) { ApplyTaskOption(t, word, rest, value); });
  const size_t n = s.tasks.size() + 1;
  const uint32_t statistics = s.statistics ? kStatisticsBytes : 0, queue = t.queue != 0 ? uint32_t(t.queue) + 2 : 0;
  const std::string name =
      "@TASKINFO" + std::to_string(n) + "_2_2_" + std::to_string(statistics) + "_" + std::to_string(queue);
  t.info = DECLARE_GLOBAL_BYTE_ARRAY(name, kQueueByte + statistics + queue);
  t.back = NEW_LABEL();
  s.tasks.push_back(t);
}

// ---- the task functions ---------------------------------------------------------

size_t TaskOfFunction(uint16_t symbol) {
  const std::vector<RtosTask>& tasks = Rtos().tasks;
  for (size_t k = 0; k < tasks.size(); ++k)
    if (tasks[k].function == symbol) return k + 1;
  return 0;
}

RtosTask& Task(size_t n) { return Rtos().tasks[n - 1]; }

OPERAND_RECORD InfoByte(const RtosTask& t, int k) { return OPERAND_VAR_AT(t.info, int16_t(k), TC_BYTE); }

// Resume address of the task := label.
void StoreResume(Code& c, const RtosTask& t, uint16_t label) {
  EMIT_MACH_CODE(c.record(), IC_MOVPLW, OK_LAB, label, 0);
  c.F(IC_MOVWF, InfoByte(t, kResumeByte));
  EMIT_MACH_CODE(c.record(), IC_MOVPHW, OK_LAB, label, 0);
  c.F(IC_MOVWF, InfoByte(t, kResumeByte + 1));
}

// A jump to a label of another function, which may lie in another page.
// Never put it right behind a skip: its page selects come first.
void FarGoto(Code& c, uint16_t label) { EMIT_MACH_CODE(c.record(), IC_GOTO_LABEL_FAR, OK_LAB, label, 0); }

uint16_t EntryLabel(const RtosTask& t) { return ENTRY(t.function).location; }

// The end of a task function: the next run starts at its beginning.
void AppendTaskEnd(const RtosTask& t) {
  EXPR_RECORD r;
  EXPR_INIT(r);
  Code c(r);
  StoreResume(c, t, EntryLabel(t));
  FarGoto(c, t.back);
  uint8_t status = STATUS_NO_ERROR;
  COMMIT_EXPR(r, 0, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
}

void TrackFunction(uint16_t symbol) {
  RtosState& s = Rtos();
  if (symbol == kEndOfCompile) {
    if (LIBRARY_STATE().rtos_used && !s.run_seen) OutOfRange("\"RTOS_RUN() required\"");
    return;
  }
  if (symbol == 0 || symbol == kEndOfPrototype) {
    if (symbol == 0 && s.current != 0) AppendTaskEnd(Task(s.current));
    s.current = 0;
    return;
  }
  if (!s.tasks.empty() && s.tasks.back().function == 0) {
    if (TaskOfFunction(symbol) != 0) throw Ecerror(kDuplicateFunction, "#task has already been used on this function");
    s.current = TaskOfFunction(0);
    Task(s.current).function = symbol;
    return;
  }
  s.current = TaskOfFunction(symbol);
}

size_t CurrentTask() {
  if (Rtos().current == 0) throw Ecerror(kRtosCallOutsideTask, "");
  return Rtos().current;
}

// The task a function name argument names (its entry label).
RtosTask& NamedTask(const OPERAND_RECORD& a) {
  for (size_t k = 1; a.kind == OK_LAB && k <= Rtos().tasks.size(); ++k)
    if (Task(k).function != 0 && EntryLabel(Task(k)) == a.value) return Task(k);
  throw Ecerror(kExpectingFunctionName, "");
}

// ---- RTOS_RUN: the scheduler ------------------------------------------------

// Bytes of a task's queue: count, read position, then the buffer of
// (queue size + 1) bytes.
OPERAND_RECORD QueueByte(const RtosTask& t, int k) {
  return InfoByte(t, kQueueByte + (Rtos().statistics ? kStatisticsBytes : 0) + k);
}

void InitialiseTask(Code& c, const RtosTask& t, int64_t m) {
  const uint32_t every = uint32_t(t.timing.rate / m);
  // The counter reaches the rate in the task's first cycle.
  const uint32_t start = (every - 1 - t.timing.first_cycle) % every;
  c.F(IC_CLRF, InfoByte(t, kFlagsByte));
  c.Move(OPERAND_VAR_AT(t.info, kRateByte, TC_WORD), OPERAND_CONST_TYPED(int32_t(every), TC_WORD));
  c.Move(OPERAND_VAR_AT(t.info, kCounterByte, TC_WORD), OPERAND_CONST_TYPED(int32_t(start), TC_WORD));
  if (t.queue != 0) {
    c.F(IC_CLRF, QueueByte(t, 0));
    c.F(IC_CLRF, QueueByte(t, 1));
  }
  if (Rtos().statistics) {
    for (int k = kTotalByte; k < kTotalByte + 4; ++k) c.F(IC_CLRF, InfoByte(t, k));
    c.Move(OPERAND_VAR_AT(t.info, kMinimumByte, TC_WORD), OPERAND_CONST_TYPED(0xFFFF, TC_WORD));
    c.Move(OPERAND_VAR_AT(t.info, kMaximumByte, TC_WORD), OPERAND_CONST_TYPED(0, TC_WORD));
  }
  StoreResume(c, t, EntryLabel(t));
}

// With statistics, after a run: its Timer0 ticks since `start` join the
// total and replace the minimum or the maximum they pass.
void MeasureRun(Code& c, const RtosTask& t, const OPERAND_RECORD& start) {
  const uint16_t added = NEW_LABEL(), new_minimum = NEW_LABEL(), minimum_kept = NEW_LABEL(), maximum_kept = NEW_LABEL();
  const OPERAND_RECORD elapsed = start;
  EMIT_CGEN(c.record(), kVolatileRead, 1);
  c.F(IC_MOVF_W, start);
  c.F(IC_SUBWF_W, Register(kTimer0));
  EMIT_CGEN(c.record(), kVolatileRead, 0);
  c.F(IC_MOVWF, elapsed);
  c.F(IC_ADDWF_F, InfoByte(t, kTotalByte));
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.Goto(added);
  for (int k = 1; k < 4; ++k) {
    if (k > 1) c.Bit(IC_BTFSC, Status(), code::kZero);
    c.F(IC_INCF_F, InfoByte(t, kTotalByte + k));
  }
  c.Label(added);
  // elapsed < minimum: the minimum's high byte is set or its low byte greater.
  c.F(IC_MOVF_F, InfoByte(t, kMinimumByte + 1));
  c.Bit(IC_BTFSS, Status(), code::kZero);
  c.Goto(new_minimum);
  c.F(IC_MOVF_W, InfoByte(t, kMinimumByte));
  c.F(IC_SUBWF_W, elapsed);
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Goto(minimum_kept);
  c.Label(new_minimum);
  c.F(IC_MOVF_W, elapsed);
  c.F(IC_MOVWF, InfoByte(t, kMinimumByte));
  c.F(IC_CLRF, InfoByte(t, kMinimumByte + 1));
  c.Label(minimum_kept);
  // elapsed > maximum: the maximum's high byte is clear and its low byte less.
  c.F(IC_MOVF_F, InfoByte(t, kMaximumByte + 1));
  c.Bit(IC_BTFSS, Status(), code::kZero);
  c.Goto(maximum_kept);
  c.F(IC_MOVF_W, elapsed);
  c.F(IC_SUBWF_W, InfoByte(t, kMaximumByte));
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Goto(maximum_kept);
  c.F(IC_MOVF_W, elapsed);
  c.F(IC_MOVWF, InfoByte(t, kMaximumByte));
  c.Label(maximum_kept);
}

// Counts the task's cycle; when it is due and enabled, jumps to its
// resume address. Its return point follows (with statistics, the
// measurement of the run).
void ServeTask(Code& c, const RtosTask& t, size_t k, size_t count, const OPERAND_RECORD& start) {
  EXPR_RECORD& r = c.record();
  const bool statistics = Rtos().statistics;
  const uint16_t next = statistics ? NEW_LABEL() : t.back;
  c.Literal(IC_MOVLW, int(k));
  c.F(IC_MOVWF, OPERAND_VAR(Rtos().current_var, TC_BYTE));
  c.F(IC_INCF_F, InfoByte(t, kCounterByte));
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.F(IC_INCF_F, InfoByte(t, kCounterByte + 1));
  for (int b = 0; b < 2; ++b) {
    c.F(IC_MOVF_W, InfoByte(t, kCounterByte + b));
    c.F(IC_XORWF_W, InfoByte(t, kRateByte + b));
    c.Bit(IC_BTFSS, Status(), code::kZero);
    c.Goto(next);
  }
  c.F(IC_CLRF, InfoByte(t, kCounterByte));
  c.F(IC_CLRF, InfoByte(t, kCounterByte + 1));
  c.Bit(IC_BTFSC, InfoByte(t, kFlagsByte), kDisabled);
  c.Goto(next);
  if (statistics) {
    EMIT_CGEN(r, kVolatileRead, 1);
    c.F(IC_MOVF_W, Register(kTimer0));
    EMIT_CGEN(r, kVolatileRead, 0);
    c.F(IC_MOVWF, start);
  }
  EMIT_CGEN(r, 1, 0);
  EMIT_OP(r, OP_DISP, OPERAND_VAR_AT(t.info, kResumeByte, TC_WORD), OPERAND_CONST(int32_t(count)),
          OPERAND_LABEL(t.back));
  c.Label(t.back);
  ReselectBankZero(r);
  if (!statistics) return;
  MeasureRun(c, t, start);
  c.Label(next);
}

void GenRtosRun(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  RtosState& s = Rtos();
  if (s.run_seen) OutOfRange("\"Only one RTOS_RUN allowed\"");
  s.run_seen = true;
  for (const RtosTask& t : s.tasks)
    if (t.function == 0) throw Ecerror(kExpectingFunctionName, "#task without a function");
  std::vector<RTOS_TASK_TIMING> timings;
  for (const RtosTask& t : s.tasks) timings.push_back(t.timing);
  if (!s.minor_given) s.minor = COMPUTE_MINOR_CYCLE(timings);
  s.hyperperiod = BUILD_TASK_SCHEDULE(timings, s.minor);
  for (size_t k = 0; k < timings.size(); ++k) s.tasks[k].timing = timings[k];
  const RTOS_TIMER_PLAN plan = RTOS_TIMER_SETUP(s.minor, LIBRARY_STATE().clock_frequency);

  Code c(r);
  EMIT_CGEN(r, kRtosOptimiserControl, 1);
  for (const RtosTask& t : s.tasks) InitialiseTask(c, t, s.minor);
  if (s.statistics) c.Move(OPERAND_VAR(s.hns_var, TC_WORD), OPERAND_CONST_TYPED(plan.hns_per_tick, TC_WORD));
  // Timer0 counts instruction cycles through the prescaler; pin wake-up
  // and pull-ups stay off, as after a reset.
  c.Literal(IC_MOVLW, 0xC0 | (plan.prescaler_code == 8 ? 0x08 : plan.prescaler_code));
  EMIT_MACH_CODE(r, IC_OPTION, OK_NONE, 0, 0);
  const uint16_t cycle = NEW_LABEL(), wait = NEW_LABEL();
  c.Label(cycle);
  c.F(IC_CLRF, Register(kTimer0));
  const OPERAND_RECORD start = s.statistics ? c.Temporary(TC_BYTE) : OPERAND_NONE();
  for (size_t k = 0; k < s.tasks.size(); ++k) ServeTask(c, s.tasks[k], k, s.tasks.size(), start);
  // The rest of the minor cycle.
  c.Label(wait);
  EMIT_CGEN(r, kVolatileRead, 1);
  c.Literal(IC_MOVLW, plan.ticks);
  c.F(IC_SUBWF_W, Register(kTimer0));
  EMIT_CGEN(r, kVolatileRead, 0);
  c.Bit(IC_BTFSS, Status(), code::kCarry);
  c.Goto(wait);
  c.Goto(cycle);
  c.Label(s.terminate);
  ReselectBankZero(r);
  c.Literal(IC_MOVLW, 255);
  c.F(IC_MOVWF, OPERAND_VAR(s.current_var, TC_BYTE));
  EMIT_CGEN(r, kRtosOptimiserControl, 0);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// ---- the task built-ins ----------------------------------------------------

// Gives up the processor when W is 0 (Z set), to go on at `resume`; goes
// on here otherwise.
void GiveUpUnlessNonZero(Code& c, const RtosTask& t) {
  const uint16_t go_on = NEW_LABEL();
  c.Bit(IC_BTFSS, Status(), code::kZero);
  c.Goto(go_on);
  FarGoto(c, t.back);
  c.Label(go_on);
}

void GenRtosYield(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  const RtosTask& t = Task(CurrentTask());
  Code c(r);
  const uint16_t resume = NEW_LABEL();
  StoreResume(c, t, resume);
  FarGoto(c, t.back);
  c.Label(resume);
  ReselectBankZero(r);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenRtosTerminate(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  Code c(r);
  FarGoto(c, Rtos().terminate);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenRtosEnable(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  if (count != 1) throw Ecerror(kExpectingCloseParen, "");
  const RtosTask& t = NamedTask(a[0]);
  Code c(r);
  c.Bit(variant == 0 ? IC_BCF : IC_BSF, InfoByte(t, kFlagsByte), kDisabled);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

const OPERAND_RECORD& Semaphore(const OPERAND_RECORD& a) {
  if (a.kind != OK_VAR && a.kind != OK_ADDR) throw Ecerror(kExpectingLvalue, "");
  return a;
}

void GenRtosSignal(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  EMIT_OP(r, OP_INC, Semaphore(a[0]), OPERAND_NONE(), OPERAND_CONST(1));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// RTOS_WAIT (s): waits, giving up the processor, while s is not positive,
// then takes one from it.
void GenRtosWait(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  const RtosTask& t = Task(CurrentTask());
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD& s = Semaphore(a[0]);
  const int size = int(std::max<uint32_t>(1, TYPE_SIZE(s.type)));
  Code c(r);
  const uint16_t resume = NEW_LABEL();
  StoreResume(c, t, resume);
  c.Label(resume);
  ReselectBankZero(r);
  c.Bit(IC_BSF, InfoByte(t, kFlagsByte), kWaiting);
  c.F(IC_MOVF_W, ByteOf(s, 0));
  for (int k = 1; k < size; ++k) c.F(IC_IORWF_W, ByteOf(s, k));
  GiveUpUnlessNonZero(c, t);
  if (IS_SIGNED_TYPE(s.type)) {
    const uint16_t positive = NEW_LABEL();
    c.Bit(IC_BTFSS, ByteOf(s, size - 1), 7);
    c.Goto(positive);
    FarGoto(c, t.back);
    c.Label(positive);
  }
  EMIT_OP(r, OP_DEC, s, OPERAND_NONE(), OPERAND_CONST(1));
  c.Bit(IC_BCF, InfoByte(t, kFlagsByte), kWaiting);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// RTOS_AWAIT (e): the statement from its start, the evaluation of e
// included, is where the task goes on until e is true.
void GenRtosAwait(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  const RtosTask& t = Task(CurrentTask());
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD condition = LowByte(a[0]);
  EXPR_RECORD prefix;
  EXPR_INIT(prefix);
  Code p(prefix);
  const uint16_t resume = NEW_LABEL();
  StoreResume(p, t, resume);
  p.Label(resume);
  ReselectBankZero(prefix);
  // Jumps to the statement's label go through the store too.
  if (r.op_count >= 1) std::swap(prefix.operations[1].label, r.operations[1].label);
  r.operations.insert(r.operations.begin() + 1, prefix.operations.begin() + 1,
                      prefix.operations.begin() + 1 + prefix.op_count);
  r.op_count = uint16_t(r.op_count + prefix.op_count);
  Code c(r);
  c.Bit(IC_BSF, InfoByte(t, kFlagsByte), kAwaiting);
  c.Move(OPERAND_W(), condition);
  c.Literal(IC_IORLW, 0);
  GiveUpUnlessNonZero(c, t);
  c.Bit(IC_BCF, InfoByte(t, kFlagsByte), kAwaiting);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

const RtosTask& TaskWithQueue(const RtosTask& t) {
  if (t.queue == 0) OutOfRange("Message Queue not defined for this task");
  return t;
}

// FSR := the address of the queue's buffer byte at position W (kept in
// `position`).
void PointAtBuffer(Code& c, const RtosTask& t, const OPERAND_RECORD& position) {
  c.F(IC_MOVWF, position);
  OPERAND_RECORD buffer = QueueByte(t, 2);
  buffer.kind = OK_VAR_ADDRESS;
  c.Move(OPERAND_W(), buffer);
  c.F(IC_ADDWF_W, position);
  c.F(IC_MOVWF, code::Fsr());
}

// The value of a queue call: W := 1 or 0 (`ok` and `failed` the two paths).
void EndWithFlag(Code& c, uint16_t failed, int ok_value, const OPERAND_RECORD* ok_register) {
  const uint16_t done = NEW_LABEL();
  if (ok_register) c.F(IC_MOVF_W, *ok_register);
  else c.Literal(IC_MOVLW, ok_value);
  c.Goto(done);
  c.Label(failed);
  c.Literal(IC_MOVLW, 0);
  c.Label(done);
  EMIT_RESULT_IN_W(c.record(), TC_BYTE);
}

// RTOS_MSG_SEND (task, byte): the byte joins the task's queue behind the
// waiting ones; 1, or 0 when the queue is full (the byte is dropped).
void GenRtosMsgSend(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count != 2) throw Ecerror(kBadBuiltinParameters, "");
  const RtosTask& t = TaskWithQueue(NamedTask(a[0]));
  Code c(r);
  const OPERAND_RECORD value = c.Temporary(TC_BYTE), room = c.Temporary(TC_BYTE);
  c.Move(value, LowByte(a[1]));
  const uint16_t full = NEW_LABEL(), wrapped = NEW_LABEL();
  c.Literal(IC_MOVLW, t.queue);
  c.F(IC_SUBWF_W, QueueByte(t, 0));
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Goto(full);
  // The write position: read position + count, less the size when that
  // reaches past the buffer (room = size - read position).
  c.Literal(IC_MOVLW, t.queue);
  c.F(IC_MOVWF, room);
  c.F(IC_MOVF_W, QueueByte(t, 1));
  c.F(IC_SUBWF_F, room);
  c.F(IC_MOVF_W, room);
  c.F(IC_SUBWF_W, QueueByte(t, 0));
  c.Bit(IC_BTFSC, Status(), code::kCarry);
  c.Goto(wrapped);
  c.F(IC_MOVF_W, QueueByte(t, 1));
  c.F(IC_ADDWF_W, QueueByte(t, 0));
  c.Label(wrapped);
  PointAtBuffer(c, t, room);
  c.F(IC_MOVF_W, value);
  c.F(IC_MOVWF, code::Indf());
  c.F(IC_INCF_F, QueueByte(t, 0));
  EndWithFlag(c, full, 1, nullptr);
}

// RTOS_MSG_READ: the oldest byte of the current task's queue, taken out
// of it; 0 when the queue is empty.
void GenRtosMsgRead(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  const RtosTask& t = TaskWithQueue(Task(CurrentTask()));
  Code c(r);
  const OPERAND_RECORD value = c.Temporary(TC_BYTE);
  const uint16_t empty = NEW_LABEL();
  c.F(IC_MOVF_F, QueueByte(t, 0));
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.Goto(empty);
  c.F(IC_MOVF_W, QueueByte(t, 1));
  PointAtBuffer(c, t, value);
  c.F(IC_MOVF_W, code::Indf());
  c.F(IC_MOVWF, value);
  c.F(IC_INCF_F, QueueByte(t, 1));
  c.Literal(IC_MOVLW, t.queue);
  c.F(IC_XORWF_W, QueueByte(t, 1));
  c.Bit(IC_BTFSC, Status(), code::kZero);
  c.F(IC_CLRF, QueueByte(t, 1));
  c.F(IC_DECF_F, QueueByte(t, 0));
  EndWithFlag(c, empty, 0, &value);
}

void GenRtosMsgPoll(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  const RtosTask& t = TaskWithQueue(Task(CurrentTask()));
  Code c(r);
  c.F(IC_MOVF_W, QueueByte(t, 0));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// RTOS_STATS (task, destination): the task's total, minimum and maximum
// run time in Timer0 ticks (8 bytes), then the 100 ns units of a tick (2).
void GenRtosStats(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count != 2) throw Ecerror(kBadBuiltinParameters, "");
  const RtosTask& t = NamedTask(a[0]);
  if (a[1].kind != OK_VAR && a[1].kind != OK_VAR_ADDRESS) throw Ecerror(kExpectingLvalue, "");
  Code c(r);
  const auto destination = [&a](int k) { return OPERAND_VAR_AT(a[1].value, int16_t(a[1].offset + k), TC_BYTE); };
  for (int k = 0; k < kStatisticsBytes; ++k) c.Move(destination(k), InfoByte(t, kTotalByte + k));
  for (int k = 0; k < 2; ++k)
    c.Move(destination(kStatisticsBytes + k), OPERAND_VAR_AT(Rtos().hns_var, int16_t(k), TC_BYTE));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void RegisterRtosBuiltins() {
  REGISTER_BUILTIN_EX(GenRtosRun, "RTOS_RUN", 0, 0, "");
  REGISTER_BUILTIN_EX(GenRtosYield, "RTOS_YIELD", 0, 0, "");
  REGISTER_BUILTIN_EX(GenRtosEnable, "RTOS_ENABLE", 254, 0, "");
  REGISTER_BUILTIN_EX(GenRtosEnable, "RTOS_DISABLE", 254, 1, "");
  REGISTER_BUILTIN_EX(GenRtosTerminate, "RTOS_TERMINATE", 0, 0, "");
  REGISTER_BUILTIN_EX(GenRtosWait, "RTOS_WAIT", 1, 0, "");
  REGISTER_BUILTIN_EX(GenRtosSignal, "RTOS_SIGNAL", 1, 0, "");
  REGISTER_BUILTIN_EX(GenRtosMsgSend, "RTOS_MSG_SEND", 254, 0, "");
  REGISTER_BUILTIN_EX(GenRtosMsgRead, "RTOS_MSG_READ", 0, 0, "");
  REGISTER_BUILTIN_EX(GenRtosMsgPoll, "RTOS_MSG_POLL", 0, 0, "");
  REGISTER_BUILTIN_EX(GenRtosAwait, "RTOS_AWAIT", 1, 0, "");
  if (Rtos().statistics) REGISTER_BUILTIN_EX(GenRtosStats, "RTOS_STATS", 254, 0, "");
}

}  // namespace

void RTOS_TRACK_FUNCTION(uint16_t function_symbol) { TrackFunction(function_symbol); }

void InstallRtosBuiltins() {
  SET_USE_HANDLER("RTOS", [](const std::string&, const std::string& rest, uint32_t) { UseRtos(rest); });
  RTOS_LINKS& links = RTOS_HOOKS();
  links.task_directive = TaskDirective;
  links.task_index = [](uint16_t symbol) { return symbol == 0 ? 0 : int(TaskOfFunction(symbol)); };
  links.task_function = [](int n) {
    return n >= 1 && size_t(n) <= Rtos().tasks.size() ? Rtos().tasks[size_t(n) - 1].function : uint16_t(0);
  };
  links.write_schedule = [](std::ostream& out) {
    const RtosState& s = Rtos();
    if (!LIBRARY_STATE().rtos_used || !s.run_seen) return;
    std::vector<RTOS_TASK_TIMING> timings;
    std::vector<std::string> names;
    for (const RtosTask& t : s.tasks) timings.push_back(t.timing), names.push_back(SYMBOL_NAME_TEXT(t.function));
    WRITE_SCHEDULE_BLOCK(out, timings, names, s.minor, s.hyperperiod);
  };
  links.reset = [] { Rtos() = RtosState{}; };
  ADD_LIBRARY_RESET([] { Rtos() = RtosState{}; });
}

}  // namespace lusk
