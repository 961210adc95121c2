// Typing into a large C file: loading it, inserting a character in its
// middle, re-scanning the colouring state from the edited line, mapping
// rows and collapsing every fold. Not a test: run by hand.
#include <benchmark/benchmark.h>

#include <string>

#include "large_c_file.h"
#include "memo.h"
#include "search.h"

namespace {

using editor_bench::kLines;
using editor_bench::LargeCFile;

struct Fixture {
  editor::TAdvMemo memo;
  editor::TAdvCustomMemoStyler styler = editor::CreateCStyler();
  Fixture() {
    memo.SetSyntaxStyles(&styler);
    memo.AutoExpand = false;
    memo.Lines().LoadFromString(LargeCFile());
  }
  // Regions as the C document's scan would set them: each function body.
  void AddFunctionRegions() {
    memo.CodeFolding().SetEnabled(true);
    for (int line = 2; line < kLines; line += 10) memo.AddRegion(line, line + 7);
  }
};

void BM_LoadFile(benchmark::State& state) {
  const std::string text = LargeCFile();
  for (auto _ : state) {
    editor::TAdvMemo memo;
    memo.Lines().LoadFromString(text);
    benchmark::DoNotOptimize(memo.Lines().Count());
  }
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_TypeCharacterInMiddle(benchmark::State& state) {
  Fixture f;
  f.memo.MoveCursorTo(8, kLines / 2 + 3);
  for (auto _ : state) f.memo.InsertChar('a');
}
BENCHMARK(BM_TypeCharacterInMiddle)->Unit(benchmark::kMicrosecond);

void BM_TypeAndRescanState(benchmark::State& state) {
  Fixture f;
  const int line = kLines / 2 + 3;
  f.memo.ComputeLineState(kLines - 1);  // warm cache over the whole file
  f.memo.MoveCursorTo(8, line);
  for (auto _ : state) {
    f.memo.InsertChar('a');
    // What painting the view at the edited line needs.
    for (int i = line; i < line + 40; ++i) benchmark::DoNotOptimize(f.memo.TokenizeLine(i));
  }
}
BENCHMARK(BM_TypeAndRescanState)->Unit(benchmark::kMicrosecond);

void BM_FullRescanFromTop(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.memo.ClearLineStates();
    benchmark::DoNotOptimize(f.memo.ComputeLineState(kLines - 1));
  }
}
BENCHMARK(BM_FullRescanFromTop)->Unit(benchmark::kMillisecond);

void BM_CollapseAllAndMapRows(benchmark::State& state) {
  Fixture f;
  f.AddFunctionRegions();
  for (auto _ : state) {
    f.memo.CollapseAllRegions();
    benchmark::DoNotOptimize(f.memo.RowOfLine(kLines - 1));
    f.memo.ExpandAllRegions();
    benchmark::DoNotOptimize(f.memo.RowOfLine(kLines - 1));
  }
}
BENCHMARK(BM_CollapseAllAndMapRows)->Unit(benchmark::kMillisecond);

void BM_EnterWithFoldsAndRowLookup(benchmark::State& state) {
  Fixture f;
  f.AddFunctionRegions();
  f.memo.MoveCursorTo(4, kLines / 2 + 3);
  for (auto _ : state) {
    f.memo.InsertLineBreak();
    benchmark::DoNotOptimize(f.memo.RowOfLine(f.memo.CurY()));
  }
}
BENCHMARK(BM_EnterWithFoldsAndRowLookup)->Unit(benchmark::kMicrosecond);

void BM_JoinLinesWithRegionScan(benchmark::State& state) {
  Fixture f;
  f.memo.CodeFolding().SetEnabled(true);  // the styler's region definitions rescan on every join
  for (auto _ : state) {
    state.PauseTiming();
    f.memo.MoveCursorTo(4, kLines / 2);
    f.memo.InsertLineBreak();
    state.ResumeTiming();
    f.memo.BackspaceChar();
  }
}
BENCHMARK(BM_JoinLinesWithRegionScan)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllInLargeFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f;
    f.memo.MoveCursorTo(0, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor::ReplaceAll(f.memo, "printf", "puts", {}));
  }
}
BENCHMARK(BM_ReplaceAllInLargeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
