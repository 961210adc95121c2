/*
 * Copies the bytes of an Intel HEX or raw binary file into the ROM data at byte addresses, which
 * are twice the program word addresses, and then reserves the words they cover. Both importers
 * open the file the same way, store byte by byte and reserve last. Any failure leaves as an
 * Ecerror, and bytes stored before it are not taken back here.
 */
#include "output/kx_out_import.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_read_diag.h"
#include "platform/paths.h"

namespace lusk {

namespace {

// Has to stay a power of two, because ReserveWords finds the end of a page by setting the low
// bits.
constexpr uint32_t kPageWords = 512;

std::ifstream OpenImport(const std::string& file_name) {
  std::ifstream file(plat::ToInternalPath(file_name), std::ios::binary);
  if (!file) throw Ecerror(kFileCannotBeOpened, file_name);
  return file;
}

void PutByte(uint32_t address, uint8_t byte) {
  uint8_t status = STATUS_NO_ERROR;
  ROM_DATA_PUT_BYTE(address, byte, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
}

// Reserves program words `lower`..`upper` a page at a time (a segment
// never crosses a page).
void ReserveWords(uint32_t lower, uint32_t upper) {
  for (uint32_t start = lower; start <= upper;) {
    // Setting the low nine bits gives the last word of the page: 0x3F0..0x5FF is reserved as
    // 0x3F0..0x3FF, then 0x400..0x5FF. With lower above upper the loop does nothing.
    const uint32_t end = std::min(upper, start | (kPageWords - 1));
    if (CREATE_SEGMENT(start, end)) RESERVE_ORG_SEGMENT();
    start = end + 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One record of an Intel HEX line: false when a character is not a hex
// digit, the length does not match the count or the checksum is wrong.
struct HexRecord {
  uint16_t address = 0;
  uint8_t type = 0;
  std::vector<uint8_t> data;

  bool Parse(const std::string& line) {
    std::vector<uint8_t> bytes;
    // The shortest record is a colon and five bytes (count, two of address, type, checksum), so 11
    // characters; an even length would leave half a byte.
    if (line.size() < 11 || line.size() % 2 == 0) return false;
    for (size_t at = 1; at + 1 < line.size(); at += 2) {
      const int high = HexDigit(line[at]), low = HexDigit(line[at + 1]);
      if (high < 0 || low < 0) return false;
      bytes.push_back(uint8_t(high * 16 + low));
    }
    if (bytes.size() != size_t(bytes[0]) + 5) return false;
    // The checksum byte is part of the sum, so a good record adds up to 0 modulo 256:
    // ":00000001FF" gives 01 + FF = 0x100, which is 0 in eight bits.
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = uint8_t(sum + b);
    if (sum != 0) return false;
    address = uint16_t(bytes[1] << 8 | bytes[2]);
    type = bytes[3];
    data.assign(bytes.begin() + 4, bytes.end() - 1);
    return true;
  }
  uint32_t Value16() const { return data.size() >= 2 ? uint32_t(data[0] << 8 | data[1]) : 0; }
};

}  // namespace

void IMPORT_HEX_FILE(const std::string& file_name, uint32_t lower, uint32_t upper) {
  std::ifstream file = OpenImport(file_name);
  // Word bounds become byte bounds, both inclusive: words 0x100..0x1FF are bytes 0x200..0x3FF.
  const uint32_t first = lower == kBoundNotGiven ? 0 : 2 * lower;
  const uint32_t last = upper == kBoundNotGiven ? 0xFFFFFFFF : 2 * upper + 1;
  // lowest above highest means that no byte has been stored yet.
  uint32_t base = 0, lowest = 0xFFFFFFFF, highest = 0;
  bool records = false;
  std::string line;
  for (uint32_t number = 1; std::getline(file, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] != ':') continue;
    HexRecord record;
    const bool known = record.Parse(line) && (record.type <= 5);
    if (!known || ((record.type == 2 || record.type == 4) && record.data.size() != 2))
      throw Ecerror(kImportError, file_name + " line " + std::to_string(number));
    records = true;
    if (record.type == 1) break;
    // Data addresses are 16 bits wide; the base from a type 2 or type 4 record is added until the
    // next one replaces it. Type 2 with 0x1000 and type 4 with 0x0001 both give 0x10000.
    if (record.type == 2) base = record.Value16() * 16;
    if (record.type == 4) base = record.Value16() << 16;
    if (record.type != 0) continue;
    for (size_t k = 0; k < record.data.size(); ++k) {
      const uint32_t address = base + record.address + uint32_t(k);
      if (address < first || address > last) continue;
      PutByte(address, record.data[k]);
      lowest = std::min(lowest, address);
      highest = std::max(highest, address);
    }
  }
  if (file.bad()) throw Ecerror(kImportError, file_name);
  // Not even an end record: the file is no HEX file (text, binary, empty).
  if (!records) throw Ecerror(kImportError, file_name + " holds no HEX records");
  const bool stored = lowest <= highest;
  // Without a stored byte a missing bound cannot be derived; with both bounds given the range is
  // reserved even so.
  if (!stored && (lower == kBoundNotGiven || upper == kBoundNotGiven)) return;
  const uint32_t low_word = lower == kBoundNotGiven ? lowest / 2 : lower;
  const uint32_t high_word = upper == kBoundNotGiven ? highest / 2 : upper;
  ReserveWords(low_word, high_word);
}

void IMPORT_BINARY_FILE(const std::string& file_name, uint32_t& lower, uint32_t& upper) {
  std::ifstream file = OpenImport(file_name);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw Ecerror(kImportError, file_name);
  const uint32_t words = uint32_t((bytes.size() + 1) / 2);
  if (lower == kBoundNotGiven && upper != kBoundNotGiven) {
    // The file is placed to end at upper: 100 words with upper 0x3FF start at 0x39C. A file too
    // long for that starts at 0.
    lower = upper + 1 >= words ? upper + 1 - words : 0;
  } else if (lower == kBoundNotGiven) {
    const RomSegmentState& s = ROM_SEGMENTS();
    // Searches from the last table entry down and stops at the first unowned segment with enough
    // words left; entry 0 is not considered.
    for (size_t n = s.table.size() - 1; n >= 1 && lower == kBoundNotGiven; --n) {
      const SEGMENT_RECORD& r = s.table[n];
      if (r.owner == 0 && uint32_t(r.end - r.start + 1 - r.used) >= words)
        lower = uint32_t(r.page) * kPageWords + r.end + 1 - words;
    }
    if (lower == kBoundNotGiven) throw Ecerror(kOutOfRom, file_name + " needs " + std::to_string(words));
  }
  // An empty file still takes one word, which keeps upper from falling below lower.
  if (upper == kBoundNotGiven) upper = lower + (words ? words : 1) - 1;
  const uint32_t end = 2 * upper + 1;
  for (size_t k = 0; k < bytes.size() && 2 * lower + k <= end; ++k) PutByte(uint32_t(2 * lower + k), uint8_t(bytes[k]));
  ReserveWords(lower, upper);
}

}  // namespace lusk
