// Reception judged by gpsim: a stimulus on the receive pin sends frames at
// a baud rate 2 % off either way; the program writes what GETCH, GETS and
// KBHIT give into a located byte, whose writes gpsim logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pic12_gpsim.h"
#include "uart_rig.h"

namespace {

constexpr int kGot = 0x0F;
constexpr uint64_t kFirstFrame = 3000;

// The shape of the frames a stimulus sends: data bits from the lowest,
// one stop bit, idle high (low when inverted).
struct FrameShape {
  int bits = 8;
  bool inverted = false;
};

// The stimulus on `pin`: frames of `words` from kFirstFrame on, bits of
// `bit_cycles` each, every frame followed by two idle bits.
std::string Frames(const std::string& pin, double bit_cycles, const std::vector<int>& words,
                   const FrameShape& shape = {}) {
  std::string points;
  double at = kFirstFrame;
  const int idle = shape.inverted ? 0 : 1;
  const auto level = [&](double t, int v) {
    points += std::to_string(uint64_t(t)) + ", " + std::to_string(v ^ (1 - idle)) + ", ";
  };
  for (int w : words) {
    level(at, 0);
    for (int k = 0; k < shape.bits; ++k) level(at + (k + 1) * bit_cycles, (w >> k) & 1);
    level(at + (shape.bits + 1) * bit_cycles, 1);
    at += (shape.bits + 4) * bit_cycles;
  }
  points += std::to_string(uint64_t(at + 100)) + ", " + std::to_string(idle);
  return "stimulus asynchronous_stimulus\ninitial_state " + std::to_string(idle) + "\nstart_cycle 0\n{ " + points +
         " }\nname rx\nend\nnode rxnode\nattach rxnode rx " + pin + "\n";
}

std::vector<int> Written(const std::string& part, const std::string& source, const std::string& stimulus,
                         uint64_t cycles, std::string& messages) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, source);
  messages = built.messages;
  std::vector<int> values;
  if (!built.ok) return values;
  for (const auto& [cycle, value] :
       pic12::GpsimRegisterWrites(*pic12::FindPart(part), built.words, kGot, cycles, stimulus))
    values.push_back(value);
  return values;
}

std::string Program(const std::string& part, uint32_t clock, const std::string& options, const std::string& body) {
  return uarttest::Head(part, clock, options) + "int8 got;\n#locate got = 0x0F\nchar line[5];\nvoid main(void) {\n" +
         body + "  while (1) ;\n}\n";
}

struct Rate {
  const char* part;
  const char* pin;
  uint32_t clock, baud;
};

TEST(Receive, GetchAtTwoPercentOffEitherWay) {
  const std::vector<int> bytes = {0x55, 0x00, 0xFF, 0xA5, 0x81};
  for (const Rate& r : {Rate{"12F508", "gpio1", 4000000, 9600}, Rate{"16F505", "portb1", 4000000, 2400},
                        Rate{"16F505", "portb1", 20000000, 19200}, Rate{"12F508", "gpio1", 20000000, 57600}})
    for (double error : {-0.02, 0.0, 0.02}) {
      const double bit = r.clock / 4.0 / r.baud * (1 + error);
      std::string messages;
      const std::vector<int> got =
          Written(r.part,
                  Program(r.part, r.clock, "baud=" + std::to_string(r.baud) + ", xmit=48, rcv=49",
                          "  got = getch(); got = getch(); got = getch(); got = getch(); got = getch();\n"),
                  Frames(r.pin, bit, bytes), uint64_t(kFirstFrame + bit * 12 * 6), messages);
      EXPECT_EQ(got, bytes) << r.part << " " << r.baud << " baud, rate error " << error << "\n" << messages;
    }
}

// GETS into an array of 5 keeps 4 characters and the 0, reads the rest of
// the line up to CR, and the next GETCH gets what follows the line.
TEST(Receive, GetsStopsAtCrAndKeepsToTheBuffer) {
  const double bit = 4000000 / 4.0 / 9600;
  const std::vector<int> bytes = {'a', 'b', 'c', 'd', 'e', 'f', 13, 'x', 'q', 13, 'z'};
  std::string messages;
  const std::vector<int> got =
      Written("12F508",
              Program("12F508", 4000000, "baud=9600, xmit=48, rcv=49",
                      "  gets(line);\n  got = line[0]; got = line[1]; got = line[2]; got = line[3]; got = line[4];\n"
                      "  gets(line);\n  got = line[0]; got = line[1]; got = line[2];\n  got = getch();\n"),
              Frames("gpio1", bit, bytes), uint64_t(kFirstFrame + bit * 12 * 12), messages);
  EXPECT_EQ(got, (std::vector<int>{'a', 'b', 'c', 'd', 0, 'x', 'q', 0, 'z'})) << messages;
}

struct FormatCase {
  const char* options;
  FrameShape shape;
  std::vector<double> errors;  // rate errors the stimulus is sent with
  std::vector<int> words;
  const char* body;  // stores each received word into `got`
  std::vector<int> want;
};

// Seven and nine data bits, inverted levels and sampling a bit after the
// start edge, at 9600 baud, 4 MHz. Sampling early catches each bit within
// a few cycles of its start, so that stimulus runs 2 % fast.
TEST(Receive, FrameOptions) {
  const double bit = 4000000 / 4.0 / 9600;
  const std::string four = "  got = getch(); got = getch(); got = getch(); got = getch();\n";
  const std::vector<FormatCase> cases = {
      {"bits=7", {7, false}, {-0.02, 0.0, 0.02}, {0x55, 0x7F, 0x00, 0x2A}, four.c_str(), {0x55, 0x7F, 0x00, 0x2A}},
      {"invert", {8, true}, {-0.02, 0.0, 0.02}, {0x55, 0x00, 0xFF, 0xA5}, four.c_str(), {0x55, 0x00, 0xFF, 0xA5}},
      {"sample_early", {8, false}, {-0.02}, {0x55, 0x00, 0xFF, 0xA5}, four.c_str(), {0x55, 0x00, 0xFF, 0xA5}},
      {"bits=9, long_data",
       {9, false},
       {-0.02, 0.0, 0.02},
       {0x155, 0x0AA, 0x1FF},
       "  w = getch(); got = w; got = w >> 8;\n  w = getch(); got = w; got = w >> 8;\n"
       "  w = getch(); got = w; got = w >> 8;\n",
       {0x55, 1, 0xAA, 0, 0xFF, 1}}};
  for (const FormatCase& c : cases)
    for (double error : c.errors) {
      std::string messages;
      const std::vector<int> got =
          Written("12F508",
                  uarttest::Head("12F508", 4000000, std::string("baud=9600, xmit=48, rcv=49, ") + c.options) +
                      "int8 got;\n#locate got = 0x0F\nint16 w;\nvoid main(void) {\n" + c.body + "  while (1) ;\n}\n",
                  Frames("gpio1", bit * (1 + error), c.words, c.shape),
                  uint64_t(kFirstFrame + bit * (c.shape.bits + 4) * (c.words.size() + 1)), messages);
      EXPECT_EQ(got, c.want) << c.options << ", rate error " << error << "\n" << messages;
    }
}

// KBHIT stays false on the idle line and turns true within a few cycles
// of the start bit's edge: the start-up code that makes XMIT an output
// leaves RCV an input.
TEST(Receive, KbhitSeesTheStartBit) {
  const double bit = 4000000 / 4.0 / 9600;
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, Program("12F508", 4000000, "baud=9600, xmit=48, rcv=49",
                                                               "  while (!kbhit()) ;\n  got = 7;\n  got = getch();\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RegisterWrites writes = pic12::GpsimRegisterWrites(
      *pic12::FindPart("12F508"), built.words, kGot, uint64_t(kFirstFrame + bit * 14), Frames("gpio1", bit, {0x3C}));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].second, 7);
  EXPECT_GE(writes[0].first, kFirstFrame);
  EXPECT_LT(writes[0].first, kFirstFrame + 10);
  EXPECT_EQ(writes[1].second, 0x3C);
}

// With TIMEOUT=5 a silent line gives 0 and rs232_errors 0 after the
// counted polls: 5 ms of tenths of a bit at 9600 baud is 480 polls (481
// with the Word counter's extra count), each a 10 us wait and the 6
// cycles of the poll loop (at 4 MHz one cycle is 1 us).
TEST(Receive, SilentLineTimesOut) {
  std::string messages;
  testsupport::TempDir dir;
  const uarttest::Built built =
      uarttest::Compile(dir, Program("12F508", 4000000, "baud=9600, xmit=48, rcv=49, timeout=5",
                                     "  got = 0x77;\n  got = getch();\n  got = rs232_errors;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RegisterWrites writes = pic12::GpsimRegisterWrites(
      *pic12::FindPart("12F508"), built.words, kGot, 20000,
      "stimulus asynchronous_stimulus\ninitial_state 1\nstart_cycle 0\n{ 100, 1 }\nname rx\nend\nnode rxnode\n"
      "attach rxnode rx gpio1\n");
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1].second, 0);
  EXPECT_EQ(writes[2].second, 0);
  EXPECT_NEAR(double(writes[1].first - writes[0].first), 481.0 * 16, 50.0);
}

}  // namespace
