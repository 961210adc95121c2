#pragma once
// The state the carrying of known values keeps between operations, and
// what its parts share of it: following the operations that join a
// function (kx_const_prop.cpp), folding in the parser (kx_const_fold.cpp),
// loops and switches (kx_const_loops.cpp).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "gen/kx_gen_code.h"
#include "shape/kx_gen_shape.h"

namespace lusk::carry {

using ValueMap = std::map<int32_t, int32_t>;

// A loop being compiled: what held on entry and its operations so far (a
// labelled NOP marks where operations inserted out of order lie).
struct OpenLoop {
  uint32_t id = 0;
  std::map<int32_t, int32_t> entry;
  std::vector<OP_RECORD> ops;
  bool entered_elsewhere = false;
  size_t step_first = 0, step_end = 0;  // a for loop's step: ops [first, end)
};

struct KnownValues {
  ValueMap values;                  // what a plain local holds: its value cut to its type
  std::set<int32_t> address_taken;  // locals the function took the address of: never carried
  // Labels only jumps from before them reach (joins), what holds on every
  // jump to one seen so far, and whether the last operation may go on to
  // the next.
  std::set<uint16_t> joins;
  std::map<uint16_t, ValueMap> at_jumps;
  bool falls_through = true;
  // Locals whose value was kept across a call somewhere in the function.
  std::set<int32_t> kept_across_calls;
  // Selectors of run-time switches followed where they run, and what
  // holds after each (by record).
  std::map<const EXPR_RECORD*, std::map<int32_t, int32_t>> followed_selectors;
  // Loops being compiled (innermost last), and what holds after the loops
  // compiled, by the label after each.
  std::vector<OpenLoop> loops;
  std::map<uint16_t, std::map<int32_t, int32_t>> after_loops;
};

// What holds in both.
ValueMap Common(const ValueMap& a, const ValueMap& b);

KnownValues& Known();

// Whether globals and static locals are carried in this compile, and
// whether a fold has read one of them yet.
struct GlobalsState {
  bool carried = true;
  bool read = false;
  std::set<int32_t> placed_read;  // placed globals a fold has read
};

GlobalsState& Globals();

// What a function compiled so far may write besides its own locals: the
// variables it stores (also through the functions it calls), or anything
// (a store through a pointer or to a fixed register, assembly, a call of
// a function not compiled yet or through a pointer). Complete once the
// next function starts.
struct WrittenVariables {
  bool complete = false;
  bool anything = false;
  std::set<int32_t> variables;
};

// What the caller's own locals hold is kept across calls unless the
// compile starts again without it: when a fold read such a value and the
// function then took that local's address (a pointer kept from a loop's
// earlier round reaches it inside the callee), or the program placed a
// function's locals itself (#org AUTO=, #locate AUTO=, which may put a
// callee's locals on its caller's).
struct CallsState {
  bool placed_locals = false;
  bool read = false;               // a fold read a value kept across a call
  std::set<int32_t> read_locals;   // ... of these locals of the current function
  std::map<int32_t, WrittenVariables> functions;  // by function symbol
  int32_t current = 0;             // the function being compiled
};

CallsState& Calls();

// Whether the parser reads an expression statement (KnownValuesScope), and
// the operation of a compound assignment (InPlaceUpdateScope).
bool& InStatement();
bool& InPlaceUpdate();

bool IsPlainInteger(TYPE_CODE t);
bool IsShift(OP_CODE op);
bool IsSingleBit(uint64_t value);

// A variable placed by the program (#locate, #byte, #bit, #word): at an
// address or on another variable's bytes, so a write to it may change any
// variable.
bool IsPlacedVariable(int32_t symbol);
bool IsGlobalOrStatic(int32_t symbol);

// The whole variable, as declared (not a member, a byte or a bit of it).
bool IsWholeVariable(const OPERAND_RECORD& o);

// The key under which what an operand holds is known: the variable's
// symbol, or its element's or member's.
std::optional<int32_t> KeyOf(const OPERAND_RECORD& o);

// A constant whose stored value agrees with its type (a byte constant of
// -1 does not: read as a byte it is 255, its wider bytes say -1).
bool IsPlainConstant(const OPERAND_RECORD& o);

// a op b in the result type; nothing for a division by zero. A shift
// count (of its own unsigned type) as wide as the value or wider clears it.
std::optional<int64_t> Compute(OP_CODE op, int64_t a, int64_t b, TYPE_CODE type, TYPE_CODE count_type);

// The operations a record holds (its first, at index 0, is none).
std::span<const OP_RECORD> RecordOps(const EXPR_RECORD& r);

// Follows the first `count` of a record's operations over `known`, the
// joins of the record marked first.
void FollowRecordOps(KnownValues& known, std::span<const OP_RECORD> ops, size_t count);

// Operations that join the function: the loops around them take them in.
void AddToOpenLoops(std::span<const OP_RECORD> ops, bool out_of_order);

// The values among `candidates` that no operation of the loop changes (the
// operations [skip_first, skip_end) left aside), when they hold wherever
// control enters a stretch of straight code in it: followed again until
// none is dropped (a value dropped may have kept another).
ValueMap Unchanged(const OpenLoop& loop, ValueMap candidates, size_t skip_first, size_t skip_end);

}  // namespace lusk::carry
