/*
 * Describes the property grids of the part editors as tables of rows, and moves values between a
 * chip record and a grid by means of them. ShowRows adds an item for each row whose field is known
 * and whose condition holds, and binds the item to the row's index; CollectRows follows the
 * bindings back and writes the values into the record. Both must therefore be given the same
 * table. The kind of a row selects the conversion in both directions, so a change to AddRow needs
 * its counterpart in CollectRow.
 */
#include "mvrows.h"

#include "kx_chipr_check.h"
#include "platform/text.h"

namespace mv {

namespace {

using K = RowKind;
using W = RowWhen;
// Short for the unconditional case, to keep the lines of the tables narrow.
constexpr W A = W::Always;

}  // namespace

// An entry gives section, caption, field name, kind, limit, choice list and condition. Rows of one
// section must stand together, since ShowRows starts a section wherever the name changes; an empty
// name puts a row outside the sections. The limit matters for number and text rows only. "MPLAB
// ID" and "Emulator ID" edit the same field under opposite conditions, so only one of them is
// shown. Captions may repeat, as "Config Location" does, because items are tied to rows by index.
const std::vector<PartRow>& Rows8Bit() {
  static const std::vector<PartRow> rows = {
      {"Identification", "C Device ID", "C Device ID", K::Integer, 9999, nullptr, A},
      {"Identification", "Enhanced 16", "Enhanced 16", K::Logical, 1, nullptr, A},
      {"Identification", "MPLAB ID", "MPLAB ID", K::Hex, 0xFFFF, nullptr, W::NotFamily4},
      {"Identification", "Emulator ID", "MPLAB ID", K::Hex, 0xFFFF, nullptr, W::Family4},
      {"Identification", "HW Device ID", "HW Device ID", K::Hex, 0xFFFF, nullptr, A},
      {"Identification", "HW Mask", "HW Mask", K::Hex, 0xFFFF, nullptr, A},
      {"Identification", "Not Tested", "Not Tested", K::Logical, 1, nullptr, A},
      {"Identification", "Only 3V", "Only 3V", K::Logical, 1, nullptr, A},
      {"", "Data Sheet PDF", "Data Sheet PDF", K::DataSheet, 31, nullptr, A},
      {"Package", "DIP Pins", "DIP Pins", K::Integer, 99, nullptr, A},
      {"Package", "Pinout", "Pinout", K::Pinout, 1, nullptr, A},
      {"Tools", "Emulator", "Emulator", K::List, 0, nullptr, A},
      {"Tools", "ICD", "ICD", K::Icd, 0, nullptr, A},
      {"Tools", "Needs -ICD chip", "Needs -ICD chip", K::Logical, 1, nullptr, A},
      {"Tools", "ICD needs NOSTVREN", "ICD needs NOSTVREN", K::Logical, 1, nullptr, A},
      {"Tools", "Programming", "Programming", K::List, 0, nullptr, A},
      {"Tools", "3V Programming", "3V Programming", K::Logical, 1, nullptr, A},
      {"Tools", "Tested", "Tested", K::List, 0, nullptr, A},
      {"Tools", "ICD can't calibrate", "ICD can't calibrate", K::Logical, 1, nullptr, A},
      {"Tools", "Adv Breaks", "Adv Breaks", K::List, 0, nullptr, A},
      {"Memory", "Program (words)", "Program (words)", K::Integer, 0xFFFFFF, nullptr, A},
      {"Memory", "Data EE (bytes)", "Data EE (bytes)", K::DataEe, 65535, nullptr, A},
      {"Memory", "Data EE type", "Data EE type", K::List, 0, nullptr, A},
      {"Memory", "Data EE Start", "Data EE Start", K::Hex, 0x7FFFFFFF, nullptr, A},
      {"Memory", "Stack", "Stack", K::Integer, 128, nullptr, A},
      {"Memory", "Reset Vector", "Reset Vector", K::List, 0, nullptr, A},
      {"Memory", "Config Location", "Editor Config Location", K::Hex, 0xFFFF, nullptr, W::Family0},
      {"Memory", "SFR in 100-1FF", "SFR in 100-1FF", K::Logical, 1, nullptr, A},
      {"Memory", "70-7F in all RAM banks", "70-7F in all RAM banks", K::Logical, 1, nullptr, A},
      {"Memory", "C Scratch RAM", "C Scratch RAM", K::Hex, 0xFF, nullptr, A},
      {"Memory", "Last user RAM", "Last user RAM", K::Hex, 0xFFF, nullptr, W::Enhanced16},
      {"Memory", "Last access loc", "Last access loc", K::Hex, 0xFF, nullptr, W::Family3},
      {"Memory", "Flash access", "Flash access", K::List, 0, nullptr, A},
      {"Memory", "Supports external mem", "Supports external mem", K::Logical, 1, nullptr, A},
      {"Memory", "ID Location", "ID Location", K::Hex, 0xFFFFFF, nullptr, A},
      {"Memory", "Config Location", "Config Location", K::Hex, 0xFFFFFF, nullptr, A},
      {"Timers", "Timer 1", "Timer 1", K::List, 0, nullptr, A},
      {"Timers", "Timer 2", "Timer 2", K::Logical, 1, nullptr, A},
      {"Timers", "Timer 3", "Timer 3", K::Logical, 1, nullptr, A},
      {"Timers", "Timer 4", "Timer 4", K::Logical, 1, nullptr, A},
      {"Timers", "Timer 5", "Timer 5", K::Logical, 1, nullptr, A},
      {"Timers", "Timer 6", "Timer 6", K::Logical, 1, nullptr, A},
      {"Timers", "Timer Regs", "Timer Regs", K::List, 0, nullptr, A},
      {"UART", "9 Bit", "9 Bit", K::Logical, 1, nullptr, A},
      {"UART", "ESCI", "ESCI", K::List, 0, nullptr, A},
      {"UART", "RCSTA", "RCSTA", K::List, 0, nullptr, A},
      {"UART", "Xmit #1", "Xmit #1", K::PinChoice, 0, nullptr, A},
      {"UART", "Rcv #1", "Rcv #1", K::PinChoice, 0, nullptr, A},
      {"UART", "Xmit #2", "Xmit #2", K::PinChoice, 0, nullptr, A},
      {"UART", "Rcv #2", "Rcv #2", K::PinChoice, 0, nullptr, A},
      {"A/D Converter", "ADC Channels", "ADC Channels", K::Integer, 16, nullptr, A},
      {"A/D Converter", "Go/Done Bit", "Go/Done Bit", K::List, 0, nullptr, A},
      {"A/D Converter", "Clock Select", "Clock Select", K::List, 0, nullptr, A},
      {"A/D Converter", "Result Format", "Result Format", K::List, 0, nullptr, A},
      {"A/D Converter", "Channel LSB", "Channel LSB", K::List, 0, nullptr, A},
      {"A/D Converter", "Pins Select", "Pins Select", K::List, 0, nullptr, A},
      {"A/D Converter", "ADC Regs", "ADC Regs", K::List, 0, nullptr, A},
      {"A/D Converter", "ADC Bits", "ADC Bits", K::Integer, 16, nullptr, A},
      {"A/D Converter", "Continuous Loop", "Continuous Loop", K::Logical, 1, nullptr, A},
      {"Synchronous Serial Port", "Has SPI", "Has SPI", K::Logical, 1, nullptr, A},
      {"Synchronous Serial Port", "Has Adv SPI", "Has Adv SPI", K::List, 0, nullptr, A},
      {"Synchronous Serial Port", "I2C Slave", "I2C Slave", K::List, 0, nullptr, A},
      {"Synchronous Serial Port", "I2C Slave SEN", "I2C Slave SEN", K::Logical, 1, nullptr, A},
      {"Synchronous Serial Port", "I2C Master", "I2C Master", K::Logical, 1, nullptr, A},
      {"Synchronous Serial Port", "SSP Pins", "SSP Pins", K::List, 0, nullptr, A},
      {"Synchronous Serial Port", "SSP Regs", "SSP Regs", K::List, 0, nullptr, A},
      {"CCP / PWM", "CCP units", "CCP units", K::Integer, 9, nullptr, A},
      {"CCP / PWM", "CCP Regs", "CCP Regs", K::List, 0, nullptr, A},
      {"CCP / PWM", "CCP Pins", "CCP Pins", K::List, 0, nullptr, A},
      {"CCP / PWM", "ECCP", "ECCP", K::List, 0, nullptr, A},
      {"CCP / PWM", "PWM Shutdown", "PWM Shutdown", K::Logical, 1, nullptr, A},
      {"CCP / PWM", "Power PWM", "Power PWM", K::Logical, 1, nullptr, A},
      {"CCP / PWM", "Pulse Steering", "Pulse Steering", K::Logical, 1, nullptr, A},
      {"Internal Clock", "OSCCAL location", "OSCCAL location", K::Hex, 0xFF, nullptr, A},
      {"Internal Clock", "OSCCON format", "OSCCON format", K::List, 0, nullptr, A},
      {"Other Features", "TRIS", "TRIS", K::Inverted, 1, nullptr, A},
      {"Other Features", "Power On Reset", "Power On Reset", K::Logical, 1, nullptr, A},
      {"Other Features", "Perif Interrupts", "Perif Interrupts", K::Inverted, 1, nullptr, A},
      {"Other Features", "WDT Control", "WDT Control", K::List, 0, nullptr, A},
      {"Other Features", "WDT Base", "WDT Base", K::List, 0, nullptr, A},
      {"Other Features", "Pullups", "Pullups", K::List, 0, nullptr, A},
      {"Other Features", "IOC/WPU", "IOC/WPU", K::List, 0, nullptr, A},
      {"Other Features", "Slew Control", "Slew Control", K::Logical, 1, nullptr, A},
      {"Other Features", "Par Port", "Par Port", K::List, 0, nullptr, A},
      {"Other Features", "Direct LCD", "Direct LCD", K::List, 0, nullptr, A},
      {"Other Features", "Voltage Ref", "Voltage Ref", K::List, 0, nullptr, A},
      {"Other Features", "CAN Bus", "CAN Bus", K::List, 0, nullptr, A},
      {"Other Features", "USB Bus", "USB Bus", K::Logical, 1, nullptr, A},
      {"Other Features", "RF Unit", "RF Unit", K::Logical, 1, nullptr, A},
      {"Other Features", "Voltage Detect", "Voltage Detect", K::List, 0, nullptr, A},
      {"Other Features", "Comparator", "Comparator", K::List, 0, nullptr, A},
      {"Other Features", "Op Amps", "Op Amps", K::List, 0, nullptr, A},
      {"Other Features", "ULP Wakeup", "ULP Wakeup", K::List, 0, nullptr, A},
      {"Other Features", "DAC", "DAC", K::Logical, 1, nullptr, A},
      {"Other Features", "Low Pwr Reg", "Low Pwr Reg", K::Logical, 1, nullptr, A},
      {"Other Features", "Cap Sen Mod", "Cap Sen Mod", K::Logical, 1, nullptr, A},
      {"Other Features", "Alt Pin Fun", "Alt Pin Fun", K::List, 0, nullptr, A},
  };
  return rows;
}

// Built once, on the first call, by a function that can add the numbered pin rows in loops. No row
// here has a condition. Some captions differ from the field they edit: "Data RAM" stands for the
// field "Last user RAM" and "RCON" for "WDT Control", so a caption can be reworded freely while a
// field name cannot.
const std::vector<PartRow>& Rows16Bit() {
  static const std::vector<PartRow> rows = [] {
    std::vector<PartRow> r = {
        {"Identification", "SubFamily", "SubFamily", K::List, 0, nullptr, A},
        {"Identification", "C Device ID", "C Device ID", K::Integer, 9999, nullptr, A},
        {"Identification", "MPLAB ID", "MPLAB ID", K::Hex, 0xFFFF, nullptr, A},
        {"Identification", "HW Device ID", "HW Device ID", K::Hex, 0xFFFF, nullptr, A},
        {"Identification", "HW Mask", "HW Mask", K::Hex, 0xFFFF, nullptr, A},
        {"Identification", "3V Only", "Only 3V", K::Logical, 1, nullptr, A},
        {"", "Data Sheet PDF", "Data Sheet PDF", K::DataSheet, 31, nullptr, A},
        {"Package", "DIP Pins", "DIP Pins", K::Integer, 99, nullptr, A},
        {"Package", "Pinout", "Pinout", K::Pinout, 1, nullptr, A},
        {"Tools", "Emulator", "Emulator", K::List, 0, nullptr, A},
        {"Tools", "ICD", "ICD", K::Icd, 0, nullptr, A},
        {"Tools", "Programming", "Programming", K::List, 0, nullptr, A},
        {"Tools", "3V Programming", "3V Programming", K::Logical, 1, nullptr, A},
        {"Tools", "Tested", "Tested", K::List, 0, nullptr, A},
        {"Tools", "ICD can't calibrate", "ICD can't calibrate", K::Logical, 1, nullptr, A},
        {"Memory", "Program (instr)", "Program (words)", K::Integer, 0xFFFFFF, nullptr, A},
        {"Memory", "Data EE (bytes)", "Data EE (bytes)", K::DataEe, 65535, nullptr, A},
        {"Memory", "Data EE Start", "Data EE Start", K::Hex, 0x7FFFFFFF, nullptr, A},
        {"Memory", "ID Location", "ID Location", K::Hex, 0xFFFFFF, nullptr, A},
        {"Memory", "Config Location", "Config Location", K::Hex, 0xFFFFFF, nullptr, A},
        {"Memory", "Data RAM", "Last user RAM", K::Hex, 0xFFFF, nullptr, A},
        {"Memory", "First Y location", "First Y location", K::Hex, 0xFFFF, nullptr, A},
        {"Memory", "First DMA loc", "First DMA loc", K::Hex, 0xFFFF, nullptr, A},
        {"Memory", "DMA size", "DMA size", K::Hex, 0xFFFF, nullptr, A},
        {"Memory", "Flash row/page", "Flash access", K::List, 0, nullptr, A},
        {"Memory", "Supports external mem", "Supports external mem", K::Logical, 1, nullptr, A},
        {"Timers", "Timer 1", "Timer 1", K::List, 0, nullptr, A},
        {"Timers", "Timer 2/3", "Timer 2/3", K::List, 0, nullptr, A},
        {"Timers", "Timer 4/5", "Timer 4/5", K::List, 0, nullptr, A},
        {"Timers", "Timer 6/7", "Timer 6/7", K::List, 0, nullptr, A},
        {"Timers", "Timer 8/9", "Timer 8/9", K::List, 0, nullptr, A},
        {"UART", "Xmit #1", "Xmit #1", K::PinChoice, 0, nullptr, A},
        {"UART", "Rcv #1", "Rcv #1", K::PinChoice, 0, nullptr, A},
        {"UART", "Xmit #2", "Xmit #2", K::PinChoice, 0, nullptr, A},
        {"UART", "Rcv #2", "Rcv #2", K::PinChoice, 0, nullptr, A},
        {"UART", "Xmit #3", "Xmit #3", K::PinChoice, 0, nullptr, A},
        {"UART", "Rcv #3", "Rcv #3", K::PinChoice, 0, nullptr, A},
        {"UART", "Xmit #4", "Xmit #4", K::PinChoice, 0, nullptr, A},
        {"UART", "Rcv #4", "Rcv #4", K::PinChoice, 0, nullptr, A},
        {"UART", "Alt Xmit #1", "Alt Xmit #1", K::PinChoice, 0, nullptr, A},
        {"UART", "Alt Rcv #1", "Alt Rcv #1", K::PinChoice, 0, nullptr, A},
        {"A/D Converter", "ADC Channels", "ADC Channels", K::Integer, 32, nullptr, A},
        {"A/D Converter", "ADC Bits", "ADC Bits", K::List, 0, nullptr, A},
        {"A/D Converter", "ADC Pins", "Pins Select", K::List, 0, nullptr, A},
        {"A/D Converter", "Two Modules", "Two Modules", K::Logical, 1, nullptr, A},
        {"A/D Converter", "Pair Reading", "Pair Reading", K::Logical, 1, nullptr, A},
        {"Synchronous Serial Port", "SPI1", "SPI1", K::List, 0, nullptr, A},
        {"Synchronous Serial Port", "SPI2", "SPI2", K::List, 0, nullptr, A},
        {"Synchronous Serial Port", "SPI3", "SPI3", K::List, 0, nullptr, A},
        {"Synchronous Serial Port", "I2C Slave", "I2C Slave", K::List, 0, nullptr, A},
        {"Synchronous Serial Port", "I2C Master", "I2C Master", K::Logical, 1, nullptr, A},
        {"Synchronous Serial Port", "I2C Pins", "I2C Pins", K::List, 0, nullptr, A},
        {"Synchronous Serial Port", "I2C-2 Pins", "I2C-2 Pins", K::List, 0, nullptr, A},
        {"PWM", "PWM units", "PWM units", K::List, 0, nullptr, A},
        {"PWM", "FLTA", "FLTA", K::PinChoice, 0, nullptr, A},
        {"PWM", "FLTB", "FLTB", K::PinChoice, 0, nullptr, A},
    };
    // These texts serve as caption and as field name at once. A name that FindChipField does not
    // know makes ShowRows leave the row out without a message.
    static const char* const kCapture[] = {"IC1", "IC2", "IC3", "IC4", "IC5", "IC6", "IC7", "IC8"};
    static const char* const kCompare[] = {"OC1", "OC2", "OC3", "OC4", "OC5", "OC6", "OC7", "OC8"};
    static const char* const kExternal[] = {"INT0", "INT1", "INT2", "INT3", "INT4"};
    for (const char* c : kCapture) r.push_back({"Input Capture", c, c, K::PinChoice, 0, nullptr, A});
    for (const char* c : kCompare) r.push_back({"Output Compare", c, c, K::PinChoice, 0, nullptr, A});
    // Added right after the OC rows so that they fall into the same "Output Compare" section.
    r.push_back({"Output Compare", "OCFA", "OCFA", K::PinChoice, 0, nullptr, A});
    r.push_back({"Output Compare", "OCFB", "OCFB", K::PinChoice, 0, nullptr, A});
    for (const char* c : kExternal) r.push_back({"Ext Interrupts", c, c, K::PinChoice, 0, nullptr, A});
    // Kept apart from the first list because the order of the vector is the order in the grid, and
    // these rows come after the generated ones.
    const std::vector<PartRow> tail = {
        {"Internal Clock", "Internal OSC", "OSCCON format", K::List, 0, nullptr, A},
        {"Other Features", "DSP Unit", "DSP Unit", K::Logical, 1, nullptr, A},
        {"Other Features", "CAN Bus 1", "CAN Bus", K::List, 0, nullptr, A},
        {"Other Features", "CAN Bus 2", "CAN Bus 2", K::List, 0, nullptr, A},
        {"Other Features", "DCI", "DCI", K::List, 0, nullptr, A},
        {"Other Features", "DCI Pins", "DCI Pins", K::List, 0, nullptr, A},
        {"Other Features", "QEI", "QEI", K::List, 0, nullptr, A},
        {"Other Features", "DMA", "DMA", K::List, 0, nullptr, A},
        {"Other Features", "CN Pins", "CN Pins", K::List, 0, nullptr, A},
        {"Other Features", "RP Pins", "RP Pins", K::List, 0, nullptr, A},
        {"Other Features", "ODC", "ODC", K::List, 0, nullptr, A},
        {"Other Features", "Comparator", "Comparator (24)", K::List, 0, nullptr, A},
        {"Other Features", "Volt Ref", "Volt Ref", K::List, 0, nullptr, A},
        {"Other Features", "Par Mast Port", "Par Mast Port", K::List, 0, nullptr, A},
        {"Other Features", "RTC", "RTC", K::List, 0, nullptr, A},
        {"Other Features", "CRC Gen", "CRC Gen", K::List, 0, nullptr, A},
        {"Other Features", "JTAG", "JTAG", K::List, 0, nullptr, A},
        {"Other Features", "RCON", "WDT Control", K::List, 0, nullptr, A},
    };
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
  }();
  return rows;
}

std::string PinChoices(unsigned pinsPerPort, bool withRp) {
  std::string text = "na";
  for (char letter : std::string("ABCDEFGHJ"))
    for (unsigned bit = 0; bit < pinsPerPort; ++bit) text += "|" + std::string(1, letter) + std::to_string(bit);
  // Placed last, so that the positions of the pins are the same with and without it.
  if (withRp) text += "|RP";
  return text;
}

// Compares the part's family or its enhanced flag with the row's condition. The switch has no
// default, so a compiler that checks enum switches can point out a condition that was added but
// not handled; a value outside the enum hides the row.
bool RowShown(const PartRow& row, const RowContext& c) {
  switch (row.when) {
    case W::Always: return true;
    case W::Family0: return c.family == kx::kFamily12Bit;
    case W::Family3: return c.family == kx::kFamilyPic18;
    case W::Family4: return c.family == kx::kFamilySx;
    case W::NotFamily4: return c.family != kx::kFamilySx;
    case W::Enhanced16: return c.enhanced;
  }
  return false;
}

// The pin and ICD choices come from the context, because they are not fixed per field. Other rows
// use their own list if they have one. The two tables above set none, so their List rows get the
// code list that belongs to the field, chosen with the pic24 flag.
std::string RowChoices(const PartRow& row, const RowContext& c) {
  if (row.kind == K::PinChoice) return c.pinChoices;
  if (row.kind == K::Icd) return c.icdNames;
  if (row.list) return row.list;
  return std::string(kx::ChipCodeList(row.field, c.pic24));
}

// Looks up by field name, not by caption. The result is null for an unknown name, and both
// ShowRows and CollectRows then skip the row.
const kx::ChipField* RowField(const PartRow& row) { return kx::FindChipField(row.field); }

namespace {

// Reads the field as an unsigned number of its width. A width other than 1, 2 or 4 gives 0, and
// WriteNumber leaves such a field untouched.
uint32_t ReadNumber(const kx::TChipRecord& r, const kx::ChipField& f) {
  switch (f.width) {
    case 1: return r.U8(f.offset);
    case 2: return r.U16(f.offset);
    case 4: return r.U32(f.offset);
    default: return 0;
  }
}

// The casts keep only the low bits: 123 hexadecimal written to a one-byte field would be stored as
// 23. The ranges given to the grid have to keep numbers within the width.
void WriteNumber(kx::TChipRecord& r, const kx::ChipField& f, uint32_t v) {
  switch (f.width) {
    case 1: r.SetU8(f.offset, uint8_t(v)); break;
    case 2: r.SetU16(f.offset, uint16_t(v)); break;
    case 4: r.SetU32(f.offset, v); break;
    default: break;
  }
}

// A number row's range: the database check's range for the field where it
// sets one, so that no entry makes a database the programs refuse; else
// the row's own limit, a one-byte hexadecimal row at most FF.
std::pair<int64_t, int64_t> RowRange(const PartRow& row, const kx::ChipField& f, const kx::TChipRecord& r) {
  // The limits are asked with the whole record at hand, not just the field, and they replace the
  // row's own limit completely, also where they are wider.
  uint32_t low = 0, high = 0;
  if (kx::FieldLimits(r, f.label, low, high)) return {low, high};
  // A row limit of FFF becomes FF on a one-byte field, since WriteNumber would cut off the higher
  // digit.
  if (f.width == 1 && row.kind == K::Hex) return {0, std::min<int64_t>(row.limit, 0xFF)};
  return {0, row.limit};
}

int AddNumberRow(Grid& grid, const PartRow& row, const kx::ChipField& f, const kx::TChipRecord& r) {
  const auto [low, high] = RowRange(row, f, r);
  // The grid takes the upper bound before the lower one, the reverse of the order in the pair.
  return grid.AddGridInteger(row.caption, ReadNumber(r, f), row.kind == K::Hex, high, low);
}

// Returns the index of the new grid item, which ShowRows binds to the row, or -1 for a kind that
// is not handled. The record is not const because the Pinout case can change it.
int AddRow(Grid& grid, const PartRow& row, const kx::ChipField& f, kx::TChipRecord& r, const RowContext& c) {
  switch (row.kind) {
    case K::Logical: return grid.AddGridLogical(row.caption, ReadNumber(r, f) != 0);
    // The field holds the opposite of what the row shows: a stored 0 appears as true and a stored
    // 1 as false. CollectRow turns it round again.
    case K::Inverted: return grid.AddGridLogical(row.caption, (ReadNumber(r, f) ^ 1) != 0);
    case K::Integer:
    case K::Hex: return AddNumberRow(grid, row, f, r);
    // The record counts in units of 16 bytes and the row shows bytes: a stored 16 appears as 256.
    // Widening to 64 bits first keeps the product from overflowing, and the row's limit is in
    // bytes too.
    case K::DataEe: return grid.AddGridInteger(row.caption, int64_t(ReadNumber(r, f)) * 16, false, row.limit, 0);
    case K::List:
    case K::PinChoice:
    case K::Icd: return grid.AddGridList(row.caption, ReadNumber(r, f), RowChoices(row, c));
    // The name is stored without its extension, which is added for display only. An empty field
    // appears as ".pdf", and CollectRow turns that back into an empty name.
    case K::DataSheet: return grid.AddGridString(row.caption, r.ShortString(f.offset, 33) + ".pdf", int(row.limit));
    case K::Pinout: {
      // A control character, including 0, cannot be shown, so it is replaced by a question mark in
      // the record itself and not just in the grid. Showing a part can therefore change its
      // record.
      if (r.U8(f.offset) < ' ') r.SetU8(f.offset, '?');
      return grid.AddGridString(row.caption, std::string(1, char(r.U8(f.offset))), int(row.limit));
    }
  }
  return -1;
}

// The inverse of AddRow: takes the item's value or text and stores it in the form the record uses.
// Only the field of this row is written.
void CollectRow(const Grid& grid, int item, const PartRow& row, const kx::ChipField& f, kx::TChipRecord& r) {
  const GridItem& g = grid.Item(item);
  switch (row.kind) {
    // Any value other than 0 is stored as exactly 1.
    case K::Logical: WriteNumber(r, f, g.value ? 1 : 0); break;
    case K::Inverted: WriteNumber(r, f, g.value ? 0 : 1); break;
    case K::Integer:
    case K::Hex:
    case K::List:
    case K::PinChoice:
    case K::Icd: WriteNumber(r, f, uint32_t(g.value)); break;
    // The division drops a remainder: 100 bytes are stored as 6 units and come back as 96.
    case K::DataEe: WriteNumber(r, f, uint32_t(g.value / 16)); break;
    case K::DataSheet: {
      std::string text = g.text;
      // Cuts off a dot with the three characters after it, whatever they are: "manual.pdf" becomes
      // "manual", while "manual.html" stays whole because its dot is one place further left. The
      // size test comes first, as size() - 4 would wrap round for a shorter text.
      if (text.size() > 3 && text[text.size() - 4] == '.') text.resize(text.size() - 4);
      r.SetShortString(f.offset, 33, text);
      break;
    }
    // An emptied row gets the same question mark that AddRow uses for a character it cannot show.
    case K::Pinout: r.SetU8(f.offset, g.text.empty() ? uint8_t('?') : uint8_t(g.text[0])); break;
  }
}

}  // namespace

// Fills the grid from the record, starting from an empty one so that no binding to an earlier
// table is left. Sections open and close as the rows are walked: the data sheet row, whose section
// is empty, ends "Identification", stands by itself, and the next row opens "Package".
void ShowRows(Grid& grid, const std::vector<PartRow>& rows, kx::TChipRecord& record, const RowContext& context) {
  grid.Clear();
  std::string section;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PartRow& row = rows[i];
    const kx::ChipField* f = RowField(row);
    // This test comes before the section handling, so a section whose rows are all left out gets
    // no heading.
    if (!f || !RowShown(row, context)) continue;
    if (row.section != section) {
      if (!section.empty()) grid.EndGridSection();
      section = row.section;
      if (!section.empty()) grid.AddGridSection(section);
    }
    // The binding is the index in rows, not a count of the rows shown; the two differ as soon as a
    // row has been skipped.
    grid.Bind(AddRow(grid, row, *f, record, context), int(i));
  }
  // The loop closes a section only when another begins, so the last one is closed here, unless the
  // last row shown stood outside the sections.
  if (!section.empty()) grid.EndGridSection();
}

// Goes through the items of the grid and not through the table, so the field of a row that was not
// shown keeps its value in the record. Where two rows share a field, as with "MPLAB ID", only the
// one on display writes it.
void CollectRows(const Grid& grid, const std::vector<PartRow>& rows, kx::TChipRecord& record) {
  for (size_t i = 0; i < grid.Items().size(); ++i) {
    const int binding = grid.Items()[i].binding;
    // Items with a negative binding belong to no row. The upper bound keeps an index that does not
    // fit this table from reading past its end, but it cannot tell whether the grid was filled
    // from another table.
    if (binding < 0 || size_t(binding) >= rows.size()) continue;
    if (const kx::ChipField* f = RowField(rows[size_t(binding)])) CollectRow(grid, int(i), rows[size_t(binding)], *f, record);
  }
}

}  // namespace mv
