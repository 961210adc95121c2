// The peripheral pages of the 8-bit wizard on hand-made parts: page state
// to section text, the time texts and the PWM and timer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "scripted_dialogs.h"
#include "teskwiz_core.h"
#include "teskwiz_pages.h"
#include "twiz_period.h"

namespace {

using namespace wiz;
namespace pb = wiz::periph;

// A part with ports A to E, the family and the peripheral bytes given.
WizardState StateOfPart(uint8_t family, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  // Builds a state by hand, without a device database. Peripheral bytes that are not given keep
  // the chip's default, which the tests use as "peripheral absent".
  WizardState s;
  s.CurrentChip.SetName(family == kx::kFamilyPic18 ? "PIC18FX" : "PIC16FX");
  s.CurrentChip.SetKind('C');
  s.CurrentChip.SetU8(kx::chip::kFamily, family);
  for (auto [offset, value] : bytes) s.CurrentChip.SetU8(offset, value);
  PinTable& t = s.iopins.pintable;
  // The mask 0xFF adds eight pins for each of the five ports, 40 rows in total.
  for (char port : std::string("ABCDE")) t.AddPortPins(port, 0xFF);
  const std::vector<std::string> pins = t.PinNames();
  // The pin combos get the table's own order, so an index returned by pintable.Find can be
  // assigned straight to a combo.
  for (ComboControl* c : {&s.comm.np_rs232_x, &s.comm.np_rs232_r, &s.comm.np_rs232_eble, &s.comm.np_I2C_sda,
                          &s.comm.np_I2C_scl})
    c->items = pins;
  // A pin missing from the list would give an index one past the last item. The four pins selected
  // below exist because port C has all eight.
  auto select = [&pins](ComboControl& c, const char* pin) {
    c.index = int(std::find(pins.begin(), pins.end(), pin) - pins.begin());
  };
  select(s.comm.np_rs232_x, "C6");
  select(s.comm.np_rs232_r, "C7");
  select(s.comm.np_I2C_sda, "C4");
  select(s.comm.np_I2C_scl, "C3");
  // Most times expected below follow from this clock: 20 MHz divided by 4 is a 5 MHz instruction
  // clock, so one tick lasts .2 us.
  s.general.np_clock = 20000000;
  return s;
}

// The numbers are tenths of a microsecond. Below 1000 one decimal is shown, up to 9990 whole
// microseconds, then the unit changes. Digits are cut and not rounded: 9991 is .9991 ms and prints
// as ".9 ms".
TEST(PeriodTexts, FormatPeriodAndPeriodText) {
  const std::pair<int64_t, const char*> formats[] = {{2, ".2 us"},     {5, ".5 us"},       {123, "12.3 us"},
                                                     {999, "99.9 us"}, {9990, "999 us"},   {9991, ".9 ms"},
                                                     {20000, "2.0 ms"}, {9999990, "999 ms"}, {9999991, ".9 s"},
                                                     {10000000, "1.0 s"}, {0, ".0 us"}};
  for (auto [n, text] : formats) EXPECT_EQ(FormatPeriod(n), text) << n;
  // The period is 10,000,000 times the count divided by the frequency, in tenths: 10,000,000 /
  // 5,000,000 = 2, shown as ".2 us".
  EXPECT_EQ(PeriodText(5000000, 1), ".2 us");
  EXPECT_EQ(PeriodText(0, 1), "1.0 s") << "frequency 0 counts as 1";
  EXPECT_EQ(PeriodTenths(4, 1), 2500000);
  // 10,000,000 * 5 / 20,000,000 is 2.5. Together with the next line, where 3.5 becomes 4, this
  // fixes rounding to even; rounding halves up would give 3 here.
  EXPECT_EQ(PeriodTenths(20000000, 5), 2) << "2.5 tenths round to the even 2";
  EXPECT_EQ(PeriodTenths(20000000, 7), 4) << "3.5 tenths round to the even 4";
  // About .1 tenth rounds to 0, so very high frequencies show a zero period.
  EXPECT_EQ(PeriodText(99999999, 1), ".0 us");
}

// The generator works on lines that update_communications_page stores, so each change of the
// controls is followed by an update before the text is compared.
TEST(CommunicationsPage, Rs232I2cAndPsp) {
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kParPort, 1}, {pb::kI2cSlave, 1}});
  EXPECT_EQ(GenerateCommSection(s, 1), "") << "no stream selected before the page is shown";
  update_communications_page(s);
  EXPECT_EQ(GenerateCommSection(s, 1), "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=8)\r\n");
  // The update also notes the use of the pin in the pin table, in addition to building the
  // statement.
  EXPECT_NE(s.iopins.pintable.Rows()[size_t(s.iopins.pintable.Find("C6"))].identifiers.find("(RS232_XMIT1)"),
            std::string::npos);
  s.comm.np_rs232_stream = "PC";
  s.comm.np_rs232_eblel.checked = s.comm.np_rs232_errors.checked = s.comm.np_rs232_wdt.checked = true;
  // Works because the combo was filled from the pin table in the same order.
  s.comm.np_rs232_eble.index = s.iopins.pintable.Find("B0");
  s.comm.NP_rs232_p.index = 1;
  s.comm.np_rs232_b = "19200";
  update_communications_page(s);
  // Optional parts are appended in a fixed order after bits, whatever order the controls were set
  // in.
  EXPECT_EQ(GenerateCommSection(s, 1),
            "#use rs232(baud=19200,parity=E,xmit=PIN_C6,rcv=PIN_C7,bits=8,stream=PC,enable=PIN_B0,restart_wdt,errors)"
            "\r\n");
  // A second stream keeps the first one's line; an empty parity gives N.
  s.comm.np_rs232x.index = 1;
  // The controls are shared by the streams, so the first stream's values have to be cleared or
  // they would carry over into the second one's line.
  s.comm.np_rs232_stream.clear();
  s.comm.np_rs232_eblel.checked = s.comm.np_rs232_errors.checked = s.comm.np_rs232_wdt.checked = false;
  // Index -1 means nothing is selected, which is how the parity becomes empty.
  s.comm.NP_rs232_p.index = -1;
  s.comm.np_rs232_b.clear();
  update_communications_page(s);
  EXPECT_NE(GenerateCommSection(s, 1).find("stream=PC"), std::string::npos);
  EXPECT_NE(GenerateCommSection(s, 1).find("#use rs232(baud=,parity=N,xmit"), std::string::npos);
  // I2C slave with its address; PSP only on a part with a parallel port.
  s.comm.NP_RS232.checked = false;
  // The lines of both streams are stored here; emptying them leaves the I2C statement alone in the
  // section.
  s.comm.Rs232Lines = {};
  s.comm.NP_I2C.checked = true;
  s.comm.np_i2c_mode.index = 1;
  s.comm.np_i2c_frchw.checked = true;
  // The address is typed as bare hex digits; the generator puts the 0x in front.
  s.comm.np_i2c_add = "A0";
  update_communications_page(s);
  EXPECT_TRUE(s.comm.i2cAddressEnabled);
  EXPECT_EQ(GenerateCommSection(s, 1), "#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,force_hw,address=0xA0)\r\n");
  // A part with a parallel port gets a statement even while the box is clear, so the port is
  // switched off explicitly.
  EXPECT_EQ(GenerateCommSection(s, 3), "   setup_psp(PSP_DISABLED);\r\n");
  s.comm.NP_PSP.checked = true;
  EXPECT_EQ(GenerateCommSection(s, 3), "   setup_psp(PSP_ENABLED);\r\n");
  // The tick alone must not produce a PSP statement; the part needs the port. The missing I2C byte
  // likewise disables the I2C box.
  WizardState noPsp = StateOfPart(kx::kFamily14Bit, {});
  noPsp.comm.NP_PSP.checked = true;
  update_communications_page(noPsp);
  EXPECT_EQ(GenerateCommSection(noPsp, 3), "");
  EXPECT_FALSE(noPsp.comm.NP_I2C.enabled);
  // The page left enabled by an earlier part and never shown since.
  noPsp.comm.NP_PSP = {false, true, ""};
  EXPECT_EQ(GenerateCommSection(noPsp, 3), "");
  // A part without the default pins (no pins at all here) still gives its line.
  WizardState bare;
  // The pin combos have no items here, so their texts are empty and the options end right after
  // the equals sign instead of the index being used on an empty list.
  update_communications_page(bare);
  EXPECT_EQ(GenerateCommSection(bare, 1), "#use rs232(baud=9600,parity=N,xmit=,rcv=,bits=8)\r\n");
}

// Covers which parts offer a second SPI port, how the choices become constants, and the two ways
// an LCD can be configured.
TEST(SpiLcdPage, StatementsAndSecondPort) {
  // Pin code 9 brings a second SPI port, while code 8, tested further down, does not.
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kHasSpi, 1}, {pb::kSspPins, 9}, {pb::kDirectLcd, 1}});
  update_spilcd_page(s);
  EXPECT_TRUE(s.spilcd.Spi2Available);
  // Peripherals the part has but the user left off are disabled explicitly. The LCD_DISABLED line
  // comes without a line end, unlike the LCD line of an enabled display below.
  EXPECT_EQ(GenerateSpiLcdSection(s, 3),
            "   setup_spi(SPI_SS_DISABLED);\r\n   setup_spi2(SPI_SS_DISABLED);\r\n   setup_lcd(LCD_DISABLED);");
  s.spilcd.spi1.NP_SPI.checked = true;
  // Data choice 2 becomes SPI_H_TO_L|SPI_XMIT_L_TO_H and clock choice 3 becomes SPI_CLK_T2; master
  // is the default mode.
  s.spilcd.spi1.SPI_DATA.index = 2;
  s.spilcd.spi1.SPI_CLOCK.index = 3;
  s.spilcd.spi1.spi_se.checked = true;
  s.spilcd.NP_LCD.checked = true;
  // Ticked segment boxes are joined with a bar, here SEG5_8|ALL_LCD_PINS.
  s.spilcd.lcd_seg[1].checked = s.spilcd.lcd_seg[8].checked = true;
  s.comm.NP_I2C.checked = true;  // I2C in use: no SPI#2 fallback
  update_spilcd_page(s);
  EXPECT_EQ(GenerateSpiLcdSection(s, 3),
            "   setup_spi(SPI_MASTER|SPI_H_TO_L|SPI_XMIT_L_TO_H|SPI_CLK_T2|SPI_SAMPLE_AT_END);\r\n"
            "   setup_lcd(LCD_STATIC,SEG5_8|ALL_LCD_PINS);\r\n");
  s.spilcd.spi1.SPI_MS.index = 1;  // slave keeps a sample-at-end box left checked
  // The click handler has to be called by hand, since setting the index does not run it. A slave
  // has no edge or clock choice, so the statement carries SPI_SS_DISABLED in their place.
  SPI_MSClick(s.spilcd.spi1);
  EXPECT_FALSE(s.spilcd.spi1.SPI_DATA.enabled);
  EXPECT_NE(GenerateSpiLcdSection(s, 3).find("   setup_spi(SPI_SLAVE|SPI_SS_DISABLED|SPI_SAMPLE_AT_END);"),
            std::string::npos);
  WizardState eight = StateOfPart(kx::kFamily14Bit, {{pb::kHasSpi, 1}, {pb::kSspPins, 8}});
  update_spilcd_page(eight);
  EXPECT_FALSE(eight.spilcd.Spi2Available) << "four commas";
  // Codes 12 and 255 must neither offer a second port nor disturb the first one, which still gets
  // its disabling line.
  for (uint8_t code : {uint8_t(12), uint8_t(255)}) {
    WizardState odd = StateOfPart(kx::kFamily14Bit, {{pb::kHasSpi, 1}, {pb::kSspPins, code}, {pb::kDirectLcd, 7}});
    update_spilcd_page(odd);
    EXPECT_FALSE(odd.spilcd.Spi2Available);
    EXPECT_EQ(GenerateSpiLcdSection(odd, 3), "   setup_spi(SPI_SS_DISABLED);\r\n") << "no LCD entry for 7";
  }
  // LCD kind 3 uses one combo for its mode instead of the segment boxes, hence one combo visible,
  // the boxes disabled and a single constant in the statement.
  WizardState lcd2 = StateOfPart(kx::kFamily14Bit, {{pb::kDirectLcd, 3}});
  lcd2.spilcd.NP_LCD.checked = true;
  lcd2.spilcd.lcd_type2.index = 7;
  update_spilcd_page(lcd2);
  EXPECT_TRUE(lcd2.spilcd.lcd_type2.visible);
  EXPECT_FALSE(lcd2.spilcd.lcd_seg[0].enabled);
  EXPECT_EQ(GenerateSpiLcdSection(lcd2, 3), "   setup_lcd(LCD_HALF_BIAS);\r\n");
}

// Follows Timers 0 to 4 and the watchdog from their choices to the displayed times and the
// statements, first on a 14-bit part and then on a PIC18.
TEST(TimersPage, TimesStatementsAndHint) {
  testsupport::ScriptedDialogs dialogs;
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kTimer1, 1}, {pb::kTimer2, 1}, {pb::kWdtControl, 2}});
  update_timers_page(s);
  EXPECT_EQ(s.timers.t0resbox.items[0], ".2 us");
  // Timer 0 has 8 bits here: 256 ticks of .2 us make 51.2 us.
  EXPECT_EQ(s.timers.overflow0, "51.2 us");
  // The watchdog times double from 18 ms: item 7 is 18 * 128 = 2304 ms, and item 1, chosen later,
  // is 36 ms.
  EXPECT_EQ(s.timers.wdtsbox.items[7], "2304 ms");
  // The samples fit a factor of 2 to the power index - 4: item 0 is 1/16, item 11 is 128, and
  // index 5 gives WDT_TIMES_2 below.
  EXPECT_EQ(s.timers.wdtconBox.items[0], "Div by 16");
  EXPECT_EQ(s.timers.wdtconBox.items[11], "Times 128");
  EXPECT_TRUE(s.timers.wdtconBox.visible);
  s.timers.t2enabled.checked = true;
  s.timers.t2resolution.index = 1;
  // The period register counts from 0, so 249 means 250 steps. At prescale 4 a step is .8 us,
  // which gives 200 us, and the postscale of 10 gives 2.0 ms.
  s.timers.t2p = 249;
  s.timers.t2i = 10;
  update_timers_page(s);
  EXPECT_EQ(s.timers.t2ptime, "200 us");
  EXPECT_EQ(s.timers.t2itime, "2.0 ms");
  EXPECT_EQ(s.timers.t2resolution.items[1], ".8 us") << "Timer 2 ticks on the instruction clock";
  s.timers.t1mode.index = 2;
  s.timers.frequency1 = 32768;
  update_timers_page(s);
  EXPECT_EQ(s.timers.t2resolution.items[0], ".2 us") << "not the external Timer 1 input";
  // 65536 counts of the external 32768 Hz input take 2 seconds.
  EXPECT_EQ(s.timers.t1int[0], "2.0 s");
  // The watchdog on 36 ms with a Timer 0 prescale: the hint once, prescale 1.
  s.timers.nowdt.checked = false;
  // On these parts the watchdog and Timer 0 share one prescaler. A watchdog time of 36 ms needs
  // it, so Timer 0 cannot keep the prescale chosen on the next line.
  s.timers.wdtsbox.index = 1;
  s.timers.t0resbox.index = 3;
  s.timers.wdtconBox.index = 5;
  update_timers_page(s);
  // The first update has set the Timer 0 choice to index 0, so the second finds no conflict and
  // must not show the hint again.
  update_timers_page(s);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("Hint: Timer0 prescale is set to 1"), std::string::npos);
  EXPECT_EQ(s.timers.t0resbox.index, 0);
  EXPECT_EQ(GenerateTimersSection(s, 3),
            "   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);setup_wdt(WDT_36MS|WDT_TIMES_2);\r\n"
            "   setup_timer_1(T1_EXTERNAL|T1_DIV_BY_1);\r\n   setup_timer_2(T2_DIV_BY_4,249,10);\r\n");
  WizardState pic18 = StateOfPart(kx::kFamilyPic18, {{pb::kTimer3, 1}, {pb::kTimer4, 1}});
  pic18.timers.t0resbox.index = 0;
  update_timers_page(pic18);
  EXPECT_TRUE(pic18.timers.np_rtcc8bit.enabled);
  // 65536 ticks of .2 us are 13107.2 us, cut to 13.1 ms.
  EXPECT_EQ(pic18.timers.overflow0, "13.1 ms") << "16-bit Timer 0";
  // A PIC18 has the watchdog in a statement of its own, and a Timer 0 prescale of 1 is left out.
  EXPECT_EQ(GenerateTimersSection(pic18, 3), "   setup_wdt(WDT_OFF);\r\n   setup_timer_0(RTCC_INTERNAL);\r\n");
  pic18.timers.t0resbox.index = 8;
  // The 8-bit choice appears as an added flag; the prescale constant stays the same.
  pic18.timers.np_rtcc8bit.checked = true;
  EXPECT_EQ(GenerateTimersSection(pic18, 3),
            "   setup_wdt(WDT_OFF);\r\n   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_256|RTCC_8_bit);\r\n");
  pic18.keshtimers.t3_mode.index = 3;
  pic18.keshtimers.t3_res.index = 2;
  pic18.keshtimers.t4enabled.checked = true;
  pic18.keshtimers.t4resolution.index = 2;
  // 99 stands for 100 steps. At prescale 16 a step is 3.2 us, so the period is 320 us.
  pic18.keshtimers.t4p = 99;
  pic18.keshtimers.t4i = 3;
  update_keshtimers_page(pic18);
  EXPECT_TRUE(pic18.keshtimers.frequency3Enabled);
  EXPECT_EQ(pic18.keshtimers.t4ptime, "320 us");
  EXPECT_EQ(GenerateKeshTimersSection(pic18, 3),
            "   setup_timer_3(T3_EXTERNAL_SYNC|T3_DIV_BY_4);\r\n   setup_timer_4(T4_DIV_BY_16,99,3);\r\n");
  EXPECT_EQ(GenerateKeshTimersSection(s, 3), "") << "PIC18 only";
}

TEST(TimersPage, OverflowOverAClockSweepNeverOverflows) {
  // 21474836 and 21474840 lie on either side of the point where the clock times 100 passes the
  // 32-bit limit of 2147483647. Clock 0 tests the division.
  for (long long clock : {0LL, 1000LL, 4000000LL, 21474836LL, 21474840LL, 40000000LL, 99999999LL}) {
    WizardState s = StateOfPart(kx::kFamily14Bit, {});
    s.general.np_clock = clock;
    for (int r = 0; r <= 8; ++r) {
      s.timers.t0resbox.index = r;
      update_timers_page(s);
      // p is the overflow rate in hundredths of a hertz, so 1,000,000,000 / p is the time in
      // tenths of a microsecond. For 4 MHz and r = 0, p is 390625 and the time 2560, shown as "256
      // us". The minimum of 1 keeps clock 0 from dividing by zero.
      int64_t p = std::max<int64_t>(int64_t(clock / 4) * 100 / 256 / (int64_t(1) << r), 1);
      EXPECT_EQ(s.timers.overflow0, FormatPeriod(1000000000 / p)) << clock << " " << r;
    }
  }
}

// The pin has to be in the table, because the index found is used without a check.
std::string PinIds(const WizardState& s, const char* pin) {
  return s.iopins.pintable.Rows()[size_t(s.iopins.pintable.Find(pin))].identifiers;
}

// Sample lines in the form of a device header. The "Constants used" headings switch between clock
// and port choices, and the "using |" headings start the values combined with them. Some entries
// are irregular on purpose: without a description, with a divisor that is no number, or marked
// "//!".
const std::vector<std::string> kAdcLines = {
    "// Constants used for SETUP_ADC() are:",
    "#define ADC_OFF               0              // ADC Off",
    "#define ADC_CLOCK_DIV_2       0x10000",
    "#define ADC_CLOCK_DIV_32      0x80           // Divide by 32",
    "#define ADC_CLOCK_DIV_X8      0x40           // broken",
    "#define ADC_CLOCK_INTERNAL    0xC0           // Internal 2-6us",
    "// Acquisition time, using | with the clock:",
    "#define ADC_TAD_MUL_2         0x08           // 2 Tad",
    "// Constants used in SETUP_ADC_PORTS() are:",
    "#define NO_ANALOGS            0x07           // None",
    "#define ALL_ANALOG            0x00           // A0 A1 A2 A3 A5 E0 E1 E2",
    "#define AN0_VREF_A3           0x05           // A0 VRefh=A3",
    "#define ANALOG_HIDDEN         0x09           //! not offered",
    "#define PLAIN                 0x0A",
    "// Range, using | with the ports:",
    "#define VSS_VDD               0x0000         // Range 0-Vdd",
    "#define VREF_NODESC           0x1000",
    "#define VREF_VREF             0x3000         // Range Vref-Vref"};

// Loading sorts the lines into lists, updating adds times to the texts, and generating turns the
// selected indexes back into constant names.
TEST(AnalogPage, ChoicesTimesAndStatements) {
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kAdcChannels, 8}});
  LoadAnalogChoices(s.analog, kAdcLines);
  // A reference, so it also shows what later calls change.
  const AnalogPage& a = s.analog;
  EXPECT_EQ(a.AdcClockNames.size(), 5u);
  EXPECT_EQ(a.adcclock.index, 4) << "the INTERNAL clock";
  EXPECT_EQ(a.adcclock.items[1], "ADC_CLOCK_DIV_2") << "no description: the name";
  EXPECT_EQ(a.adctad.items, (std::vector<std::string>{"2 Tad"}));
  // Unlike a clock, a port setting without a description is dropped, as PLAIN shows; the entry
  // marked "//!" is left out too.
  EXPECT_EQ(a.portConstants, (std::vector<std::string>{"NO_ANALOGS", "ALL_ANALOG", "AN0_VREF_A3"}));
  // VREF_NODESC must be missing from both lists. Were it dropped from the texts alone, choosing
  // the second range would generate the wrong constant.
  EXPECT_EQ(a.AdcRangeNames, (std::vector<std::string>{"VSS_VDD", "VREF_VREF"})) << "kept parallel to the combo";
  EXPECT_EQ(a.adcrange.items, (std::vector<std::string>{"Range 0-Vdd", "Range Vref-Vref"}));
  std::string error;
  update_analog_page(s, error);
  // The time is the divisor in the constant's name times the .2 us tick: 32 * .2 = 6.4, and 2 * .2
  // = .4 on the next line.
  EXPECT_EQ(s.analog.adcclock.items[2], "Clock 6.4 us");
  EXPECT_EQ(s.analog.adcclock.items[1], "Clock .4 us");
  EXPECT_EQ(s.analog.adctad.items[0], "Acquisition time .4 us");
  EXPECT_NE(error.find("ADC_CLOCK_DIV_X8"), std::string::npos) << "named, the page works on";
  EXPECT_EQ(s.analog.adcclock.items[3], " broken") << "the text right after the slashes";
  EXPECT_EQ(s.analog.adcclock.index, 0) << "the remembered choice 0";
  // NO_ANALOGS resets the clock to the first item.
  s.analog.adcclock.index = 2;
  EXPECT_EQ(GenerateAnalogSection(s, 3),
            "   setup_adc_ports(NO_ANALOGS|VSS_VDD);\r\n   setup_adc(ADC_OFF|ADC_TAD_MUL_2);\r\n");
  s.analog.adc_pinsrb.index = 2;
  // Set again because the call above, made with no analog pins, moved the clock back to the first
  // item.
  s.analog.adcclock.index = 2;
  s.analog.adcrange.index = 1;
  EXPECT_EQ(GenerateAnalogSection(s, 3),
            "   setup_adc_ports(AN0_VREF_A3|VREF_VREF);\r\n   setup_adc(ADC_CLOCK_DIV_32|ADC_TAD_MUL_2);\r\n");
  // Generating also records the clock in use, the value an update restores the combo from.
  EXPECT_EQ(s.analog.AdcClockChoice, 2);
  WizardState none = StateOfPart(kx::kFamily14Bit, {});
  LoadAnalogChoices(none.analog, kAdcLines);
  EXPECT_EQ(GenerateAnalogSection(none, 3), "") << "no ADC channels";
}

// Cut and shuffled analog lines: no crash, and every name list stays
// parallel to its combo.
TEST(AnalogPage, DamagedLinesKeepTheListsParallel) {
  // A fixed seed keeps the random numbers the same from run to run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines = kAdcLines;
    // About one line in three is cut to a random length, from nothing up to its full size.
    for (std::string& line : lines)
      if (random() % 3 == 0) line.resize(random() % (line.size() + 1));
    // The first line keeps its place, so the shuffle moves only the lines after the opening
    // heading.
    std::shuffle(lines.begin() + 1, lines.end(), random);
    WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kAdcChannels, 8}});
    LoadAnalogChoices(s.analog, lines);
    std::string error;
    update_analog_page(s, error);
    // The text is of no interest here; the call only has to survive whatever lists the damaged
    // lines left.
    GenerateAnalogSection(s, 3);
    const AnalogPage& a = s.analog;
    // A combo index is used to look up the name, so a shorter name list would be read beyond its
    // end.
    ASSERT_EQ(a.AdcClockNames.size(), a.adcclock.items.size());
    ASSERT_EQ(a.AdcTadNames.size(), a.adctad.items.size());
    ASSERT_EQ(a.AdcRangeNames.size(), a.adcrange.items.size());
    ASSERT_EQ(a.portConstants.size(), a.adc_pinsrb.items.size());
  }
}

// Port lines whose description starts with a bar describe single pins. They become check boxes
// that can be combined, in place of the list of fixed settings.
TEST(AnalogPage, CheckBoxFormAndPinMarks) {
  std::vector<std::string> lines = {"// Constants used in SETUP_ADC_PORTS() are:"};
  // 18 entries are two more than the 16 boxes; n % 6 keeps the pin names within A0 to A5.
  for (int n = 0; n < 18; ++n)
    lines.push_back("#define sAN" + std::to_string(n) + " 0x" + std::to_string(n) + " //|A" + std::to_string(n % 6));
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kAdcChannels, 12}});
  LoadAnalogChoices(s.analog, lines);
  EXPECT_EQ(s.analog.AdcPinCheckCount, 16) << "entries past 16 are ignored";
  EXPECT_EQ(s.analog.pinBoxes[3].caption, "A3");
  std::string error;
  update_analog_page(s, error);
  EXPECT_TRUE(s.analog.adc_pinscbVisible);
  EXPECT_FALSE(s.analog.adc_pinsrb.visible);
  // With no box ticked the ports are still set, to NO_ANALOGS. There is no setup_adc line, as
  // these lines contain no clock choices.
  EXPECT_EQ(GenerateAnalogSection(s, 3), "   setup_adc_ports(NO_ANALOGS);\r\n");
  s.analog.pinBoxes[1].checked = s.analog.pinBoxes[4].checked = true;
  EXPECT_EQ(GenerateAnalogSection(s, 3), "   setup_adc_ports(sAN1|sAN4);\r\n");
  PinTable& t = s.iopins.pintable;
  // The caption doubles as the list of pins to mark, here A4 alone.
  t.MarkAnalogPinList(s.analog.pinBoxes[4].caption);
  EXPECT_EQ(PinIds(s, "A4"), "PIN_A4,(ADC)");
}

// The CCP units share one set of controls. Update_ccpx_click switches the unit and restores its
// saved settings, and update_other_page then stores the unit's lines and adjusts the timer it
// uses.
TEST(OtherPage, PwmCaptureCompareAndUnits) {
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kCcpUnits, 2}, {pb::kTimer2, 1}, {pb::kEccp, 1}});
  s.other.ccpx.items = {"CCP1", "CCP2"};
  EXPECT_EQ(GenerateOtherSection(s, 3), "") << "a unit never chosen generates nothing";
  Update_ccpx_click(s, 0);
  // The mode indexes are 0 for off, 1 for capture, 2 for compare and 3 for PWM.
  s.other.ccp1mode.index = 3;
  s.other.PWMFrequency = 10000;
  s.other.PWMDuty = 50;
  update_other_page(s);
  // 10 kHz from 20 MHz needs 500 steps at prescale 1, more than the 256 the register allows.
  // Prescale 4 needs 125, so the register holds 124. The PWM unit sets and enables Timer 2 itself.
  EXPECT_EQ(s.timers.t2resolution.index, 1) << "prescale 4";
  EXPECT_EQ(s.timers.t2p, 124);
  EXPECT_TRUE(s.timers.t2enabled.checked);
  EXPECT_EQ(s.other.ccp1l7, "Actual frequecny is       10000.0000 Hz");
  // The top is clock / 4. The bottom is prescale 16 with a full register: 20,000,000 / (4 * 16 *
  // 256) = 1220.70 Hz.
  EXPECT_EQ(s.other.ccpFrange, "Freq Range 5000000.00 Hz   to  1220.70 Hz");
  // Duty counts in quarter steps: a full period is 4 * 125 = 500, so 50 percent is 250. The bridge
  // and shutdown constants appear for the first unit only.
  EXPECT_EQ(GenerateOtherSection(s, 3),
            "   setup_ccp1(CCP_PWM_FULL_BRIDGE|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);\r\n   set_pwm1_duty(250);\r\n");
  // CCP2 in PWM gets the plain tail; CCP1's settings come back on return.
  Update_ccpx_click(s, 1);
  // The second unit has no saved settings yet, so it starts as off and does not inherit PWM from
  // the first.
  EXPECT_EQ(s.other.ccp1mode.index, 0);
  s.other.ccp1mode.index = 3;
  // Both units run from Timer 2, so the same frequency leaves the timer values of the first unit
  // unchanged.
  s.other.PWMFrequency = 10000;
  s.other.PWMDuty = 100;
  update_other_page(s);
  EXPECT_NE(GenerateOtherSection(s, 3).find("   setup_ccp2(CCP_PWM);\r\n"), std::string::npos);
  EXPECT_NE(GenerateOtherSection(s, 3).find("   set_pwm2_duty(500);\r\n"), std::string::npos);
  Update_ccpx_click(s, 0);
  EXPECT_EQ(s.other.ccp1mode.index, 3);
  EXPECT_EQ(s.other.PWMDuty, 50);
  // Out of PWM: the duty line goes; capture and compare texts; Off frees the pin.
  s.other.ccp1mode.index = 1;
  // Input choice 1 captures after 4 edges. Edge choice 0 is falling and 1, set further down, is
  // rising.
  s.other.ccp1input.index = 1;
  update_other_page(s);
  EXPECT_EQ(s.other.ccp1l1, "After 4 Falling edges on C2,  the timer 1") << "CCP1's edge was saved as 0";
  EXPECT_EQ(s.other.PwmDutyLines[0], "");
  EXPECT_EQ(s.other.CcpSetupLines[0], "   setup_ccp1(CCP_CAPTURE_FE|CCP_CAPTURE_DIV_4);\r\n");
  s.other.ccp1edge.index = 1;
  update_other_page(s);
  EXPECT_EQ(s.other.CcpSetupLines[0], "   setup_ccp1(CCP_CAPTURE_RE|CCP_CAPTURE_DIV_4);\r\n");
  // Capture works with Timer 1, which the page leaves on its internal clock.
  EXPECT_EQ(s.timers.t1mode.Text(), "Internal");
  s.other.ccp1mode.index = 2;
  s.other.ccp1match.index = 3;
  update_other_page(s);
  EXPECT_EQ(s.other.CcpSetupLines[0], "   setup_ccp1(CCP_COMPARE_RESET_TIMER);\r\n");
  // The use of the CCP pin is kept as a separate label per unit.
  EXPECT_EQ(s.other.CcpPinUses[0], "COMPARE1");
  s.other.ccp1mode.index = 0;
  update_other_page(s);
  EXPECT_EQ(s.other.CcpSetupLines[0], "   setup_ccp1(CCP_OFF);\r\n");
  EXPECT_EQ(s.other.CcpPinUses[0], "");
}

// Checks the results against the formula instead of repeating the algorithm, for clocks from 1 kHz
// to 40 MHz and frequencies both below and above what the timer can reach.
TEST(OtherPage, PwmArithmeticOverAClockSweep) {
  for (long long clock : {1000LL, 32768LL, 1000000LL, 4000000LL, 20000000LL, 40000000LL}) {
    for (long long wanted : {1LL, 50LL, 1000LL, 10000LL, 100000LL, 5000000LL, 20000000LL}) {
      const PwmTimer t = ChoosePwmTimer(clock, wanted, 7);
      // The request is limited to a quarter of the clock, the rate at prescale 1 with a single
      // step.
      const double f = std::min<double>(double(wanted), std::nearbyint(clock / 4.0));
      EXPECT_EQ(t.actual, double(clock) / (4.0 * t.prescale * (t.pr2 + 1))) << clock << " " << wanted;
      ASSERT_TRUE(t.pr2 >= 0 && t.pr2 <= 255);
      // PR2 + 1 is the period count nearest to c / (4 p F), within the register.
      const long long step = 4LL * t.prescale;
      const double exact = double(clock) / (double(step) * f);
      // Outside 1 to 256 steps the register cannot hold the exact count, so closeness is asked for
      // only within it. For 20 MHz and 10 kHz at prescale 4 the count is exactly 125.
      if (exact >= 1 && exact <= 256) {
        EXPECT_LE(std::abs(double(t.pr2 + 1) - exact), 0.5) << clock << " " << wanted;
      }
      // Frequencies up to round(c / 4096) take prescale 16.
      if (f <= std::nearbyint(clock / 4096.0)) {
        EXPECT_EQ(t.prescale, 16) << clock << " " << wanted;
      }
    }
  }
  // The third argument is the current register value, handed back unchanged.
  EXPECT_EQ(ChoosePwmTimer(20000000, 0, 7).pr2, 7) << "no frequency wanted: PR2 stays";
  // The request is cut to 5 MHz, which leaves one step and so a register value of 0.
  const PwmTimer top = ChoosePwmTimer(20000000, 99999999, 7);
  EXPECT_EQ(top.prescale, 1);
  EXPECT_EQ(top.pr2, 0);
}

// The duty range depends on the timer period alone. 40 kHz at prescale 1 has the same 125 steps as
// 10 kHz at prescale 4 and gives the same duty of 250.
TEST(OtherPage, DutyResolutionWithoutThePrescale) {
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kCcpUnits, 1}, {pb::kTimer2, 1}});
  s.other.ccpx.items = {"CCP1"};
  s.other.ccpx.index = 0;
  s.other.ccp1mode.index = 3;
  s.other.PWMFrequency = 40000;
  s.other.PWMDuty = 50;
  update_other_page(s);
  ASSERT_EQ(s.timers.t2p, 124);
  ASSERT_EQ(s.timers.t2resolution.index, 0);
  EXPECT_EQ(s.other.PwmDutyLines[0], "   set_pwm1_duty(250);\r\n");
  s.other.PWMFrequency = 4000;
  s.other.PWMDuty = 100;
  update_other_page(s);
  EXPECT_EQ(s.timers.t2resolution.index, 2);
  // 4 kHz takes prescale 16 and 78.125 steps, rounded to 78. Full duty is then 4 * 78 = 312, below
  // the limit of 1023 for a 10-bit duty value.
  EXPECT_EQ(s.other.PwmDutyLines[0], "   set_pwm1_duty(" + std::to_string(std::min(4 * (s.timers.t2p + 1), 1023)) + ");\r\n");
}

// The type byte selects the set of comparator modes and which extra controls count; the voltage
// reference has a type byte of its own.
TEST(OtherPage, ComparatorsAndReference) {
  WizardState s = StateOfPart(kx::kFamily14Bit, {{pb::kComparator, 1}, {pb::kVoltageRef, 1}});
  update_other_page(s);
  // The first type has modes 0 to 9, and stepping past either end wraps to the other.
  s.other.ComparatorMode = 9;
  np_spinUpClick(s);
  EXPECT_EQ(s.other.ComparatorMode, 0);
  np_spinDownClick(s);
  EXPECT_EQ(s.other.ComparatorMode, 9);
  s.other.ComparatorMode = 6;
  // Assigning the mode does not redraw the pin labels; this call does, where the spin handlers are
  // not used.
  ShowComparatorMode(s.other);
  EXPECT_EQ(s.other.c1z, "C1OUT&A3");
  // Index 9 is low step 8 and index 19, below, is high step 2. That fits 16 low steps starting at
  // index 1, followed by the high ones.
  s.other.vref.index = 9;
  EXPECT_EQ(GenerateOtherSection(s, 3),
            "   setup_comparator(A0_A2_A1_A2_OUT_ON_A3_A4);\r\n   setup_vref(VREF_LOW|8);\r\n");
  s.other.vref.index = 19;
  EXPECT_NE(GenerateOtherSection(s, 3).find("setup_vref(VREF_HIGH|2);"), std::string::npos);

  WizardState t11 = StateOfPart(kx::kFamily14Bit, {{pb::kComparator, 11}});
  update_other_page(t11);
  EXPECT_TRUE(t11.other.comp_tgs.enabled);
  // On this type the options are appended as flags after the mode: wake-up, inversion,
  // synchronisation and gate, in that order.
  t11.other.comp_wup.index = 1;
  t11.other.comp_invt.checked = t11.other.comp_tsc.checked = true;
  t11.other.comp_tgs.index = 0;
  t11.other.ComparatorMode = 2;
  EXPECT_EQ(GenerateOtherSection(t11, 3),
            "   setup_comparator(A1_A0|COMP_DISABLE_WAKEUP|COMP_INVERT|COMP_T1_SYNC|COMP_T1_GATE);\r\n");

  WizardState t13 = StateOfPart(kx::kFamily14Bit, {{pb::kComparator, 13}});
  update_other_page(t13);
  t13.other.ComparatorMode = 6;
  ShowComparatorMode(t13.other);
  EXPECT_EQ(t13.other.c2z, "C2OUT&A5") << "the sixth field has no comma after it";

  // Type 14: the unsupported line and no reference; a type above has no entry.
  WizardState t14 = StateOfPart(kx::kFamily14Bit, {{pb::kComparator, 14}, {pb::kVoltageRef, 2}});
  update_other_page(t14);
  EXPECT_FALSE(t14.other.compboxEnabled);
  EXPECT_EQ(GenerateOtherSection(t14, 3),
            "   setup_comparator(NC_NC_NC_NC);// This device COMP currently not supported by the VIDArovuz");
  WizardState t15 = StateOfPart(kx::kFamily14Bit, {{pb::kComparator, 21}});
  update_other_page(t15);
  // The match has to start at offset 3, right after the indent, so the section begins with the
  // fallback line.
  EXPECT_EQ(GenerateOtherSection(t15, 3).find("setup_comparator(NC_NC_NC_NC);// This"), 0u + 3);

  WizardState ref4 = StateOfPart(kx::kFamily14Bit, {{pb::kVoltageRef, 4}});
  update_other_page(ref4);
  // The reference pins are separate flags added after the level.
  ref4.other.vref.index = 20;
  ref4.other.vrefra2.checked = ref4.other.Vrefra3.checked = true;
  EXPECT_EQ(GenerateOtherSection(ref4, 3), "   setup_vref(VREF_ENABLE_HIGH|VREF_A2|VREF_A3);\r\n");
}

// Voltage detection has two kinds, each with controls of its own. The oscillator format byte
// decides which of the oscillator controls are read.
TEST(VoltageAndOscillator, DetectLinesAndOscillatorFormats) {
  WizardState hlvd = StateOfPart(kx::kFamilyPic18, {{pb::kVoltageDetect, 2}});
  update_hldv_page(hlvd);
  EXPECT_EQ(GenerateVoltageDetectSection(hlvd, 3), "   setup_low_volt_detect(FALSE);\r\n");
  // The level list becomes usable only after an update with the box ticked. The enabled statement
  // ends without a line end, while the FALSE line has one.
  hlvd.voltage.hlvd_enable.checked = true;
  update_hldv_page(hlvd);
  EXPECT_TRUE(hlvd.voltage.hlvd_volt.enabled);
  EXPECT_EQ(GenerateVoltageDetectSection(hlvd, 3), "   setup_low_volt_detect(LVD_LVDIN|LVD_TRIGGER_ABOVE);");
  WizardState lvd = StateOfPart(kx::kFamilyPic18, {{pb::kVoltageDetect, 1}});
  lvd.voltage.lvd_enable.checked = true;
  // Index 14 is checked against its constant and index 13 against its text, so a shift in either
  // list would show.
  lvd.voltage.lvd_volt.index = 14;
  update_hldv_page(lvd);
  EXPECT_EQ(GenerateVoltageDetectSection(lvd, 3), "   setup_low_volt_detect(LVD_19);");
  EXPECT_EQ(lvd.voltage.lvd_volt.items[13], "2.2V  -  2.33V ");

  // One row per format byte: the control settings, then the statement expected. Formats 6, 16 and
  // 0 produce nothing although the box is ticked.
  struct Case {
    uint8_t format;
    int mode, clock;
    bool idle, pll;
    int lfss;
    const char* expected;
  } cases[] = {
      {7, 1, 1, true, false, 0, "   setup_oscillator(OSC_4MHZ|OSC_INTRC|OSC_IDLE_MODE|OSC_31250|OSC_PLL_OFF);"},
      {1, 0, 1, false, false, 0, "   setup_oscillator(OSC_NORMAL);"},
      {2, 7, 0, false, false, 0, "   setup_oscillator(OSC_31KHZ);"},
      {3, 0, 1, false, false, 0, "   setup_oscillator(OSC_PLL);"},
      {5, 0, 2, true, false, 0, "   setup_oscillator(OSC_8MHZ|OSC_NORMAL|OSC_IDLE_MODE);"},
      {8, 8, 0, false, false, 0, "   setup_oscillator(OSC_INTRC);"},
      {9, 0, 3, false, false, 0, "   setup_oscillator(OSC_IDLE_ON_SLEEP);"},
      {12, 2, 0, false, true, 1, "   setup_oscillator(OSC_2MHZ|OSC_TIMER1|OSC_PLL_ON);"},
      {6, 0, 0, false, false, 0, ""},
      {16, 0, 0, false, false, 0, ""},
      {0, 0, 0, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    WizardState s = StateOfPart(kx::kFamilyPic18, {{pb::kOsconFormat, c.format}});
    s.osc.osc_enable.checked = true;
    // Both mode lists and the three clock lists get the row's index, because a format reads only
    // the lists it uses. Format 1, for example, ignores clock index 1.
    s.osc.osc_mode.index = s.osc.osc_mode2.index = c.mode;
    s.osc.osc_clock1.index = s.osc.osc_clock2.index = s.osc.osc_clock3.index = c.clock;
    s.osc.osc_idle.checked = c.idle;
    s.osc.osc_pll.checked = c.pll;
    s.osc.osc_lfss.index = c.lfss;
    update_osc_page(s);
    EXPECT_EQ(GenerateOscillatorSection(s, 3), c.expected) << int(c.format);
  }
  WizardState off = StateOfPart(kx::kFamilyPic18, {{pb::kOsconFormat, 7}});
  update_osc_page(off);
  // The enable box has to stay usable while the controls it governs are locked.
  EXPECT_TRUE(off.osc.osc_enable.enabled);
  EXPECT_FALSE(off.osc.osc_mode.enabled);
  EXPECT_EQ(GenerateOscillatorSection(off, 3),
            "//Setup_Oscillator parameter not selected from Intr Oscillator Config tab");
}

// Texts without a final line end (the unsupported comparator, a chosen
// detect limit, the oscillator) still end their line in the file, so the
// comment never swallows the next statement.
TEST(GeneratedFile, EveryGeneratorEndsItsLastLine) {
  // Empty folders are enough, as the state is filled by hand and only the source text is built.
  Teskwizard w({});
  w.State() = StateOfPart(kx::kFamilyPic18, {{pb::kComparator, 14}, {pb::kVoltageDetect, 1}, {pb::kOsconFormat, 2}});
  w.State().voltage.lvd_enable.checked = true;
  // Refreshes the voltage page after ticking its box. The oscillator box stays clear, so its
  // comment line is expected in place of a statement.
  update_hldv_page(w.State());
  const std::string source = w.SourceText("/p/main");
  EXPECT_NE(source.find("   setup_comparator(NC_NC_NC_NC);// This device COMP currently not supported by the VIDArovuz\r\n"
                        "   setup_low_volt_detect(LVD_LVDIN);\r\n"
                        "//Setup_Oscillator parameter not selected from Intr Oscillator Config tab\r\n\r\n"
                        "   // TODO: USER CODE!!"),
            std::string::npos)
      << source;
}

}  // namespace
