// Programming and verifying an 8K-word image on the simulated unit at the
// two fast link rates. Reported: image bytes per virtual second against the
// line's byte rate (baud / 10), and the wall time of a run.
#include <benchmark/benchmark.h>

#include <random>

#include "d2xx.h"
#include "debugunit.h"
#include "hexfile.h"
#include "icd_commands.h"
#include "d2comm.h"
#include "icd_frame.h"
#include "icd_getpic.h"
#include "icd_loaders.h"
#include "kx_chipr.h"
#include "platform/clock.h"
#include "temp_dir.h"
#include "test_chip.h"

namespace {

// Builds the image file once, then gives each pass its own fake clock, unit and driver state, so
// no pass starts from a part programmed before. The rates come from the fake clock, not from the
// wall time the benchmark library reports.
void ProgramAndVerify(benchmark::State& state) {
  const uint32_t baud = uint32_t(state.range(0));
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  testsupport::TempDir dir;
  std::mt19937 random(1);
  icd::THEXWriter writer;
  for (uint32_t at = 0; at < 8192; at += 128) {
    // Record addresses count bytes, two for each word: at = 128 gives 256. The 64 blocks of 128
    // words make 16384 bytes.
    icd::memdata block{2 * at, std::string(), 0};
    for (int i = 0; i < 128; ++i) {
      uint16_t w = uint16_t(random() & 0x3FFF);
      // Low byte first: the word 0x1234 goes in as 0x34, 0x12.
      block.data += {char(w & 0xFF), char(w >> 8)};
    }
    writer.AddRecord(block);
  }
  writer.WriteFile(dir / "image.hex", "", false);
  dbgtest::TestChipFamily family;
  double virtualSeconds = 0, bytes = 0;
  for (auto _ : state) {
    plat::FakeClock clock;
    plat::ScopedClock scoped(&clock);
    icd::Driver();
    debugunit::Bench& bench = debugunit::TheBench();
    bench.Reset();
    icd::BindD2xx(debugunit::BridgeSymbol, "simulated bridge");
    auto unit = std::make_shared<debugunit::Unit>();
    bench.Attach(unit);
    unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
    icd::DriverState& d = icd::Driver();
    auto port = new icd::TD2Comm();
    d.port = icd::SessionPort(port);
    if (!port->OpenByIndex(0)) {
      state.SkipWithError("the simulated unit did not open");
      return;
    }
    d.port->SetBaud(19200);
    d.icdType = icd::kIcd;
    icd::CmdChangeBaudRate(baud, 7500);
    icd::TFPIC* chip = icd::GetPicInstance().SelectByName("PIC16F877A");
    chip->LoadFile(icd::TGetFileLoader::Instance().GetLoader(dir / "image.hex"));
    // Taken after the baud change and the file load, so the virtual time covers programming and
    // verifying alone.
    uint64_t start = clock.NowMs();
    chip->ProgramChip(nullptr, false, false, false);
    virtualSeconds += double(clock.NowMs() - start) / 1000;
    bytes += 2.0 * chip->ProgramBytes();  // written and read back
    // The driver is shut down while this pass's fake clock is still in place.
    icd::GetPicInstance().Reset();
    icd::ShutdownDriver();
    bench.Reset();
  }
  state.counters["bytes_per_virtual_s"] = bytes / virtualSeconds;
  state.counters["line_bytes_per_s"] = baud / 10.0;
  // At 250000 baud the line carries 25000 bytes a second, so 20000 image bytes a second would give
  // a share of 0.8.
  state.counters["share_of_line"] = bytes / virtualSeconds / (baud / 10.0);
}

BENCHMARK(ProgramAndVerify)->Arg(250000)->Arg(921600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
