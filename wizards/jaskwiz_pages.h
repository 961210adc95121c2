#pragma once
// The option pages of the PIC24/dsPIC wizard without windows: UART, I2C and
// SPI, watchdog and Timer1, the 16/32-bit timer pairs, the analog
// converter, input capture and output compare. Each page keeps the state
// its widgets show, learns the part through `Info` (DeviceChanged), follows
// its click rules, and adds tags of the shared template "Default.iac".
#include <array>
#include <string>
#include <vector>

#include "teskwiz_state.h"
#include "twiz_pages.h"

namespace wiz {

// Peripheral bytes of a PIC24/dsPIC part record that these pages read.
namespace pic24 {
constexpr size_t kUart1 = 1160, kUart2 = 1162, kUart1A = 1165, kAdcChannels = 1186, kAdcResolution = 1193,
                 kI2c1 = 1197, kSpi1 = 1200, kSpi2 = 1203, kCaptureChannels = 1211, kTimerPairs = 1638,
                 kI2c2 = 1649;
constexpr int kMaxChannels = 11;
}  // namespace pic24

// The template's segments.
constexpr const char* kInit1 = "DEFAULT_INIT1";
constexpr const char* kInit2 = "DEFAULT_INIT2";
constexpr const char* kMain1 = "DEFAULT_MAIN1";
constexpr const char* kMain2 = "DEFAULT_MAIN2";
// Adds a tag whose "$001" is `lines` (each ended by CR LF) without the last
// line end, which the segment supplies.
void AddLinesTag(TwizTemplateFile& templ, const char* segment, const std::string& lines);
// A combo of pins: the list, `first` chosen, else `second`, else nothing.
void FillPinCombo(ComboControl& combo, const std::vector<std::string>& pins, const std::string& first,
                  const std::string& second);
// The pin's identifier in code ("PIN_C6"); the first item when nothing is chosen.
std::string PinIdentifier(ComboControl& combo);

// "UART Setup": #use rs232 lines for the hardware UARTs and four software ports.
struct Rs232Controls {
  CheckControl use{false, true, "Use RS-232"};
  ComboControl port;
  std::string baud = "9600", stream;
  ComboControl parity{{"None", "Even", "Odd"}, 0};
  ComboControl bits{{"5", "7", "8", "9"}, 2};
  ComboControl xmit, rcv;  // software only
  CheckControl enable{false, true, "Enable pin"};
  ComboControl enablePin;
  CheckControl wdt{false, true, "restart_wdt"}, invert{false, true, "Invert"}, flt{false, true, "Float_high"},
      errors{false, true, "Errors"}, brgh10k{false, true, "BRGH10K"};
};
class TUartSetupPage : public TwizOpsPage {
 public:
  explicit TUartSetupPage(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "UART Setup"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  void GenerateCode(TwizTemplateFile& templ) override;

  Rs232Controls hw, soft;
  std::array<std::string, 4> SoftLines;  // kept until that slot is generated again
  std::array<std::string, 3> HardLines;  // UART1, UART1A, UART2

 private:
  std::string Options(Rs232Controls& c);
};

// "I2C and SPI Setup".
struct I2cPort {
  CheckControl use;
  ComboControl sda, scl;
  ComboControl mode{{"Master", "Slave"}, 0}, speed{{"Fast", "Slow"}, 0};
  CheckControl wdt{false, true, "Restart_wdt"}, frchw{false, true, "Force_hw"};
  std::string address;
  bool controlsEnabled = false, addressEnabled = false;
};
class TI2CSPIPage : public TwizOpsPage {
 public:
  explicit TI2CSPIPage(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "I2C and SPI Setup"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  // Loads the part and its pins, then applies the enabling rules.
  void DeviceChanged() override;
  // The rules of every click on a use box or a Master/Slave choice.
  void UpdateEnabling();
  void GenerateCode(TwizTemplateFile& templ) override;

  ComboControl I2CPorts{{"I2C#1", "I2C#2"}, 0};
  std::array<I2cPort, 2> i2c;
  ComboControl SPI_Ports{{"SPI#1", "SPI#2"}, 0};
  std::array<SpiUnit, 2> spi;

 private:
  bool I2cInUse(int port) const;
  std::string SpiLine(int port) const;
};

// "WDT/Timer1 Setup".
class TWDTSetupPage : public TwizOpsPage {
 public:
  explicit TWDTSetupPage(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "WDT Setup 2 Options"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  // "Use WDT" and the Timer1 source buttons.
  void UseWDTClick();
  void GenerateCode(TwizTemplateFile& templ) override;

  // The watchdog's part of the fuse list: the prescaler and postscaler
  // fuses ("WPRES32, WPOST3, "), empty for a family without them.
  bool WatchdogUsed() const { return nowdt24.checked; }
  std::string WatchdogFuses() const;

  CheckControl nowdt24{true, true, "Use WDT"};
  ComboControl WDTBoxA{{"1:1", "1:8", "1:64", "1:512"}, 0};
  std::array<bool, 4> boxAShown{true, true, true, true};
  std::string boxACaption = "Prescaler A";
  ComboControl WDTBoxB;
  std::string boxBCaption = "Prescaler B";
  ComboControl Timer1Source{{"TMR Disabled", "Internal", "External"}, 0};
  ComboControl Timer1ResBox{{"Div by 1", "Div by 8", "Div by 64", "Div by 256"}, 0, false};
  long long T1Frequency = 0;
  bool T1FrequencyEnabled = false;
  CheckControl T1RTC{false, false, "External RTC"}, T1ExternalSync{false, false, "External Sync"};

 private:
  enum class Family { Other, Dspic30, Wide };  // Wide: dsPIC33F, PIC24H, PIC24F
  Family PartFamily() const;
};

// "16/32 Bit Timers": the pairs 2/3, 4/5, 6/7 and 8/9.
struct TimerPairRecord {
  int bSource = 0, bRes = 0, cSource = 0, cRes = 0;
  long long bPeriod = 0, cPeriod = 0;
  bool is32 = false;
};
class TTimersPage : public TwizOpsPage {
 public:
  explicit TTimersPage(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "16/32 Bit Timers"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  void TimerBCGroupClick(int item);
  // A source, resolution or period changed.
  void TypeBSourceBoxClick();
  void Timer32BitClick();
  void UseTimerChkClick();
  void GenerateCode(TwizTemplateFile& templ) override;

  CheckControl UseTimerChk{false, true, "Use Timer"};
  ComboControl TimerBCGroupBox;
  std::vector<int> PairNumbers;  // the first timer of each listed pair (2, 4, 6, 8)
  CheckControl Timer32Bit{false, true, "Use 32 Bit Mode"};
  std::string typeBCaption = "Timer 2", typeCCaption = "Timer 3";
  bool TimerGroupsEnabled = false;  // the two timer groups, with "Use Timer"
  ComboControl TypeBSource{{"TMR Disabled", "Internal", "External"}, 0}, TypeCSource = TypeBSource;
  ComboControl TypeBRes{{"Div by 1", "Div by 8", "Div by 64", "Div by 256"}, 0}, TypeCRes = TypeBRes;
  long long t2pEdit = 0, t3pedit = 0;
  std::array<TimerPairRecord, 4> Pairs{};  // by pair: 2/3, 4/5, 6/7, 8/9
  bool Last32 = false;

 private:
  int SelectedPair() const;  // 0..3, -1 without a selection
  void StorePair();
  void UpdateEnabling();
};

// "Analog Setup".
class TADCSetupPage : public TwizOpsPage {
 public:
  TADCSetupPage(unsigned creationNumber, std::string templateDir);
  std::string Get_tab_Caption() const override { return "Analog Setup"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  // Builds the choices from the part's ADC lines and the clock.
  void LoadChoices(const std::vector<std::string>& lines);
  void UseADCkClick();
  void GenerateCode(TwizTemplateFile& templ) override;

  CheckControl UseADCk{false, true, "Use ADC"};
  CheckListControl AnaCheckBox;
  int AnaColumns = 1;
  bool AnaEnabled = false;
  ComboControl ADCRange, ADCBits, ADCClock, ADCtad, AdcInterrupt;
  std::vector<std::string> AdcClockNames, AdcAcquisitionNames, AdcReferenceNames, AdcTriggerNames, AdcFormatNames,
      AdcInterruptNames;
  int ClockChoice = 0, AcquisitionChoice = 0;  // at the last code generation
  std::string Error;                           // the last problem reading TESK.HT

 private:
  std::string templateDir_;
};

// "Input Capture".
struct CaptureRecord {
  int input = 0, edge = 0, timer = 0;
};
class TSetupInputCapture : public TwizOpsPage {
 public:
  explicit TSetupInputCapture(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "Input Capture Setup"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  void CaptureXChange(int item);
  void CapChkClick();
  // Refreshes the labels and stores the choices into the channel's record.
  void Update_label();
  void GenerateCode(TwizTemplateFile& templ) override;

  CheckControl CapChk{false, true, "Use Input Capture"};
  ComboControl CaptureX;
  ComboControl CaptureXInput{{"1 edge", "4 edges", "16 edges"}, 0};
  ComboControl CaptureXEdge{{"Falling", "Rising", "Falling and Rising"}, 0};
  ComboControl CaptureXTimer{{"Use Timer 2", "Use Timer 3"}, 0};
  std::string CaptureLbl1, CaptureLbl2;
  std::array<CaptureRecord, pic24::kMaxChannels> CaptureChannels{};
};

// "PWM/Output Compare".
struct CompareRecord {
  int mode = 0, timer = 0, match = 0, source = 0, resolution = 0;
  long long duty = 0, frequency = 0, period = 0;
  bool use = false;
};
class TOutputCompare : public TwizOpsPage {
 public:
  explicit TOutputCompare(unsigned creationNumber);
  std::string Get_tab_Caption() const override { return "PWM / Output Compare Setup"; }
  void ShowStoredSettings() override {}
  void StoreControlSettings() override {}
  void DeviceChanged() override;
  void OutputCompXChange(int item);
  void PwmChkClick();
  // Mode display, labels, then the controls into the channel's record.
  void Update_label();
  void GenerateCode(TwizTemplateFile& templ) override;
  // The PWM frequency of the chosen timer set-up: F / (k * div * (period + 1)).
  double ActualFrequency() const;

  CheckControl PwmChk{false, true, "Use PWM/ Compare"};
  ComboControl OutputCompX;
  ComboControl CPSelect{{"Compare", "PWM"}, 0};
  ComboControl CompTimer{{"Use Timer 2", "Use Timer 3"}, 0};
  ComboControl CompMatch{{"Set Pin on Match", "Clear Pin on Match", "Toggle Pin on Match", "Single Pulse on Match",
                          "Continuous Pulse on Match"},
                         0};
  long long PwmDuty = 50, PWMFrequency = 0, TimerPeriod = 0;
  ComboControl TimerSource{{"Internal", "External"}, 0};
  ComboControl TimerRes{{"Div by 1", "Div by 8", "Div by 64", "Div by 256"}, 0};
  bool compareShown = true;  // else the PWM controls
  std::string OutputCPLbl1, OutputCPLbl2, PwmFreqRangeLbl, PwmActualLbl;
  std::array<CompareRecord, pic24::kMaxChannels> CompareChannels{};

 private:
  int ClockFactor() const;  // 4 for dsPIC30F, else 2
};

// A number written with `decimals` places and no leading zero (".60").
std::string FormatNoLeadingZero(double value, int decimals);
// The channel list "<prefix>1" .. "<prefix>n" of a part, n at most 11.
void FillChannels(ComboControl& combo, const kx::TChipRecord& chip, const char* prefix);

}  // namespace wiz
