// Benchmarks of the debugger (not tests): a step, a Step Over and a Run to
// Cursor with five debug windows open, Step Over across a call whose
// function loops 10,000 times and C-line stepping through 100 lines, on
// the suite's USB driver and a simulated unit on virtual time; painting the
// ROM window's visible rows while scrolling a full 128K-word PIC18 image.
// Counters: the unit's commands and the virtual milliseconds per operation.
// The after-halt refresh of the Debug window with its fourteen windows
// floating and visible, offscreen, on the simulated unit. The Watches
// window with a long list of values that take many lines: scrolling it,
// resizing its columns and showing the values of another stop.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

#include "end_to_end_fixture.h"
#include "floating_windows.h"
#include "ram_image.h"
#include "rom_image.h"
#include "watch_proxy.h"
#include "watches_form.h"
#include "window_host.h"

namespace {

// The session fixture outside a test run.
class Session : public dbgtest::EndToEnd {
 public:
  Session() { SetUp(); }
  ~Session() override { TearDown(); }
  void TestBody() override {}
  // Enabled with `source`, halted on `line` of the program.
  bool HaltAt(const char* source, int line) {
    Compile(3, source);
    session->EnableDebugger();
    documents.open[Source(0)] = -1;
    documents.active = Source(0);
    return RunTo(line);
  }
  bool RunTo(int line) {
    documents.cursorLine = line;
    run->RunToCursor();
    return session->SessionState() == dbg::dsHalted && session->currentLine == line;
  }
  size_t Commands() const { return unit->GetRecord().commands.size(); }
  uint64_t Now() { return clock.NowMs(); }
  using EndToEnd::run;
  using EndToEnd::session;
};

const char* const kLongCall =
    "#include <12F508.h>\n"
    "int counter;\n"
    "void spin(void) {\n"
    "  long i;\n"
    "  for (i = 0; i < 10000; i++) counter++;\n"
    "}\n"
    "void main(void) {\n"
    "  while (1) {\n"
    "    spin();\n"  // line 9
    "    counter = 0;\n"
    "  }\n"
    "}\n";

void Report(benchmark::State& state, size_t commands, uint64_t virtualMs) {
  const double n = double(state.iterations());
  state.counters["unit_commands"] = benchmark::Counter(double(commands) / n);
  state.counters["virtual_ms"] = benchmark::Counter(double(virtualMs) / n);
}

void BM_StepOverALongCall(benchmark::State& state) {
  Session s;
  if (!s.HaltAt(kLongCall, 9)) state.SkipWithError("not halted on the call");
  size_t commands = 0;
  uint64_t ms = 0;
  for (auto _ : state) {
    const size_t before = s.Commands();
    const uint64_t start = s.Now();
    s.run->StepOver();
    commands += s.Commands() - before;
    ms += s.Now() - start;
    state.PauseTiming();
    if (s.session->currentLine != 10 || !s.RunTo(9)) state.SkipWithError("the step ended elsewhere");
    state.ResumeTiming();
  }
  Report(state, commands, ms);
}
BENCHMARK(BM_StepOverALongCall)->Unit(benchmark::kMillisecond);

void BM_HundredLineSteps(benchmark::State& state) {
  Session s;
  if (!s.HaltAt(dbgtest::kPortProgram, dbgtest::kCallLine)) state.SkipWithError("not halted on the call");
  size_t commands = 0;
  uint64_t ms = 0;
  for (auto _ : state) {
    const size_t before = s.Commands();
    const uint64_t start = s.Now();
    for (int i = 0; i < 100; ++i) s.run->StepInto();
    commands += s.Commands() - before;
    ms += s.Now() - start;
  }
  Report(state, commands, ms);
}
BENCHMARK(BM_HundredLineSteps)->Unit(benchmark::kMillisecond);

// One page of rows (40) built for each scroll position, a page at a time
// through the whole image.
void BM_RomRowsWhileScrolling(benchmark::State& state) {
  testsupport::TempDir dir;
  const std::string hex = dir / "full.hex";
  if (testsupport::RunCaptured({"srec_cat", "-generate", "0", "0x40000", "-random", "-o", hex, "-intel"},
                               dir / "srec_cat.txt") != 0)
    state.SkipWithError("srec_cat failed");
  dbg::TRomImage rom;
  rom.LoadHexFile(hex, kx::kFamilyPic18, dbg::TRomImage::kWords);
  constexpr int kVisible = 40;
  size_t characters = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    for (int top = 0; top < rom.RowCount(); top += kVisible)
      for (int row = top; row < top + kVisible && row < rom.RowCount(); ++row) {
        characters += rom.GetRowText(row, kx::kFamilyPic18).size();
        ++rows;
      }
  }
  benchmark::DoNotOptimize(characters);
  state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["rows"] = benchmark::Counter(double(rom.RowCount()));
}
BENCHMARK(BM_RomRowsWhileScrolling)->Unit(benchmark::kMillisecond);

void BM_AfterHaltRefreshAllWindowsFloating(benchmark::State& state) {
  dbgtest::FloatingWindows s;
  if (!s.Halted()) state.SkipWithError("the session did not halt");
  if (!s.AllShowing()) state.SkipWithError("a window is not showing");
  size_t commands = 0;
  uint64_t ms = 0;
  for (auto _ : state) {
    const size_t before = s.unit->GetRecord().commands.size();
    const uint64_t start = s.clock.NowMs();
    // What a run leaves stale, then the refresh that follows its stop.
    s.form->DebugSession().Ram().InvalidateRamCache();
    s.form->RunControl().AfterTargetHalted(false);
    QApplication::processEvents();
    commands += s.unit->GetRecord().commands.size() - before;
    ms += s.clock.NowMs() - start;
  }
  Report(state, commands, ms);
}
BENCHMARK(BM_AfterHaltRefreshAllWindowsFloating)->Unit(benchmark::kMillisecond);

constexpr int kCopyLine = 11, kBetweenCopies = 19;  // in dbgtest::kInlineBranches

// A C-line step, a Step Over and a Run to Cursor with five debug windows
// floating and shown (RAM, ROM, Stack, Watches with two watches and SFR),
// as a user debugs: the unit's commands, the ones that read the stopped target's
// data memory and its stack, and the virtual milliseconds per stop; the
// median and the worst of the wall time from the command to the last
// repaint, and of that time with the unit's (virtual) time added, which a
// real unit takes.
void StopWithFiveWindows(benchmark::State& state, const std::function<void(dbgtest::FiveWindows&)>& stop,
                         const char* source = dbgtest::kPortProgram) {
  dbgtest::FiveWindows s(source);
  if (!s.Halted()) state.SkipWithError("the session did not halt");
  size_t commands = 0, reads = 0, stackReads = 0;
  uint64_t ms = 0;
  std::vector<double> wall, onUnit, withUnit;
  for (auto _ : state) {
    const size_t before = s.unit->GetRecord().commands.size(), readsBefore = s.RamReads();
    const size_t stackBefore = s.StackReads();
    const uint64_t start = s.clock.NowMs();
    const auto began = std::chrono::steady_clock::now();
    stop(s);
    QApplication::processEvents();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    commands += s.unit->GetRecord().commands.size() - before;
    reads += s.RamReads() - readsBefore;
    stackReads += s.StackReads() - stackBefore;
    onUnit.push_back(double(s.clock.NowMs() - start));
    withUnit.push_back(wall.back() + onUnit.back());
    ms += s.clock.NowMs() - start;
    if (!s.Halted()) state.SkipWithError("the session did not halt");
  }
  Report(state, commands, ms);
  state.counters["ram_reads"] = benchmark::Counter(double(reads) / double(state.iterations()));
  state.counters["stack_reads"] = benchmark::Counter(double(stackReads) / double(state.iterations()));
  const auto figures = [&](std::vector<double>& times, const std::string& name) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_" + name] = benchmark::Counter(times[times.size() / 2]);
    state.counters["worst_" + name] = benchmark::Counter(times.back());
  };
  figures(wall, "wall_ms");
  figures(onUnit, "unit_ms");
  figures(withUnit, "with_unit_ms");
}

void BM_StepWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(state, [](dbgtest::FiveWindows& s) { s.form->RunControl().StepInto(); });
}
BENCHMARK(BM_StepWithFiveWindows)->Unit(benchmark::kMillisecond);

void BM_StepOverWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(state, [](dbgtest::FiveWindows& s) { s.form->RunControl().StepOver(); });
}
BENCHMARK(BM_StepOverWithFiveWindows)->Unit(benchmark::kMillisecond);

void BM_RunToCursorWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(state, [](dbgtest::FiveWindows& s) {
    s.main->documents.cursorLine = dbgtest::kCallLine;
    s.form->RunControl().RunToCursor();
  });
}
BENCHMARK(BM_RunToCursorWithFiveWindows)->Unit(benchmark::kMillisecond);

// The same through a program whose loop holds three in-line copies with
// branches: each step, Step Over and Run to Cursor the next one of the
// loop's, in and out of the copies.
void BM_StepThroughInlineCopiesWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(
      state, [](dbgtest::FiveWindows& s) { s.form->RunControl().StepInto(); }, dbgtest::kInlineBranches);
}
BENCHMARK(BM_StepThroughInlineCopiesWithFiveWindows)->Unit(benchmark::kMillisecond);

void BM_StepOverInlineCopiesWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(
      state, [](dbgtest::FiveWindows& s) { s.form->RunControl().StepOver(); }, dbgtest::kInlineBranches);
}
BENCHMARK(BM_StepOverInlineCopiesWithFiveWindows)->Unit(benchmark::kMillisecond);

void BM_RunToCursorInInlineCopiesWithFiveWindows(benchmark::State& state) {
  StopWithFiveWindows(
      state,
      [](dbgtest::FiveWindows& s) {
        int& line = s.main->documents.cursorLine;
        line = line == kCopyLine ? kBetweenCopies : kCopyLine;
        s.form->RunControl().RunToCursor();
      },
      dbgtest::kInlineBranches);
}
BENCHMARK(BM_RunToCursorInInlineCopiesWithFiveWindows)->Unit(benchmark::kMillisecond);

// 200 watches, each a 300-character string but every 20th one of 65000
// characters (the most a value holds), in a Watches window 560 pixels wide.
class LongWatchList : public dbg::IEvaluationScope {
 public:
  LongWatchList() {
    host.state = dbg::dsHalted;
    host.driverBound = true;
    watch.VIXWATCH_EVALUATE2 = Evaluate;
    window = std::make_unique<dbgqt::TDebugFormWatches>(list, *this, host);
    window->DockIntoPages();
    host.main.resizeDocks({host.debugForm}, {560}, Qt::Horizontal);
    host.main.show();
    window->show();
    for (int i = 0; i < 200; ++i) window->AddWatchText(i % 20 == 0 ? "long" : "short");
    QApplication::processEvents();
  }
  QTableWidget& Table() { return *window->watchtable(); }
  dbgqt::TDebugFormWatches& Window() { return *window; }

 private:
  static uint16_t Evaluate(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t,
                           TReadRamCallback, void*) {
    const size_t length = std::strcmp(expr, "long") == 0 ? 65000 : 300;
    const size_t n = std::min<size_t>(length, size - 1);
    for (size_t i = 0; i < n; ++i) output[i] = char('a' + i % 26);
    output[n] = 0;
    return 1;
  }

 public:
  dbg::IDebugSession& Session() override { return host; }
  dbg::TRamImage& Ram() override { return ram; }
  dbg::TWatchProxy* Watch() override { return &watch; }
  int CurrentFile() override { return 0; }
  int CurrentLine() override { return 1; }

 private:
  int offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0);  // before the application
  dbgtest::WindowHost host;
  dbg::TRamImage ram{host};
  dbg::TWatchProxy watch{std::string(SUITE_ROOT_DIR) + "/dll/" + dbg::kWatchLibraryName};
  dbg::TWatchList list;
  std::unique_ptr<dbgqt::TDebugFormWatches> window;
};

// A page at a time from the top of the list to its end, each page painted.
void BM_WatchesScrollingALongList(benchmark::State& state) {
  LongWatchList w;
  QScrollBar& bar = *w.Table().verticalScrollBar();
  int64_t pages = 0;
  for (auto _ : state) {
    for (int at = 0; at <= bar.maximum(); at += bar.pageStep()) {
      bar.setValue(at);
      w.Table().viewport()->repaint();
      ++pages;
    }
  }
  state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WatchesScrollingALongList)->Unit(benchmark::kMillisecond);

// The expression column one pixel wider, then narrower again: every value
// cut into lines for its new width, the rows fitted.
void BM_WatchesResizingAColumn(benchmark::State& state) {
  LongWatchList w;
  int step = 1;
  for (auto _ : state) {
    w.Table().setColumnWidth(1, w.Table().columnWidth(1) + step);
    QApplication::processEvents();
    step = -step;
  }
}
BENCHMARK(BM_WatchesResizingAColumn)->Unit(benchmark::kMillisecond);

// Another stop with the same values: every watch evaluated and shown again.
void BM_WatchesAfterAStop(benchmark::State& state) {
  LongWatchList w;
  for (auto _ : state) {
    w.Window().EvaluateWatches();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WatchesAfterAStop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
