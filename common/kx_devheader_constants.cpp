// The argument constants of a part's device header: the values the
// built-ins SETUP_TIMER_0, SETUP_COUNTERS, SETUP_WDT, RESTART_CAUSE,
// SETUP_COMPARATOR, SETUP_VREF (12-bit parts), SETUP_ADC_PORTS, SETUP_ADC
// and READ_ADC (every part with a converter) take, packed one register's
// bits to a byte as the built-ins unpack them. The register bits are those
// of the parts' data sheets; the converter's choices are those of the
// wizards' TESK.HT.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kx_devheader.h"

namespace kx {

namespace {

using Constants = std::vector<std::pair<std::string, unsigned>>;

std::string HexConstant(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::string Section(const std::string& title, const Constants& constants) {
  std::string t = "\n//////// " + title + "\n";
  for (const auto& [name, value] : constants) {
    std::string line = "#define " + name;
    line.resize(std::max<size_t>(line.size() + 1, 36), ' ');
    t += line + HexConstant(value) + "\n";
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

}  // namespace

std::string CodeText(const TChipRecord& part, const char* label) {
  std::string_view list = ChipCodeList(label);
  for (unsigned k = Field(part, label); k > 0 && !list.empty(); --k) {
    const size_t bar = list.find('|');
    list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
  }
  return std::string(list.substr(0, list.find('|')));
}

namespace {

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

// 12-bit ADCON0: ANS1..ANS0 (bits 7-6), ADCS1..ADCS0 (5-4) where the part
// has a clock choice, CHS1..CHS0 (3-2), GO 1, ADON 0. Parts whose pin bits
// select one pin each get sANn; the others a set of pins per code.
Constants Baseline12Ports(bool pin_per_bit) {
  if (pin_per_bit) return {{"NO_ANALOGS", 0}, {"sAN0", 0x40}, {"sAN1", 0x80}, {"ALL_ANALOG", 0xC0}};
  return {{"NO_ANALOGS", 0}, {"AN2", 0x40}, {"AN0_AN2", 0x80}, {"AN0_AN1_AN2", 0xC0}, {"ALL_ANALOG", 0xC0}};
}

// The argument of SETUP_ADC_PORTS() holds, byte by byte, the bits of the
// registers the part's pins code names, in the order the built-in unpacks
// them (the last register in the lowest byte). One bit a channel: sANn.
Constants ChannelBits(const std::vector<std::pair<unsigned, unsigned>>& channelBits) {
  Constants c = {{"NO_ANALOGS", 0}};
  unsigned all = 0;
  for (const auto& [channel, bit] : channelBits) {
    c.push_back({"sAN" + std::to_string(channel), bit});
    all |= bit;
  }
  c.push_back({"ALL_ANALOG", all});
  return c;
}

// PCFG3:PCFG0 of ADCON1 on the PIC16F87xA and PIC18FXX2: a set of analog
// pins and reference pins (Vref+ on AN3, Vref- on AN2) per code.
Constants PcfgSets() {
  return {{"ALL_ANALOG", 0x00},
          {"AN0_AN1_AN2_AN4_TO_AN7_VSS_VREF", 0x01},
          {"AN0_TO_AN4", 0x02},
          {"AN0_AN1_AN2_AN4_VSS_VREF", 0x03},
          {"AN0_AN1_AN3", 0x04},
          {"AN0_AN1_VSS_VREF", 0x05},
          {"NO_ANALOGS", 0x06},
          {"AN0_AN1_AN4_TO_AN7_VREF_VREF", 0x08},
          {"AN0_TO_AN5", 0x09},
          {"AN0_AN1_AN2_AN4_AN5_VSS_VREF", 0x0A},
          {"AN0_AN1_AN4_AN5_VREF_VREF", 0x0B},
          {"AN0_AN1_AN4_VREF_VREF", 0x0C},
          {"AN0_AN1_VREF_VREF", 0x0D},
          {"AN0", 0x0E},
          {"AN0_VREF_VREF", 0x0F}};
}

// PCFG3:PCFG0 of ADCON1 on the PIC18F2520/4520 and PIC18F2550/4550
// kind: AN0 up to AN(14 - code) analog, AN12 the last.
Constants PcfgRanges() {
  Constants c = {{"ALL_ANALOG", 0x00}};
  for (unsigned code = 3; code <= 13; ++code) c.push_back({"AN0_TO_AN" + std::to_string(14 - code), code});
  c.push_back({"AN0", 0x0E});
  c.push_back({"NO_ANALOGS", 0x0F});
  return c;
}

// The reference range, OR'ed into the SETUP_ADC_PORTS() argument: the
// VCFG bits at `vrefPlus` (Vref+ from its pin) and `vrefMinus` (Vref-).
Constants Ranges(unsigned vrefPlus, unsigned vrefMinus) {
  Constants c = {{"VSS_VDD", 0}, {"VSS_VREF", vrefPlus}};
  if (vrefMinus) c.insert(c.end(), {{"VREF_VDD", vrefMinus}, {"VREF_VREF", vrefPlus | vrefMinus}});
  return c;
}

// PIC24/dsPIC: one bit an input (ADxPCFG) and the range of ADxCON2.
Constants Pic24Ports() {
  Constants c = {{"NO_ANALOGS", 0}, {"ALL_ANALOG", 0xFFFF}};
  for (unsigned n = 0; n < 16; ++n) c.push_back({"sAN" + std::to_string(n), 1u << n});
  for (const auto& range : Ranges(0x10000, 0x20000)) c.push_back(range);
  return c;
}

Constants AdcPorts(const TChipRecord& part, const std::string& code) {
  if (code == "C0:6-7") return Baseline12Ports(Field(part, "Clock Select") == 0);
  // ANSEL bits 3-0; VCFG in ADCON0 bit 6 (the next byte).
  if (code == "C0:6,S:0-3") {
    Constants c = ChannelBits({{0, 0x01}, {1, 0x02}, {2, 0x04}, {3, 0x08}});
    c.push_back({"VSS_VDD", 0});
    c.push_back({"VSS_VREF", 0x4000});
    return c;
  }
  // ANSEL of the 12-bit PIC16F527 and PIC16F570: AN0-AN7, one bit each.
  if (code == "S:0-7") {
    std::vector<std::pair<unsigned, unsigned>> bits;
    for (unsigned n = 0; n <= 7; ++n) bits.push_back({n, 1u << n});
    return ChannelBits(bits);
  }
  if (code == "C1:0-3_AE") return PcfgSets();
  if (code == "C1:0-5_ABE") {
    Constants c = PcfgRanges();
    for (const auto& range : Ranges(0x10, 0x20)) c.push_back(range);
    return c;
  }
  // ANSELH (AN8 up), ADCON1 (VCFG1:0 in bits 5-4), ANSEL (AN0-AN4).
  if (code == "S0:0-7,S1:0-5,C1:4-5") {
    std::vector<std::pair<unsigned, unsigned>> bits;
    for (unsigned n = 0; n <= 4; ++n) bits.push_back({n, 1u << n});
    for (unsigned n = 8; n <= 13; ++n) bits.push_back({n, 0x10000u << (n - 8)});
    Constants c = ChannelBits(bits);
    for (const auto& range : Ranges(0x1000, 0x2000)) c.push_back(range);
    return c;
  }
  if (code == "C1:0-6") return Pic24Ports();
  return {};
}

// The clock divisors of a converter, each with its register bits: the
// converter is on for every entry but ADC_OFF (0), so an entry whose clock
// bits are all clear carries the part's "on" bit (ADON, or an unused bit
// of the clock register).
Constants Clocks(std::initializer_list<std::pair<const char*, unsigned>> divisors) {
  Constants c = {{"ADC_OFF", 0}};
  for (const auto& [name, bits] : divisors) c.push_back({name, bits});
  return c;
}

Constants AdcClock(const TChipRecord& part, const std::string& code) {
  const bool baseline = part.FamilyCode() == kFamily12Bit;
  if (code.empty()) return {{"ADC_OFF", 0}, {"ADC_ON", 1}};
  // ADCON0 bits 5-4 of the 12-bit parts with three channels.
  if (code == "C0:4-5")
    return Clocks({{"ADC_CLOCK_DIV_32", 0x01}, {"ADC_CLOCK_DIV_16", 0x11}, {"ADC_CLOCK_DIV_8", 0x21},
                   {"ADC_CLOCK_INTERNAL", 0x31}});
  // ADCON0 bits 7-6: on the 12-bit PIC16F527/570 00 Fosc/32 .. 11 INTOSC/4,
  // on the 14-bit parts 00 Fosc/2, 01 Fosc/8, 10 Fosc/32, 11 FRC.
  if (code == "C0:6-7" && baseline)
    return Clocks({{"ADC_CLOCK_DIV_32", 0x01}, {"ADC_CLOCK_DIV_16", 0x41}, {"ADC_CLOCK_DIV_8", 0x81},
                   {"ADC_CLOCK_INTERNAL", 0xC1}});
  if (code == "C0:6-7")
    return Clocks({{"ADC_CLOCK_DIV_2", 0x01}, {"ADC_CLOCK_DIV_8", 0x41}, {"ADC_CLOCK_DIV_32", 0x81},
                   {"ADC_CLOCK_INTERNAL", 0xC1}});
  // ADCS2 in ADCON1 bit 6 (the high byte) doubles the divisor of ADCS1:0.
  if (code == "C1:6,C0:6-7")
    return Clocks({{"ADC_CLOCK_DIV_2", 0x0001}, {"ADC_CLOCK_DIV_4", 0x4001}, {"ADC_CLOCK_DIV_8", 0x0041},
                   {"ADC_CLOCK_DIV_16", 0x4041}, {"ADC_CLOCK_DIV_32", 0x0081}, {"ADC_CLOCK_DIV_64", 0x4081},
                   {"ADC_CLOCK_INTERNAL", 0x00C1}});
  // ADCS2:0 in ANSEL bits 6-4 (PIC12F675); ANSEL bit 0 marks "on".
  if (code == "S:4-6")
    return Clocks({{"ADC_CLOCK_DIV_2", 0x01}, {"ADC_CLOCK_DIV_4", 0x41}, {"ADC_CLOCK_DIV_8", 0x11},
                   {"ADC_CLOCK_DIV_16", 0x51}, {"ADC_CLOCK_DIV_32", 0x21}, {"ADC_CLOCK_DIV_64", 0x61},
                   {"ADC_CLOCK_INTERNAL", 0x31}});
  // ADCS2:0 in ADCON2 bits 2-0 and the acquisition time ACQT2:0 in bits
  // 5-3; bit 6 (unused) marks "on".
  if (code == "C2:0-5") {
    Constants c = Clocks({{"ADC_CLOCK_DIV_2", 0x40}, {"ADC_CLOCK_DIV_4", 0x44}, {"ADC_CLOCK_DIV_8", 0x41},
                          {"ADC_CLOCK_DIV_16", 0x45}, {"ADC_CLOCK_DIV_32", 0x42}, {"ADC_CLOCK_DIV_64", 0x46},
                          {"ADC_CLOCK_INTERNAL", 0x43}});
    const unsigned tads[] = {0, 2, 4, 6, 8, 12, 16, 20};
    for (unsigned k = 0; k < 8; ++k) c.push_back({"ADC_TAD_MUL_" + std::to_string(tads[k]), k << 3});
    return c;
  }
  // PIC24/dsPIC: ADCS (Tad = ADCS + 1 cycles) and SAMC of ADxCON3, ADRC for
  // the internal clock; the trigger, format and interrupt rate above them.
  if (code == "C1:0-5") {
    Constants c = {{"ADC_OFF", 0x10000}, {"ADC_CLOCK_INTERNAL", 0x8000}};
    for (unsigned k = 1; k <= 6; ++k) c.push_back({"ADC_CLOCK_DIV_" + std::to_string(1u << k), (1u << k) - 1});
    for (unsigned mul : {0u, 1u, 2u, 4u, 8u, 16u, 31u}) c.push_back({"ADC_TAD_MUL_" + std::to_string(mul), mul << 8});
    c.insert(c.end(), {{"ADC_TRIGGER_MANUAL", 0x00000},
                       {"ADC_TRIGGER_INT0", 0x20000},
                       {"ADC_TRIGGER_TIMER3", 0x40000},
                       {"ADC_TRIGGER_AUTO", 0xE0000},
                       {"ADC_FORMAT_INTEGER", 0x000000},
                       {"ADC_FORMAT_SIGNED_INTEGER", 0x100000},
                       {"ADC_FORMAT_FRACTIONAL", 0x200000},
                       {"ADC_FORMAT_SIGNED_FRACTIONAL", 0x300000},
                       {"ADC_INT_EVERY_SAMPLE", 0x0000000},
                       {"ADC_INT_EVERY_2ND_SAMPLE", 0x0400000},
                       {"ADC_INT_EVERY_4TH_SAMPLE", 0x0C00000},
                       {"ADC_INT_EVERY_8TH_SAMPLE", 0x1C00000},
                       {"ADC_INT_EVERY_16TH_SAMPLE", 0x3C00000}});
    return c;
  }
  return {};
}

Constants AdcRead() { return {{"ADC_START_AND_READ", 7}, {"ADC_START_ONLY", 1}, {"ADC_READ_ONLY", 6}}; }

std::string ConverterSections(const TChipRecord& part) {
  if (Field(part, "ADC Channels") == 0) return "";
  const std::string pins = Field(part, "Pins Select") ? CodeText(part, "Pins Select") : "";
  const std::string clock = Field(part, "Clock Select") ? CodeText(part, "Clock Select") : "";
  std::string t;
  if (const Constants ports = AdcPorts(part, pins); !ports.empty())
    t += Section("A/D converter pins: SETUP_ADC_PORTS()", ports);
  t += Section("A/D converter: SETUP_ADC()", AdcClock(part, clock));
  return t + Section("READ_ADC() modes", AdcRead());
}

}  // namespace

std::string ArgumentConstantsText(const TChipRecord& part) {
  if (part.FamilyCode() != kFamily12Bit) return ConverterSections(part);
  const std::string comparator = CodeText(part, "Comparator");
  std::string t = Section("Timer 0 and the watchdog: SETUP_TIMER_0(), SETUP_COUNTERS(), SETUP_WDT()", Timer0());
  t += Section("RESTART_CAUSE() values", RestartCauses(part.U16(chip::kDeviceId), comparator != "None"));
  if (comparator == "PIC10") t += Section("Comparator: SETUP_COMPARATOR()", OneComparator());
  if (comparator == "506/510") t += Section("Comparators: SETUP_COMPARATOR()", TwoComparators());
  if (CodeText(part, "Voltage Ref") == "0C w/OE,A2") t += Section("Voltage reference: SETUP_VREF()", Reference());
  return t + ConverterSections(part);
}

}  // namespace kx
