// The stream record's bytes: the layout unit object files store.
#include <gtest/gtest.h>

#include "builtins/kx_builtins_rs232_record.h"

namespace {

using lusk::RS232_RECORD_BYTES;
using lusk::RS232_STREAM_RECORD;

// A record with every field set apart from its default, and its bytes
// written out field by field from the layout table.
RS232_STREAM_RECORD Sample() {
  RS232_STREAM_RECORD r;
  r.putchar_routine = 0x1234;
  r.getch_routine = 0x0567;
  r.mbus5 = 1;
  r.multi_master_pre = r.multi_master_bit = 1;
  r.long_data = 1;
  r.disable_ints = 1;
  r.baud = 115200;
  r.xmit = 48;
  r.rcv = 49;
  r.return_pin = 50;
  r.restart_wdt = 1;
  r.normal_polarity = 0;
  r.parity = 'E';
  r.bits = 9;
  r.enable = 51;
  r.errors = r.float_high = r.debugger = r.brgh1ok = r.sample_early = 1;
  r.signature = "115200_48_49";
  r.name = "AUX";
  r.interrupt_name = "RDA";
  r.stop = 2;
  r.timeout = 100;
  r.clock = 20000000;
  r.sync_mode = 3;
  return r;
}

RS232_RECORD_BYTES SampleBytes() {
  RS232_RECORD_BYTES b{};
  const auto put = [&b](size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes) b[at++] = uint8_t(v);
  };
  const auto text = [&b](size_t at, const std::string& s) {
    b[at] = uint8_t(s.size());
    for (size_t k = 0; k < s.size(); ++k) b[at + 1 + k] = uint8_t(s[k]);
  };
  put(0, {0x34, 0x12, 0, 0, 0x67, 0x05, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0});
  put(16, {0x00, 0xC2, 0x01, 0x00, 48, 0, 49, 0, 50, 0, 1, 0, 'E', 9, 51, 0});
  put(32, {1, 1, 1, 1, 1});
  text(37, "115200_48_49");
  text(68, "AUX");
  text(118, "RDA");
  put(134, {2, 0, 100, 0, 0, 0, 0x00, 0x2D, 0x31, 0x01, 3});
  return b;
}

TEST(StreamRecord, GoldenBytes) {
  EXPECT_EQ(lusk::ENCODE_RS232_STREAM(Sample()), SampleBytes());
  RS232_RECORD_BYTES defaults{};
  defaults[16] = 0x80, defaults[17] = 0x25;  // 9600
  defaults[20] = 40, defaults[22] = 41, defaults[27] = 1, defaults[28] = 'N', defaults[29] = 8;
  defaults[30] = defaults[31] = 0xFF, defaults[134] = 1;
  EXPECT_EQ(lusk::ENCODE_RS232_STREAM(RS232_STREAM_RECORD{}), defaults);
}

TEST(StreamRecord, DecodeGivesBackWhatWasEncoded) {
  const RS232_RECORD_BYTES bytes = SampleBytes();
  EXPECT_EQ(lusk::ENCODE_RS232_STREAM(lusk::DECODE_RS232_STREAM(bytes)), bytes);
  const RS232_STREAM_RECORD r = lusk::DECODE_RS232_STREAM(bytes);
  EXPECT_EQ(r.name, "AUX");
  EXPECT_EQ(r.baud, 115200u);
  EXPECT_EQ(r.clock, 20000000u);
}

// Texts longer than their field are cut on writing; a length byte beyond
// the field (a damaged file) reads no further than the field.
TEST(StreamRecord, TextsStayInTheirFields) {
  RS232_STREAM_RECORD r;
  r.name = std::string(40, 'N');
  r.interrupt_name = std::string(20, 'I');
  const RS232_RECORD_BYTES bytes = lusk::ENCODE_RS232_STREAM(r);
  EXPECT_EQ(bytes[68], 30);
  EXPECT_EQ(bytes[99], 0);
  EXPECT_EQ(bytes[118], 15);
  EXPECT_EQ(bytes[134], 1);
  RS232_RECORD_BYTES damaged = bytes;
  damaged[37] = 255, damaged[118] = 255;
  const RS232_STREAM_RECORD back = lusk::DECODE_RS232_STREAM(damaged);
  EXPECT_EQ(back.signature.size(), 30u);
  EXPECT_EQ(back.interrupt_name.size(), 15u);
}

}  // namespace
