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
#include "twiz_descriptions.h"
#include "twiz_drivers.h"
#include "twiz_fuses.h"

namespace wiz {

struct CheckControl {
  bool checked = false;
  bool enabled = true;
  std::string caption;  // only where the program changes it
};

struct ComboControl {
  std::vector<std::string> items;
  int index = -1;  // -1: nothing selected
  bool enabled = true;
  std::string Text() const { return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : ""; }
};

struct CheckListControl {
  std::vector<std::string> items;
  std::vector<int> states;  // check state per item (0 unchecked)
  bool Checked(size_t i) const { return i < states.size() && states[i] != 0; }
};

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

// Page 1 "Communications".
struct CommunicationsPage {
  ComboControl np_rs232_x, np_rs232_r, np_rs232_eble, np_I2C_sda, np_I2C_scl;
  ComboControl np_rs232x;
  ComboControl NP_rs232_p{{"None", "Even", "Odd"}, 0, true};
  ComboControl np_rs232_bit{{"6", "7", "8", "9"}, 2, true};
  CheckControl NP_I2C, NP_I2C_Pins, NP_PSP;
  std::string storedSetups;  // the RS-232 set-up texts kept between updates
};

// Page 2 "SPI and LCD".
struct SpiLcdPage {
  CheckControl NP_SPI, spi_pin_assign, spi_ss;
};

// Page 3 "Timers".
struct TimersPage {
  int t0srcbox = 0;  // "Internal", "ext_l_to_h", "ext_h_to_l"
  CheckControl nowdt{true, true, ""}, wdt18{true, true, ""}, res1{true, true, ""};
  ComboControl wdtsbox{{"18 ms", "36 ms", "72 ms", "144 ms", "288 ms", "576 ms", "1.1 s", "2.3 s"}, 0, true};
  ComboControl t1mode{{"Disabled", "Internal", "External"}, 0, true};
  CheckControl t1clockout;
};

// Page 4 "KESHTimers".
struct KeshTimersPage {
  ComboControl t3_mode{{"Disabled   ", "Internal", "External", "External Sync"}, 0, true};
};

// Page 5 "Analog".
struct AnalogPage {
  std::vector<std::string> adcLines;  // the part's lines of TESK.HT
  std::vector<std::string> portItems;  // analog port choices
  ComboControl adcbits;
  int AdcResolutionBits = 0;
};

// Page 6 "Other" (capture/compare/PWM, comparator and voltage reference).
struct OtherPage {
  CheckControl ccp1box;
  ComboControl ccpx;
  std::array<std::string, 5> CcpPinUses;
  std::string storedSetups;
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
};

// Page 10 "High/Low Voltage" and 11 "Intr Oscillator Config".
struct VoltagePage {};
struct OscillatorPage {};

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
