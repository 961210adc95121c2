// Reception judged by gpsim: a stimulus on the receive pin sends frames at
// a baud rate 2 % off either way; the program writes what GETCH, GETS and
// KBHIT give into a located byte, whose writes gpsim logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "uart_rig.h"

namespace {

constexpr int kGot = 0x0F;
constexpr uint64_t kFirstFrame = 3000;

// The shape of the frames a stimulus sends: data bits from the lowest,
// one stop bit, idle high (low when inverted).
struct FrameShape {
  int bits = 8;
  bool inverted = false;
  char parity = 'N';  // 'E' or 'O': a parity bit after the data bits
};

// The stimulus on `pin`: frames of `words` from kFirstFrame on, bits of
// `bit_cycles` each, every frame followed by two idle bits.
std::string Frames(const std::string& pin, double bit_cycles, const std::vector<int>& words,
                   const FrameShape& shape = {}, double first = kFirstFrame, const std::string& name = "rx") {
  std::string points;
  double at = first;
  const int idle = shape.inverted ? 0 : 1;
  const auto level = [&](double t, int v) {
    points += std::to_string(uint64_t(t)) + ", " + std::to_string(v ^ (1 - idle)) + ", ";
  };
  for (int w : words) {
    level(at, 0);
    int ones = 0;
    for (int k = 0; k < shape.bits; ++k) level(at + (k + 1) * bit_cycles, (w >> k) & 1), ones += (w >> k) & 1;
    const int parity_bits = shape.parity == 'N' ? 0 : 1;
    if (parity_bits) level(at + (shape.bits + 1) * bit_cycles, (ones + (shape.parity == 'O')) & 1);
    level(at + (shape.bits + 1 + parity_bits) * bit_cycles, 1);
    at += (shape.bits + parity_bits + 4) * bit_cycles;
  }
  points += std::to_string(uint64_t(at + 100)) + ", " + std::to_string(idle);
  return "stimulus asynchronous_stimulus\ninitial_state " + std::to_string(idle) + "\nstart_cycle 0\n{ " + points +
         " }\nname " + name + "\nend\nnode " + name + "node\nattach " + name + "node " + name + " " + pin + "\n";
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
  return uarttest::Head(part, clock, options) +
         "volatile int8 got;\n#locate got = 0x0F\nchar line[5];\nvoid main(void) {\n" + body + "  while (1) ;\n}\n";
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

// Fast rates at 20 MHz, 2 % off either way: eight-bit frames at the
// fastest rate and at bit times whose wait has no shortened start-bit
// pass or needs more than a few cycles of filler (23 to 29 cycles: 38400
// baud at 4 MHz is 26), parity, and nine bits with LONG_DATA in a program
// without other 16-bit values (the routine needs the third scratch byte
// for the ninth bit). One program of eight streams, one per receive pin,
// read one after the other.
TEST(Receive, GetchAtFastRates) {
  struct FastStream {
    int bitCycles;
    const char* options;
    FrameShape shape;
  };
  const std::vector<FastStream> streams = {{17, "", {}},           {23, "", {}},
                                           {26, "", {}},           {29, "", {}},
                                           {19, "parity=e", {8, false, 'E'}}, {26, "parity=o", {8, false, 'O'}},
                                           {20, "bits=9, long_data", {9, false}}, {26, "bits=9, long_data", {9, false}}};
  const char* const pins[] = {"portb0", "portb1", "portb2", "portb3", "portb4", "portb5", "portc0", "portc1"};
  const int pin_numbers[] = {48, 49, 50, 51, 52, 53, 56, 57};
  const std::vector<int> bytes = {0x55, 0x00, 0xFF, 0xA5, 0x81};
  std::string source = "#device PIC16F505\n#fuses NOWDT\n#use delay(clock=20000000)\n";
  std::string body;
  for (size_t n = 0; n < streams.size(); ++n) {
    const std::string stream = "S" + std::to_string(n);
    source += "#use rs232(baud=" + std::to_string(5000000 / streams[n].bitCycles) + ", xmit=58, rcv=" +
              std::to_string(pin_numbers[n]) + ", stream=" + stream + ", " + streams[n].options + ")\n";
    for (size_t k = 0; k < bytes.size(); ++k) body += "  got = getch(" + stream + ");\n";
  }
  source += "volatile int8 got;\n#locate got = 0x0F\nvoid main(void) {\n" + body + "  while (1) ;\n}\n";
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, source);
  ASSERT_TRUE(built.ok) << built.messages;
  std::vector<int> want;
  for (size_t n = 0; n < streams.size(); ++n) want.insert(want.end(), bytes.begin(), bytes.end());
  for (double error : {-0.02, 0.0, 0.02}) {
    std::string stimuli;
    double at = kFirstFrame;
    for (size_t n = 0; n < streams.size(); ++n) {
      const double bit = 5000000.0 / (5000000 / streams[n].bitCycles) * (1 + error);
      stimuli += Frames(pins[n], bit, bytes, streams[n].shape, at, "rx" + std::to_string(n));
      at += bit * (streams[n].shape.bits + 5) * (bytes.size() + 1);
    }
    std::vector<int> got;
    for (const auto& [cycle, value] :
         pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, kGot, uint64_t(at), stimuli))
      got.push_back(value);
    EXPECT_EQ(got, want) << "rate error " << error;
  }
}

// With a second stream named AUX, GETCH without a stream and with STDIN
// reads the first stream's pin, GETCH(AUX) the second's.
TEST(Receive, StdinStaysTheFirstStream) {
  const double bit = 4000000 / 4.0 / 9600;
  std::string messages;
  const std::string stimuli = Frames("portb1", bit, {'a'}) + Frames("portb3", bit, {'b'}, {}, kFirstFrame + 14 * bit, "aux") +
                              Frames("portb1", bit, {'c'}, {}, kFirstFrame + 28 * bit, "rx2");
  const std::vector<int> got = Written(
      "16F505",
      Program("16F505", 4000000, "baud=9600, xmit=48, rcv=49)\n#use rs232(baud=9600, xmit=50, rcv=51, stream=AUX",
              "  got = getch();\n  got = getch(AUX);\n  got = getch(STDIN);\n"),
      stimuli, uint64_t(kFirstFrame + 44 * bit), messages);
  EXPECT_EQ(got, (std::vector<int>{'a', 'b', 'c'})) << messages;
}

// A four-byte time-out counter, in the rig's simulator (a run of over a
// million cycles) with the receive pin held idle: 100 ms at 131071 baud
// is 131071 polls (0x1FFFF: no byte's extra count may carry), one more
// with the nested bytes, each 1 us (5 cycles at 20 MHz) and the 6 cycles
// of the poll loop, and two cycles more each time the low byte runs out
// (512 times).
TEST(Receive, LongTimeOutCountsEveryPoll) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, Program("12F508", 20000000, "baud=131071, xmit=48, rcv=49, timeout=100",
                   "  got = 0x77;\n  got = getch();\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::Simulator sim(*pic12::FindPart("12F508"));
  sim.Load(built.words);
  sim.Attach({6, [](uint8_t, uint8_t, uint64_t) { return uint8_t(0xFF); }});
  const pic12::RegisterWrites writes = pic12::SimulatorRegisterWrites(sim, kGot, 1600000);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].second, 0);
  EXPECT_NEAR(double(writes[1].first - writes[0].first), 131072.0 * 11 + 2 * 512, 50.0);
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

// Seven and nine data bits, parity (a bit read and not checked), eight
// bits as a Word with LONG_DATA (a high byte of 0), inverted
// levels and sampling a bit after the start edge, at 9600 baud, 4 MHz.
// Sampling early catches each bit within a few cycles of its start, so
// that stimulus runs 2 % fast.
TEST(Receive, FrameOptions) {
  const double bit = 4000000 / 4.0 / 9600;
  const std::string four = "  got = getch(); got = getch(); got = getch(); got = getch();\n";
  const std::vector<FormatCase> cases = {
      {"bits=7", {7, false}, {-0.02, 0.0, 0.02}, {0x55, 0x7F, 0x00, 0x2A}, four.c_str(), {0x55, 0x7F, 0x00, 0x2A}},
      {"invert", {8, true}, {-0.02, 0.0, 0.02}, {0x55, 0x00, 0xFF, 0xA5}, four.c_str(), {0x55, 0x00, 0xFF, 0xA5}},
      {"sample_early", {8, false}, {-0.02}, {0x55, 0x00, 0xFF, 0xA5}, four.c_str(), {0x55, 0x00, 0xFF, 0xA5}},
      {"parity=e", {8, false, 'E'}, {-0.02, 0.02}, {0x55, 0x01, 0xFF, 0xA4}, four.c_str(), {0x55, 0x01, 0xFF, 0xA4}},
      {"long_data",
       {8, false},
       {0.0},
       {0xA5, 0x3C},
       "  w = 0x1234; w = w * w;\n  w = getch(); got = w; got = w >> 8;\n  w = 0x1234; w = w * w;\n"
       "  w = getch(); got = w; got = w >> 8;\n",
       {0xA5, 0, 0x3C, 0}},
      {"bits=7, parity=o", {7, false, 'O'}, {-0.02, 0.02}, {0x55, 0x01, 0x7F, 0x24}, four.c_str(),
       {0x55, 0x01, 0x7F, 0x24}},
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
      const std::vector<int> got = Written(
          "12F508",
          uarttest::Head("12F508", 4000000, std::string("baud=9600, xmit=48, rcv=49, ") + c.options) +
              "volatile int8 got;\n#locate got = 0x0F\nint16 w;\nvoid main(void) {\n" + c.body + "  while (1) ;\n}\n",
          Frames("gpio1", bit * (1 + error), c.words, c.shape),
          uint64_t(kFirstFrame + bit * (c.shape.bits + 5) * (c.words.size() + 1)), messages);
      EXPECT_EQ(got, c.want) << c.options << ", rate error " << error << "\n" << messages;
    }
}

// KBHIT stays false on the idle line and turns true within a few cycles
// of the start bit's edge: the start-up code that makes XMIT an output
// leaves RCV an input. With INVERT the start bit is a high line.
TEST(Receive, KbhitSeesTheStartBit) {
  const double bit = 4000000 / 4.0 / 9600;
  for (bool inverted : {false, true}) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, Program("12F508", 4000000, std::string("baud=9600, xmit=48, rcv=49") + (inverted ? ", invert" : ""),
                     "  while (!kbhit()) ;\n  got = 7;\n  got = getch();\n"));
    ASSERT_TRUE(built.ok) << built.messages;
    FrameShape shape;
    shape.inverted = inverted;
    const pic12::RegisterWrites writes =
        pic12::GpsimRegisterWrites(*pic12::FindPart("12F508"), built.words, kGot, uint64_t(kFirstFrame + bit * 14),
                                   Frames("gpio1", bit, {0x3C}, shape));
    ASSERT_EQ(writes.size(), 2u) << inverted;
    EXPECT_EQ(writes[0].second, 7);
    EXPECT_GE(writes[0].first, kFirstFrame);
    EXPECT_LT(writes[0].first, kFirstFrame + 10);
    EXPECT_EQ(writes[1].second, 0x3C);
  }
}

// A silent line gives 0 and rs232_errors 0 after the counted polls of a
// tenth of a bit each: TIMEOUT x baud / 100 of them (one more with a
// counter of several bytes, which count down nested), each a wait of
// 100000 / baud whole microseconds (at least one) and the 6 cycles of the
// poll loop. 5 ms at 9600 baud is 480 polls; 10 ms at 5110 baud 511
// (0x1FF: the low byte's extra count must not carry into the high byte);
// 1 ms at 115200 baud 1152, of 1 us each.
TEST(Receive, SilentLineTimesOut) {
  struct Silence {
    uint32_t clock, baud, timeout;
    double polls, pollCycles;
  };
  for (const Silence& c : {Silence{4000000, 9600, 5, 481, 10 + 6}, Silence{4000000, 5110, 10, 512, 19 + 6},
                           Silence{20000000, 115200, 1, 1153, 5 + 6}}) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, Program("12F508", c.clock,
                     "baud=" + std::to_string(c.baud) + ", xmit=48, rcv=49, timeout=" + std::to_string(c.timeout),
                     "  got = 0x77;\n  got = getch();\n  got = rs232_errors;\n"));
    ASSERT_TRUE(built.ok) << built.messages;
    const pic12::RegisterWrites writes = pic12::GpsimRegisterWrites(
        *pic12::FindPart("12F508"), built.words, kGot, uint64_t(c.polls * c.pollCycles * 1.5) + 2000,
        "stimulus asynchronous_stimulus\ninitial_state 1\nstart_cycle 0\n{ 100, 1 }\nname rx\nend\nnode rxnode\n"
        "attach rxnode rx gpio1\n");
    ASSERT_EQ(writes.size(), 3u) << c.baud;
    EXPECT_EQ(writes[1].second, 0);
    EXPECT_EQ(writes[2].second, 0);
    EXPECT_NEAR(double(writes[1].first - writes[0].first), c.polls * c.pollCycles, 50.0) << c.baud;
  }
}

}  // namespace

namespace {

struct GetsCase {
  const char* part;
  const char* pin;
  const char* options;
  const char* declarations;  // located buffers
  const char* body;
  std::vector<int> sent;
  std::vector<std::pair<int, std::string>> want;  // RAM address, bytes there
  int guard = 0;  // a byte after a buffer, set to 0x77 first, which must stay so
  FrameShape shape = {};
};

// The address of the closing "while (1) ;": the last GOTO to itself.
uint16_t StopAddress(const pic12::ProgramWords& words) {
  uint16_t stop = 0;
  for (const auto& [address, word] : words)
    if ((word & 0xE00) == 0xA00 && (word & 0x1FF) == (address & 0x1FF)) stop = uint16_t(address);
  return stop;
}

// GETS on a banked part into buffers outside bank 0 (the receive routine
// selects bank 0 between the stores), through a pointer (no bound: every
// character up to CR), and on a stream with a time-out, where a silent
// line ends the text; GETCH into array elements at a variable index (the
// pointer to the element is kept across the call), a Word with LONG_DATA
// among them. The buffers are read from gpsim's RAM at the end.
TEST(Receive, GetsAndGetchIntoBanksPointersAndElements) {
  const double bit = 4000000 / 4.0 / 9600;
  using namespace std::string_literals;
  const std::vector<GetsCase> cases = {
      {"16F505", "portb1", "", "char line[5];\n#locate line = 0x50\nchar two[3];\n#locate two = 0x70\n",
       "  gets(line);\n  gets(two);\n", {'a', 'b', 'c', 'd', 'e', 13, 'x', 'y', 'z', 13},
       {{0x50, "abcd\0\x77"s}, {0x70, "xy\0"s}},
       0x55},
      {"16F505", "portb1", "", "char buf[6];\n#locate buf = 0x30\nchar *p;\n",
       "  p = buf;\n  p++;\n  gets(p);\n", {'x', 'y', 'z', 13}, {{0x31, "xyz\0"s}}},
      {"12F508", "gpio1", ", timeout=5", "char line[5];\n#locate line = 0x10\n", "  gets(line);\n", {'a', 'b'},
       {{0x10, "ab\0"s}}},
      {"12F508", "gpio1", "", "char buf[4];\n#locate buf = 0x10\nint8 i, j;\n",
       "  i = 1; j = 2;\n  buf[i] = getch();\n  buf[j] = getch() + 1;\n  buf[i + j] = getch();\n", {'a', 'b', 'c'},
       {{0x10, "\0acc"s}}},
      {"16F505", "portb1", "", "char buf[4];\n#locate buf = 0x50\nint8 i, j;\n",
       "  i = 1; j = 2;\n  buf[i] = getch();\n  buf[j] = getch() + 1;\n  buf[i + j] = getch();\n", {'a', 'b', 'c'},
       {{0x50, "\0acc"s}}},
      {"16F505", "portb1", ", bits=9, long_data", "int16 w[2];\n#locate w = 0x50\nint8 i;\n",
       "  i = 1;\n  w[i] = getch();\n", {0x155}, {{0x52, "\x55\x01"s}}, 0, {9, false}}};
  for (const GetsCase& c : cases) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, uarttest::Head(c.part, 4000000, std::string("baud=9600, xmit=48, rcv=49") + c.options) + c.declarations +
                 "void main(void) {\n" + c.body + "  while (1) ;\n}\n");
    ASSERT_TRUE(built.ok) << built.messages;
    pic12::RunOptions options = pic12::StopAt(StopAddress(built.words),
                                              uint64_t(kFirstFrame + bit * 12 * (c.sent.size() + 1) + 20000));
    options.gpsimSetup = Frames(c.pin, bit, c.sent, c.shape);
    if (c.guard != 0) options.initialRam[uint16_t(c.guard)] = 0x77;
    const pic12::RunResult run = pic12::RunInGpsim(*pic12::FindPart(c.part), built.words, options);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.reachedStop) << c.part << " " << c.declarations << c.options;
    for (const auto& [address, bytes] : c.want)
      for (size_t k = 0; k < bytes.size(); ++k)
        EXPECT_EQ(run.ram.at(address + k), uint8_t(bytes[k]))
            << c.part << " " << c.declarations << c.options << " at " << address + k;
  }
}

}  // namespace
