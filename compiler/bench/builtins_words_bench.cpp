// Program words of built-in code on a PIC16F505 (some also on the one-bank
// PIC12F508), compiled in-process
// through dll/lusk.so's COMPILE: the delay routine pair #use delay builds
// (at 4 and 20 MHz), in-line output_high and input under each I/O mode,
// the multiply, divide and remainder routines by width and sign, memset,
// the bit-array routines, the serial transmit and receive routines by
// option, each float routine, the I2C routines and start and stop, the SPI
// routine by mode, a three-task RTOS scheduler, the in-line comparator
// and converter set-ups and the printf family's routines.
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
// what a second copy of the statement adds). Statements in `prior`, in
// both programs, bring in the routines it shares with them.
void ReportRoutine(benchmark::State& state, const std::string& head, const std::string& statement,
                   const std::string& part = kBankedPart, const std::string& prior = "") {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const int sites = compiler.Words(Program(head, prior + statement + statement, part)) -
                    compiler.Words(Program(head, prior + statement, part));
  Report(state, compiler, Program(head, prior + statement, part), Program(head, prior, part), sites);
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
                "#device *=8\nfloat f, g;\nint16 w;\nint32 l;\n#locate f = 0x30\n#locate g = 0x34\n#locate w = 0x38\n"
                "#locate l = 0x3A",
                kFloatStatements[state.range(0)]);
}
BENCHMARK(BM_FloatRoutine)->ArgName("routine")->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// ---- printf -----------------------------------------------------------------

struct PrintfCase {
  const char* routines;  // what the statement adds
  const char* prior;     // printf statements already in both programs
  const char* statement;
};
const PrintfCase kPrintfCases[] = {
    {"PRINTF_U_", "", "  printf(put, \"%u\", v);\n"},
    {"PRINTF_D_", "", "  printf(put, \"%d\", v);\n"},
    {"PRINTF_X_", "", "  printf(put, \"%x\", v);\n"},
    {"PRINTF_LU_", "", "  printf(put, \"%lu\", w);\n"},
    {"PRINTF_LD_", "", "  printf(put, \"%ld\", sw);\n"},
    {"PRINTF_L32U_", "", "  printf(put, \"%lu\", l);\n"},
    {"PRINTF_L32D_", "", "  printf(put, \"%ld\", sl);\n"},
    {"PRINTF_L32D_FPFPF", "", "  printf(put, \"%6.2f\", f);\n"},
    {"%g beside %f (no routine)", "  printf(put, \"%6.2f\", f);\n", "  printf(put, \"%6.2g\", f);\n"},
    {"PRINTF_E_ + PRINTF_L32D_FP", "  printf(put, \"%u\", v);\n", "  printf(put, \"%e\", f);\n"},
    {"SPRINTF", "", "  sprintf(text, \"%c\", v);\n"},
};

// The printing routines of each conversion, with a routine that stores the
// character, on the 16F57 (four pages: the float routines fill most of the
// 16F505). The program without them already holds the routines they call
// (DIV88, the float routines, the float to 32-bit conversion) and the
// character routine, each called twice (none is expanded in line) from a
// function of its own; 8-bit data pointers give the frames every bank.
void BM_PrintfRoutine(benchmark::State& state) {
  const PrintfCase& p = kPrintfCases[state.range(0)];
  state.SetLabel(p.routines);
  const std::string once =
      "  put(d);\n  d = d / c;\n  f = f * g;\n  f = f / g;\n  f = f + g;\n  if (f < g) d = 1;\n  sl = f;\n";
  ReportRoutine(
      state,
      "#device *=8\nfloat f, g;\nint16 w;\nsigned int16 sw;\nint32 l;\nsigned int32 sl;\nchar c, d, text[4];\n"
      "#locate f = 0x30\n#locate g = 0x34\n#locate w = 0x38\n#locate sw = 0x3A\n#locate l = 0x50\n"
      "#locate sl = 0x54\n#locate c = 0x3C\n#locate d = 0x3D\n#locate text = 0x58\nvoid put(char x) { c = x; }\n"
      "#separate\nvoid others(void) {\n" +
          once + once + "}",
      p.statement, "PIC16F57", "  others();\n" + std::string(p.prior));
}
BENCHMARK(BM_PrintfRoutine)
    ->ArgName("case")
    ->DenseRange(0, std::size(kPrintfCases) - 1)
    ->Unit(benchmark::kMillisecond);

// ---- I2C, SPI, the RTOS scheduler, comparator and converter set-ups -------

const char* const kBothParts[] = {kBankedPart, kOneBankPart};

// The routines of a 100 kHz I2C stream at 20 MHz on pins 48 and 49: master
// write (routine 0) and read (1), slave write (2) and read (3), on the
// banked part (one_bank 0) or the part of one bank (1).
void BM_I2cRoutine(benchmark::State& state) {
  const bool slave = state.range(0) >= 2, read = state.range(0) % 2 == 1;
  const std::string head = std::string("#use delay(clock=20000000)\n#use i2c(") +
                           (slave ? "SLAVE, ADDRESS=0xA0" : "MASTER") + ", SCL=48, SDA=49)";
  ReportRoutine(state, head, read ? "  v = i2c_read();\n" : "  v = i2c_write(v);\n", kBothParts[state.range(1)]);
}
BENCHMARK(BM_I2cRoutine)
    ->ArgNames({"routine", "one_bank"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The in-line start (condition 0) and stop (1) of a master (slave 0) or
// slave (1) stream as above.
void BM_I2cInLine(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const std::string head = std::string("#use delay(clock=20000000)\n#use i2c(") +
                           (state.range(1) ? "SLAVE, ADDRESS=0xA0" : "MASTER") + ", SCL=48, SDA=49)";
  const std::string part = kBothParts[state.range(2)];
  const std::string statement = state.range(0) == 0 ? "  i2c_start();\n" : "  i2c_stop();\n";
  Report(state, compiler, Program(head, statement, part), Program(head, "", part), 0);
}
BENCHMARK(BM_I2cInLine)
    ->ArgNames({"condition", "slave", "one_bank"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The transfer routine of an 8-bit SPI stream at 4 MHz in each mode.
void BM_SpiRoutine(benchmark::State& state) {
  const std::string head = "#use delay(clock=4000000)\n#use spi(MASTER, CLK=48, DO=49, DI=50, BITS=8, MODE=" +
                           std::to_string(state.range(0)) + ")";
  ReportRoutine(state, head, "  v = spi_xfer(v);\n", kBothParts[state.range(1)]);
}
BENCHMARK(BM_SpiRoutine)
    ->ArgNames({"mode", "one_bank"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A scheduler of three tasks (1, 2 and 3 ms with a 1 ms minor cycle, each
// toggling a pin; the 12F508 has no room for more than the tasks' own
// variables): the program less the same program with the three toggles
// in main.
void BM_RtosScheduler(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const std::string head = std::string("#device ") + kBothParts[state.range(0)] +
                           "\n#fuses NOWDT\n#use delay(clock=4000000)\n#use fast_io(B)\n";
  const std::string with =
      head +
      "#use rtos(timer=0, minor_cycle=1ms)\n#task(rate=1ms, max=100us)\n"
      "void ta(void) { output_toggle(48); }\n#task(rate=2ms, max=100us)\n"
      "void tb(void) { output_toggle(49); }\n#task(rate=3ms)\nvoid tc(void) { output_toggle(50); }\n"
      "void main(void) {\n  rtos_run();\n}\n";
  const std::string without =
      head + "void main(void) {\n  output_toggle(48);\n  output_toggle(49);\n  output_toggle(50);\n}\n";
  Report(state, compiler, with, without, 0);
}
BENCHMARK(BM_RtosScheduler)->ArgName("one_bank")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// In-line set-ups on the parts that have the unit, with the device
// headers' constants as numbers: 16F506 (four banks), 12F510 (two) and
// the one-bank 10F204 and 10F220.
struct AnalogSetUp {
  const char* part;
  const char* statement;
};
const AnalogSetUp kAnalogSetUps[] = {
    {"PIC16F506", "  setup_comparator(0x3000000E | 0x100A00 | 0x84000);\n"},  // CP1_B1_B0 | CP2_VR_C0 | CP2_OUT_ON_C4
    {"PIC12F510", "  setup_comparator(0x2FB18);\n"},                          // VR_A1_OUT_ON_A2
    {"PIC10F204", "  setup_comparator(0x3FF5E);\n"},                          // A1_A0
    {"PIC16F506", "  setup_adc_ports(0x80);\n"},                              // AN0_AN2
    {"PIC10F220", "  setup_adc_ports(0x40);\n"},                              // sAN0
    {"PIC16F506", "  setup_adc(0x11);\n"},                                    // ADC_CLOCK_DIV_16
    {"PIC10F220", "  setup_adc(0x1);\n"},                                     // ADC_ON
    {"PIC16F506", "  set_adc_channel(2);\n"},
    {"PIC10F220", "  set_adc_channel(1);\n"},
    {"PIC16F506", "  v = read_adc();\n"},
    {"PIC10F220", "  v = read_adc();\n"},
};

void BM_AnalogSetUpInLine(benchmark::State& state) {
  Compiler compiler;
  std::string error;
  if (!compiler.Open(error)) return state.SkipWithError(error.c_str());
  const AnalogSetUp& s = kAnalogSetUps[state.range(0)];
  state.SetLabel(std::string(s.part) + s.statement);
  const std::string head = "#use delay(clock=4000000)";
  Report(state, compiler, Program(head, s.statement, s.part), Program(head, "", s.part), 0);
}
BENCHMARK(BM_AnalogSetUpInLine)
    ->ArgName("set_up")
    ->DenseRange(0, std::size(kAnalogSetUps) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
