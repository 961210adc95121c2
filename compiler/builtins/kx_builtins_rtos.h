#pragma once
// The timing arithmetic of the co-operative scheduler (#use rtos, #task):
// the minor cycle, the repeating schedule and the spread of the tasks over
// its cycles, the Timer0 set-up that paces it and the "Task Schedule:"
// block of the symbol file. All times are in units of 100 ns. Failures
// raise Ecerror 87 with the reason.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lusk {

struct RTOS_TASK_TIMING {
  int64_t rate = 10000;  // 1 ms until RATE is given
  int64_t max = 0;
  bool rate_given = false, max_given = false;
  uint32_t first_cycle = 0;  // set by BUILD_TASK_SCHEDULE
};

// The minor cycle when MINOR_CYCLE was not given: the greatest common
// divisor of the rates given; without any, the largest maximum run time
// given, else 10 ms.
int64_t COMPUTE_MINOR_CYCLE(const std::vector<RTOS_TASK_TIMING>& tasks);

// Completes the tasks (rates and maxima not given, first cycles) for the
// minor cycle m and gives the number of minor cycles after which the
// schedule repeats (the least common multiple of the rates over m; more
// than 65535 raises 87). Each task goes, smallest rate first, to the
// first of its rate's cycles with the least load of maxima already there.
uint32_t BUILD_TASK_SCHEDULE(std::vector<RTOS_TASK_TIMING>& tasks, int64_t m);

// Whether task t (with its first cycle) runs in minor cycle i.
bool RTOS_TASK_RUNS_IN(const RTOS_TASK_TIMING& t, int64_t m, uint32_t i);

// "500 ns", "2.5 us", "1.5 ms", "2 s".
std::string FORMAT_RTOS_TIME(int64_t t);

// Timer0 pacing one minor cycle m at the clock: the prescaler code of the
// option register (8 for none) and the timer ticks a cycle lasts.
struct RTOS_TIMER_PLAN {
  int prescaler_code = 8;
  int32_t prescaler = 1;
  int32_t ticks = 0;
  int32_t hns_per_tick = 0;
};
// A clock of 0 raises 84 (no #use delay); a minor cycle that needs more
// than 256 x 255 instruction cycles a tick raises 87.
RTOS_TIMER_PLAN RTOS_TIMER_SETUP(int64_t m, uint32_t clock_frequency);

// The "Task Schedule:" block for tasks named `names` (same order).
void WRITE_SCHEDULE_BLOCK(std::ostream& out, const std::vector<RTOS_TASK_TIMING>& tasks,
                          const std::vector<std::string>& names, int64_t m, uint32_t hyperperiod);

}  // namespace lusk
