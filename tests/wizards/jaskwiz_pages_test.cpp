// The PIC24 wizard's option pages without windows: each page on a part
// record made for the case, driven through its click rules, and the tags
// it adds to the template.
#include <gtest/gtest.h>

#include "jaskwiz_core.h"
#include "jaskwiz_pages.h"
#include "twiz_adc.h"

namespace {

using namespace wiz;

// Drives the option pages the way a user would: fields are set, the matching click or change
// method runs, and the generated tags are compared as text. Part makes a record with the PIC24
// family byte and then writes the given bytes over it, so a test lists just what its part has.
// Select passes clock, pins and part to the page before telling it that the device changed. Tag
// generates into a fresh template and joins the values found for one segment.
kx::TChipRecord Part(const char* name, std::vector<std::pair<size_t, uint8_t>> bytes = {}) {
  kx::TChipRecord chip;
  chip.SetName(name);
  chip.SetKind('C');
  chip.SetU8(kx::chip::kFamily, kx::kFamilyPic24);
  for (auto [offset, value] : bytes) chip.SetU8(offset, value);
  return chip;
}

// Order matters here: several tests set a pin index of -1 and expect the first entry, A0.
const std::vector<std::string> kPins = {"A0", "A2", "A3", "B6", "B7", "B10", "C3", "C4"};

// The page on `chip` with the pin list above and a 20 MHz clock.
template <typename Page>
void Select(Page& page, const kx::TChipRecord& chip, const char* clock = "20000000") {
  // Info is filled completely before DeviceChanged, so the page sees the new clock, pins and part
  // together. Tests call this again on the same page to switch parts.
  page.Info.SetClock(ClockFromEntry(clock));
  page.Info.SetPins(kPins);
  page.Info.SetChip(chip);
  page.DeviceChanged();
}

// The "$001" values of every tag of `segment`, in order, each on a line.
std::string Tag(TwizOpsPage& page, const char* segment) {
  // This is not a pure read: GenerateCode may store or change the page's fields, and some tests
  // rely on that. A tag with an empty value yields a single bar, while a missing tag yields an
  // empty string.
  TwizTemplateFile t;
  page.GenerateCode(t);
  std::string out;
  for (const Ttag& tag : t.Tags())
    if (tag.name == segment) out += (tag.args.empty() ? "" : tag.args[0].value) + "|";
  return out;
}
// A tag whose value is empty still counts as present, because Tag adds the bar for it.
bool HasTag(TwizOpsPage& page, const char* segment) { return !Tag(page, segment).empty(); }

TEST(JaskUart, SoftwareSlotsKeepTheirOrderAndUncheckingEmptiesOnlyTheChosenOne) {
  TUartSetupPage page(1);
  Select(page, Part("PIC24FJTEST", {{pic24::kUart1, 1}}));
  page.soft.use.checked = true;
  // Slot 1 is filled before slot 0 to show that the output follows slot numbers and not the order
  // of entry.
  page.soft.port.index = 1;
  page.soft.baud = "19200";
  EXPECT_EQ(Tag(page, kInit1), "#use rs232(baud=19200,parity=N,xmit=PIN_A3,rcv=PIN_A2,bits=8)|");
  // No click method runs between the slots: the Tag call above has already stored slot 1, so the
  // fields can be reused for slot 0. Parity E therefore shows up in the first line only.
  page.soft.port.index = 0;
  page.soft.baud = "9600";
  page.soft.parity.index = 1;
  page.soft.enable.checked = true;
  page.soft.errors.checked = true;
  const std::string both = "#use rs232(baud=9600,parity=E,xmit=PIN_A3,rcv=PIN_A2,bits=8,enable=PIN_A0,errors)\r\n"
                           "#use rs232(baud=19200,parity=N,xmit=PIN_A3,rcv=PIN_A2,bits=8)|";
  EXPECT_EQ(Tag(page, kInit1), both);
  // Slot 0 is still the chosen one, so generating now clears it and leaves the 19200 baud line of
  // slot 1.
  page.soft.use.checked = false;
  EXPECT_EQ(Tag(page, kInit1), "#use rs232(baud=19200,parity=N,xmit=PIN_A3,rcv=PIN_A2,bits=8)|");
}

TEST(JaskUart, HardwareItemsFollowThePartAndTheEnablePinIsNeverEmpty) {
  TUartSetupPage page(1);
  Select(page, Part("PIC24FJTEST", {{pic24::kUart2, 1}}));
  EXPECT_EQ(page.hw.port.items, std::vector<std::string>{"RS232#2"});
  page.hw.enable.checked = true;
  // With no pin chosen, the enable option falls back to the first pin of the list instead of
  // writing an empty name.
  page.hw.enablePin.index = -1;
  page.hw.stream = "PC";
  EXPECT_EQ(Tag(page, kInit2), "#use rs232(UART2,baud=9600,parity=N,bits=8,stream=PC,enable=PIN_A0)|");
  Select(page, Part("PIC24FJTEST", {{pic24::kUart1, 1}, {pic24::kUart1A, 1}, {pic24::kUart2, 1}}));
  EXPECT_EQ(page.hw.port.items, (std::vector<std::string>{"RS232#1", "RS232#1A", "RS232#2"}));
  // The index counts the items this part offers, so 1 means UART1A here; on a part without that
  // port it would mean something else.
  page.hw.port.index = 1;
  page.hw.enable.checked = false;
  EXPECT_EQ(Tag(page, kInit2), "#use rs232(UART1A,baud=9600,parity=N,bits=8,stream=PC)|");
  Select(page, Part("PIC24FJTEST"));
  EXPECT_FALSE(HasTag(page, kInit2)) << "no hardware UART";
}

TEST(JaskI2cSpi, SlaveAddressSecondPortPinsAndTheSpiFallback) {
  TI2CSPIPage page(1);
  Select(page, Part("PIC24FJTEST", {{pic24::kI2c1, 1}, {pic24::kI2c2, 1}, {pic24::kSpi1, 1}}));
  // An idle first SPI port is switched off explicitly as long as the first I2C port is unused too.
  // The I2C segment is still added, with an empty value.
  EXPECT_EQ(Tag(page, kMain2), "   setup_spi(SPI_SS_DISABLED);|") << "SPI#1 idle, I2C#1 unused";
  EXPECT_EQ(Tag(page, kInit1), "|");
  page.i2c[0].use.checked = true;
  page.i2c[0].mode.index = 1;
  // The address is typed as bare hex digits and the generator puts 0x in front. It is written for
  // the slave only; the second port stays a master and its address field stays disabled.
  page.i2c[0].address = "A0";
  page.i2c[1].use.checked = true;
  page.i2c[1].sda.index = page.i2c[1].scl.index = -1;
  page.UpdateEnabling();
  EXPECT_TRUE(page.i2c[0].addressEnabled);
  EXPECT_FALSE(page.i2c[1].addressEnabled);
  EXPECT_EQ(Tag(page, kInit1),
            "#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0xA0)\r\n#use i2c(Master,Fast,sda=PIN_A0,scl=PIN_A0)|");
  EXPECT_EQ(Tag(page, kMain2), "|") << "I2C#1 in use: no fallback";
  page.spi[0].NP_SPI.checked = true;
  page.spi[0].SPI_DATA.index = 1;
  page.spi[0].SPI_CLOCK.index = 3;
  page.spi[0].spi_se.checked = true;
  EXPECT_EQ(Tag(page, kMain2), "   setup_spi(SPI_MASTER | SPI_L_TO_H| SPI_XMIT_L_TO_H | SPI_CLK_T2 | SPI_SAMPLE_AT_END);|");
  // As a slave the port takes its clock from outside, so the clock choice is disabled and both
  // clock and edge settings disappear from the line, although their indexes are still set.
  page.spi[0].SPI_MS.index = 1;
  page.spi[0].spi_se.checked = false;
  page.UpdateEnabling();
  EXPECT_TRUE(page.spi[0].spi_ss.enabled);
  EXPECT_FALSE(page.spi[0].SPI_CLOCK.enabled);
  EXPECT_EQ(Tag(page, kMain2), "   setup_spi(SPI_SLAVE | SPI_SS_DISABLED);|");
}

TEST(JaskI2cSpi, SecondSpiPortOnlyWhileChecked) {
  TI2CSPIPage page(1);
  Select(page, Part("PIC24FJTEST", {{pic24::kSpi2, 1}}));
  // The part has no first SPI port, so its box is disabled and no setup_spi line appears. The
  // second port gets its own switch-off line until it is checked.
  EXPECT_FALSE(page.spi[0].NP_SPI.enabled);
  EXPECT_TRUE(page.SPI_Ports.enabled);
  EXPECT_FALSE(page.spi[1].SPI_MS.enabled);
  EXPECT_EQ(Tag(page, kMain2), "   setup_spi2(SPI_SS_DISABLED);|");
  page.spi[1].NP_SPI.checked = true;
  page.spi[1].SPI_DATA.index = 2;
  page.UpdateEnabling();
  EXPECT_TRUE(page.spi[1].SPI_MS.enabled);
  EXPECT_EQ(Tag(page, kMain2), "   setup_spi2(SPI_MASTER | SPI_H_TO_L|SPI_XMIT_L_TO_H | SPI_CLK_DIV_4);|");
}

TEST(JaskWatchdog, FusesByFamilyAndTheTimer1Line) {
  TWDTSetupPage page(1);
  Select(page, Part("PIC24FJ128GA010"));
  EXPECT_EQ(page.boxACaption, "Prescaler");
  EXPECT_EQ(page.WDTBoxA.items[1], "5 bit Prescaler");
  EXPECT_EQ(page.WDTBoxA.index, 1) << "the hidden first button gives way to the first shown";
  EXPECT_EQ(page.WDTBoxB.items[15], "Div by 32768");
  page.WDTBoxA.index = 1;
  // The two boxes number their fuses differently. Entry 1 of box A is the 5 bit prescaler, 2 to
  // the power 5, hence WPRES32. Box B uses the index plus one, so index 2 gives WPOST3, even
  // though the item texts are powers of two: item 15 reads 32768.
  page.WDTBoxB.index = 2;
  EXPECT_EQ(page.WatchdogFuses(), "WPRES32, WPOST3, ");
  page.Timer1Source.index = 1;
  page.Timer1ResBox.index = 1;
  page.UseWDTClick();
  // Watchdog and Timer1 arrive as two separate tags of the same segment, which is why there are
  // two bars.
  EXPECT_EQ(Tag(page, kMain1), "   setup_wdt(WDT_ON);|   setup_timer1(TMR_INTERNAL|TMR_DIV_BY_8);|");
  page.T1RTC.checked = true;
  // Despite its name, this box means the watchdog is in use when checked; clearing it gives
  // WDT_OFF.
  page.nowdt24.checked = false;
  page.UseWDTClick();
  EXPECT_FALSE(page.WDTBoxA.enabled);
  EXPECT_FALSE(page.WatchdogUsed());
  EXPECT_EQ(Tag(page, kMain1), "   setup_wdt(WDT_OFF);|   setup_timer1(TMR_INTERNAL|T1_EXTERNAL_RTC|TMR_DIV_BY_8);|");

  // Part writes the same family byte for these records too, so the differing captions, divisors
  // and fuse names follow from the part's name. The PIC18 name gets no fuses at all.
  Select(page, Part("DSPIC33FJ64GP802"));
  EXPECT_EQ(page.WDTBoxA.items[2], "Div by 128");
  Select(page, Part("DSPIC30F4011"));
  EXPECT_EQ(page.boxACaption, "Prescaler A");
  EXPECT_EQ(page.WDTBoxA.items[3], "Div by 512");
  page.WDTBoxA.index = 3;
  page.WDTBoxB.index = 15;
  EXPECT_EQ(page.WatchdogFuses(), "WSPA512, WSPB16, ");
  Select(page, Part("PIC18F452"));
  EXPECT_EQ(page.WatchdogFuses(), "");
}

TEST(JaskTimers, PairsKeepTheirOwnNumbersAndRecords) {
  TTimersPage page(1);
  // The bytes stand for pairs 2/3, 4/5 and 6/7 in turn. Leaving out the middle one checks that the
  // second item is named 6/7 and writes timers 6 and 7, not 4 and 5.
  Select(page, Part("PIC24FJTEST", {{pic24::kTimerPairs, 1}, {pic24::kTimerPairs + 2, 1}}));
  EXPECT_EQ(page.TimerBCGroupBox.items, (std::vector<std::string>{"Timer 2/3", "Timer 6/7"}));
  page.UseTimerChk.checked = true;
  page.UseTimerChkClick();
  page.TypeBSource.index = page.TypeCSource.index = 1;
  page.t2pEdit = 100;
  page.t3pedit = 200;
  page.TypeBSourceBoxClick();
  // The first timers of all pairs come before the second ones, so the order is 2, 6, 3, 7. A pair
  // nobody has touched is written as disabled with period 0.
  EXPECT_EQ(Tag(page, kMain2),
            "   setup_timer2(TMR_INTERNAL |TMR_DIV_BY_1 ,100);\r\n   setup_timer6(TMR_DISABLED |TMR_DIV_BY_1 ,0);\r\n"
            "   setup_timer3(TMR_INTERNAL |TMR_DIV_BY_1 ,200);\r\n   setup_timer7(TMR_DISABLED |TMR_DIV_BY_1 ,0);|");
  // Switching pairs loads that pair's own record into the shared fields, so the period of 100
  // entered for timer 2 is replaced by 0.
  page.TimerBCGroupClick(1);
  EXPECT_EQ(page.typeBCaption, "Timer 6");
  EXPECT_EQ(page.typeCCaption, "Timer 7");
  EXPECT_EQ(page.t2pEdit, 0);
  page.TypeBSource.index = 2;
  page.TypeBRes.index = 3;
  page.t2pEdit = 5000;
  // In 32-bit mode the two timers act as one: timer 7 loses its controls and its line, and the
  // mode flag goes on timer 6.
  page.Timer32Bit.checked = true;
  page.Timer32BitClick();
  EXPECT_FALSE(page.TypeCSource.enabled);
  // Going back must restore 100 and 200 and clear the 32-bit box, while timer 6 keeps its 5000 for
  // the generated text.
  page.TimerBCGroupClick(0);
  EXPECT_EQ(page.t2pEdit, 100);
  EXPECT_EQ(page.t3pedit, 200);
  EXPECT_FALSE(page.Timer32Bit.checked);
  EXPECT_EQ(Tag(page, kMain2),
            "   setup_timer2(TMR_INTERNAL |TMR_DIV_BY_1 ,100);\r\n"
            "   setup_timer6(TMR_EXTERNAL |TMR_DIV_BY_256 |TMR_32_BIT , 5000);\r\n"
            "   setup_timer3(TMR_INTERNAL |TMR_DIV_BY_1 ,200);|");
  Select(page, Part("PIC24FJTEST"));
  EXPECT_TRUE(page.TimerBCGroupBox.items.empty());
  EXPECT_EQ(Tag(page, kMain2), "|") << "no pairs, no lines";
}

// An ADC section in the layout of TESK.HT: clocks, acquisition times, three
// name lists, 32 channel lines and the reference ranges.
std::vector<std::string> AdcLines() {
  std::vector<std::string> l = {"// SETUP_ADC() takes:",
                                "#define ADC_OFF 0x10000 // ADC Off",
                                "#define ADC_CLOCK_DIV_2 1",
                                "#define ADC_CLOCK_DIV_32 31",
                                "#define ADC_CLOCK_INTERNAL 0x8000 // Internal RC",
                                "",
                                "// OR'ed in using |",
                                "#define ADC_TAD_MUL_0 0 // No wait",
                                "#define ADC_TAD_MUL_16 0x1000",
                                "",
                                "// triggers using |",
                                "#define ADC_TRIGGER_MANUAL 0",
                                "// formats using |",
                                "#define ADC_FORMAT_INTEGER 0",
                                "// interrupts using |",
                                "#define ADC_INT_EVERY_SAMPLE 0",
                                "#define ADC_INT_EVERY_2ND_SAMPLE 4",
                                "// end",
                                "// SETUP_ADC_PORTS() takes:",
                                "#define NO_ANALOGS 0 // none"};
  for (int c = 0; c < 32; ++c) l.push_back("#define sAN" + std::to_string(c) + " 1 //|AN" + std::to_string(c) + "   x");
  // This line follows the channels but must not become one; the exclamation mark after the bar
  // sets it apart from them.
  l.push_back("#define ALL 0 //|!ALL  //! not a channel");
  l.push_back("");
  l.push_back("// ranges using |");
  l.push_back("#define VSS_VDD 0 // Range 0-Vdd");
  // It has no comment, and the tests expect it to be missing from the reference names.
  l.push_back("#define NOTE 1");
  l.push_back("#define VREF_VREF 3 // Range Vref- - Vref+");
  return l;
}

TEST(JaskAnalog, ChoicesTimesChannelsAndResolution) {
  // The folder does not exist, so the lists come from the lines handed to LoadChoices and the test
  // does not depend on installed files.
  TADCSetupPage page(1, "/nonexistent/");
  page.Info.SetClock(20000000);
  page.Info.SetChip(Part("PIC24FJTEST", {{pic24::kAdcChannels, 16}, {pic24::kAdcResolution, 1}}));
  page.LoadChoices(AdcLines());
  EXPECT_EQ(page.AdcClockNames,
            (std::vector<std::string>{"ADC_OFF", "ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_32", "ADC_CLOCK_INTERNAL"}));
  // Times count in instruction cycles of a quarter of the clock: 20 MHz gives 5 MHz, so divisor 2
  // takes .4 us and 32 takes 6.4 us. Entries without a divisor show their comment text, leading
  // space included.
  EXPECT_EQ(page.ADCClock.items, (std::vector<std::string>{" ADC Off", "Clock .4 us", "Clock 6.4 us", " Internal RC"}));
  EXPECT_EQ(page.ADCtad.items, (std::vector<std::string>{"Acquisition time .0 us", "Acquisition time 3.2 us"}));
  EXPECT_EQ(page.AdcInterrupt.items, (std::vector<std::string>{"ADC_INT_EVERY_SAMPLE", "ADC_INT_EVERY_2ND_SAMPLE"}));
  EXPECT_EQ(page.AnaCheckBox.items.size(), 16u) << "16 channels of 32 lines";
  EXPECT_EQ(page.AnaCheckBox.items[10], "AN10 ");
  EXPECT_EQ(page.AnaColumns, 2);
  EXPECT_EQ(page.AdcReferenceNames, (std::vector<std::string>{"VSS_VDD", "VREF_VREF"}));
  EXPECT_EQ(page.ADCRange.items[1], "Range Vref- - Vref+");
  // The last unit is the 10-bit maximum shifted left by six bits: 1023 times 64 is 65472.
  EXPECT_EQ(page.ADCBits.items, (std::vector<std::string>{"Units: 0-255", "Units: 0-1023", "Units: 0-65472"}));
  EXPECT_EQ(page.ADCClock.index, 0) << "the remembered clock";

  page.Info.SetClock(1000);
  page.Info.SetChip(Part("PIC24FJTEST", {{pic24::kAdcChannels, 16}, {pic24::kAdcResolution, 0}}));
  page.LoadChoices(AdcLines());
  EXPECT_EQ(page.ADCClock.items[1], "Clock 8.0 ms") << "base 250, divisor 2";
  EXPECT_EQ(page.ADCBits.items, (std::vector<std::string>{"Units: 0-255", "Units: 0-0"}));
  page.Info.SetChip(Part("PIC24FJTEST", {{pic24::kAdcChannels, 16}, {pic24::kAdcResolution, 7}}));
  page.LoadChoices(AdcLines());
  EXPECT_EQ(page.ADCBits.items.size(), 2u) << "an unknown code counts as none";
  // Loading no lines must clear the lists of the previous load and hide the acquisition time box.
  page.LoadChoices({});
  EXPECT_TRUE(page.ADCClock.items.empty());
  EXPECT_FALSE(page.ADCtad.visible);
}

TEST(JaskAnalog, PortsRangeAndClock) {
  TADCSetupPage page(1, "/nonexistent/");
  page.Info.SetClock(20000000);
  page.Info.SetChip(Part("PIC24FJTEST", {{pic24::kAdcChannels, 16}, {pic24::kAdcResolution, 2}}));
  page.LoadChoices(AdcLines());
  EXPECT_FALSE(HasTag(page, kMain2)) << "Use ADC unchecked";
  page.UseADCk.checked = true;
  page.ADCClock.index = 2;
  // The ADC is in use but no channel is checked, so generation writes NO_ANALOGS alone and sets
  // the clock choice back to its first entry, ADC_OFF. That is why the clock is chosen again
  // below.
  EXPECT_EQ(Tag(page, kMain2), "   setup_adc_ports(NO_ANALOGS );|");
  EXPECT_EQ(page.ADCClock.index, 0);
  page.AnaCheckBox.states[0] = page.AnaCheckBox.states[1] = 1;
  page.ADCRange.index = 1;
  page.ADCClock.index = 2;
  page.ADCtad.index = 1;
  EXPECT_EQ(Tag(page, kMain2),
            "   setup_adc_ports(sAN0 | sAN1 | VREF_VREF);\r\n   setup_adc(ADC_CLOCK_DIV_32 | ADC_TAD_MUL_16);|");
  // Reloading rebuilds the list, yet the clock stays at 2 because the generation just before
  // remembered it.
  page.LoadChoices(AdcLines());
  EXPECT_EQ(page.ADCClock.index, 2) << "the choice of the last generation";
  // Only the part changes, with no reload of the lists: having no channels is enough to suppress
  // the tag even though boxes are still checked.
  page.Info.SetChip(Part("PIC24FJTEST"));
  EXPECT_FALSE(HasTag(page, kMain2)) << "no channels";
}

TEST(JaskAnalog, InstalledSectionsOfTheDescribedParts) {
  TADCSetupPage page(1, SUITE_ROOT_DIR "/templates/");
  // Select ends in DeviceChanged, so here the page reads its lists from the folder given to the
  // constructor and not from AdcLines.
  Select(page, Part("PIC24FJTEST", {{pic24::kAdcChannels, 16}, {pic24::kAdcResolution, 1}, {1187, 12}, {1190, 1}}));
  EXPECT_EQ(page.Error, "");
  EXPECT_EQ(page.AnaCheckBox.items.size(), 16u);
  EXPECT_EQ(page.AdcReferenceNames.size(), 4u);
  EXPECT_EQ(page.ADCClock.items[5], "Clock 6.4 us");
  EXPECT_EQ(page.AdcInterruptNames.front(), "ADC_INT_EVERY_SAMPLE");
}

TEST(JaskCapture, LabelLineAndElevenChannels) {
  TSetupInputCapture page(1);
  // The part claims 200 channels, far above the limit, to show that the count is cut to 11.
  Select(page, Part("PIC24FJTEST", {{pic24::kCaptureChannels, 200}}));
  ASSERT_EQ(page.CaptureX.items.size(), 11u) << "at most 11 channels";
  EXPECT_FALSE(page.CaptureXEdge.enabled);
  page.CapChk.checked = true;
  page.CapChkClick();
  for (int ch = 0; ch < 11; ++ch) {
    // The channel is chosen before its fields are set, because choosing it loads the stored record
    // over them. Update_label comes last, once the new values are in place.
    page.CaptureXChange(ch);
    page.CaptureXInput.index = ch % 3;
    page.CaptureXEdge.index = (ch + 1) % 3;
    page.CaptureXTimer.index = ch % 2;
    page.Update_label();
  }
  // Channel index 10 was given 10 % 3 = 1, 11 % 3 = 2 and 10 % 2 = 0, and exactly these must come
  // back after the loop.
  page.CaptureXChange(10);
  EXPECT_EQ(page.CaptureXInput.index, 1);
  EXPECT_EQ(page.CaptureXEdge.index, 2);
  EXPECT_EQ(page.CaptureXTimer.index, 0);
  // Indexes start at 0 and the written channels at 1, so index 2 appears as CCP3 and
  // setup_capture(3). Input 2 means every 16th edge, edge 1 rising, and timer index 1 is timer 3.
  page.CaptureXChange(2);
  page.CaptureXInput.index = 2;
  page.CaptureXEdge.index = 1;
  page.CaptureXTimer.index = 1;
  page.Update_label();
  EXPECT_EQ(page.CaptureLbl1, "After 16 Rising edges,  the timer 3");
  EXPECT_EQ(page.CaptureLbl2, "value is copied to the CCP3 holding register.");
  const std::string lines = Tag(page, kMain2);
  EXPECT_NE(lines.find("   setup_capture(3, CAPTURE_DIV_16 |CAPTURE_RE |CAPTURE_TIMER3);\r\n"), std::string::npos);
  // Input 0 captures at each edge, so the first channel's line has no divisor.
  EXPECT_NE(lines.find("   setup_capture(1, CAPTURE_RE |CAPTURE_TIMER2);\r\n"), std::string::npos);
  EXPECT_NE(lines.find("   setup_capture(11, CAPTURE_DIV_4 |CAPTURE_EE |CAPTURE_TIMER2);|"), std::string::npos);
  Select(page, Part("PIC24FJTEST"));
  EXPECT_TRUE(page.CaptureX.items.empty());
  EXPECT_EQ(Tag(page, kMain2), "|");
}

TEST(JaskCompare, TwoChannelsAndThePwmFrequencies) {
  TOutputCompare page(1);
  // The compare page takes its number of channels from the same byte as the capture page.
  Select(page, Part("PIC24FJTEST", {{pic24::kCaptureChannels, 2}}));
  EXPECT_EQ(Tag(page, kMain1), "|") << "no channel in use";
  page.PwmChk.checked = true;
  page.CompMatch.index = 2;
  page.TimerPeriod = 1000;
  page.PwmChkClick();
  EXPECT_EQ(page.OutputCPLbl1, "When timer 2 value is equal to the OC1 holding register");
  EXPECT_EQ(page.OutputCPLbl2, "Toggle Pin on Match");
  // PWM on the second channel must not disturb the first, which keeps its toggle mode and period
  // of 1000 in the final output.
  page.OutputCompXChange(1);
  EXPECT_FALSE(page.PwmChk.checked) << "the second channel's own record";
  page.PwmChk.checked = true;
  page.CPSelect.index = 1;
  page.CompTimer.index = 1;
  page.TimerSource.index = 1;
  page.TimerRes.index = 2;
  page.TimerPeriod = 311;
  page.PwmChkClick();
  EXPECT_FALSE(page.compareShown);
  // The range covers what the timer can reach, not the chosen settings: half the clock at the top,
  // and that divided by 65536 counts and a prescale of 256, about .596 Hz, at the bottom.
  EXPECT_EQ(page.PwmFreqRangeLbl, "Freq Range 10000000.00 Hz   to  .60 Hz");
  // The data sheet's PWM period: (PR + 1) * Tcy * prescale, Tcy = 2 / Fosc.
  const double expected = 1.0 / ((311 + 1) * (2.0 / 20000000) * 64);
  EXPECT_DOUBLE_EQ(page.ActualFrequency(), expected);
  // The period counts from 0, so 311 means 312 steps: 10 MHz / (312 * 64) is 500.8013 Hz.
  EXPECT_EQ(page.PwmActualLbl, "Actual frequecny is       500.8013 Hz");
  EXPECT_EQ(Tag(page, kMain1),
            "   setup_compare(1,COMPARE_TOGGEL |COMPARE_TIMER2 );\r\n   setup_timer2(TMR_INTERNAL | TMR_DIV_BY_1,1000 );\r\n"
            "   setup_compare(2,COMPARE_PWM | COMPARE_TIMER3 );\r\n   setup_timer3(TMR_EXTERNAL | TMR_DIV_BY_64,311 );|");
  // On this part an instruction cycle takes four clocks instead of two, so both frequencies halve.
  // The period of 311 and the prescale of 64 survive the change of part.
  Select(page, Part("DSPIC30F2010", {{pic24::kCaptureChannels, 2}}));
  EXPECT_EQ(page.PwmFreqRangeLbl, "Freq Range 5000000.00 Hz   to  .30 Hz");
  EXPECT_DOUBLE_EQ(page.ActualFrequency(), 20000000.0 / (4 * 64 * 312));
}

}  // namespace
