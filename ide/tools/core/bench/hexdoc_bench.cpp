// The HEX document on a full PIC18 image: 128 KB of program memory in
// 16-byte records, loaded into the cell table with its rows, and the file's
// text rewritten from the table. Run by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "hexedit_model.h"

namespace {

// The 8,192 data records carry a repeating byte pattern, with an extended address record before
// each 64 KB because a data record holds just 16 address bits.
std::string FullImage() {
  std::string text;
  char line[64];
  for (uint32_t address = 0; address < 128 * 1024; address += 16) {
    if (address % 0x10000 == 0) {
      const unsigned upper = address >> 16;
      // The checksum makes the record's bytes add up to 0 modulo 256: 2 + 4 + upper is 6 + upper,
      // so upper 1 gives F9.
      std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", upper, (0x100 - ((6 + upper) & 0xFF)) & 0xFF);
      text += line;
    }
    unsigned sum = 16 + ((address >> 8) & 0xFF) + (address & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", address & 0xFFFF);
    text += line;
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned byte = (address + i) * 7 & 0xFF;
      std::snprintf(line, sizeof line, "%02X", byte);
      text += line;
      sum += byte;
    }
    // For address 0 the sum is 16 + 840 = 856, or 0x358, so the record ends in A8. The outer mask
    // turns 0x100 into 00 when the sum's low byte is 0.
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  return text + ":00000001FF\r\n";
}

// Built at the first call and shared by both benchmarks.
const std::string& Image() {
  static const std::string image = FullImage();
  return image;
}

void BM_LoadFullPic18Image(benchmark::State& state) {
  for (auto _ : state) {
    tools::HexDocumentModel model(tools::LayoutOfFamily(3));
    std::string error;
    if (!model.Load(Image(), error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(model.RowCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().size()));
}
BENCHMARK(BM_LoadFullPic18Image)->Unit(benchmark::kMillisecond);

// Loading and the cell change come before the loop, so just SaveText is timed.
void BM_SaveFullPic18Image(benchmark::State& state) {
  tools::HexDocumentModel model(tools::LayoutOfFamily(3));
  std::string error;
  model.Load(Image(), error);
  model.SetCellText(1, 1, "ABCD");
  for (auto _ : state) benchmark::DoNotOptimize(model.SaveText(Image()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().size()));
}
BENCHMARK(BM_SaveFullPic18Image)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
