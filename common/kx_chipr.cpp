// Record layout of the device database: field access, fuse entries, the
// packed register map and the family codes.
#include "kx_chipr.h"

#include <cstring>
#include <iterator>

#include "platform/text.h"

namespace kx {

namespace {

// Every typed accessor of the record goes through this check before it touches the bytes. The
// limit is tested by subtraction, not as offset + width, because that sum could wrap round for a
// huge offset and pass. A width of 0 exactly at the end of the record is accepted, so callers that
// allow it must not read a byte there.
void CheckRange(size_t offset, size_t width) {
  if (offset > kDeviceRecordSize || width > kDeviceRecordSize - offset)
    throw std::out_of_range("device record field outside the record");
}

}  // namespace

uint8_t TDeviceFileRecord::U8(size_t offset) const {
  CheckRange(offset, 1);
  return bytes[offset];
}

// Multi-byte fields are stored low byte first and put together byte by byte, so the result depends
// neither on the host's byte order nor on the field's alignment: bytes 34 12 give 0x1234.
uint16_t TDeviceFileRecord::U16(size_t offset) const {
  CheckRange(offset, 2);
  return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t TDeviceFileRecord::U32(size_t offset) const {
  CheckRange(offset, 4);
  // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

double TDeviceFileRecord::F64(size_t offset) const {
  CheckRange(offset, 8);
  uint64_t bits = 0;
  // Starts with the byte at offset + 7, the most significant one, and shifts the others in below
  // it, which mirrors the order SetF64 writes.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[offset + i];
  double v;
  // Copying the bits is the defined way to reinterpret them as a double; a pointer cast would
  // break the aliasing rules.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void TDeviceFileRecord::SetU8(size_t offset, uint8_t v) {
  CheckRange(offset, 1);
  bytes[offset] = v;
}

void TDeviceFileRecord::SetU16(size_t offset, uint16_t v) {
  CheckRange(offset, 2);
  bytes[offset] = uint8_t(v);
  bytes[offset + 1] = uint8_t(v >> 8);
}

void TDeviceFileRecord::SetU32(size_t offset, uint32_t v) {
  CheckRange(offset, 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(v >> (8 * i));
}

void TDeviceFileRecord::SetF64(size_t offset, double v) {
  CheckRange(offset, 8);
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes[offset + i] = uint8_t(bits >> (8 * i));
}

// The field is a length byte followed by the characters, and `width` counts both, so a field of 33
// bytes holds at most 32 characters.
std::string TDeviceFileRecord::ShortString(size_t offset, size_t width) const {
  CheckRange(offset, width);
  // A zero-width field may lie right at the end of the record, where even the length byte would be
  // outside.
  if (width == 0) return {};
  // The stored length is limited to the field, so a length byte of 200 in a 33-byte field yields
  // 32 characters instead of running into the next fields.
  size_t len = std::min<size_t>(bytes[offset], width - 1);
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), len);
}

// Text longer than width - 1 is cut without notice. The bytes behind a shorter text keep their
// former content; ShortString does not return them because it stops at the length byte.
void TDeviceFileRecord::SetShortString(size_t offset, size_t width, std::string_view text) {
  CheckRange(offset, width);
  if (width == 0) return;
  size_t len = std::min(text.size(), width - 1);
  bytes[offset] = uint8_t(len);
  std::memcpy(&bytes[offset + 1], text.data(), len);
}

// Bits are numbered through consecutive bytes, lowest bit first: n = 10 is bit 2 of the byte at
// offset + 1. U8 checks the range for the byte actually reached.
bool TDeviceFileRecord::Bit(size_t offset, unsigned n) const { return (U8(offset + n / 8) >> (n % 8)) & 1; }

// Reads the byte, changes the one bit and writes it back, so the other seven flags in that byte
// survive.
void TDeviceFileRecord::SetBit(size_t offset, unsigned n, bool on) {
  uint8_t b = U8(offset + n / 8);
  SetU8(offset + n / 8, on ? uint8_t(b | (1u << (n % 8))) : uint8_t(b & ~(1u << (n % 8))));
}

// Each entry gives a label, the offset in the record and the width in bytes. The table is built on
// the first call and lives until the program ends, so references and pointers into it stay valid.
// The labels are also the keys of the code lists below; renaming one here without its list there
// makes ChipCodeList return nothing for it.
const std::vector<ChipField>& ChipFields() {
  static const std::vector<ChipField> fields = {
      {"DSP Unit", 61, 1}, {"C Device ID", 62, 2}, {"Data Sheet PDF", 64, 33}, {"Obsolete", 97, 1},
      {"MPLAB ID", 98, 2}, {"PAR Code", 100, 2}, {"DIP Pins", 106, 1}, {"Pinout", 107, 1},
      {"C Scratch RAM", 108, 1}, {"Program (words)", 109, 4}, {"Last access loc", 113, 1}, {"Stack", 114, 1},
      {"Data EE (bytes)", 115, 2}, {"Editor Config Location", 117, 2}, {"Data EE Start", 119, 4},
      {"Data EE type", 123, 1}, {"Flash access", 124, 1}, {"Emulator", 125, 1},
      {"70-7F in all RAM banks", 126, 1}, {"Supports external mem", 127, 1}, {"SFR in 100-1FF", 128, 1},
      {"HW Device ID", 130, 2}, {"HW Mask", 132, 2}, {"Programming", 134, 1}, {"ICD", 135, 1},
      {"Tested", 136, 1}, {"Needs -ICD chip", 137, 1}, {"ICD can't calibrate", 138, 1},
      {"3V Programming", 139, 1}, {"ICD needs NOSTVREN", 140, 1}, {"Xmit #1", 1160, 1}, {"Rcv #1", 1161, 1},
      {"Xmit #2", 1162, 1}, {"Rcv #2", 1163, 1}, {"Alt Rcv #1", 1164, 1}, {"Alt Xmit #1", 1165, 1},
      {"9 Bit", 1166, 1}, {"ESCI", 1168, 1}, {"Perif Interrupts", 1169, 1}, {"TRIS", 1170, 1},
      {"Power On Reset", 1171, 1}, {"OSCCAL location", 1172, 1}, {"OSCCON format", 1173, 1},
      {"Par Port", 1174, 1}, {"Direct LCD", 1175, 1}, {"IOC/WPU", 1176, 1}, {"WDT Control", 1177, 1},
      {"RF Unit", 1178, 1}, {"Power PWM", 1179, 1}, {"USB Bus", 1180, 1}, {"Timer 1", 1181, 1},
      {"Timer 2", 1182, 1}, {"Timer 3", 1183, 1}, {"Timer 4", 1184, 1}, {"Timer 5", 1185, 1},
      {"ADC Channels", 1186, 1}, {"Clock Select", 1187, 1}, {"Go/Done Bit", 1188, 1},
      {"Result Format", 1189, 1}, {"Pins Select", 1190, 1}, {"Channel LSB", 1191, 1}, {"ADC Regs", 1192, 1},
      {"ADC Bits", 1193, 1}, {"Continuous Loop", 1194, 1}, {"CAN Bus", 1195, 1}, {"CAN Bus 2", 1196, 1},
      {"I2C Slave", 1197, 1}, {"I2C Master", 1198, 1}, {"Has Adv SPI", 1199, 1}, {"Has SPI", 1200, 1},
      {"SSP Pins", 1201, 1}, {"SPI1", 1202, 1}, {"SPI2", 1203, 1}, {"I2C Pins", 1204, 1},
      {"Comparator", 1205, 1}, {"Voltage Ref", 1207, 1}, {"Voltage Detect", 1208, 1},
      {"PWM Shutdown", 1209, 1}, {"PWM units", 1210, 1}, {"CCP units", 1211, 1}, {"CCP Pins", 1212, 1},
      {"ECCP", 1213, 1}, {"Op Amps", 1214, 1}, {"ULP Wakeup", 1215, 1}, {"Pulse Steering", 1216, 1},
      {"Not Tested", 1217, 1}, {"ID Location", 1218, 4}, {"WDT Base", 1222, 1}, {"CCP Regs", 1223, 1},
      {"Pullups", 1224, 1}, {"Slew Control", 1225, 1}, {"Adv Breaks", 1226, 1}, {"SSP Regs", 1227, 1},
      {"RCSTA", 1228, 1}, {"Timer Regs", 1229, 1}, {"Reset Vector", 1230, 1}, {"Enhanced 16", 1231, 1},
      {"I2C Slave SEN", 1232, 1}, {"Timer 6", 1233, 1}, {"Xmit #3", 1234, 1}, {"Rcv #3", 1235, 1},
      {"Xmit #4", 1236, 1}, {"Rcv #4", 1237, 1}, {"SPI3", 1238, 1}, {"DAC", 1239, 1},
      {"Low Pwr Reg", 1240, 1}, {"Only 3V", 1241, 1}, {"Cap Sen Mod", 1242, 1},
      {"Config Location", 1243, 4}, {"Alt Pin Fun", 1247, 1}, {"RP Pins", 1579, 1}, {"CN Pins", 1580, 1},
      {"SubFamily", 1581, 1}, {"IC1", 1608, 1}, {"IC2", 1609, 1}, {"IC3", 1610, 1}, {"IC4", 1611, 1}, {"IC5", 1612, 1},
      {"IC6", 1613, 1}, {"IC7", 1614, 1}, {"IC8", 1615, 1}, {"OC1", 1616, 1}, {"OC2", 1617, 1},
      {"OC3", 1618, 1}, {"OC4", 1619, 1}, {"OC5", 1620, 1}, {"OC6", 1621, 1}, {"OC7", 1622, 1},
      {"OC8", 1623, 1}, {"INT0", 1624, 1}, {"INT1", 1625, 1}, {"INT2", 1626, 1}, {"INT3", 1627, 1},
      {"INT4", 1628, 1}, {"FLTA", 1632, 1}, {"FLTB", 1633, 1}, {"OCFA", 1634, 1}, {"OCFB", 1635, 1},
      {"Last user RAM", 1636, 2}, {"Timer 2/3", 1638, 1}, {"Timer 4/5", 1639, 1}, {"Timer 6/7", 1640, 1},
      {"Timer 8/9", 1641, 1}, {"DCI", 1642, 1}, {"QEI", 1643, 1}, {"DMA", 1644, 1},
      {"First Y location", 1645, 2}, {"DCI Pins", 1647, 1}, {"Two Modules", 1648, 1},
      {"I2C-2 Pins", 1649, 1}, {"Comparator (24)", 1650, 1}, {"Volt Ref", 1651, 1},
      {"Par Mast Port", 1652, 1}, {"RTC", 1653, 1}, {"CRC Gen", 1654, 1}, {"JTAG", 1655, 1},
      {"Pair Reading", 1656, 1}, {"ODC", 1657, 1}, {"First DMA loc", 1658, 2}, {"DMA size", 1660, 2},
  };
  return fields;
}

// Linear search that ignores case; null means that no field has this label. The pointer refers to
// the static table and must not be freed.
const ChipField* FindChipField(std::string_view label) {
  for (const auto& f : ChipFields())
    if (plat::EqualsIgnoreCase(f.label, label)) return &f;
  return nullptr;
}

namespace {
// The names in `list` are separated by "|", and a name's position counted from 0 is its code.
// Commas belong to the names.
struct CodeList {
  const char* label;
  const char* list;
};
// The order within a list is part of the data format: a new name may only be added at the end,
// because inserting one would shift the codes of all names after it. In "N/A|Type 1|Type 2|Type
// 3", for example, "Type 2" is code 2.
constexpr CodeList kCodeLists[] = {
    {"Emulator", "Unknown|12XA0|14XA0|16XA0|16XB1|16XC0|16XD0|16XE1|16XF0|16XG0|16XH1|16XJ0|16XK0|16XL0|16XN0|16XN1|"
                 "16XP0|16XQ0|16XR0|16XR1|16XS0|16XS1|16XS2|16XT0|16XV0|16XW0|16YB0|16YC0|18XA0|18XB0|18XC0|18XC1|"
                 "18XD0|18XD1|18XE0|18XE1|16XK1|18XG0|12XB0"},
    {"Programming", "UNKNOWN|PIC16F|PIC16FA|PIC18FXXX2/8|PIC18FXX20|PIC18F0XX|PIC16F7X|PIC12F|PIC16F62X|PIC16F81X|"
                    "PIC16F8X|PIC16F8XA|PIC16F62XA|MCP250XX|PIC18FX585|PIC18FX680|PIC1216FXXX|PIC18F24xx8_64|"
                    "PIC1216CXXX|PIC16C50X|dsPIC30Fxxxx|PIC16C66x|PIC18CXX2XX8|PIC18CX01|PIC10F200_4|PIC10F202_6|"
                    "PIC16F54|PIC16F57_9|PIC16F913_4|PIC16F916_7|PIC18F24xx32_64|PIC18F24xx64_64|PIC16F716|"
                    "PIC18FX4X0|PIC12F508|PIC12F509|PIC18FXXJXX|PIC12F609|PIC16F616|PIC24Fxxxx|DSPIC33F_PIC24H|"
                    "DSPIC_1010/2020|PIC18FX3K20|PIC16F886_7|PIC18FX4_5K20|PIC18FX6K20|PIC16F72X|PIC12F519"},
    {"Tested", "Unknown|Prgm Beta|Prgm/Debug Beta|Prgm Good, Debug Beta|Prgm Good, Debug TBD|Prgm Good, No debug|"
               "Prgm/Debug Good"},
    {"Adv Breaks", "N/A|Type 1|Type 2|Type 3"},
    {"Data EE type", "None|84 Sytle|Normal|62x Style|4 word|Reversed|12F519"},
    {"Reset Vector", "At 0|End of ROM"},
    {"Timer 1", "False|True|True/Gate"},
    {"Timer Regs", "Normal|87J11"},
    {"ESCI", "Standard|BAUDCON,FB8|BAUDCTL,11|BAUDCON1|BAUDCON2|BAUDCTL,FAA|BAUDCON+,F7E,F7C|1EUART/1AUART+,F7E|"
             "BAUDCTL,9B|BAUDCTL,187|BAUDCTL+,11|BAUDCTL,19F"},
    {"RCSTA", "None|18|17|FAB|FAB,F6B|FAB,F60|FAC,F9C|19D"},
    {"Go/Done Bit", "14000|ADCON0:1|ADCON0:2"},
    {"Result Format", "n/a|C2:7|C1:7|C0:7"},
    {"Channel LSB", "Bit 0|Bit 1|Bit 2|Bit 3|Bit 4|ADCHS"},
    {"Has Adv SPI", "No|SMP/CKE|SSPCON3"},
    {"I2C Slave", "None|True|w\\Mask F77|w\\Mask SSPADD|w\\Mask 213"},
    {"SSP Regs", "None|14|FC6|FC6,F63|FC6,F86|FC6,F6C|215"},
    {"CCP Pins", "None|C2,C1/B3,B5|C2,C1/E7,G0,G3,G4|C2,D4|C2,B3|A2|B3/B0/B2|C2,C1/B3,G0,G3,G4|C5,D2|C2,E7"},
    {"ECCP", "None|1,FB7,FB6|2,FB7,FB6|1/2/3,F79/F67/F69,FB6/F68/F6A|1,16,17|1,18,19|1,1C,1D|1,97|1,9B,9C,9D|1,FB6|"
             "1/2/3,FBE/FB9/FB4,FBF/FBA/FB5|1/2/3,294/29B/314,295/29C/315"},
    {"OSCCON format", "none|SCS|IRCF|SCS/PLL|SCS/IRCF/T1|SCS/IDLEN/IRCF|Just TUNE|SCS/IRCF/INTSRC|SCS/IRCF|SCS/IDLEN|"
                      "OSCF|PLL5|PLL/TUNE|PLL4|K20|72x"},
    {"WDT Control", "None|Normal|At 0x105|At 0x97|At FC0"},
    {"WDT Base", "18ms|4ms"},
    {"Pullups", "None|A|B|A,B|B,D,E|B,D,E,J|B,D,E,J <set in a>|B,D,E <set in a>|A up/down|B,E"},
    {"IOC/WPU", "None|All|4-7"},
    {"Par Port", "None|PSP|PMP/PSP"},
    {"Direct LCD", "None|31 Seg|24 Seg|48 Seg|42 Seg|33 Seg J|48 Seg J"},
    {"CAN Bus", "None|Normal|Extended"},
    {"Voltage Detect", "None|1.9-4.5|1.9-4.5 High/Low|2.1-4.5|2.1-4.6|2.1-4.2|6xx Style|9xx Style|2.2-4.5 High/Low|"
                       "1.8-3.5"},
    {"Comparator", "None|Normal|630/676|627/628|16F/18F|781/782|One Unit|Port D|Port F|F87/F88|PIC10|635|636/639|91x|"
                   "68x/690|506/510|1x30|616|88x|PIC12|PIC18FK20|87J11"},
    {"Op Amps", "None|One|Two"},
    {"ULP Wakeup", "None|Yes"},
    {"Alt Pin Fun", "none|T1/CCP|SPI/CCP"},
    {"SubFamily", "dsPIC30F|dsPIC30FSMPS|dsPIC33F|PIC24F|PIC24H"},
    {"Flash access", "none|PIC16 2/2|PIC16A 8/8|F87-F88 8/64|PIC18 8/64|PIC18 Read Only|PIC18 64/64|PIC18 8/32|"
                     "PIC18 32/64|PIC16 Read Only|PIC18 64/1024|PIC16 8/32|PIC16 16/32|PIC18 16/64"},
    {"Clock Select", "n/a|C0:6-7|C1:6,C0:6-7|C0:6-7|C2:0-2|C1:4-6|S:4-6|C1:4-7|C2:0-5|C1:6,C0:6-7,C2:3-5|"
                     "C0:2-5,C2:0-6,C3:0-7|C0:4-5|C1:0-5"},
    {"Pins Select", "n/a|C1:0-6|C0:6-7,~C1:0-6|C1:0-5_AFH|C1:0-5_ABE|S:0-7,C0:6|C1:0-2_GP|C1:0-2_AE|C1:0-1|"
                    "S:0-6,C1:4-5|C1:0-3_AE|S:0-7,C1:4-5|S:0-5,C1:4-6|C0:6,S:0-3|C1:0-3_AD|S0:0-7,S1:0,C1:6-7|"
                    "S:0-7,C0:5-6|S:0-7,S1:0-3,C0:6|C0:6-7|C0:6-71|C1:0-4|S0:0-7,S1:0-5,C1:4-5|C1:0-5_AFH1|"
                    "C1:0-5_AFH2|not used|S0:0-7,S1:0-4,C1:4-5|C0:6-7,S0:0-7,S1:0-7I|S:0-5|"
                    "S0:0-5,S1:0-5,S2:0-7,C2:0-2,C1:4-6|S0:0-7,S1:0-7,C2:0-2,C1:4-6|S:0-7"},
    {"ADC Regs", "n/a|1F,9F,9D,9E,1E|FC2,FC1,FC0,FC3,FC4,FB9|8,88,0,9,89|1F,9F,91,9E,1E,93|1F,9F,9B,9E,1E|"
                 "1F,0,9F,9E,1E|1F,9F,11E,9E,1E,11F|7,0,0,8,8|8,0,0,9,9|9,0,0,A,A|1F,9F,188,9E,1E,189|"
                 "FC2,FC1,FC0,FC3,FC4,F7E,F7F|FC2,FC1,0,FC3,FC4,1FC1,1FC2|9D,9E,190,9B,9C,18C,18D,18F|"
                 "1F,9F,185,9E,1E,186,189|9,0,0,A,A,0,2A"},
    {"SSP Pins", "None|C3,C4,C5,A5|B4,B1,B2,B5|B2,B4,B5,B1|C6,C7,C4,A5|C6/D0,C7/D1|C3,C4,C5,F7|B1,B0,C7,A5|"
                 "C5/D3,C4/D2,C7/D1,C6,SSP_RC/SSP_RD|C3/D6,C4/D5,C5/D4,F7/D7|B6,B4,C7,C6|C3/D0,C4/D1,C5/D2,A5/D3"},
    {"CCP Regs", "None|17,1D,97|15,1D,97|FBD,FBA,FB7,F73,F70|F68,F65|FBB,FB6,FB1,F73,F70|293,29A,313,31A,31E"},
    {"Voltage Ref", "None|99 Basic|9D w/OE,A2|9F w/OE,A2|9B two_levels,A2,A3|FB5 w/OE,A2|FB5 w/OE RSS,F5|"
                    "9B w/OE,B0|99 785|118 6xx|99 6xx|185 Basic|19 PIC12F609615|FB5 PIC18K20|0C w/OE,A2|87J11|"
                    "97 Basic|9D FVRCON"},
};

// The PIC24/dsPIC parts' own lists; their other code fields use the lists above.
constexpr const char* kTimerList24 = "None|Yes|C14|C1,none|C3,C4|C1,C2|C3,none|C13,none|C13,G9|C2,C1|C4,C3|E6|E7|A4";
// Shared by SPI1, SPI2 and SPI3, so a change here affects all three. "F6,F7,F8,B2" is a single
// name, code 4.
constexpr const char* kSpiList24 = "None|B6,B5,B4,B2|G6,G7,G8,G9|E8,F2,F3,B2|F6,F7,F8,B2|F6,F2,F3,B2|F6,F7,F8,A15|RP";
// Serves both "CAN Bus" and "CAN Bus 2".
constexpr const char* kCanList24 = "None|F2,F3|G0,G1|F0,F1";
// For plain yes/no fields: code 0 is "False", code 1 is "True".
constexpr const char* kFlagList24 = "False|True";
// A label listed here hides the entry of the same name in kCodeLists when the caller asks for a
// PIC24 part, so the same code can have a different name per family: code 1 of "Flash access" is
// "128/128" here but "PIC16 2/2" in the general list.
constexpr CodeList kCodeLists24[] = {
    {"Timer 1", kTimerList24}, {"Timer 2/3", kTimerList24}, {"Timer 4/5", kTimerList24},
    {"Timer 6/7", kTimerList24}, {"Timer 8/9", kTimerList24}, {"SPI1", kSpiList24}, {"SPI2", kSpiList24},
    {"SPI3", kSpiList24}, {"CAN Bus", kCanList24}, {"CAN Bus 2", kCanList24}, {"QEI", kFlagList24},
    {"DMA", kFlagList24}, {"Comparator (24)", kFlagList24}, {"Volt Ref", kFlagList24},
    {"Par Mast Port", kFlagList24}, {"RTC", kFlagList24}, {"CRC Gen", kFlagList24}, {"JTAG", kFlagList24},
    {"Flash access", "none|128/128|256/2048"},
    {"ADC Bits", "none|10|12"},
    {"Pins Select", "none|B0..15,C1..4,A12,A13,A6,A7,E0..7|A1,A2,B0..3,C0..2,B15..12|A1,A2,B0..3,B15..12|"
                    "A1,A2,B0..3,n,n,n,B15..12|A0,A1,B0..3|A0,A1,B0,B1,B15,B14"},
    {"I2C Slave", "None|True"},
    {"I2C Pins", "None|B4,B5|F3,F2|G2,G3|F8,F7|B8/B6,B9/B5"},
    {"I2C-2 Pins", "None|F5,F4|A14,A15|A2,A3|G7,G8|B8,B9|B3,B2"},
    {"PWM units", "None|6|8|5|4"},
    {"OSCCON format", "none|30F V1|30F V2|30F V3|33F|24F|24H|30F V4"},
    {"DCI", "None|Normal|Type 33"},
    {"DCI Pins", "None|B12,B9,B10,B11|G15,G14,G12,G13"},
    {"CN Pins", "None|C14,C13,B0..B5,G6..G9,B15,D4..D7,F4,F5,D13..D15,A6,A7|"
                "A4,B15,A0,A1,B0..B3,B3,B3,B3,B15,B14,B13,B12,B11,B10,B10,B10,B10,B10,B9,B8,B7,B6,B6,B6,B5,B5,A3,A2|"
                "A4,B15,A0,A1,B0..B3,C0,C1,C2,B15,B14,B13,B12,B11,B10,C7,C6,C9,C8,B9,B8,B7,B6,C4,C5,B5,C3,A3,A2|"
                "C14,C13,B0..B5,G6..G9,B15,D4..D7,F4,F5,D13..D15|C14,C13,B0..B5,G6..G9,B15,D4..D7,F4,F5|"
                "C14,C13,B0..B5,G6..G9,B15,D4..D7,F4,F5,D13..D15,C15,C12,B6..B14,A0..A7,A9,A10,A14,A15,C1:C4,"
                "D0..D3,D8..D12,E0..E9,F0..F3,F6,F7,F8,F12,F13,G0,G1,G12..G15,G2,G3"},
    {"RP Pins", "none|B0..B15,C0..C9|B0,B1,D8,D10,D9,D15,B6..B9,F4,D0,D11,B2,B14,F8,F3,F5,B5,G8,D5,G6,D3,D2,D1,D4,"
                "G7,G9,B4,B15,F2,F13,F12,E8,E9,A15,A14,C14,C1..C4,D12,D14,F7,F6"},
    {"ODC", "None|at 6C0|After LAT"},
    {"WDT Control", "740,FFFF|740,E0FF|740,C0FD|740,C0FF|740,C3FF|740,C1FF|742,C1FF"},
};

// An empty view stands for "no such label". A found view points into a string literal and
// therefore stays valid.
std::string_view FindCodeList(const CodeList* begin, const CodeList* end, std::string_view label) {
  for (const CodeList* c = begin; c != end; ++c)
    if (plat::EqualsIgnoreCase(c->label, label)) return c->list;
  return {};
}
}  // namespace

// With `pic24` set the parts' own lists are tried first and the general ones only when those have
// no entry; "ESCI", for instance, has no entry of its own and falls back. The result is empty when
// neither table knows the label.
std::string_view ChipCodeList(std::string_view label, bool pic24) {
  std::string_view list;
  if (pic24) list = FindCodeList(std::begin(kCodeLists24), std::end(kCodeLists24), label);
  if (list.empty()) list = FindCodeList(std::begin(kCodeLists), std::end(kCodeLists), label);
  return list;
}

// Walks the list name by name and returns the position of the first one equal to `text`, ignoring
// case, or -1 when the label has no list or the name is not in it. "Timer 1" with "Yes" gives 1
// for a PIC24 part and -1 otherwise, since the general list has no such name. Where a name occurs
// twice, as "C0:6-7" does at positions 1 and 3 of "Clock Select", the lower code is returned.
int ChipCodeOf(std::string_view label, std::string_view text, bool pic24) {
  std::string_view list = ChipCodeList(label, pic24);
  int index = 0;
  while (!list.empty()) {
    size_t bar = list.find('|');
    // For the last name `bar` is npos, and substr then takes all that remains.
    if (plat::EqualsIgnoreCase(list.substr(0, bar), text)) return index;
    // This must stop the loop after the last name: npos + 1 wraps to 0, so remove_prefix would
    // remove nothing and the loop would never end.
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
    ++index;
  }
  return -1;
}

// One mask byte per port, in the order A to K, so "c" or "C" reads the third byte. Any other
// letter gives 0, which looks the same as a port whose mask is empty.
uint8_t TChipRecord::PortMask(char letter) const {
  letter = plat::ToUpperAscii(letter);
  return (letter >= 'A' && letter <= 'K') ? U8(chip::kPortMasks + (letter - 'A')) : 0;
}

// Letters outside A to K are ignored, so the bytes next to the masks cannot be overwritten.
void TChipRecord::SetPortMask(char letter, uint8_t mask) {
  letter = plat::ToUpperAscii(letter);
  if (letter >= 'A' && letter <= 'K') SetU8(chip::kPortMasks + (letter - 'A'), mask);
}

// The set is a bit array indexed directly by n: interrupt 10 is bit 2 of its second byte. Numbers
// outside 1 to 255 are ignored, which leaves bit 0 untouched and keeps the write within 32 bytes.
void TChipRecord::SetInterrupt(unsigned n, bool on) {
  if (n >= 1 && n <= 255) SetBit(chip::kInterruptSet, n, on);
}

namespace {
// Entries are 6 bytes long and numbered from 1, so the first one starts at 186, not at 180.
// Callers check the index with FuseIndexValid first.
size_t FuseOffset(unsigned i) { return 180 + 6 * size_t(i); }
bool FuseIndexValid(unsigned i) { return i >= 1 && i <= chip::kFuseEntries; }
}  // namespace

// Collects the entry through the four single getters below, which keeps the bit layout known in
// one place for reading. A bad index yields a default-constructed entry.
TFuseEntry TChipRecord::Fuse(unsigned i) const {
  TFuseEntry e;
  if (!FuseIndexValid(i)) return e;
  e.mask = GetFuseMask(*this, i);
  e.value = TFuseEntry_VALUE(*this, i);
  e.nameIndex = GetFuseNameIndex(*this, i);
  e.word = GetFuseWordNumber(*this, i);
  return e;
}

// Layout of an entry: mask (2 bytes), value (2 bytes), low 8 bits of the name index, then a byte
// shared by two fields. A bad index is ignored. Keep this in step with the getters GetFuseMask to
// GetFuseWordNumber.
void TChipRecord::SetFuse(unsigned i, const TFuseEntry& e) {
  if (!FuseIndexValid(i)) return;
  size_t o = FuseOffset(i);
  SetU16(o, e.mask);
  SetU16(o + 2, e.value);
  SetU8(o + 4, uint8_t(e.nameIndex));
  // The top two bits take bits 8 and 9 of the name index, the lower six the word number; larger
  // values lose their upper bits. Name index 0x2A5 with word 7 is stored as A5 87.
  SetU8(o + 5, uint8_t(((e.nameIndex >> 8) & 3) << 6 | (e.word & 0x3F)));
}

// Rows are 4 bytes long and numbered from 1, so the first lies at kReadRows + 4. An index out of
// range is answered with address 0xFFFF instead of an exception.
TReadRow TIcdRecord::ReadRow(unsigned j) const {
  TReadRow row;
  row.address = 0xFFFF;
  if (j < 1 || j > kReadRowCount) return row;
  const size_t at = kReadRows + 4 * size_t(j);
  row.address = U16(at);
  row.length = U8(at + 2);
  row.method = U8(at + 3);
  return row;
}

void TIcdRecord::SetReadRow(unsigned j, const TReadRow& row) {
  if (j < 1 || j > kReadRowCount) return;
  const size_t at = kReadRows + 4 * size_t(j);
  SetU16(at, row.address);
  SetU8(at + 2, row.length);
  SetU8(at + 3, row.method);
}

uint16_t GetFuseMask(const TDeviceFileRecord& r, unsigned i) { return FuseIndexValid(i) ? r.U16(FuseOffset(i)) : 0; }

uint16_t TFuseEntry_VALUE(const TDeviceFileRecord& r, unsigned i) {
  return FuseIndexValid(i) ? r.U16(FuseOffset(i) + 2) : 0;
}

// Joins the low byte with the top two bits of the shared byte, the reverse of SetFuse: A5 87 gives
// 0xA5 + 2 * 256 = 0x2A5.
uint16_t GetFuseNameIndex(const TDeviceFileRecord& r, unsigned i) {
  if (!FuseIndexValid(i)) return 0;
  size_t o = FuseOffset(i);
  return uint16_t(r.U8(o + 4) | (r.U8(o + 5) >> 6) << 8);
}

// Masks off the two name index bits that share this byte.
uint8_t GetFuseWordNumber(const TDeviceFileRecord& r, unsigned i) {
  return FuseIndexValid(i) ? uint8_t(r.U8(FuseOffset(i) + 5) & 0x3F) : 0;
}

// ---- packed register map ----

namespace {

// Register runs that start at or below this address count upwards, those that start above it count
// downwards. The direction is not stored in the packed map, so packer and unpacker must both
// derive it from here; changing the value would make existing maps unpack to different addresses.
constexpr uint16_t kDirectionSwitch = 0x900;

int DirectionOf(uint16_t address) { return address <= kDirectionSwitch ? 1 : -1; }

// Pair b continues a run from pair a in direction d.
bool ContinuesRun(const AddressPair& a, const AddressPair& b, int d) {
  // Both sums are cut to 16 bits, so that they wrap just as the unpacker's do. With d = -1,
  // (0xFFF, 1) is continued by (0xFFE, 2).
  return uint16_t(a.address + d) == b.address && uint16_t(a.number + 1) == b.number;
}

// Low byte first, as UnpackAddressTable reads it.
void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

// Turns the list into groups, each a head byte, the first address and the first number, ended by a
// 0 byte. A run, where address and number both move by one, needs only these 5 bytes with head
// 0x80 + length; other neighbours form a step group whose head is the plain length and which adds
// two bytes per further pair. The pairs (0x20,5), (0x21,6), (0x22,7) become 83 20 00 05 00, then
// 00.
std::vector<uint8_t> PackAddressBytes(const AddressList& list) {
  // Keeps the length within seven bits, so a step group's head can never reach 0x80 and be taken
  // for a run.
  constexpr size_t kMaxGroup = 126;
  std::vector<uint8_t> out;
  const size_t n = list.size();
  size_t i = 0;
  while (i < n) {
    // Taken from the group's first address and kept for the whole group, even if later pairs cross
    // the switch address; the unpacker does the same.
    const int d = DirectionOf(list[i].address);
    if (i + 1 < n && ContinuesRun(list[i], list[i + 1], d)) {
      size_t len = 1;
      while (i + len < n && len < kMaxGroup && ContinuesRun(list[i + len - 1], list[i + len], d)) ++len;
      out.push_back(uint8_t(0x80 + len));
      PutWord(out, list[i].address);
      PutWord(out, list[i].number);
      i += len;
      continue;
    }
    std::vector<uint8_t> steps;
    size_t len = 1;
    // The test on j + 1 is needed because the body looks one pair ahead, so the list's last pair
    // never joins a step group. For (0x20,5), (0x25,9), (0x30,2) the result is 02 20 00 05 00 05
    // 04, then 01 30 00 02 00, then 00.
    for (size_t j = i + 1; j + 1 < n && len < kMaxGroup; ++j) {
      // The step is measured in the group's direction and cut to 16 bits, so an address lying the
      // other way turns into a large value and fails the range test below.
      int addrStep = d > 0 ? int(uint16_t(list[j].address - list[j - 1].address))
                           : int(uint16_t(list[j - 1].address - list[j].address));
      int numStep = int(int16_t(uint16_t(list[j].number - list[j - 1].number)));
      // A step has to fit one byte: the address part unsigned, the number part signed. A repeated
      // address (step 0) or too wide a jump ends the group, and the pair starts the next one with
      // its full address and number.
      if (addrStep < 1 || addrStep > 254 || numStep < -127 || numStep > 127) break;
      // Pair j begins a run, so it is left to the next group, where the whole run costs 5 bytes
      // instead of 2 per pair.
      if (ContinuesRun(list[j], list[j + 1], d)) break;
      steps.push_back(uint8_t(addrStep));
      steps.push_back(uint8_t(int8_t(numStep)));
      ++len;
    }
    out.push_back(uint8_t(len));
    PutWord(out, list[i].address);
    PutWord(out, list[i].number);
    out.insert(out.end(), steps.begin(), steps.end());
    i += len;
  }
  out.push_back(0);
  return out;
}

// Both limits are checked before anything is copied, so the record is unchanged when this throws.
// Bytes of an older, longer map remain behind the new end marker and do no harm, because reading
// stops at that 0.
void PackAddressTable(TDeviceFileRecord& r, const AddressList& list) {
  if (list.size() > kMaxAddressPairs)
    throw DeviceFileError("register map of " + r.Name() + " has " + std::to_string(list.size()) +
                          " registers, more than " + std::to_string(kMaxAddressPairs));
  std::vector<uint8_t> packed = PackAddressBytes(list);
  // A map that fills the area exactly is allowed: its end marker then sits in the last byte, which
  // the unpacker's loop does not reach, and it stops there by its own limit.
  if (packed.size() > chip::kRegisterMapSize)
    throw DeviceFileError("register map of " + r.Name() + " needs " + std::to_string(packed.size()) +
                          " bytes, more than " + std::to_string(chip::kRegisterMapSize));
  std::memcpy(&r.bytes[chip::kRegisterMap], packed.data(), packed.size());
}

// Replaces the content of `list` with the decoded pairs. Damaged data does not raise an error:
// decoding ends where the area does, and the pairs read so far remain.
void UnpackAddressTable(const TDeviceFileRecord& r, AddressList& list) {
  list.clear();
  const uint8_t* area = &r.bytes[chip::kRegisterMap];
  constexpr size_t kLimit = chip::kRegisterMapSize - 1;  // a reader stops after 999 bytes
  // Once the list is full, further pairs overwrite the last entry, so the list never grows beyond
  // kMaxAddressPairs and its final slot holds the pair decoded last.
  auto append = [&list](uint16_t address, uint16_t number) {
    if (list.size() == kMaxAddressPairs)
      list.back() = {address, number};
    else
      list.push_back({address, number});
  };
  auto word = [area](size_t at) { return uint16_t(area[at] | area[at + 1] << 8); };
  size_t pos = 0;
  while (pos < kLimit) {
    const uint8_t head = area[pos];
    // A head of 0 is the end marker. The second test stops before a group whose 5 fixed bytes
    // would extend past the area.
    if (head == 0 || pos + 5 > chip::kRegisterMapSize) break;
    uint16_t address = word(pos + 1), number = word(pos + 3);
    const int d = DirectionOf(address);
    pos += 5;
    if (head >= 0x80) {
      // The low seven bits are the number of pairs, the first included. Head 83 with address 0x20
      // and number 5 yields 0x20 to 0x22 with numbers 5 to 7.
      for (unsigned k = 0; k < (head & 0x7Fu); ++k) append(uint16_t(address + d * int(k)), uint16_t(number + k));
      continue;
    }
    append(address, number);
    // Counting starts at 1 because the head includes the pair already appended. If the area ends
    // within the group, the remaining steps are dropped, and `pos` is then far enough on to end
    // the outer loop as well.
    for (unsigned k = 1; k < head && pos + 2 <= chip::kRegisterMapSize; ++k, pos += 2) {
      address = uint16_t(address + d * int(area[pos]));
      // The number step is signed, so a byte of FD lowers the number by 3, while the address step
      // above is unsigned and gets its sign from `d`.
      number = uint16_t(number + int8_t(area[pos + 1]));
      append(address, number);
    }
  }
}

// ---- families ----

namespace {
struct FamilyInfo {
  const char* code;
  char letter;
};
// The position is the family index used by the three functions below, so entries must keep their
// order. The last one also serves as the fallback of FamilyIndexOf.
constexpr FamilyInfo kFamilies[8] = {{"LUSK", 'B'},  {"DURN", 'M'},   {"YELM", 'U'}, {"KESH", 'H'},
                                     {"QUIST", 'S'}, {"DORRAN", 'A'}, {"JASK", 'D'}, {"MEM", 'E'}};
}  // namespace

// Bit 7 of the index is ignored, so 0x82 names the same family as 2. For an index of 8 to 127
// after that, `text` keeps what the caller put in it, so set it beforehand.
void FamilyCodeName(unsigned index, std::string& text) {
  unsigned i = index & 0x7F;
  if (i < 8) text = kFamilies[i].code;
}

// The comparison is exact, including case. An unknown code gives 7, which cannot be told from a
// real "MEM".
unsigned FamilyIndexOf(std::string_view codeText) {
  for (unsigned i = 0; i < 8; ++i)
    if (codeText == kFamilies[i].code) return i;
  return 7;
}

// Unlike FamilyCodeName, this takes the index as it is: with bit 7 set the answer is "?", so mask
// it off first if the letter is wanted.
char FamilyLetter(unsigned index) { return index < 8 ? kFamilies[index].letter : '?'; }

}  // namespace kx
