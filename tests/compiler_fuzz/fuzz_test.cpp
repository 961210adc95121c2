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

class FixedSeeds : public testing::TestWithParam<int> {};

TEST_P(FixedSeeds, LeaveTheHostsValues) {
  int tested = 0;
  for (int i = 0; i < kSeedsPerShard && tested < kProgramsPerShard; ++i) {
    const uint64_t seed = kFirstSeed + static_cast<uint64_t>(GetParam()) * kSeedsPerShard + i;
    testsupport::TempDir dir;
    randprog::Program program;
    const randprog::Check check =
        randprog::CheckSeed(seed, randprog::FixedSeedFeatures(), dir.path(), &program, randprog::HostBuild::Plain);
    if (check.verdict == randprog::Verdict::DoesNotFit) continue;
    ++tested;
    EXPECT_EQ(check.verdict, randprog::Verdict::Pass)
        << "seed " << seed << " on the " << randprog::SettingFor(seed, randprog::FixedSeedFeatures()).Describe() << ": "
        << randprog::VerdictName(check.verdict) << "\n"
        << check.detail << "\n"
        << program.Source();
  }
  // The generator sizes programs for their part: most fit.
  EXPECT_EQ(tested, kProgramsPerShard);
}

INSTANTIATE_TEST_SUITE_P(RandomPrograms, FixedSeeds, testing::Range(0, kShards));

}  // namespace
