/*
 * Keeps what goes into the program beside its instructions: configuration words, ID words and runs
 * of ROM data bytes, in the one ProgramImageState that PROGRAM_IMAGE returns. INIT_FUSES clears
 * the fuses, the ID and the data list, so it has to run before the directives that fill them.
 * BUILD_ROM_IMAGE then computes the check words, appends the configuration and ID words as further
 * byte runs and sorts the list, and WRITE_BINARY_IMAGE lays those runs over the encoded
 * instructions. The data list counts in bytes and the instruction calls in words, hence the many
 * conversions by two.
 */
#include "backend/kx_ins_image.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>

#include "backend/kx_ins_hex.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_services.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_links.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_links.h"
#include "ins/kx_ins.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

constexpr uint16_t kEmptyWord = 4095;
constexpr uint16_t kChecksumTarget = 584;

std::string RomDataLimit() {
  return "ROM data: a program holds at most " + std::to_string(kMaxRomDataEntries) + " blocks of it";
}

// Control characters count as blanks at both ends. The uint8_t casts matter: toupper is undefined
// for the negative values a signed char gives above 127.
std::string UpperTrimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && uint8_t(text[a]) <= ' ') ++a;
  while (b > a && uint8_t(text[b - 1]) <= ' ') --b;
  std::string out = text.substr(a, b - a);
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

// One word of a fuse or ID list; `upper` folds it to upper case.
bool NextWord(std::string& word, std::string& list, bool upper) {
  size_t i = 0;
  while (i < list.size() && uint8_t(list[i]) <= ' ') ++i;
  // At the end of the list `word` keeps its old value; the result alone tells the caller to stop.
  if (i == list.size()) {
    list.clear();
    return false;
  }
  word.clear();
  // Only a comma or a space ends a word. A tab inside one is dropped by the filter below, so A,
  // tab, B reads as AB.
  for (; i < list.size() && list[i] != ',' && list[i] != ' '; ++i) {
    const char c = list[i];
    if (c >= '!' && c <= '~') word += upper ? char(std::toupper(uint8_t(c))) : c;
  }
  // One separator goes with the word, so "A,,B" gives A, an empty word, then B. APPLY_FUSES skips
  // the empty ones.
  if (i < list.size()) ++i;
  list.erase(0, i);
  return true;
}

// Spreads the low bits of `value` into the set bits of `mask`, lowest first.
uint16_t SpreadIntoMask(uint32_t value, uint16_t mask) {
  // Each clear mask bit gets a zero inserted at its place, pushing the higher value bits up by
  // one. Value 5 (101) with mask 0x34 (bits 2, 4, 5) becomes 10, 20, then 36 = 0x24: bits 2 and 5
  // set, bit 4 clear.
  for (int i = 0; i < 16; ++i)
    if (!(mask & (1u << i))) value = ((value >> i) << (i + 1)) | (value & ((1u << i) - 1));
  return uint16_t(value);
}

void UnknownFuse(const std::string& word, uint8_t& status) {
  SET_ERROR_DETAIL(" \"" + word + "\"");
  status = kUnknownFuse;
}

// Handles NAME=value and number=value. A number picks a whole configuration word (mask 0xFFFF), a
// name only the bits of its fuse. An empty name means word 1 and an empty value means 0, so
// "=0x0F" sets word 1 to 0x000F.
void ApplyFuseAssignment(const std::string& word, uint8_t& status) {
  const size_t eq = word.find('=');
  std::string name = word.substr(0, eq), value_text = word.substr(eq + 1);
  if (name.empty()) name = "1";
  if (value_text.empty()) value_text = "0";
  uint16_t mask = 0xFFFF, fuse_value = 0;
  uint8_t number = 0;
  bool bad = false;
  uint32_t n = 0;
  if (std::isdigit(uint8_t(name[0]))) {
    PARSE_ID_NUMBER(name, n, bad);
    if (bad) return UnknownFuse(word, status);
    // A number over 255 becomes 0 rather than being cut to 8 bits, where 257 would turn into word
    // 1; the range test below then ignores it.
    number = n <= 255 ? uint8_t(n) : 0;
  } else if (!FIND_FUSE(name, mask, fuse_value, number)) {
    return UnknownFuse(word, status);
  }
  uint32_t value = 0;
  PARSE_ID_NUMBER(value_text, value, bad);
  // An unreadable value counts as 0 and raises no error, unlike an unreadable word number.
  if (bad) value = 0;
  if (number < 1 || number > 10) return;
  uint16_t& target = PROGRAM_IMAGE().config_words[number];
  target = uint16_t((target & ~mask) + (SpreadIntoMask(value, mask) & mask));
}

// The device's own fuse names are looked up first, so SWAP and PAR act as layout switches only on
// devices without fuses of those names.
void ApplyFuseWord(const std::string& word, uint8_t& status) {
  if (word.find('=') != std::string::npos) return ApplyFuseAssignment(word, status);
  ProgramImageState& image = PROGRAM_IMAGE();
  uint16_t mask = 0, value = 0;
  uint8_t number = 0;
  if (FIND_FUSE(word, mask, value, number)) {
    if (number >= 1 && number <= 63)
      image.config_words[number] = uint16_t((image.config_words[number] & ~mask) + (value & mask));
  } else if (word == "SWAP") {
    image.fuses_swap = true;
  } else if (word == "PAR") {
    image.fuses_par = true;
  } else {
    UnknownFuse(word, status);
  }
}

// Runs after every fuse list, so ICD mode clears the DEBUG bits whatever the list said. A nonzero
// FUSE_STATE has already shown that the fuse exists and that its number is a valid index, which is
// why the result of FIND_FUSE is not tested.
void ApplyDebugFuse() {
  if (!DEVICE_HAS_ICD() || FUSE_STATE("DEBUG") == 0) return;
  uint16_t mask = 0, value = 0;
  uint8_t number = 0;
  FIND_FUSE("DEBUG", mask, value, number);
  uint16_t& target = PROGRAM_IMAGE().config_words[number];
  target = ICD_MODE() ? uint16_t(target & ~mask) : uint16_t(target | value);
}

// One hex digit per ID word, highest first: 0x1234 gives 1, 2, 3, 4. Bits above 16 are dropped.
void SplitIdNumber(uint32_t number) {
  auto& id = PROGRAM_IMAGE().id_words;
  id[1] = (number >> 12) & 15;
  id[2] = (number >> 8) & 15;
  id[3] = (number >> 4) & 15;
  id[4] = number & 15;
}

void ApplyIdFile(const std::string& name, uint8_t& status) {
  ProgramImageState& image = PROGRAM_IMAGE();
  // Set before the file is opened, so after a failure the mode is still 3 and BUILD_ROM_IMAGE
  // would put out the ID words as they stand.
  image.id_mode = 3;
  image.id_file_name = name;
  std::ifstream in(name);
  if (!in) {
    SET_ERROR_SUBJECT(name);
    return SET_FIRST_ERROR(status, kFileCannotBeOpened);
  }
  std::string line;
  std::getline(in, line);
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t j = i;
  while (j < line.size() && std::isdigit(uint8_t(line[j]))) ++j;
  if (j == i) return SET_FIRST_ERROR(status, kExpectingNumeric);
  // The digits are decimal: a line starting with 1234 is 0x04D2 and gives the ID words 0, 4, 13,
  // 2. Text after the digits is ignored.
  SplitIdNumber(uint32_t(std::stoull(line.substr(i, j - i)) & 0xFFFFFFFFu));
}

// Every word of program memory that the ROM data list covers, built from
// its bytes; words outside ROM_START .. ROM_SIZE - 1 are left out.
void ForEachRomDataWord(const std::function<void(uint32_t address, uint16_t value)>& visit) {
  const uint32_t low = ROM_START(), high = ROM_SIZE();
  for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data) {
    const size_t n = entry.data.size();
    // Takes two bytes at a time, low byte first. An even-placed run of odd length gets 0xFF as its
    // last high byte: three bytes from 0x20 make word 0x10 in full and word 0x11 as 0xFF00 plus
    // the third byte.
    for (size_t k = 0; k < n; k += 2) {
      const uint32_t b = entry.start + uint32_t(k);
      const uint8_t first = uint8_t(entry.data[k]);
      uint16_t word;
      if (b & 1) word = uint16_t(first * 256 + 0xFF);
      else if (k + 1 == n) word = uint16_t(0xFF00 + first);
      else word = uint16_t(first + uint8_t(entry.data[k + 1]) * 256);
      const uint32_t w = b / 2;
      if (w >= low && w < high) visit(w, word);
    }
  }
}

// The first loop counts a word the program leaves empty as 4095, so a data word lying there adds
// its value less 4095, replacing the empty one. The sum wraps at 16 bits.
uint16_t ProgramAndDataSum() {
  uint16_t s = 0;
  for (uint32_t w = ROM_START(); w < ROM_SIZE(); ++w) s = uint16_t(s + PROGRAM_WORD_VALUE(w));
  ForEachRomDataWord([&](uint32_t, uint16_t word) { s = uint16_t(s + word - kEmptyWord); });
  return s;
}

// The byte of the ROM data list at a byte address; null when none holds it.
char* RomDataByte(uint32_t address) {
  // The start is compared first because the unsigned subtraction would wrap for a lower address.
  // The pointer leads into the entry's string, so it must not be kept across a ROM_DATA_PUT, which
  // may move the bytes.
  for (ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data)
    if (address >= entry.start && address - entry.start < entry.data.size()) return &entry.data[address - entry.start];
  return nullptr;
}

// Looks up each byte on its own, so a word split over two entries is still written; a byte that no
// entry holds is skipped.
void SetRomDataWord(uint32_t address, uint16_t value) {
  if (char* low = RomDataByte(address)) *low = char(value & 0xFF);
  if (char* high = RomDataByte(address + 1)) *high = char(value >> 8);
}

void PutConfigWords() {
  ProgramImageState& image = PROGRAM_IMAGE();
  // Failures are not seen here: BUILD_ROM_IMAGE notices a full list by counting the entries
  // afterwards.
  uint8_t ignored = STATUS_NO_ERROR;
  const unsigned count = CONFIG_WORD_COUNT();
  auto put = [&](uint32_t address, uint16_t word) {
    ROM_DATA_PUT(address, uint8_t(word & 0xFF), ignored, 'F');
    ROM_DATA_PUT(address + 1, uint8_t(word >> 8), ignored, 'F');
  };
  if (DEVICE_FIELD("SubFamily") == 3) {
    uint32_t a = CONFIG_ADDRESS();
    if (a & 4) {
      put(a - 4, 0);
      put(a - 2, 0);
    }
    // Pairs from the last one down; an odd last word is padded with an
    // erased word rather than dropped.
    for (unsigned k = (count + 1) / 2; k >= 1; --k, a += 4) {
      // With three words the first pass puts word 3 and 0xFFFF at a, the second puts words 1 and 2
      // at a + 4.
      put(a, image.config_words[2 * k - 1]);
      put(a + 2, 2 * k <= count ? image.config_words[2 * k] : 0xFFFF);
    }
    return;
  }
  uint32_t a = image.fuses_par ? 0x400E : CONFIG_ADDRESS();
  for (unsigned i = 1; i <= count && i <= kConfigWordSlots; ++i, a += 2) {
    const uint16_t w = image.config_words[i];
    // SWAP exchanges the two bytes, so 0x0F12 is put out as 0x120F.
    put(a, image.fuses_swap ? uint16_t((w >> 8) | (w << 8)) : w);
  }
  if (image.fuses_par) put(0xFFFE, DEVICE_PAR_CODE());
}

// The checksum modes are worked out only now, once the check words are filled in. Configuration
// words already in the list stay out of that sum where they lie beyond ROM_SIZE, since
// ForEachRomDataWord leaves such words out.
void PutIdWords() {
  ProgramImageState& image = PROGRAM_IMAGE();
  if (image.id_mode == 0) PROGRAM_CHECKSUM_ID(true);
  if (image.id_mode == 1) PROGRAM_CHECKSUM_ID(false);
  uint8_t ignored = STATUS_NO_ERROR;
  // DEVICE_ID_LOCATION is a word address; the list wants bytes.
  uint32_t a = image.fuses_par ? 0x4000 : DEVICE_ID_LOCATION() * 2;
  for (int i = 1; i <= 4; ++i, a += 2) {
    ROM_DATA_PUT(a, uint8_t(image.id_words[i] & 0xFF), ignored, 'I');
    ROM_DATA_PUT(a + 1, uint8_t(image.id_words[i] >> 8), ignored, 'I');
  }
}

uint32_t SymbolLocation(uint16_t symbol) {
  bool bit = false;
  return SYMBOL_LOCATION(symbol, bit);
}

}  // namespace

ProgramImageState& PROGRAM_IMAGE() {
  static ProgramImageState state;
  return state;
}

// Leaves fuses, ID and the data list alone; those are cleared by INIT_FUSES.
void RESET_PROGRAM_IMAGE() {
  ProgramImageState& image = PROGRAM_IMAGE();
  image.fill_rom_value = -1;
  image.checksum_word_address = kNoCheckWord;
  image.crc_word_address = kNoCheckWord;
}

void INIT_FUSES() {
  ProgramImageState& image = PROGRAM_IMAGE();
  image.fuse_text.clear();
  image.rom_data.clear();
  image.id_mode = 4;
  image.id_words = {};
  image.id_file_name.clear();
  image.fuses_swap = image.fuses_par = false;
  for (size_t i = 1; i <= kConfigWordSlots; ++i) image.config_words[i] = DEFAULT_CONFIG_WORD(uint8_t(i));
  if (FUSE_STATE("NOXINST") > 0) {
    uint8_t status = STATUS_NO_ERROR;
    APPLY_FUSES("NOXINST", status);
  }
  // Has to come last: APPLY_FUSES above sets fuses_given, and without this a program with no fuse
  // list would still get configuration words.
  image.fuses_given = image.fuses_none = false;
}

bool NEXT_FUSE_WORD(std::string& word, std::string& list) { return NextWord(word, list, true); }

void APPLY_FUSES(const std::string& list, uint8_t& status) {
  ProgramImageState& image = PROGRAM_IMAGE();
  if (UpperTrimmed(list) == "NONE") {
    // Nothing but INIT_FUSES clears this, so one NONE keeps the configuration words out of the
    // image even if other lists come before or after it.
    image.fuses_none = true;
    return;
  }
  image.fuse_text = (image.fuse_text + " " + list).substr(0, 255);
  image.fuses_given = true;
  std::string rest = list, word;
  while (NEXT_FUSE_WORD(word, rest))
    if (!word.empty()) ApplyFuseWord(word, status);
  ApplyDebugFuse();
}

// Returns 0 for a fuse the device does not know, 1 for one that is known but not set, and 2 for
// one whose bits all match.
uint8_t FUSE_STATE(const std::string& name) {
  uint16_t mask = 0, value = 0;
  uint8_t number = 0;
  if (!FIND_FUSE(name, mask, value, number) || number == 0 || number > 64) return 0;
  return (PROGRAM_IMAGE().config_words[number] & mask) == (value & mask) ? 2 : 1;
}

// Reads decimal, or hex after 0x: "0x1F" gives 1 * 16 + 15 = 31. An empty word, a bare "0x" or a
// stray character is an error and leaves 0. Larger numbers wrap at 32 bits.
void PARSE_ID_NUMBER(const std::string& word, uint32_t& value, bool& error) {
  value = 0;
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'X' || word[1] == 'x');
  const size_t first = hex ? 2 : 0;
  error = word.size() <= first;
  for (size_t i = first; i < word.size() && !error; ++i) {
    const int c = std::toupper(uint8_t(word[i]));
    if (std::isdigit(c)) value = value * (hex ? 16 : 10) + uint32_t(c - '0');
    else if (hex && c >= 'A' && c <= 'F') value = value * 16 + uint32_t(c - 'A' + 10);
    else error = true;
  }
  if (error) value = 0;
}

void APPLY_ID(const std::string& list, uint8_t& status) {
  ProgramImageState& image = PROGRAM_IMAGE();
  if (DEVICE_ID_LOCATION() == 0) {
    SET_ERROR_DETAIL(" No ID memory");
    status = kInvalidDirective;
    return;
  }
  std::string rest = list, word;
  if (!NEXT_FUSE_WORD(word, rest)) return;
  if (word == "CHECKSUM_PROGRAM") {
    image.id_mode = 1;
    return;
  }
  if (word == "CHECKSUM") {
    image.id_mode = 0;
    return;
  }
  // The size test keeps a lone quote from counting as both ends. A name holding a space or comma
  // is cut there by NextWord, so it does not match and is read as a number.
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    // The file name keeps its case and its '/' separators.
    std::string raw, again = list;
    NextWord(raw, again, false);
    return ApplyIdFile(raw.substr(1, raw.size() - 2), status);
  }
  image.id_mode = 2;
  uint32_t number = 0;
  bool bad = false;
  PARSE_ID_NUMBER(word, number, bad);
  // Looks ahead on a copy, so the loop below still finds the second word in `rest`. A number
  // standing alone is split into four digits, while several numbers each fill one ID word: 0x1234
  // and 1,2,3,4 give the same ID.
  std::string more = rest;
  std::string next;
  if (!NextWord(next, more, true)) {
    if (bad) return SET_FIRST_ERROR(status, kExpectingNumeric);
    return SplitIdNumber(number);
  }
  if (bad) SET_FIRST_ERROR(status, kExpectingNumeric);
  else image.id_words[1] = uint16_t(number);
  // ID words not listed, or listed with an unreadable number, keep their former value.
  for (int i = 2; i <= 4 && NEXT_FUSE_WORD(word, rest); ++i) {
    PARSE_ID_NUMBER(word, number, bad);
    if (bad) SET_FIRST_ERROR(status, kExpectingNumeric);
    else image.id_words[i] = uint16_t(number);
  }
}

// Reverses SplitIdNumber, and also carries a first word above 15: words 0x12, 3, 4, 5 give 0x2345
// in the low half and 0x12 / 16 = 1 above it, so 0x12345.
uint32_t ID_VALUE() {
  const auto& id = PROGRAM_IMAGE().id_words;
  const uint32_t high = uint32_t(id[1] / 16) << 16;
  return high | ((uint32_t(id[1]) * 4096 + id[2] * 256u + id[3] * 16u + id[4]) & 0xFFFF);
}

void ROM_DATA_PUT(uint32_t address, uint8_t byte, uint8_t& status, char kind) {
  auto& list = PROGRAM_IMAGE().rom_data;
  if (!list.empty()) {
    ROM_DATA_ENTRY& last = list.back();
    // Only the last entry can grow, and only with the same kind at the very next address. Bytes
    // put in rising order therefore share one entry, while scattered ones use up the limit. A full
    // list can still grow its last entry.
    if (last.kind == kind && address == last.start + last.data.size()) {
      last.data += char(byte);
      return;
    }
  }
  if (list.size() >= kMaxRomDataEntries) {
    SET_ERROR_DETAIL(RomDataLimit());
    return SET_FIRST_ERROR(status, kLimitReached);
  }
  ROM_DATA_ENTRY entry;
  entry.start = address;
  entry.kind = kind;
  entry.data = std::string(1, char(byte));
  list.push_back(std::move(entry));
}

void ROM_DATA_PUT_BYTE(uint32_t address, uint8_t byte, uint8_t& status) { ROM_DATA_PUT(address, byte, status, ' '); }

void SET_FILL_ROM(int32_t value) { PROGRAM_IMAGE().fill_rom_value = value; }

// Replaces the label and symbol numbers parked in the list with their addresses, low byte first.
// The sums, the CRC and the file writer take the bytes as they stand, so this must come before
// them.
void RESOLVE_ROM_DATA_WORDS() {
  const bool wide = ROM_SIZE() > 0x8000;
  const bool byte_pointers = DEVICE_SETTINGS().pointer_bytes == 1;
  for (ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data) {
    if (entry.kind != 'L' && entry.kind != 'V') continue;
    const std::string& in = entry.data;
    std::string out;
    // In a large ROM each label takes four bytes, its number in the first two: number 5 at address
    // 0x12345 turns from 05 00 .. .. into 45 23 01 00.
    const size_t step = entry.kind == 'L' && wide ? 4 : 2;
    for (size_t k = 0; k + 1 < in.size(); k += step) {
      const uint16_t number = uint16_t(uint8_t(in[k]) | uint8_t(in[k + 1]) << 8);
      if (entry.kind == 'L') {
        const uint32_t a = LABEL_PROGRAM_ADDRESS(number).address;
        out += char(a & 0xFF);
        out += char((a >> 8) & 0xFF);
        if (wide) {
          out += char((a >> 16) & 0xFF);
          out += char(0);
        }
      } else {
        const uint32_t a = number == 0xFFFF ? 0 : SymbolLocation(number);
        out += char(a & 0xFF);
        // With one-byte pointers each two-byte number shrinks to one byte, so the entry ends up
        // half as long from the same start.
        if (!byte_pointers) out += char((a >> 8) & 0xFF);
      }
    }
    entry.data = out;
    // Marks the entry as plain data, so a second run does not take addresses for numbers.
    entry.kind = ' ';
  }
}

uint16_t PROGRAM_WORD_VALUE(uint32_t address) {
  INSTRUCTION_RECORD record;
  if (!READ_FILLED_ROM_WORD(address, record)) return kEmptyWord;
  return ENCODE_INSTRUCTION(record);
}

// Each configuration word is masked with the device's default word before it is added. The 16-bit
// sum becomes four digits, so 0xABCD gives 10, 11, 12, 13.
void PROGRAM_CHECKSUM_ID(bool include_config_words) {
  uint16_t s = 0;
  if (include_config_words)
    for (unsigned i = 1; i <= CONFIG_WORD_COUNT() && i <= kConfigWordSlots; ++i)
      s = uint16_t(s + (PROGRAM_IMAGE().config_words[i] & DEFAULT_CONFIG_WORD(uint8_t(i))));
  s = uint16_t(s + ProgramAndDataSum());
  auto& id = PROGRAM_IMAGE().id_words;
  id[1] = s >> 12;
  id[2] = (s >> 8) & 15;
  id[3] = (s >> 4) & 15;
  id[4] = s & 15;
}

void FILL_CHECKSUM_WORD() {
  const uint32_t at = PROGRAM_IMAGE().checksum_word_address;
  if (at == kNoCheckWord || !RomDataByte(at)) return;
  const uint16_t s = ProgramAndDataSum();
  const char* low = RomDataByte(at);
  const char* high = RomDataByte(at + 1);
  const uint16_t e = uint16_t(uint8_t(*low) | (high ? uint8_t(*high) << 8 : 0));
  // Takes the old word e out of the sum and picks the value that brings the low 12 bits to
  // kChecksumTarget. With s = 0x5100 and e = 0xFFF the word is 0x147, and 0x5100 - 0xFFF + 0x147 =
  // 0x4248 ends in 0x248 = 584.
  SetRomDataWord(at, uint16_t((e - s + kChecksumTarget) & 0xFFF));
}

// Shifts the byte in from the top bit with polynomial 0x1021. From crc 0, byte 1 gives 0x0100,
// seven shifts make it 0x8000, and the eighth gives 0x1021.
uint16_t CRC16_UPDATE(uint16_t crc, uint8_t byte) {
  crc = uint16_t(crc ^ (byte << 8));
  for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  return crc;
}

void FILL_CRC_WORD() {
  const uint32_t at = PROGRAM_IMAGE().crc_word_address;
  if (at == kNoCheckWord) return;
  const uint32_t low = ROM_START(), size = ROM_SIZE();
  std::vector<uint16_t> words(size, kEmptyWord);
  for (uint32_t w = low; w < size; ++w) words[w] = PROGRAM_WORD_VALUE(w);
  ForEachRomDataWord([&](uint32_t w, uint16_t value) { words[w] = value; });
  uint16_t crc = 0;
  for (uint32_t w = low; w < size; ++w) {
    // The word that receives the CRC is left out, so its old contents do not affect the result.
    // `at` is a byte address, w a word address.
    if (w == at / 2) continue;
    crc = CRC16_UPDATE(crc, uint8_t(words[w] & 0xFF));
    crc = CRC16_UPDATE(crc, uint8_t(words[w] >> 8));
  }
  SetRomDataWord(at, crc);
}

// A Shell sort of entry numbers; the entries stay where they are. Afterwards entry i's sort_slot
// names the entry that comes i-th by address, not its own rank: starts 40, 10, 20 give 2, 3, 1.
// Entries added later need a new sort.
void SORT_ROM_DATA() {
  auto& list = PROGRAM_IMAGE().rom_data;
  const size_t count = list.size();
  std::vector<uint16_t> slot(count + 1);
  for (size_t i = 1; i <= count; ++i) slot[i] = uint16_t(i);
  auto start = [&](size_t i) { return list[slot[i] - 1].start; };
  for (size_t gap = count / 2; gap >= 1; gap /= 2)
    for (size_t c = 1; c + gap <= count; ++c)
      for (size_t j = c; j >= 1 && start(j + gap) < start(j); j = j > gap ? j - gap : 0)
        std::swap(slot[j], slot[j + gap]);
  for (size_t i = 1; i <= count; ++i) list[i - 1].sort_slot = slot[i];
}

void BUILD_ROM_IMAGE() {
  // The checksum goes first because the CRC covers the checksum word.
  FILL_CHECKSUM_WORD();
  FILL_CRC_WORD();
  // The reset word jumps to 0 on parts without a calibration value there;
  // a word the program already occupies is never overwritten.
  const uint32_t top = ROM_SIZE() - 1;
  INSTRUCTION_RECORD existing;
  if (DEVICE_OSCCAL_LOCATION() == 0 && RESET_VECTOR_ADDRESS() != 0 && !READ_FILLED_ROM_WORD(top, existing)) {
    INSTRUCTION_RECORD jump;
    jump.code = IC_GOTO;
    jump.sourceLine = 1;
    WRITE_ROM_WORD(jump, top);
  }
  // Each part put out below should add at least one entry. With 1998 entries and both parts
  // wanted, only one fits: 1999 is less than 2000, and the limit is reported.
  const size_t before = PROGRAM_IMAGE().rom_data.size();
  const ProgramImageState& image = PROGRAM_IMAGE();
  if (image.fuses_given && !image.fuses_none) PutConfigWords();
  if (image.id_mode != 4) PutIdWords();
  const size_t wanted = (image.fuses_given && !image.fuses_none ? 1 : 0) + (image.id_mode != 4 ? 1 : 0);
  if (image.rom_data.size() < before + wanted && before + wanted > kMaxRomDataEntries)
  {
    SET_ERROR_DETAIL(RomDataLimit());
    REPORT_DIAGNOSTIC(kLimitReached, kPosToken);
  }
  SORT_ROM_DATA();
}

bool WRITE_OUTPUT_FILE_WHOLE(const std::string& file_name, const std::string& bytes) {
  return WRITE_OUTPUT_BYTES(file_name, bytes);
}

void WRITE_BINARY_IMAGE(std::string file_name, uint8_t& status) {
  if (CREATE_OUTPUT_FILE(file_name, "Binary")) {
    SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(file_name));
    status = kCannotWrite;
    return;
  }
  const uint32_t low = ROM_START(), size = ROM_SIZE();
  INSTRUCTION_RECORD record;
  // Besides answering, this loads `record`, which the encoding calls below use, so each call must
  // come right before its ENCODE_INSTRUCTION.
  auto filled = [&](uint32_t w) { return READ_FILLED_ROM_WORD(w, record); };
  // The last filled word below the top one. It is signed so the search can pass below word 0 when
  // nothing is filled.
  int64_t h = int64_t(size) - 2;
  while (h >= int64_t(low) && !filled(uint32_t(h))) --h;
  std::string bytes;
  auto add_word = [&](uint16_t w) {
    bytes += char(w & 0xFF);
    bytes += char(w >> 8);
  };
  INSTRUCTION_RECORD empty;
  empty.code = IC_EMPTY;
  for (int64_t w = low; w <= h; ++w)
    add_word(filled(uint32_t(w)) ? ENCODE_INSTRUCTION(record) : ENCODE_INSTRUCTION(empty));
  // The top word is added only when the word under it is filled too, or when it is the first word;
  // otherwise the instructions end at h.
  if (h + 1 < int64_t(size) && filled(uint32_t(h + 1))) add_word(ENCODE_INSTRUCTION(record));
  for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data) {
    if (entry.start / 2 > size) continue;
    // Zeros fill the gap up to the entry, since replace throws when its position lies past the
    // end. An entry that runs beyond the end lengthens the image.
    if (bytes.size() < entry.start) bytes.resize(entry.start, '\0');
    bytes.replace(entry.start, entry.data.size(), entry.data);
  }
  if (!WRITE_OUTPUT_FILE_WHOLE(file_name, bytes)) {
    SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(file_name));
    status = kCannotWrite;
  }
}

void APPLY_FUSES_REPORTED(const std::string& list) {
  uint8_t status = STATUS_NO_ERROR;
  APPLY_FUSES(list, status);
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosReading);
}

void InstallProgramImage() {
  DeviceDirectiveHooks().init_fuses = [] { INIT_FUSES(); };
  // The compile set-up: no fill value or check words, no HEX comments, the
  // build settings' start values.
  const auto reset = FrontEndHooks().reset_compiler_settings;
  // Calls the reset that was installed before and then adds its own steps; `reset` is a copy
  // because this assignment replaces the hook.
  FrontEndHooks().reset_compiler_settings = [reset] {
    reset();
    RESET_PROGRAM_IMAGE();
    HEXCOMMENT_LIST().clear();
    RESET_BUILD_SETTINGS();
  };
  FrontEndHooks().fuse_state = [](const std::string& name) { return int(FUSE_STATE(name)); };
  FrontEndHooks().apply_fuses = APPLY_FUSES_REPORTED;
  ImageDirectiveLinks& directives = ImageDirectiveHooks();
  directives.apply_fuses = APPLY_FUSES;
  directives.apply_id = APPLY_ID;
  directives.add_hex_comment = [](const std::string& line) { HEXCOMMENT_LIST().push_back(line); };
}

}  // namespace lusk
