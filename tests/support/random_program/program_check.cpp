/*
 * Draws a part and options from a seed, generates and compiles a program for them, and reaches a
 * verdict by comparing the simulated RAM with values computed on the host. CompileSeed and
 * CheckCompiled are the two halves of CheckSeed, separate so that a batch of compiled seeds can go
 * through ComputeAheadOnHost in between. Reduce sends ever shorter programs through CheckSource
 * under one unchanged setting.
 */
#include "program_check.h"

#include <cstdlib>
#include <map>
#include <random>

namespace randprog {

namespace {

// SettingFor picks from these tables by index, so a changed order or length gives existing seeds
// other settings.
const char* const kParts[] = {"12F508", "10F200", "12F509", "16F505", "16F57"};
const int kOptLevels[] = {0, 5, 9};
constexpr int kMaxShrink = 3;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the compiler's messages say the program does not fit its part.
bool FitsNot(const std::string& messages) {
  // Matched by wording: a message phrased otherwise would end as CompileError, and CompileSeed
  // would not try a smaller program.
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
  // The generator tests a switch such as knownValues before drawing a chance for it, so a form
  // that is off uses up no random number and the draws after it stay in place.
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
  // The generator is seeded with the plain seed; the changed one here keeps the choice of setting
  // from using the same random sequence as the program.
  std::mt19937_64 rng(seed ^ 0x9E3779B97F4A7C15ull);
  Setting setting;
  setting.host = host;
  setting.part = pic12::FindPart(kParts[rng() % std::size(kParts)]);
  // Drawn even for parts with a single bank, where TargetFor ignores it, so that the optimisation
  // level and route come from the same draws for every part.
  const bool pointers8 = rng() % 2 == 0;
  setting.options.target = TargetFor(std::string(setting.part->name), pointers8, kOptLevels[rng() % std::size(kOptLevels)]);
  setting.options.features = features;
  setting.route = rng() % 4 == 0 ? acceptance::Route::Library : acceptance::Route::Vixc;
  return setting;
}

namespace {

// gcc's flags for the host build of the setting's programs. The host
// programs allocate nothing: the leak check at their exit only costs time.
std::vector<std::string> HostFlags(const Setting& setting) {
  if (setting.host != HostBuild::Sanitized) return {};
  // The final 0 leaves an ASAN_OPTIONS that is already set as it is.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  // gcc defines a left shift of a negative value as the two's complement
  // shift, as the dialect does.
  return {"-fsanitize=undefined,address", "-fno-sanitize=shift-base", "-fno-sanitize-recover=all"};
}

// The check of a program compiled already.
Check CheckOutcome(const std::string& source, const Setting& setting, const acceptance::CompileOutcome& compiled,
                   const std::string& dir) {
  // Comes first because a program that does not fit has no run to compare, so the host's values
  // would be wasted.
  if (!compiled.ok && FitsNot(compiled.error))
    return {Verdict::DoesNotFit, compiled.error};
  acceptance::ExpectedRam expected;
  std::string error;
  // Runs before a compile error is reported: a program that gcc refuses too counts against the
  // generator, not the compiler.
  if (!acceptance::ComputeOnHost(source, acceptance::LocatedVariables(source), dir, expected, error,
                                 HostFlags(setting)))
    return {Verdict::GeneratorFault, error};
  if (!compiled.ok) return {Verdict::CompileError, compiled.error};
  pic12::RunResult run;
  if (!acceptance::RunToEnd(*setting.part, compiled.words, run, error)) return {Verdict::Mismatch, "run failed: " + error};
  const std::string wrong = acceptance::CompareRam(expected, run.ram);
  if (!wrong.empty()) return {Verdict::Mismatch, wrong};
  return {};
}

}  // namespace

Check CheckSource(const std::string& source, const Setting& setting, const std::string& dir) {
  return CheckOutcome(source, setting, acceptance::CompileForPart(source, *setting.part, setting.route, dir), dir);
}

// Any other compile error counts as fitting, so that CompileSeed stops there and keeps the program
// that caused it instead of shrinking it away.
bool CompiledSeed::Fits() const { return compiled.ok || !FitsNot(compiled.error); }

CompiledSeed CompileSeed(uint64_t seed, const Features& features, const std::string& dir, HostBuild host) {
  CompiledSeed result;
  result.seed = seed;
  result.setting = SettingFor(seed, features, host);
  // Each step leaves the generator three bytes of RAM less and divides its statement budget by
  // shrink + 1: 512 program words give 12, 6, 4 and then 3. When nothing fits, the result holds
  // the last attempt, with the setting, program and outcome still belonging together.
  for (int shrink = 0; shrink <= kMaxShrink; ++shrink) {
    result.setting.options.shrink = shrink;
    result.program = Generate(seed, result.setting.options);
    result.compiled =
        acceptance::CompileForPart(result.program.Source(), *result.setting.part, result.setting.route, dir);
    if (result.Fits()) break;
  }
  return result;
}

Check CheckCompiled(const CompiledSeed& seed, const std::string& dir) {
  return CheckOutcome(seed.program.Source(), seed.setting, seed.compiled, dir);
}

void ComputeAheadOnHost(const std::vector<CompiledSeed>& seeds, const std::string& dir) {
  std::map<std::vector<std::string>, std::vector<std::string>> sourcesByFlags;
  for (const CompiledSeed& seed : seeds) {
    // CheckOutcome returns before it needs host values for a program that does not fit, so those
    // are left out. The rest are grouped because one host build takes one set of flags.
    if (seed.Fits()) sourcesByFlags[HostFlags(seed.setting)].push_back(seed.program.Source());
  }
  for (const auto& [flags, sources] : sourcesByFlags) acceptance::ComputeAheadOnHost(sources, dir, flags);
}

Check CheckSeed(uint64_t seed, const Features& features, const std::string& dir, Program* program, HostBuild host) {
  const CompiledSeed compiled = CompileSeed(seed, features, dir, host);
  if (program) *program = compiled.program;
  return CheckCompiled(compiled, dir);
}

Program ProgramChecked(uint64_t seed, const Features& features, const std::string& dir) {
  // The default host build serves here, since SettingFor stores it without a draw and it has no
  // influence on the program.
  return CompileSeed(seed, features, dir).program;
}

Program Reduce(const Program& program, const Check& failure, const Setting& setting, const std::string& dir) {
  auto failsAlike = [&](const Program& candidate) {
    const Check check = CheckSource(candidate.Source(), setting, dir);
    if (check.verdict != failure.verdict) return false;
    // Only compile errors must also agree in their text. For a mismatch the verdict is enough, so
    // the reduced program may differ in another variable than the first one did.
    return failure.verdict != Verdict::CompileError || FirstError(check.detail) == FirstError(failure.detail);
  };
  Program smallest = program;
  // Passes repeat until one removes nothing, because a statement needed earlier may become
  // removable once a later one is gone. Each candidate costs a compilation and often a run.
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
