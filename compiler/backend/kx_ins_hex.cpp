/*
 * Writes the compiled program image to a file as Intel HEX text, or hands it to the binary writer.
 * WRITE_PROGRAM_FILE picks the format and reports errors; WRITE_INTEL_HEX sends comments, program
 * words and ROM data through one HexWriter, which splits them into records, keeps a running CRC
 * and remembers the addresses used. The order of the steps matters, because the CRC depends on the
 * order of the lines and an extended address record applies to the records after it. The text is
 * collected in memory and reaches the file only if no address got two values.
 */
#include "backend/kx_ins_hex.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_services.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "ins/kx_ins.h"
#include "platform/clock.h"
#include "platform/datetime.h"

namespace lusk {

namespace {

constexpr char kSerialLine = 30;

// The digit count is a minimum: Hex(0x1FF, 2) gives "1FF", so callers mask the value to keep the
// record columns fixed.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool BurntimeLine(const std::string& line) {
  return line.rfind("BURNTIME", 0) == 0 || (line.size() > 1 && line.compare(1, 8, "BURNTIME") == 0);
}

std::string FromFirstBlank(const std::string& line) {
  const size_t blank = line.find(' ');
  return blank == std::string::npos ? line : line.substr(blank);
}

// Turns a stream of bytes and words into HEX records. byte_address_ is where the next value goes
// and expected_ is the address just after the last one written; when they differ, the next value
// opens a new record. record_ holds the open record without its checksum, or is empty.
class HexWriter {
 public:
  HexWriter(std::ostream& out, bool word_format, uint8_t divisor, uint32_t word_offset, bool even)
      : out_(out), word_format_(word_format), divisor_(divisor), word_offset_(word_offset), even_(even) {}

  void WriteLine(const std::string& line) {
    // The CRC covers the characters of the line but not the line end.
    for (char c : line) crc_ = CRC16_UPDATE(crc_, uint8_t(c));
    out_ << line << "\r\n";
  }
  uint16_t crc() const { return crc_; }

  void SetByteAddress(uint32_t address) { byte_address_ = address; }
  void SetExpected(uint32_t address) { expected_ = address; }
  void SetBoundarySplit(bool on) { boundary_split_ = on; }
  void Skip(uint32_t bytes) { byte_address_ += bytes; }

  void BeginRecord() {
    if (!record_.empty()) EndRecord();
    // byte_address_ stays a device byte address; only the printed address is converted. Word
    // format halves it, and a divisor of 2 halves it again after the offset is added.
    uint32_t address = (word_format_ ? byte_address_ / 2 : byte_address_) + 2 * word_offset_;
    address /= divisor_;
    const uint32_t upper = address >> 16;
    if (upper != upper_half_) {
      const uint32_t hi = (upper >> 8) & 0xFF, lo = upper & 0xFF;
      // For upper = 2 the bytes 02, 00, 00, 04, 00, 02 add up to 8, so the checksum is F8. The
      // outer % 256 turns 256 into 00.
      WriteLine(":02000004" + Hex(hi, 2) + Hex(lo, 2) + Hex((256 - (hi + lo + 6) % 256) % 256, 2));
      upper_half_ = upper;
    }
    sum_ = ((address >> 8) & 0xFF) + (address & 0xFF);
    record_ = ":00" + Hex(address & 0xFFFF, 4) + "00";
  }

  // A record that received no data is dropped, not written empty.
  void EndRecord() {
    // Nine characters are the bare header. Callers may open a record and have AddWord open another
    // at once because expected_ differs; the unused first one vanishes here.
    if (record_.size() <= 9) {
      record_.clear();
      return;
    }
    // The count is in words for word format: 32 hex digits give 8 there and 16 otherwise.
    const uint32_t count = uint32_t(record_.size() - 9) / (word_format_ ? 4 : 2);
    sum_ += count;
    record_.replace(1, 2, Hex(count, 2));
    record_ += Hex((256 - sum_ % 256) % 256, 2);
    WriteLine(record_);
    record_.clear();
  }

  // The first byte address that two records would give a value; -1 while
  // none has.
  int64_t Overlap() const { return overlap_; }

  void AddByte(uint8_t b) {
    NewRecordIfNeeded();
    Mark(byte_address_);
    Append(b);
    ++byte_address_;
    expected_ = byte_address_;
  }

  void AddWord(uint16_t w) {
    Mark(byte_address_);
    Mark(byte_address_ + 1);
    // Only one byte of each word goes into this file, the low one for even and the high one for
    // odd, yet the address still moves by two; BeginRecord halves it when printing.
    if (divisor_ == 2) {
      NewRecordIfNeeded();
      Append(even_ ? uint8_t(w & 0xFF) : uint8_t(w >> 8));
      byte_address_ += 2;
      expected_ = byte_address_;
      return;
    }
    NewRecordIfNeeded();
    if (word_format_) {
      Append(uint8_t(w >> 8));
      Append(uint8_t(w & 0xFF));
    } else {
      Append(uint8_t(w & 0xFF));
      Append(uint8_t(w >> 8));
    }
    byte_address_ += 2;
    expected_ = byte_address_;
  }

 private:
  // More than 40 characters means the 9 of the header plus 32 digits, so a record holds at most 16
  // data bytes. With boundary_split_ on, a record also ends at each multiple of 16 in
  // byte_address_.
  void NewRecordIfNeeded() {
    if ((boundary_split_ && byte_address_ % 16 == 0) || byte_address_ != expected_ || record_.size() > 40 ||
        record_.empty())
      BeginRecord();
  }
  void Mark(uint32_t address) {
    if (!written_.insert(address).second && overlap_ < 0) overlap_ = address;
  }
  void Append(uint8_t b) {
    record_ += Hex(b, 2);
    sum_ += b;
  }

  std::ostream& out_;
  bool word_format_;
  uint8_t divisor_;
  uint32_t word_offset_;
  bool even_;
  std::string record_;
  uint32_t sum_ = 0;
  uint32_t byte_address_ = 0;
  uint32_t expected_ = 0xFFFF;
  bool boundary_split_ = true;
  uint16_t crc_ = 0;
  // Loaders start with an upper half of 0, so no extended address record is needed below 64K.
  uint32_t upper_half_ = 0;
  std::unordered_set<uint32_t> written_;
  int64_t overlap_ = -1;
};

// Takes the lines that start with a printable character; those marked by a control character or a
// backslash are left to WriteTrailingComments.
void WriteLeadingComments(HexWriter& writer) {
  for (const std::string& line : HEXCOMMENT_LIST()) {
    if (line.empty() || uint8_t(line[0]) < ' ' || line[0] == '\\') continue;
    if (line.rfind("BURNTIME", 0) == 0 || line.rfind("NOCRC", 0) == 0) continue;
    writer.WriteLine("; " + line);
  }
}

// The highest word the program run reaches.
int64_t LastProgramWord(bool fill) {
  // Stops one short of the top word, which WriteProgramWords handles by itself. If no word is
  // filled the result is ROM_START() - 1, possibly -1, hence the signed type.
  int64_t last = int64_t(ROM_SIZE()) - 2;
  if (fill) return last;
  INSTRUCTION_RECORD record;
  while (last >= int64_t(ROM_START()) && !READ_FILLED_ROM_WORD(uint32_t(last), record)) --last;
  return last;
}

// The program words the ROM data list writes itself (#rom data): the fill
// leaves them to it, so no address gets two values.
std::vector<bool> RomDataWords(int64_t last) {
  std::vector<bool> words(size_t(std::max<int64_t>(last + 1, 0)), false);
  // Entries are addressed in bytes, and one byte claims its whole word: two bytes from address 5
  // mark words 2 and 3.
  for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data)
    for (uint64_t b = entry.start; b < uint64_t(entry.start) + entry.data.size(); ++b)
      if (b / 2 < words.size()) words[size_t(b / 2)] = true;
  return words;
}

void WriteProgramWords(HexWriter& writer, uint32_t lower, uint32_t upper) {
  const int32_t fill = PROGRAM_IMAGE().fill_rom_value;
  const uint32_t start = BUILD_MEMORY_START();
  const int64_t last = LastProgramWord(fill != -1);
  // Left empty without a fill value; the loop below tests fill before it indexes this.
  const std::vector<bool> data_words = fill != -1 ? RomDataWords(last) : std::vector<bool>();
  writer.SetByteAddress(start + 2 * ROM_START());
  writer.SetExpected(0xFFFF);
  INSTRUCTION_RECORD record;
  for (int64_t a = ROM_START(); a <= last; ++a) {
    const bool filled = READ_FILLED_ROM_WORD(uint32_t(a), record);
    if (filled && lower <= a && a <= upper) writer.AddWord(ENCODE_INSTRUCTION(record));
    else if (fill != -1 && !data_words[size_t(a)]) writer.AddWord(uint16_t(fill & 0xFFFF));
    else writer.Skip(2);
  }
  writer.EndRecord();
  // The top word gets its own record and is written only if the program sets it, never with the
  // fill value.
  const uint32_t top = ROM_SIZE() - 1;
  writer.SetByteAddress(2 * top + start);
  if (READ_FILLED_ROM_WORD(top, record) && lower <= top && top <= upper) {
    writer.BeginRecord();
    writer.AddWord(ENCODE_INSTRUCTION(record));
    writer.EndRecord();
  }
}

void WriteRomData(HexWriter& writer, bool word_format, uint32_t lower, uint32_t upper) {
  writer.SetBoundarySplit(false);
  for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data) {
    // The bounds count words and entry.start counts bytes; 2ull keeps the doubling from
    // overflowing 32 bits.
    if (uint64_t(entry.start) < 2ull * lower || uint64_t(entry.start) > 2ull * upper) continue;
    writer.SetByteAddress(entry.start);
    writer.BeginRecord();
    if (word_format) {
      // Word records hold whole words, high byte first; a lone last byte is
      // completed with an erased high byte.
      for (size_t k = 0; k < entry.data.size(); k += 2) {
        const uint8_t high = k + 1 < entry.data.size() ? uint8_t(entry.data[k + 1]) : 0xFF;
        // Bytes 34, 12 form 0x1234, which AddWord prints as "1234"; a lone 34 becomes 0xFF34.
        writer.AddWord(uint16_t(uint8_t(entry.data[k]) | high << 8));
      }
    } else {
      for (char b : entry.data) writer.AddByte(uint8_t(b));
    }
    writer.EndRecord();
  }
}

// The ";BURNTIME" text of a serial-number line.
std::string SerialLine(const std::string& line) {
  // The number stands between the marker character and the first blank; the text from that blank
  // on is carried over.
  const size_t blank = line.find(' ');
  const std::string number = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
  uint16_t symbol = 0;
  for (char c : number)
    if (c >= '0' && c <= '9') symbol = uint16_t(symbol * 10 + (c - '0'));
  std::string text =
      "BURNTIME " + CONST_TABLE_RANGE_TEXT(symbol) + (blank == std::string::npos ? "" : line.substr(blank));
  for (const std::string& other : HEXCOMMENT_LIST())
    if (BurntimeLine(other)) text += " " + FromFirstBlank(other);
  return text;
}

// Writes the trailing block; false when a NOCRC line suppresses the CRC line.
bool WriteTrailingComments(HexWriter& writer) {
  bool crc_line = true;
  for (const std::string& line : HEXCOMMENT_LIST()) {
    if (line == "NOCRC") {
      crc_line = false;
      continue;
    }
    // The counterpart of the filter in WriteLeadingComments. The first character is only a marker
    // and is dropped: "\abc" is written as ";abc".
    if (line.empty() || (uint8_t(line[0]) >= ' ' && line[0] != '\\') || BurntimeLine(line)) continue;
    writer.WriteLine(";" + (line[0] == kSerialLine ? SerialLine(line) : line.substr(1)));
  }
  return crc_line;
}

}  // namespace

std::string DATE_TIME_STAMP() {
  const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%s-%02d %02d:%02d", t.day, plat::MonthShortName(t.month), t.year % 100, t.hour,
                t.minute);
  return text;
}

// One list shared by all callers. Writing a file does not clear it, so its lines appear in the
// next file too.
std::vector<std::string>& HEXCOMMENT_LIST() {
  static std::vector<std::string> list;
  return list;
}

void WRITE_INTEL_HEX(std::string file_name, bool word_format, uint8_t& status, uint32_t lower_bound,
                     uint32_t upper_bound, uint32_t word_offset, uint8_t odd, uint8_t even) {
  // Both flags equal means whole words in one file; exactly one set means a file with half of each
  // word.
  const uint8_t divisor = (odd != 0) == (even != 0) ? 1 : 2;
  if (CREATE_OUTPUT_FILE(file_name, word_format ? "INHX16" : "INHX8")) {
    SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(file_name));
    status = kCannotWrite;
    return;
  }
  std::ostringstream out;
  HexWriter writer(out, word_format, divisor, word_offset, even != 0);
  WriteLeadingComments(writer);
  WriteProgramWords(writer, lower_bound, upper_bound);
  WriteRomData(writer, word_format, lower_bound, upper_bound);
  if (writer.Overlap() >= 0) {
    // A loader keeps whichever value comes last: the file would program
    // something else than the compiled image.
    SET_ERROR_SUBJECT("two values for HEX address 0x" + Hex(uint32_t(writer.Overlap()), 4) + " of " + file_name);
    status = kBadOrgRange;
    return;
  }
  writer.WriteLine(":00000001FF");
  const bool crc_line = WriteTrailingComments(writer);
  writer.WriteLine(";" + DEVICE_NAME());
  // Bypasses WriteLine so that neither this line nor the creation time enters the CRC.
  if (crc_line) out << ";CRC=" << Hex(writer.crc(), 4) << "  CREATED=\"" << DATE_TIME_STAMP() << "\"\r\n";
  if (!WRITE_OUTPUT_FILE_WHOLE(file_name, out.str())) {
    SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(file_name));
    status = kCannotWrite;
  }
}

void WRITE_PROGRAM_FILE(const std::string& file_name, uint8_t format, uint32_t lower_bound,
                        const std::string& extra_comment, uint8_t even, uint8_t odd, uint32_t word_offset,
                        uint32_t upper_bound) {
  if (format == kFormatNone) return;
  const bool extra = !extra_comment.empty();
  // Added for this file only and removed at the end, also when writing fails. Note that
  // WRITE_INTEL_HEX takes odd before even, the reverse of the order here.
  if (extra) HEXCOMMENT_LIST().push_back(extra_comment);
  uint8_t status = STATUS_NO_ERROR;
  if (format == kFormatBinary) WRITE_BINARY_IMAGE(file_name, status);
  else WRITE_INTEL_HEX(file_name, format != kFormatInhx8, status, lower_bound, upper_bound, word_offset, odd, even);
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
  if (extra) HEXCOMMENT_LIST().pop_back();
}

}  // namespace lusk
