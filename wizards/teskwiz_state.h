#pragma once
// The state of the 8-bit wizard's dialog: one plain struct per Notebook
// page, the fields named after the page's controls. The window only shows
// these fields and writes the user's input back; the page updaters and the
// section generators work on them alone.
#include <array>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "teskwiz_pins.h"
#include "wiz_controls.h"
#include "twiz_descriptions.h"
#include "twiz_drivers.h"
#include "twiz_fuses.h"

namespace wiz {

constexpr const char* kWizardCaption = "PIC Wizard";
// The line end of the code the wizards write.
constexpr const char* kCrLf = "\r\n";

// Page 0 "General".
struct GeneralPage {
  std::vector<std::string> partList;  // np_device's items
  std::string np_device;              // the part chosen
  long long np_clock = 20000000;      // whole hertz
  TOtherFusesFrame OtherFusesFrame1;
  CheckControl enableicd, enable16, delaywdt;
  CheckControl Fuses_Display{true, true, ""};
  int functiongenoptions = 0;  // 0: brace on the following line, 1: on the same line
};

// What the compiler's software serial routines time one stream's bits by.
struct SerialFrame {
  std::string baud;  // as typed
  char parity = 'N';
  int bits = 8;
  bool restartWdt = false, floatHigh = false;
};

// Page 1 "Communications".
struct CommunicationsPage {
  CheckControl NP_RS232{true, true, ""};
  ComboControl np_rs232x{{"RS232#1", "RS232#2", "RS232#3", "RS232#4"}, -1};
  std::string np_rs232_b = "9600", np_rs232_stream;
  ComboControl NP_rs232_p{{"None", "Even", "Odd"}, 0};
  ComboControl np_rs232_x, np_rs232_r, np_rs232_eble;
  ComboControl np_rs232_bit{{"5", "7", "8", "9"}, 2};
  CheckControl np_rs232_eblel, np_rs232_wdt, np_rs232_invert, np_rs232_flt, np_rs232_errors, np_rs232_brgh10k;
  bool rs232ControlsEnabled = true;  // everything of RS-232 but the stream selector
  CheckControl NP_I2C, NP_I2C_Pins, NP_PSP;
  ComboControl np_I2C_sda, np_I2C_scl;
  ComboControl np_i2c_mode{{"Master", "Slave"}, 0}, np_i2c_speed{{"Fast", "Slow"}, 0};
  CheckControl np_i2c_wdt, np_i2c_frchw;
  std::string np_i2c_add;
  bool i2cControlsEnabled = false, i2cAddressEnabled = false;
  std::array<std::string, 4> Rs232Lines;  // each stream's finished line, kept between updates
  std::array<std::string, 4> Rs232Clashes;  // each stream's pin named for two roles, empty without
  std::array<SerialFrame, 4> Rs232Frames;   // each stream's timing, checked against the clock of the run
};

// Page 2 "SPI and LCD".
struct SpiUnit {
  CheckControl NP_SPI, spi_ss, spi_se;
  ComboControl SPI_MS{{"Master", "Slave"}, 0};
  ComboControl SPI_DATA, SPI_CLOCK{{"Divide by 4", "Divide by 16", "Divide by 64", "Use Timer 2"}, 0};
};
struct SpiLcdPage {
  SpiLcdPage();
  ComboControl SPI_Ports{{"SPI#1", "SPI#2"}, 0, false};
  bool spiboxVisible = true, spibox2Visible = false;
  SpiUnit spi1, spi2;
  CheckControl spi_pin_assign;
  bool Spi2Available = false;
  CheckControl NP_LCD;
  ComboControl lcd_type, lcd_type2;
  static constexpr int kSegmentGroups = 9;
  static const std::array<const char*, kSegmentGroups> kSegmentNames;  // control names
  static const std::array<const char*, kSegmentGroups> kSegmentCaptions;
  std::array<CheckControl, kSegmentGroups> lcd_seg{};
};

// Page 3 "Timers". Radio groups are combos whose items are the button captions.
struct TimersPage {
  ComboControl t0srcbox{{"Internal", "ext_l_to_h", "ext_h_to_l"}, 0};
  ComboControl t0resbox{std::vector<std::string>(9), 0};  // res1 .. res256
  long long frequency0 = 0;
  bool frequency0Enabled = false, t0LabelsEnabled = true;
  std::string overflow0;
  CheckControl np_rtccoff{false, false, ""}, np_rtcc8bit{false, false, ""};
  bool timer1BoxEnabled = true, timer2BoxEnabled = true;
  ComboControl t1mode{{"Disabled", "Internal", "External"}, 0};
  long long frequency1 = 0;
  bool frequency1Enabled = false, frequency1LabelEnabled = false;
  ComboControl t1group{std::vector<std::string>(4), 0};  // t1res1 .. t1res8
  std::array<std::string, 4> t1int;
  CheckControl t1clockout, t1sync;
  CheckControl t2enabled;
  ComboControl t2resolution{std::vector<std::string>(3), 0};  // t2div1, t2div4, t2div16
  int t2p = 0, t2i = 1;
  std::string t2ptime, t2itime;
  CheckControl nowdt{true, true, ""};
  ComboControl wdtsbox{std::vector<std::string>(8), 0};    // wdt18 .. wdt2304
  ComboControl wdtconBox{std::vector<std::string>(12), -1};  // RadioButton1 .. RadioButton12
};

// Page 4 "KESHTimers".
struct KeshTimersPage {
  bool timer3BoxEnabled = false;
  ComboControl t3_mode{{"Disabled   ", "Internal", "External", "External Sync"}, 0};
  long long frequency3 = 0;
  bool frequency3Enabled = false, t3frelEnabled = false, t3intEnabled = false;
  ComboControl t3_res{std::vector<std::string>(4), 0};
  std::array<std::string, 4> t3int;
  bool timer4BoxVisible = false;
  CheckControl t4enabled;
  ComboControl t4resolution{std::vector<std::string>(3), 0};  // t4div1, t4div4, t4div16
  int t4p = 0, t4i = 1;
  std::string t4ptime, t4itime;
};

// Page 5 "Analog".
struct AnalogPage {
  std::vector<std::string> adcLines;  // the part's lines of TESK.HT
  std::vector<std::string> AdcClockNames, AdcTadNames, AdcModeNames, AdcTriggerNames, AdcInterruptNames,
      AdcRangeNames;
  ComboControl adcclock, adctad, adcmode, adctrigger, adcinterrupt, adcrange;
  ComboControl adc_pinsrb;                 // the port choices' descriptions
  std::vector<std::string> portConstants;  // the constant of each port choice
  static constexpr int kPinBoxes = 16;
  bool adc_pinscbVisible = false;
  std::array<CheckControl, kPinBoxes> pinBoxes{};  // CheckBox1 .. CheckBox16
  int AdcPinCheckCount = 0;
  int AdcClockChoice = 0, AdcTadChoice = 0, AdcTriggerChoice = 0, AdcInterruptChoice = 0;
  ComboControl adcbits;
  int AdcResolutionBits = 0;
};

// Page 6 "Other": capture/compare/PWM, comparator and voltage reference.
struct CcpSetting {
  int mode = 0, edge = 0, input = 0, match = 0;
  long long frequency = 0, duty = 0;
};
struct OtherPage {
  static constexpr int kUnits = 5;
  CheckControl ccp1box;
  ComboControl ccpx;
  ComboControl ccp1mode{{"Off", "Capture ", "Compare", "PWM"}, 0};
  ComboControl ccp1edge{{"Falling", "Rising"}, 1};
  ComboControl ccp1input{{"1 edge", "4 edges", "16 edges"}, 0};
  ComboControl ccp1match{{"Interrupt and Clear Pin", "Interrupt and Set Pin", "Interrupt and no change on Pin",
                          "Set T1 to 0 and no change on Pin"},
                         0};
  long long PWMDuty = 0, PWMFrequency = 0;
  bool pwmVisible = false;
  std::string ccp1l1, ccp1l2, ccp1l3, ccp1l4, ccp1l7, ccpFrange;
  bool eccpboxVisible = false;
  ComboControl eccp_out{{"Full Bridge ", "Full Bridge reverse", "Half Bridge"}, 0};
  ComboControl eccp_off{{"Off", "Comparator 1 output", "Comparator 2 output", "Either Comparator", "RB0",
                         "RB0 or Comparator 1", "RB0 or Comparator 2", "RB0 or Either Comparator"},
                        0};
  ComboControl eccp_ac{{"Drive pins A and C to 'o'", "Drive pins A and C to '1'", "Pins A and C tri-state"}, 0};
  ComboControl eccp_bd{{"Drive pins B and D to 'o'", "Drive pins B and D to '1'", "Pins B and D tri-state"}, 0};
  std::array<CcpSetting, kUnits> CcpSettings{};
  std::array<std::string, kUnits> CcpSetupLines, PwmDutyLines, CcpPinUses;

  int ComparatorMode = 0;
  std::array<std::string, 10> ComparatorModeLabels;
  std::string c1x, c1y, c1z, c2x, c2y, c2z;
  bool compboxEnabled = false;
  CheckControl comp_invt, comp_tsc;
  ComboControl comp_wup{{"Enabled", "Disabled"}, 0}, comp_tgs{{"T1G Pin", "Comparator"}, 1};
  ComboControl vref;
  CheckControl vrefra2, Vrefra3;
  OtherPage();
};
// Page 7 "Interrupts".
struct InterruptsPage {
  CheckListControl intchecklist;
  std::vector<std::string> InterruptNames;
};

// Page 8 "Drivers".
struct DriversPage {
  CheckListControl driverlist;
};

// Page 9 "I/O Pins".
struct IoPinsPage {
  PinTable pintable;
  CheckControl pullups{false, true, "Enable Pullups on port B"};
  std::string pullupsPart;  // the 12-bit part the pull-up choice was made for
};

// Page 10 "High/Low Voltage".
struct VoltagePage {
  VoltagePage();
  CheckControl hlvd_enable, lvd_enable;
  ComboControl hlvd_trp{{"Above Trip point", "Below Trip point"}, 0};
  ComboControl hlvd_volt, lvd_volt;
};

// Page 11 "Intr Oscillator Config".
struct OscillatorPage {
  OscillatorPage();
  CheckControl osc_enable, osc_idle, osc_pll;
  ComboControl osc_mode, osc_mode2;
  ComboControl osc_clock1{{"Timer1", "Primary Oscillator"}, 0};
  ComboControl osc_clock2{{"Timer1", "PLL", "Primary Oscillator"}, 0};
  ComboControl osc_clock3{{"Timer1", "Internal Oscillator", "Primary Oscillator", "Idle on sleep"}, 0};
  ComboControl osc_lfss{{"31.25 Khz  (device clock derived from 8MHZ)",
                         "31 Khz  (device clock derived from Intern Oscillator"},
                        0};
};

// Page 12 "Header Files".
struct HeaderFilesPage {
  static constexpr int kCount = 16;
  static const std::array<const char*, kCount> kNames;     // control names
  static const std::array<const char*, kCount> kCaptions;  // check box captions
  std::array<CheckControl, kCount> boxes{};
};

struct WizardState {
  kx::TChipRecord CurrentChip;
  std::string pool;  // the device database's name pool
  GeneralPage general;
  CommunicationsPage comm;
  SpiLcdPage spilcd;
  TimersPage timers;
  KeshTimersPage keshtimers;
  AnalogPage analog;
  OtherPage other;
  InterruptsPage interrupts;
  DriversPage drivers;
  IoPinsPage iopins;
  VoltagePage voltage;
  OscillatorPage osc;
  HeaderFilesPage headers;

  DriverTable DriverTable_;
  DescriptionFile fuseDescriptions, intDescriptions;
  std::string fusesFile, intsFile;  // paths, for the messages
  int UseBootloader = 0, BootloaderAtEnd = 0;
  std::string MAIN_NAME;  // the project file's path

  bool BraceOnSameLine() const { return general.functiongenoptions == 1; }
};

}  // namespace wiz
