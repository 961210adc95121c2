// The co-operative scheduler through the command-line compiler, run in
// gpsim: when each task runs (its pin's toggles or its counter's writes,
// stamped with gpsim's cycle count) against the schedule the symbol file
// reports, the task built-ins at run time, and the diagnostics of bad
// directives and calls. Our simulator runs the programs again, with
// Timer0 counting, to count the stack's levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using Built = pic12::CompiledProgram;

Built Compile(testsupport::TempDir& dir, const std::string& source) {
  return pic12::CompileWithVixc(dir, source, {pic12::DeviceHeaderOption()});
}

const pic12::Part& Part12F508() { return *pic12::FindPart("12F508"); }

// The cycles at which bit `bit` of the logged register changed.
std::vector<uint64_t> Toggles(const pic12::RegisterWrites& writes, int bit) {
  std::vector<uint64_t> at;
  int level = -1;
  for (const auto& [cycle, value] : writes) {
    const int now = (value >> bit) & 1;
    if (level >= 0 && now != level) at.push_back(cycle);
    level = now;
  }
  return at;
}

// The cycles of the writes of a counter that reached each value 1, 2 ...
std::vector<uint64_t> Counts(const pic12::RegisterWrites& writes) {
  std::vector<uint64_t> at;
  for (const auto& [cycle, value] : writes)
    if (value == at.size() + 1) at.push_back(cycle);
  return at;
}

// Each step between events is `cycles` apart within one Timer0 tick
// (`tick` instruction cycles) and the few cycles of the wait loop.
void ExpectSteps(const std::vector<uint64_t>& at, uint64_t cycles, uint64_t tick, const std::string& what) {
  for (size_t k = 1; k < at.size(); ++k) {
    const int64_t step = int64_t(at[k] - at[k - 1]);
    EXPECT_LE(std::llabs(step - int64_t(cycles)), int64_t(tick) + 8) << what << " step " << k << ": " << step;
  }
}

// Times of changes counted from the first change.
pic12::RegisterWrites FromFirst(pic12::RegisterWrites writes) {
  const uint64_t first = writes.empty() ? 0 : writes.front().first;
  for (auto& write : writes) write.first -= first;
  return writes;
}

// Our simulator, with Timer0 counting, runs the program as gpsim did: the
// same changes of `reg`, as far apart within a pass of the scheduler's
// wait loop (gpsim's log also holds writes of the value a register
// already had, and its stamps run one cycle behind our count), and no
// call pushes a return address out of the 2-level stack.
void ExpectOurSimulatorAgrees(const pic12::Part& part, const pic12::ProgramWords& words, int reg,
                              const pic12::RegisterWrites& gpsim, uint64_t cycles) {
  pic12::Simulator sim(part);
  sim.timer0Counts = true;
  sim.Load(words);
  pic12::RegisterWrites expected;
  const uint8_t initial = sim.ReadRegister(reg);
  for (const auto& [cycle, value] : gpsim)
    if (value != (expected.empty() ? initial : expected.back().second)) expected.emplace_back(cycle, value);
  const pic12::RegisterWrites ours = FromFirst(pic12::SimulatorRegisterWrites(sim, reg, cycles));
  expected = FromFirst(expected);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t k = 0; k < ours.size(); ++k) {
    EXPECT_EQ(ours[k].second, expected[k].second) << "change " << k;
    EXPECT_LE(std::llabs(int64_t(ours[k].first - expected[k].first)), 5) << "change " << k;
  }
  EXPECT_EQ(sim.stackOverflows, 0);
}

// Three tasks toggle a pin each, at 1, 2 and 3 ms with a 1 ms minor cycle
// (1000 instruction cycles at 4 MHz; Timer0 ticks every 4).
TEST(Rtos, ThreeTasksRunAtTheirRates) {
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#include <12F508.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n#use fast_io(B)\n"
                              "#use rtos(timer=0)\n"
                              "#task(rate=1ms, max=100us)\nvoid fast(void) { output_toggle(PIN_B0); }\n"
                              "#task(rate=2ms, max=100us)\nvoid middle(void) { output_toggle(PIN_B1); }\n"
                              "#task(rate=3ms)\nvoid slow(void) { output_toggle(PIN_B2); }\n"
                              "void main(void) {\n  output_b(0);\n  set_tris_b(0x08);\n  rtos_run();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  // The schedule: "fast" every cycle, "middle" in the even ones, "slow"
  // from cycle 1 on (the least loaded of its first three).
  std::string sym = testsupport::ReadFile(dir / "prog.sym");
  sym.erase(std::remove(sym.begin(), sym.end(), '\r'), sym.end());
  EXPECT_NE(sym.find("Task Schedule:\n     100 us  fast\n     100 us  middle\n    Sync to next 1 ms\n"
                     "     100 us  fast\n       1 ms  slow\n    Sync to next 1 ms\n"),
            std::string::npos)
      << sym;
  // Nothing in this program returns (each task jumps back to the
  // scheduler, main never ends): no RETLW stands behind a task's jump.
  for (const auto& [address, word] : built.words) EXPECT_NE(word & 0xF00, 0x800) << "RETLW at " << address;
  const pic12::RegisterWrites writes = pic12::GpsimRegisterWrites(Part12F508(), built.words, 6, 24500);
  const std::vector<uint64_t> fast = Toggles(writes, 0), middle = Toggles(writes, 1), slow = Toggles(writes, 2);
  // 24 minor cycles and the start of the 25th; "fast" toggles at the start
  // of each, one Timer0 tick apart at most.
  ASSERT_EQ(fast.size(), 25u);
  ExpectSteps(fast, 1000, 4, "fast");
  // The others in their cycles (the first cycle and every rate-th), right
  // behind the tasks before them.
  const auto expect_cycles = [&fast](const std::vector<uint64_t>& at, size_t first, size_t rate, const char* what) {
    EXPECT_EQ(at.size(), (fast.size() - first + rate - 1) / rate) << what;
    for (size_t k = 0; k < at.size() && first + k * rate < fast.size(); ++k) {
      const uint64_t start = fast[first + k * rate];
      EXPECT_TRUE(at[k] > start && at[k] - start < 120) << what << " run " << k << ": " << at[k] << " " << start;
    }
  };
  expect_cycles(middle, 0, 2, "middle");
  expect_cycles(slow, 1, 3, "slow");
  ExpectOurSimulatorAgrees(Part12F508(), built.words, 6, writes, 24500);
}

// A task that gives up the processor halfway goes on from there in its
// next run, then starts again from its beginning.
TEST(Rtos, YieldGoesOnInTheNextRun) {
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#include <12F508.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n"
                              "#use rtos(timer=0, minor_cycle=1ms)\nint8 a, b;\n#locate a = 0x1E\n#locate b = 0x1F\n"
                              "#task(rate=1ms, max=100us)\nvoid ta(void) { a++; }\n"
                              "#task(rate=2ms, max=100us)\nvoid tb(void) { b++; rtos_yield(); b += 16; }\n"
                              "void main(void) {\n  a = 0; b = 0;\n  rtos_run();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RegisterWrites a = pic12::GpsimRegisterWrites(Part12F508(), built.words, 0x1E, 8500);
  const pic12::RegisterWrites b = pic12::GpsimRegisterWrites(Part12F508(), built.words, 0x1F, 8500);
  ExpectSteps(Counts(a), 1000, 4, "a");
  EXPECT_EQ(Counts(a).size(), 9u);
  std::vector<int> values;
  for (const auto& [cycle, value] : b) values.push_back(value);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 17, 18, 34, 35}));
  ExpectOurSimulatorAgrees(Part12F508(), built.words, 0x1F, b, 8500);
  // A part of one bank has no bank to select at the return and resume
  // points: no BCF FSR,5 / 6 / 7.
  for (const auto& [address, word] : built.words)
    EXPECT_TRUE(word != 0x4A4 && word != 0x4C4 && word != 0x4E4) << "at " << address;
}

// Semaphores, a condition awaited, a task disabled and enabled again, and
// RTOS_TERMINATE, which returns from RTOS_RUN; on a one-page part, and with
// the waiting task in the upper half of the second page of a two-page part.
void RunWaitSignalAwaitDisableTerminate(const std::string& part_name, const std::string& org) {
  SCOPED_TRACE(part_name);
  testsupport::TempDir dir;
  const Built built = Compile(
      dir,
      "#include <" + part_name + ".h>\n#fuses NOWDT\n#use delay(clock=4000000)\n#use rtos(timer=0, minor_cycle=1ms)\n"
      "int8 a, b, c, sem, done;\n#locate a = 0x1B\n#locate b = 0x1C\n#locate c = 0x1D\n#locate sem = 0x1E\n"
      "#locate done = 0x1F\n#task(rate=1ms, max=100us)\nvoid counter(void);\n"
      "#task(rate=1ms, max=100us)\n" + org + "void waiter(void) {\n  rtos_wait(sem);\n  b++;\n"
      "  rtos_await(a >= 12);\n  c++;\n}\n"
      "void counter(void) {\n  a++;\n  if (a == 3 || a == 5) rtos_signal(sem);\n  if (a == 11) rtos_disable(waiter);\n"
      "  if (a == 14) rtos_enable(waiter);\n  if (a == 20) rtos_terminate();\n}\n"
      "void main(void) {\n  a = 0; b = 0; c = 0; sem = 0; done = 0;\n  rtos_run();\n  done = a;\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::Part& part = *pic12::FindPart(part_name);
  const pic12::RegisterWrites b = pic12::GpsimRegisterWrites(part, built.words, 0x1C, 25000);
  const pic12::RegisterWrites c = pic12::GpsimRegisterWrites(part, built.words, 0x1D, 25000);
  const pic12::RegisterWrites done = pic12::GpsimRegisterWrites(part, built.words, 0x1F, 25000);
  const pic12::RegisterWrites a = pic12::GpsimRegisterWrites(part, built.words, 0x1B, 25000);
  const std::vector<uint64_t> a_at = Counts(a);
  ASSERT_EQ(a_at.size(), 20u);
  // Whether an event came in the minor cycle in which a reached `value`
  // (the waiter runs right after the counter).
  const auto in_cycle_of = [&a_at](uint64_t at, size_t value) { return at > a_at[value - 1] && at - a_at[value - 1] < 100; };
  // The first signal lets the waiter on at once; the await then holds it
  // until a is 12, but it is disabled from 11 to 14; in its next run the
  // second signal lets it through both, and then it waits for good.
  const std::vector<uint64_t> b_at = Counts(b), c_at = Counts(c);
  ASSERT_EQ(b_at.size(), 2u);
  ASSERT_EQ(c_at.size(), 2u);
  EXPECT_TRUE(in_cycle_of(b_at[0], 3));
  EXPECT_TRUE(in_cycle_of(c_at[0], 14));
  EXPECT_TRUE(in_cycle_of(b_at[1], 15));
  EXPECT_TRUE(in_cycle_of(c_at[1], 15));
  // RTOS_TERMINATE returns from RTOS_RUN.
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back().second, 20);
  ExpectOurSimulatorAgrees(part, built.words, 0x1C, b, 25000);
}

TEST(Rtos, WaitSignalAwaitDisableTerminate) {
  RunWaitSignalAwaitDisableTerminate("12F508", "");
  RunWaitSignalAwaitDisableTerminate("12F509", "#org 0x300, 0x3FE\n");
}

// Each bad use: its diagnostic, and no HEX file.
TEST(Rtos, BadUseIsReported) {
  const std::string head = "#include <12F508.h>\n#use delay(clock=4000000)\n";
  const std::string task = "#task(rate=10ms)\nvoid t(void) { }\n";
  const std::string run = "void main(void) { rtos_run(); }\n";
  struct Case {
    std::string source, message;
  } cases[] = {
      {"#include <12F508.h>\n#use rtos(timer=0)\n" + task + run, "Must have a #USE DELAY"},
      {head + "#use rtos(timer=0)\n#use rtos(timer=0)\n" + task + run, "\"Only one USE RTOS allowed\""},
      {head + "#use rtos(timer=0, speedy)\n" + task + run, "\"SPEEDY\""},
      {head + "#use rtos(timer=1)\n" + task + run, "\"TIMER\""},
      {head + "#use rtos(timer=0\n" + task + run, "Expecting a close paren"},
      {head + task + "#use rtos(timer=0)\n" + run, "\"#USE RTOS must appear before #TASK\""},
      {head + "#use rtos(minor_cycle=10ms)\n#task(rate=15ms)\nvoid t(void) { }\n" + run,
       "RATE must be multiple of MINOR_CYCLE"},
      {head + "#use rtos(minor_cycle=10ms)\n#task(rate=5ms)\nvoid t(void) { }\n" + run, "RATE less than MINOR_CYCLE"},
      {head + "#use rtos(minor_cycle=10ms)\n#task(max=15ms)\nvoid t(void) { }\n" + run, "MAX more than MINOR_CYCLE"},
      {head + "#use rtos()\n#task(rate=0ms)\nvoid t(void) { }\n" + run, "RATE must not be 0"},
      {head + "#use rtos()\n#task(queue=255)\nvoid t(void) { }\n" + run, "Queue size is over 255"},
      {head + "#use rtos()\n#task(first_cycle=1)\nvoid t(void) { }\n" + run, "\"FIRST_CYCLE\""},
      {head + "#use rtos()\n" + task + "void main(void) { }\n", "\"RTOS_RUN() required\""},
      {head + "#use rtos()\n" + task + "void main(void) { rtos_run(); rtos_run(); }\n",
       "\"Only one RTOS_RUN allowed\""},
      {head + "#use rtos()\n" + task + "void main(void) { rtos_yield(); rtos_run(); }\n",
       "RTOS call only allowed inside task functions"},
      {head + "#use rtos()\n" + task + "void main(void) { rtos_disable(main); rtos_run(); }\n",
       "Expecting function name"},
      {head + "#use rtos()\n#task(rate=1ms)\nvoid t(void) { rtos_signal(5); }\n" + run, "Expecting LVALUE"},
      {head + "#use rtos()\n#task(rate=1ms)\nvoid t(void) { rtos_msg_poll(); }\n" + run,
       "Message Queue not defined for this task"},
      {head + "#use rtos()\nint8 st[10];\n#task(rate=1ms)\nvoid t(void) { rtos_stats(t, st); }\n" + run, "Undefined identifier"},
      {head + "#use rtos(minor_cycle=1s)\n#task(rate=1s)\nvoid t(void) { }\n" + run, "Minor cycle too long for this timer"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const Built built = Compile(dir, c.source);
    EXPECT_FALSE(built.ok) << c.source;
    EXPECT_NE(built.messages.find(c.message), std::string::npos) << c.source << "\n" << built.messages;
  }
}

// A queue of two bytes between two tasks on a two-bank part (the
// counters in bank 1): a third byte sent is dropped (0), the write position
// wraps, an empty queue reads 0.
TEST(Rtos, MessageQueue) {
  testsupport::TempDir dir;
  const Built built = Compile(dir,
      "#include <12F509.h>\n"
      "#fuses NOWDT\n"
      "#use delay(clock=4000000)\n"
      "#use rtos(timer=0, minor_cycle=1ms)\n"
      "int8 got, oks, run;\n"
      "#locate got = 0x30\n"
      "#locate oks = 0x31\n"
      "#locate run = 0x32\n"
      "#task(rate=1ms, max=100us)\n"
      "void producer(void);\n"
      "#task(rate=1ms, max=100us, queue=1)\n"
      "void consumer(void);\n"
      "void producer(void) {\n"
      "  run++;\n"
      "  if (run == 1) {\n"
      "    oks = rtos_msg_send(consumer, 10);\n"
      "    oks += rtos_msg_send(consumer, 20);\n"
      "    oks += rtos_msg_send(consumer, 99);\n"
      "  }\n"
      "  if (run == 2) {\n"
      "    oks += rtos_msg_send(consumer, 30);\n"
      "    oks += rtos_msg_send(consumer, 40);\n"
      "  }\n"
      "}\n"
      "void consumer(void) {\n"
      "  if (run == 1) {\n"
      "    got = rtos_msg_poll();\n"
      "    got = rtos_msg_read();\n"
      "  }\n"
      "  if (run == 2) {\n"
      "    got = rtos_msg_read();\n"
      "    got = rtos_msg_read();\n"
      "    got = rtos_msg_read();\n"
      "  }\n"
      "}\n"
      "void main(void) {\n"
      "  got = 0; oks = 0; run = 0;\n"
      "  rtos_run();\n"
      "}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::Part& part = *pic12::FindPart("12F509");
  std::vector<int> got, oks;
  const pic12::RegisterWrites got_writes = pic12::GpsimRegisterWrites(part, built.words, 0x30, 4500);
  for (const auto& [cycle, value] : got_writes) got.push_back(value);
  for (const auto& [cycle, value] : pic12::GpsimRegisterWrites(part, built.words, 0x31, 4500)) oks.push_back(value);
  EXPECT_EQ(got, (std::vector<int>{0, 2, 10, 20, 30, 0}));
  EXPECT_EQ(oks, (std::vector<int>{0, 1, 2, 2, 3, 3}));
  ExpectOurSimulatorAgrees(part, built.words, 0x30, got_writes, 4500);
}

// A resume point in the upper half of a page, which a jump through the
// program counter's low byte cannot reach, is reached through a jump laid
// in the lower half.
TEST(Rtos, ResumePointInTheUpperHalfOfThePage) {
  testsupport::TempDir dir;
  const Built built = Compile(dir,
                              "#include <12F508.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n"
                              "#use rtos(timer=0, minor_cycle=1ms)\nint8 a, b;\n#locate a = 0x1E\n#locate b = 0x1F\n"
                              "#task(rate=1ms, max=100us)\nvoid ta(void) {\n  a++;\n"
                              "  b ^= 1; b += 1;\n  b ^= 2; b += 2;\n  b ^= 3; b += 3;\n  b ^= 4; b += 4;\n  b ^= 5; b += 5;\n  b ^= 6; b += 6;\n  b ^= 7; b += 7;\n  b ^= 8; b += 1;\n  b ^= 9; b += 2;\n  b ^= 10; b += 3;\n  b ^= 11; b += 4;\n  b ^= 12; b += 5;\n  b ^= 13; b += 6;\n  b ^= 14; b += 7;\n  b ^= 15; b += 1;\n  b ^= 16; b += 2;\n  b ^= 17; b += 3;\n  b ^= 18; b += 4;\n  b ^= 19; b += 5;\n  b ^= 20; b += 6;\n  b ^= 21; b += 7;\n  b ^= 22; b += 1;\n  b ^= 23; b += 2;\n  b ^= 24; b += 3;\n  b ^= 25; b += 4;\n  b ^= 26; b += 5;\n  b ^= 27; b += 6;\n  b ^= 28; b += 7;\n  b ^= 29; b += 1;\n  b ^= 30; b += 2;\n  b ^= 31; b += 3;\n  b ^= 32; b += 4;\n  b ^= 33; b += 5;\n  b ^= 34; b += 6;\n  b ^= 35; b += 7;\n  b ^= 36; b += 1;\n  b ^= 37; b += 2;\n  b ^= 38; b += 3;\n  b ^= 39; b += 4;\n  b ^= 40; b += 5;\n  b ^= 41; b += 6;\n  b ^= 42; b += 7;\n  b ^= 43; b += 1;\n  b ^= 44; b += 2;\n  b ^= 45; b += 3;\n  b ^= 46; b += 4;\n  b ^= 47; b += 5;\n  b ^= 48; b += 6;\n  b ^= 49; b += 7;\n  b ^= 50; b += 1;\n  b ^= 51; b += 2;\n  b ^= 52; b += 3;\n  b ^= 53; b += 4;\n  b ^= 54; b += 5;\n  b ^= 55; b += 6;\n  b ^= 56; b += 7;\n  b ^= 57; b += 1;\n  b ^= 58; b += 2;\n  b ^= 59; b += 3;\n  b ^= 60; b += 4;\n  b ^= 61; b += 5;\n  b ^= 62; b += 6;\n  b ^= 63; b += 7;\n  b ^= 64; b += 1;\n  b ^= 65; b += 2;\n  b ^= 66; b += 3;\n  b ^= 67; b += 4;\n  b ^= 68; b += 5;\n  b ^= 69; b += 6;\n  b ^= 70; b += 7;\n"
                              "  rtos_yield();\n  a += 16;\n}\n"
                              "void main(void) {\n  a = 0; b = 0;\n  rtos_run();\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  std::vector<int> values;
  const pic12::RegisterWrites writes = pic12::GpsimRegisterWrites(Part12F508(), built.words, 0x1E, 4500);
  for (const auto& [cycle, value] : writes) values.push_back(value);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 17, 18, 34, 35}));
  ExpectOurSimulatorAgrees(Part12F508(), built.words, 0x1E, writes, 4500);
}

// Statistics: a task of 200 us (50 Timer0 ticks of 4 us, and up to 40
// cycles of its own code and the jumps in and out) measured over its first
// four runs.
TEST(Rtos, StatisticsOfTheRuns) {
  testsupport::TempDir dir;
  const Built built = Compile(dir,
      "#include <12F509.h>\n"
      "#fuses NOWDT\n"
      "#use delay(clock=4000000)\n"
      "#use rtos(timer=0, minor_cycle=1ms, statistics)\n"
      "int8 st[10];\n"
      "int8 n;\n"
      "#locate st = 0x30\n"
      "#locate n = 0x3A\n"
      "#task(rate=1ms, max=500us)\n"
      "void worker(void) {\n"
      "  delay_us(200);\n"
      "  n++;\n"
      "  if (n == 5) {\n"
      "    rtos_stats(worker, st);\n"
      "    rtos_terminate();\n"
      "  }\n"
      "}\n"
      "void main(void) {\n"
      "  n = 0;\n"
      "  rtos_run();\n"
      "  while (1) ;\n"
      "}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::RunOptions options;
  options.maxCycles = 8000;
  const pic12::RunResult run = pic12::RunInGpsim(*pic12::FindPart("12F509"), built.words, options);
  ASSERT_TRUE(run.ok) << run.error;
  const auto word = [&run](int at) { return run.ram.at(at) | run.ram.at(at + 1) << 8; };
  const int total = word(0x30) | word(0x32) << 16, minimum = word(0x34), maximum = word(0x36);
  EXPECT_EQ(run.ram.at(0x3A), 5);
  EXPECT_GE(minimum, 50);
  EXPECT_LE(maximum, 60);
  EXPECT_LE(minimum, maximum);
  EXPECT_GE(total, 4 * minimum);
  EXPECT_LE(total, 4 * maximum);
  EXPECT_EQ(word(0x38), 40);  // 4 us a tick in 100 ns
}

}  // namespace
