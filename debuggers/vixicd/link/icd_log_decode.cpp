// Decoding the bytes of the link for the communication log.
#include <functional>
#include <map>

#include "icd_errors.h"
#include "icd_link.h"
#include "icd_log.h"

namespace icd {

namespace {

// The payload of one packet and the field lines written from it.
class Fields {
 public:
  explicit Fields(const std::string& payload) : p_(payload) {}
  size_t Size() const { return p_.size(); }
  // Reading past the end gives 0 instead of failing, so a field decoder can ask for a byte that a
  // short payload does not have.
  uint8_t At(size_t i) const { return i < p_.size() ? uint8_t(p_[i]) : 0; }
  std::string Rest(size_t from) const { return from < p_.size() ? p_.substr(from) : std::string(); }
  // An address field: high byte first, no separators.
  std::string Address(size_t bytes) const {
    std::string text = "\tAddress: ";
    // The payload holds the low address byte first, so the loop runs from the highest index down.
    // With three address bytes, 34 12 00 is printed as 001234.
    for (size_t i = bytes; i-- > 0;) text += Format("%.2X", At(i));
    return text;
  }

 private:
  std::string p_;
};

using Decoder = std::function<std::string(const Fields&)>;

// One table entry, keyed by the packet's code. DecodePacket prints `text` for each packet with
// that code, but calls `fields` only when the payload size passes the test made from `need` and
// `exact`. A decoder may thus rely on `need` bytes being there.
struct Description {
  const char* text;
  Decoder fields;  // empty: no fields
  size_t need;     // payload bytes the fields need
  bool exact;      // the fields need exactly that many
  bool sameLine;   // the first field follows the description on its line
};

std::string DataLines(const std::string& data) { return "\tData:\n\t" + HexDump(data) + "\n"; }

Decoder AddressData(size_t addressBytes) {
  // The address size is captured by value because the returned decoder is stored in a table and
  // outlives this call. Whatever follows the address is dumped as data, and may be empty.
  return [addressBytes](const Fields& f) { return f.Address(addressBytes) + "\n" + DataLines(f.Rest(addressBytes)); };
}

Decoder AddressCount(size_t addressBytes) {
  return [addressBytes](const Fields& f) {
    std::string count;
    // Count bytes are printed in payload order, unlike the address, which is reversed. For three
    // address bytes, the payload 00 10 00 40 gives address 001000 and count 40.
    for (size_t i = addressBytes; i < f.Size(); ++i) count += Format("%.2X", f.At(i));
    return f.Address(addressBytes) + "\n" + "\tCount: " + count + "\n";
  };
}

Decoder Labelled(std::initializer_list<const char*> labels) {
  // The labels are copied into a vector since the array behind an initializer_list ends with the
  // call, while the decoder lives on in a table. Label i is paired with payload byte i, so the
  // order of the labels must follow the payload layout, and `need` in the table entry should equal
  // their number.
  std::vector<const char*> names(labels);
  return [names](const Fields& f) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += std::string(names[i]) + Format("%.2X", f.At(i)) + "\n";
    return text;
  };
}

std::string BaudField(const Fields& f) {
  // The raw code is printed beside the rate because CodeToBaud returns 0 for a code it does not
  // know; the number in brackets then still tells which code was on the wire.
  return "\tBaud rate: " + std::to_string(CodeToBaud(f.At(0))) + " (" + std::to_string(f.At(0)) + ")\n";
}

std::string VersionFields(const Fields& f) {
  return Format("\tMajor version number: %.2X\n\tMinor version number: %.2X\n", f.At(0), f.At(1));
}

std::string BootHelloFields(const Fields& f) {
  return Format("\tMajor version: %.2X\n\tMinor version number: %.2X\n\tHardware revision: %.2X\n", f.At(0), f.At(1),
                f.At(2));
}

// Commands from the PC, looked up by code when DecodePacket is called with `sent` true. Entries
// with `exact` set lose their field lines when the payload has another size. The write commands
// use a minimum instead, as their data after the address varies in length, and they put the
// address on the description's line.
const std::map<uint8_t, Description>& HostTable() {
  // Built once on first use and then only read, so the references that DecodePacket takes into it
  // stay valid.
  static const std::map<uint8_t, Description> table = {
      {0x10, {"Report firmware version ", nullptr, 0, false, false}},
      {0x11, {"Change baud rate ", BaudField, 1, true, false}},
      {0x12, {"Test RS232 Link ", [](const Fields& f) { return DataLines(f.Rest(0)); }, 64, true, false}},
      {0x14, {"Set signal states ", Labelled({"\tPort A Tris: ", "\tPort B Tris: ", "\tPort C Tris: ",
                                              "\tPort A Data: ", "\tPort B Data: ", "\tPort C Data: "}),
              6, true, false}},
      {0x15, {"Report signal states ", nullptr, 0, false, false}},
      {0x16, {"Test Target ", nullptr, 0, false, false}},
      {0x17, {"Write to the ICD data EEPROM ", AddressData(1), 1, false, true}},
      {0x18, {"Read from the ICD data EEPROM ", AddressCount(1), 2, true, false}},
      {0x19, {"gets hardware revision from bootloader", nullptr, 0, false, false}},
      {0x1A, {"gets supported target family", nullptr, 0, false, false}},
      {0x1B, {"gets maximum supported packet size", nullptr, 0, false, false}},
      {0x1C, {"toggle clk and data pins", nullptr, 0, false, false}},
      {0x20, {"Set brevan pinout and vdd ", Labelled({"\tPinout: ", "\tlsb vdd: ", "\tlsb vdd: "}), 3, true, false}},
      {0x21, {"Brevan deactivate ", Labelled({"\tstatus: "}), 1, true, false}},
      {0x22, {"Set brevan vpp ", Labelled({"\tvpp: "}), 1, true, false}},
      {0x23, {"Brevan Set Status ", Labelled({"\tstatus: "}), 1, true, false}},
      {0x24, {"Brevan read target vdd ", Labelled({"\tsource: "}), 1, true, false}},
      {0x25, {"Brevan Button Control ",
              [](const Fields& f) { return std::string(f.At(0) ? "status:enabled" : "status:disabled") + "\n"; }, 1,
              true, false}},
      {0x26, {"configure the set pinout(vp,clk,data,vdd to 5)", nullptr, 0, false, false}},
      {0x31, {"Start firmware reload ", nullptr, 0, false, false}},
      {0x32, {"Write to ICD ROM ", AddressData(3), 3, false, true}},
      {0x33, {"Firmware reload is finished ", nullptr, 0, false, false}},
      {0x34, {"Read from the ICD ROM ", AddressCount(3), 4, true, false}},
      {0x3A, {"Erase ICD ROM ", AddressCount(3), 4, true, false}},
      {0x40, {"Turn on progamming voltage ",
              [](const Fields& f) {
                return std::string(f.At(0) ? "caldra-3v running at 3 volts" : "std caldra running at 5 volts") + "\n";
              },
              1, true, false}},
      {0x41, {"Set target ROM access ",
              [](const Fields& f) { return AccessModeName(f.At(0)) + " " + HexDump(f.Rest(0)) + "\n"; }, 1, true,
              false}},
      {0x42, {"Write to the target ROM ", AddressData(3), 3, false, true}},
      {0x43, {"Erase the target ",
              [](const Fields& f) {
                // The array has three names, so the range test must come before the indexing; an
                // erase kind of 3 or more prints the unknown text.
                static const char* const kKinds[] = {"Program space", "EEPROM data", "Bulk erase"};
                return std::string(f.At(0) < 3 ? kKinds[f.At(0)] : "Unknown erase type") + "\n";
              },
              1, true, false}},
      {0x44, {"Read from the target ROM ",
              [](const Fields& f) {
                // The count is one byte, or two with the low byte first, which is why this entry
                // asks for at least 4 bytes and not exactly 4. The payload 00 10 00 40 01 gives
                // count 0140, and without the last byte it gives 40.
                std::string count = f.Size() >= 5 ? Format("%.4X", f.At(3) | f.At(4) << 8) : Format("%.2X", f.At(3));
                return f.Address(3) + "\n\tCount: " + count + "\n";
              },
              4, false, false}},
      {0x45, {"Write to the target data EEPROM ", AddressData(2), 2, false, true}},
      {0x46, {"Read from the target data EEPROM ", AddressCount(2), 3, true, false}},
      {0x47, {"Turn off programming voltage ", nullptr, 0, false, false}},
      {0x50, {"Hold the target in reset ", nullptr, 0, false, false}},
      {0x51, {"Release the target from reset ", nullptr, 0, false, false}},
      {0x52, {"Reset the target into the debugger ", nullptr, 0, false, false}},
      {0x53, {"Halt the target ", nullptr, 0, false, false}},
      {0x54, {"Continue ",
              [](const Fields& f) { return f.Address(3) + "\n" + Format("\tUserstream: %.2X\n", f.At(3)); }, 4, true,
              false}},
      {0x55, {"Single step the target", nullptr, 0, false, false}},
      {0x56, {"Check the debugger ", nullptr, 0, false, false}},
      {0x60, {"Debugger read RAM 8 ", AddressCount(2), 3, true, false}},
      {0x61, {"Debugger write RAM ", AddressData(2), 2, false, true}},
      {0x62, {"Debugger read target data EEPROM ", AddressCount(2), 3, true, false}},
      {0x63, {"Debugger write target data EEPROM ", AddressData(2), 2, false, true}},
      {0x64, {"Debugger writes to target ROM", AddressData(3), 3, false, true}},
      {0x65, {"Debugger reads from target ROM", AddressCount(3), 4, true, false}},
      {0x66, {"Debugger reads target speed", nullptr, 0, false, false}},
      {0x67, {"Debugger reads target stack", AddressCount(2), 3, true, false}},
      {0x68, {"Debugger writes target stack", AddressData(2), 2, false, true}},
      {0x69, {"Debugger read RAM 16", AddressCount(2), 3, true, false}},
      {0xB0, {"Start firmware", nullptr, 0, false, false}},
      {0xB2, {"Set target ",
              [](const Fields& f) {
                static const char* const kFamilies[] = {"PIC16", "PIC18", "DSPIC"};
                // Three bytes are shown: the family by name, the access mode through
                // AccessModeName as for command 0x41, and the third as a plain decimal number.
                return std::string(f.At(0) < 3 ? kFamilies[f.At(0)] : "Unknown chip type") + "\n" +
                       AccessModeName(f.At(1)) + "\n" + std::to_string(f.At(2)) + "\n";
              },
              3, true, false}},
  };
  return table;
}

// Replies from the unit, looked up when `sent` is false. Apart from the baud rate reply 0x91, the
// sizes here are minimums, so a longer reply still gets its fields decoded.
const std::map<uint8_t, Description>& UnitTable() {
  static const std::map<uint8_t, Description> table = {
      {0x38, {"ICD read ICD ROM ", AddressData(3), 3, false, false}},
      {0x90, {"Report ICD firmware version ", VersionFields, 2, false, false}},
      {0x91, {"Change baud rate ", BaudField, 1, true, false}},
      {0x92, {"Test RS232 link ",
              [](const Fields& f) {
                // Byte 0 is the verdict, with nonzero meaning bad data; the dump starts at byte 1
                // so that it shows just the bytes after the verdict.
                return std::string(f.At(0) ? "\tData is bad" : "\tData is good") + "\t" + HexDump(f.Rest(1)) + "\n";
              },
              1, false, false}},
      {0x95, {"Signal States ",
              Labelled({"\tPort A: ", "\tPort B: ", "\tPort C: ", "\tAI   0: ", "\tAI   1: "}), 5, false, false}},
      {0x96, {"", nullptr, 0, false, false}},
      {0x97, {"ICD reads target speed ",
              [](const Fields& f) { return Format("\tSpeed: %.2X %.2X\n", f.At(1), f.At(0)); }, 2, false, false}},
      {0xA0, {"BREVAN button pressed ", Labelled({"\tstatus: "}), 1, false, false}},
      {0xA1, {"Report BREVAN firmware version ", VersionFields, 2, false, false}},
      {0xA2, {"BREVAN reads target VDD ",
              [](const Fields& f) { return Format("\thvdd,lvdd: %.2X%.2X\n", f.At(1), f.At(0)); }, 2, false, false}},
      {0xB1, {"Firmware needs reloading ", nullptr, 0, false, false}},
      {0xC4, {"ICD read target ROM ", AddressData(3), 3, false, false}},
      {0xD0, {"Target status ",
              [](const Fields& f) {
                // Byte 0 is the run state and bytes 1 to 3 are the program counter, low byte
                // first. The payload 00 34 12 00 reads as a halted target at 001234.
                return std::string(f.At(0) ? "\tTarget running\n" : "\tTarget halted\n") +
                       Format("\tCurrent PC: %.2X%.2X%.2X\n", f.At(3), f.At(2), f.At(1));
              },
              4, false, false}},
      {0xE0, {"ICD reads target RAM ", AddressData(2), 2, false, true}},
      {0xE1, {"BREVAN bootloader hardware version ", BootHelloFields, 3, false, false}},
      {0xE2, {"ICD reads target data EEPROM ", AddressData(2), 2, false, false}},
      {0xE3, {"ICD EEPROM data ", AddressData(1), 1, false, false}},
      {0xE4, {"ICD Bootloader hardware revision ", BootHelloFields, 3, false, false}},
      {0xE5, {"ICD reads supported target family",
              [](const Fields& f) {
                // Only these four values have a name. Another value, such as 5, is reported as
                // unknown and not split into families.
                switch (f.At(0)) {
                  case 1: return std::string("\tPIC16\n");
                  case 2: return std::string("\tPIC18\n");
                  case 3: return std::string("\tPIC16 and PIC18\n");
                  case 7: return std::string("\tPIC16,PIC18 and DSPIC\n");
                  default: return std::string("\tunknown target family\n");
                }
              },
              1, false, false}},
      {0xE6, {"ICD reads stack ", AddressData(2), 2, false, false}},
      {0xE7, {"ICD reads maximum supported packet size ",
              [](const Fields& f) {
                // The size comes as one byte, or as two with the low byte first: 40 prints as 40,
                // and 00 01 prints as 0100.
                if (f.Size() == 1) return Format("\tPacket Size: %.2X\n", f.At(0));
                return "\tPacket Size: " + Format("%.4X", f.At(0) | f.At(1) << 8) + "\n";
              },
              1, false, false}},
      {0xFF, {"The ICD unit is in the wrong mode ", nullptr, 0, false, false}},
  };
  return table;
}

// Turns a framed packet into text: it finds the code and payload, picks the table by direction,
// adds the fields when the payload size fits, and checks the checksum last. A bad checksum is
// appended to the decoded text and does not replace it, so a damaged packet still shows what it
// seemed to be.
std::string DecodePacket(const std::string& bytes, bool sent) {
  // With fewer than three bytes there is no code at index 2 to look up, so the raw bytes are
  // logged instead.
  if (bytes.size() < 3) return "Packet length is too short \t" + HexDump(bytes);
  std::string copy = bytes;
  // A zero length byte marks the long form, where two more length bytes follow. Removing them from
  // the copy puts the code at index 2 and the payload at index 3 in both forms. A frame cut to
  // four bytes leaves two, and copy[2] then reads the string's terminating null, which no table
  // lists.
  if (uint8_t(copy[1]) == 0 && copy.size() >= 4) copy.erase(2, 2);
  uint8_t code = uint8_t(copy[2]);
  // The payload: after the code, without the checksum byte.
  std::string payload = copy.size() > 4 ? copy.substr(3, copy.size() - 4) : std::string();
  const auto& table = sent ? HostTable() : UnitTable();
  auto it = table.find(code);
  std::string text;
  if (it == table.end()) {
    // The dump uses the frame as it came, including any long length bytes that were removed from
    // the copy.
    text = "Unknown Response " + HexDump(bytes);
  } else {
    const Description& d = it->second;
    text = d.text;
    // These two codes show the raw payload on the description line as well as the name their
    // decoder gives it, so a value without a name can still be read.
    if (code == 0x40 || code == 0x43) text += HexDump(payload);
    if (code == 0x52) text += ":" + HexDump(bytes);
    Fields fields(payload);
    // When the size does not fit, the description stands alone. A 0x54 command with 5 payload
    // bytes logs just "Continue ", because its entry wants exactly 4.
    bool fits = d.exact ? payload.size() == d.need : payload.size() >= d.need;
    // The test of d.fields is needed because entries without fields hold an empty function, and
    // calling one throws.
    if (d.fields && fits) text += (d.sameLine ? "" : "\n") + d.fields(fields);
  }
  text += "\t";
  uint8_t computed = 0;
  // The XOR covers the original bytes from the length up to the one before the checksum, leaving
  // out the start byte. It must not use the shortened copy, since the long length bytes count too.
  // For 03 02 91 05 96 it is 02 ^ 91 ^ 05 = 96, which matches the last byte.
  for (size_t i = 1; i + 1 < bytes.size(); ++i) computed ^= uint8_t(bytes[i]);
  if (computed != uint8_t(bytes.back())) {
    // The calculated value is printed for received packets only; in both directions the whole
    // frame follows on a line of its own.
    text += sent ? "\n*** BAD CS *** " : "\n" + Format("*** BAD CS, CALC=%.2X *** ", computed);
    text += "\n\n\t\t\t\t\t" + HexDump(bytes);
  }
  return text;
}

std::string DecodeUserStream(const std::string& bytes, bool sent) {
  if (bytes.size() < 2) return "Packet length is too short \t" + HexDump(bytes);
  // Bytes sent on the user stream are logged without their content or kind; the kinds below apply
  // to received ones.
  if (sent) return "User Stream ";
  static const char* const kKinds[] = {"\tRequest data ", "\tPush data ", "\tPop data "};
  uint8_t kind = uint8_t(bytes[1]);
  // Kinds 1 to 3 map to indexes 0 to 2. Any other value, 0 included, is taken as display data, so
  // the range test also guards the array.
  return std::string("User Stream \n") + (kind >= 1 && kind <= 3 ? kKinds[kind - 1] : "\tDisplay data ") +
         HexDump(bytes);
}

}  // namespace

std::string DecodeRecord(const std::string& bytes, bool sent) {
  std::string text = sent ? "Device: PC\t" : "Device: ICD\t";
  // The first byte selects the decoder: 0x03 and 0x04 are both framed packets and go through the
  // same path. Sent and Received filter out empty strings before calling, so byte 0 exists for
  // them.
  switch (uint8_t(bytes[0])) {
    case 0x03:
    case 0x04: return text + DecodePacket(bytes, sent);
    case 0x05: return text + "Packet not accepted ";
    case 0x06: return text + "Packet accepted " + (sent ? "" : HexDump(bytes));
    case 0x07: return text + (sent ? "Acknowledgment " : "Acknowledgement " + HexDump(bytes));
    case 0x08: return text + DecodeUserStream(bytes, sent);
    default: return text + (sent ? "Unknown data: " : "\n\tUnknown data: ") + HexDump(bytes);
  }
}

std::string AccessModeName(uint8_t mode) {
  // The position in this array is the mode number, from 0 to 53: entry 16 is "PIC16 program erase"
  // and 17 is "PIC16 program only". An entry added anywhere but at the end would rename the modes
  // after it.
  static const char* const kNames[] = {
      "PIC1216cxxx program only", "PIC16c50x program only", "PIC16c66x program only", "PIC10F200/4 program only",
      "PIC16F81x erase program", "PIC16F54 program only", "PIC16F57/9 program only", "PIC16F202/6 program only",
      "PIC16F913/4 program only", "PIC16F916/7 program only", "PIC16F716 program only", "PIC12F508 program only",
      "PIC12F509 program only", "PIC12F609 program only", "PIC12F616 program only", "PIC16F913/4 program erase",
      "PIC16 program erase", "PIC16 program only", "PIC16A program erase", "PIC16A program only",
      "PIC16F7X program only", "PIC16F62x program erase", "PIC16F62x program only", "PIC12Fxxx program only",
      "PIC16F83/84 program erase", "PIC16F84A program erase", "PIC16F84A program only", "PIC16F81x program only",
      "PIC16F62xA program only", "PIC1216Fxxx program only", "PIC16F916/7 program erase", "MCP program only",
      "PIC185xx5 program only", "PIC18x680 program only", "PIC18F2_4xx8_64 program only", "PIC18CX01 program only",
      "PIC18Cxx2xx8 program only", "PIC18F2_4xx32_64 program only", "PIC18F2_4xx64_64 program only",
      "PIC18FX4X0 program only", "PIC18Fxx2xx8 program only", "PIC18Fxx20 program only", "PIC18F0xx program only",
      "PIC18Fxx2xx8 program erase", "PIC18Fxx20 program erase", "PIC18F0xx program erase",
      "PIC18x5x5 program erase", "PIC18x6xx program erase", "PIC18F2_4xx8_64 program erase",
      "PIC18F2_4xx32_64 program erase", "PIC18F2_4xx64_64 program erase", "PIC18F2_4xx16_64 program only",
      "PIC18FxxJxx program only", "PIC18F2_4xx16_64 program erase"};
  if (mode < std::size(kNames)) return kNames[mode];
  // Modes 64 to 66 lie past a gap after the array, so they are matched one by one; 54 to 63 fall
  // through to the unknown text.
  switch (mode) {
    case 64: return "DSPIC program only";
    case 65: return "PIC24F program only";
    case 66: return "DSPIC33F/PIC24H program only";
    default: return "Unknown access";
  }
}

std::string ElapsedStamp(uint64_t ms) {
  // For example, 3725042 ms is 62 minutes, 5 seconds and 42 ms, printed as 02:05:042. The casts
  // are needed because %u expects an unsigned int and not a 64-bit value.
  return Format("%.2u:%.2u:%.3u", unsigned(ms / 60000 % 60), unsigned(ms / 1000 % 60), unsigned(ms % 1000));
}

}  // namespace icd
