// The comparator, voltage reference and A/D converter built-ins through the
// command-line compiler with the generated device headers: gpsim's 10F220
// converts voltages from a stimulus and its 10F204 compares stimulus
// levels; the parts gpsim lacks (16F506) or models without these units
// (12F510) run in our simulator, judged by the registers the data sheets
// give for the header constants. The enhanced 12-bit parts, whose ANSEL
// lies in bank 1, also show that their data stays in bank 0 and how bytes
// beyond it are reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using Built = pic12::CompiledProgram;

Built Compile(testsupport::TempDir& dir, const std::string& source) {
  return pic12::CompileWithVixc(dir, source, {pic12::DeviceHeaderOption()});
}

// A program on `part` whose statements write their results into `got`, a
// byte at `got_address`, which the test follows write by write.
// Registers 6 and 7 are readable as `gpio` and `reg7`.
std::string Program(const std::string& part, int got_address, const std::string& body) {
  return "#include <" + part + ".h>\n#fuses NOWDT\n#use delay(clock=4000000)\nvolatile int8 got;\n#locate got = " +
         std::to_string(got_address) + "\n#byte gpio = 6\n#byte reg7 = 7\nvoid main(void) {\n" + body + "  while (1) ;\n}\n";
}

std::vector<int> Values(const pic12::RegisterWrites& writes) {
  std::vector<int> values;
  for (const auto& write : writes) values.push_back(write.second);
  return values;
}

// An analog level (volts) held on a pin from the start.
std::string Voltage(const std::string& name, const std::string& pin, double volts) {
  const std::string v = std::to_string(volts);
  return "stimulus asynchronous_stimulus\ninitial_state " + v + "\nstart_cycle 0\nanalog\n{ 10, " + v +
         " }\nname " + name + "\nend\nnode n" + name + "\nattach n" + name + " " + name + " " + pin + "\n";
}

// ---- A/D converter in gpsim ------------------------------------------------

// 1.25 V on AN0 and 3.75 V on AN1 of a 5 V 10F220: 64 and 191 of 255,
// converted in each READ_ADC mode, with ADC_DONE polled in between; the
// control register holds both pins analog, the converter on and the
// channel last chosen.
TEST(Adc, ConvertsTheStimulusVoltagesInEachMode) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, Program("10F220", 0x1F,
                                           "  setup_adc_ports(sAN0 | sAN1);\n  setup_adc(ADC_ON);\n"
                                           "  set_adc_channel(0);\n  delay_us(10);\n  got = read_adc();\n"
                                           "  set_adc_channel(1);\n  delay_us(10);\n  read_adc(ADC_START_ONLY);\n"
                                           "  while (!adc_done()) ;\n  got = read_adc(ADC_READ_ONLY);\n"
                                           "  got = reg7;\n  setup_adc_ports(sAN1);\n  setup_adc(ADC_OFF);\n"
                                           "  got = reg7;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const auto writes = pic12::GpsimRegisterWrites(*pic12::FindPart("10F220"), built.words, 0x1F, 3000,
                                                 Voltage("a0", "gpio0", 1.25) + Voltage("a1", "gpio1", 3.75));
  EXPECT_EQ(Values(writes), (std::vector<int>{64, 191, 0xC5, 0x84}));
}

// ---- Comparator in gpsim ---------------------------------------------------

// GP0 high and GP1 low on a 10F204: each setting's control register as
// the data sheet has it, with the output bit 7 (VIN+ > VIN-, whatever the
// polarity) from gpsim's comparator; the polarity shows on the COUT pin.
TEST(Comparator, ComparesTheStimulusLevelsOnEachSetting) {
  testsupport::TempDir dir;
  const Built built =
      Compile(dir, Program("10F204", 0x1F,
                           "  got = setup_comparator(A1_A0);\n  got = setup_comparator(A1_A0 | COMP_INVERT);\n"
                           "  got = setup_comparator(VR_A0);\n  got = setup_comparator(VR_A1);\n"
                           "  got = setup_comparator(VR_A0_OUT_ON_A2 | COMP_DISABLE_WAKEUP);\n"
                           "  got = setup_comparator(NC_NC) & 0x7F;\n"
                           "  setup_comparator(A1_A0_OUT_ON_A2);\n  got = gpio & 4;\n"
                           "  setup_comparator(A1_A0_OUT_ON_A2 | COMP_INVERT);\n  got = gpio & 4;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const std::string levels =
      "stimulus asynchronous_stimulus\ninitial_state 1\nstart_cycle 0\n{ 10, 1 }\nname hi\nend\nnode nhi\n"
      "attach nhi hi gpio0\nstimulus asynchronous_stimulus\ninitial_state 0\nstart_cycle 0\n{ 10, 0 }\nname lo\n"
      "end\nnode nlo\nattach nlo lo gpio1\n";
  const auto writes = pic12::GpsimRegisterWrites(*pic12::FindPart("10F204"), built.words, 0x1F, 3000, levels);
  EXPECT_EQ(Values(writes), (std::vector<int>{0xFE, 0xDE, 0xFA, 0x78, 0xBB, 0x71, 4, 0}));
}

// ---- Parts gpsim lacks or models without these units ----------------------

struct Registers {
  std::vector<uint8_t> ram;
  std::array<uint8_t, 10> tris{};
  int stack_overflows = 0;
};

Registers RunInOurSimulator(const std::string& part_name, const pic12::ProgramWords& words) {
  const pic12::Part& part = *pic12::FindPart(part_name);
  pic12::Simulator sim(part);
  sim.Load(words);
  while (sim.cycles < 5000 && sim.Step()) {
  }
  return {sim.Ram(), sim.tris, sim.stackOverflows};
}

// 16F506: both comparators, the reference and the converter set up; the
// registers and the port directions afterwards.
TEST(Peripherals16F506, RegistersAndDirectionsAfterSetUp) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, Program("16F506", 0x10,
                                           "  set_tris_b(0);\n  set_tris_c(0);\n"
                                           "  setup_comparator(CP1_B1_B0 | CP2_VR_C0 | CP2_OUT_ON_C4 | CP2_INVERT);\n"
                                           "  setup_vref(VREF_LOW | 5);\n  setup_adc_ports(AN0_AN2);\n"
                                           "  setup_adc(ADC_CLOCK_DIV_16);\n  set_adc_channel(2);\n  got = 1;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const Registers r = RunInOurSimulator("16F506", built.words);
  ASSERT_EQ(r.ram.at(0x10), 1);
  EXPECT_EQ(r.ram.at(8), 0x7F);   // C1: on, + RB0, - RB1, output off the pin
  EXPECT_EQ(r.ram.at(11), 0x0B);  // C2: on, + RC0, - reference, inverted, output on RC4
  EXPECT_EQ(r.ram.at(12), 0xA5);  // reference on, low range, 5/24 of VDD
  EXPECT_EQ(r.ram.at(9), 0x99);   // AN0 and AN2, FOSC/16, channel 2, on
  EXPECT_EQ(r.tris.at(6), 0x03);  // RB0, RB1 inputs
  EXPECT_EQ(r.tris.at(7), 0x01);  // RC0 input, RC4 output
  EXPECT_EQ(r.stack_overflows, 0);
}

// 16F506 with v = 0: both comparators off with their outputs off the pins,
// no direction changed.
TEST(Peripherals16F506, ComparatorsOffLeaveTheDirections) {
  testsupport::TempDir dir;
  const Built built =
      Compile(dir, Program("16F506", 0x10, "  set_tris_c(0x3F);\n  setup_comparator(NC_NC_NC_NC);\n  got = 1;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const Registers r = RunInOurSimulator("16F506", built.words);
  ASSERT_EQ(r.ram.at(0x10), 1);
  EXPECT_EQ(r.ram.at(8), 0x71);
  EXPECT_EQ(r.ram.at(11), 0x61);
  EXPECT_EQ(r.tris.at(7), 0x3F);
}

// 12F510: the comparator at 7 (the 10F204's kind) and the converter at 8,
// its channel taken from a variable.
TEST(Peripherals12F510, ComparatorAndConverterRegisters) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, Program("12F510", 0x1F,
                                           "  int8 c = 3;\n  set_tris_b(0);\n  setup_comparator(VR_A1_OUT_ON_A2);\n"
                                           "  setup_adc_ports(AN0_AN1_AN2);\n  setup_adc(ADC_CLOCK_INTERNAL);\n"
                                           "  set_adc_channel(c);\n  got = 1;\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  const Registers r = RunInOurSimulator("12F510", built.words);
  ASSERT_EQ(r.ram.at(0x1F), 1);
  EXPECT_EQ(r.ram.at(7), 0x38);  // on, + GP1, - 0.6 V, output on GP2
  EXPECT_EQ(r.ram.at(8), 0xFD);  // all three pins analog, INTOSC/4, channel 3 (0.6 V), on
  EXPECT_EQ(r.tris.at(6), 0x02);
  EXPECT_EQ(r.stack_overflows, 0);
}

// ---- 16F527 and 16F570: ANSEL in bank 1 -------------------------------------

// The words of a HEX file as gpdasm reads them for `processor`: the
// mnemonic and its first operand ("movwf 0x0a", "bcf 0x09,").
std::vector<std::string> Disassembled(testsupport::TempDir& dir, const std::string& processor) {
  EXPECT_EQ(testsupport::RunCaptured({"gpdasm", "-p", processor, dir / "prog.hex"}, dir / "d.out"),
            0);
  std::ifstream listing(dir / "d.out");
  std::vector<std::string> words;
  for (std::string text; std::getline(listing, text);) {
    unsigned address = 0, word = 0;
    char mnemonic[16] = {}, operands[32] = {};
    const int n = std::sscanf(text.c_str(), "%x: %x %15s %31s", &address, &word, mnemonic, operands);
    if (n >= 3) words.push_back(std::string(mnemonic) + (n == 4 ? std::string(" ") + operands : ""));
  }
  return words;
}

bool HasRun(const std::vector<std::string>& words, const std::vector<std::string>& run) {
  return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// gpsim has no model of these parts and our simulator no enhanced core:
// gpdasm reads the words back. ANSEL (0x2A) is written in bank 1, chosen
// with MOVLB, and MOVLB 0 follows, so that the write of `got` (0x10) and
// the converter's set-up (ADCON0, 0x09) after it reach bank 0; FSR's bank
// bits, which do not select the bank of a direct address here, stay as
// they are.
TEST(PeripheralsEnhancedCore, AnalogPinsInAnselOfBankOne) {
  for (const char* part : {"16F527", "16F570"}) {
    SCOPED_TRACE(part);
    testsupport::TempDir dir;
    const Built built = Compile(dir, Program(part, 0x10,
                                             "  setup_adc_ports(sAN0 | sAN5);\n  got = 1;\n"
                                             "  setup_adc_ports(ALL_ANALOG);\n  setup_adc_ports(NO_ANALOGS);\n"
                                             "  setup_adc(ADC_CLOCK_DIV_8);\n  got = 2;\n"));
    ASSERT_TRUE(built.ok) << built.messages;
    const std::vector<std::string> words = Disassembled(dir, std::string("p") + part);
    EXPECT_TRUE(HasRun(words, {"movlb 0x1", "movlw 0x21", "movwf 0x0a", "movlb 0x0", "movlw 0x01", "movwf 0x10"}));
    EXPECT_TRUE(HasRun(words, {"movlb 0x1", "movlw 0xff", "movwf 0x0a", "movlb 0x0"}));
    EXPECT_TRUE(HasRun(words, {"movlb 0x1", "movlw 0x00", "movwf 0x0a", "movlb 0x0", "bcf 0x09,"}));
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.starts_with("movlb"); }),
              6);
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const std::string& w) { return w.starts_with("bsf 0x04,") || w.starts_with("bcf 0x04,"); }),
              0);
  }
}

// ---- The MOVLB parts: data in bank 0 only -----------------------------------

const char* const kMovlbParts[] = {"16F527", "16F570", "12F529T39A", "12F529T48A"};

// Twelve bytes too many for bank 0 of the smallest of them, which the
// allocator used to place beyond it.
std::string BankFilling(const std::string& indexed) {
  std::string text = "int8 i;\nint8 first[12];\nint8 second[12];\n";
  text += "void main(void) {\n  for (i = 0; i < 12; i++) { first[i] = i; second[i] = i; }\n";
  return text + "  " + indexed + "\n  while (1) ;\n}\n";
}

struct BankCase {
  const char* what;
  std::string source;  // behind the #device line
  const char* shows;
};

// A direct address beyond bank 0 needs BSR, which only MOVLB sets: each
// program that would place or name data there is refused, naming the part
// and why, with no HEX file.
TEST(MovlbParts, DataBeyondBankZeroIsRefused) {
  const BankCase cases[] = {
      {"#locate in bank 1", "int8 a;\n#locate a = 0x35\nvoid main(void) { a = 7; }\n",
       "a at 0x035 is outside bank 0"},
      {"#byte beyond bank 0", "#byte ansel = 0x2A\nvoid main(void) { ansel = 0; }\n",
       "ansel at 0x02A is outside bank 0"},
      {"#word across the bank's end", "#word w = 0x1F\nvoid main(void) { w = 0x1234; }\n",
       "w at 0x01F is outside bank 0"},
      {"more variables than bank 0 holds", BankFilling("first[0] = second[11];"), "only bank 0 holds data ("},
      {"an array indexed by a variable", BankFilling("second[i] = 1;"), "only bank 0 holds data ("},
  };
  for (const char* part : kMovlbParts) {
    for (const BankCase& c : cases) {
      SCOPED_TRACE(std::string(part) + ": " + c.what);
      testsupport::TempDir dir;
      const Built built = Compile(dir, "#device PIC" + std::string(part) + "\n" + c.source);
      EXPECT_EQ(built.exitCode, 1) << built.messages;
      EXPECT_NE(built.messages.find("The PIC" + std::string(part) +
                                    " selects RAM banks with MOVLB, which this compiler does not emit: " + c.shows),
                std::string::npos)
          << built.messages;
      EXPECT_FALSE(std::ifstream(dir / "prog.hex").good());
    }
  }
}

std::string HexFile(const testsupport::TempDir& dir) {
  std::ifstream file(dir / "prog.hex");
  std::string text;
  for (std::string line; std::getline(file, line);)
    if (line.starts_with(":")) text += line + "\n";
  return text;
}

// A program whose data fits bank 0 compiles: the stores reach their
// addresses directly and through FSR, with no bank select at all. A
// #reserve of bytes beyond bank 0, which nothing uses there, changes no
// word.
TEST(MovlbParts, BankZeroProgramSelectsNoBank) {
  const std::string program = "int8 a;\n#locate a = 0x15\nint8 i;\nint8 b[6];\n"
                              "void main(void) {\n  a = 7;\n  for (i = 0; i < 6; i++) b[i] = a;\n"
                              "  while (1) ;\n}\n";
  for (const char* part : kMovlbParts) {
    SCOPED_TRACE(part);
    testsupport::TempDir dir, reserving;
    const Built built = Compile(dir, "#device PIC" + std::string(part) + "\n" + program);
    ASSERT_TRUE(built.ok) << built.messages;
    ASSERT_TRUE(Compile(reserving, "#device PIC" + std::string(part) + "\n#reserve 0x30:0x3F\n" + program).ok);
    EXPECT_EQ(HexFile(reserving), HexFile(dir));
    const std::vector<std::string> words = Disassembled(dir, std::string("p") + part);
    EXPECT_TRUE(HasRun(words, {"movlw 0x07", "movwf 0x15"}));
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const std::string& w) {
                              return w.starts_with("bsf 0x04,") || w.starts_with("bcf 0x04,") ||
                                     w.starts_with("movlb");
                            }),
              0);
  }
}

using Words = std::vector<std::string>;

// `program` compiled for each MOVLB part: each of `runs` among the words
// gpdasm reads back, and no word setting a bank bit of FSR, which selects
// no bank for a direct address here; `more` looks at the words as well.
void ExpectOnMovlbParts(const std::string& program, const std::vector<Words>& runs,
                        const std::function<void(const Words&)>& more) {
  for (const char* part : kMovlbParts) {
    SCOPED_TRACE(part);
    testsupport::TempDir dir;
    const Built built = Compile(dir, "#device PIC" + std::string(part) + "\n" + program);
    ASSERT_TRUE(built.ok) << built.messages;
    const Words words = Disassembled(dir, std::string("p") + part);
    for (const Words& run : runs) EXPECT_TRUE(HasRun(words, run)) << run.front();
    EXPECT_EQ(
        std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.starts_with("bsf 0x04,"); }), 0);
    more(words);
  }
}

// Bytes at constant addresses beyond bank 0 (pointer casts, read_bank,
// write_bank) are reached through FSR and INDF, whose bank is FSR's own
// bits; bank 0 stays direct, and no MOVLB is needed. An address a step
// from the one FSR holds is that step.
TEST(MovlbParts, ConstantAddressesBeyondBankZeroGoThroughFsr) {
  const std::string program =
      "int8 v;\nvoid main(void) {\n  *(int8*)0x35 = 7;\n  v = *(int8*)0x36;\n"
      "  *(int8*)0x37 |= 4;\n  *(int16*)0x1F = 0x1234;\n  ((int8*)0x50)[3] = 2;\n"
      "  *(int8*)0x15 = 6;\n  write_bank(2, 4, 9);\n  v = read_bank(3, 15);\n"
      "  while (1) ;\n}\n";
  ExpectOnMovlbParts(
      program,
      {
          {"movlw 0x35", "movwf 0x04", "movlw 0x07", "movwf 0x00"},
          {"movwf 0x00", "incf 0x04,", "movf 0x00,"},
          {"bsf 0x00,"},
          {"movlw 0x1f", "movwf 0x04", "movlw 0x34", "movwf 0x00", "incf 0x04,", "movlw 0x12", "movwf 0x00"},
          {"movlw 0x53", "movwf 0x04", "movlw 0x02", "movwf 0x00"},
          {"movlw 0x06", "movwf 0x15"},
          {"movlw 0x09", "movwf 0x00"},
          {"movlw 0x2b", "addwf 0x04,", "movf 0x00,"},
      },
      [](const Words& words) {
        EXPECT_EQ(
            std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.starts_with("movlb"); }), 0);
      });
}

// The register each word between MOVLB 1 and MOVLB 0 names, where the
// word works on a register (a file or bit instruction).
std::vector<unsigned> RegistersNamedInBankOne(const Words& words) {
  std::vector<unsigned> named;
  bool inBankOne = false;
  for (const std::string& w : words) {
    if (w.starts_with("movlb")) inBankOne = w == "movlb 0x1";
    const std::string mnemonic = w.substr(0, w.find(' '));
    if (inBankOne && mnemonic != "goto" && mnemonic.find('f') != std::string::npos)
      named.push_back(unsigned(std::stoul(w.substr(w.find(' ') + 1), nullptr, 16)));
  }
  return named;
}

// The flash data memory's registers (EECON 0x21, EEDATA 0x25, EEADR 0x26)
// lie in bank 1: each built-in reaches them between MOVLB 1 and MOVLB 0,
// the waiting loop selecting the bank again on each pass, and reads its
// arguments (variables of bank 0) before MOVLB 1. Nothing else is named in
// bank 1.
TEST(MovlbParts, DataEepromRegistersInBankOne) {
  const std::string program =
      "int8 v;\nvoid main(void) {\n  v = read_eeprom(3);\n  write_eeprom(4, 0x5A);\n"
      "  erase_eeprom(8);\n  write_eeprom(v, v);\n  v = read_eeprom(v);\n  while (1) ;\n}\n";
  ExpectOnMovlbParts(program,
                     {
                         {"movlw 0x03", "movlb 0x1", "movwf 0x06", "bsf 0x01,", "nop", "movf 0x05,", "movlb 0x0"},
                         {"movlb 0x1", "btfsc 0x01,"},
                         {"movlw 0x04", "movlb 0x1", "movwf 0x06", "movlb 0x0", "movlw 0x5a", "movlb 0x1", "movwf 0x05",
                          "bsf 0x01,", "bsf 0x01,", "nop", "nop", "movlb 0x0"},
                         {"movlw 0x08", "movlb 0x1", "movwf 0x06", "bsf 0x01,", "bsf 0x01,", "bsf 0x01,", "movlb 0x0"},
                     },
                     [](const Words& words) {
                       for (const unsigned reg : RegistersNamedInBankOne(words))
                         EXPECT_TRUE(reg == 0x01 || reg == 0x05 || reg == 0x06) << reg;
                     });
}

// TRIS names a port's own register: ports A to C lie at 6 to 8 on the two
// MOVLB parts with port A (5 to 7 on the 16F57), so each SET_TRIS_x sets
// its own port's directions, as the pin built-ins' TRIS does. gpdasm
// decodes TRIS for registers 5 to 7 only: port C's word 0x008 reads as
// data.
TEST(MovlbParts, SetTrisNamesEachPortsOwnRegister) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"16F527", {"tris 0x6", "tris 0x7", "dw 0x0008", "tris 0x6"}},
      {"16F570", {"tris 0x6", "tris 0x7", "dw 0x0008", "tris 0x6"}},
      {"16F57", {"tris 0x5", "tris 0x6", "tris 0x7", "tris 0x5"}},
  };
  for (const auto& [part, expected] : cases) {
    SCOPED_TRACE(part);
    testsupport::TempDir dir;
    const Built built = Compile(dir, "#include <" + std::string(part) +
                                         ".h>\nvoid main(void) {\n  set_tris_a(1);\n  set_tris_b(2);\n"
                                         "  set_tris_c(3);\n  output_high(PIN_A0);\n  while (1) ;\n}\n");
    ASSERT_TRUE(built.ok) << built.messages;
    std::vector<std::string> tris;
    for (const std::string& word : Disassembled(dir, std::string("p") + part))
      if (word.starts_with("tris ") || word == "dw 0x0008") tris.push_back(word);
    EXPECT_EQ(tris, expected);
  }
}

// ---- Bad input -------------------------------------------------------------

struct BadCase {
  const char* part;
  const char* body;   // the statement in main
  const char* shows;  // what the error file must show
};

class AnalogBadInput : public testing::TestWithParam<BadCase> {};

// The diagnostic at the statement's line, no crash and no HEX file.
TEST_P(AnalogBadInput, DiagnosticAtItsLineAndNoHex) {
  const BadCase& c = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(dir, Program(c.part, 0x1F, std::string("  int8 v = 1;\n  ") + c.body + "\n"));
  EXPECT_EQ(built.exitCode, 1) << "a crash or a success";
  EXPECT_NE(built.messages.find(c.shows), std::string::npos) << built.messages;
  EXPECT_NE(built.messages.find("prog.c 10 :"), std::string::npos) << built.messages;
  EXPECT_FALSE(std::ifstream(dir / "prog.hex").good());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AnalogBadInput,
    testing::Values(BadCase{"10F220", "setup_adc_ports(v);", "A numeric expression must appear here"},
                    BadCase{"10F220", "read_adc(v);", "Expression must evaluate to a constant"},
                    BadCase{"10F220", "set_adc_channel(9);", "Invalid channel \"9\""},
                    BadCase{"12F510", "set_adc_channel(4);", "Invalid channel \"4\""},
                    BadCase{"16F506", "setup_comparator(v);", "Expression must evaluate to a constant"},
                    BadCase{"16F505", "setup_adc(0);", "Undefined identifier"},
                    BadCase{"10F200", "setup_comparator(0);", "Undefined identifier"}));

}  // namespace
