// The integer conversions of printf over many values, run in the rig's
// simulator: every byte, a spread of 16-bit and 32-bit values, each text
// compared with the host's snprintf where the dialect agrees with C.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "uart_rig.h"

namespace {

using uarttest::HostText;
using uarttest::Printer;

// Each byte, unsigned and signed, in the fields where C's text is the
// dialect's; %x in two digits (C's %02x), %1x the low digit.
TEST(PrintfSweep, EveryByte) {
  Printer unsigned_bytes("int8 b;\n#locate b = 0x32", "\"%u|%1u|%2u|%3u|%5u|%03u|%x|%X|%1x|%c\", b, b, b, b, b, b, b, b, b, b");
  ASSERT_TRUE(unsigned_bytes.ok()) << unsigned_bytes.messages();
  Printer signed_bytes("signed int8 s;\n#locate s = 0x32", "\"%d|%1d|%2d|%3d|%4d|%6d|%03d|%04d|%i\", s, s, s, s, s, s, s, s, s");
  ASSERT_TRUE(signed_bytes.ok()) << signed_bytes.messages();
  for (int v = 0; v < 256; ++v) {
    const std::string want = HostText("%u|", v) + HostText("%1u|", v) + HostText("%2u|", v) + HostText("%3u|", v) + HostText("%5u|", v) + HostText("%03u|", v) +
                             HostText("%02x|", v) + HostText("%02X|", v) + HostText("%x|", v & 15) + char(v);
    ASSERT_EQ(unsigned_bytes.Print(0x32, uint64_t(v), 1), want) << v;
    const int s = int8_t(v);
    ASSERT_EQ(signed_bytes.Print(0x32, uint64_t(v), 1), HostText("%d|", s) + HostText("%1d|", s) + HostText("%2d|", s) + HostText("%3d|", s) +
                                                          HostText("%4d|", s) + HostText("%6d|", s) + HostText("%03d|", s) +
                                                          HostText("%04d|", s) + HostText("%i", s))
        << s;
  }
}

// 16-bit values: every 7th and the edges; 32-bit values: edges, then
// random values of every length.
TEST(PrintfSweep, WordsAndLongs) {
  Printer words("int16 w;\n#locate w = 0x32", "\"%lu|%5lu|%05lu|%7lu|%ld|%6ld|%06ld|%8ld|%lx|%04lX\", w, w, w, w, w, w, w, w, w, w");
  ASSERT_TRUE(words.ok()) << words.messages();
  std::vector<uint32_t> values = {0, 1, 9, 10, 99, 100, 9999, 10000, 32767, 32768, 65535};
  for (uint32_t v = 0; v < 65536; v += 7) values.push_back(v);
  for (uint32_t v : values) {
    const long s = int16_t(v);
    ASSERT_EQ(words.Print(0x32, v, 2), HostText("%lu|", long(v)) + HostText("%5lu|", long(v)) + HostText("%05lu|", long(v)) +
                                           HostText("%7lu|", long(v)) + HostText("%ld|", s) + HostText("%6ld|", s) + HostText("%06ld|", s) +
                                           HostText("%8ld|", s) + HostText("%04lx|", long(v)) + HostText("%04lX", long(v)))
        << v;
  }
  Printer longs("int32 d;\n#locate d = 0x32", "\"%lu|%5lu|%05lu|%ld|%8ld|%05ld|%lx\", d, d, d, d, d, d, d");
  ASSERT_TRUE(longs.ok()) << longs.messages();
  std::vector<uint32_t> wide = {0, 1, 9, 10, 999999999, 1000000000, 2147483647, 2147483648u, 4294967295u, 4294967286u};
  std::mt19937 rng(5);
  for (int n = 0; n < 1500; ++n) wide.push_back(rng() >> (rng() % 32));
  for (uint32_t v : wide) {
    const long s = int32_t(v);
    ASSERT_EQ(longs.Print(0x32, v, 4), HostText("%lu|", (unsigned long)v) + HostText("%5lu|", (unsigned long)v) +
                                           HostText("%05lu|", (unsigned long)v) + HostText("%ld|", s) + HostText("%8ld|", s) +
                                           HostText("%05ld|", s) + HostText("%08lx", (unsigned long)v))
        << v;
  }
}

}  // namespace
