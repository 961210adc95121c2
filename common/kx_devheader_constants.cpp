// The argument constants of a 12-bit part's device header: the values the
// built-ins SETUP_TIMER_0, SETUP_COUNTERS, SETUP_WDT, RESTART_CAUSE,
// SETUP_COMPARATOR, SETUP_VREF, SETUP_ADC_PORTS, SETUP_ADC and READ_ADC
// take, packed one register's bits to a byte as the built-ins unpack them.
// The register bits are those of the parts' data sheets.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kx_devheader.h"

namespace kx {

namespace {

using Constants = std::vector<std::pair<std::string, unsigned>>;

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::string Section(const std::string& title, const Constants& constants) {
  std::string t = "\n//////// " + title + "\n";
  for (const auto& [name, value] : constants) {
    std::string line = "#define " + name;
    line.resize(std::max<size_t>(line.size() + 1, 36), ' ');
    t += line + Hex(value) + "\n";
  }
  return t;
}

unsigned Field(const TChipRecord& part, const char* label) {
  const ChipField* field = FindChipField(label);
  if (!field) return 0;
  switch (field->width) {
    case 1: return part.U8(field->offset);
    case 2: return part.U16(field->offset);
    case 4: return part.U32(field->offset);
    default: return 0;
  }
}

// The entry of a code field's list the part's value selects.
std::string CodeText(const TChipRecord& part, const char* label) {
  std::string_view list = ChipCodeList(label);
  for (unsigned k = Field(part, label); k > 0 && !list.empty(); --k) {
    const size_t bar = list.find('|');
    list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
  }
  return std::string(list.substr(0, list.find('|')));
}

// OPTION: T0CS bit 5, T0SE bit 4, PSA bit 3, PS2..PS0. A watchdog rate
// gives the prescaler to the watchdog (PSA); RTCC_DIV_1 does the same to
// leave timer 0 undivided.
Constants Timer0() {
  Constants c = {{"RTCC_INTERNAL", 0}, {"RTCC_EXT_L_TO_H", 32}, {"RTCC_EXT_H_TO_L", 48}, {"RTCC_DIV_1", 8}};
  for (unsigned k = 0; k < 8; ++k) c.push_back({"RTCC_DIV_" + std::to_string(2u << k), k});
  for (unsigned k = 0; k < 8; ++k) c.push_back({"WDT_" + std::to_string(18u << k) + "MS", 8 + k});
  return c;
}

// STATUS time-out (4) and power-down (3) bits with the low bits set; the
// 10F20x parts add their wake-up flags (GPWUF 7, CWUF 6).
Constants RestartCauses(unsigned id, bool comparator) {
  Constants c = {{"NORMAL_POWER_UP", 0x1B}, {"WDT_TIMEOUT", 0x0B}, {"WDT_FROM_SLEEP", 0x03},
                 {"MCLR_FROM_SLEEP", 0x13}};
  if (id >= 200 && id <= 206) {
    c.push_back({"PIN_CHANGE_FROM_SLEEP", 0x93});
    if (comparator) c.push_back({"COMP_CHANGE_FROM_SLEEP", 0x53});
  }
  return c;
}

// One comparator (CMCON0/CM1CON0 at 7): b0 is the control register with
// the polarity bit 5 flipped (the built-in flips it back), b1 the AND of
// the GPIO direction (outputs), b2 its IOR (inputs). Bits: /CWU 0, CPREF 1
// (+ input: 1 = CIN+ on GP0, 0 = CIN- on GP1), CNREF 2 (- input: 1 = CIN-,
// 0 = the 0.6 V reference), CMPON 3, /CMPT0CS 4, POL 5, /COUTEN 6 (COUT on
// GP2). Names: the - input, the + input.
Constants OneComparator() {
  constexpr unsigned kOn = 0x18, kNoOut = 0x40, kKeep = 0xFF00;
  return {{"NC_NC", kKeep | 0x51},
          {"A1_A0", 0x030000 | kKeep | kOn | kNoOut | 6},
          {"VR_A0", 0x010000 | kKeep | kOn | kNoOut | 2},
          {"VR_A1", 0x020000 | kKeep | kOn | kNoOut},
          {"A1_A0_OUT_ON_A2", 0x03FB00 | kOn | 6},
          {"VR_A0_OUT_ON_A2", 0x01FB00 | kOn | 2},
          {"VR_A1_OUT_ON_A2", 0x02FB00 | kOn},
          {"COMP_DISABLE_WAKEUP", 0x01},
          {"COMP_INVERT", 0x20}};
}

// Two comparators, CM1CON0 at 8 and CM2CON0 at 11 (16F506 kind), values
// relative to the off state the built-in XORs in (0x71, 0x61): b0 and b1
// the two registers, bits 28-31 the port B inputs, 24-27 its outputs,
// 20-23 the port C inputs, 16-18 its outputs and 19 C2OUT on RC4.
// Comparator 1: + RB0 (C1PREF 1) or RB1, - RB1 (C1NREF 2) or 0.6 V;
// comparator 2: + RC0 (C2PREF1 1), - RC1 (C2NREF 2) or the reference.
Constants TwoComparators() {
  return {{"NC_NC_NC_NC", 0},
          {"CP1_B1_B0", 0x3000000E},
          {"CP1_VR_B0", 0x1000000A},
          {"CP1_VR_B1", 0x20000008},
          {"CP1_OUT_ON_B2", 0x04000040},
          {"CP1_INVERT", 0x20},
          {"CP1_WAKEUP", 0x01},
          {"CP2_C1_C0", 0x00300E00},
          {"CP2_VR_C0", 0x00100A00},
          {"CP2_OUT_ON_C4", 0x00084000},
          {"CP2_INVERT", 0x2000},
          {"CP2_WAKEUP", 0x0100}};
}

// VRCON: VR3..VR0, VRR 5 (low range), VROE 6 (output on RC2), VREN 7.
Constants Reference() {
  return {{"VREF_HIGH", 0x80}, {"VREF_LOW", 0xA0}, {"VREF_C2", 0x40}};
}

// ADCON0: ANS1..ANS0 (bits 7-6), ADCS1..ADCS0 (5-4) where the part has a
// clock choice, CHS1..CHS0 (3-2), GO 1, ADON 0. Parts whose pin bits
// select one pin each get sANn; the others a set of pins per code.
Constants AdcPorts(bool pin_per_bit) {
  if (pin_per_bit) return {{"NO_ANALOGS", 0}, {"sAN0", 0x40}, {"sAN1", 0x80}, {"ALL_ANALOG", 0xC0}};
  return {{"NO_ANALOGS", 0}, {"AN2", 0x40}, {"AN0_AN2", 0x80}, {"AN0_AN1_AN2", 0xC0}, {"ALL_ANALOG", 0xC0}};
}

Constants AdcClock(bool clock_select) {
  if (!clock_select) return {{"ADC_OFF", 0}, {"ADC_ON", 1}};
  return {{"ADC_OFF", 0},
          {"ADC_CLOCK_DIV_32", 0x01},
          {"ADC_CLOCK_DIV_16", 0x11},
          {"ADC_CLOCK_DIV_8", 0x21},
          {"ADC_CLOCK_INTERNAL", 0x31}};
}

Constants AdcRead() { return {{"ADC_START_AND_READ", 7}, {"ADC_START_ONLY", 1}, {"ADC_READ_ONLY", 6}}; }

}  // namespace

std::string ArgumentConstantsText(const TChipRecord& part) {
  if (part.FamilyCode() != kFamily12Bit) return "";
  const std::string comparator = CodeText(part, "Comparator");
  std::string t = Section("Timer 0 and the watchdog: SETUP_TIMER_0(), SETUP_COUNTERS(), SETUP_WDT()", Timer0());
  t += Section("RESTART_CAUSE() values", RestartCauses(part.U16(chip::kDeviceId), comparator != "None"));
  if (comparator == "PIC10") t += Section("Comparator: SETUP_COMPARATOR()", OneComparator());
  if (comparator == "506/510") t += Section("Comparators: SETUP_COMPARATOR()", TwoComparators());
  if (CodeText(part, "Voltage Ref") == "0C w/OE,A2") t += Section("Voltage reference: SETUP_VREF()", Reference());
  if (Field(part, "ADC Channels") != 0) {
    const bool clock_select = Field(part, "Clock Select") != 0;
    t += Section("A/D converter pins: SETUP_ADC_PORTS()", AdcPorts(!clock_select));
    t += Section("A/D converter: SETUP_ADC()", AdcClock(clock_select));
    t += Section("READ_ADC() modes", AdcRead());
  }
  return t;
}

}  // namespace kx
