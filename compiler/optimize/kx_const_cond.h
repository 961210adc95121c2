#pragma once
// Conditions decided by the values known where they stand.
//
// A comparison of two known values (a carried local or a constant) is
// decided while the expression is built, the way the run-time comparison
// would decide it, and becomes the constant 0 or 1: `!`, `&&`, `||` and an
// `if` take it as they take any constant (an `if` compiles only the branch
// taken, a `?:` only the arm taken, typed as its run-time form types it).
#include <cstdint>
#include <optional>

#include "gen/kx_gen_code.h"

namespace lusk {

// The record ends with a comparison whose operands are final (before its
// test is appended): when both are known, it becomes the constant result.
bool FOLD_KNOWN_COMPARISON(EXPR_RECORD& r);

// A record whose value is a known variable, about to be taken as a
// condition (of an if, a ?:, an operand of &&, || or !), gets the constant
// of its truth (1 when it is not 0) as its value.
void DECIDE_KNOWN_TRUTH(EXPR_RECORD& r);

// A loop's test (a comparison and the test of its result) as it comes out
// the first time, decided by what is known where the loop starts.
std::optional<bool> FIRST_TEST_OUTCOME(const EXPR_RECORD& condition);

// A switch's selector whose value is known where the switch stands: the
// value as its type holds it and the type's size. The operations that only
// put the value in W are taken off the record (the rest runs for what it
// does).
struct KnownSelector {
  int64_t value;
  uint32_t size;
};
std::optional<KnownSelector> TAKE_KNOWN_SELECTOR(EXPR_RECORD& r);

// How many conditions known values decided so far: a caller compares the
// count before and after parsing to tell a decided condition from one
// written as a constant.
uint32_t KNOWN_DECISIONS();

// A one-bit variable about to be tested, whose value is known there,
// becomes that constant. False when it is not known.
bool DECIDE_KNOWN_BIT(EXPR_RECORD& r);

// Whether this compile decides conditions by known values and leaves out
// what a constant condition never runs; each compile starts with its choice.
// A jump to a label in code left out starts the compile again keeping it.
void DECIDE_CONDITIONS(bool decided);
bool CONDITIONS_DECIDED();
struct RecompileKeepingDeadCode {};

}  // namespace lusk
