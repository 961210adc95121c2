// Loops and run-time switches: what a loop leaves unchanged, the value a
// counted loop's counter leaves it with, and what holds at the cases of a
// switch.
#include "optimize/kx_const_prop.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_int.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_const_prop_state.h"

namespace lusk {
namespace carry {

OpenLoop* FindLoop(uint32_t id) {
  for (OpenLoop& loop : Known().loops)
    if (loop.id == id) return &loop;
  return nullptr;
}

// Operations that join the function: the loops around them take them in.
void AddToOpenLoops(std::span<const OP_RECORD> ops, bool out_of_order) {
  OP_RECORD marker;
  marker.label = 0xFFFF;
  for (OpenLoop& loop : Known().loops) {
    if (out_of_order) loop.ops.push_back(marker);
    loop.ops.insert(loop.ops.end(), ops.begin(), ops.end());
    if (out_of_order) loop.ops.push_back(marker);
  }
}

bool Names(const OPERAND_RECORD& o, uint16_t label) { return o.kind == OK_LAB && o.value == label; }

// The one operation of a for loop's step, when it adds one to `counter`.
bool StepsByOne(const OpenLoop& loop, int32_t counter, size_t first, size_t end) {
  int steps = 0;
  for (size_t i = first; i < end && i < loop.ops.size(); ++i) {
    const OP_RECORD& op = loop.ops[i];
    if (op.op_code == OP_NOP && op.label == 0) continue;
    const bool on_counter =
        op.label == 0 && op.operand1.kind == OK_VAR && op.operand1.value == counter && IsWholeVariable(op.operand1);
    const bool by_one =
        op.operand3.kind == OK_NONE || (IsPlainConstant(op.operand3) && WIDEN_CONSTANT(op.operand3) == 1);
    const bool increment = op.op_code == OP_INC || op.op_code == OP_INC_POST ||
                           (op.op_code == OP_ADD && op.operand2.kind == OK_VAR && op.operand2.value == counter &&
                            op.operand2.offset == 0 && op.operand2.type == op.operand1.type);
    if (!on_counter || !increment || !by_one) return false;
    ++steps;
  }
  return steps == 1;
}

// The value the counter of `for (...; c < K; c++)` or `do ... while (++c <
// K)` (also <= K, != K) leaves the loop with, when only the test leaves it
// and nothing but the step writes c: the first value the test fails on.
std::optional<std::pair<int32_t, int64_t>> CountedExit(const OpenLoop& loop, const EXPR_RECORD& test, uint16_t exit) {
  size_t first = loop.step_first, end = loop.step_end;
  uint16_t at = 1;   // where the comparison lies in the test
  int64_t bump = 0;  // what the step adds before the first test
  if (test.op_count == 3 && end <= first && loop.ops.size() >= 3 && test.operations.size() >= 4) {
    // The step is the test's own first operation, a pre-increment.
    first = loop.ops.size() - 3;
    end = first + 1;
    at = 2;
    bump = 1;
    if (test.operations[1].op_code != OP_INC || loop.ops[first].op_code != OP_INC) return std::nullopt;
  } else if (test.op_count != 2 || test.operations.size() < 3 || end <= first) {
    return std::nullopt;
  }
  const OP_RECORD &compare = test.operations[at], &branch = test.operations[at + 1];
  const OPERAND_RECORD &left = compare.operand2, &right = compare.operand3;
  if (branch.op_code != OP_BIT_TEST || !Names(branch.operand2, exit) || !IsWholeVariable(left) ||
      left.type != ENTRY(uint32_t(left.value)).type || !IsPlainInteger(left.type) || !IsPlainConstant(right) ||
      TYPE_SIZE(right.type) != TYPE_SIZE(left.type) || IS_SIGNED_TYPE(right.type) != IS_SIGNED_TYPE(left.type))
    return std::nullopt;
  const int32_t counter = left.value;
  const auto entry = loop.entry.find(counter);
  if (entry == loop.entry.end() || !StepsByOne(loop, counter, first, end)) return std::nullopt;
  // Only the test jumps to the exit, and nothing outside the step writes c.
  int exits = 0;
  for (size_t i = 0; i < loop.ops.size(); ++i) {
    const OP_RECORD& op = loop.ops[i];
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) exits += Names(*o, exit);
    if ((i < first || i >= end) && op.op_code != OP_NOP && op.operand1.kind == OK_VAR && op.operand1.value == counter)
      return std::nullopt;
  }
  if (exits != 1 || Unchanged(loop, {{counter, entry->second}}, first, end).empty()) return std::nullopt;
  const TYPE_CODE type = left.type;
  const int64_t start = VALUE_AS_TYPE(entry->second + bump, type), limit = VALUE_AS_TYPE(WIDEN_CONSTANT(right), type);
  const bool is_signed = IS_SIGNED_TYPE(type);
  if ((compare.op_code == OP_LESS && !is_signed) || (compare.op_code == OP_LESS_SIGNED && is_signed))
    return std::pair{counter, std::max(start, limit)};
  if (compare.op_code == OP_NOT_EQUAL) return std::pair{counter, limit};
  if ((compare.op_code == OP_LESS_EQUAL && !is_signed) || (compare.op_code == OP_LESS_EQUAL_SIGNED && is_signed)) {
    if (VALUE_AS_TYPE(limit + 1, type) != limit + 1) return std::nullopt;  // the test never fails
    return std::pair{counter, std::max(start, limit + 1)};
  }
  return std::nullopt;
}

uint32_t& LoopIds() {
  static uint32_t ids = 0;
  return ids;
}

}  // namespace carry

using carry::Common;
using carry::CountedExit;
using carry::FindLoop;
using carry::Known;
using carry::KnownValues;
using carry::LoopIds;
using carry::OpenLoop;
using carry::RecordOps;
using carry::ValueMap;

LoopValues::LoopValues() : id_(++LoopIds()) {
  KnownValues& known = Known();
  known.loops.push_back(OpenLoop{id_, known.values, {}, false, 0, 0});
}

LoopValues::~LoopValues() {
  std::vector<OpenLoop>& loops = Known().loops;
  loops.erase(std::remove_if(loops.begin(), loops.end(), [this](const OpenLoop& l) { return l.id == id_; }),
              loops.end());
}

void LoopValues::StepStarts() const {
  if (OpenLoop* loop = FindLoop(id_)) loop->step_first = loop->ops.size();
}

void LoopValues::StepEnds() const {
  if (OpenLoop* loop = FindLoop(id_)) loop->step_end = loop->ops.size();
}

void LoopValues::BeforeExit(uint16_t exit, const EXPR_RECORD* test) const {
  const OpenLoop* loop = FindLoop(id_);
  if (!loop || loop->entered_elsewhere) return;
  ValueMap after = Unchanged(*loop, loop->entry, 0, 0);
  if (test)
    if (const auto counted = CountedExit(*loop, *test, exit))
      after[counted->first] = int32_t(CUT_CONSTANT(counted->second, ENTRY(uint32_t(counted->first)).type));
  if (!after.empty()) Known().after_loops[exit] = after;
}

void NOTE_PROGRAM_LABEL() {
  for (OpenLoop& loop : Known().loops) loop.entered_elsewhere = true;
}

RunTimeSwitchValues::RunTimeSwitchValues(const EXPR_RECORD& selector, bool function_start) {
  if (function_start) return;
  const std::span<const OP_RECORD> ops = RecordOps(selector);
  FOLLOW_COMMITTED_OPS(std::vector<OP_RECORD>(ops.begin(), ops.end()), false);
  selector_ = &selector;
  Known().followed_selectors[selector_] = Known().values;
}

RunTimeSwitchValues::~RunTimeSwitchValues() {
  if (selector_) Known().followed_selectors.erase(selector_);
}

void RunTimeSwitchValues::MarkDispatchTarget(uint16_t label) const {
  KnownValues& known = Known();
  known.joins.insert(label);
  const auto followed = selector_ ? known.followed_selectors.find(selector_) : known.followed_selectors.end();
  const ValueMap at_dispatch = followed != known.followed_selectors.end() ? followed->second : ValueMap{};
  const auto [jumps, first] = known.at_jumps.emplace(label, at_dispatch);
  if (!first) jumps->second = Common(jumps->second, at_dispatch);
}

}  // namespace lusk
