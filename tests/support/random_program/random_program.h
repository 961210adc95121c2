#pragma once
// Random C programs in the compiler's dialect, for differential testing
// against gcc on the host: integers of 1, 8, 16 and 32 bits, signed and
// unsigned, arrays of one and two dimensions, structures and unions,
// pointers walked with *p++ and *--p, compound assignments, nested
// subscripts, ?:, && and || with side effects, switch, loops with break and
// continue, calls with up to four parameters, globals, locals and statics,
// arrays placed with #locate in every RAM bank, bit fields and int1
// arrays, the built-in functions on elements, sizeof, values known from
// earlier statements, stores read on some paths only or never, values
// carried through loops, comparisons at the edges of a value's range,
// x op x, and the results left in a located result array.
//
// The programs never reach undefined behaviour in C, and every value they
// store is the same whether it is computed the dialect's way (in the width
// of the widest operand, without promotion to int; signed and unsigned
// compared by value) or C's: an operation whose result is later widened,
// shifted right, compared or tested is first cast to its own width, so
// that its value is exact in both; everything else is used only in its
// low bits, which are the same either way.
#include <cstdint>
#include <string>
#include <vector>

namespace randprog {

// RAM the program may use on its part.
struct Bank {
  uint8_t first = 0;  // first and last general-purpose register
  uint8_t last = 0;
};

struct Target {
  std::string part;         // "12F508", "16F57" ...
  std::vector<Bank> banks;  // bank 0 first
  int programWords = 512;
  bool pointers8 = true;    // *=8 on parts with banks; false writes "#device *=5"
  int optLevel = -1;        // "#opt N"; -1 leaves the compiler's level
};

// Forms that can be switched off, each a class of program the compiler may
// still get wrong: a run that must pass leaves out the classes not yet
// mended, by name.
struct Features {
  // The value of a post-increment or post-decrement (*p++, x--) used in an
  // expression; off, only pre-steps and *p++ as a statement of its own.
  bool postStepValue = true;
  // Subtractions whose operands differ in width: a narrower left operand
  // minus a computed 32-bit value, a 32-bit constant minus a signed
  // narrower value, the negation of a computed value; off, '-' and
  // negation take only plain values of one width.
  bool subtractAcrossWidths = true;
  // Located arrays in banks other than 0 with 5-bit data pointers (*=5),
  // reached directly and by index; off, they stay in bank 0 under *=5.
  bool upperBanksWithShortPointers = true;
  // A ?: tested as a truth value (if, !, &&, ||), also through a cast;
  // off, truth values are comparisons and plain values.
  bool conditionalAsTruth = true;
  // A compound assignment (^=, -= ...) whose value is wider than its
  // target; off, the value is cast to the target's width.
  bool compoundWiderValue = true;
  // A 32-bit constant as an operand beside a narrower value (K + v, K | v);
  // off, the narrower value is cast to 32 bits first.
  bool wideConstantBesideNarrower = true;
  // ~ of any value, also of an element read through a variable index; off,
  // x ^ 0xFF... stands for ~x.
  bool complementOfIndexed = true;
  // An array member of a structure indexed by a variable; off, by
  // constants only.
  bool indexedMember = true;
  // ++x or --x inside a comparison whose outcome the type decides (an
  // unsigned x < 0); off, the comparisons' constants lie inside the range.
  bool stepInDecidedComparison = true;
  // A call inside an expression, beside other operands; off, calls are
  // statements of their own (x = f(...);).
  bool callInExpression = true;
  // Shifts by (x & mask) with x of any width; off, only constant counts.
  bool variableShifts = true;
  // *, / and % through the library routines, outside functions called two
  // levels deep (a routine call would be the third return address), in
  // half the programs, which set the routines' RAM aside; off, no
  // multiplication, division or remainder of two values.
  bool mulDiv = true;
  // Arrays of structures walked by a structure pointer: members read and
  // written through (*q).m, q->m, (q + k)->m and (q - k)->m; off, no
  // pointers to structures.
  bool recordPointers = true;
  // A pointer to a pointer to a variable of 8, 16 or 32 bits, to an array
  // or to a structure: reads, stores and compound updates through **pp,
  // (*pp)[i], (*pp)->m and (**pp).m, and the inner pointer moved through
  // *pp; off, no pointers to pointers.
  bool pointersToPointers = true;
  // Negative constants folded under <<, * and (cast to an unsigned type)
  // >>, into targets of any width; off, constants are never negative.
  bool negativeConstants = true;
  // Structures with a byte of bit fields, read and written directly, by
  // index, through a structure pointer, in compound assignments and on
  // both sides of one expression; off, no bit fields.
  bool bitFields = true;
  // Compound assignments (^=, += ...) to bit fields; off, bit fields are
  // only assigned.
  bool compoundOnBitFields = true;
  // int1 arrays, their elements read and written by a run-time index and
  // compared with bytes; off, int1 values are single variables.
  bool bitArrays = true;
  // int1 array elements reached by a run-time index; off, by constants.
  bool bitElementsAtRunTime = true;
  // make8, make16, make32, bit_test, bit_set, bit_clear, swap, rotate_left
  // and rotate_right on array elements and members reached by a run-time
  // index; off, no built-in functions.
  bool builtinsOnElements = true;
  // sizeof of members, member arrays, elements and structures; off, none.
  bool memberSizes = true;
  // Two- and four-byte elements reached through FSR (a run-time index, a
  // pointer, a structure pointer) tested as truth values; off, only as
  // operands.
  bool wideTruthThroughFsr = true;
  // Variables given a constant and read statements later, the if/else
  // joins where one side stores a constant, and conditions of constants;
  // off, none of these on purpose.
  bool knownValues = true;
  // (The forms below come with knownValues.) A variable (mostly a local of
  // the function) given a constant, calls between (functions that write
  // globals, functions handed the address of a local of the caller), then
  // read; off, no call between on purpose and no function takes an
  // address.
  bool knownAcrossCalls = true;
  // Switches on a constant and on a variable given a constant, cases
  // falling through, a variable the cases set read after the switch; off,
  // switches are on run-time values.
  bool knownSwitches = true;
  // In those switches, default before some of the cases (also falling
  // into the next one); off, default comes last.
  bool defaultAmongCases = true;
  // Loops whose variable starts from a constant (some never entered) and
  // steps in the body, also twice in one pass; off, loops run counters the
  // body only reads.
  bool loopsFromKnownStarts = true;
  // A variable given a constant, then assigned on the right of && and ||,
  // then read; off, none.
  bool joinsInExpressions = true;
  // A variable given a constant, then assigned inside one arm of ?: while
  // the other arm reads it, then read; off, none.
  bool assignmentInConditionalArm = true;
  // Known values changed by += -= <<= >>= ++ -- (and bit_set, bit_clear
  // with the built-ins) before they are read (most of them globals, many
  // placed by #locate); off, by ^= |= &= only.
  bool knownArithmetic = true;
  // int1 locals given a constant and read in && and || conditions and as
  // the test of ?:; off, int1 locals only as the random types give them.
  bool knownBits = true;
  // A variable given a constant, then a conditional goto forward over a
  // new value or into a branch whose condition is false on the way that
  // falls through, the variable read after the label; off, no goto.
  bool forwardGotos = true;
  // In those, gotos into the branch of `if (0)`; off, none.
  bool gotoIntoLeftOutBranch = true;
  // A local of the function given a value read again on some paths only:
  // in one arm of an if, past a conditional goto, by the argument of a
  // call, before it is written again; static locals read at the start of a
  // function and written at its end; off, none on purpose.
  bool storesOnSomePaths = true;
  // Locals whose address a pointer of the function or a called function
  // takes, written and read through it and directly; off, only the
  // addresses of the calls of knownAcrossCalls.
  bool localAddresses = true;
  // A local (or an element of a local array) written again before it is
  // read, also where the first value comes from a call or a step of a
  // global; off, none on purpose.
  bool overwrittenStores = true;
  // Counted loops (for, while, do-while, one inside another) whose body
  // reads a variable first and writes it only in its last statement or on
  // the path that breaks out, some passes skipping the write; off, none.
  bool valuesThroughLoops = true;
  // Values widened (or cut) by a cast compared with constants at the edges
  // of their range (signed and unsigned, 8, 16 and 32 bits, bits; also
  // masked, shifted or or'ed first), and ifs on such a comparison whose
  // arms test the variable again; off, none.
  bool rangeEdgeComparisons = true;
  // x - x, x ^ x, x & x, x | x, x + x, x == x, x < x, x && x ... of
  // variables, elements and computed values; off, none on purpose.
  bool selfOperations = true;
  // Switches on a variable whose cases read it and may change it before
  // falling into the next case; off, none on purpose.
  bool selectorInArms = true;
  // Functions that write globals on every call (directly, at a constant
  // index, through a pointer, or by calling a function that does; some
  // called before their body, declared by a prototype), and callers that
  // give such a global a constant, call the function, then read it; off,
  // none on purpose.
  bool globalsWrittenByCalls = true;
  // Variables and an element of an array given constants, then a store
  // into the array at a run-time index whose value or index reads other
  // elements of it (also a[i++] = ..., a[a[j]] = ...), then the variables
  // and the element read; off, none.
  bool indexedStoresBesideValues = true;
  // A global written twice, read between by a called function (or a
  // function it calls), through a pointer, or not at all; off, none on
  // purpose.
  bool globalsWrittenTwice = true;
  // Compound assignments (|= &= ^= += -=) to two- and four-byte elements
  // reached through FSR (by a run-time index or a pointer) whose right
  // side is a constant made of 0x00, 0xFF and other bytes, or a narrower
  // signed or unsigned value; off, none on purpose.
  bool compoundThroughFsr = true;
  // The upper bytes of a 16- or 32-bit value taken by a shift of whole
  // bytes (x >> 8, >> 16, >> 24) where the same expression steps or
  // updates x (x++, x--, x += k, a[i++]), from values next to a byte's
  // carry; off, none on purpose.
  bool slicesOfSteppedValues = true;
};

// The switch of `features` called `name` (the member's name), nullptr for
// a name that is not a switch.
bool* FeatureNamed(Features& features, const std::string& name);

struct Options {
  Target target;
  Features features;
  int shrink = 0;  // 1, 2, 3: smaller programs, for parts they did not fit
};

// One line of a program. A line that starts a removable statement names
// where the statement ends; the reducer drops whole statements.
struct Line {
  std::string text;
  int removableTo = -1;  // index one past the statement's last line, -1 when the line must stay
};

struct Program {
  std::vector<Line> lines;
  std::string Source() const;
  // The program without the statement that starts at `line`.
  Program Without(size_t line) const;
};

Program Generate(uint64_t seed, const Options& options);

// The RAM layout of a part in the rig's table (banks of general-purpose
// registers), for the parts the random tester runs.
Target TargetFor(const std::string& part, bool pointers8, int optLevel);

}  // namespace randprog
