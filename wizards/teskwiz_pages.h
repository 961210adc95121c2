#pragma once
// The peripheral pages of the 8-bit wizard without windows: each page's
// updater sets the enabled, shown and caption states in its struct, and
// its section generator (1 header, 2 before main(), 3 inside main())
// returns the page's text. Both read the part from `CurrentChip`.
#include <string>

#include "teskwiz_state.h"

namespace wiz {

// Peripheral bytes of a part record that the pages read.
namespace periph {
constexpr size_t kUart1Transmit = 1160, kOsconFormat = 1173, kParPort = 1174, kDirectLcd = 1175, kWdtControl = 1177, kTimer1 = 1181,
                 kTimer2 = 1182, kTimer3 = 1183, kTimer4 = 1184, kAdcChannels = 1186, kI2cSlave = 1197,
                 kHasSpi = 1200, kSspPins = 1201, kComparator = 1205, kVoltageRef = 1207, kVoltageDetect = 1208,
                 kCcpUnits = 1211, kEccp = 1213, kPullups = 1224;
}

// Communications.
void update_communications_page(WizardState& s);
void np_i2c_modeClick(WizardState& s);
void BuildRs232Line(WizardState& s);
std::string GenerateCommSection(WizardState& s, int section);
// Why the Communications page cannot be generated as chosen ("RS232#1:
// Transmit and Receive are both pin B0"), empty when it can.
std::string CommunicationsProblem(WizardState& s);
// A baud rate as the compiler reads it: a whole number from 1 to 4294967295.
bool IsBaudRate(const std::string& text);

// SPI and LCD.
void update_spilcd_page(WizardState& s);
void SPI_MSClick(SpiUnit& unit);
std::string GenerateSpiLcdSection(WizardState& s, int section);

// Timers and KESHTimers. The instruction clock is np_clock / 4.
long long InstructionClock(const WizardState& s);
void update_timers_page(WizardState& s);
void t2pChange(WizardState& s);
void update_keshtimers_page(WizardState& s);
void t4pChange(WizardState& s);
int Timer2Prescale(const TimersPage& t);
std::string GenerateTimersSection(WizardState& s, int section);
std::string GenerateKeshTimersSection(WizardState& s, int section);

// Analog: the loader of the part's analog lines (a part change), the page
// updater and the generator. Problems are returned in `error`.
void LoadAnalogChoices(AnalogPage& page, const std::vector<std::string>& lines);
void update_analog_page(WizardState& s, std::string& error);
std::string GenerateAnalogSection(WizardState& s, int section);

// Other: capture/compare/PWM, comparator and voltage reference.
void update_other_page(WizardState& s);
void Update_ccpx_click(WizardState& s, int unitIndex);
void Get_otherPage_info(WizardState& s);
void Save_otherPage_info(WizardState& s);
void BuildCcpStatements(WizardState& s);
void np_spinUpClick(WizardState& s);
void np_spinDownClick(WizardState& s);
void ShowComparatorMode(OtherPage& o);
std::string NextCsvField(std::string& text);
// The Timer 2 choice for a wanted PWM frequency at clock c; below 1 Hz the
// period register keeps `pr2`.
struct PwmTimer {
  int prescale = 1;
  int pr2 = 0;
  double actual = 0;  // the frequency reached
};
PwmTimer ChoosePwmTimer(long long clock, long long wanted, int pr2);
std::string GenerateOtherSection(WizardState& s, int section);

// High/Low Voltage and Intr Oscillator Config.
void update_hldv_page(WizardState& s);
void update_osc_page(WizardState& s);
std::string GenerateVoltageDetectSection(WizardState& s, int section);
std::string GenerateOscillatorSection(WizardState& s, int section);

}  // namespace wiz
