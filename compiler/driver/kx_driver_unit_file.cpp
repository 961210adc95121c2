/*
 * Turns a compiled unit held in memory into the bytes of a unit file and back. The bytes are a
 * text header followed by sections, each led by a tag, a 16-bit record count and a 32-bit size,
 * with numbers stored low byte first. Writing builds each section's records in a buffer before the
 * section header goes out, while reading moves one bounds-checked cursor through the header and
 * then section by section to the end. Settings, positions and segments stay raw byte arrays in the
 * unit; separate encode and decode pairs translate them, so the two halves of a pair must keep the
 * same offsets. Decoded settings can then be merged into those of the current build, and a
 * conflict is thrown as an import error.
 */
#include "driver/kx_driver_unit_file.h"

#include <algorithm>
#include <set>

#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

// A symbol's three parts, stored back to back: 19 + 10 + 16 bytes.
constexpr size_t kSymbolBytes = 45;
// A kind byte and two 16-bit words.
constexpr size_t kMarkBytes = 5;
// The number, a 16-bit handler, the options and one filler byte.
constexpr size_t kInterruptBytes = 5;
// Where a function record keeps its 16-bit op count. The reader depends on it to know how many ops
// follow the record.
constexpr size_t kFunctionOpCountOffset = 20;
constexpr size_t kMaxHeaderLine = 255;
constexpr uint32_t kMaxSectionCount = 0xFFFF;

// Bits above the low 16 are dropped; 0x1234 becomes the bytes 34 12.
void AppendU16(std::string& out, uint32_t value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

void AppendU32(std::string& out, uint32_t value) {
  AppendU16(out, value & 0xFFFF);
  AppendU16(out, value >> 16);
}

// No length is written, so the reader must ask for the same N.
template <size_t N>
void PutBytes(std::string& out, const std::array<uint8_t, N>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), N);
}

// A text behind its length byte; longer texts are cut to 255 characters.
void PutText(std::string& out, const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), 255);
  out += char(length);
  out.append(text, 0, length);
}

// `bytes` may be at most 4, since a shift by 32 or more is undefined for a 32-bit value.
void PutLE(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
}

// Walks from the last byte down so that the first ends up lowest: 34 12 gives 0x12, then 0x1234.
uint32_t GetLE(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// One section: its header and the records already laid out in `records`.
void PutSection(std::string& out, UnitSection tag, size_t count, uint32_t size, const std::string& records) {
  // Checked before the count is narrowed to 16 bits: 65536 would be stored as 0 and the reader
  // would take the records for the next section header.
  if (count > kMaxSectionCount) throw Ecerror(kLimitReached, "records of section " + std::to_string(tag));
  out += char(tag);
  AppendU16(out, uint32_t(count));
  AppendU32(out, size);
  out += records;
}

template <typename Record>
void PutFixedSection(std::string& out, UnitSection tag, const std::vector<Record>& records) {
  std::string body;
  for (const Record& r : records) PutBytes(body, r);
  PutSection(out, tag, records.size(), uint32_t(body.size()), body);
}

// The size field stays 0 because each text carries its own length; the reader goes by the count.
void PutTextSection(std::string& out, UnitSection tag, const std::vector<std::string>& texts) {
  std::string body;
  for (const std::string& text : texts) PutText(body, text);
  PutSection(out, tag, texts.size(), 0, body);
}

// The file's bytes read front to back; every read is checked against the
// bytes left.
class UnitBytes {
 public:
  // The bytes are held by reference and must outlive the reader; the file name is copied.
  UnitBytes(const std::string& bytes, const std::string& file_name) : bytes_(bytes), file_(file_name) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw Ecerror(kImportError, "Bad file format: " + file_ + ": " + what);
  }
  // Cannot wrap below zero, because the cursor moves only after Need has accepted the count.
  size_t Left() const { return bytes_.size() - at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  // Takes 64 bits so that a count times a record size is compared in full, before any narrowing.
  void Need(uint64_t count, const char* what) const {
    if (count > Left()) Fail(std::string(what) + " past the end of the file");
  }
  // The pointer refers into the file's bytes, not to a copy.
  const uint8_t* Take(size_t count, const char* what) {
    Need(count, what);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes_.data()) + at_;
    at_ += count;
    return p;
  }
  uint8_t Byte(const char* what) { return *Take(1, what); }
  uint16_t Word(const char* what) { return uint16_t(GetLE(Take(2, what), 2)); }
  uint32_t Long(const char* what) { return GetLE(Take(4, what), 4); }
  std::string Text(const char* what) {
    // Read in a statement of its own, because the length byte must be consumed before Take moves
    // over the characters.
    const uint8_t length = Byte(what);
    return std::string(reinterpret_cast<const char*>(Take(length, what)), length);
  }
  template <size_t N>
  std::array<uint8_t, N> Record(const char* what) {
    std::array<uint8_t, N> record;
    std::copy_n(Take(N, what), N, record.begin());
    return record;
  }
  // `count` records of `size` bytes each must fit before any is read.
  template <size_t N>
  std::vector<std::array<uint8_t, N>> Records(uint32_t count, const char* what) {
    // Checked before the vector is created, so a count the file cannot back fails without
    // allocating for it.
    Need(uint64_t(count) * N, what);
    std::vector<std::array<uint8_t, N>> records(count);
    for (auto& record : records) record = Record<N>(what);
    return records;
  }
  // A header line: the bytes up to LF, those below 32 left out.
  std::string HeaderLine() {
    std::string line;
    for (;;) {
      const char c = char(Byte("the header"));
      if (c == '\n') return line;
      // The carriage return before the line feed is dropped here. The unsigned cast keeps
      // characters from 128 up, which would be negative where char is signed.
      if (uint8_t(c) >= 32) line += c;
      // Counts only the characters kept, so 255 pass and the 256th fails. A line without a line
      // feed ends in Byte's end-of-file error.
      if (line.size() > kMaxHeaderLine) Fail("header line longer than 255 characters");
    }
  }

 private:
  const std::string& bytes_;
  const std::string file_;
  size_t at_ = 0;
};

// The title is checked before anything else is read, so a file of another kind is refused at its
// first line. The last byte consumed is the escape character the encoder puts after the third
// line; its value is not compared.
void ReadHeader(UnitBytes& in, UNIT_OBJECT& unit, const std::string& file_name) {
  const std::string title = in.HeaderLine();
  if (title != kUnitFileTitle) throw Ecerror(kImportError, "Bad file format: \"" + title + "\" (" + file_name + ")");
  unit.part = in.HeaderLine();
  unit.version = in.HeaderLine();
  in.Byte("the header");
}

void ReadFunctions(UnitBytes& in, uint32_t count, UNIT_OBJECT& unit) {
  for (uint32_t i = 0; i < count; ++i) {
    UNIT_FUNCTION f;
    f.record = in.Record<f.record.size()>("a function record");
    // Ops follow their record directly, so this count is also what locates the next function: 03
    // 00 means three ops, then another record.
    const uint16_t op_count = uint16_t(GetLE(&f.record[kFunctionOpCountOffset], 2));
    f.ops = in.Records<sizeof(OP_BYTES)>(op_count, "a function's ops");
    unit.functions.push_back(std::move(f));
  }
}

// Known sections are read by their count and fixed layouts. The size matters only for the fuse
// text and for unknown tags, which is why the encoder can write 0 or a single record's size
// elsewhere. List sections append to the unit, so the caller must pass each tag once.
void ReadSection(UnitBytes& in, uint8_t tag, uint32_t count, uint32_t size, UNIT_OBJECT& unit) {
  auto one = [&](const char* what) {
    if (count != 1) in.Fail(std::string(what) + " section with " + std::to_string(count) + " records");
  };
  switch (tag) {
    case kUnitSettings:
      one("settings");
      unit.has_settings = true;
      unit.settings = in.Record<kUnitSettingsBytes>("the settings");
      return;
    case kUnitSourceFiles:
      for (uint32_t i = 0; i < count; ++i) {
        UNIT_SOURCE_FILE f;
        f.line_count = in.Word("a source file");
        f.statement_count = in.Word("a source file");
        f.path = in.Text("a source file");
        f.line_map = in.Text("a source file");
        unit.files.push_back(std::move(f));
      }
      return;
    case kUnitIdentifiers:
    case kUnitList: {
      std::vector<std::string>& texts = tag == kUnitIdentifiers ? unit.identifiers : unit.units;
      for (uint32_t i = 0; i < count; ++i) texts.push_back(in.Text("a name"));
      return;
    }
    case kUnitAddressSpaces:
      unit.address_spaces = in.Records<kUnitAddressSpaceBytes>(count, "an address space");
      return;
    case kUnitSymbols: {
      // Must come before the resize, so that a count too large for the file fails before memory is
      // taken.
      in.Need(uint64_t(count) * kSymbolBytes, "the symbols");
      unit.symbols.resize(count);
      for (UNIT_SYMBOL& s : unit.symbols) {
        // The three parts must be read in the order the encoder writes them, as nothing in the
        // bytes marks where one ends.
        s.entry = in.Record<19>("a symbol");
        s.extra = in.Record<10>("a symbol");
        s.position = in.Record<16>("a symbol");
      }
      return;
    }
    case kUnitSegments: unit.segments = in.Records<kUnitSegmentBytes>(count, "a segment"); return;
    case kUnitFunctions: ReadFunctions(in, count, unit); return;
    case kUnitLineCount:
      one("line count");
      unit.line_records = in.Long("the line count");
      return;
    case kUnitMarks:
      in.Need(uint64_t(count) * kMarkBytes, "the source marks");
      for (uint32_t i = 0; i < count; ++i) {
        UNIT_MARK m;
        m.kind = char(in.Byte("a mark"));
        m.number = in.Word("a mark");
        m.line_record = in.Word("a mark");
        unit.marks.push_back(m);
      }
      return;
    case kUnitRamMap:
      one("RAM map");
      unit.has_ram_map = true;
      unit.ram_map = in.Record<kUnitRamMapBytes>("the RAM map");
      return;
    case kUnitRomData:
      for (uint32_t i = 0; i < count; ++i) {
        UNIT_ROM_DATA r;
        r.start = in.Long("a ROM data entry");
        const uint16_t length = in.Word("a ROM data entry");
        r.bytes.assign(reinterpret_cast<const char*>(in.Take(length, "a ROM data entry")), length);
        unit.rom_data.push_back(std::move(r));
      }
      return;
    case kUnitFuses:
      one("fuses");
      // The text has no length of its own: the count is 1 and the section's size gives the number
      // of characters.
      unit.fuses.assign(reinterpret_cast<const char*>(in.Take(size, "the fuse text")), size);
      return;
    case kUnitInitCode:
    case kUnitCinitCode:
      (tag == kUnitInitCode ? unit.init_ops : unit.cinit_ops) = in.Records<sizeof(OP_BYTES)>(count, "an op");
      return;
    case kUnitInterrupts:
      in.Need(uint64_t(count) * kInterruptBytes, "the interrupts");
      for (uint32_t i = 0; i < count; ++i) {
        UNIT_INTERRUPT n;
        const uint8_t number = in.Byte("an interrupt");
        // 255 stands for a negative number, which the encoder stores in the single byte available.
        n.number = number == 255 ? -1 : number;
        n.handler = in.Word("an interrupt");
        n.options = in.Byte("an interrupt");
        // Skips the filler byte so that the next entry starts at the right place.
        in.Byte("an interrupt");
        unit.interrupts.push_back(n);
      }
      return;
    case kUnitStreams: unit.streams = in.Records<kRs232RecordSize>(count, "a serial stream"); return;
    default:
      // Unknown sections are skipped by their size, the records' total;
      // one whose records have no size cannot be skipped.
      if (count != 0 && size == 0) in.Fail("unknown section " + std::to_string(tag));
      // An unknown section with neither records nor size takes zero bytes and is accepted.
      in.Take(size, "an unknown section");
  }
}

}  // namespace

// Writes each section once, as the decoder refuses a repeated tag. `body` is reused, so it has to
// be cleared or reassigned before each section's records are collected.
std::string ENCODE_UNIT_OBJECT(const UNIT_OBJECT& unit) {
  // The part and version must contain no line feed, which would end their line early and shift
  // everything after it.
  std::string out = std::string(kUnitFileTitle) + "\r\n" + unit.part + "\r\n" + unit.version + "\r\n\033";
  std::string body;
  PutBytes(body, unit.settings);
  PutSection(out, kUnitSettings, 1, kUnitSettingsBytes, body);
  body.clear();
  for (const UNIT_SOURCE_FILE& f : unit.files) {
    AppendU16(body, f.line_count);
    AppendU16(body, f.statement_count);
    PutText(body, f.path);
    PutText(body, f.line_map);
  }
  PutSection(out, kUnitSourceFiles, unit.files.size(), 0, body);
  PutTextSection(out, kUnitIdentifiers, unit.identifiers);
  PutFixedSection(out, kUnitAddressSpaces, unit.address_spaces);
  body.clear();
  for (const UNIT_SYMBOL& s : unit.symbols) {
    PutBytes(body, s.entry);
    PutBytes(body, s.extra);
    PutBytes(body, s.position);
  }
  PutSection(out, kUnitSymbols, unit.symbols.size(), uint32_t(body.size()), body);
  PutFixedSection(out, kUnitSegments, unit.segments);
  body.clear();
  for (const UNIT_FUNCTION& f : unit.functions) {
    // A copy, because the unit is const. The count is taken from the ops actually written,
    // whatever the record held before.
    FUNCTION_BYTES record = f.record;
    PutLE(&record[kFunctionOpCountOffset], uint32_t(f.ops.size()), 2);
    PutBytes(body, record);
    for (const OP_BYTES& op : f.ops) PutBytes(body, op);
  }
  PutSection(out, kUnitFunctions, unit.functions.size(), 0, body);
  body.clear();
  AppendU32(body, unit.line_records);
  PutSection(out, kUnitLineCount, 1, 2, body);  // the size field says 2 for its 4 bytes
  body.clear();
  for (const UNIT_MARK& m : unit.marks) {
    body += m.kind;
    AppendU16(body, m.number);
    AppendU16(body, m.line_record);
  }
  PutSection(out, kUnitMarks, unit.marks.size(), uint32_t(body.size()), body);
  body.assign(reinterpret_cast<const char*>(unit.ram_map.data()), unit.ram_map.size());
  PutSection(out, kUnitRamMap, 1, uint32_t(body.size()), body);
  body.clear();
  for (const UNIT_ROM_DATA& r : unit.rom_data) {
    AppendU32(body, r.start);
    // The cut length is used for both the length field and the bytes, so the two agree for data
    // beyond 65535 bytes.
    const size_t length = std::min<size_t>(r.bytes.size(), 0xFFFF);
    AppendU16(body, uint32_t(length));
    body.append(r.bytes, 0, length);
  }
  PutSection(out, kUnitRomData, unit.rom_data.size(), 0, body);
  PutSection(out, kUnitFuses, 1, uint32_t(unit.fuses.size()), unit.fuses);
  PutFixedSection(out, kUnitInitCode, unit.init_ops);
  PutFixedSection(out, kUnitCinitCode, unit.cinit_ops);
  body.clear();
  for (const UNIT_INTERRUPT& n : unit.interrupts) {
    body += char(n.number < 0 ? 255 : n.number);
    AppendU16(body, n.handler);
    body += char(n.options);
    body += '\0';
  }
  PutSection(out, kUnitInterrupts, unit.interrupts.size(), uint32_t(body.size()), body);
  PutTextSection(out, kUnitList, unit.units);
  body.clear();
  for (const RS232_RECORD_BYTES& s : unit.streams) PutBytes(body, s);
  PutSection(out, kUnitStreams, unit.streams.size(), kRs232RecordSize, body);  // the size of one record
  return out;
}

// Expects the whole file. Sections may come in any order, and any failure throws, so a partly
// filled unit is never returned.
UNIT_OBJECT DECODE_UNIT_OBJECT(const std::string& bytes, const std::string& file_name) {
  UnitBytes in(bytes, file_name);
  UNIT_OBJECT unit;
  ReadHeader(in, unit, file_name);
  std::set<uint8_t> seen;
  while (!in.AtEnd()) {
    const uint8_t tag = in.Byte("a section header");
    const uint16_t count = in.Word("a section header");
    const uint32_t size = in.Long("a section header");
    // A second copy would append to lists already read or overwrite single records.
    if (!seen.insert(tag).second) in.Fail("section " + std::to_string(tag) + " twice");
    ReadSection(in, tag, count, size, unit);
  }
  // Only the settings are required; other sections may be absent and leave their members as
  // constructed.
  if (!unit.has_settings) in.Fail("no settings section");
  return unit;
}

// The array starts zeroed, so bytes not assigned here, such as 48, are written as 0.
UNIT_SETTINGS_BYTES ENCODE_UNIT_SETTINGS(const UNIT_BUILD_SETTINGS& s) {
  UNIT_SETTINGS_BYTES b{};
  const uint32_t longs[] = {s.reset, s.interrupt, s.reset_end, s.interrupt_end, s.memory_start, s.memory_end};
  // Number k goes to offset 4 * k: the interrupt address, k = 1, fills bytes 4 to 7.
  for (int k = 0; k < 6; ++k) PutLE(&b[size_t(4 * k)], longs[k], 4);
  b[24] = s.sleep_at_end, b[25] = s.pointer_size, b[26] = s.pointer_bits, b[27] = s.alt_interrupt;
  PutLE(&b[28], s.stack_start, 2);
  PutLE(&b[30], s.stack_end, 2);
  b[32] = s.percent_f, b[33] = s.fast_interrupts, b[34] = s.dynamic_memory, b[35] = s.case_sensitive;
  PutLE(&b[36], s.external_high, 4);
  PutLE(&b[40], s.external_low, 4);
  PutLE(&b[44], uint32_t(s.fill_rom), 4);
  b[49] = s.debugger;
  b[50] = s.extra_scratch;
  return b;
}

UNIT_BUILD_SETTINGS DECODE_UNIT_SETTINGS(const UNIT_SETTINGS_BYTES& b) {
  UNIT_BUILD_SETTINGS s;
  // Must list the fields in the same order as the encoder's array, or values would land in the
  // wrong fields.
  uint32_t* longs[] = {&s.reset, &s.interrupt, &s.reset_end, &s.interrupt_end, &s.memory_start, &s.memory_end};
  for (int k = 0; k < 6; ++k) *longs[k] = GetLE(&b[size_t(4 * k)], 4);
  s.sleep_at_end = b[24], s.pointer_size = b[25], s.pointer_bits = b[26], s.alt_interrupt = b[27];
  s.stack_start = uint16_t(GetLE(&b[28], 2));
  s.stack_end = uint16_t(GetLE(&b[30], 2));
  s.percent_f = b[32], s.fast_interrupts = b[33], s.dynamic_memory = b[34], s.case_sensitive = b[35];
  s.external_high = GetLE(&b[36], 4);
  s.external_low = GetLE(&b[40], 4);
  // The cast brings back the sign: FF FF FF FF becomes -1, the value for no fill.
  s.fill_rom = int32_t(GetLE(&b[44], 4));
  s.debugger = b[49];
  s.extra_scratch = b[50];
  return s;
}

namespace {

// `unset` marks a side that states no value and gives way to the other. With 99 as unset, a
// current 99 and a unit's 16 give 16; a later unit with 8 then throws "8!=16".
template <typename T>
void MergeNumber(const char* name, T& current, T unit, T unset) {
  if (unit == unset || unit == current) return;
  if (current == unset) {
    current = unit;
    return;
  }
  // The messages show the values as signed 32-bit numbers (fill -1).
  throw Ecerror(kImportError, std::string(name) + " mis-match " + std::to_string(int64_t(int32_t(unit))) +
                                  "!=" + std::to_string(int64_t(int32_t(current))));
}

// There is no unset value here, so both sides must agree. Any nonzero byte counts as true: 1 and 2
// match.
void MergeBoolean(const char* name, uint8_t current, uint8_t unit) {
  if ((current != 0) == (unit != 0)) return;
  throw Ecerror(kImportError, std::string(name) + " mis-match " + (unit ? "true!=false" : "false!=true"));
}

}  // namespace

// Changes `c` in place and throws at the first conflict, when earlier fields may already be
// merged. The stack range, alternate interrupt and debugger fields are not compared, and `c` keeps
// its own.
void MERGE_UNIT_SETTINGS(UNIT_BUILD_SETTINGS& c, const UNIT_BUILD_SETTINGS& u) {
  MergeNumber<uint32_t>("reset", c.reset, u.reset, 0);
  // Unset is 4 here, not 0, so a unit with its interrupt at 4 fits any current address.
  MergeNumber<uint32_t>("interrupt", c.interrupt, u.interrupt, 4);
  MergeNumber<uint32_t>("reset end", c.reset_end, u.reset_end, 0);
  MergeNumber<uint32_t>("interrrupt end", c.interrupt_end, u.interrupt_end, 0);
  MergeNumber<uint32_t>("mem start", c.memory_start, u.memory_start, 0);
  MergeNumber<uint32_t>("mem end", c.memory_end, u.memory_end, 0x0FFFFFFF);
  // These two never conflict: one unit with 0 turns the sleep off for the whole build, and one
  // asking for extra scratch turns that on.
  if (u.sleep_at_end == 0) c.sleep_at_end = 0;
  if (u.extra_scratch) c.extra_scratch = 1;
  MergeNumber<uint8_t>("pointer size", c.pointer_size, u.pointer_size, 99);
  MergeNumber<uint8_t>("pointer bits", c.pointer_bits, u.pointer_bits, 99);
  MergeBoolean("%F", c.percent_f, u.percent_f);
  MergeBoolean("fast-ints", c.fast_interrupts, u.fast_interrupts);
  MergeBoolean("dyn mem", c.dynamic_memory, u.dynamic_memory);
  MergeBoolean("case", c.case_sensitive, u.case_sensitive);
  MergeNumber<uint32_t>("ext mem high", c.external_high, u.external_high, 0);
  MergeNumber<uint32_t>("ext mem low", c.external_low, u.external_low, 0);
  MergeNumber<int32_t>("fillrom", c.fill_rom, u.fill_rom, -1);
}

std::array<uint8_t, 16> ENCODE_DECLARATION_POSITION(const SOURCE_POSITION& p) {
  std::array<uint8_t, 16> b{};
  PutLE(&b[0], p.width, 2);
  PutLE(&b[2], p.line, 2);
  PutLE(&b[4], p.running_line, 4);
  b[8] = p.file_number;
  b[9] = p.start_column;
  return b;
}

SOURCE_POSITION DECODE_DECLARATION_POSITION(const std::array<uint8_t, 16>& b) {
  SOURCE_POSITION p;
  p.width = uint16_t(GetLE(&b[0], 2));
  p.line = uint16_t(GetLE(&b[2], 2));
  p.running_line = GetLE(&b[4], 4);
  p.file_number = b[8];
  p.start_column = b[9];
  return p;
}

// Two single bytes, then six words from offset 2 on, so the owner, k = 3, sits at offset 8. The
// reserved fields are carried along so that decoding and encoding again gives the same bytes.
SEGMENT_BYTES ENCODE_SEGMENT(const SEGMENT_RECORD& s) {
  SEGMENT_BYTES b{};
  b[0] = s.page, b[1] = s.reserved1;
  const uint16_t words[] = {s.start, s.end, s.used, s.owner, s.identifier, s.reserved12};
  for (int k = 0; k < 6; ++k) PutLE(&b[size_t(2 + 2 * k)], words[k], 2);
  return b;
}

SEGMENT_RECORD DECODE_SEGMENT(const SEGMENT_BYTES& b) {
  SEGMENT_RECORD s;
  s.page = b[0], s.reserved1 = b[1];
  // The order must match the encoder's word list, since only the position tells the fields apart.
  uint16_t* words[] = {&s.start, &s.end, &s.used, &s.owner, &s.identifier, &s.reserved12};
  for (int k = 0; k < 6; ++k) *words[k] = uint16_t(GetLE(&b[size_t(2 + 2 * k)], 2));
  return s;
}

}  // namespace lusk
