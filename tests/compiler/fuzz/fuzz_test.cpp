// The random tester's fixed seeds: generated programs compiled for the
// 12F508, 10F200, 12F509, 16F505 (gpsim) and the 16F57 (the rig's
// simulator), *=5 and *=8, at optimisation levels 0, 5 and 9, must leave
// the values gcc computes (gcc builds them without the sanitizers: the long
// runs of scripts/fuzz-compiler check the generator with them). The seeds
// are split into shards that ctest runs side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_check.h"
#include "temp_dir.h"

namespace {

constexpr int kShards = 16;
constexpr int kProgramsPerShard = 16;
// Seeds a shard may use: a program that does not fit its part tests
// nothing, and the next seed takes its place.
constexpr int kSeedsPerShard = 24;
constexpr uint64_t kFirstSeed = 1000;

// The check's failure, with its detail and program, as the test's message.
void Explain(uint64_t seed, const randprog::Setting& setting, const randprog::Check& check,
             const randprog::Program& program) {
  if (check.verdict != randprog::Verdict::Pass && check.verdict != randprog::Verdict::DoesNotFit)
    ADD_FAILURE() << "seed " << seed << " on the " << setting.Describe() << ": "
                  << randprog::VerdictName(check.verdict) << "\n"
                  << check.detail << "\n"
                  << program.Source();
}

// Checks the seed's program; the verdict, and a failure's detail and
// program as the test's message.
randprog::Verdict CheckAndExplain(uint64_t seed, const randprog::Features& features, randprog::HostBuild host) {
  testsupport::TempDir dir;
  randprog::Program program;
  const randprog::Check check = randprog::CheckSeed(seed, features, dir.path(), &program, host);
  Explain(seed, randprog::SettingFor(seed, features), check, program);
  return check.verdict;
}

class FixedSeeds : public testing::TestWithParam<int> {};

// The shard's programs are compiled first (each seed in a folder of its
// own), so that gcc works out the values of all of them in one host build.
TEST_P(FixedSeeds, LeaveTheHostsValues) {
  testsupport::TempDir dir;
  auto folder = [&dir](uint64_t seed) { return dir / ("seed" + std::to_string(seed)); };
  std::vector<randprog::CompiledSeed> programs;
  for (int i = 0; i < kSeedsPerShard && programs.size() < kProgramsPerShard; ++i) {
    const uint64_t seed = kFirstSeed + static_cast<uint64_t>(GetParam()) * kSeedsPerShard + i;
    dir.MakeDir("seed" + std::to_string(seed));
    randprog::CompiledSeed program =
        randprog::CompileSeed(seed, randprog::FixedSeedFeatures(), folder(seed), randprog::HostBuild::Plain);
    if (program.Fits()) programs.push_back(std::move(program));
  }
  randprog::ComputeAheadOnHost(programs, dir.path());
  for (const randprog::CompiledSeed& program : programs)
    Explain(program.seed, program.setting, randprog::CheckCompiled(program, folder(program.seed)), program.program);
  // The generator sizes programs for their part: most fit.
  EXPECT_EQ(programs.size(), size_t(kProgramsPerShard));
}

// Seeds of the long runs whose programs C and the dialect once computed
// apart (the generator's fault, not the compiler's): 293748426488 compares
// (int32)(7) & 1, unsigned in C, with a negative signed int8;
// 295062859993 subtracts (-0x11) << 1, a signed byte in the dialect, from a
// byte and widens the result.
// Both were found before the generator wrote bit fields and the other
// later forms: their programs come back without those.
TEST(SeedsOfLongRuns, LeaveTheHostsValues) {
  for (uint64_t seed : {293748426488ull, 295062859993ull})
    EXPECT_EQ(CheckAndExplain(seed, randprog::EarlierForms(), randprog::HostBuild::Sanitized), randprog::Verdict::Pass);
}

// The programs written for measuring are the ones the tester checks, also
// where it makes a program smaller to fit its part (seed 1000 does not fit
// the 10F200 as first generated).
TEST(ProgramChecked, IsTheProgramTheTesterChecks) {
  for (uint64_t seed : {1000ull, 1001ull}) {
    testsupport::TempDir dir;
    randprog::Program checked;
    randprog::CheckSeed(seed, randprog::Features{}, dir.path(), &checked);
    EXPECT_EQ(randprog::ProgramChecked(seed, randprog::Features{}, dir.path()).Source(), checked.Source()) << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(RandomPrograms, FixedSeeds, testing::Range(0, kShards));

}  // namespace
