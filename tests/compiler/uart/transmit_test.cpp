// The transmit routine judged by gpsim: the port writes it makes are
// decoded as serial frames by the rig's decoder, which knows nothing of
// the generator, and every level change must sit on a bit boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pic12_gpsim.h"
#include "uart_decode.h"
#include "uart_rig.h"

namespace {

constexpr int kPort = 6, kXmitBit = 0;
const std::vector<int> kBytes = {0x55, 0x00, 0xFF, 0xA5, 0x5A, 0x01, 0x80};

std::string SendProgram(const std::string& head, const std::vector<int>& bytes) {
  std::string text = head + "void main(void) {\n";
  for (int b : bytes) text += "  putchar(" + std::to_string(b) + ");\n";
  return text + "  while (1) ;\n}\n";
}

double BitCycles(uint32_t clock, uint32_t baud) { return std::nearbyint(clock / 4.0 / baud); }

struct Sent {
  std::vector<pic12::UartFrame> frames;
  std::string messages;
};

Sent Send(const std::string& part, uint32_t clock, const std::string& options, const std::vector<int>& bytes,
          const pic12::UartFormat& format) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, SendProgram(uarttest::Head(part, clock, options), bytes));
  if (!built.ok) return {{}, built.messages};
  const uint64_t cycles = uint64_t(format.bitCycles * (format.bits + 4) * (bytes.size() + 1)) + 2000;
  const pic12::Part& p = *pic12::FindPart(part);
  return {pic12::DecodeUart(pic12::GpsimRegisterWrites(p, built.words, kPort, cycles), kXmitBit, format), ""};
}

void ExpectBytes(const Sent& sent, const std::vector<int>& bytes, double edge_tolerance, const std::string& what) {
  ASSERT_TRUE(sent.messages.empty()) << what << ": " << sent.messages;
  ASSERT_EQ(sent.frames.size(), bytes.size()) << what << ": " << pic12::FramesText(sent.frames);
  for (size_t k = 0; k < bytes.size(); ++k) {
    const pic12::UartFrame& f = sent.frames[k];
    EXPECT_EQ(int(f.data), bytes[k]) << what << " byte " << k;
    EXPECT_TRUE(f.parityOk) << what << " byte " << k;
    EXPECT_TRUE(f.stopOk) << what << " byte " << k;
    EXPECT_LE(f.worstEdge, edge_tolerance) << what << " byte " << k;
  }
}

// 8N1 on both parts at 4 and 20 MHz, from 300 baud to the fastest rate
// the bit path allows (T = 17 cycles): every edge within 2 cycles.
TEST(Transmit, EightN1FromSlowestToFastestRate) {
  for (const char* part : {"12F508", "16F505"})
    for (uint32_t clock : {4000000u, 20000000u})
      for (uint32_t baud : {300u, 2400u, 9600u, 19200u, 57600u, clock / 4 / 17}) {
        if (clock == 20000000u && baud == 300u && std::string(part) == "16F505") continue;  // one slow run suffices
        pic12::UartFormat format;
        format.bitCycles = BitCycles(clock, baud);
        const std::string what = std::string(part) + " " + std::to_string(clock) + " Hz " + std::to_string(baud);
        ExpectBytes(Send(part, clock, "baud=" + std::to_string(baud) + ", xmit=48, rcv=49", kBytes, format), kBytes, 2,
                    what);
      }
}

struct OptionCase {
  const char* options;
  int bits;
  char parity;
  int stop;
  bool inverted;
};

// Options at 9600 baud, 4 MHz: parity, 7 and 9 data bits, two stop bits,
// inverted levels, the collision read-back of MULTI_MASTER and the
// watchdog restart in the delay; every edge within 2 cycles.
TEST(Transmit, OptionsKeepTheFrame) {
  const std::vector<OptionCase> cases = {
      {"parity=e", 8, 'E', 1, false},        {"parity=O", 8, 'O', 1, false},
      {"bits=7", 7, 'N', 1, false},          {"stop=2", 8, 'N', 2, false},
      {"invert", 8, 'N', 1, true},           {"multi_master, return=48", 8, 'N', 1, false},
      {"bits=7, parity=e", 7, 'E', 1, false}, {"restart_wdt, parity=o", 8, 'O', 1, false}};
  for (const OptionCase& c : cases) {
    pic12::UartFormat format;
    format.bitCycles = BitCycles(4000000, 9600);
    format.bits = c.bits, format.parity = c.parity, format.stopBits = c.stop, format.inverted = c.inverted;
    std::vector<int> bytes = kBytes;
    if (c.bits == 7)
      for (int& b : bytes) b &= 0x7F;
    ExpectBytes(Send("12F508", 4000000, std::string("baud=9600, xmit=48, rcv=49, ") + c.options, bytes, format), bytes,
                2, c.options);
  }
}

// The options at the fastest rates their bit paths allow (a bit time of
// p + 5 cycles, the receive routine's for nine bits): a program of up
// to five streams on port B pins per rate, at
// 20 MHz, each stream sending the bytes in turn; every frame read back
// and every edge within 2 cycles of its boundary.
TEST(Transmit, OptionsAtTheirFastestRates) {
  struct Stream {
    const char* options;
    pic12::UartFormat format;
    std::vector<int> bytes;
  };
  const auto format = [](int bits, char parity, int stop, bool inverted) {
    pic12::UartFormat f;
    f.bits = bits, f.parity = parity, f.stopBits = stop, f.inverted = inverted;
    return f;
  };
  std::vector<int> seven = kBytes;
  for (int& b : seven) b &= 0x7F;
  const std::vector<int> nine = {0x155, 0x0AA, 0x1FF, 0x100};
  const std::vector<std::pair<int, std::vector<Stream>>> programs = {
      {19,
       {{"parity=e", format(8, 'E', 1, false), kBytes},
        {"parity=o, stop=2", format(8, 'O', 2, false), kBytes},
        {"bits=7, parity=e", format(7, 'E', 1, false), seven},
        {"invert, parity=o", format(8, 'O', 1, true), kBytes}}},
      {20, {{"bits=9, long_data", format(9, 'N', 1, false), nine}}},
      {27, {{"multi_master, return=48", format(8, 'N', 1, false), kBytes}}},
      {29, {{"multi_master, return=48, parity=e, stop=2", format(8, 'E', 2, false), kBytes}}}};
  constexpr uint32_t kClock = 20000000;
  const int pins[] = {48, 49, 50, 52, 53};
  for (const auto& [bit_cycles, streams] : programs) {
    const std::string baud = std::to_string(kClock / 4 / bit_cycles);
    std::string source = "#device PIC16F505\n#fuses NOWDT\n#use delay(clock=" + std::to_string(kClock) + ")\n";
    std::string body;
    for (size_t n = 0; n < streams.size(); ++n) {
      source += "#use rs232(baud=" + baud + ", xmit=" + std::to_string(pins[n]) + ", rcv=51, stream=S" +
                std::to_string(n) + ", " + streams[n].options + ")\n";
      for (int b : streams[n].bytes) body += "  putchar(" + std::to_string(b) + ", S" + std::to_string(n) + ");\n";
    }
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(dir, source + "int16 w;\nvoid main(void) {\n" + body + "  while (1) ;\n}\n");
    ASSERT_TRUE(built.ok) << built.messages;
    const pic12::RegisterWrites writes =
        pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, kPort, uint64_t(bit_cycles) * 14 * 8 * 5 + 2000);
    for (size_t n = 0; n < streams.size(); ++n) {
      pic12::UartFormat f = streams[n].format;
      f.bitCycles = BitCycles(kClock, kClock / 4 / bit_cycles);
      Sent sent;
      sent.frames = pic12::DecodeUart(writes, pins[n] - 48, f);
      const std::string what = std::string(streams[n].options) + " at T=" + std::to_string(bit_cycles);
      ExpectBytes(sent, streams[n].bytes, 2, what);
      // Two stop bits last their time before the next start edge (the
      // path back through the call may take a few cycles off the last).
      const int frame_bits = 1 + f.bits + (f.parity != 'N') + f.stopBits;
      for (size_t k = 1; k < sent.frames.size() && f.stopBits > 1; ++k)
        EXPECT_GE(double(sent.frames[k].startCycle - sent.frames[k - 1].startCycle), frame_bits * f.bitCycles - 4)
            << what << " byte " << k;
    }
  }
}

// Nine data bits: the ninth comes from the parameter's high byte with
// LONG_DATA.
TEST(Transmit, NineBitsWithLongData) {
  const std::vector<int> words = {0x155, 0x0AA, 0x1FF, 0x100};
  pic12::UartFormat format;
  format.bitCycles = BitCycles(4000000, 9600);
  format.bits = 9;
  ExpectBytes(Send("16F505", 4000000, "baud=9600, xmit=48, rcv=49, bits=9, long_data", words, format), words, 2,
              "9 bits");
}

}  // namespace

namespace {

// PUTS of a literal and of a string in RAM: the characters, then CR LF.
TEST(Transmit, PutsOfLiteralAndRamString) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, uarttest::Head("16F505", 4000000, "baud=9600, xmit=48, rcv=49") +
               "char text[4];\nvoid main(void) {\n  puts(\"Hi\");\n  text[0] = 'o'; text[1] = 'k'; text[2] = 0;\n"
               "  puts(text);\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::UartFormat format;
  format.bitCycles = BitCycles(4000000, 9600);
  const std::vector<int> want = {'H', 'i', 13, 10, 'o', 'k', 13, 10};
  const auto frames = pic12::DecodeUart(
      pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, kPort, 104 * 12 * 9), kXmitBit, format);
  ASSERT_EQ(frames.size(), want.size()) << pic12::FramesText(frames);
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(int(frames[k].data), want[k]) << k;
}

}  // namespace

namespace {

// A second stream named AUX: PUTCHAR without a stream argument stays on
// the first (STDOUT), with AUX it goes to the second stream's pin.
TEST(Transmit, NamedSecondStream) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, uarttest::Head("16F505", 4000000, "baud=9600, xmit=48, rcv=49") +
               "#use rs232(baud=9600, xmit=50, rcv=51, stream=AUX)\nvoid main(void) {\n  putchar('a');\n"
               "  putchar('b', AUX);\n  putchar('c', STDOUT);\n  putchar('d', STDERR);\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::UartFormat format;
  format.bitCycles = BitCycles(4000000, 9600);
  const pic12::RegisterWrites writes =
      pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, kPort, 104 * 12 * 5);
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(writes, 0, format)), "97 99 100");
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(writes, 2, format)), "98");
}

}  // namespace

namespace {

// The line a pin drives in the rig's own simulator: its latch bit while
// the pin is an output, high (pulled up) while it floats. Each change is
// logged with its cycle, as a write of the line's level into bit `bit`,
// from cycle kSettled on: the start-up code makes a pin an output before
// it sets its level, which the decoder would take for a start bit. The
// programs wait 100 us before they send.
constexpr uint64_t kSettled = 40;

pic12::RegisterWrites LineLog(const pic12::Part& part, const pic12::ProgramWords& words, int port, int bit,
                              uint64_t cycles, std::vector<std::pair<uint64_t, bool>>* directions = nullptr) {
  pic12::Simulator sim(part);
  sim.Load(words);
  pic12::RegisterWrites writes;
  int last = -1, last_output = -1;
  while (sim.cycles < cycles && sim.Step()) {
    if (sim.cycles < kSettled) continue;
    const bool output = ((sim.tris[size_t(port)] >> bit) & 1) == 0;
    const int line = output ? (sim.ReadRegister(port) >> bit) & 1 : 1;
    if (line != last) writes.emplace_back(sim.cycles, uint8_t(line << bit)), last = line;
    if (directions && int(output) != last_output) directions->emplace_back(sim.cycles, output), last_output = output;
  }
  return writes;
}

uarttest::Built CompileSend(const std::string& options, const std::string& body) {
  testsupport::TempDir dir;
  return uarttest::Compile(dir, uarttest::Head("16F505", 4000000, "baud=9600, xmit=48, rcv=49, " + options) +
                                    "void main(void) {\n  delay_us(100);\n" + body + "  while (1) ;\n}\n");
}

pic12::UartFormat Format9600() {
  pic12::UartFormat format;
  format.bitCycles = BitCycles(4000000, 9600);
  return format;
}

// FLOAT_HIGH drives only the low bits: the pin floats (an input) when
// idle, for each 1 and for the stop bit, and is an output driving low for
// the start bit and each 0. The start-up code leaves it floating. The
// routine reads the line back while it floats; the read-back pin is held
// high here, the simulator having no pull-up.
TEST(Transmit, FloatHighDrivesOnlyTheLowBits) {
  const uarttest::Built built =
      CompileSend("float_high, return=50", "  output_high(50);\n  putchar(0x55);\n  putchar(0x0F);\n");
  ASSERT_TRUE(built.ok) << built.messages;
  std::vector<std::pair<uint64_t, bool>> directions;
  const pic12::RegisterWrites line =
      LineLog(*pic12::FindPart("16F505"), built.words, kPort, kXmitBit, 104 * 12 * 3, &directions);
  const std::vector<pic12::UartFrame> frames = pic12::DecodeUart(line, kXmitBit, Format9600());
  EXPECT_EQ(pic12::FramesText(frames), "85 15");
  for (const pic12::UartFrame& f : frames) EXPECT_LE(f.worstEdge, 2) << f.data;
  ASSERT_FALSE(directions.empty());
  EXPECT_FALSE(directions.back().second) << "the pin floats after the stop bit";
  // An output for each run of low bits: the start bit and the four 0 bits
  // of 0x55, the start bit and the high nibble of 0x0F.
  int driven = 0;
  for (const auto& [cycle, output] : directions) driven += output;
  EXPECT_EQ(driven, 5 + 2);
}

// A floating line at the fastest rates its path allows, with parity (the
// parity bit floats for a 1 like the data bits) and inverted: every frame
// read back from the line, every edge within 2 cycles of its boundary.
TEST(Transmit, FloatHighAtItsFastestRates) {
  struct FloatCase {
    const char* options;
    int bitCycles;
    char parity;
  };
  for (const FloatCase& c : {FloatCase{"", 26, 'N'}, FloatCase{", parity=e", 28, 'E'}, FloatCase{", parity=o", 28, 'O'},
                             FloatCase{", parity=o", 60, 'O'}}) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, uarttest::Head("16F505", 20000000,
                            "baud=" + std::to_string(5000000 / c.bitCycles) + ", xmit=48, rcv=49, float_high, return=50" +
                                c.options) +
                 "void main(void) {\n  delay_us(20);\n  output_high(50);\n" + SendProgram("", kBytes).substr(18));
    ASSERT_TRUE(built.ok) << built.messages;
    pic12::UartFormat format;
    format.bitCycles = BitCycles(20000000, 5000000 / c.bitCycles);
    format.parity = c.parity;
    const std::vector<pic12::UartFrame> frames = pic12::DecodeUart(
        LineLog(*pic12::FindPart("16F505"), built.words, kPort, kXmitBit, uint64_t(c.bitCycles) * 14 * 8 + 500),
        kXmitBit, format);
    ExpectBytes({frames, ""}, kBytes, 2, std::string("float_high") + c.options + " at T=" + std::to_string(c.bitCycles));
  }
}

// ENABLE goes high before the start bit and low again after the stop bit;
// the start-up code makes it a low output.
TEST(Transmit, EnableFramesTheCharacter) {
  const uarttest::Built built = CompileSend("enable=50", "  putchar(0x55);\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::Part& part = *pic12::FindPart("16F505");
  std::vector<std::pair<uint64_t, bool>> enable_directions;
  const pic12::RegisterWrites enable = LineLog(part, built.words, kPort, 2, 104 * 14, &enable_directions);
  const pic12::RegisterWrites xmit = LineLog(part, built.words, kPort, kXmitBit, 104 * 14);
  const std::vector<pic12::UartFrame> frames = pic12::DecodeUart(xmit, kXmitBit, Format9600());
  ASSERT_EQ(frames.size(), 1u);
  // ENABLE is an output from the start-up code on; it rises before the
  // start bit and falls after the stop bit.
  ASSERT_EQ(enable_directions.size(), 1u);
  EXPECT_TRUE(enable_directions.front().second);
  ASSERT_GE(enable.size(), 2u);
  const auto& rise = enable[enable.size() - 2];
  const auto& fall = enable.back();
  EXPECT_NE(rise.second, 0);
  EXPECT_EQ(fall.second, 0);
  EXPECT_LE(rise.first, frames[0].startCycle);
  EXPECT_GE(double(fall.first), double(frames[0].startCycle) + 9.5 * 104);
}

// A pin set up by a later pin operation on the stream's port keeps XMIT an
// output: the port's direction shadow starts as all inputs before the
// stream's start-up code, not after it.
TEST(Transmit, LaterPinOperationKeepsXmitDriven) {
  const uarttest::Built built = CompileSend("", "  output_high(53);\n  putchar('A');\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RegisterWrites line = LineLog(*pic12::FindPart("16F505"), built.words, kPort, kXmitBit, 104 * 14);
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(line, kXmitBit, Format9600())), "65");
}

}  // namespace

namespace {

// The instructions of a list file, without addresses: "MOVLW  1C", ...
std::string ListedCode(const std::string& list) {
  static const std::regex line(R"(^[0-9A-F]{4}:  ([^\r]*)\r?$)");
  std::istringstream in(list);
  std::string code;
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, m, line)) code += m[1].str() + "\n";
  return code;
}

// 9600 baud at 4 MHz (a bit of 104 cycles): the transmit delay of 87
// cycles is 28 passes and a two-cycle filler; the receive delay of 88 is
// 28 passes, or 7 in the start bit's half wait, and a one-cycle filler.
TEST(Transmit, DelaysAt9600BaudAnd4MHz) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, uarttest::Head("12F508", 4000000, "baud=9600, xmit=48, rcv=49") +
               "int8 got;\nvoid main(void) {\n  putchar(0x55);\n  got = getch();\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const std::string code = ListedCode(testsupport::ReadFile(dir / "prog.lst"));
  EXPECT_TRUE(std::regex_search(code, std::regex(R"(MOVLW  1C\nMOVWF  (\w+)\nDECFSZ \1,F\nGOTO   (\w+)\nGOTO   \w+\nBTFSC)")))
      << code;
  EXPECT_TRUE(std::regex_search(
      code, std::regex(R"(MOVLW  1C\nBTFSC  \w+\.7\nMOVLW  07\nMOVWF  (\w+)\nDECFSZ \1,F\nGOTO   \w+\nNOP\nBTFSC)")))
      << code;
}

}  // namespace
