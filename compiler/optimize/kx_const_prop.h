#pragma once
// Constants carried from one statement to the next in straight-line code.
//
// The operations of a function are followed in the order they join it
// (COMMIT_EXPR): a plain integer variable (a local; a global or static
// local too on a part without interrupts, also one #located on RAM
// bytes of its own) stored a constant is known
// to hold it until it is written again (never once the function has taken
// its address: a pointer may reach it at any time). Everything is forgotten at a label
// (a jump may arrive there), inline assembly, a store through a pointer or
// to a fixed address, and any operation not understood here; at a call,
// everything but what the caller's own automatic locals hold.
// The parser asks while it builds an expression statement: a binary
// operation whose two operands are known (or constants) becomes its value,
// computed the way the run-time operation computes it, in W.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gen/kx_gen_code.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

// What the carrying of known values needs of the expression parser, which
// installs it: whether the parser reads something no known value may
// enter now (a constant expression, an #if condition, skipped code).
struct KnownValueLinks {
  std::function<bool()> parser_without_known_values = [] { return false; };
};
KnownValueLinks& KnownValueHooks();
void ResetKnownValueLinks();

// Tells the symbol table's declarations about placements (NOTE_PLACEMENT,
// NOTE_LATE_PLACEMENT).
void InstallKnownValues();

// Operations inserted into the function ahead of ones followed already
// (a switch's selector): nothing is known after them; the addresses they
// take and what they write count for the function.
void FORGET_KNOWN_VALUES(const EXPR_RECORD& inserted);

// A label of the current function that only jumps from before it reach,
// and that the code after it can never jump back to (the end of an
// if/else, a block's brace): what holds on every way in is kept there.
// Every other label forgets all.
void MARK_JOIN(uint16_t label);

// A switch on a run-time value: its selector's operations join the
// function ahead of the arms once these are compiled (inserted there with
// its dispatch). While one lives they count where they run: followed
// when it is made (a switch at the start of a function follows nothing),
// not again when inserted. The dispatch brings what holds after them to
// the label of every case, of the default, and to the end when there is
// no default.
class RunTimeSwitchValues {
 public:
  RunTimeSwitchValues(const EXPR_RECORD& selector, bool function_start);
  ~RunTimeSwitchValues();
  RunTimeSwitchValues(const RunTimeSwitchValues&) = delete;
  RunTimeSwitchValues& operator=(const RunTimeSwitchValues&) = delete;

  // A label the dispatch jumps to, before it is placed.
  void MarkDispatchTarget(uint16_t label) const;

 private:
  const EXPR_RECORD* selector_ = nullptr;  // followed; null when nothing was
};

// A loop (while, do, for), made before its first operation joins the
// function. What it never changes (no operation of the loop writes it,
// or only with the value it had on entry) still holds after it; the
// variable a for loop counts up by one to a constant holds that constant
// after it, when only the loop's test leaves it. Nothing is kept when a
// label of the program lies inside (a goto may enter the loop elsewhere).
class LoopValues {
 public:
  LoopValues();
  ~LoopValues();
  LoopValues(const LoopValues&) = delete;
  LoopValues& operator=(const LoopValues&) = delete;

  // The operations of a for loop's step join between these two calls.
  void StepStarts() const;
  void StepEnds() const;
  // Before the label after the loop is placed; `test` is the loop's
  // condition as it was committed (none when it has no run-time test).
  void BeforeExit(uint16_t exit, const EXPR_RECORD* test) const;

 private:
  uint32_t id_;
};

// A label of the program (C or assembly) is placed: the loops around it
// may be entered there.
void NOTE_PROGRAM_LABEL();

// Globals and static locals are carried too (on parts without interrupts)
// unless switched off; each compile starts with its choice.
void CARRY_GLOBALS(bool carried);

// A variable that exists already is placed (#locate, #byte, #bit, #word):
// code compiled before may have read a global across a store that the
// placement turns into a store to that global. When a fold has read a
// global, the compile starts again without them.
struct RecompileWithoutGlobals {};
void NOTE_LATE_PLACEMENT();

// A placement made (a new variable or one placed again): when it lies on
// a placed global a fold has read, or cannot be told where it lies, the
// compile starts again without globals.
void NOTE_PLACEMENT(uint16_t symbol);

// The program places a function's locals itself (#org AUTO=, #locate
// AUTO=): they may share bytes with a caller's, so nothing is kept across
// calls from here on, and a compile that already used a value kept so
// starts again without globals or values kept across calls.
void NOTE_PLACED_LOCALS();

// Operations that join the current function, in program order. A new
// function (nothing staged yet) starts with nothing known.
void FOLLOW_COMMITTED_OPS(const std::vector<OP_RECORD>& ops, bool function_start);

// While one lives, the parser reads an expression statement: its record
// joins the function next, where the statement stands, so what is known
// there holds for it. Other expressions (a loop's condition, which joins
// behind the loop's label) are parsed without known values.
class KnownValuesScope {
 public:
  KnownValuesScope();
  ~KnownValuesScope();
  KnownValuesScope(const KnownValuesScope&) = delete;
  KnownValuesScope& operator=(const KnownValuesScope&) = delete;

 private:
  bool saved_;
};

// While one lives, the parser builds the operation of a compound
// assignment (x |= 4): the forms the code generator writes as one
// instruction on the variable itself (a bit set or cleared) are left to
// it, and the new value is still known after.
class InPlaceUpdateScope {
 public:
  InPlaceUpdateScope();
  ~InPlaceUpdateScope();
  InPlaceUpdateScope(const InPlaceUpdateScope&) = delete;
  InPlaceUpdateScope& operator=(const InPlaceUpdateScope&) = delete;

 private:
  bool saved_;
};

// Folds `left op current value` of the record when both are known: the
// operation becomes a move of the result into W, typed as the run-time
// result would be. False (the record untouched) otherwise.
bool FOLD_KNOWN_OPERANDS(EXPR_RECORD& r, const VALUE_DESCRIPTOR& left, OP_CODE op);

// Folds a negation (OP_SUB from 0) or a complement (OP_NOT) of the current
// value of the record when it is known, as the run-time operation does
// it in the value's type. False (the record untouched) otherwise.
bool FOLD_KNOWN_UNARY(EXPR_RECORD& r, OP_CODE op);

// Folds a cast of the current value to an integer type when the value is
// known: extended by its own type's sign, or cut. False otherwise.
bool FOLD_KNOWN_CAST(EXPR_RECORD& r, TYPE_CODE type);

// Folds the value an assignment stores into a variable of `type` when it is
// known: a variable the statement has not written, read whole, or a
// constant in W of another type; widened by its own type's sign or cut.
// The store then writes the constant (no read, no sign test, no copy
// through the scratch bytes). False otherwise.
bool FOLD_KNOWN_STORED_VALUE(EXPR_RECORD& r, TYPE_CODE type);

// The value of an operand of the record when it is known where the record
// will stand: a plain constant, or a carried local not written by the
// record so far. Nothing outside a statement that may use known values.
std::optional<int64_t> KNOWN_OPERAND_VALUE(const EXPR_RECORD& r, const OPERAND_RECORD& o);

// The current value of the record when it is known where the record will
// stand: a constant just moved into W (`in_w` set), or a carried variable.
// Nothing outside a statement that may use known values.
std::optional<int64_t> KNOWN_CURRENT_VALUE(const EXPR_RECORD& r, bool& in_w);

// Whether this statement may use what is known (an expression statement
// or a test that joins the function where it stands).
bool USING_KNOWN_VALUES();

// A variable operand whose bytes are RAM of their own (not volatile, not
// a special register, an alias or a reference): reading it has no effect,
// and two reads with no write between see one value.
bool IS_PLAIN_RAM_READ(const OPERAND_RECORD& o);

// The value as an integer type holds it: cut to its size, extended by its
// sign.
int64_t VALUE_AS_TYPE(int64_t value, TYPE_CODE type);

}  // namespace lusk
