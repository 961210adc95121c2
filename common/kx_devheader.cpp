// Device header generator.
#include "kx_devheader.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "platform/paths.h"
#include "platform/safe_file.h"

namespace kx {

// Turns a part's database record into the text of its C header and writes it to a file named after
// the part. DeviceHeaderText builds the text from top to bottom, asks PortRegisterOf for the
// address behind each port letter and ends with the argument constants. The fuse names come from
// the shared name pool, which must be loaded first.
std::string DeviceHeaderFileName(std::string_view partName) {
  // PIC parts drop their letters (PIC16F54 -> 16F54.h); others keep their name (SX28AC.h).
  const bool pic = partName.starts_with("PIC") || partName.starts_with("DSPIC");
  size_t i = 0;
  while (pic && i < partName.size() && std::isalpha(static_cast<unsigned char>(partName[i]))) ++i;
  return std::string(partName.substr(i)) + ".h";
}

namespace {

// Register numbers count from 1, so 0 or a number past the list matches nothing.
template <typename Entry>
bool Names(const std::vector<Entry>& entries, uint16_t number, const std::string& name) {
  return number >= 1 && number <= entries.size() && entries[number - 1].name == name;
}

}  // namespace

unsigned PortRegisterOf(const TChipRecord& part, const RegisterDefinitions& registers, char letter) {
  AddressList map;
  UnpackAddressTable(part, map);
  const std::string wanted = std::string("PORT") + letter;
  const bool wide = part.FamilyCode() == kFamilyPic24;
  // The part's own map is searched first, as it may place a port elsewhere than the fixed
  // numbering does.
  for (const auto& pair : map)
    if (wide ? Names(registers.words, pair.number, wanted) : Names(registers.bytes, pair.number, wanted))
      return pair.address;
  if (wide) return 0;
  // A gives 5 and H gives 12; J follows with 13 because there is no port I, and K has no fixed
  // register.
  if (letter >= 'A' && letter <= 'H') return unsigned(5 + (letter - 'A'));
  return letter == 'J' ? 13 : 0;
}

namespace {

std::string HexNumber(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::string FuseWordList(const TChipRecord& part) {
  std::string out;
  for (unsigned i = 1; i <= chip::kFuseEntries; ++i) {
    std::string name = GetPoolName(GetFuseNameIndex(part, i));
    // The first entry without a name ends the list, so an unloaded pool gives an empty one;
    // "RESERVED" entries are only passed over.
    if (name.empty()) break;
    if (name == "RESERVED") continue;
    out += (out.empty() ? "" : ",") + name;
  }
  return out;
}

}  // namespace

std::string DeviceHeaderText(const TChipRecord& part, const RegisterDefinitions& registers) {
  const std::string name = part.Name();
  std::string t;
  t += "//////// Device header for the " + name + ", generated from the device database\n";
  t += "#device " + name + "\n\n";
  t += "#define FALSE 0\n#define TRUE  1\n\n";
  t += "//////// Program memory: " + std::to_string(part.ProgramWords()) +
       " words   Stack: " + std::to_string(part.U8(chip::kStack)) + "\n";
  t += "//////// Configuration word: " + HexNumber(part.U32(chip::kConfigLocation)) + "\n";
  t += "//////// Fuses: " + FuseWordList(part) + "\n\n";
  t += "//////// I/O pins: PIN_xx = register address x 8 + bit\n";
  const bool wide = part.FamilyCode() == kFamilyPic24;
  for (char letter = 'A'; letter <= 'K'; ++letter) {
    if (letter == 'I') continue;
    unsigned mask = part.PortMask(letter);
    // The upper eight pins of a 16-bit port have their own mask byte. Its index still counts the
    // letter I, so J is at 9.
    if (wide) mask |= unsigned(part.U8(chip::kPortMasksHigh + (letter - 'A'))) << 8;
    if (mask == 0) continue;
    const unsigned reg = PortRegisterOf(part, registers, letter);
    if (reg == 0) continue;  // a port without a register of its own: no pins to name
    // Bit 3 of a port at address 6 becomes 6 x 8 + 3 = 51. On 16-bit ports, bits 8 to 15 run on
    // into the numbers of the next byte address.
    for (unsigned bit = 0; bit < (wide ? 16u : 8u); ++bit)
      if (mask & (1u << bit))
        t += "#define PIN_" + std::string(1, letter) + std::to_string(bit) + "  " + std::to_string(reg * 8 + bit) + "\n";
  }
  return t + ArgumentConstantsText(part);
}

bool WriteDeviceHeader(const std::string& folder, const TChipRecord& part, const RegisterDefinitions& registers,
                       std::string& error) {
  const std::string path = plat::JoinPath(folder, DeviceHeaderFileName(part.Name()));
  return plat::WriteFileAtomically(path, DeviceHeaderText(part, registers), error);
}

}  // namespace kx
