// Program words of built-in code on a PIC16F505 (some also on the one-bank
// PIC12F508), compiled in-process
// through dll/lusk.so's COMPILE: the delay routine pair #use delay builds
// (at 4 and 20 MHz), in-line output_high and input under each I/O mode,
// the multiply, divide and remainder routines by width and sign, memset,
// the bit-array routines, the serial transmit and receive routines by
// option and each float routine.
// Each figure is the words of a program with the code less the words of
// the same program without it (call sites left out for the routines).
// Not a test: run by hand (build/compiler/bench/builtins_words_bench).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler_api.h"
#include "platform/dynlib.h"

namespace {

void IgnoreProgress(int32_t, const char*, int32_t) {}

class Compiler {
 public:
  bool Open(std::string& error) {
    if (!library_.Open(SUITE_ROOT_DIR "/dll/lusk.so")) return error = library_.Error(), false;
    compile_ = library_.Bind<CompileFunction>("COMPILE");
    if (!compile_) return error = "lusk.so lacks COMPILE", false;
    char folder[] = "/tmp/builtins-bench-XXXXXX";
    if (!mkdtemp(folder)) return error = "no temporary folder", false;
    folder_ = folder;
    return true;
  }
  ~Compiler() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // Program words of the compiled source (the configuration word left
  // out); -1 when it does not compile.
  int Words(const std::string& source) {
    const std::string path = folder_ + "/bench.c";
    std::ofstream(path) << source;
    char message[1024] = {}, file[1024] = {};
    uint16_t line = 0, first = 0, hostKind = 0, part = 0, raise = 0;
    compile_(path.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, 0x10, "", "LST", message, file, &line,
             &first, &hostKind, &part, IgnoreProgress, &raise);
    if (raise != 186) return -1;
    std::ifstream hex(folder_ + "/bench.hex");
    int bytes = 0;
    for (std::string record; std::getline(hex, record);) {
      if (record.size() < 11 || record[0] != ':' || record.substr(7, 2) != "00") continue;
      if (std::stoul(record.substr(3, 4), nullptr, 16) >= 0x1FFE) continue;  // the configuration word
      bytes += int(std::stoul(record.substr(1, 2), nullptr, 16));
    }
    return bytes / 2;
  }

 private:
  plat::DynamicLibrary library_;
  CompileFunction compile_ = nullptr;
  std::string folder_;
};

// The banked part the figures are taken on, and a part of one bank, where
// the routines need no bank selection at all.
const char kBankedPart[] = "PIC16F505";
const char kOneBankPart[] = "PIC12F508";

std::string Program(const std::string& head, const std::string& body, const std::string& part = kBankedPart) {
  return "#device " + part + "\n#fuses NOWDT\n" + head + "\nint8 v;\nvoid main(void) {\n  v = 3;\n" + body + "}\n";
}

void Report(benchmark::State& state, Compiler& compiler, const std::string& with, const std::string& without,
            int call_sites) {
  int words = 0;
  for (auto _ : state) words = compiler.Words(with) - compiler.Words(without) - call_sites;
  state.counters["words"] = words;
}

void BM_DelayRoutinePair(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const std::string head = "#use delay(clock=" + std::to_string(state.range(0)) + ")";
  const std::string once = "  delay_ms(v);\n  delay_us(v);\n", twice = once + once;
  // A second pair of calls costs its call sites only.
  const int sites = compiler.Words(Program(head, twice)) - compiler.Words(Program(head, once));
  Report(state, compiler, Program(head, once), Program(head, ""), sites);
}
BENCHMARK(BM_DelayRoutinePair)->ArgName("clock")->Arg(4000000)->Arg(20000000)->Unit(benchmark::kMillisecond);

// The I/O mode: 0 standard (no directive), 1 fast, 2 fixed.
std::string ModeDirective(int64_t mode) {
  return mode == 1 ? "#use fast_io(B)" : mode == 2 ? "#use fixed_io(B_OUTPUTS=48)" : "";
}

void BM_OutputHighInLine(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const std::string head = ModeDirective(state.range(0));
  Report(state, compiler, Program(head, "  output_high(48);\n"), Program(head, ""), 0);
}
BENCHMARK(BM_OutputHighInLine)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_InputInLine(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const std::string head = ModeDirective(state.range(0));
  // The same test of a bit of a variable stands for the statement around it.
  Report(state, compiler, Program(head, "  if (input(49)) v = 1;\n"), Program(head, "  if (v & 2) v = 1;\n"), 0);
}
BENCHMARK(BM_InputInLine)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The words of the routine a statement calls: the program with it, less
// the program without it and the statement's own call site (measured as
// what a second copy of the statement adds).
void ReportRoutine(benchmark::State& state, const std::string& head, const std::string& statement,
                   const std::string& part = kBankedPart) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const int sites =
      compiler.Words(Program(head, statement + statement, part)) - compiler.Words(Program(head, statement, part));
  Report(state, compiler, Program(head, statement, part), Program(head, "", part), sites);
}

const char* const kMulDivOperators[] = {" * ", " / ", " % "};
const char* const kMulDivTypes[] = {"unsigned int8", "signed int8", "unsigned int16", "signed int16",
                                    "unsigned int32", "signed int32"};

// The routine of a * b, a / b or a % b (range(0)) of the type
// kMulDivTypes[range(1)]; 8-bit data pointers give 32-bit operands the
// room of every bank.
void BM_MulDivRoutine(benchmark::State& state) {
  const std::string head = std::string("#device *=8\n") + kMulDivTypes[state.range(1)] + " a, b;";
  ReportRoutine(state, head, std::string("  a = a") + kMulDivOperators[state.range(0)] + "b;\n");
}
BENCHMARK(BM_MulDivRoutine)
    ->ArgNames({"operator", "type"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

void BM_MemsetRoutine(benchmark::State& state) { ReportRoutine(state, "int8 buffer[8];", "  memset(buffer, 0, v);\n"); }
BENCHMARK(BM_MemsetRoutine)->Unit(benchmark::kMillisecond);

// The code that writes (0) or reads (1) an element of a bit array of
// range(1) bits at a variable index (no part has room for more than 256
// bits in one bank: the compiler refuses them).
void BM_BitArrayRoutine(benchmark::State& state) {
  const std::string head = "#device *=8\nint1 flags[" + std::to_string(state.range(1)) + "];";
  ReportRoutine(state, head, state.range(0) == 0 ? "  flags[v] = 1;\n" : "  if (flags[v]) v = 1;\n");
}
BENCHMARK(BM_BitArrayRoutine)
    ->ArgNames({"read", "bits"})
    ->ArgsProduct({{0, 1}, {16, 100}})
    ->Unit(benchmark::kMillisecond);

// The same routines on a part of one bank: memset, 8- and 16-bit multiply
// and divide (range(0) as for BM_MulDivRoutine, range(1) the type index 0-3)
// and an 8-bit delay count.
void BM_OneBankMemset(benchmark::State& state) {
  ReportRoutine(state, "int8 buffer[8];", "  memset(buffer, 0, v);\n", kOneBankPart);
}
BENCHMARK(BM_OneBankMemset)->Unit(benchmark::kMillisecond);

void BM_OneBankMulDiv(benchmark::State& state) {
  const std::string head = std::string(kMulDivTypes[state.range(1)]) + " a, b;";
  ReportRoutine(state, head, std::string("  a = a") + kMulDivOperators[state.range(0)] + "b;\n", kOneBankPart);
}
BENCHMARK(BM_OneBankMulDiv)
    ->ArgNames({"operator", "type"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

void BM_OneBankDelayPair(benchmark::State& state) {
  const std::string head = "#use delay(clock=" + std::to_string(state.range(0)) + ")";
  ReportRoutine(state, head, "  delay_ms(v);\n  delay_us(v);\n", kOneBankPart);
}
BENCHMARK(BM_OneBankDelayPair)->ArgName("clock")->Arg(4000000)->Arg(20000000)->Unit(benchmark::kMillisecond);

const char* const kStreamOptions[] = {"", ", parity=e", ", bits=9", ", timeout=100"};

// The transmit (0) and receive (1) routine of a 9600-baud stream at 4 MHz
// with the options of kStreamOptions[range(1)].
void BM_UartRoutine(benchmark::State& state) {
  const std::string head = std::string("#use delay(clock=4000000)\n#use rs232(baud=9600, xmit=48, rcv=49") +
                           kStreamOptions[state.range(1)] + ")\nfloat f;";
  ReportRoutine(state, head, state.range(0) == 0 ? "  putchar(v);\n" : "  v = getch();\n");
}
BENCHMARK(BM_UartRoutine)
    ->ArgNames({"receive", "options"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

const char* const kFloatStatements[] = {"  f = f * g;\n", "  f = f / g;\n",
                                        "  f = f + g;\n", "  if (f < g) v = 1;\n",
                                        "  f = w;\n",     "  f = (signed int16)w;\n",
                                        "  f = l;\n",     "  f = (signed int32)l;\n",
                                        "  w = f;\n",     "  l = f;\n"};

// MULFF, DIVFF, ADDFF, FLT, ITOF, SITOF, DTOF, SDTOF, SFTOI, FTOSD.
void BM_FloatRoutine(benchmark::State& state) {
  // Bank 0 keeps room for the routines' parameters.
  ReportRoutine(state,
                "float f, g;\nint16 w;\nint32 l;\n#locate f = 0x30\n#locate g = 0x34\n#locate w = 0x38\n"
                "#locate l = 0x3A",
                kFloatStatements[state.range(0)]);
}
BENCHMARK(BM_FloatRoutine)->ArgName("routine")->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
