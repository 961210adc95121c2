// The scheduler's timing arithmetic: minor cycle, repeating schedule,
// first cycles, Timer0 pacing, time texts and the "Task Schedule:" block.
#include <gtest/gtest.h>

#include <sstream>

#include "builtins/kx_builtins_rtos.h"
#include "frontend/kx_read_diag.h"

namespace lusk {
namespace {

// Times here count units of 100 ns, so 10000 of them make 1 ms and a value of 5 prints as "500
// ns".
constexpr int64_t kMs = 10000;

// A task with a rate, and with a maximum run time unless max is negative; a maximum of 0 still
// counts as given.
RTOS_TASK_TIMING Rate(int64_t rate, int64_t max = -1) {
  RTOS_TASK_TIMING t;
  t.rate = rate, t.rate_given = true;
  if (max >= 0) t.max = max, t.max_given = true;
  return t;
}

// The unit changes once a full one is reached (9999 stays "999.9 us", 10000 is "1 ms"). Trailing
// zeros are dropped, and 1.2345 ms is rounded to three decimals, "1.235 ms".
TEST(RtosSchedule, TimeTexts) {
  const std::pair<int64_t, const char*> cases[] = {{5, "500 ns"},      {25, "2.5 us"},  {30, "3 us"},
                                                   {15000, "1.5 ms"}, {20000000, "2 s"}, {10000, "1 ms"},
                                                   {12345, "1.235 ms"}, {9999, "999.9 us"}, {0, "0 ns"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(FORMAT_RTOS_TIME(t), text) << t;
}

// The minor cycle is the greatest common divisor of the rates, the hyperperiod their least common
// multiple counted in minor cycles. For 10, 15 and 35 ms the divisor is 5 ms and the multiple 210
// ms, hence 42 cycles.
TEST(RtosSchedule, MinorCycleAndHyperperiod) {
  struct Case {
    std::vector<int64_t> rates;
    int64_t minor;
    uint32_t hyperperiod;
  } cases[] = {{{10 * kMs, 30 * kMs}, 10 * kMs, 3},
               {{10 * kMs, 15 * kMs}, 5 * kMs, 6},
               {{10 * kMs, 15 * kMs, 35 * kMs}, 5 * kMs, 42},
               {{7 * kMs}, 7 * kMs, 1}};
  for (const Case& c : cases) {
    std::vector<RTOS_TASK_TIMING> tasks;
    for (int64_t r : c.rates) tasks.push_back(Rate(r));
    const int64_t m = COMPUTE_MINOR_CYCLE(tasks);
    EXPECT_EQ(m, c.minor);
    EXPECT_EQ(BUILD_TASK_SCHEDULE(tasks, m), c.hyperperiod);
  }
}

TEST(RtosSchedule, WithoutRatesTheMaximaOrTenMilliseconds) {
  std::vector<RTOS_TASK_TIMING> none(2);
  EXPECT_EQ(COMPUTE_MINOR_CYCLE(none), 10 * kMs);
  // With no rate given, a given maximum sets the minor cycle in place of the 10 ms default.
  none[1].max = 3 * kMs, none[1].max_given = true;
  EXPECT_EQ(COMPUTE_MINOR_CYCLE(none), 3 * kMs);
  // Both then run every cycle, the one without a maximum gets the cycle.
  EXPECT_EQ(BUILD_TASK_SCHEDULE(none, 3 * kMs), 1u);
  // BUILD_TASK_SCHEDULE writes the filled-in rate and maximum back into the caller's records.
  EXPECT_EQ(none[0].rate, 3 * kMs);
  EXPECT_EQ(none[0].max, 3 * kMs);
}

TEST(RtosSchedule, TooLongAScheduleIsRefused) {
  // 65537 and 65539 share no factor, so the schedule would repeat after 65537 x 65539 = 4295229443
  // cycles, more than 32 bits hold.
  std::vector<RTOS_TASK_TIMING> tasks = {Rate(1), Rate(65537), Rate(65539)};
  try {
    BUILD_TASK_SCHEDULE(tasks, 1);
    FAIL();
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, kUseValueOutOfRange);
  }
}

// Smallest rate first, each to the least loaded of its cycles.
TEST(RtosSchedule, FirstCyclesSpreadTheLoad) {
  // The 1 ms task loads all four cycles with 2000. Task 0 finds cycles 0 and 1 equal and takes the
  // earlier, which gives 7000, 2000, 7000, 2000. Task 2 then goes to cycle 1, and task 3 finds 1
  // and 3 level at 3000 and takes 1.
  std::vector<RTOS_TASK_TIMING> tasks = {Rate(2 * kMs, 5000), Rate(1 * kMs, 2000), Rate(2 * kMs, 1000),
                                         Rate(4 * kMs, 1000)};
  ASSERT_EQ(BUILD_TASK_SCHEDULE(tasks, kMs), 4u);
  EXPECT_EQ(tasks[1].first_cycle, 0u);
  EXPECT_EQ(tasks[0].first_cycle, 0u);
  EXPECT_EQ(tasks[2].first_cycle, 1u);
  EXPECT_EQ(tasks[3].first_cycle, 1u);
  EXPECT_TRUE(RTOS_TASK_RUNS_IN(tasks[2], kMs, 3));
  EXPECT_FALSE(RTOS_TASK_RUNS_IN(tasks[3], kMs, 3));
  // Cycle 5 lies past the hyperperiod of 4: a task runs at its first cycle plus any multiple of
  // its period, here 1 + 4.
  EXPECT_TRUE(RTOS_TASK_RUNS_IN(tasks[3], kMs, 5));
}

// An instruction cycle is four clocks. Codes 0 to 7 divide by 2 to 256 and 8 means no prescaler;
// the smallest divider whose count fits the 8-bit timer is taken. 10000 cycles over 32 would be
// 312, so 64 is used, and 156.25 is cut to 156.
TEST(RtosSchedule, TimerPacing) {
  struct Case {
    int64_t minor;
    uint32_t clock;
    int code, ticks;
  } cases[] = {{kMs, 4000000, 1, 250},        // 1000 cycles: 4 x 250
               {10 * kMs, 4000000, 5, 156},   // 10000 cycles: 64 x 156
               {2000, 4000000, 8, 200},       // 200 cycles: no prescaler
               {3000, 4000000, 0, 150},       // 300 cycles need two
               {10 * kMs, 20000000, 7, 195}};
  for (const Case& c : cases) {
    const RTOS_TIMER_PLAN plan = RTOS_TIMER_SETUP(c.minor, c.clock);
    EXPECT_EQ(plan.prescaler_code, c.code) << c.minor;
    EXPECT_EQ(plan.ticks, c.ticks) << c.minor;
  }
  EXPECT_THROW(RTOS_TIMER_SETUP(kMs, 0), Ecerror);
  // One second at 4 MHz is 1000000 cycles, still 3906 ticks at the largest divider of 256.
  EXPECT_THROW(RTOS_TIMER_SETUP(1000 * kMs, 4000000), Ecerror);
}

TEST(RtosSchedule, ScheduleBlock) {
  std::vector<RTOS_TASK_TIMING> tasks = {Rate(10 * kMs, 20), Rate(30 * kMs, 5000)};
  const uint32_t h = BUILD_TASK_SCHEDULE(tasks, 10 * kMs);
  // Moves "slow" to the second cycle by hand, so that the block shows a first cycle other than 0.
  tasks[1].first_cycle = 1;
  std::ostringstream out;
  // "lone" runs in the first of four cycles; the three empty ones after it are merged into a
  // single "Wait 30 ms".
  WRITE_SCHEDULE_BLOCK(out, {Rate(40 * kMs, 20)}, {"lone"}, 10 * kMs, 4);
  WRITE_SCHEDULE_BLOCK(out, tasks, {"fast", "slow"}, 10 * kMs, h);
  EXPECT_EQ(out.str(),
            "\nTask Schedule:\n       2 us  lone\n    Sync to next 10 ms\n    Wait 30 ms\n"
            "\nTask Schedule:\n       2 us  fast\n    Sync to next 10 ms\n       2 us  fast\n     500 us  slow\n"
            "    Sync to next 10 ms\n       2 us  fast\n    Sync to next 10 ms\n");
}

}  // namespace
}  // namespace lusk
