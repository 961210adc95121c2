/*
 * Holds the table of 12-bit PIC parts and converts between word maps and Intel HEX text. The
 * lookup functions hand out pointers and references into one constant table, so callers never free
 * them. In HEX text a word takes two bytes, low byte first, so word n sits at byte address 2n. The
 * writer adds the configuration word at 0xFFF, and the reader returns it as an ordinary word that
 * the caller has to split off.
 */
#include "pic12_parts.h"

#include <cstdio>

#include "platform/text.h"

namespace pic12 {

namespace {

// Configuration words from the parts' data sheets: watchdog off, MCLR
// internal and the internal oscillator where the part has them.
constexpr uint16_t kConfig10F = 0xFEB;
constexpr uint16_t kConfig12x = 0xFEA;
constexpr uint16_t kConfig16C5x = 0xFFB;
constexpr uint16_t kConfig16F505 = 0xFD4;

// Word and bank counts must be powers of two, because programWords - 1 and RamSize() - 1 serve as
// address masks. Names are upper case without a prefix, the form FindPart compares with. No row
// sets flashData, so it keeps its default of false.
const std::vector<Part> kParts = {
    // name, gpsim, words, banks, firstGpr, lastSfr, osccal, config, gpsim starts at 0, gpsim ignores PA0
    {"10F200", "p10f200", 256, 1, 0x10, 0x06, true, kConfig10F, false, false},
    {"10F202", "p10f202", 512, 1, 0x08, 0x06, true, kConfig10F, false, false},
    {"10F204", "p10f204", 256, 1, 0x10, 0x07, true, kConfig10F, false, false},
    {"10F220", "p10f220", 256, 1, 0x10, 0x08, true, kConfig10F, false, false},
    {"10F222", "p10f222", 512, 1, 0x09, 0x08, true, kConfig10F, false, false},
    {"12C508", "p12c508", 512, 1, 0x07, 0x06, true, kConfig12x, false, false},
    {"12C509", "p12c509", 1024, 2, 0x07, 0x06, true, kConfig12x, false, false},
    {"12F508", "p12f508", 512, 1, 0x07, 0x06, true, kConfig12x, false, false},
    {"12F509", "p12f509", 1024, 2, 0x07, 0x06, true, kConfig12x, false, false},
    {"12F510", "p12f510", 1024, 2, 0x0A, 0x09, true, kConfig12x, false, false},
    {"16C54", "p16c54", 512, 1, 0x07, 0x06, false, kConfig16C5x, true, false},
    {"16C55", "p16c55", 512, 1, 0x08, 0x07, false, kConfig16C5x, true, false},
    {"16C56", "p16c56", 1024, 1, 0x07, 0x06, false, kConfig16C5x, true, true},
    {"16F505", "p16f505", 1024, 4, 0x08, 0x07, true, kConfig16F505, false, false},
    // gpsim lacks the 16F54: its 16C54, with the same memory, stands in.
    {"16F54", "p16c54", 512, 1, 0x07, 0x06, false, kConfig16C5x, true, false},
    // Parts gpsim lacks: only the rig's own simulator runs them.
    {"16F57", "", 2048, 4, 0x08, 0x07, false, kConfig16C5x, false, false},
    {"16F59", "", 2048, 8, 0x0A, 0x09, false, kConfig16C5x, false, false},
    {"16F506", "", 1024, 4, 0x0D, 0x0C, true, kConfig16F505, false, false},
};

}  // namespace

// With four banks and firstGpr 0x08, 0x07 is no general-purpose register and 0x08 is one; 0x28 is
// refused as a mirror of 0x08, and 0x30 is accepted.
bool Part::IsGpr(int address) const {
  if (address < 0 || address >= RamSize()) return false;
  const int offset = address & 0x1F;
  if (address < 0x20) return offset >= firstGpr;
  return offset >= 0x10;  // 0x00..0x0F of every other bank mirror bank 0
}

std::vector<uint8_t> Part::Gprs() const {
  std::vector<uint8_t> gprs;
  for (int a = 0; a < RamSize(); ++a) {
    if (IsGpr(a)) gprs.push_back(static_cast<uint8_t>(a));
  }
  return gprs;
}

const Part* FindPart(std::string_view name) {
  std::string key = plat::UpperCase(name);
  // "PIC" has to be tried before the single "P", or "PIC16F57" would be cut to "IC16F57".
  if (key.rfind("PIC", 0) == 0) key.erase(0, 3);
  if (!key.empty() && key[0] == 'P') key.erase(0, 1);
  for (const Part& part : kParts) {
    if (part.name == key) return &part;
  }
  return nullptr;
}

const std::vector<Part>& AllParts() { return kParts; }

std::vector<const Part*> GpsimParts() {
  std::vector<const Part*> parts;
  for (const Part& part : kParts) {
    if (!part.gpsimName.empty()) parts.push_back(&part);
  }
  return parts;
}

ProgramWords WordsAt(const std::vector<uint16_t>& words, uint32_t origin) {
  ProgramWords result;
  for (size_t i = 0; i < words.size(); ++i) result[origin + static_cast<uint32_t>(i)] = words[i];
  return result;
}

ProgramWords WithResetWord(const Part& part, ProgramWords words) {
  // emplace leaves a reset word the program already has untouched. The map is a copy, so the
  // caller's words do not change.
  words.emplace(part.ResetAddress(), part.DefaultResetWord());
  return words;
}

namespace {

// The checksum brings the sum of all the record's bytes to 0 modulo 256. The word 0xA00 at address
// 0 gives ":02000000000AF4": 0x02 + 0x0A = 0x0C, and 0x100 - 0x0C = 0xF4.
void AppendRecord(std::string& out, uint32_t byteAddress, int type, const std::vector<uint8_t>& data) {
  unsigned sum = static_cast<unsigned>(data.size()) + (byteAddress >> 8) + (byteAddress & 0xFF) + type;
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()),
                static_cast<unsigned>(byteAddress & 0xFFFF), type);
  out += text;
  for (uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    out += text;
    sum += b;
  }
  std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  out += text;
}

}  // namespace

std::string WriteInhx8m(const Part& part, const ProgramWords& words) {
  ProgramWords all = words;
  // Replaces whatever the program itself has at 0xFFF.
  all[0xFFF] = part.configWord;
  std::string out;
  uint32_t upper = 0;
  std::vector<uint8_t> data;
  uint32_t start = 0;
  auto flush = [&] {
    if (!data.empty()) AppendRecord(out, start, 0, data);
    data.clear();
  };
  for (const auto& [address, word] : all) {
    const uint32_t byteAddress = address * 2;
    if ((byteAddress >> 16) != upper) {
      // Pending bytes belong under the old upper address, so they go out before the type 4 record.
      // Word 0x8000, byte address 0x10000, is the first to need one.
      flush();
      upper = byteAddress >> 16;
      AppendRecord(out, 0, 4, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
    }
    const bool contiguous = !data.empty() && start + data.size() == byteAddress;
    // A gap, a full record or a 16-byte boundary starts a new record: words 6 to 9 become four
    // bytes at 0x000C and four at 0x0010.
    if (!contiguous || data.size() == 16 || (byteAddress & 0xF) == 0) {
      flush();
      start = byteAddress;
    }
    data.push_back(static_cast<uint8_t>(word & 0xFF));
    data.push_back(static_cast<uint8_t>((word >> 8) & 0x0F));
  }
  flush();
  out += ":00000001FF\n";
  return out;
}

// Bytes are gathered first and paired afterwards, because the halves of a word may stand in
// different records. Use the words only when the result is true: a missing half can leave the map
// partly filled.
bool ReadInhx8m(const std::string& text, ProgramWords& words, std::string& error) {
  words.clear();
  std::map<uint32_t, uint8_t> bytes;
  uint32_t upper = 0;
  size_t start = 0;
  for (int lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = plat::Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    std::vector<uint8_t> record;
    // The shortest record is a colon and five bytes (count, two for the address, type, checksum),
    // 11 characters. This minimum also guarantees that the record[] accesses below exist once good
    // is true.
    bool good = line[0] == ':' && line.size() % 2 == 1 && line.size() >= 11;
    for (size_t i = 1; good && i < line.size(); i += 2) {
      long long value = 0;
      good = plat::ParseInteger("$" + line.substr(i, 2), value);
      record.push_back(static_cast<uint8_t>(value));
    }
    unsigned sum = 0;
    for (uint8_t b : record) sum += b;
    if (!good || record.size() != record[0] + 5u || (sum & 0xFF) != 0 ||
        (record[3] == 4 && record[0] != 2)) {
      error = "line " + std::to_string(lineNumber) + ": not a valid record";
      return false;
    }
    const uint32_t offset = (record[1] << 8) | record[2];
    switch (record[3]) {
      case 0:
        for (size_t i = 0; i < record[0]; ++i) bytes[(upper << 16) + offset + i] = record[4 + i];
        break;
      // The end record stops the loop by moving start past the text; lines after it are ignored.
      case 1: start = text.size(); break;
      case 4: upper = (record[4] << 8) | record[5]; break;
      default: break;
    }
  }
  for (const auto& [address, value] : bytes) {
    // Flipping bit 0 gives the partner byte: 6 and 7 form word 3.
    if (!bytes.count(address ^ 1)) {
      error = "byte address " + std::to_string(address) + " without the other half of its word";
      return false;
    }
    uint16_t& word = words[address / 2];
    // Even addresses fill the low half and odd ones the high half: bytes 0x00 and 0x0A give 0xA00.
    word = static_cast<uint16_t>((address & 1) ? (word & 0xFF) | (value << 8) : (word & 0xFF00) | value);
  }
  return true;
}

}  // namespace pic12
