// Programming and verifying an 8K-word image on the simulated unit at the
// two fast link rates. Reported: image bytes per virtual second against the
// line's byte rate (baud / 10), and the wall time of a run.
#include <benchmark/benchmark.h>

#include <random>

#include "comport.h"
#include "dbg_api.h"
#include "d2xx.h"
#include "debugunit.h"
#include "hexfile.h"
#include "icd_commands.h"
#include "d2comm.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "icd_getpic.h"
#include "icd_loaders.h"
#include "kx_chipr.h"
#include "platform/clock.h"
#include "pty_peer.h"
#include "temp_dir.h"
#include "test_chip.h"

namespace {

// An 8K-word image of random 14-bit words.
std::string WriteImage(const std::string& path) {
  std::mt19937 random(1);
  icd::THEXWriter writer;
  for (uint32_t at = 0; at < 8192; at += 128) {
    icd::memdata block{2 * at, std::string(), 0};
    for (int i = 0; i < 128; ++i) {
      uint16_t w = uint16_t(random() & 0x3FFF);
      block.data += {char(w & 0xFF), char(w >> 8)};
    }
    writer.AddRecord(block);
  }
  writer.WriteFile(path, "", false);
  return path;
}

struct Throughput {
  double virtualSeconds = 0, bytes = 0, targetSeconds = 0;
  // The time from the first command that carries image data (a write or
  // read of 64 bytes or more) to the end, the chip's writing taken out:
  // what is left when the detection's power-up wait is over.
  double transferSeconds = 0;
  void Report(benchmark::State& state, uint32_t baud) const {
    state.counters["bytes_per_virtual_s"] = bytes / virtualSeconds;
    state.counters["line_bytes_per_s"] = baud / 10.0;
    state.counters["share_of_line"] = bytes / virtualSeconds / (baud / 10.0);
    // The link alone: the time the chip spent writing its rows taken out.
    state.counters["link_share"] = bytes / (virtualSeconds - targetSeconds) / (baud / 10.0);
    if (transferSeconds <= 0) return;
    // With the next write on the wire while the chip writes, the link's
    // time hides behind the chip's: above 1 the writes cost no link time.
    state.counters["transfer_share"] = bytes / transferSeconds / (baud / 10.0);
    // Per run: the transfer's time and the chip's writing time in it.
    state.counters["transfer_s"] =
        benchmark::Counter(transferSeconds + targetSeconds, benchmark::Counter::kAvgIterations);
    state.counters["target_s"] = benchmark::Counter(targetSeconds, benchmark::Counter::kAvgIterations);
  }
};

// When the first command that carries image data came, in ms.
uint64_t FirstImageCommandMs(const debugunit::Record& record, uint64_t since) {
  for (const auto& c : record.commands) {
    if (c.atMs < since) continue;
    const size_t count = c.code == 0x44 && c.payload.size() >= 4 ? uint8_t(c.payload[3]) : 0;
    if ((c.code == 0x42 && c.payload.size() >= 64 + 3) || count >= 64 || (c.code == 0x44 && c.payload.size() == 5))
      return c.atMs;
  }
  return since;
}

// On a session port to a type-1 unit: the link to `baud`, then the image
// written and read back on the PIC16F877A, timed on `clock`; the driver
// is shut down afterwards.
void RunJob(plat::Clock& clock, uint32_t baud, const std::string& image, const debugunit::Unit& unit,
            Throughput& result) {
  icd::Link().icdType = icd::kIcd;
  icd::CmdChangeBaudRate(baud, 7500);
  icd::TFPIC* chip = icd::GetPicInstance().SelectByName("PIC16F877A");
  chip->LoadFile(icd::TGetFileLoader::Instance().GetLoader(image));
  uint64_t start = clock.NowMs();
  chip->ProgramChip(nullptr, false, false, false);
  result.virtualSeconds += double(clock.NowMs() - start) / 1000;
  result.bytes += 2.0 * chip->ProgramBytes();  // written and read back
  result.targetSeconds += double(unit.GetRecord().targetBusyUs) / 1e6;
  icd::GetPicInstance().Reset();
  icd::ShutdownDriver();
}

// The second argument: the unit's largest packet payload.
void ProgramAndVerify(benchmark::State& state) {
  const uint32_t baud = uint32_t(state.range(0));
  debugunit::UnitSettings settings;
  settings.maxPacketSize = uint16_t(state.range(1));
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  testsupport::TempDir dir;
  const std::string image = WriteImage(dir / "image.hex");
  dbgtest::TestChipFamily family;
  Throughput result;
  for (auto _ : state) {
    plat::FakeClock clock;
    plat::ScopedClock scoped(&clock);
    icd::EnsureDriverStarted();
    debugunit::Bench& bench = debugunit::TheBench();
    bench.Reset();
    // Started first, so that the first export does not bind the default
    // bridge over the simulated one under the open port.
    icd::EnsureDriverStarted();
    icd::BindD2xx(debugunit::BridgeSymbol, "simulated bridge");
    auto unit = std::make_shared<debugunit::Unit>(settings);
    bench.Attach(unit);
    unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
    auto port = new icd::TD2Comm();
    icd::Link().port = icd::SessionPort(port);
    if (!port->OpenByIndex(0)) {
      state.SkipWithError("the simulated unit did not open");
      return;
    }
    icd::Link().port->SetBaud(19200);
    RunJob(clock, baud, image, *unit, result);
    bench.Reset();
  }
  result.Report(state, baud);
}

BENCHMARK(ProgramAndVerify)
    ->ArgsProduct({{250000, 921600}, {256, 1024, 4096}})
    ->Unit(benchmark::kMillisecond);

// The same job through the serial build's COM port on a pseudo-terminal,
// the unit behind it moved along with the virtual clock.
void ProgramAndVerifyOverAComPort(benchmark::State& state) {
  const uint32_t baud = uint32_t(state.range(0));
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  testsupport::TempDir dir;
  const std::string image = WriteImage(dir / "image.hex");
  dbgtest::TestChipFamily family;
  icd::SelectBuild(icd::SerialBuild());
  Throughput result;
  for (auto _ : state) {
    debugunit::PtyClock clock;
    plat::ScopedClock scoped(&clock);
    auto unit = std::make_shared<debugunit::Unit>();
    unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
    debugunit::PtyPeer peer(unit);
    clock.peers.push_back(&peer);
    auto port = new icd::TComPort();
    icd::Link().port = icd::SessionPort(port);
    port->SetDevicePath(peer.SlavePath());
    port->SetOpen(true);
    clock.SleepMs(400);  // the opening's reset and the hello
    port->PurgeInput();
    RunJob(clock, baud, image, *unit, result);
  }
  icd::SelectBuild(icd::UsbBuild());
  result.Report(state, baud);
}

BENCHMARK(ProgramAndVerifyOverAComPort)->Arg(115200)->Unit(benchmark::kMillisecond);

// The exports a host calls on the 16F877A's own chip class, each timed
// whole: the download (detection, erase, program, verify, configuration,
// power off), and on the programmed target the stand-alone verify, the
// upload into a file and the checksum.
enum class Export { Download, Verify, Upload, Checksum };

// Runs the export; false with the driver's text.
bool RunExport(Export which, const std::string& image, const std::string& upload, std::string& text) {
  uint8_t name[256], err[256] = {}, debug = 0;
  icd::WriteText(name, 255, which == Export::Upload ? upload : image);
  uint16_t checksum = 0;
  bool done = false;
  switch (which) {
    case Export::Download: done = DBG_DOWNLOAD_TO_TARGET1(name, &debug, nullptr, err, 255, 1); break;
    case Export::Verify: done = DBG_VERIFY_HEX_FILE(name, nullptr, err, 255); break;
    case Export::Upload: done = DBG_UPLOAD_FROM_TARGET(name, nullptr, err, 255); break;
    case Export::Checksum: done = DBG_CALC_CHECKSUM(&checksum, nullptr, err, 255); break;
  }
  text.assign(reinterpret_cast<char*>(err + 1), err[0]);
  return done;
}

// First argument: the rate; second: the export.
void ThroughTheExports(benchmark::State& state) {
  const uint32_t baud = uint32_t(state.range(0));
  const auto which = Export(state.range(1));
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  testsupport::TempDir dir;
  const std::string image = WriteImage(dir / "image.hex");
  Throughput result;
  for (auto _ : state) {
    plat::FakeClock clock;
    plat::ScopedClock scoped(&clock);
    debugunit::Bench& bench = debugunit::TheBench();
    bench.Reset();
    // Started first, so that the first export does not bind the default
    // bridge over the simulated one under the open port.
    icd::EnsureDriverStarted();
    icd::BindD2xx(debugunit::BridgeSymbol, "simulated bridge");
    auto unit = std::make_shared<debugunit::Unit>();
    bench.Attach(unit);
    unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
    auto port = new icd::TD2Comm();
    icd::Link().port = icd::SessionPort(port);
    port->OpenByIndex(0);
    port->SetBaud(19200);
    icd::Link().icdType = icd::kIcd;
    icd::CmdChangeBaudRate(baud, 7500);
    std::string text;
    if (which != Export::Download && !RunExport(Export::Download, image, "", text)) {
      state.SkipWithError(text.c_str());
      return;
    }
    const uint64_t start = clock.NowMs(), busyBefore = unit->GetRecord().targetBusyUs;
    if (!RunExport(which, image, dir / "upload.hex", text)) {
      state.SkipWithError(text.c_str());
      return;
    }
    const double targetSeconds = double(unit->GetRecord().targetBusyUs - busyBefore) / 1e6;
    result.virtualSeconds += double(clock.NowMs() - start) / 1000;
    result.targetSeconds += targetSeconds;
    result.transferSeconds += double(clock.NowMs() - FirstImageCommandMs(unit->GetRecord(), start)) / 1000 -
                              targetSeconds;
    // The download writes the image and reads it back; the others read it.
    result.bytes += (which == Export::Download ? 2.0 : 1.0) * 16384;
    icd::GetPicInstance().Reset();
    icd::ShutdownDriver();
    bench.Reset();
  }
  result.Report(state, baud);
}

BENCHMARK(ThroughTheExports)
    ->ArgNames({"baud", "export"})
    ->ArgsProduct({{250000, 921600}, {int(Export::Download), int(Export::Verify), int(Export::Upload),
                                      int(Export::Checksum)}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
