// Projects the 8-bit wizard generates for 12-bit parts, compiled by Vixc
// (which loads dll/lusk.so) and run in gpsim to a marker statement put in
// place of the TODO line. What the set-up leaves in the registers that
// gpsim's dump does not show (OPTION, the TRIS registers, peripherals its
// model of the part lacks) is read from the rig's own simulator stopped at
// the same marker, which alone runs the parts gpsim lacks; the
// configuration word is read from the HEX file with srec_cat.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_pages.h"
#include "teskwiz_run.h"
#include "twiz_bootloader_page.h"
#include "twiz_lcd_modbus_pages.h"
#include "uart_decode.h"

namespace {

using testsupport::ReadFile;

constexpr int kOption = -1;  // key of the OPTION register in Registers

// What the own simulator holds at the marker: OPTION under kOption, a
// TRIS register under its port's address (5 to 7).
using Registers = std::map<int, uint8_t>;

struct Outcome {
  bool built = false;
  std::string error;     // why the build or the run failed
  Registers registers;   // at the marker, from the own simulator
  std::vector<uint8_t> gpsimRam;  // empty for a part gpsim lacks
  std::vector<uint8_t> ownRam;    // the own simulator's registers
  uint16_t configWord = 0, wizardConfigWord = 0;
  std::string header, source;
  int adcChannels = 0;        // of the part, from the database
  pic12::ProgramWords words;  // program memory, without the configuration word
};

class WizardProject : public ::testing::Test {
 protected:
  // Generates the project of `part` with the choices `choose` makes, the
  // marker statement `marker` (before a label the run stops at) in place
  // of the TODO line; compiles and runs it.
  Outcome Run(const std::string& part, const std::function<void(wiz::Teskwizard&)>& choose,
              const std::string& marker = "") {
    Outcome o;
    wiz::Teskwizard w({dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/",
                       SUITE_ROOT_DIR "/", SUITE_ROOT_DIR "/"});
    w.FormCreate();
    w.NP_DEVICEChange("PIC" + part);
    if (w.State().CurrentChip.Name() != "PIC" + part) return Fail(o, "the wizard does not know PIC" + part);
    const std::string folder = dir.MakeDir(part + "_" + std::to_string(++runs));
    dialogs.Text(folder + "/main.pjt");
    // The choices are made while the dialog is open.
    wiz::RunWizard(w, [&] {
      w.State().general.np_clock = 4000000;
      choose(w);
      return true;
    });
    o.wizardConfigWord = WizardConfigWord(w.State());
    o.adcChannels = w.State().CurrentChip.U8(kx::chip::kAdcChannels);
    o.header = ReadFile(folder + "/main.h");
    o.source = ReadFile(folder + "/main.c");
    const std::string todo = "// TODO: USER CODE!!";
    const size_t at = o.source.find(todo);
    if (at == std::string::npos) {
      std::string log;
      for (const std::string& line : dialogs.log) log += line + "\n";
      return Fail(o, "no TODO line in main.c; the dialogs:\n" + log);
    }
    std::ofstream(folder + "/main.c", std::ios::binary)
        << o.source.substr(0, at) + marker + "\r\nmarker:\r\n   goto marker;" + o.source.substr(at + todo.size());
    const int rc = testsupport::RunCaptured(
        {SUITE_ROOT_DIR "/Vixc", "+CC", "+FB", "I=" SUITE_ROOT_DIR "/Devices", folder + "/main.c"}, folder + "/vixc.out");
    if (rc != 0) return Fail(o, "Vixc: " + ReadFile(folder + "/main.err") + "\n" + o.header + o.source);
    o.built = true;
    Execute(*pic12::FindPart(part), folder, o);
    return o;
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  int runs = 0;

 private:
  // The word the fuse frame computes, with the watchdog fuse the Timers
  // page adds to the #FUSES lines (the frame leaves it out).
  static uint16_t WizardConfigWord(const wiz::WizardState& s) {
    uint16_t word = s.general.OtherFusesFrame1.ConfigWords()[0];
    uint16_t mask = 0, value = 0;
    uint8_t number = 0;
    if (wiz::FindFuse(s.CurrentChip, s.pool, s.timers.nowdt.checked ? "NOWDT" : "WDT", mask, value, number) &&
        number == 1)
      word = uint16_t((word & ~mask) | (value & mask));
    return word & 0xFFF;
  }

  static Outcome& Fail(Outcome& o, const std::string& error) {
    o.error = error;
    return o;
  }

  // The address of the label `marker` in the symbol map ("0012  marker").
  static int MarkerAddress(const std::string& sym) {
    std::istringstream lines(sym);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() == 12 && line.substr(4) == "  marker") return std::stoi(line.substr(0, 4), nullptr, 16);
    }
    return -1;
  }

  static void Execute(const pic12::Part& part, const std::string& folder, Outcome& o) {
    pic12::ProgramWords all, words;
    std::string error;
    if (!pic12::ReadInhx8m(ReadFile(folder + "/main.hex"), all, error)) return void(Fail(o, error));
    for (const auto& [address, word] : all)
      if (address < uint32_t(part.programWords)) words[address] = word;
    o.words = words;
    const int marker = MarkerAddress(ReadFile(folder + "/main.sym"));
    if (marker < 0) return void(Fail(o, "no marker label in main.sym"));
    const pic12::RunOptions stop = pic12::StopAt(uint16_t(marker), 500000);
    if (!part.gpsimName.empty()) {
      const pic12::RunResult gpsim = pic12::RunInGpsim(part, words, stop);
      if (!gpsim.ok || !gpsim.reachedStop) return void(Fail(o, "gpsim did not reach the marker: " + gpsim.error));
      o.gpsimRam = gpsim.ram;
    }
    pic12::Simulator own(part);
    own.timer0Counts = true;  // as on the chip, for programs that wait on Timer 0
    own.Load(words);
    const pic12::RunResult run = own.Run(stop);
    if (!run.reachedStop) return void(Fail(o, "the own simulator did not reach the marker"));
    o.ownRam = run.ram;
    o.registers[kOption] = own.option;
    for (int port = 5; port <= 7; ++port) o.registers[port] = own.tris[size_t(port)];
    // The configuration word, by srec_cat from the HEX file without its
    // comment lines.
    std::string plain;
    std::istringstream hex(ReadFile(folder + "/main.hex"));
    for (std::string line; std::getline(hex, line);)
      if (!line.starts_with(";")) plain += line + "\n";
    std::ofstream(folder + "/plain.hex") << plain;
    if (testsupport::RunCaptured({"srec_cat", folder + "/plain.hex", "-intel", "-crop", "0x1FFE", "0x2000", "-offset",
                                  "-0x1FFE", "-o", folder + "/config.bin", "-binary"},
                                 folder + "/srec.out") != 0)
      return void(Fail(o, "srec_cat: " + ReadFile(folder + "/srec.out")));
    const std::string config = ReadFile(folder + "/config.bin");
    if (config.size() != 2) return void(Fail(o, "no configuration word in the HEX file"));
    o.configWord = uint16_t(uint8_t(config[0]) | uint8_t(config[1]) << 8);
  }
};

// Every 12-bit part gpsim models: the default project, with a name given
// to a pin and that pin driven high by the marker statement.
TEST_F(WizardProject, DefaultProjectOfEveryGpsimPart) {
  for (const pic12::Part* part : pic12::GpsimParts()) {
    const std::string name(part->name);
    SCOPED_TRACE(name);
    std::string pin;
    const Outcome o = Run(name, [&](wiz::Teskwizard& w) {
      w.update_iopins_page();
      wiz::PinTable& pins = w.State().iopins.pintable;
      pin = pins.PinNames().front();
      pins.Rows().front().identifiers = "PIN_" + pin + ",LED";
    }, "   output_high(LED);");
    ASSERT_TRUE(o.built) << o.error;
    ASSERT_EQ(o.error, "");
    EXPECT_NE(o.header.find("#define LED   PIN_" + pin), std::string::npos) << o.header;
    EXPECT_EQ(o.configWord, o.wizardConfigWord);
    const int port = pin[0] == 'A' ? 5 : pin[0] == 'B' ? 6 : 7;
    const int bit = pin[1] - '0';
    EXPECT_EQ((o.registers.at(port) >> bit) & 1, 0) << "the pin is an output";
    EXPECT_EQ((o.gpsimRam.at(size_t(port)) >> bit) & 1, 1) << "and high";
    if (o.adcChannels != 0) {
      EXPECT_NE(o.source.find("   setup_adc_ports(NO_ANALOGS);\r\n   setup_adc(ADC_OFF);"), std::string::npos)
          << "the converter's pins digital, the converter off:\n" << o.source;
    }
  }
}

}  // namespace

namespace {

struct TimerCase {
  const char* name;
  int source;      // Internal, ext_l_to_h, ext_h_to_l
  int resolution;  // RTCC_DIV_1 .. RTCC_DIV_256
  int wdt;         // -1 watchdog off, else WDT_18MS .. WDT_2304MS
  uint8_t option;  // OPTION after the set-up, from the data sheet's bits
};

// OPTION of the 12-bit core: GPWU 7 and GPPU 6 (both left 0, enabled, by
// a set-up that writes the whole register), T0CS 5 (1: the T0CKI pin),
// T0SE 4 (1: the falling edge), PSA 3 (1: the prescaler to the watchdog),
// PS2..PS0 the prescale: 1:2 << PS for timer 0, 1:1 << PS for the watchdog.
const TimerCase kTimerCases[] = {
    {"internal_div_8", 0, 3, -1, 0x02},
    {"internal_undivided", 0, 0, -1, 0x08},
    {"rising_edge_div_256", 1, 8, -1, 0x27},
    {"falling_edge_undivided", 2, 0, -1, 0x38},
    // The watchdog's basic period leaves the prescaler with timer 0 (1:2).
    {"watchdog_18ms", 0, 0, 0, 0x00},
    {"watchdog_72ms", 0, 0, 2, 0x0A},
    {"watchdog_2304ms", 0, 0, 7, 0x0F},
};

TEST_F(WizardProject, TimerZeroAndWatchdogChoicesSetOption) {
  for (const TimerCase& c : kTimerCases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run("12F508", [&](wiz::Teskwizard& w) {
      wiz::TimersPage& t = w.State().timers;
      t.t0srcbox.index = c.source;
      t.t0resbox.index = c.resolution;
      t.nowdt.checked = c.wdt < 0;
      t.wdtsbox.index = std::max(c.wdt, 0);
    });
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.registers.at(kOption), c.option) << o.source;
    EXPECT_EQ(o.configWord, o.wizardConfigWord) << "the watchdog fuse follows the choice";
  }
}

}  // namespace

namespace {

// A serial stream on the Communications page: the marker statement sends a
// character, which the log of the port's writes in gpsim carries as a
// frame of the chosen format; the transmit pin is an output, the receive
// pin an input.
TEST_F(WizardProject, SerialStreamSendsItsFrames) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  const Outcome o = Run(std::string(part.name), [](wiz::Teskwizard& w) {
    wiz::WizardState& s = w.State();
    update_communications_page(s);
    const std::vector<std::string> pins = s.iopins.pintable.PinNames();
    auto select = [&](wiz::ComboControl& combo, const char* pin) {
      combo.items = pins;
      combo.index = int(std::find(pins.begin(), pins.end(), pin) - pins.begin());
    };
    select(s.comm.np_rs232_x, "C4");
    select(s.comm.np_rs232_r, "C5");
    s.comm.NP_rs232_p.index = 1;  // even parity
    update_communications_page(s);
  }, "   putchar('W');");
  ASSERT_EQ(o.error, "");
  EXPECT_NE(o.header.find("#use rs232(baud=9600,parity=E,xmit=PIN_C4,rcv=PIN_C5,bits=8"), std::string::npos)
      << o.header;
  EXPECT_EQ((o.registers.at(7) >> 4) & 3, 2) << "C4 an output, C5 an input";
  pic12::UartFormat format;
  format.bitCycles = 4000000.0 / 4 / 9600;
  format.parity = 'E';
  const std::vector<pic12::UartFrame> frames =
      pic12::DecodeUart(pic12::GpsimRegisterWrites(part, o.words, 7, 20000), 4, format);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data, uint32_t('W'));
  EXPECT_TRUE(frames[0].parityOk && frames[0].stopOk);
  // The transmit routine counts its path into the parity bit roughly.
  EXPECT_LE(frames[0].worstEdge, 8.0);
}

// A newcomer's first 12-bit project: the wizard's own RS-232 pins on the
// 12F509 (transmit B0, receive B1), Timer 0 on the internal clock and a
// while(TRUE) loop of the program, which sends until the timer has moved,
// and the port's pull-ups on: the receive pin, an input left open, reads
// high in gpsim, and the pull-up switch keeps Timer 0's bits of OPTION.
TEST_F(WizardProject, FirstProjectWithSerialTimerAndLoop) {
  const pic12::Part& part = *pic12::FindPart("12F509");
  const Outcome o = Run(std::string(part.name), [](wiz::Teskwizard& w) {
    wiz::WizardState& s = w.State();
    update_communications_page(s);  // shown once: stream RS232#1 with the defaults
    s.timers.t0resbox.index = 7;    // RTCC_DIV_128
    update_timers_page(s);
    s.iopins.pullups.checked = true;
  }, "   set_rtcc(0);\r\n   while(TRUE) {\r\n      putchar('W');\r\n      if (get_rtcc() != 0) break;\r\n   }");
  ASSERT_EQ(o.error, "");
  EXPECT_NE(o.header.find("#use rs232(baud=9600,parity=N,xmit=PIN_B0,rcv=PIN_B1,bits=8)"), std::string::npos)
      << o.header;
  EXPECT_NE(o.source.find("setup_timer_0(RTCC_INTERNAL|RTCC_DIV_128);"), std::string::npos) << o.source;
  EXPECT_NE(o.source.find("port_b_pullups(TRUE);"), std::string::npos) << o.source;
  EXPECT_EQ(o.registers.at(kOption) & 0x7F, 0x06) << "pull-ups on; internal clock, prescaler to Timer 0, 1:128";
  EXPECT_EQ(o.registers.at(6) & 3, 2) << "B0 an output, B1 an input";
  ASSERT_FALSE(o.gpsimRam.empty());
  EXPECT_EQ(o.gpsimRam.at(6) & 2, 2) << "the open receive pin pulled up";
  pic12::UartFormat format;
  format.bitCycles = 4000000.0 / 4 / 9600;
  const std::vector<pic12::UartFrame> frames =
      pic12::DecodeUart(pic12::GpsimRegisterWrites(part, o.words, 6, 40000), 0, format);
  ASSERT_GE(frames.size(), 1u);
  for (const pic12::UartFrame& frame : frames) EXPECT_EQ(frame.data, uint32_t('W'));
  EXPECT_LE(frames.size(), 2u) << "the timer moves every 128 cycles, a frame takes about 1040";
}

}  // namespace

namespace {

// The page of an option node, by the node's caption.
template <typename Page>
Page& NodePage(wiz::Teskwizard& w, const std::string& caption) {
  for (wiz::OptionContainer* c : w.ShownContainers())
    if (c->container.Caption == caption) return dynamic_cast<Page&>(c->container.Page(0));
  throw std::runtime_error("no node " + caption);
}

// A pin list of a template page with `pin` chosen.
wiz::PinChoice Chosen(const std::string& pin) { return {{"Default", pin}, 1}; }

// The character display on port C of a 16C55 with its control pins on
// port B: the set-up and the example's three characters run in gpsim to
// the marker, leaving the data port an output latched with the last
// character, register select high (a character), enable and read/write
// low.
TEST_F(WizardProject, LcdRunsThroughItsSetUp) {
  const Outcome o = Run("16C55", [](wiz::Teskwizard& w) {
    auto& lcd = NodePage<wiz::TLCDWizOpts>(w, "LCD options");
    lcd.UseLcdChkBox = lcd.IncludeExample = true;
    lcd.LCDEnableBox = Chosen("B0");
    lcd.RSPin = Chosen("B1");
    lcd.RWPin = Chosen("B2");
    lcd.LCDPortAddress = "0x07";
  });
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.registers.at(7), 0) << "port C all outputs";
  EXPECT_EQ(o.gpsimRam.at(7), 'i');
  EXPECT_EQ(o.registers.at(6) & 7, 0) << "B0..B2 outputs";
  EXPECT_EQ(o.gpsimRam.at(6) & 7, 2) << "enable and read/write low, register select high";
}

// A bootloader at the start or at the end of program memory: the project
// compiles, the application starts outside the loader's area and runs to
// the marker.
TEST_F(WizardProject, BootloaderAtStartAndAtEnd) {
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "at the end" : "at the start");
    const Outcome o = Run("12F509", [&](wiz::Teskwizard& w) {
      auto& page = NodePage<wiz::TBootLoaderWiz>(w, "BOOT LOADER");
      page.BootLdrCkBox1 = true;
      page.BootLdrRdBtn1 = !atEnd;
      page.BootLdrRdBtn2 = atEnd;
      page.BootLdrCkBox1Click();
      page.BootLdrCkRdGrp1Click();
    });
    ASSERT_EQ(o.error, "");
    ASSERT_FALSE(o.words.empty());
    EXPECT_EQ(o.words.count(0), atEnd ? 1u : 0u) << "the loader's area holds nothing of the application";
  }
}

}  // namespace

namespace {

// A converter or comparator set up on the Analog or Other page: after the
// set-up the register holds, in the bits `mask` the choices decide, the
// value the part's data sheet gives for them, in gpsim's dump (for the
// parts gpsim models) and in the own simulator's registers.
struct RegisterCase {
  const char* name;
  const char* part;
  std::function<void(wiz::WizardState&)> choose;
  const char* statements;  // the set-up lines the pages generate
  int address;
  uint8_t mask, value;
};

void Analog(wiz::WizardState& s, std::initializer_list<int> boxes, int port, int clock) {
  std::string error;
  update_analog_page(s, error);
  for (int box : boxes) s.analog.pinBoxes[size_t(box)].checked = true;
  if (port >= 0) s.analog.adc_pinsrb.index = port;
  s.analog.adcclock.index = clock;
}

void Comparator(wiz::WizardState& s, int mode, bool invert, bool noWakeUp) {
  update_other_page(s);
  s.other.ComparatorMode = mode;
  s.other.comp_invt.checked = invert;
  s.other.comp_wup.index = noWakeUp ? 1 : 0;
}

// ADCON0 of the PIC10F220: ANS1 7, ANS0 6 (1: GP1 or GP0 analog), CHS1:0
// 3-2, GO 1, ADON 0. ADCON0 of the PIC12F510, PIC16F506 and PIC16F526:
// ANS1:ANS0 7-6 (00 no pin analog, 01 AN2, 10 AN0 and AN2, 11 AN0 to
// AN2), ADCS1:ADCS0 5-4 (00 INTOSC/32, 01 /16, 10 /8, 11 /4), CHS1:0, GO,
// ADON. CMCON0 of the PIC10F204 and CM1CON0 of the PIC12F510: COUT 7,
// /COUTEN 6 (0: output on GP2), POL 5 (0: inverted), /CMPT0CS 4, CMPON 3,
// CNREF 2 (1: CIN- pin, 0: the 0.6 V reference), CPREF 1 (1: CIN+ pin, 0:
// CIN- pin), /CWU 0 (0: wake-up on change).
const RegisterCase kRegisterCases[] = {
    {"10F220 AN0 analog, converter on", "10F220", [](auto& s) { Analog(s, {0}, -1, 1); },
     "   setup_adc_ports(sAN0);\r\n   setup_adc(ADC_ON);\r\n", 0x07, 0xC3, 0x41},
    {"10F220 AN0 and AN1 analog, converter off", "10F220", [](auto& s) { Analog(s, {0, 1}, -1, 0); },
     "   setup_adc_ports(sAN0|sAN1);\r\n   setup_adc(ADC_OFF);\r\n", 0x07, 0xC3, 0xC0},
    {"12F510 AN0 and AN2, INTOSC/16", "12F510", [](auto& s) { Analog(s, {}, 2, 2); },
     "   setup_adc_ports(AN0_AN2);\r\n   setup_adc(ADC_CLOCK_DIV_16);\r\n", 0x08, 0xF3, 0x91},
    {"12F510 AN2, INTOSC/4", "12F510", [](auto& s) { Analog(s, {}, 1, 4); },
     "   setup_adc_ports(AN2);\r\n   setup_adc(ADC_CLOCK_INTERNAL);\r\n", 0x08, 0xF3, 0x71},
    {"16F506 AN0 to AN2, INTOSC/8", "16F506", [](auto& s) { Analog(s, {}, 3, 3); },
     "   setup_adc_ports(AN0_AN1_AN2);\r\n   setup_adc(ADC_CLOCK_DIV_8);\r\n", 0x09, 0xF3, 0xE1},
    {"16F526 AN2, INTOSC/32", "16F526", [](auto& s) { Analog(s, {}, 1, 1); },
     "   setup_adc_ports(AN2);\r\n   setup_adc(ADC_CLOCK_DIV_32);\r\n", 0x09, 0xF3, 0x41},
    {"10F204 reference against GP0", "10F204", [](auto& s) { Comparator(s, 3, false, false); },
     "   setup_comparator(VR_A0);\r\n", 0x07, 0x7F, 0x7A},
    {"10F204 GP0 against GP1, output on GP2, inverted, no wake-up", "10F204",
     [](auto& s) { Comparator(s, 5, true, true); },
     "   setup_comparator(A1_A0_OUT_ON_A2|COMP_DISABLE_WAKEUP|COMP_INVERT);\r\n", 0x07, 0x7F, 0x1F},
    {"12F510 reference against GP1", "12F510", [](auto& s) { Comparator(s, 4, false, false); },
     "   setup_comparator(VR_A1);\r\n", 0x07, 0x7F, 0x78},
};

TEST_F(WizardProject, ConverterAndComparatorRegisters) {
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.part, [&](wiz::Teskwizard& w) { c.choose(w.State()); });
    ASSERT_EQ(o.error, "");
    EXPECT_NE(o.source.find(c.statements), std::string::npos) << o.source;
    EXPECT_EQ(o.ownRam.at(size_t(c.address)) & c.mask, c.value) << "own simulator";
    if (!o.gpsimRam.empty()) {
      EXPECT_EQ(o.gpsimRam.at(size_t(c.address)) & c.mask, c.value) << "gpsim";
    }
  }
}

}  // namespace
