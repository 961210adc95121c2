// The printf family run in gpsim. A table of conversions prints through a
// character routine that stores each character into one located byte;
// gpsim's log of that byte's writes is the printed text, compared with the
// host's snprintf where the dialect agrees with C and with the dialect's
// own text where it does not. SPRINTF leaves its text and count in RAM, a
// stream printf is decoded from the pin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "float_model.h"
#include "kx_chipr.h"
#include "pic12_gpsim.h"
#include "pic12_sim.h"
#include "uart_decode.h"
#include "uart_rig.h"

namespace {

// The printed characters land in a byte of bank 1; the test's variables
// sit in banks 1 and 2, bank 0 holds the routines' frames.
constexpr int kPrintOut = 0x30;

struct Case {
  std::string statement;  // sets the argument
  std::string call;       // format and arguments after the character routine
  std::string want;
};

// One program: each case's statement, then its printf with "|" after the
// conversion; the run's text split at "|".
std::vector<std::string> RunTable(const std::string& declarations, const std::vector<Case>& cases, uint64_t cycles,
                                  std::string& messages, const std::string& part, const std::string& device) {
  std::string source =
      "#device PIC" + part + device + "\n#fuses NOWDT\nchar out;\n#locate out = 0x30\n"
      "void put(char c) { out = c; }\n" +
      declarations + "\nvoid main(void) {\n";
  for (const Case& c : cases) source += "  " + c.statement + "\n  printf(put, " + c.call + ");\n";
  source += "  while (1) ;\n}\n";
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, source);
  messages = built.messages;
  if (!built.ok) return {};
  std::string text;
  for (const auto& [cycle, value] : pic12::GpsimRegisterWrites(*pic12::FindPart(part), built.words, kPrintOut, cycles))
    if (value != 0) text += char(value);
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    fields.push_back(text.substr(from, bar - from));
  return fields;
}

// The cases in programs of `chunk` cases each (one page holds main), each
// program run for `cycles` per case; `device` follows the part on its
// #device line.
void ExpectTable(const std::string& declarations, const std::vector<Case>& cases, uint64_t cycles, size_t chunk,
                 const std::string& part = "16F505", const std::string& device = "") {
  for (size_t first = 0; first < cases.size(); first += chunk) {
    const std::vector<Case> some(cases.begin() + long(first),
                                 cases.begin() + long(std::min(cases.size(), first + chunk)));
    std::string messages;
    const std::vector<std::string> got = RunTable(declarations, some, cycles * some.size() + 2000, messages, part, device);
    ASSERT_EQ(got.size(), some.size()) << messages;
    for (size_t k = 0; k < some.size(); ++k)
      EXPECT_EQ(got[k], some[k].want) << some[k].statement << " printf(put, " << some[k].call << ")";
  }
}

// A conversion of one variable: `format` with "|" after it.
Case Conv(const std::string& variable, const std::string& value, const std::string& format, const std::string& want) {
  return {variable + " = " + value + ";", "\"" + format + "|\", " + variable, want};
}

TEST(Printf, ByteConversionsMatchTheHost) {
  std::vector<Case> cases;
  for (int v : {0, 7, 99, 100, 255})
    for (const char* f : {"%u", "%1u", "%2u", "%3u", "%5u", "%03u", "%05u"})
      cases.push_back(Conv("b", std::to_string(v), f, uarttest::HostText(f, v)));
  for (int v : {-128, -100, -5, 0, 5, 99, 127})
    for (const char* f : {"%d", "%1d", "%2d", "%3d", "%4d", "%6d", "%03d", "%04d", "%i"})
      cases.push_back(Conv("s", std::to_string(v), f, uarttest::HostText(f, v)));
  for (int v : {0, 10, 0xAB, 255}) {
    cases.push_back(Conv("b", std::to_string(v), "%x", uarttest::HostText("%02x", v)));
    cases.push_back(Conv("b", std::to_string(v), "%X", uarttest::HostText("%02X", v)));
    cases.push_back(Conv("b", std::to_string(v), "%2x", uarttest::HostText("%02x", v)));
  }
  cases.push_back(Conv("b", "'A'", "%c", "A"));
  cases.push_back(Conv("b", "'A'", "%3c", uarttest::HostText("%3c", 'A')));
  cases.push_back({"", "\"%s%%|\", \"str\"", "str%"});
  cases.push_back({"t[0] = 'o'; t[1] = 'k'; t[2] = 0;", "\"<%s>|\", t", "<ok>"});
  ExpectTable("int8 b;\n#locate b = 0x31\nsigned int8 s;\n#locate s = 0x32\nchar t[4];\n#locate t = 0x33", cases, 4000,
              25);
}

// Where the dialect is not C: one hex digit, zero fill in front of a
// signed field, a byte printed signed, hex fields filled with zeros.
TEST(Printf, ByteConversionsInTheDialect) {
  const std::vector<Case> cases = {Conv("b", "10", "%1X", "A"),       Conv("b", "0xAB", "%1x", "b"),
                                   Conv("s", "-5", "%06d", "00-005"), Conv("b", "200", "%d", "-56"),
                                   Conv("b", "10", "%4x", "000a"),    Conv("b", "7", "%0u", "007"),
                                   Conv("s", "-5", "%0d", "-005"),    {"", "\"%u%%|\", 3", "3%"}};
  ExpectTable("int8 b;\n#locate b = 0x31\nsigned int8 s;\n#locate s = 0x32", cases, 4000, 40);
}

TEST(Printf, LongConversions) {
  std::vector<Case> cases;
  for (unsigned v : {0u, 5u, 12345u, 65535u})
    for (const char* f : {"%lu", "%5lu", "%7lu", "%05lu", "%07lu"})
      cases.push_back(Conv("w", std::to_string(v), f, uarttest::HostText(f, v)));
  for (int v : {-32768, -5, 0, 5, 32767})
    for (const char* f : {"%ld", "%6ld", "%8ld", "%06ld"})
      cases.push_back(Conv("sw", std::to_string(v), f, uarttest::HostText(f, long(v))));
  for (int v : {-5, 0, 5}) cases.push_back(Conv("sw", std::to_string(v), "%3ld", uarttest::HostText("%3ld", long(v))));
  for (unsigned long v : {0ul, 7ul, 123456ul, 4294967295ul})
    for (const char* f : {"%lu", "%5lu", "%05lu"}) cases.push_back(Conv("d", std::to_string(v) + "u", f, uarttest::HostText(f, v)));
  for (long v : {-2147483647l - 1, -5l, 0l, 99999l, 2147483647l})
    for (const char* f : {"%ld", "%8ld", "%05ld"}) cases.push_back(Conv("sd", std::to_string(v), f, uarttest::HostText(f, v)));
  // The dialect: a 16-bit field drops the digits that do not fit, a
  // 32-bit field of 10 positions fills with zeros, hex fields count digits.
  cases.push_back(Conv("w", "12345", "%3lu", "345"));
  cases.push_back(Conv("w", "40000", "%ld", "-25536"));
  cases.push_back(Conv("d", "7", "%10lu", "0000000007"));
  cases.push_back(Conv("d", "7", "%12lu", "  0000000007"));
  cases.push_back(Conv("w", "0x1234", "%lx", "1234"));
  cases.push_back(Conv("w", "0x1234", "%3lx", "234"));
  cases.push_back(Conv("w", "0xBEEF", "%lX", "BEEF"));
  cases.push_back(Conv("d", "0xDEADBEEF", "%lx", "deadbeef"));
  cases.push_back(Conv("d", "0xDEADBEEF", "%5lX", "DBEEF"));
  cases.push_back(Conv("d", "123456", "%6.2w", "1234.56"));
  ExpectTable(
      "int16 w;\n#locate w = 0x31\nsigned int16 sw;\n#locate sw = 0x33\nint32 d;\n#locate d = 0x35\n"
      "signed int32 sd;\n#locate sd = 0x39",
      cases, 15000, 10);
}

// C's text of x with `places` digits after the point in a field of
// `width`: %g rounds as C's printf does (half to even, from the exact
// value), %f keeps C's exact digits cut after the places.
std::string CFixedText(float x, int width, int places, bool zero, bool rounded) {
  char text[192];
  std::snprintf(text, sizeof text, "%.*f", rounded ? places : 90, double(x));
  std::string s = text;
  if (!rounded) s.erase(s.find('.') + (places ? size_t(places) + 1 : 0));
  if (s.size() < size_t(width)) s.insert(zero && s[0] == '-' ? 1 : 0, size_t(width) - s.size(), zero ? '0' : ' ');
  return s;
}

struct FixedForm {
  const char* format;
  int width, places;
  bool zero, rounded;
};

// %f and %g in their field: C's text.
std::string FixedFormText(float x, const FixedForm& f) { return CFixedText(x, f.width, f.places, f.zero, f.rounded); }

// The floats next to 2^31 and 2^32 divided by 10 to the places, 0 to 6.
std::vector<float> FloatsAtThe32BitLimits() {
  std::vector<float> values;
  for (int places = 0; places <= 6; ++places)
    for (double limit : {2147483648.0, 4294967296.0}) {
      const float x = float(limit / std::pow(10.0, places));
      values.push_back(std::nextafter(x, 0.0f));
      values.push_back(std::nextafter(x, 1e30f));
    }
  return values;
}

// %f and %g in gpsim against C's text: the scaled value around 2^31 and
// 2^32, a value that needs more than 32 bits scaled (3000.5 with 6
// places), exact ties (to even, as C), negative values that round to zero
// (-0.00, as C), blank and zero fill, and magnitudes up to the largest
// float.
TEST(Printf, FloatFixedForms) {
  const std::vector<FixedForm> forms = {{"%f", 0, 2, false, false},   {"%g", 0, 2, false, true},
                                        {"%5.2f", 5, 2, false, false}, {"%.6f", 0, 6, false, false},
                                        {"%8.3g", 8, 3, false, true},  {"%010.1f", 10, 1, true, false},
                                        {"%.0g", 0, 0, false, true}};
  std::vector<float> values = {1.5f,    -2.25f,       0.375f, 123.4375f,  -0.0625f, 0.0f,
                               0.995f,  2147.5f,      3000.5f, 0.125f,    -0.001f,  2.5f,
                               -3e9f,   4294967040.0f, 1e10f,  1e20f,     3.40282347e38f, 9.9999995f};
  for (float x : FloatsAtThe32BitLimits()) values.push_back(x);
  std::vector<Case> cases;
  for (size_t k = 0; k < values.size(); ++k) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", double(values[k]));
    // Each value through two of the forms, in turn.
    for (size_t f : {k % forms.size(), (k + 3) % forms.size()})
      cases.push_back(Conv("x", value, forms[f].format, FixedFormText(values[k], forms[f])));
  }
  ExpectTable("float x;\n#locate x = 0x31", cases, 120000, 7);
}

// Floats of 2^32 and more, both signs, up to the largest, print all their
// digits through %f and %g in every field of 10 or fewer with 0 to 6
// places, as C prints them; on the 12F509 too.
TEST(Printf, FloatsOf2To32AndMore) {
  const std::vector<float> values = {4294967296.0f, 4294967296.0f + 512.0f, 1e10f,  1.5e12f,  2.2e12f,
                                     5.5e12f,       3.4e38f,                FLT_MAX, -4294967296.0f, -1e10f,
                                     -1.5e12f,      -FLT_MAX,               1e20f,  8.589935e9f};
  std::vector<Case> cases;
  size_t k = 0;
  for (int width = 0; width <= 10; ++width)
    for (int places = 0; places <= 6; ++places)
      for (bool rounded : {false, true}) {
        const float x = values[k++ % values.size()];
        char value[32], format[16];
        std::snprintf(value, sizeof value, "%.9g", double(x));
        if (width == 0) std::snprintf(format, sizeof format, "%%.%d%c", places, rounded ? 'g' : 'f');
        else std::snprintf(format, sizeof format, "%%%d.%d%c", width, places, rounded ? 'g' : 'f');
        cases.push_back(Conv("x", value, format, CFixedText(x, width, places, false, rounded)));
      }
  ExpectTable("float x;\n#locate x = 0x31", cases, 120000, 8);
  const std::vector<Case> small = {Conv("x", "-3.40282347e38", "%f", CFixedText(-FLT_MAX, 0, 2, false, false)),
                                   Conv("x", "1e10", "%5.2g", CFixedText(1e10f, 5, 2, false, true))};
  ExpectTable("float x;\n#locate x = 0x31", small, 120000, 2, "12F509");
}

TEST(Printf, LiteralTextAndRuns) {
  const std::string dashes(40, '-');
  const std::vector<Case> cases = {
      {"", "\"a|\"", "a"},
      {"", "\"abcd|\"", "abcd"},
      {"", "\"" + dashes + "x|\"", dashes + "x"},
      {"b = 3;", "\"n=%u, " + std::string(31, '*') + "|\", b", "n=3, " + std::string(31, '*')}};
  ExpectTable("int8 b;\n#locate b = 0x31", cases, 4000, 40);
}

// A run of 30 or more equal characters prints through one counted loop:
// the program does not grow with the run, while a run of 29 is literal
// text.
TEST(Printf, RunsPrintAsOneLoop) {
  std::map<int, size_t> words;
  for (int run : {29, 30, 60}) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, "#device PIC16F505\nchar out;\nvoid put(char c) { out = c; }\nvoid main(void) {\n  printf(put, \"ab" +
                 std::string(size_t(run), '-') + "x|\");\n}\n");
    ASSERT_TRUE(built.ok) << built.messages;
    words[run] = built.words.size();
  }
  EXPECT_EQ(words[60], words[30]);
  EXPECT_GT(words[29], words[30] + 20);
}

}  // namespace

namespace {

// The address of a program's closing `while (1) ;`.
uint16_t EndOf(const pic12::ProgramWords& words) {
  uint16_t stop = 0;
  for (const auto& [address, word] : words)
    if ((word & 0xE00) == 0xA00 && (word & 0x1FF) == (address & 0x1FF)) stop = uint16_t(address);
  return stop;
}

// SPRINTF stores the text and a 0 and gives the count stored; an empty
// text still leaves a 0 in the buffer.
TEST(Printf, SprintfStoresTextCountAndZero) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir,
      "#device PIC16F505\n#fuses NOWDT\nchar buf[12];\n#locate buf = 0x30\nchar two[2];\n#locate two = 0x3C\n"
      "int8 n, m, b;\n#locate n = 0x50\n#locate m = 0x51\n#locate b = 0x52\nsigned int8 s;\n#locate s = 0x53\n"
      "void main(void) {\n  b = 42; s = -7; two[0] = 'Z';\n  n = sprintf(buf, \"x%u|%3d\", b, s);\n"
      "  m = sprintf(two, \"\");\n  sprintf(buf + 9, \"ab\");\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::RunResult run =
      pic12::RunInGpsim(*pic12::FindPart("16F505"), built.words, pic12::StopAt(EndOf(built.words), 100000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  std::string text;
  for (int k = 0x30; run.ram[k] != 0 && k < 0x39; ++k) text += char(run.ram[k]);
  char host[16];
  std::snprintf(host, sizeof host, "x%u|%3d", 42u, -7);
  EXPECT_EQ(text, host);
  EXPECT_EQ(run.ram[0x50], text.size());
  EXPECT_EQ(run.ram[0x3C], 0);
  EXPECT_EQ(run.ram[0x51], 0);
  EXPECT_EQ(std::string({char(run.ram[0x39]), char(run.ram[0x3A]), char(run.ram[0x3B])}), std::string("ab\0", 3));
}

// SPRINTF of floats: C's digits in the buffers, the count stored as the
// call's value; a value of 2^32 or more prints all its digits.
TEST(Printf, SprintfOfFloats) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir,
      "#device PIC16F505\n#fuses NOWDT\nfloat y, z;\n#locate y = 0x34\n#locate z = 0x39\n"
      "char a[16], b[16];\n#locate a = 0x50\n#locate b = 0x70\nint8 n;\n#locate n = 0x38\n"
      "void main(void) {\n  y = -0.001; z = 3.0005e10;\n  n = sprintf(a, \"%.1f\", z);\n"
      "  sprintf(b, \"%g|%08.2g\", y, y);\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  // main lies in page 1, beyond gpsim's model of the part: the rig's
  // simulator runs it.
  const pic12::RunResult run =
      pic12::RunInSimulator(*pic12::FindPart("16F505"), built.words, pic12::StopAt(EndOf(built.words), 400000));
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;
  const auto text = [&](int from) {
    std::string t;
    for (int k = from; run.ram[k] != 0 && k < from + 16; ++k) t += char(run.ram[k]);
    return t;
  };
  char host[32];
  std::snprintf(host, sizeof host, "%.1f", double(3.0005e10f));
  EXPECT_EQ(text(0x50), host);
  EXPECT_EQ(run.ram[0x38], text(0x50).size());
  std::snprintf(host, sizeof host, "%.2f|%08.2f", double(-0.001f), double(-0.001f));
  EXPECT_EQ(text(0x70), host);
}

// printf prints through the current stream; FPRINTF's stream stays
// current for the next printf.
TEST(Printf, StreamsThroughTheCurrentStream) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, uarttest::Head("16F505", 4000000, "baud=9600, xmit=48, rcv=49") +
               "#use rs232(baud=9600, xmit=50, rcv=51, stream=AUX)\nint8 b;\nvoid main(void) {\n  b = 7;\n"
               "  putchar('s');\n  printf(\"p%u\", b);\n  fprintf(AUX, \"f\");\n  printf(\"q\");\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::UartFormat format;
  format.bitCycles = 104;
  const pic12::RegisterWrites writes =
      pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, 6, 104 * 12 * 6);
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(writes, 0, format)), "115 112 55");
  EXPECT_EQ(pic12::FramesText(pic12::DecodeUart(writes, 2, format)), "102 113");
}

// %f and %g through a stream's transmit routine on the 16F505: the
// routine's frame fits bank 0 beside the stream's, and the pin carries
// C's digits.
TEST(Printf, FloatsThroughAStream) {
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(
      dir, uarttest::Head("16F505", 4000000, "baud=9600, xmit=48, rcv=49") +
               "float x;\n#locate x = 0x30\nvoid main(void) {\n  x = 3000.5;\n  printf(\"%.6f|%g\", x, x);\n"
               "  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::UartFormat format;
  format.bitCycles = 104;
  std::string text;
  const pic12::RegisterWrites writes =
      pic12::GpsimRegisterWrites(*pic12::FindPart("16F505"), built.words, 6, 104 * 12 * 20 + 40000);
  for (const pic12::UartFrame& frame : pic12::DecodeUart(writes, 0, format)) text += char(frame.data);
  char host[32];
  std::snprintf(host, sizeof host, "%.6f|%.2f", 3000.5, 3000.5);
  EXPECT_EQ(text, host);
}

// The text a stream on bit `bit` of PORTB carries while the rig's
// simulator runs the program for `cycles`.
std::string PortBText(const std::string& part, const pic12::ProgramWords& words, int bit, uint64_t cycles) {
  pic12::Simulator sim(*pic12::FindPart(part));
  sim.Load(words);
  pic12::RegisterWrites levels;
  int last = -1;
  while (sim.cycles < cycles && sim.Step()) {
    const int level = sim.ReadRegister(6);
    if (level != last) levels.push_back({sim.cycles, uint8_t(level)}), last = level;
  }
  pic12::UartFormat format;
  format.bitCycles = 104;
  std::string text;
  for (const pic12::UartFrame& frame : pic12::DecodeUart(levels, bit, format)) text += char(frame.data);
  return text;
}

// A refusal for RAM that names what lacks room and by how much.
const std::regex& NoRoomMessage() {
  static const std::regex message(
      "Not enough RAM for all variables  .+: [0-9]+ bytes? wanted, at most [0-9]+ free together \\([0-9]+ short\\)");
  return message;
}

// The float program every user writes, as written: the part's header, the
// clock, a stream, nothing placed by hand. On the 16F505 and the 16F57
// with 8-bit pointers it builds wherever the compiler puts the float, and
// the pin carries the host's digits. (gpsim's 16F505 garbles a stream
// called from main in the second page, so the rig's simulator runs it.)
// Without them the data lie in bank 0's 24 bytes, which cannot hold the
// float multiplication's frame beside main's nor the float print's: the
// refusal names what lacks room and by how much.
TEST(Printf, TheUsersFloatProgram) {
  for (const char* part : {"16F505", "16F57"})
    for (const char* pointers : {"#device *=8\n", ""}) {
      testsupport::TempDir dir;
      const uarttest::Built built = uarttest::Compile(
          dir, std::string("#include <") + part + ".h>\n" + pointers +
                   "#fuses NOWDT\n#use delay(clock=4000000)\n"
                   "#use rs232(baud=9600, xmit=PIN_B0, rcv=PIN_B1)\nfloat t; int8 raw;\n"
                   "void main() { raw = 77; t = raw * 0.5; printf(\"t=%5.1f\\r\\n\", t); while(1); }\n");
      if (*pointers == 0) {
        EXPECT_FALSE(built.ok) << part;
        EXPECT_TRUE(std::regex_search(built.messages, NoRoomMessage())) << part << "\n" << built.messages;
        continue;
      }
      ASSERT_TRUE(built.ok) << part << "\n" << built.messages;
      EXPECT_EQ(PortBText(part, built.words, 0, 104 * 12 * 12 + 60000), uarttest::HostText("t=%5.1f\r\n", 77 * 0.5))
          << part;
    }
}

// The user's program on every 12-bit part of the installed database, with
// and without 8-bit pointers, through the narrow and wide float forms (the
// host's format for the dialect's text beside each), printed by printf,
// by printf through a function and by sprintf, in turn. Each builds, and
// runs in the rig's simulator where it models the part, or is refused for
// its size by name: ROM, or RAM with what lacks room and by how much,
// never another error.
TEST(Printf, TheUsersFloatProgramOnEveryPart) {
  struct Form {
    const char* dialect;
    const char* host;
  };
  const Form forms[] = {{"%f", "%.2f"},         {"%g", "%.2f"},       {"%.2g", "%.2f"},     {"%5.1f", "%5.1f"},
                        {"%12.1f", "%12.1f"},   {"%20.1f", "%20.1f"}, {"%016.3f", "%016.3f"}};
  const std::string calls[] = {"printf(\"t=", "printf(put, \"t=", "sprintf(s, \"t="};
  std::vector<std::string> parts;
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  kx::ForEachDevice([&](const kx::TChipRecord& r) { return parts.push_back(r.Name().substr(3)), true; }, kx::FamilyBit(0));
  ASSERT_GT(parts.size(), 30u);
  int built_count = 0;
  for (const std::string& part : parts) {
    const std::string header = SUITE_ROOT_DIR "/Devices/" + part + ".h";
    std::ifstream in(header);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const bool port_b = text.find("PIN_B0") != std::string::npos;
    const std::string fuses = text.find(",NOWDT") != std::string::npos ? "#fuses NOWDT\n" : "";
    for (const char* pointers : {"", "#device *=8\n"})
      for (size_t k = 0; k < std::size(forms); ++k) {
        const Form& form = forms[k];
        const std::string& call = calls[k % std::size(calls)];
        const bool to_text = call[0] == 's';
        testsupport::TempDir dir;
        const uarttest::Built built = uarttest::Compile(
            dir, "#include <" + part + ".h>\n" + pointers + fuses + "#use delay(clock=4000000)\n#use rs232(baud=9600, " +
                     (port_b ? "xmit=PIN_B0, rcv=PIN_B1" : "xmit=48, rcv=49") + ")\nfloat t; int8 raw;\n" +
                     (to_text ? "char s[26];\n" : k % std::size(calls) == 1 ? "void put(char c) { putchar(c); }\n" : "") +
                     "void main() { raw = 77; t = raw * 0.5; " + call + form.dialect + "\\r\\n\", t); " +
                     (to_text ? "printf(\"%s\", s); " : "") + "while(1); }\n");
        const std::string what = part + " " + pointers + call + form.dialect;
        if (!built.ok) {
          EXPECT_TRUE(built.messages.find("Out of ROM") != std::string::npos || std::regex_search(built.messages, NoRoomMessage()))
              << what << "\n" << built.messages;
          continue;
        }
        ++built_count;
        if (pic12::FindPart(part) == nullptr) continue;
        EXPECT_EQ(PortBText(part, built.words, 0, 104 * 12 * 28 + 90000), "t=" + uarttest::HostText(form.host, 38.5) + "\r\n")
            << what;
      }
  }
  EXPECT_GT(built_count, 0);
}

struct BadCall {
  const char* statement;
  const char* message;
};

// The printing built-ins' diagnostics, each at its line, without a HEX file.
TEST(Printf, DiagnosticsAtTheirLines) {
  const std::vector<BadCall> cases = {
      {"printf(\"%u %u\", b);", "Printf variable count (%) does not match actual count"},
      {"printf(\"%u\", b, b);", "Printf variable count (%) does not match actual count"},
      {"printf(\"%q\", b);", "Printf format (%) invalid"},
      {"printf(\"abc%.\");", "Printf format (%) invalid"},
      {"printf(\"%s\", 5);", "Expecting LVALUE"},
      {"printf(\"%u\", w);", "Printf format type is invalid"},
      {"printf(\"%u\", l);", "Printf format type is invalid"},
      {"printf(\"%d\", w);", "Printf format type is invalid"},
      {"printf(\"%u\", 256);", "Printf format type is invalid"},
      {"printf(\"%d\", -129);", "Printf format type is invalid"},
      {"printf(\"abc%5\", b);", "Printf format (%) invalid"},
      {"printf(\"%d\", 1000);", "Printf format type is invalid"},
      {"printf(\"%f\", b);", "Printf format type is invalid"},
      {"printf(\"%lu\", b);", "Printf format type is invalid"},
      {"sprintf(\"lit\", \"x\");", "Attempt to create a pointer to a constant"},
      {"fprintf(3, \"x\");", "Stream must be a constant in the valid range"},
      {"fprintf(b, \"x\");", "Stream must be a constant in the valid range"},
      {"fprintf(0, \"x\");", "STDOUT not defined"},
  };
  const std::string head = "#device PIC16F505\n#use delay(clock=4000000)\n";
  for (const BadCall& c : cases) {
    testsupport::TempDir dir;
    const uarttest::Built built = uarttest::Compile(
        dir, head +
                 "#use rs232(baud=9600, xmit=48, rcv=49)\n#use rs232(baud=9600, xmit=50, rcv=51, stream=AUX)\n"
                 "int8 b; int16 w; int32 l;\nvoid main(void) {\n  " +
                 c.statement + "\n}\n");
    EXPECT_FALSE(built.ok) << c.statement;
    EXPECT_LT(built.exitCode, 128) << c.statement;
    EXPECT_NE(built.messages.find("prog.c 7 : " + std::string(c.message)), std::string::npos) << c.statement << "\n"
                                                                                              << built.messages;
  }
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, head + "void main(void) {\n  printf(\"x\");\n}\n");
  EXPECT_FALSE(built.ok);
  EXPECT_NE(built.messages.find("prog.c 4 : STDOUT not defined"), std::string::npos) << built.messages;
}

}  // namespace

namespace {

// %e: the magnitude brought into 1 .. 10 by the float routines' divisions
// or multiplications by 10, scaled by 10 for each place and truncated; the
// text is that integer with a point after its first digit, "E", the
// exponent's sign and two digits.
// The magnitude of x brought into 1 .. 10 by the float routines, a
// product that rounds up to 10 divided again; the steps in `exponent`.
pic12::MchpFloat Normalised(float x, int& exponent) {
  const pic12::MchpFloat ten = pic12::FromHost(10), one = pic12::FromHost(1);
  pic12::MchpFloat m = pic12::FromHost(x);
  m[1] &= 0x7F;
  exponent = 0;
  while (m[0] != 0) {
    if (!pic12::FloatCompare(m, ten).less) m = pic12::FloatDiv(m, ten), ++exponent;
    else if (pic12::FloatCompare(m, one).less) m = pic12::FloatMul(m, ten), --exponent;
    else break;
  }
  return m;
}

std::string ExponentText(float x, int places) {
  const pic12::MchpFloat ten = pic12::FromHost(10);
  const uint8_t sign = pic12::FromHost(x)[1] & 0x80;
  int exponent = 0;
  pic12::MchpFloat m = Normalised(x, exponent);
  for (int k = 0; k < places; ++k) m = pic12::FloatMul(m, ten);
  m[1] |= sign;
  const int32_t n = int32_t(pic12::FloatToLong(m));
  std::string digits = std::to_string(std::llabs(n));
  if (digits.size() < size_t(places) + 1) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(1, ".");
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return (n < 0 ? "-" : "") + digits + tail;
}

TEST(Printf, FloatExponentForm) {
  std::vector<Case> cases;
  for (float x : {1.5f, -2.25f, 0.0f, 123.4375f, 0.0625f, -1e-5f, 3.0e12f, 1.0f, 9.5f}) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", double(x));
    cases.push_back(Conv("x", value, "%e", ExponentText(x, 6)));
    cases.push_back(Conv("x", value, "%.2E", ExponentText(x, 2)));
  }
  // The host's own text where the digits agree with C's.
  cases.push_back(Conv("x", "1.5", "%e", "1.500000E+00"));
  ExpectTable("float x;\n#locate x = 0x31", cases, 40000, 4);
}

uint64_t FloatBits(float x) {
  const pic12::MchpFloat f = pic12::FromHost(x);
  return uint64_t(f[0]) | uint64_t(f[1]) << 8 | uint64_t(f[2]) << 16 | uint64_t(f[3]) << 24;
}

// Random floats from 1e-7 to 1e6, both signs, through the exponent form in
// the rig's simulator against the model's digits; those and random floats
// of every magnitude, exact ties and the values at the 32-bit limits
// through %f and %g in fields of 10 and fewer, against C's text.
TEST(Printf, FloatFormsOverManyValues) {
  uarttest::Printer exponent("float x;\n#locate x = 0x32", "\"%e|%.2E\", x, x");
  ASSERT_TRUE(exponent.ok()) << exponent.messages();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  std::vector<float> values = FloatsAtThe32BitLimits();
  for (int n = 0; n < 300; ++n) {
    const float x = (n % 2 ? -1.0f : 1.0f) * mantissa(rng) * std::pow(10.0f, float(int(rng() % 13) - 7));
    EXPECT_EQ(exponent.Print(0x32, FloatBits(x), 4), ExponentText(x, 6) + "|" + ExponentText(x, 2)) << x;
    values.push_back(x);
    const uint32_t bits = uint32_t(rng() & 0x807FFFFF) | uint32_t(87 + rng() % 120) << 23;
    float any;
    std::memcpy(&any, &bits, 4);
    values.push_back(any);
    values.push_back(float(int(rng() % 200000) - 100000) / 8.0f);
  }
  const std::vector<std::vector<FixedForm>> programs = {
      {{"%f", 0, 2, false, false}, {"%g", 0, 2, false, true}, {"%.0f", 0, 0, false, false}, {"%.0g", 0, 0, false, true}},
      {{"%.6f", 0, 6, false, false}, {"%.6g", 0, 6, false, true}, {"%.9f", 0, 9, false, false}, {"%.3g", 0, 3, false, true}},
      {{"%10.4f", 10, 4, false, false}, {"%08.3g", 8, 3, true, true}, {"%5.1f", 5, 1, false, false}, {"%3.0g", 3, 0, false, true}}};
  for (const std::vector<FixedForm>& forms : programs) {
    std::string call = "\"";
    for (const FixedForm& f : forms) call += std::string(f.format) + "|";
    call += "\"";
    for (size_t k = 0; k < forms.size(); ++k) call += ", x";
    uarttest::Printer printer("float x;\n#locate x = 0x32", call);
    ASSERT_TRUE(printer.ok()) << printer.messages();
    for (float x : values) {
      std::string want;
      for (const FixedForm& f : forms) want += FixedFormText(x, f) + "|";
      ASSERT_EQ(printer.Print(0x32, FloatBits(x), 4), want) << std::hexfloat << x;
    }
  }
}

}  // namespace

namespace {

// %f and %g in fields wider than ten, up to the widest the format reads,
// in gpsim against C's text: the digits (cut for %f, rounded for %g) and
// the fill (blanks before the sign, zeros after it) of floats next to
// 2^24, 2^31, 2^32 and 1e10, of negative, small and the largest floats,
// the float where the compiler puts it.
TEST(Printf, FloatWideFields) {
  // Every value through each of the first forms and three of the others,
  // apart: the others need the whole number's fielded routine.
  const std::vector<FixedForm> forms = {
      {"%11.2f", 11, 2, false, false},  {"%12.1f", 12, 1, false, false}, {"%012.1f", 12, 1, true, false},
      {"%11.9f", 11, 9, false, false},  {"%11.2g", 11, 2, false, true},  {"%15.4f", 15, 4, false, false},
      {"%014.3g", 14, 3, true, true}};
  const std::vector<FixedForm> wider = {
      {"%20.1f", 20, 1, false, false}, {"%16.3f", 16, 3, false, false}, {"%016.3g", 16, 3, true, true},
      {"%15.0f", 15, 0, false, false}, {"%011.0g", 11, 0, true, true},  {"%45.2f", 45, 2, false, false},
      {"%050.9f", 50, 9, true, false}, {"%99.1g", 99, 1, false, true},  {"%016.2f", 16, 2, true, false}};
  const std::vector<float> values = {16777215.0f,   16777216.0f,    -16777215.0f,  2147483520.0f, 2147483648.0f,
                                     -2147483648.0f, 4294967040.0f, 4294967296.0f, -4294967296.0f, 9999999488.0f,
                                     1e10f,         -1e10f,         38.5f,         123.4375f,      -0.0625f,
                                     9.995f,        0.1f,           0.0f,          -0.001f,        -1e-30f,
                                     0.99999994f,   3e12f,          FLT_MAX,       -FLT_MAX};
  std::vector<Case> cases, wide;
  for (size_t k = 0; k < values.size(); ++k) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", double(values[k]));
    for (const FixedForm& f : forms) cases.push_back(Conv("x", value, f.format, FixedFormText(values[k], f)));
    for (size_t f : {k % wider.size(), (k + 3) % wider.size(), (k + 5) % wider.size()})
      wide.push_back(Conv("x", value, wider[f].format, FixedFormText(values[k], wider[f])));
  }
  ExpectTable("float x;", cases, 150000, 7, "16F505", " *=8");
  ExpectTable("float x;", wide, 250000, 4, "16F505", " *=8");
}

}  // namespace
