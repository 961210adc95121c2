// File Compare on two 100,000-line files with 1% of the lines changed,
// read, compared and written. Run by hand.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "file_compare.h"

namespace {

namespace fs = std::filesystem;

struct ComparePair {
  fs::path folder, one, two;
  ComparePair() {
    folder = fs::temp_directory_path() / ("compare_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    one = folder / "one.c";
    two = folder / "two.c";
    std::ofstream a(one), b(two);
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
      const std::string line = "  value_" + std::to_string(i % 977) + " = table[" + std::to_string(i) + "];";
      a << line << "\n";
      b << (rng() % 100 == 0 ? line + " // changed" : line) << "\n";
    }
  }
  ~ComparePair() { fs::remove_all(folder); }
};

void BM_CompareHundredThousandLines(benchmark::State& state) {
  static const ComparePair pair;
  for (auto _ : state) {
    std::string error;
    if (!tools::CompareFiles(pair.one, pair.two, pair.folder / "compare.$$$", {}, error))
      state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_CompareHundredThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
