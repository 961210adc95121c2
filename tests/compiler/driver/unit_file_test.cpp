// The unit object file's layout on its own: every section written and read
// back, the settings at their offsets and their merge, and files cut short,
// with counts and lengths past their end, unknown tags or random damage,
// which give 123 "Bad file format: " naming the file and never a read
// outside the bytes (this target runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "driver/kx_driver_unit_file.h"
#include "frontend/kx_read_diag.h"

namespace lusk {
namespace {

// The tests hand over file contents as strings; this name is what they expect to find in the error
// text.
constexpr char kFile[] = "dir/unit.o";

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Neighbouring bytes differ
// and each record gets its own seed, so a shifted or swapped record shows up in a comparison.
template <size_t N>
std::array<uint8_t, N> Pattern(uint8_t seed) {
  std::array<uint8_t, N> bytes;
  for (size_t i = 0; i < N; ++i) bytes[i] = uint8_t(seed + i * 7);
  return bytes;
}

// A unit with records in every section.
UNIT_OBJECT SampleUnit() {
  UNIT_OBJECT u;
  u.part = "PIC16F57";
  u.version = "4.084";
  u.has_settings = true;
  u.settings = Pattern<kUnitSettingsBytes>(1);
  // The second file has an empty line map, so a zero length is covered next to a filled one.
  u.files = {{12, 5, "main.c", "\x01\x02\x03\x04"}, {3, 1, "inc/units.h", ""}};
  // The last name has 255 characters, the largest length that fits the single length byte in front
  // of each identifier.
  u.identifiers = {"MAIN", "COUNTER", std::string(255, 'X')};
  u.address_spaces = {Pattern<kUnitAddressSpaceBytes>(2)};
  u.symbols = {UNIT_SYMBOL{Pattern<19>(3), Pattern<10>(4), Pattern<16>(5)}};
  u.segments = {Pattern<kUnitSegmentBytes>(6), Pattern<kUnitSegmentBytes>(7)};
  UNIT_FUNCTION f;
  f.record = Pattern<220>(8);
  f.ops = {Pattern<44>(9), Pattern<44>(10)};
  // The second function has no ops, so its record is followed directly by the next section.
  u.functions = {f, UNIT_FUNCTION{Pattern<220>(11), {}}};
  // This value needs more than 16 bits, so a reader that took only two bytes would lose its top
  // part.
  u.line_records = 0x12345;
  u.marks = {{'I', 1, 2}, {'L', 40, 7}};
  u.has_ram_map = true;
  u.ram_map = Pattern<kUnitRamMapBytes>(12);
  // The length is given explicitly because the data starts with a zero byte, at which a plain
  // string literal would end.
  u.rom_data = {{0x1000, std::string("\x00\x01\xFF", 3)}};
  u.fuses = "NOWDT,RC";
  u.init_ops = {Pattern<44>(13)};
  u.cinit_ops = {Pattern<44>(14), Pattern<44>(15)};
  u.interrupts = {{-1, 3, 0x40}, {0, 2, 0}};
  u.units = {"lib.o"};
  u.streams = {Pattern<kRs232RecordSize>(16)};
  return u;
}

// The section headers of a file: tag, count and size in file order.
struct Header {
  // In the file these three take 1, 2 and 4 bytes, so a section header is 7 bytes long.
  uint8_t tag;
  uint32_t count, size;
};

void ExpectBadFormat(const std::string& bytes, const std::string& what) {
  // A decode that returns normally is a failure too. Only Ecerror is caught, so an exception of
  // another kind also fails the test instead of passing as a reported bad file.
  try {
    DECODE_UNIT_OBJECT(bytes, kFile);
    ADD_FAILURE() << what << ": read without complaint";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, kImportError) << what;
    EXPECT_EQ(std::string(e.what()).rfind("Bad file format: ", 0), 0u) << what << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(kFile), std::string::npos) << what << ": " << e.what();
  }
}

size_t HeaderLength(const UNIT_OBJECT& u) {
  // Three text lines and an escape character come before the first section. For the sample unit
  // that is 17 + 10 + 7 + 1 = 35 bytes, so its first tag is at offset 35.
  return std::string("VIX Object File\r\n" + u.part + "\r\n" + u.version + "\r\n\033").size();
}

TEST(UnitFile, EverySectionReadsBackAsWritten) {
  const UNIT_OBJECT u = SampleUnit();
  const std::string bytes = ENCODE_UNIT_OBJECT(u);
  EXPECT_EQ(bytes.rfind("VIX Object File\r\nPIC16F57\r\n4.084\r\n\033", 0), 0u);
  const UNIT_OBJECT back = DECODE_UNIT_OBJECT(bytes, kFile);
  EXPECT_EQ(back.part, u.part);
  EXPECT_EQ(back.settings, u.settings);
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[1].path, "inc/units.h");
  EXPECT_EQ(back.files[0].line_map, u.files[0].line_map);
  EXPECT_EQ(back.identifiers, u.identifiers);
  EXPECT_EQ(back.address_spaces, u.address_spaces);
  ASSERT_EQ(back.symbols.size(), 1u);
  EXPECT_EQ(back.symbols[0].position, u.symbols[0].position);
  EXPECT_EQ(back.segments, u.segments);
  ASSERT_EQ(back.functions.size(), 2u);
  EXPECT_EQ(back.functions[0].ops, u.functions[0].ops);
  EXPECT_TRUE(back.functions[1].ops.empty());
  EXPECT_EQ(back.line_records, u.line_records);
  EXPECT_EQ(back.marks[1].kind, 'L');
  EXPECT_EQ(back.ram_map, u.ram_map);
  EXPECT_EQ(back.rom_data[0].bytes, u.rom_data[0].bytes);
  EXPECT_EQ(back.fuses, u.fuses);
  EXPECT_EQ(back.cinit_ops, u.cinit_ops);
  EXPECT_EQ(back.interrupts[0].number, -1);
  EXPECT_EQ(back.interrupts[0].options, 0x40);
  EXPECT_EQ(back.units, u.units);
  EXPECT_EQ(back.streams, u.streams);
  // Encoding the decoded unit again must give the same bytes, which also covers the fields not
  // compared one by one above.
  EXPECT_EQ(ENCODE_UNIT_OBJECT(back), bytes);
}

TEST(UnitFile, SectionsComeInTheirOrderWithTheirCountsAndSizes) {
  const UNIT_OBJECT u = SampleUnit();
  const std::string bytes = ENCODE_UNIT_OBJECT(u);
  std::vector<Header> headers;
  // Walk the file by the sizes the writer gives, with the two sections whose
  // size field is not the records' total.
  const std::vector<Header> expected = {{16, 1, 64}, {36, 2, 0},  {19, 3, 0},  {21, 1, 108},  {18, 1, 45}, {22, 2, 28},
                                        {17, 2, 0},  {29, 1, 2},  {23, 2, 10}, {24, 1, 2048}, {25, 1, 0},  {26, 1, 8},
                                        {27, 1, 44}, {43, 2, 88}, {28, 2, 10}, {30, 1, 0},    {49, 1, 148}};
  size_t at = HeaderLength(u);
  // Reads n bytes with the lowest first, starting from the highest one: 00 08 00 00 gives 0x800,
  // or 2048. The cast keeps a byte above 0x7F from being sign-extended into the result.
  auto get = [&](size_t p, int n) {
    uint32_t v = 0;
    for (int i = n; i-- > 0;) v = v << 8 | uint8_t(bytes[p + size_t(i)]);
    return v;
  };
  // Entry 1 is the length of the file section, 33 bytes, and entry 2 that of the identifiers, 269
  // bytes. Each text counts one length byte plus its characters, and the file section adds four
  // fixed bytes per file.
  const std::vector<size_t> variable_lengths = {0, 2 * 4 + 1 + 6 + 1 + 4 + 1 + 11 + 1, 1 + 4 + 1 + 7 + 1 + 255};
  for (const Header& h : expected) {
    ASSERT_LT(at + 7, bytes.size());
    EXPECT_EQ(uint8_t(bytes[at]), h.tag);
    EXPECT_EQ(get(at + 1, 2), h.count) << int(h.tag);
    EXPECT_EQ(get(at + 3, 4), h.size) << int(h.tag);
    at += 7;
    // The sections listed here have a size field that does not give their length, so the step is
    // worked out from the sample's records. For the others the size field is the distance to the
    // next header.
    switch (h.tag) {
      case 36: at += variable_lengths[1]; break;
      case 19: at += variable_lengths[2]; break;
      // Two function records of 220 bytes and the two ops of the first, 44 bytes each, make 528
      // bytes behind a size field of 0.
      case 17: at += 220 * 2 + 44 * 2; break;
      case 29: at += 4; break;
      // Four bytes of address, two of length and the three data bytes.
      case 25: at += 4 + 2 + 3; break;
      case 30: at += 1 + 5; break;
      default: at += h.size;
    }
  }
  // Ending exactly here shows that there are no gaps between the sections and nothing after the
  // last one.
  EXPECT_EQ(at, bytes.size());
}

TEST(UnitFile, SettingsLieAtTheirOffsets) {
  UNIT_BUILD_SETTINGS s;
  // The four bytes differ so that their order is visible: the lowest, 0x04, must be at offset 0
  // and the highest, 0x01, at offset 3.
  s.reset = 0x01020304;
  s.memory_end = 0x0FFFFFFF;
  s.pointer_size = 2;
  s.pointer_bits = 8;
  s.case_sensitive = 1;
  // A value of -1 fills its four bytes with 0xFF, of which the first and last, at 44 and 47, are
  // checked.
  s.fill_rom = -1;
  s.debugger = 1;
  const UNIT_SETTINGS_BYTES b = ENCODE_UNIT_SETTINGS(s);
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(b[4], 4);  // interrupt
  EXPECT_EQ(b[23], 0x0F);
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[25], 2);
  EXPECT_EQ(b[26], 8);
  EXPECT_EQ(b[35], 1);
  EXPECT_EQ(b[44], 0xFF);
  EXPECT_EQ(b[47], 0xFF);
  EXPECT_EQ(b[49], 1);
  EXPECT_EQ(ENCODE_UNIT_SETTINGS(DECODE_UNIT_SETTINGS(b)), b);
}

TEST(UnitFile, SettingsMergeByTheirUnsetValues) {
  UNIT_BUILD_SETTINGS current, unit;
  unit.memory_end = 0x7FF;  // the current one leaves it unset: taken
  current.pointer_size = 1;
  unit.pointer_size = 99;  // the unit leaves it unset: kept
  unit.sleep_at_end = 0;
  MERGE_UNIT_SETTINGS(current, unit);
  EXPECT_EQ(current.memory_end, 0x7FFu);
  EXPECT_EQ(current.pointer_size, 1);
  EXPECT_EQ(current.sleep_at_end, 0);

  struct Clash {
    void (*set)(UNIT_BUILD_SETTINGS& current, UNIT_BUILD_SETTINGS& unit);
    const char* detail;
  };
  // Each text gives the unit's value first and the current one second, so 2!=1 means the unit has
  // 2. The last case sets only the unit's side: case sensitivity has no unset value, and the
  // default false already clashes with true.
  const Clash clashes[] = {
      {[](UNIT_BUILD_SETTINGS& c, UNIT_BUILD_SETTINGS& u) { c.pointer_size = 1, u.pointer_size = 2; },
       "pointer size mis-match 2!=1"},
      {[](UNIT_BUILD_SETTINGS& c, UNIT_BUILD_SETTINGS& u) { c.interrupt_end = 9, u.interrupt_end = 8; },
       "interrrupt end mis-match 8!=9"},
      {[](UNIT_BUILD_SETTINGS& c, UNIT_BUILD_SETTINGS& u) { c.fill_rom = 0x3FF, u.fill_rom = 0; },
       "fillrom mis-match 0!=1023"},
      {[](UNIT_BUILD_SETTINGS&, UNIT_BUILD_SETTINGS& u) { u.case_sensitive = 1; }, "case mis-match true!=false"},
  };
  for (const Clash& clash : clashes) {
    // A fresh pair for each case keeps one clash from hiding the next.
    UNIT_BUILD_SETTINGS c, u;
    clash.set(c, u);
    try {
      MERGE_UNIT_SETTINGS(c, u);
      ADD_FAILURE() << clash.detail;
    } catch (const Ecerror& e) {
      EXPECT_EQ(e.raise_code, kImportError);
      EXPECT_STREQ(e.what(), clash.detail);
    }
  }
}

TEST(UnitFile, BadFilesAreReportedNotRead) {
  const std::string good = ENCODE_UNIT_OBJECT(SampleUnit());
  const size_t first_section = HeaderLength(SampleUnit());
  // Every cut inside a record, header line or section header.
  for (size_t n = 0; n < good.size(); ++n) {
    try {
      DECODE_UNIT_OBJECT(good.substr(0, n), kFile);  // cut at a section's end: a shorter file
    } catch (const Ecerror& e) {
      // A cut may decode or throw, but what it throws must be the import error; n tells how many
      // bytes were kept.
      ASSERT_EQ(e.raise_code, kImportError) << n;
    }
  }
  ExpectBadFormat(good.substr(0, good.size() - 1), "the last stream cut");
  ExpectBadFormat("VIX Object File\r\nPIC16F57\r\n", "a header alone");
  std::string bytes = good;
  // The low byte of the count follows the tag. The settings section may hold one record only, so a
  // count of 2 must be refused.
  bytes[first_section + 1] = 2;  // two settings records
  ExpectBadFormat(bytes, "a count the section cannot have");
  // A count past the end of the file: 65535 functions, an op count of 65535.
  UNIT_OBJECT u = SampleUnit();
  std::string huge = ENCODE_UNIT_OBJECT(u);
  // Finds the function section by its whole header: tag 17, count 2, size 0. Since encoding the
  // same unit gives the same bytes, the offset also holds for the second copy below.
  const size_t functions = huge.find(std::string("\x11\x02\x00\x00\x00\x00\x00", 7));
  ASSERT_NE(functions, std::string::npos);
  huge[functions + 1] = '\xFF', huge[functions + 2] = '\xFF';
  ExpectBadFormat(huge, "a function count past the end");
  huge = ENCODE_UNIT_OBJECT(u);
  // Skips the 7 header bytes to the first function record, whose op count is at offsets 20 and 21.
  huge[functions + 7 + 20] = '\xFF', huge[functions + 7 + 21] = '\xFF';
  ExpectBadFormat(huge, "an op count past the end");
  // Unknown tags: skipped by their size, or refused without one.
  ExpectBadFormat(good + std::string("\x63\x01\x00\x00\x00\x00\x00", 7), "an unknown section without a size");
  // The declared size of 3 matches the bytes that follow, so the section can be stepped over. The
  // next case declares 9 with the same three bytes.
  EXPECT_NO_THROW(DECODE_UNIT_OBJECT(good + std::string("\x63\x01\x00\x03\x00\x00\x00xyz", 10), kFile));
  ExpectBadFormat(good + std::string("\x63\x01\x00\x09\x00\x00\x00xyz", 10), "an unknown section past the end");
  // The copied piece is the complete first section, 7 header bytes and 64 of settings, so it is
  // well formed and wrong only by being repeated.
  ExpectBadFormat(good + good.substr(first_section, 7 + 64), "a second settings section");
  try {
    DECODE_UNIT_OBJECT("COFF file\r\n", kFile);
    ADD_FAILURE();
  } catch (const Ecerror& e) {
    // A wrong first line is quoted in the message without its line ending.
    EXPECT_STREQ(e.what(), "Bad file format: \"COFF file\" (dir/unit.o)");
  }
}

TEST(UnitFile, RandomDamageNeverReadsOutsideTheFile) {
  const std::string good = ENCODE_UNIT_OBJECT(SampleUnit());
  // The fixed seed repeats the same damage on each run, so a failing round number is enough to
  // reproduce it.
  std::mt19937 random(2026);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    const int changes = 1 + int(random() % 4);
    for (int c = 0; c < changes; ++c) bytes[random() % bytes.size()] = char(random());
    // Every third round, starting with round 0, is also cut to a random length, which is at least
    // one byte shorter than the whole and may be zero.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    try {
      DECODE_UNIT_OBJECT(bytes, kFile);
    } catch (const Ecerror& e) {
      // Damage that hits only record contents can still decode, so a normal return is accepted
      // here; an error must carry the import code.
      ASSERT_EQ(e.raise_code, kImportError) << round;
    }
  }
}

}  // namespace
}  // namespace lusk
