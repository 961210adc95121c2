// BUILD= of a project that lists one unit 100,000 times: the time Vixc
// takes to read the unit list and refuse it. Run by hand:
// build/commandline/vixc_build_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vixc_build.h"

namespace {

constexpr int kUnits = 100000;

// A project folder with one unit source and a project naming it kUnits times.
std::filesystem::path WriteProject() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vixc_build_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "unit.c") << "void main() {}\n";
  std::ofstream project(dir / "many.pjt", std::ios::binary);
  project << "[Units]\r\nCount=" << kUnits << "\r\n";
  for (int i = 1; i <= kUnits; ++i) project << i << "=unit.c\r\n";
  project << "Link=1\r\n";
  return dir;
}

void RefuseUnitListedManyTimes(benchmark::State& state) {
  const std::filesystem::path dir = WriteProject();
  vixc::OptionState options;
  options.build_file = (dir / "many.pjt").string();
  int compiles = 0;
  const vixc::StepCompiler compile = [&](const vixc::OptionState&) {
    ++compiles;
    return kx::CompileOutcome{};
  };
  for (auto _ : state) benchmark::DoNotOptimize(vixc::BuildFromSpec(options, compile));
  if (compiles != 0) state.SkipWithError("the build compiled a unit instead of refusing the list");
  std::filesystem::remove_all(dir);
}
BENCHMARK(RefuseUnitListedManyTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
