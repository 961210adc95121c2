// The random tester's fixed seeds: generated programs compiled for the
// 12F508, 10F200, 12F509, 16F505 (gpsim) and the 16F57 (the rig's
// simulator), *=5 and *=8, at optimisation levels 0, 5 and 9, must leave
// the values gcc computes (gcc builds them without the sanitizers: the long
// runs of scripts/fuzz-compiler check the generator with them). The seeds
// are split into shards that ctest runs side by side.
#include <gtest/gtest.h>

#include <string>

#include "program_check.h"
#include "temp_dir.h"

namespace {

constexpr int kShards = 16;
constexpr int kProgramsPerShard = 16;
// Seeds a shard may use: a program that does not fit its part tests
// nothing, and the next seed takes its place.
constexpr int kSeedsPerShard = 24;
constexpr uint64_t kFirstSeed = 1000;

// Checks the seed's program; the verdict, and a failure's detail and
// program as the test's message.
randprog::Verdict CheckAndExplain(uint64_t seed, const randprog::Features& features, randprog::HostBuild host) {
  testsupport::TempDir dir;
  randprog::Program program;
  const randprog::Check check = randprog::CheckSeed(seed, features, dir.path(), &program, host);
  if (check.verdict != randprog::Verdict::Pass && check.verdict != randprog::Verdict::DoesNotFit)
    ADD_FAILURE() << "seed " << seed << " on the " << randprog::SettingFor(seed, features).Describe() << ": "
                  << randprog::VerdictName(check.verdict) << "\n"
                  << check.detail << "\n"
                  << program.Source();
  return check.verdict;
}

class FixedSeeds : public testing::TestWithParam<int> {};

TEST_P(FixedSeeds, LeaveTheHostsValues) {
  int tested = 0;
  for (int i = 0; i < kSeedsPerShard && tested < kProgramsPerShard; ++i) {
    const uint64_t seed = kFirstSeed + static_cast<uint64_t>(GetParam()) * kSeedsPerShard + i;
    if (CheckAndExplain(seed, randprog::FixedSeedFeatures(), randprog::HostBuild::Plain) !=
        randprog::Verdict::DoesNotFit)
      ++tested;
  }
  // The generator sizes programs for their part: most fit.
  EXPECT_EQ(tested, kProgramsPerShard);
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
