// Compile speed: a generated program of about 5,000 lines (many functions
// with arithmetic, loops and switch statements) for a PIC16F57, compiled
// in-process through dll/lusk.so's COMPILE, reported in source lines per
// second. main() calls only the first 6 or 16 functions, so that the program
// fits the part's 2048 words: the front end reads and compiles every
// function, the back end generates and places the called ones (16 of them
// fill most of the part).
// Not a test: run by hand (build/compiler/bench/compile_bench).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler_api.h"
#include "platform/dynlib.h"

namespace {

constexpr int kTargetLines = 5000;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string WorkFunction(int n) {
  const std::string k = std::to_string(n);
  return "// Work routine " + k + ": a counting loop, a switch on the low bits and a clamp.\n"
         "int16 work" + k + "(int8 count, int16 start) {\n"
         "  int8 i;\n"
         "  int16 sum;\n"
         "  sum = start;\n"
         "  for (i = 0; i < count; i++) {\n"
         "    sum += i;\n"
         "    sum ^= " + Hex(0x1234 + 17u * n) + ";\n"
         "    if (sum > " + std::to_string(2000 + n) + ")\n"
         "      sum -= " + std::to_string(700 + n % 97) + ";\n"
         "  }\n"
         "  switch (count & 3) {\n"
         "    case 0:\n"
         "      sum += " + std::to_string(n % 251) + ";\n"
         "      break;\n"
         "    case 1:\n"
         "      sum = sum << 1;\n"
         "      break;\n"
         "    case 2:\n"
         "      sum = sum >> 2;\n"
         "      break;\n"
         "    default:\n"
         "      sum = ~sum;\n"
         "      break;\n"
         "  }\n"
         "  while (sum > 1000)\n"
         "    sum -= 300;\n"
         "  return sum;\n"
         "}\n"
         "\n";
}

// The program, with main() calling the first `called` work routines.
std::string GeneratedProgram(int called, int& lines) {
  std::string text =
      "#device PIC16F57\n"
      "#fuses XT,NOWDT,NOPROTECT\n"
      "\n"
      "int16 result;\n"
      "\n";
  std::string main = "void main(void) {\n  result = 0;\n";
  int n = 0;
  auto count = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); };
  while (count(text) + count(main) + 2 < kTargetLines) {
    text += WorkFunction(n);
    if (n < called) main += "  result += work" + std::to_string(n) + "(" + std::to_string(n + 3) + ", result);\n";
    ++n;
  }
  text += main + "}\n";
  lines = count(text);
  return text;
}

void IgnoreProgress(int32_t, const char*, int32_t) {}

void BM_CompileGeneratedProgram(benchmark::State& state) {
  plat::DynamicLibrary library;
  if (!library.Open(SUITE_ROOT_DIR "/dll/lusk.so")) {
    state.SkipWithError(library.Error().c_str());
    return;
  }
  const auto compile = library.Bind<CompileFunction>("COMPILE");
  const auto getLines = library.Bind<GetLinesFunction>("GET_LINES");
  if (!compile || !getLines) {
    state.SkipWithError("lusk.so lacks COMPILE or GET_LINES");
    return;
  }
  char folder[] = "/tmp/compile-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/bench.c";
  int lines = 0;
  std::ofstream(path) << GeneratedProgram(static_cast<int>(state.range(0)), lines);

  char message[1024] = {}, file[1024] = {};
  uint16_t line = 0, first = 0, hostKind = 0, part = 0, raise = 0;
  for (auto _ : state) {
    compile(path.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line,
            &first, &hostKind, &part, IgnoreProgress, &raise);
  }
  state.counters["lines"] = lines;
  state.counters["lines_read"] = getLines();
  state.counters["lines_per_second"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(raise == 186 && file[0] == '\0' ? "compiled" : "stopped: " + std::string(message));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CompileGeneratedProgram)->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
