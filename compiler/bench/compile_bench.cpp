// Compile speed: generated programs of about 5,000, 6,600 and 33,000 lines
// (many functions with arithmetic, loops and switch statements) for a
// PIC16F57, compiled in-process through dll/lusk.so's COMPILE, reported in
// source lines per second. main() calls only the first 6, 12 or 16
// functions, so that the program fits the part's 2048 words: the front end
// reads and compiles every function, the back end generates and places the
// called ones (16 of them fill most of the part). The 6,600- and
// 33,000-line programs are made of small functions (600 and 3,000 of
// them), which keeps the symbol table large throughout: the second has
// five times the lines of the first and should take about five times as
// long.
// Not a test: run by hand (build/compiler/bench/compile_bench).
// `compile_bench --write-program LINES FILE` writes the program of about
// LINES lines that the benchmark compiles (small routines, 12 called) to
// FILE instead, for timing whole processes (scripts/compile-speed-beside-tcc).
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

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Work routine n: its comment, its head, the body and a blank line.
std::string WorkRoutine(int n, const std::string& summary, const std::string& body) {
  const std::string k = std::to_string(n);
  return "// Work routine " + k + ": " + summary + ".\n"
         "int16 work" + k + "(int8 count, int16 start) {\n" + body + "}\n\n";
}

// A routine of 31 lines.
std::string WorkFunction(int n) {
  return WorkRoutine(n, "a counting loop, a switch on the low bits and a clamp",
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
         "  return sum;\n");
}

// A routine of 11 lines with two locals: many of them fill the symbol table
// (five entries each).
std::string SmallFunction(int n) {
  return WorkRoutine(n, "a sum, a clamp and a mask",
         "  int8 step;\n"
         "  int16 sum;\n"
         "  step = count + " + std::to_string(n % 200) + ";\n"
         "  sum = start + step;\n"
         "  if (sum > " + std::to_string(2000 + n) + ")\n"
         "    sum -= " + std::to_string(700 + n % 97) + ";\n"
         "  return sum ^ " + Hex(0x1234 + 17u * n) + ";\n");
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The program of about `target` lines made of small or large work
// routines, with main() calling the first `called` of them.
std::string GeneratedProgram(int target, int called, bool small, int& lines) {
  std::string text =
      "#device PIC16F57\n"
      "#fuses XT,NOWDT,NOPROTECT\n"
      "\n"
      "int16 result;\n"
      "\n";
  std::string main = "void main(void) {\n  result = 0;\n";
  lines = CountLines(text) + 3 + called;  // with main()
  for (int n = 0; lines < target; ++n) {
    const std::string routine = small ? SmallFunction(n) : WorkFunction(n);
    text += routine;
    lines += CountLines(routine);
    if (n < called) main += "  result += work" + std::to_string(n) + "(" + std::to_string(n + 3) + ", result);\n";
  }
  text += main + "}\n";
  lines = CountLines(text);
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
  const int target = static_cast<int>(state.range(0)), called = static_cast<int>(state.range(1));
  std::ofstream(path) << GeneratedProgram(target, called, state.range(2) != 0, lines);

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
BENCHMARK(BM_CompileGeneratedProgram)
    ->ArgNames({"lines", "called", "small"})
    ->Args({5000, 6, 0})
    ->Args({5000, 16, 0})
    ->Args({6600, 12, 1})
    ->Args({33000, 12, 1})
    ->Unit(benchmark::kMillisecond);

// Writes the program of about `target` lines of small routines to `path`.
int WriteProgram(const char* target, const char* path) {
  int lines = 0;
  std::ofstream out(path);
  out << GeneratedProgram(std::atoi(target), 12, true, lines);
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-program") return WriteProgram(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
