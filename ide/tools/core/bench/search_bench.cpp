// File Compare on two 100,000-line files with 1% of the lines changed,
// read, compared and written; Find All over a tree of 2,000 files. Run by
// hand.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "file_compare.h"
#include "find_in_files.h"

namespace {

namespace fs = std::filesystem;

// Writes the two files once and removes the folder when the object dies; the process id in the
// name keeps parallel runs apart.
struct ComparePair {
  fs::path folder, one, two;
  ComparePair() {
    folder = fs::temp_directory_path() / ("compare_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    one = folder / "one.c";
    two = folder / "two.c";
    std::ofstream a(one), b(two);
    // The fixed seed changes the same lines in every run, which keeps timings comparable.
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
      const std::string line = "  value_" + std::to_string(i % 977) + " = table[" + std::to_string(i) + "];";
      a << line << "\n";
      // About 1 draw in 100 is divisible by 100, so some 1,000 lines differ.
      b << (rng() % 100 == 0 ? line + " // changed" : line) << "\n";
    }
  }
  ~ComparePair() { fs::remove_all(folder); }
};

// The pair is static, so it is built before the timed loop and reused if the library calls this
// function again; its destructor runs at program exit.
void BM_CompareHundredThousandLines(benchmark::State& state) {
  static const ComparePair pair;
  for (auto _ : state) {
    std::string error;
    if (!tools::CompareFiles(pair.one, pair.two, pair.folder / "compare.$$$", {}, error))
      state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_CompareHundredThousandLines)->Unit(benchmark::kMillisecond);

// 2,000 files of 200 lines in 20 folders, one line in ten holding the text.
struct SourceTree {
  fs::path folder;
  SourceTree() {
    folder = fs::temp_directory_path() / ("find_bench_" + std::to_string(getpid()));
    for (int f = 0; f < 2000; ++f) {
      // The remainder spreads the files evenly, 100 to a folder; file 45 lands in dir5.
      const fs::path sub = folder / ("dir" + std::to_string(f % 20));
      fs::create_directories(sub);
      std::ofstream out(sub / ("file" + std::to_string(f) + ".c"));
      for (int i = 0; i < 200; ++i) out << (i % 10 ? "  value = table[i] + offset;\n" : "  Counter++;\n");
    }
  }
  ~SourceTree() { fs::remove_all(folder); }
};

void BM_FindAllOverTwoThousandFiles(benchmark::State& state) {
  static const SourceTree tree;
  for (auto _ : state) {
    // Count and search are made anew in each pass, so no pass adds to the one before.
    int found = 0;
    tools::FileSearch::Hooks hooks;
    hooks.addResult = [&found](const std::string&, const std::string&) { ++found; };
    tools::FileSearch search("counter", true, hooks);
    std::string error;
    if (!search.SearchDirectory(tree.folder, true, nullptr, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindAllOverTwoThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
