/*
 * Builds the call graph from the program's operations, gives each function a RAM level above its
 * callers, decides which functions are inlined, and finally places the variables. WALK_CALL_TREE
 * comes first: Visit and WalkOps recurse into each other from main and then from the other roots,
 * recording edges, call counts and levels in the function records and the shared Tree.
 * CLASSIFY_FUNCTIONS ends that walk by reading the counts and edges. ASSIGN_LOCAL_RAM relies on
 * the finished levels, since it places functions from the lowest level up and may push later ones
 * higher.
 */
#include "backend/kx_prc_tree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_ram_moves.h"
#include "base/kx_base_state.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

constexpr size_t kEdgeGrowth = 2000;
constexpr uint16_t kScopeMask = 0x3FFF;

// A function whose parameters a caller wrote before calling the routine:
// the routine's locals must not share the parameters' bytes.
struct HeldParameters {
  uint16_t function = 0;
  uint16_t routine = 0;
};

// Edge numbers start at 1, so that 0 can mean the end of a function's edge list; slot 0 stays
// unused. highest_level is the first level above everything walked so far, and current_locals is
// 0xFFFF while no function's locals are being placed.
struct CallTree {
  std::vector<CTREE_EDGE> edges = std::vector<CTREE_EDGE>(kEdgeGrowth + 1);
  uint16_t edge_count = 0;
  uint16_t highest_level = 0;
  uint16_t current_locals = 0xFFFF;
  std::vector<HeldParameters> held;
};

CallTree& Tree() {
  static CallTree tree;
  return tree;
}

void RaiseHighest(uint32_t top) {
  if (top > Tree().highest_level) Tree().highest_level = uint16_t(std::min<uint32_t>(top, UINT16_MAX));
}

// Context 2 is interrupt code and any other value counts as main code. Visit compares completed
// with started walks to detect recursion, so the two counters of a context have to move together.
uint16_t& CompletedWalks(FUNCTION_RECORD& f, uint8_t context) {
  return context == 2 ? f.calls_interrupt : f.calls_main;
}
uint16_t& StartedWalks(FUNCTION_RECORD& f, uint8_t context) { return context == 2 ? f.walks_interrupt : f.walks_main; }

uint32_t CallCount(const FUNCTION_RECORD& f) { return uint32_t(f.calls_main) + f.calls_interrupt; }

bool IsTableKind(FUNCTION_KIND kind) { return kind == FK_CONST || kind == FK_CONST_BT; }

void Visit(uint16_t symbol, uint16_t level, uint8_t context, const OP_RECORD* call, uint16_t inherited_space);

// The first byte a callee may use: a caller at level 10 with 3 bytes of locals, 1 of parameters
// and 2 temporaries live across the call puts the callee at 16. Temporaries that are not live
// across the call may be overlapped, so dyn is left out.
uint16_t CalleeLevel(const FUNCTION_RECORD& f, uint16_t level, uint16_t extra) {
  return uint16_t(level + extra + f.local + f.params);
}

void VisitPointerTargets(uint16_t index, OP_RECORD& op, uint16_t level, uint8_t context) {
  const uint16_t dispatcher = FIND_FUNCTION_RECORD(uint16_t(op.operand3.offset));
  if (dispatcher != 0) {
    FUNCTION(dispatcher).kind = FK_ROOT;
    FUNCTION(dispatcher).shared = 1;
  }
  const uint16_t extra = uint16_t(op.operand2.value);
  uint16_t target = 0;
  bool any = false;
  // Any function of the matching type could be the one called, so each is walked and given an edge
  // as if called directly from here. It is made separate because a pointer needs an address to
  // jump to, which an inlined body lacks.
  while (NEXT_POINTER_TARGET(target, TYPE_CODE(op.operand3.value))) {
    any = true;
    const uint16_t callee = FIND_FUNCTION_RECORD(target);
    if (callee != 0) {
      FUNCTION(callee).kind = FK_SEPARATE;
      FUNCTION(callee).shared = 1;
    }
    const FUNCTION_RECORD& f = FUNCTION(index);
    Visit(target, CalleeLevel(f, level, extra), context, &op, f.auto_ram);
    ADD_CALL_EDGE(index, callee, extra);
  }
  if (!any)
    throw Ecerror(kNoFunctionPointerAssignment,
                  std::to_string(op.operand3.value) + " SCR=" + std::to_string(op.source_reference));
}

void VisitDirectCall(uint16_t index, OP_RECORD& op, uint16_t level, uint8_t context) {
  uint16_t symbol = uint16_t(op.operand3.value);
  const uint16_t target = FIND_FUNCTION_RECORD(symbol);
  // A call to a duplicate table is rewritten in the operation itself, so later stages see the kept
  // table too. The duplicate gets neither a visit nor an edge from this call.
  if (target != 0 && IsTableKind(FUNCTION(target).kind) && FUNCTION(target).identical_table != 0) {
    symbol = FUNCTION(target).identical_table;
    op.operand1.value = SYMBOL_NAME_ID(symbol);
    op.operand3.value = symbol;
  }
  const uint16_t extra = uint16_t(op.operand2.value);
  const FUNCTION_RECORD& f = FUNCTION(index);
  Visit(symbol, CalleeLevel(f, level, extra), context, &op, f.auto_ram);
  ADD_CALL_EDGE(index, FIND_FUNCTION_RECORD(symbol), extra);
}

void MarkRtosTasks(const OP_RECORD& op) {
  for (int32_t task = 1; task <= op.operand2.value && task <= 255; ++task) {
    const uint16_t index = FIND_FUNCTION_RECORD(Builtins().RTOS_TASK_FUNCTION(task));
    if (index != 0) FUNCTION(index).rtos_task = 1;
  }
}

// The function record of the function whose parameter the operand names,
// when that is not the function `own`; 0 otherwise.
uint16_t OtherFunctionsParameter(const OPERAND_RECORD& o, uint16_t own) {
  if (o.kind != OK_VAR || o.value < kFirstEntry || o.value > int32_t(SYMBOL_COUNT())) return 0;
  const uint16_t symbol = RESOLVE_ALIAS(uint16_t(o.value));
  if (ENTRY(symbol).kind != kKindPara) return 0;
  const uint16_t owner = ENTRY(symbol).scope & kScopeMask;
  return owner == own ? 0 : FIND_FUNCTION_RECORD(owner);
}

// Follows which functions' parameters the caller's operations have written
// ahead of their calls (the arguments worked out straight into them), and
// notes each routine called meanwhile.
class ParameterWrites {
 public:
  explicit ParameterWrites(uint16_t caller) : caller_(FUNCTION(caller).symbol) {}

  void Follow(const OP_RECORD& op) {
    if (op.op_code == OP_END_FUNC) in_arguments_ = false;
    if (in_arguments_ || op.op_code == OP_END_FUNC) return;
    if (op.op_code == OP_FUNCTION) {
      in_arguments_ = true;
      if (op.operand3.bit == 1) return;
      const uint16_t callee = FIND_FUNCTION_RECORD(uint16_t(op.operand3.value));
      // The callee's own parameters are consumed by this call, but those of the other functions in
      // the list still wait for theirs. If A's first argument is written and a multiply routine M
      // then runs to work out the second, the pair {A, M} is kept; the later call of A removes A
      // from the list.
      std::erase(written_, callee);
      for (uint16_t function : written_) Tree().held.push_back({function, callee});
      return;
    }
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      const uint16_t function = OtherFunctionsParameter(*o, caller_);
      if (function != 0 && std::find(written_.begin(), written_.end(), function) == written_.end())
        written_.push_back(function);
    }
  }

 private:
  uint16_t caller_;
  bool in_arguments_ = false;  // between a call and the end of its argument list
  std::vector<uint16_t> written_;
};

void WalkOps(uint16_t index, uint16_t level, uint8_t context) {
  const uint32_t first = FUNCTION(index).pr;
  const uint32_t count = FUNCTION(index).prn;
  ParameterWrites writes(index);
  for (uint32_t i = first; i < first + count; ++i) {
    OP_RECORD& op = PROGRAM_OP(i);
    // The tracker belongs to this one walk, so the nested walks started below keep their own lists
    // of written parameters.
    writes.Follow(op);
    if (op.op_code == OP_DISP) {
      MarkRtosTasks(op);
    } else if (op.op_code == OP_FUNCTION && op.operand3.bit == 1) {
      VisitPointerTargets(index, op, level, context);
    } else if (op.op_code == OP_FUNCTION) {
      VisitDirectCall(index, op, level, context);
    }
  }
}

// Each routine called while a function's parameters hold arguments lies
// above that function's parameters and locals, as if the function called
// it; raised until every such pair holds (the routines called there are
// the library's multiply and divide, which call no function back).
void PlaceRoutinesAboveHeldParameters() {
  // Raising one routine can break another pair, hence the repeated rounds. With n pairs a chain
  // settles within n rounds plus one that finds nothing to raise; going beyond that means the
  // pairs form a cycle, which no set of levels could satisfy. For example, a function at level 10
  // with 2 bytes of locals and 3 of parameters lifts its routine from 12 to 15.
  for (size_t round = 0, raised = 1; raised != 0; ++round) {
    if (round > Tree().held.size()) throw Ecerror(kInternalError, "held parameters");
    raised = 0;
    for (const HeldParameters& pair : Tree().held) {
      const FUNCTION_RECORD& f = FUNCTION(pair.function);
      const uint16_t level = CalleeLevel(f, f.mem_at, 0);
      if (pair.routine == 0 || FUNCTION(pair.routine).mem_at >= level) continue;
      RAISE_LOCAL_LEVEL(pair.routine, level, 0);
      ++raised;
    }
  }
}

void Visit(uint16_t symbol, uint16_t level, uint8_t context, const OP_RECORD* call, uint16_t inherited_space) {
  const uint16_t index = FIND_FUNCTION_RECORD(symbol);
  if (index == 0) {
    const std::string name = SYMBOL_NAME_TEXT(symbol);
    if (name == kStartupRoutineName) return;
    throw Ecerror(kFunctionNotDefined,
                  "... " + name + " " + " SCR=" + std::to_string(call ? call->source_reference : 0) + " ");
  }
  FUNCTION_RECORD& f = FUNCTION(index);
  // org_auto is stored plus one so that 0 can mean unset: a value of 1 gives level 0. A function
  // with its own RAM space but no org_auto also starts at 0, whatever level its caller passed.
  if (f.org_auto != 0 || f.auto_ram != 0) level = uint16_t(f.org_auto ? f.org_auto - 1 : 0);
  uint32_t top = uint32_t(level) + f.local + f.params + f.dyn;
  // A callee of a function in a separate RAM space joins that space and starts at its bottom,
  // without raising the highest level of the ordinary one.
  if (inherited_space != 0) {
    level = 0;
    top = 0;
    f.auto_ram = inherited_space;
  }
  RaiseHighest(top);
  ++StartedWalks(f, context);
  if (f.visited) {
    // Completed walks trail the started ones by exactly one here unless the function is still
    // being walked further up. A first walk has started 1 and completed 0; a call back into it
    // makes that 2 and 0, and 0 + 1 differs from 2, so it is recursion.
    if (uint16_t(CompletedWalks(f, context) + 1) != StartedWalks(f, context))
      throw Ecerror(kRecursionNotPermitted, "[" + SYMBOL_NAME_TEXT(symbol) + "]");
    ++CompletedWalks(f, context);
    // The body is not walked twice. A call from a higher level moves the function up and passes
    // the rise on along the edges recorded by the first walk.
    if (f.mem_at < level) {
      f.mem_at = level;
      for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next)
        RAISE_LOCAL_LEVEL(CALL_EDGE(e).callee, CalleeLevel(f, level, CALL_EDGE(e).extra), context);
    }
    return;
  }
  f.visited = 1;
  f.placed = 0;
  f.calls_main = f.calls_interrupt = 0;
  f.first_edge = 0;
  WalkOps(index, level, context);
  FUNCTION_RECORD& done = FUNCTION(index);
  // Set once the body has been walked, since a completed count before that would hide a recursive
  // call.
  CompletedWalks(done, context) = 1;
  done.mem_at = level;
}

bool HandlesInterrupt(uint16_t index) { return INTERRUPTS().INTERRUPT_OF_FUNCTION(index) != kx::kNotAHandler; }

uint8_t InterruptOptions(uint16_t index) {
  const int n = INTERRUPTS().INTERRUPT_OF_FUNCTION(index);
  return INTERRUPTS().INTERRUPT_OPTIONS(n < 0 ? 0xFFFF : uint16_t(n));
}

void VisitRoots() {
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (FUNCTION(i).kind == FK_ROOT && !HandlesInterrupt(i))
      Visit(FUNCTION(i).symbol, Tree().highest_level, 1, nullptr, 0);
  for (int pass = 0; pass < 2; ++pass) {
    // The base is read once per pass, so handlers of the same pass share their bytes, while those
    // with an option bit of 0x05 set lie above all the others. If the first pass starts at 40 and
    // reaches 46, the second starts at 46.
    const uint16_t base = Tree().highest_level;
    for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
      if (FUNCTION(i).kind != FK_ROOT || !HandlesInterrupt(i)) continue;
      const bool fast = (InterruptOptions(i) & 0x05) != 0;
      if (fast == (pass == 1)) Visit(FUNCTION(i).symbol, base, 2, nullptr, 0);
    }
  }
}

void VisitOrgRoots() {
  const uint16_t base = Tree().highest_level;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    // What is left here has a segment of its own but no recorded call, so this has to run after
    // main and the other roots have been walked.
    if (f.segment == 0 || f.kind == FK_CONST_BT || f.org_default || CallCount(f) != 0) continue;
    f.kind = FK_ROOT;
    Visit(f.symbol, base, HandlesInterrupt(i) ? 2 : 1, nullptr, 0);
  }
}

// A function whose address is taken but which no call reaches, directly or
// through a pointer, still needs an address of its own, for a pointer that
// holds it is compared with others. It is walked as if called once, at
// level 0: it never runs, so its locals may share anyone's bytes.
void VisitUncalledAddressTargets() {
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    const bool plain = f.kind == FK_UNKNOWN || f.kind == FK_SEPARATE || f.kind == FK_INLINE;
    if (!plain || CallCount(f) != 0 || i == MAIN_FUNCTION() || !(ENTRY(f.symbol).attributes & Attr(kAttrUGate)))
      continue;
    // Fixed before CLASSIFY_FUNCTIONS runs: the walk below leaves a call count of one, which would
    // turn a function of unknown kind inline and leave it without an address.
    f.kind = FK_SEPARATE;
    f.shared = 1;
    Visit(f.symbol, 0, 1, nullptr, 0);
  }
}

// The first operation is not compared, and neither are the names. Equal values with a different
// 7-bit setting do not count as the same table.
bool SameTable(const FUNCTION_RECORD& a, const FUNCTION_RECORD& b) {
  if (a.prn != b.prn || a.is_7bit_string != b.is_7bit_string) return false;
  for (uint32_t k = 1; k < a.prn; ++k)
    if (PROGRAM_OP(a.pr + k).operand3.value != PROGRAM_OP(b.pr + k).operand3.value) return false;
  return true;
}

uint16_t CallDepth(uint16_t function, uint32_t guard, bool (*takes_no_level)(const FUNCTION_RECORD&)) {
  // A chain longer than the number of functions must repeat one, so the guard ends the recursion
  // even if the edges form a loop.
  if (function == 0 || guard > FUNCTION_COUNT()) return 0;
  const FUNCTION_RECORD& f = FUNCTION(function);
  uint16_t deepest = 0;
  for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next)
    deepest = std::max(deepest, CallDepth(CALL_EDGE(e).callee, guard + 1, takes_no_level));
  return uint16_t((takes_no_level(f) ? 0 : 1) + deepest);
}

bool IsInline(const FUNCTION_RECORD& f) { return f.kind == FK_INLINE; }

// One pass of "each Unknown function (with interrupt calls, when asked)
// becomes Separate when it fits the stack"; whether anything changed.
bool SeparatePass(bool interrupt_only, uint16_t stack) {
  bool changed = false;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    if (f.kind != FK_UNKNOWN || (interrupt_only && f.calls_interrupt == 0)) continue;
    if (CALL_DEPTH(i) <= stack) {
      f.kind = FK_SEPARATE;
      changed = true;
    }
  }
  return changed;
}

void InlineRemaining(bool interrupt_only) {
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    if (f.kind == FK_UNKNOWN && (!interrupt_only || f.calls_interrupt != 0)) f.kind = FK_INLINE;
  }
}

// The most temporary bytes a call of the function finds holding values:
// the callee's locals are placed above them.
uint16_t TemporariesKeptAcrossCalls(const FUNCTION_RECORD& f) {
  uint16_t kept = 0;
  for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next) kept = std::max(kept, CALL_EDGE(e).extra);
  return kept;
}

void AssignFunctionLocals(uint16_t index) {
  FUNCTION_RECORD& f = FUNCTION(index);
  uint16_t shift = 0;
  if (f.reentrant) {
    ALLOCATE_FRAME_LOCALS(f.symbol, shift, f.dyn_address, f.dyn);
  } else {
    const TemporaryPlacement placement{VARIABLE_USES(index), TemporariesKeptAcrossCalls(f)};
    // A non-zero shift means the locals could not stay at the planned level, and the levels that
    // depend on it have to follow.
    ALLOCATE_FUNCTION_LOCALS(f.symbol, f.mem_at, uint8_t(f.auto_ram), shift, f.dyn_address, f.dyn,
                             JOINED_TEMPORARIES(index), f.prn != 0 ? &placement : nullptr);
  }
  if (shift == 0) return;
  if (f.reentrant) {
    f.mem_at = shift;
    return;
  }
  f.mem_at = uint16_t(f.mem_at + shift);
  // Callees go above the new position: level 20 shifted by 4, with 3 bytes of locals, 2 of
  // parameters and 1 live temporary, raises a callee to at least 30.
  for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next)
    RAISE_LOCAL_LEVEL(CALL_EDGE(e).callee, uint16_t(CALL_EDGE(e).extra + f.mem_at + f.local + f.params), 0);
  // Roots and interrupt code were stacked above the main program's levels, so they move by the
  // same amount to keep that distance. The held pairs are then checked again, because any of these
  // moves can break one.
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (FUNCTION(i).calls_interrupt != 0 || FUNCTION(i).kind == FK_ROOT)
      FUNCTION(i).mem_at = uint16_t(FUNCTION(i).mem_at + shift);
  PlaceRoutinesAboveHeldParameters();
}

}  // namespace

void RESET_CALL_EDGES() { Tree().edge_count = 0; }

void RESET_CALL_TREE() {
  Tree().edges.assign(kEdgeGrowth + 1, CTREE_EDGE{});
  Tree().edge_count = 0;
  Tree().current_locals = 0xFFFF;
  Tree().held.clear();
}

uint16_t CALL_EDGE_COUNT() { return Tree().edge_count; }

// An index outside 1 to the edge count yields a shared default record. Don't keep the reference
// across ADD_CALL_EDGE, which may move the whole table when it grows.
const CTREE_EDGE& CALL_EDGE(uint16_t n) {
  static const CTREE_EDGE none;
  return n >= 1 && n <= Tree().edge_count ? Tree().edges[n] : none;
}

uint16_t HIGHEST_LOCAL_LEVEL() { return Tree().highest_level; }
uint16_t CURRENT_LOCALS_FUNCTION() { return Tree().current_locals; }

void ADD_CALL_EDGE(uint16_t caller, uint16_t callee, uint16_t extra) {
  // A target without a function record (the start-up routine) is no
  // function of the program: it takes no level and has no calls to walk.
  if (callee == 0) return;
  CallTree& t = Tree();
  if (t.edge_count == UINT16_MAX) throw Ecerror(kLimitReached, "call edges");
  // The table starts with room for edges 1 to 2000; edge 2001 makes it grow by another 2000.
  if (size_t(t.edge_count) + 1 >= t.edges.size()) t.edges.resize(t.edges.size() + kEdgeGrowth);
  const uint16_t n = ++t.edge_count;
  t.edges[n] = CTREE_EDGE{callee, 0, extra};
  FUNCTION_RECORD& f = FUNCTION(caller);
  if (f.first_edge == 0) {
    f.first_edge = n;
    return;
  }
  // Appending at the tail keeps the edges in call order. Repeated calls of one callee each get an
  // edge, which COUNT_REAL_CALLS depends on.
  uint16_t last = f.first_edge;
  while (t.edges[last].next != 0) last = t.edges[last].next;
  t.edges[last].next = n;
}

void RAISE_LOCAL_LEVEL(uint16_t function, uint16_t level, uint8_t context) {
  if (function == 0 || function > FUNCTION_COUNT()) return;
  FUNCTION_RECORD& f = FUNCTION(function);
  // A function of the main program that interrupt code also reaches takes its main count as its
  // interrupt count. The started walks move by the same difference, so the recursion test in Visit
  // still balances.
  if (context == 2 && f.calls_main != 0) {
    const uint16_t delta = uint16_t(f.calls_main - f.calls_interrupt);
    f.calls_interrupt = uint16_t(f.calls_interrupt + delta);
    f.walks_interrupt = uint16_t(f.walks_interrupt + delta);
  }
  // Levels only go up. Stopping here also ends the descent, as the callees were already placed
  // above this level or a higher one.
  if (f.mem_at >= level) return;
  RaiseHighest(uint32_t(level) + f.local + f.params + f.dyn);
  f.mem_at = level;
  for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next)
    RAISE_LOCAL_LEVEL(CALL_EDGE(e).callee, CalleeLevel(f, level, CALL_EDGE(e).extra), context);
}

void CLASSIFY_CONST_TABLES() {
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    const std::string name = SYMBOL_NAME_TEXT(f.symbol);
    if (f.kind != FK_CONST || !IsConstTableName(name)) continue;
    // The digits after the first six characters are the number of a symbol, whose attribute
    // decides the kind. At most nine are taken, so the value fits 32 bits; a name with anything
    // else among them is left alone.
    const std::string digits = name.substr(6, 9);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const uint32_t entry = uint32_t(std::stoul(digits));
    if (entry >= 1 && entry <= SYMBOL_COUNT() && (ENTRY(entry).attributes & Attr(kAttrVol)))
      f.kind = f.declared_kind = FK_CONST_BT;
  }
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    const FUNCTION_RECORD& a = FUNCTION(i);
    if (!IsTableKind(a.kind) || a.identical_table != 0) continue;
    for (uint16_t j = 1; j <= FUNCTION_COUNT(); ++j) {
      FUNCTION_RECORD& b = FUNCTION(j);
      // A table with a segment of its own is not replaced by another, but it can stand in for
      // others. VisitDirectCall reads the result, so this must be done before the walk.
      if (j == i || !IsTableKind(b.kind) || b.segment != 0 || !SameTable(a, b)) continue;
      b.identical_table = a.symbol;
    }
  }
}

void WALK_CALL_TREE() {
  CLASSIFY_CONST_TABLES();
  CallTree& t = Tree();
  t.edge_count = 0;
  t.highest_level = 0;
  t.held.clear();
  Driver().link_phase = kCallTreeFromMain;
  if (MAIN_FUNCTION() == 0) throw Ecerror(kNoMainFunction, "");
  Visit(FUNCTION(MAIN_FUNCTION()).symbol, 0, 1, nullptr, 0);
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (Builtins().RTOS_TASK_INDEX(FUNCTION(i).symbol) != 0) FUNCTION(i).kind = FUNCTION(i).created_kind = FK_ROOT;
  Driver().link_phase = kCallTreeFromRoots;
  VisitRoots();
  Driver().link_phase = kCallTreeFromOrgRoots;
  VisitOrgRoots();
  VisitUncalledAddressTargets();
  // Needs the final levels of the whole walk, as the pairs are compared by level.
  PlaceRoutinesAboveHeldParameters();
  Driver().link_phase = kCallTreeClassify;
  CLASSIFY_FUNCTIONS();
}

uint16_t CALL_DEPTH(uint16_t function) { return CallDepth(function, 0, IsInline); }

uint16_t CALL_LEVELS(uint16_t function, bool (*takes_no_level)(const FUNCTION_RECORD&)) {
  return CallDepth(function, 0, takes_no_level);
}

void STACK_DEPTH(uint16_t& main_depth, uint16_t& interrupt_depth) {
  const uint16_t depth = CALL_DEPTH(MAIN_FUNCTION());
  // CALL_DEPTH counts main as a level although no CALL leads to it: main calling A calling B, all
  // separate, gives 3, so the main depth is 2. Without a main function the depth is 0 and nothing
  // is subtracted.
  main_depth = depth == 0 ? 0 : uint16_t(depth - 1);
  interrupt_depth = 0;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (FUNCTION(i).kind == FK_ROOT) interrupt_depth = std::max(interrupt_depth, CALL_DEPTH(i));
}

uint16_t COUNT_REAL_CALLS(uint16_t function) {
  if (function == 0 || function > FUNCTION_COUNT()) return 0;
  uint16_t count = 0;
  for (uint16_t e = FUNCTION(function).first_edge; e != 0; e = CALL_EDGE(e).next) {
    const uint16_t callee = CALL_EDGE(e).callee;
    // An inlined callee is no call itself, but the calls in its body are made from here: one
    // separate callee plus an inlined one that makes two calls counts as 3.
    count = uint16_t(count + (FUNCTION(callee).kind == FK_INLINE ? COUNT_REAL_CALLS(callee) : 1));
  }
  return count;
}

void CLASSIFY_FUNCTIONS() {
  const uint16_t stack = HARDWARE_STACK_LEVELS();
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    FUNCTION_RECORD& f = FUNCTION(i);
    if (f.kind != FK_UNKNOWN) continue;
    if (CallCount(f) == 0) f.kind = FK_NOT_USED;
    else if (CallCount(f) == 1) f.kind = FK_INLINE;
  }
  // Interrupt functions get the first choice of stack levels. Those that do not fit are inlined
  // before the rest are judged, which lowers the depth of any caller they share with the main
  // program.
  while (SeparatePass(true, stack)) {}
  InlineRemaining(true);
  while (SeparatePass(false, stack)) {}
  InlineRemaining(false);
  // An inlined function called straight from main becomes separate again when the stack has levels
  // to spare, unless its kind was set at creation. A chain of 2 below it on an 8-level stack
  // qualifies, since 2 + 1 is less than 8.
  const uint16_t main = MAIN_FUNCTION();
  for (uint16_t e = FUNCTION(main).first_edge; main != 0 && e != 0; e = CALL_EDGE(e).next) {
    const uint16_t callee = CALL_EDGE(e).callee;
    FUNCTION_RECORD& f = FUNCTION(callee);
    if (f.kind == FK_INLINE && f.created_kind == FK_UNKNOWN && CALL_DEPTH(callee) + 1 < stack) f.kind = FK_SEPARATE;
  }
  // An inlined body that appears in several places repeats its calls in each, so its callees are
  // shared even with a call count of one. A callee may be inlined itself, hence the repetition
  // until no mark is added.
  for (bool changed = true; changed;) {
    changed = false;
    for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
      const FUNCTION_RECORD& f = FUNCTION(i);
      if (f.kind != FK_INLINE || (CallCount(f) <= 1 && !f.shared)) continue;
      for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next) {
        const uint16_t callee = CALL_EDGE(e).callee;
        if (!FUNCTION(callee).shared) {
          FUNCTION(callee).shared = 1;
          changed = true;
        }
      }
    }
  }
}

namespace {

// The bank selects of every function the program calls, as placed now.
uint64_t BankSelectsOfProgram() {
  uint64_t total = 0;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (FUNCTION(i).kind != FK_NOT_USED && FUNCTION(i).calls_main != 0) total += BANK_SELECTS_OF_OPERATIONS(i);
  return total;
}

// Places the globals (by `uses`, when given) and then the locals of every
// function the program calls, the lowest level first.
void PlaceAllRam(const std::vector<VariableUse>* uses, LocalsZone locals) {
  ALLOCATE_GLOBAL_VARIABLES(0, 0, uses, locals);
  for (uint16_t position = 1; position <= FUNCTION_COUNT(); ++position) {
    const uint16_t index = FUNCTION(position).order;
    // Readable through CURRENT_LOCALS_FUNCTION while the function's locals are being placed.
    Tree().current_locals = index;
    if (FUNCTION(index).kind != FK_NOT_USED && FUNCTION(index).calls_main != 0) AssignFunctionLocals(index);
  }
  Tree().current_locals = 0xFFFF;
}

}  // namespace

void ASSIGN_LOCAL_RAM() {
  const uint16_t count = FUNCTION_COUNT();
  for (uint16_t i = 1; i <= count; ++i) FUNCTION(i).order = i;
  auto level_at = [](uint16_t position) { return FUNCTION(FUNCTION(position).order).mem_at; };
  // A Shell sort of the order fields by level: 10 functions are sorted with gaps 5, 2 and 1.
  // Callers come before the callees above them, so a shift found while placing a caller can still
  // move callees not yet placed.
  for (uint16_t gap = count / 2; gap >= 1; gap /= 2) {
    for (int first = 1; first + gap <= count; ++first) {
      for (int c = first; c >= 1 && level_at(uint16_t(c + gap)) < level_at(uint16_t(c)); c -= gap)
        std::swap(FUNCTION(uint16_t(c)).order, FUNCTION(uint16_t(c + gap)).order);
    }
  }
  const std::vector<VariableUse> uses = PROGRAM_VARIABLE_USES();
  // Copied after sorting, so a restart keeps the order but undoes the levels and addresses a trial
  // has changed.
  std::vector<FUNCTION_RECORD> functions;
  for (uint16_t i = 1; i <= count; ++i) functions.push_back(FUNCTION(i));
  const uint16_t highest = Tree().highest_level;
  auto restart = [&]() {
    for (uint16_t i = 1; i <= count; ++i) FUNCTION(i) = functions[i - 1u];
    Tree().highest_level = highest;
    FORGET_SPACE_RANGES();
    for (uint16_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) ENTRY(e).attributes &= ~Attr(kAttrNoRoom);
  };
  // Orders by uses, the one whose operations select banks least kept: the
  // globals first, the locals behind them, or the locals first in one of
  // the banks and the globals named most around them. The order by uses
  // leaves the free bytes in other pieces; where no order by uses leaves
  // every variable room, every variable takes its place in declaration
  // order.
  std::vector<LocalsZone> zones{{}};
  // With 4 banks this makes 5 trials, the default zone included; with a single bank only the
  // default one is tried.
  for (int bank = 0; DEVICE_RAM_BANKS() > 1 && bank < DEVICE_RAM_BANKS(); ++bank)
    zones.push_back({uint16_t(bank), highest});
  uint64_t fewest = UINT64_MAX;
  LocalsZone best;
  for (const LocalsZone& zone : zones) {
    try {
      PlaceAllRam(&uses, zone);
      const uint64_t selects = BankSelectsOfProgram();
      // On a tie the earlier zone stays, so the default arrangement wins over an equal one.
      if (selects < fewest) {
        fewest = selects;
        best = zone;
      }
    } catch (const Ecerror& error) {
      // Running out of RAM only rules out this zone; any other error ends the whole placement.
      if (error.raise_code != kNotEnoughRam) throw;
    }
    restart();
  }
  // Every trial was undone, so the winner is placed once more. An untouched maximum means that no
  // zone had room.
  if (fewest != UINT64_MAX) {
    PlaceAllRam(&uses, best);
    std::vector<std::pair<uint16_t, uint16_t>> held;
    for (const HeldParameters& pair : Tree().held) held.emplace_back(pair.function, pair.routine);
    MOVE_VARIABLES_TO_FEWER_BANK_SELECTS(held);
    return;
  }
  // Nothing catches a shortage here, so it reaches the caller as the final error.
  PlaceAllRam(nullptr, {});
}

}  // namespace lusk
