#include "program_check.h"

#include <cstdlib>
#include <random>

namespace randprog {

namespace {

const char* const kParts[] = {"12F508", "10F200", "12F509", "16F505", "16F57"};
const int kOptLevels[] = {0, 5, 9};
constexpr int kMaxShrink = 3;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the compiler's messages say the program does not fit its part.
bool FitsNot(const std::string& messages) {
  return Contains(messages, "Not enough RAM") || Contains(messages, "Out of ROM");
}

// The text of the compiler's first error, without its line number.
std::string FirstError(const std::string& messages) {
  const size_t at = messages.find("Error[");
  if (at == std::string::npos) return messages.substr(0, 200);
  const std::string line = messages.substr(at, messages.find('\n', at) - at);
  const size_t text = line.find(" : ");
  return line.substr(0, line.find(' ')) + (text == std::string::npos ? "" : line.substr(text));
}

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Mismatch: return "mismatch";
    case Verdict::CompileError: return "compile error";
    case Verdict::DoesNotFit: return "does not fit";
    case Verdict::GeneratorFault: return "generator fault";
  }
  return "?";
}

std::string Setting::Describe() const {
  return "PIC" + std::string(part->name) + (part->bankCount > 1 ? options.target.pointers8 ? " *=8" : " *=5" : "") +
         " #opt " + std::to_string(options.target.optLevel) +
         (route == acceptance::Route::Vixc ? " through Vixc" : " through COMPILE");
}

// Forms the compiler still gets wrong are left out of the fixed seeds by
// name here; the long runs of scripts/fuzz-compiler keep every form.
// None at present: the fixed seeds take every form.
Features FixedSeedFeatures() { return Features{}; }

Features EarlierForms() {
  Features features;
  for (bool* later : {&features.bitFields, &features.bitArrays, &features.builtinsOnElements, &features.memberSizes,
                      &features.wideTruthThroughFsr, &features.knownValues, &features.knownAcrossCalls,
                      &features.knownSwitches, &features.loopsFromKnownStarts, &features.joinsInExpressions,
                      &features.assignmentInConditionalArm, &features.defaultAmongCases, &features.knownArithmetic,
                      &features.knownBits, &features.forwardGotos, &features.gotoIntoLeftOutBranch,
                      &features.storesOnSomePaths, &features.localAddresses, &features.overwrittenStores,
                      &features.valuesThroughLoops, &features.rangeEdgeComparisons, &features.selfOperations,
                      &features.selectorInArms, &features.globalsWrittenByCalls,
                      &features.indexedStoresBesideValues, &features.globalsWrittenTwice,
                      &features.compoundThroughFsr, &features.slicesOfSteppedValues, &features.pointersToPointers})
    *later = false;
  return features;
}

Setting SettingFor(uint64_t seed, const Features& features, HostBuild host) {
  std::mt19937_64 rng(seed ^ 0x9E3779B97F4A7C15ull);
  Setting setting;
  setting.host = host;
  setting.part = pic12::FindPart(kParts[rng() % std::size(kParts)]);
  const bool pointers8 = rng() % 2 == 0;
  setting.options.target = TargetFor(std::string(setting.part->name), pointers8, kOptLevels[rng() % std::size(kOptLevels)]);
  setting.options.features = features;
  setting.route = rng() % 4 == 0 ? acceptance::Route::Library : acceptance::Route::Vixc;
  return setting;
}

Check CheckSource(const std::string& source, const Setting& setting, const std::string& dir) {
  const acceptance::CompileOutcome compiled = acceptance::CompileForPart(source, *setting.part, setting.route, dir);
  if (!compiled.ok && FitsNot(compiled.error))
    return {Verdict::DoesNotFit, compiled.error};
  // The host programs allocate nothing: the leak check at their exit only
  // costs time.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  acceptance::ExpectedRam expected;
  std::string error;
  std::vector<std::string> flags;
  // gcc defines a left shift of a negative value as the two's complement
  // shift, as the dialect does.
  if (setting.host == HostBuild::Sanitized)
    flags = {"-fsanitize=undefined,address", "-fno-sanitize=shift-base", "-fno-sanitize-recover=all"};
  if (!acceptance::ComputeOnHost(source, acceptance::LocatedVariables(source), dir, expected, error, flags))
    return {Verdict::GeneratorFault, error};
  if (!compiled.ok) return {Verdict::CompileError, compiled.error};
  pic12::RunResult run;
  if (!acceptance::RunToEnd(*setting.part, compiled.words, run, error)) return {Verdict::Mismatch, "run failed: " + error};
  const std::string wrong = acceptance::CompareRam(expected, run.ram);
  if (!wrong.empty()) return {Verdict::Mismatch, wrong};
  return {};
}

namespace {

// Generates the seed's program, smaller again while `check` finds it does
// not fit the part; `program` receives the last program generated.
template <class CheckProgram>
Check GenerateUntilItFits(uint64_t seed, Setting setting, Program& program, CheckProgram check) {
  Check result;
  for (int shrink = 0; shrink <= kMaxShrink; ++shrink) {
    setting.options.shrink = shrink;
    program = Generate(seed, setting.options);
    result = check(program, setting);
    if (result.verdict != Verdict::DoesNotFit) break;
  }
  return result;
}

}  // namespace

Check CheckSeed(uint64_t seed, const Features& features, const std::string& dir, Program* program, HostBuild host) {
  Program generated;
  const Check check = GenerateUntilItFits(seed, SettingFor(seed, features, host), generated,
                                          [&](const Program& candidate, const Setting& setting) {
                                            return CheckSource(candidate.Source(), setting, dir);
                                          });
  if (program) *program = generated;
  return check;
}

Program ProgramChecked(uint64_t seed, const Features& features, const std::string& dir) {
  Program generated;
  GenerateUntilItFits(seed, SettingFor(seed, features), generated, [&](const Program& candidate, const Setting& setting) {
    const acceptance::CompileOutcome compiled =
        acceptance::CompileForPart(candidate.Source(), *setting.part, setting.route, dir);
    return compiled.ok || !FitsNot(compiled.error) ? Check{} : Check{Verdict::DoesNotFit, compiled.error};
  });
  return generated;
}

Program Reduce(const Program& program, const Check& failure, const Setting& setting, const std::string& dir) {
  auto failsAlike = [&](const Program& candidate) {
    const Check check = CheckSource(candidate.Source(), setting, dir);
    if (check.verdict != failure.verdict) return false;
    return failure.verdict != Verdict::CompileError || FirstError(check.detail) == FirstError(failure.detail);
  };
  Program smallest = program;
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t line = 0; line < smallest.lines.size(); ++line) {
      if (smallest.lines[line].removableTo < 0) continue;
      const Program candidate = smallest.Without(line);
      if (!failsAlike(candidate)) continue;
      smallest = candidate;
      progress = true;
      --line;
    }
  }
  return smallest;
}

}  // namespace randprog
