/*
 * Gathers start-up operations and local initialisers in three lists of one static state and hands
 * them on through StartupHooks. INIT_STARTUP_LISTS must run first, since it gives two of the lists
 * their opening operation. Other code then appends to the lists, and GENERATE_CINIT commits the
 * global ones in a fixed order, which empties them. The pending list is committed separately by
 * FLUSH_PENDING_INITIALIZERS. Operations in a record are numbered from 1.
 */
#include "frontend/kx_ids_init.h"

#include <cstring>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr int32_t kBlockEnd = 112;
constexpr size_t kOpCompareOffset = 4;  // the source reference is not compared

struct StartupState {
  EXPR_RECORD global_init;
  // The number of operations at the head of global_init that TAKE_UNIT_INIT_CODE leaves out.
  uint16_t prefix_length = 1;
  EXPR_RECORD cinit;
  EXPR_RECORD pending;
  bool dynamic = false;
  uint16_t dynamic_head = 0;
};
StartupState& StartupStore() {
  static StartupState state;
  return state;
}

bool IsBlockEnd(const OP_RECORD& op) { return op.op_code == OP_CGEN && op.operand2.value == kBlockEnd; }

bool SameOp(const OP_RECORD& a, const OP_RECORD& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  return std::memcmp(x + kOpCompareOffset, y + kOpCompareOffset, sizeof(OP_RECORD) - kOpCompareOffset) == 0;
}

void Append(EXPR_RECORD& to, const OP_RECORD& op) { to.operations[NEW_OP(to)] = op; }

int64_t MoveLine(const OP_RECORD& op) { return op.op_code == OP_MOVE ? int64_t(op.operand3.value) : 0; }

// Drops the last block of the global initialisation code when an earlier
// one is the same; true when it did.
bool DropRepeatedBlock() {
  // The last block is what follows the last block end, or operation 2 onward when there is none.
  // With the prefix at 1, a block at 2 to 4, its end at 5 and the same block at 6 to 8, i is 6 and
  // length 3; j = 2 matches and op_count falls to 5, so the earlier block and its end stay.
  EXPR_RECORD& code = StartupStore().global_init;
  const uint16_t count = code.op_count;
  uint16_t i = 2;
  for (uint16_t k = count; k >= 2; --k)
    if (IsBlockEnd(code.operations[k])) {
      i = uint16_t(k + 1);
      break;
    }
  // A last block of fewer than two operations is never dropped.
  if (i <= 1 || i >= count) return false;
  const uint16_t length = uint16_t(count - i + 1);
  for (int j = 1; j <= int(i) - int(length); ++j) {
    if (!IsBlockEnd(code.operations[size_t(j + length)])) continue;
    bool same = true;
    for (uint16_t k = 0; k < length && same; ++k) same = SameOp(code.operations[size_t(j + k)], code.operations[i + k]);
    if (same) {
      code.op_count = uint16_t(i - 1);
      return true;
    }
  }
  return false;
}

void AddMove(EXPR_RECORD& record, uint16_t address, int32_t value) {
  EMIT_MOVE(record, OPERAND_ADDR(address), OPERAND_CONST(value));
}

// Every run of free RAM cleared once; the compiler's scratch bytes, which
// the clearing loop itself uses, are left out.
void ZeroRamFills(EXPR_RECORD& record) {
  RamMap used{};
  COPY_INITIAL_RAM_MAP(used);
  for (uint32_t a = SCRATCH_START(); a < uint32_t(SCRATCH_START()) + SCRATCH_SIZE() && a < kRamMapBytes; ++a)
    used[a] = 255;
  for (uint32_t a = 0; a < kRamMapBytes;) {
    if (used[a]) {
      ++a;
      continue;
    }
    uint32_t n = a;
    while (n + 1 < kRamMapBytes && !used[n + 1]) ++n;
    // Both bounds are inclusive: free bytes 16 to 95 give one fill with 16 and 95.
    EMIT_OP(record, OP_FILL, OPERAND_NONE(), OPERAND_CONST_WORD(int32_t(a)), OPERAND_CONST_WORD(int32_t(n)));
    a = n + 1;
  }
  EMIT_MACH_CODE(record, IC_CLRF, OK_ADDR, 32, 0);
}

// Builds a linked list in the free runs themselves: a run's first byte holds its size less these
// two bytes, its second the start of the next run. Runs 32 to 47 and 64 to 95 give head 32, then
// 14 and 64 at 32 and 33, then 30 and 0 at 64 and 65. A run's header is written only when the next
// start is known, so link works one run behind.
void DynamicMemoryList(EXPR_RECORD& record) {
  const RamMap& final_map = RAM_ALLOCATION().final_map;
  bool first = true;
  uint32_t previous_start = 0, previous_size = 0;
  auto link = [&](uint32_t next) {
    if (first) {
      EMIT_MOVE(record, OPERAND_VAR(StartupStore().dynamic_head, TC_BYTE), OPERAND_CONST(int32_t(next)));
      first = false;
      return;
    }
    AddMove(record, uint16_t(previous_start), int32_t(previous_size - 2));
    AddMove(record, uint16_t(previous_start + 1), int32_t(next));
  };
  for (uint32_t a = 0; a < kRamMapBytes;) {
    if (final_map[a]) {
      ++a;
      continue;
    }
    uint32_t n = a;
    while (n + 1 < kRamMapBytes && !final_map[n + 1]) ++n;
    // Only runs of at least 8 bytes join the list.
    if (n - a > 6) {
      link(a);
      previous_start = a;
      previous_size = n - a + 1;
    }
    a = n + 1;
  }
  // Ends the list: it completes the last run's header with next 0, or sets the head to 0 when no
  // run was long enough.
  link(0);
  EMIT_OP(record, OP_CGEN, OPERAND_W(), OPERAND_CONST(1), OPERAND_CONST(0));
}

}  // namespace

StartupLinks& StartupHooks() {
  static StartupLinks links;
  return links;
}

void ResetStartupLinks() { StartupHooks() = StartupLinks(); }

EXPR_RECORD& GLOBAL_INIT_CODE() { return StartupStore().global_init; }
EXPR_RECORD& CINIT_RECORD() { return StartupStore().cinit; }
EXPR_RECORD& PENDING_LOCAL_INITS() { return StartupStore().pending; }

void INIT_STARTUP_LISTS() {
  StartupState& s = StartupStore();
  EXPR_INIT_LARGE(s.global_init);
  OP_RECORD& prefix = s.global_init.operations[NEW_OP(s.global_init)];
  prefix.op_code = OP_MOVE;
  prefix.operand1 = OPERAND_ADDR(4);
  prefix.operand2 = OPERAND_CONST(0);
  s.prefix_length = 1;
  EXPR_INIT_LARGE(s.cinit);
  OP_RECORD& cinit = s.cinit.operations[NEW_OP(s.cinit)];
  cinit.op_code = OP_CINIT;
  cinit.operand1 = OPERAND_CONST(2);
  EXPR_INIT_LARGE(s.pending);
  s.dynamic = false;
  s.dynamic_head = 0;
}

// A record that is only a block end closes the block gathered so far; if that block repeats an
// earlier one, both it and this end are left out. A record of several operations gets a block end
// of its own.
void APPEND_INIT_CODE(const EXPR_RECORD& record) {
  EXPR_RECORD& code = StartupStore().global_init;
  if (record.op_count == 1 && IsBlockEnd(record.operations[1]) && DropRepeatedBlock()) return;
  for (uint16_t k = 1; k <= record.op_count; ++k) Append(code, record.operations[k]);
  if (record.op_count > 1) EMIT_CGEN(code, kBlockEnd, 1);
}

void COMMIT_IN_BLOCKS(EXPR_RECORD& list, uint32_t line, uint8_t& status) {
  while (list.op_count > 0) {
    const int64_t s = MoveLine(list.operations[1]);
    // Starting at 2 puts at least one operation in each run, so the loop always advances.
    uint16_t v = 2;
    while (v <= list.op_count) {
      const OP_RECORD& op = list.operations[v];
      if (op.op_code == OP_MOVE && (MoveLine(op) < 0 || MoveLine(op) != s)) break;
      ++v;
    }
    EXPR_RECORD run;
    EXPR_INIT_LARGE(run);
    for (uint16_t k = 1; k < v; ++k) Append(run, list.operations[k]);
    StartupHooks().commit_expr(run, s != 0 ? uint32_t(s) : line, status);
    const uint16_t rest = uint16_t(list.op_count - (v - 1));
    for (uint16_t k = 1; k <= rest; ++k) list.operations[k] = list.operations[k + v - 1];
    list.op_count = rest;
  }
}

void FLUSH_PENDING_INITIALIZERS(uint32_t line, uint8_t& status) {
  if (StartupStore().pending.op_count) COMMIT_IN_BLOCKS(StartupStore().pending, line, status);
  StartupStore().pending.op_count = 0;
}

void GENERATE_CINIT(uint32_t line) {
  StartupState& s = StartupStore();
  const uint16_t f = FIND_FUNCTION_SYMBOL_OR_RAISE(ADD_ID(kStartupRoutineName));
  StartupHooks().open_function_record(f);
  uint8_t status = STATUS_NO_ERROR;
  EXPR_RECORD head;
  EXPR_INIT_LARGE(head);
  OP_RECORD& start = head.operations[NEW_OP(head)];
  start.op_code = OP_CINIT;
  start.operand1 = OPERAND_CONST(1);
  if (ZERO_RAM_REQUESTED()) ZeroRamFills(head);
  // The RAM fills are committed first, because a fill that ran later would overwrite values
  // already stored by the free list or the initialisers.
  StartupHooks().commit_expr(head, line, status);
  if (s.dynamic) {
    EXPR_RECORD dynamic;
    EXPR_INIT_LARGE(dynamic);
    DynamicMemoryList(dynamic);
    StartupHooks().commit_expr(dynamic, line, status);
  }
  COMMIT_IN_BLOCKS(s.global_init, line, status);
  // Nothing may be added to cinit after this last operation; the commit below empties the list.
  NEW_OP(s.cinit);
  COMMIT_IN_BLOCKS(s.cinit, line, status);
  if (status == STATUS_NO_ERROR) StartupHooks().close_function_record();
  else REPORT_DIAGNOSTIC(status, kPosToken);
}

void DECLARE_DYNAMIC_HEAD() {
  const uint16_t scope = CURRENT_SCOPE();
  // The variable is made in scope 0 whatever scope is being read; its number is the symbol count
  // right after it is added.
  SET_CURRENT_SCOPE(0);
  ADD_SYMBOL(ADD_ID("__DYNAMIC_HEAD"), kKindVar, 8, 0, 0, 8, 0);
  SET_CURRENT_SCOPE(scope);
  StartupStore().dynamic_head = SYMBOL_COUNT();
  StartupStore().dynamic = true;
}

void EMIT_INIT_BYTE(uint16_t address, uint8_t byte) { AddMove(StartupStore().global_init, address, byte); }

// Copies the operations and leaves global_init as it was. The prefix length drops to 0, so a later
// call copies from operation 1.
EXPR_RECORD TAKE_UNIT_INIT_CODE() {
  StartupState& s = StartupStore();
  EXPR_RECORD out;
  EXPR_INIT_LARGE(out);
  for (uint16_t k = uint16_t(s.prefix_length + 1); k <= s.global_init.op_count; ++k) Append(out, s.global_init.operations[k]);
  s.prefix_length = 0;
  return out;
}

void APPEND_CINIT_OPS(uint16_t count, const OP_RECORD* ops) {
  for (uint16_t k = 0; k < count; ++k) Append(StartupStore().cinit, ops[k]);
}

}  // namespace lusk
