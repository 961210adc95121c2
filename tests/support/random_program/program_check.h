#pragma once
// The random tester's check of one program: gcc (with the undefined-
// behaviour and address sanitizers) computes the values the program must
// leave in its located variables, our compiler builds it for a 12-bit part,
// gpsim or the rig's simulator runs it to the end of main(), and the RAM is
// compared; and the reducer that shrinks a failing program to a reproducer.
#include <cstdint>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "random_program.h"

namespace randprog {

enum class Verdict {
  Pass,
  Mismatch,        // the run left other values than gcc's, or did not end
  CompileError,    // the compiler refused a program it should take
  DoesNotFit,      // not enough RAM or ROM on the part
  GeneratorFault,  // gcc or its sanitizers refused the program: a fault of the generator
};
const char* VerdictName(Verdict verdict);

struct Check {
  Verdict verdict = Verdict::Pass;
  std::string detail;  // what went wrong
};

// The forms of the fixed-seed run in the test suite: every form but the
// classes the compiler is still known to get wrong.
Features FixedSeedFeatures();

// Every form but those added with bit fields and after (bit fields, int1
// arrays, built-ins on elements, sizeof, wide truth values, known values
// and the forms that come with them, stores read on some paths, values
// through loops, range edges, x op x): a seed gives the program it gave before they
// came, so that seeds kept from earlier runs and the programs measured for
// code size stay the same.
Features EarlierForms();

// How gcc builds the program that computes the expected values: with the
// undefined-behaviour and address sanitizers, which also catch a generator
// that writes undefined C (the long runs), or plain (the fixed seeds, whose
// programs those runs have checked).
enum class HostBuild { Sanitized, Plain };

// Where and how a seed's program runs: the part (12F508, 10F200, 12F509,
// 16F505 or the 16F57), *=5 or *=8, the optimisation level and the route
// into the compiler, all drawn from the seed; and the host build.
struct Setting {
  const pic12::Part* part = nullptr;
  Options options;
  acceptance::Route route = acceptance::Route::Vixc;
  HostBuild host = HostBuild::Sanitized;
  std::string Describe() const;
};
Setting SettingFor(uint64_t seed, const Features& features, HostBuild host = HostBuild::Sanitized);

// Checks one program in `dir`: compiled for the part first, so that a
// program that does not fit costs no host build.
Check CheckSource(const std::string& source, const Setting& setting, const std::string& dir);

// A seed's program compiled for its part: the first of the smaller
// programs that fits the part, or the smallest.
struct CompiledSeed {
  uint64_t seed = 0;
  Setting setting;
  Program program;
  acceptance::CompileOutcome compiled;
  bool Fits() const;
};
CompiledSeed CompileSeed(uint64_t seed, const Features& features, const std::string& dir,
                         HostBuild host = HostBuild::Sanitized);

// The rest of the check of a compiled seed's program: gcc's values, the
// run and the comparison (`dir` as given to CompileSeed).
Check CheckCompiled(const CompiledSeed& seed, const std::string& dir);

// Works out gcc's values of the programs that fit ahead, by one host build
// in `dir`, so that CheckCompiled finds them.
void ComputeAheadOnHost(const std::vector<CompiledSeed>& seeds, const std::string& dir);

// Generates the seed's program (smaller again while it does not fit the
// part) and checks it; `program` receives the program checked.
Check CheckSeed(uint64_t seed, const Features& features, const std::string& dir, Program* program = nullptr,
                HostBuild host = HostBuild::Sanitized);

// The seed's program that CheckSeed checks (the first of the smaller
// programs that fits the part, or the smallest), found by compiling alone.
Program ProgramChecked(uint64_t seed, const Features& features, const std::string& dir);

// Removes statements while the check keeps failing the same way.
Program Reduce(const Program& program, const Check& failure, const Setting& setting, const std::string& dir);

}  // namespace randprog
