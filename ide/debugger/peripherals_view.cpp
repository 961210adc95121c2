/*
 * Turns a part record into the sections and feature tags on offer, and the chosen section into
 * report lines. SetupForPart has to come first: it keeps the record that the port lines are
 * generated from, and fills the caption and key lists, which run in parallel and are both indexed
 * by selected_. ShowSection then loads the description lines, generated for the ports and read
 * from sfr.txt for other sections, and hands them to the parser with the tags and the RAM image.
 * Settings hold the selection by caption, since an index means a different section on another
 * part.
 */
#include "peripherals_view.h"

#include <cstdio>
#include <fstream>

#include "kx_dirs.h"
#include "peripherals_parser.h"
#include "platform/ini_file.h"
#include "utility.h"

namespace dbg {

namespace {

constexpr const char* kPeripheralsSection = "debugperif";

struct SectionKind {
  const char* caption;
  const char* key;
  size_t offset;  // 0: always offered
};
const SectionKind kSections[] = {
    {"Analog/Digital Conv", "#ADC", 1186}, {"Capture/Compare/PWM", "#CCP", 1211}, {"I/O Ports", "#PORTS", 0},
    {"Parallel Slave Port (PSP)", "#PSP", 1174}, {"Serial Port Interface (SPI)", "#SPI", 1200},
    {"Timer 0", "#TIMER0", 0}, {"Timer 1", "#TIMER1", 1181}, {"Timer 2", "#TIMER2", 1182},
    {"Timer 3", "#TIMER3", 1183}, {"Timer 4", "#TIMER4", 1184}, {"Serial Comm Interface (SCI)", "#USART", 1160},
    {"USB", "#USB", 1180}, {"LCD", "#LCD", 1175}, {"CAN", "#CAN", 1195}, {"VRG", "#VRG", 1207},
    {"EEPROM", "#EEPROM", kx::chip::kDataEeSize16}, {"Misc MPU Registers", "#OSR", 0}, {"Interrupts", "#IR", 0},
};

// Tags whose byte is not 0.
struct ByteTag {
  const char* tag;
  size_t offset;
};
const ByteTag kTagsAfterTris[] = {{"POR", 1171}, {"SCI", 1160}, {"SCI2", 1162}, {"SCI-9", 1166}, {"USB", 1180},
                                  {"CAN", 1195},  {"SPI", 1200}, {"I2C", 1197},  {"I2C-MS", 1198}, {"TIM1", 1181},
                                  {"TIM2", 1182}, {"TIM3", 1183}, {"TIM4", 1184}};

// The precision is a minimum, so 5 becomes "05" while 0xF80 keeps its three digits.
std::string Hex2(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2X", value);
  return text;
}

}  // namespace

void TPeripherals::SetupForPart(const kx::TChipRecord& record) {
  record_ = record;
  captions_.clear();
  keys_.clear();
  for (const SectionKind& s : kSections) {
    // The EEPROM size is tested as 16 bits because a size of 256 has one byte that is 0; the other
    // offsets are single bytes.
    const bool offered = s.offset == 0 || (s.offset == kx::chip::kDataEeSize16 ? record.U16(s.offset) != 0
                                                                               : record.U8(s.offset) != 0);
    if (!offered) continue;
    captions_.push_back(s.caption);
    keys_.push_back(s.key);
  }
  const uint8_t core = record.FamilyCode(), ccp = record.U8(1211), parallel = record.U8(1174);
  tags_.clear();
  const auto add = [this](bool condition, const char* tag) {
    if (condition) tags_.push_back(tag);
  };
  add(core == kx::kFamily14Bit, "PIC16");
  add(core == kx::kFamilyPic18, "PIC18");
  add(core != kx::kFamily12Bit, "INTS");
  add(record.U8(1169) != 0, "PINTS");
  add(record.U8(1186) != 0, "A/DNORM");
  // The count tags add up: a count of 4 gives CCP1, CCP2 and ECCP.
  add(ccp >= 1, "CCP1");
  add(ccp >= 2, "CCP2");
  // Reversed compared with its neighbours: the tag is set when the byte is 0.
  add(record.U8(1170) == 0, "TRIS");
  for (const ByteTag& t : kTagsAfterTris) add(record.U8(t.offset) != 0, t.tag);
  add(ccp >= 4, "ECCP");
  // The section is offered for any value but 0, while the tag tells the two kinds apart.
  add(parallel == 1, "PSP");
  add(parallel == 2, "PMP");
  add(record.U8(1207) != 0, "VREF");
  add(record.U8(1175) != 0, "LCD");
  add(record.U8(kx::chip::kFlashAccess) != 0, "PRGMEM");
  add(record.U8(1205) != 0, "COMP");
  tags_.push_back(record.Name());
  selected_ = captions_.empty() ? -1 : 0;
}

// Returns true with no lines for an index out of range, and also when sfr.txt has no such key;
// false is kept for a file that cannot be opened or read.
bool TPeripherals::LoadSection(int index) {
  lines_.clear();
  if (index < 0 || index >= int(keys_.size())) return true;
  const std::string& key = keys_[size_t(index)];
  if (key == "#PORTS") {
    // Letters and offsets are paired by position, and both skip the place of I: H is read at 148,
    // J at 150.
    const char letters[] = "ABCDEFGHJK";
    const size_t offsets[] = {141, 142, 143, 144, 145, 146, 147, 148, 150, 151};
    for (size_t i = 0; i < sizeof offsets / sizeof offsets[0]; ++i) AddPortLines(letters[i], record_.U8(offsets[i]));
    return true;
  }
  const std::string folder = kx::GetQuandelDir();
  std::ifstream in(folder + "sfr.txt", std::ios::binary);
  if (!in) {
    kx::ShowErrorDialog("Error reading " + folder + "sfr.txt");
    return false;
  }
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a carriage return stays on the line and would spoil
    // the comparison with the key.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!found) {
      found = line == key;
      continue;
    }
    // A section ends at the first empty line or at the next line that starts with '#'.
    if (line.empty() || line[0] == '#') break;
    lines_.push_back(line);
  }
  if (in.bad()) {
    kx::ShowErrorDialog("Error reading " + folder + "sfr.txt");
    return false;
  }
  return true;
}

void TPeripherals::AddPortLines(char letter, uint8_t mask) {
  if (mask == 0) return;
  const std::string l(1, letter), m = "," + Hex2(mask);
  const uint8_t core = record_.FamilyCode();
  if (core == kx::kFamily14Bit) {
    // 'A' is 65, so port A is at 5 and its TRIS at 133: mask 0x3F gives ":PORTA,05,3F" and
    // ":TRISA,85,3F".
    const uint32_t port = uint32_t(letter) - 60;
    lines_.push_back(":PORT" + l + "," + Hex2(port) + m);
    lines_.push_back(":TRIS" + l + "," + Hex2(port + 128) + m);
  } else if (core == kx::kFamilyPic18) {
    const uint32_t n = letter == 'J' ? 8 : uint32_t(letter - 'A');
    const bool k = letter == 'K';
    lines_.push_back(":PORT" + l + "," + Hex2(k ? 0xF7D : 0xF80 + n) + m);
    lines_.push_back(":TRIS" + l + "," + Hex2(k ? 0xF7F : 0xF92 + n) + m);
    lines_.push_back(":LAT" + l + "," + Hex2(k ? 0xF7E : 0xF89 + n) + m);
  }
}

bool TPeripherals::ShowSection(const std::vector<uint8_t>& image, std::vector<std::string>& report) {
  if (!LoadSection(selected_)) return false;
  // The parser cuts comments out of the lines it gets, so it works on a copy and SectionLines()
  // stays as loaded.
  std::vector<std::string> lines = lines_, out;
  std::string error;
  if (!DescribePeripherals(image, tags_, lines, out, error)) {
    kx::ShowErrorDialog(error);
    return false;
  }
  report = std::move(out);
  return true;
}

void TPeripherals::LoadSettings(const plat::IniFile& ini) {
  const std::string selected = ini.ReadString(kPeripheralsSection, "selected", "");
  if (selected.empty() || (selected_ >= 0 && captions_[size_t(selected_)] == selected)) return;
  // A saved caption that this part does not offer leaves the selection as it was.
  for (size_t i = 0; i < captions_.size(); ++i)
    if (captions_[i] == selected) selected_ = int(i);
}

void TPeripherals::SaveSettings(plat::IniFile& ini) const {
  ini.WriteString(kPeripheralsSection, "selected", selected_ >= 0 ? captions_[size_t(selected_)] : "");
}

}  // namespace dbg
