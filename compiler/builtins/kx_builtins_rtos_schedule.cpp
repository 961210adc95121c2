/*
 * Turns each task's rate into a whole number of minor cycles, and bases the repeat length, the
 * spread of the tasks and the printed block on that count. The minor cycle comes first, because
 * BUILD_TASK_SCHEDULE needs it to fill in the tasks in place. The block writer then relies on
 * those completed rates, maxima and first cycles, and on the same minor cycle. The timer set-up
 * needs only the minor cycle and the clock.
 */
#include "builtins/kx_builtins_rtos.h"

#include <algorithm>
#include <numeric>

#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

constexpr uint32_t kLongestSchedule = 65535;
constexpr int64_t kDefaultCycle = 100000;  // 10 ms

[[noreturn]] void ScheduleOutOfRange(const std::string& why) { throw Ecerror(kUseValueOutOfRange, why); }

// Thousandths of `unit`, rounded, as "1.5" ("2" without a fraction).
std::string Decimal(int64_t t, int64_t unit) {
  const int64_t thousandths = (t * 1000 + unit / 2) / unit;
  std::string text = std::to_string(thousandths / 1000);
  // Adding 1000 keeps the leading zeros: 50 thousandths become "1050", then "050", and end as
  // "05".
  std::string fraction = std::to_string(1000 + thousandths % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

uint32_t CyclesOfRate(const RTOS_TASK_TIMING& t, int64_t m) { return uint32_t(t.rate / m); }

uint32_t Hyperperiod(const std::vector<RTOS_TASK_TIMING>& tasks, int64_t m) {
  uint64_t h = 1;
  for (const RTOS_TASK_TIMING& t : tasks) {
    h = std::lcm(h, uint64_t(CyclesOfRate(t, m)));
    // Checking inside the loop keeps h at 16 bits before each lcm, so the 64-bit product can't
    // overflow.
    if (h > kLongestSchedule) ScheduleOutOfRange("Schedule longer than 65535 minor cycles");
  }
  return uint32_t(h);
}

// The sum of the maxima of the scheduled tasks that run in cycle c.
int64_t ProcessorLoad(const std::vector<RTOS_TASK_TIMING>& tasks, const std::vector<bool>& scheduled, int64_t m, uint32_t c) {
  int64_t load = 0;
  for (size_t k = 0; k < tasks.size(); ++k)
    if (scheduled[k] && RTOS_TASK_RUNS_IN(tasks[k], m, c)) load += tasks[k].max;
  return load;
}

// Greedy placement: a task counts as load only once scheduled. With m = 10000, rates 20000, 40000,
// 40000 and maxima 3000, 5000, 1000, the first takes cycle 0, the second sees loads 3000, 0, 3000,
// 0 and takes 1, and the third sees 3000, 5000, 3000, 0 and takes 3. Ties go to the earlier task
// and the earlier cycle.
void SpreadFirstCycles(std::vector<RTOS_TASK_TIMING>& tasks, int64_t m) {
  std::vector<bool> scheduled(tasks.size(), false);
  for (size_t round = 0; round < tasks.size(); ++round) {
    size_t next = tasks.size();
    for (size_t k = 0; k < tasks.size(); ++k)
      if (!scheduled[k] && (next == tasks.size() || tasks[k].rate < tasks[next].rate)) next = k;
    RTOS_TASK_TIMING& t = tasks[next];
    uint32_t best = 0;
    int64_t least = -1;
    for (uint32_t c = 0; c < CyclesOfRate(t, m); ++c) {
      const int64_t load = ProcessorLoad(tasks, scheduled, m, c);
      if (least < 0 || load < least) least = load, best = c;
    }
    t.first_cycle = best;
    scheduled[next] = true;
  }
}

}  // namespace

int64_t COMPUTE_MINOR_CYCLE(const std::vector<RTOS_TASK_TIMING>& tasks) {
  int64_t m = 0;
  // gcd(0, x) is x, so starting from 0 lets the first rate through unchanged.
  for (const RTOS_TASK_TIMING& t : tasks)
    if (t.rate_given) m = std::gcd(m, t.rate);
  if (m != 0) return m;
  for (const RTOS_TASK_TIMING& t : tasks)
    if (t.max_given) m = std::max(m, t.max);
  return m != 0 ? m : kDefaultCycle;
}

uint32_t BUILD_TASK_SCHEDULE(std::vector<RTOS_TASK_TIMING>& tasks, int64_t m) {
  // Must come before any rate is divided by m.
  if (m <= 0) ScheduleOutOfRange("MINOR_CYCLE must not be 0");
  std::vector<RTOS_TASK_TIMING> given;
  size_t without_rate = 0, without_max = 0;
  for (const RTOS_TASK_TIMING& t : tasks) {
    if (t.rate_given) given.push_back(t);
    without_rate += t.rate_given ? 0 : 1;
    without_max += t.max_given ? 0 : 1;
  }
  const uint32_t h = given.empty() ? 1 : Hyperperiod(given, m);
  // Tasks without a rate share the schedule; each runs at least every cycle.
  const int64_t shared = std::max<int64_t>(1, int64_t(h) / int64_t(std::max<size_t>(without_rate, 1))) * m;
  for (RTOS_TASK_TIMING& t : tasks) {
    // With h = 6 and two tasks without a rate, each gets 3 * m.
    if (!t.rate_given) t.rate = shared;
    if (!t.max_given) t.max = m / int64_t(std::max<size_t>(without_max, 1));
  }
  SpreadFirstCycles(tasks, m);
  // Computed again over all tasks, since a shared rate need not divide h: h = 5 shared by two
  // gives 2 cycles, and the schedule repeats after 10.
  return Hyperperiod(tasks, m);
}

bool RTOS_TASK_RUNS_IN(const RTOS_TASK_TIMING& t, int64_t m, uint32_t i) {
  const uint32_t every = CyclesOfRate(t, m);
  // A rate below m gives 0 cycles; the first test then avoids a division by zero and the task runs
  // in no cycle. The second stops the unsigned subtraction from wrapping.
  return every != 0 && i >= t.first_cycle && (i - t.first_cycle) % every == 0;
}

std::string FORMAT_RTOS_TIME(int64_t t) {
  if (t <= 9) return std::to_string(t * 100) + " ns";
  if (t <= 9999) return std::to_string(t / 10) + (t % 10 != 0 ? "." + std::to_string(t % 10) : "") + " us";
  if (t <= 9999999) return Decimal(t, 10000) + " ms";
  return Decimal(t, 10000000) + " s";
}

// At 20 MHz and m = 10000, q is 2, cycles 5000 and least 20; the code stops at 4, giving prescaler
// 32, 156 ticks and 64 units a tick.
RTOS_TIMER_PLAN RTOS_TIMER_SETUP(int64_t m, uint32_t clock_frequency) {
  if (clock_frequency == 0) throw Ecerror(kNeedsUseDelay, "");
  const int64_t q = std::max<int64_t>(1, 40000000 / int64_t(clock_frequency));
  const int64_t cycles = m / q;
  // The least prescaler that keeps a minor cycle within 255 timer ticks.
  const int64_t least = (cycles + 254) / 255;
  if (least > 256) ScheduleOutOfRange("Minor cycle too long for this timer");
  RTOS_TIMER_PLAN plan;
  if (least >= 2) {
    int code = 0;
    while ((int64_t(2) << code) < least) ++code;
    plan.prescaler_code = code;
    plan.prescaler = 2 << code;
  }
  plan.ticks = int32_t(cycles / plan.prescaler);
  if (plan.ticks < 1) ScheduleOutOfRange("Minor cycle too short for this timer");
  plan.hns_per_tick = int32_t(q * plan.prescaler);
  return plan;
}

void WRITE_SCHEDULE_BLOCK(std::ostream& out, const std::vector<RTOS_TASK_TIMING>& tasks,
                          const std::vector<std::string>& names, int64_t m, uint32_t hyperperiod) {
  out << "\nTask Schedule:\n";
  uint32_t empty = 0;
  for (uint32_t i = 0; i < hyperperiod; ++i) {
    bool ran = false;
    for (size_t k = 0; k < tasks.size(); ++k) {
      if (!RTOS_TASK_RUNS_IN(tasks[k], m, i)) continue;
      // Idle cycles are held back until a task runs, so a run of them prints as one wait, ahead of
      // that cycle's first task only.
      if (empty != 0) out << "    Wait " << FORMAT_RTOS_TIME(empty * m) << "\n";
      empty = 0;
      std::string time = FORMAT_RTOS_TIME(tasks[k].max);
      if (time.size() < 7) time.insert(0, 7 - time.size(), ' ');
      out << "    " << time << "  " << (k < names.size() ? names[k] : std::string()) << "\n";
      ran = true;
    }
    if (ran) out << "    Sync to next " << FORMAT_RTOS_TIME(m) << "\n";
    else ++empty;
  }
  // Idle cycles at the end of the schedule have no later task to print them.
  if (empty != 0) out << "    Wait " << FORMAT_RTOS_TIME(empty * m) << "\n";
}

}  // namespace lusk
