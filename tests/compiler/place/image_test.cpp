// Configuration words, ID locations, the ROM data list and the image
// completion; the fuse and ID words are checked against gputils' register
// files assembled by gpasm.
#include <gtest/gtest.h>

#include <fstream>

#include "pic12_parts.h"
#include "place_test_support.h"

namespace {

using namespace lusk;
using namespace place_test;

// The words gpasm makes of a configuration expression and an __idlocs value.
pic12::ProgramWords GpasmWords(const std::string& part, const std::string& config, const std::string& idlocs) {
  testsupport::TempDir dir;
  // Drops the leading PIC, so PIC16F57 gives 16F57 for both the processor line and the include
  // name.
  const std::string lower = part.substr(3);
  std::string source = "  processor " + lower + "\n  #include <p" + lower + ".inc>\n  __config " + config + "\n";
  // With no __idlocs line the reference has no ID words, which lets the caller check that our file
  // has none either.
  if (!idlocs.empty()) source += "  __idlocs " + idlocs + "\n";
  source += "  end\n";
  std::string log;
  const std::string hex = Assemble(dir, "fuses", source, log);
  pic12::ProgramWords words;
  std::string error;
  // ADD_FAILURE is used because a fatal ASSERT cannot appear in a function that returns a value;
  // the caller's check for the configuration word then stops the test.
  if (hex.empty() || !pic12::ReadInhx8m(testsupport::ReadFile(hex), words, error))
    ADD_FAILURE() << part << ": " << log << error;
  return words;
}

// Our image of the same settings, written as HEX and read back.
pic12::ProgramWords OurWords(const std::string& part, const std::string& fuses, const std::string& id) {
  SelectPart(part);
  PageImages image;
  uint8_t status = STATUS_NO_ERROR;
  APPLY_FUSES(fuses, status);
  EXPECT_EQ(status, STATUS_NO_ERROR) << part << " " << fuses;
  if (!id.empty()) APPLY_ID(id, status);
  EXPECT_EQ(status, STATUS_NO_ERROR) << part << " " << id;
  // Completes the image before it is written; the settings above must already be applied by then.
  BUILD_ROM_IMAGE();
  testsupport::TempDir dir;
  WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  pic12::ProgramWords words;
  std::string error;
  EXPECT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "t.hex"), words, error)) << error;
  return words;
}

TEST(ConfigurationWords, MatchGputilsRegisterFiles) {
  // An ID is given either as one value, split into hex digits, or as a list of words, so "1,2,3,4"
  // and "0x1234" share the reference 0x1234, and "5" matches 0x0005.
  struct Case {
    const char* part;
    const char* fuses;
    const char* gputils;
    const char* id;
    const char* idlocs;
  } cases[] = {
      {"PIC12F509", "NOWDT,PROTECT,INTRC,NOMCLR", "_WDT_OFF & _CP_ON & _IntRC_OSC & _MCLRE_OFF", "0x1234", "0x1234"},
      {"PIC12F509", "XT MCLR", "_XT_OSC & _MCLRE_ON & _WDT_ON & _CP_OFF", "1,2,3,4", "0x1234"},
      {"PIC16F57", "HS WDT , NOPROTECT", "_HS_OSC & _WDT_ON & _CP_OFF", "5", "0x0005"},
      {"PIC16F57", "LP,NOWDT,PROTECT", "_LP_OSC & _WDT_OFF & _CP_ON", "", ""},
      {"PIC10F200", "NOWDT NOMCLR", "_WDT_OFF & _MCLRE_OFF", "0xBEEF", "0xBEEF"},
      {"PIC16F505", "INTRC_IO,NOWDT,PROTECT,NOMCLR", "_IntRC_OSC_RB4EN & _WDT_OFF & _CP_ON & _MCLRE_OFF", "", ""},
  };
  for (const Case& c : cases) {
    const pic12::ProgramWords expected = GpasmWords(c.part, c.gputils, c.idlocs);
    const pic12::ProgramWords ours = OurWords(c.part, c.fuses, c.id);
    // The configuration word is read at address 0xFFF in both files. Its presence is asserted
    // first because at() throws on a missing key.
    ASSERT_TRUE(expected.count(0xFFF)) << c.part;
    ASSERT_TRUE(ours.count(0xFFF)) << c.part;
    EXPECT_EQ(ours.at(0xFFF), expected.at(0xFFF)) << c.part << " " << c.fuses;
    // Takes no part argument: it answers for the selected part, which OurWords has just set, so
    // this must follow that call.
    const uint32_t id = DEVICE_ID_LOCATION();
    for (uint32_t a = id; a < id + 4; ++a) {
      // Comparing presence first lets a row without an ID pass when both files lack the word, and
      // catches a word found in one file alone.
      EXPECT_EQ(ours.count(a), expected.count(a)) << c.part << " ID " << a;
      if (ours.count(a) && expected.count(a)) {
        EXPECT_EQ(ours.at(a), expected.at(a)) << c.part << " ID " << a;
      }
    }
  }
}

TEST(ConfigurationWords, ListForms) {
  SelectPart("PIC16F57");
  // This reference is used across the later SelectPart calls, so the test relies on the state
  // object staying in place.
  ProgramImageState& image = PROGRAM_IMAGE();
  uint8_t status = STATUS_NO_ERROR;
  APPLY_FUSES(" none ", status);
  EXPECT_TRUE(image.fuses_none);
  EXPECT_FALSE(image.fuses_given);

  SelectPart("PIC16F57");
  // NONE is accepted alone, as above, but mixed with another name it raises 97.
  APPLY_FUSES("NONE,WDT", status);
  EXPECT_EQ(status, 97);
  EXPECT_EQ(image.config_words[1] & 4, 4);  // WDT still applied

  SelectPart("PIC16F57");
  // Status is not reset again before the check near the end, so every form from here to SWAP must
  // pass without an error, including the ignored word 11.
  status = STATUS_NO_ERROR;
  APPLY_FUSES("2=0x0FF3", status);
  EXPECT_EQ(image.config_words[2], 0x0FF3);
  APPLY_FUSES("11=5", status);
  EXPECT_EQ(image.config_words[11], DEFAULT_CONFIG_WORD(11));
  // With no index before the equals sign, the value goes to word 1.
  APPLY_FUSES("=5", status);
  EXPECT_EQ(image.config_words[1], 5);
  // A value spread into the bits of a name's mask: NOWDT's mask is bit 2,
  // the oscillator's bits 0-1.
  APPLY_FUSES("1=0xFFF", status);
  APPLY_FUSES("LP=2", status);
  // The two oscillator bits of 0xFFF are replaced by 2: (0xFFF & ~3) | 2 = 0xFFE.
  EXPECT_EQ(image.config_words[1], 0xFFE);
  APPLY_FUSES("SWAP", status);
  EXPECT_TRUE(image.fuses_swap);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  // Bits 0-1 now hold binary 10, the HS setting: 2 means the fuse is in force, 1 that it is known
  // but not in force, 0 that the name is unknown.
  EXPECT_EQ(FUSE_STATE("HS"), 2);
  EXPECT_EQ(FUSE_STATE("XT"), 1);
  EXPECT_EQ(FUSE_STATE("NOSUCH"), 0);
}

TEST(IdLocations, ValuesFilesAndErrors) {
  SelectPart("PIC16F57");
  auto& id = PROGRAM_IMAGE().id_words;
  uint8_t status = STATUS_NO_ERROR;
  APPLY_ID("5", status);
  // A single value fills the four words from the highest digit down, so 5 ends in the last slot;
  // ID_VALUE joins the digits again.
  EXPECT_EQ(id, (std::array<uint16_t, 5>{0, 0, 0, 0, 5}));
  EXPECT_EQ(ID_VALUE(), 5u);
  // The bad item raises 43 but does not stop the list: the values on either side of it are still
  // stored.
  APPLY_ID("0x12,x,3", status);
  EXPECT_EQ(status, 43);
  EXPECT_EQ(id[1], 0x12);
  EXPECT_EQ(id[2], 0);  // left unchanged
  EXPECT_EQ(id[3], 3);

  testsupport::TempDir dir;
  // 4660 is 0x1234. Leading blanks are skipped and the text after the number is ignored.
  const std::string path = dir.Write("Serial.Txt", "  4660 first unit\n");
  status = STATUS_NO_ERROR;
  APPLY_ID("\"" + path + "\"", status);  // the name keeps its case and its '/'
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(PROGRAM_IMAGE().id_mode, 3);
  EXPECT_EQ(id, (std::array<uint16_t, 5>{0, 1, 2, 3, 4}));
  APPLY_ID("\"" + dir / "missing.txt" + "\"", status);
  EXPECT_EQ(status, 13);
  status = STATUS_NO_ERROR;
  APPLY_ID("\"" + dir.Write("bad.txt", "abc\n") + "\"", status);
  EXPECT_EQ(status, 43);

  APPLY_ID("CHECKSUM", status);
  EXPECT_EQ(PROGRAM_IMAGE().id_mode, 0);
}

TEST(RomDataList, RunsKindsAndLimit) {
  SelectPart("PIC16F57");
  auto& list = PROGRAM_IMAGE().rom_data;
  uint8_t status = STATUS_NO_ERROR;
  for (uint32_t a : {0x20u, 0x21u, 0x22u}) ROM_DATA_PUT_BYTE(a, uint8_t(a), status);
  ROM_DATA_PUT_BYTE(0x24, 1, status);
  // Address 0x25 follows 0x24 directly, but the different kind keeps it from joining that run.
  // With the gap at 0x23 this makes three entries.
  ROM_DATA_PUT(0x25, 2, status, 'F');
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].data, std::string("\x20\x21\x22"));
  // Starts two bytes apart cannot merge, so each call adds an entry until the list is full; the
  // next separate run raises 99 and adds nothing.
  for (uint32_t n = 0; list.size() < kMaxRomDataEntries; ++n) ROM_DATA_PUT_BYTE(0x1000 + 2 * n, 0, status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  ROM_DATA_PUT_BYTE(0x9000, 0, status);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(list.size(), kMaxRomDataEntries);
  // The order is read through sort_slot, a one-based index: the slot in entry i names the entry
  // with the i-th lowest start.
  SORT_ROM_DATA();
  uint32_t previous = 0;
  for (const ROM_DATA_ENTRY& entry : list) {
    EXPECT_LE(previous, list[entry.sort_slot - 1].start);
    previous = list[entry.sort_slot - 1].start;
  }
}

TEST(ImageCompletion, ResetWordSwapAndChecksumId) {
  SelectPart("PIC16F57");  // no calibration word: the reset word jumps to 0
  {
    PageImages image;
    BUILD_ROM_IMAGE();
    EXPECT_EQ(image.Words().at(0x7FF), 0xA00);
  }
  {
    PageImages image;
    image.Put(0x7FF, 0x0C12);  // a word the program placed there stays
    BUILD_ROM_IMAGE();
    EXPECT_EQ(image.Words().at(0x7FF), 0x0C12);
  }
  SelectPart("PIC12F509");  // the reset word holds the calibration value
  {
    PageImages image;
    BUILD_ROM_IMAGE();
    EXPECT_EQ(image.Words().count(0x3FF), 0u);
  }

  SelectPart("PIC16F57");
  PageImages image;
  image.Put(0, 0xA00);
  uint8_t status = STATUS_NO_ERROR;
  APPLY_FUSES("SWAP", status);
  APPLY_ID("CHECKSUM_PROGRAM", status);
  // Set directly, after the fuses, so that the swapped bytes are known: SWAP puts the high byte
  // first, giving 0F EA.
  PROGRAM_IMAGE().config_words[1] = 0x0FEA;
  BUILD_ROM_IMAGE();
  const auto& list = PROGRAM_IMAGE().rom_data;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, 'F');
  EXPECT_EQ(list[0].data, std::string("\x0F\xEA"));
  // 0xA00 + 2046 empty words + the reset word GOTO 0 (0xA00).
  const uint16_t sum = uint16_t(0xA00 + 2046 * 4095 + 0xA00);
  EXPECT_EQ(list[1].kind, 'I');
  // ROM data entries use byte addresses, so the ID location at word 0x800 starts at byte 0x1000.
  EXPECT_EQ(list[1].start, 2u * 0x800);
  // The sum is 8383490, which is 0xEC02 in 16 bits. Each ID word takes one digit in its low byte,
  // so byte 0 holds 0xE and byte 6, the fourth word, holds 2.
  EXPECT_EQ(uint8_t(list[1].data[0]), sum >> 12);
  EXPECT_EQ(uint8_t(list[1].data[6]), sum & 15);
}

// A bit-by-bit CRC, highest bit first, polynomial 0x1021, starting at 0. It does not use
// CRC16_UPDATE, so it can serve as an independent check.
uint16_t ReferenceCrc(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char b : bytes) {
    for (int i = 7; i >= 0; --i) {
      // Taken before the shift, which discards bit 15.
      const bool top = ((crc >> 15) & 1) != ((b >> i) & 1);
      crc = uint16_t(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  return crc;
}

TEST(CheckWords, ChecksumSumsTo584AndCrcSkipsItsOwnWord) {
  // Checks the reference itself against the known result for this string before it is used to
  // judge the image.
  EXPECT_EQ(ReferenceCrc("123456789"), 0x31C3);
  uint16_t crc = 0;
  for (char c : std::string("123456789")) crc = CRC16_UPDATE(crc, uint8_t(c));
  EXPECT_EQ(crc, 0x31C3);

  // #rom CHECKSUM, then #rom CRC16 (each on its own: a CRC filled after the
  // checksum word would change the sum), with a data run and a run past the
  // end of program memory (at the ID words) that must not reach the sums.
  for (const bool crc_word : {false, true}) {
    SelectPart("PIC12F509");
    PageImages image;
    // Fills every seventh word, leaving holes that must be counted as 0xFFF.
    for (uint32_t a = 0; a < 700; a += 7) image.Put(a, uint16_t((a * 37) & 0xFFF));
    uint8_t status = STATUS_NO_ERROR;
    // Reserves the word with two zero bytes; BUILD_ROM_IMAGE replaces them with the check value
    // for the address set below.
    ROM_DATA_PUT_BYTE(2 * 0x300, 0, status);
    ROM_DATA_PUT_BYTE(2 * 0x300 + 1, 0, status);
    (crc_word ? PROGRAM_IMAGE().crc_word_address : PROGRAM_IMAGE().checksum_word_address) = 2 * 0x300;
    for (uint32_t b = 2 * 0x320; b < 2 * 0x320 + 10; ++b) ROM_DATA_PUT_BYTE(b, uint8_t(b & 0xF), status);
    // Covers words 0x3FE to 0x403 in one run, so the two words below 0x400 count and the four
    // above it do not.
    for (uint32_t b = 2 * 0x3FE; b < 2 * 0x404; ++b) ROM_DATA_PUT_BYTE(b, 0x05, status);
    BUILD_ROM_IMAGE();

    // The whole program memory as a programmer would see it.
    std::vector<uint16_t> words(1024, 0xFFF);
    for (const auto& [a, w] : image.Words()) words[a] = w;
    for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data)
      for (size_t k = 0; k < entry.data.size(); ++k) {
        const uint32_t b = entry.start + uint32_t(k);
        if (b / 2 >= 1024) continue;
        uint16_t& w = words[b / 2];
        const uint8_t v = uint8_t(entry.data[k]);
        // An odd address replaces the high byte and an even one the low byte, leaving the other
        // half as it was.
        w = (b & 1) ? uint16_t((w & 0xFF) | v << 8) : uint16_t((w & 0xFF00) | v);
      }
    if (crc_word) {
      // The CRC takes each word low byte first and skips 0x300, since the result cannot be part of
      // its own input.
      std::string bytes;
      for (uint32_t a = 0; a < 1024; ++a)
        if (a != 0x300) bytes += {char(words[a] & 0xFF), char(words[a] >> 8)};
      EXPECT_EQ(words[0x300], ReferenceCrc(bytes));
    } else {
      uint32_t sum = 0;
      // The checksum word stays in this sum, because its value is what brings the total to 584
      // modulo 4096.
      for (uint16_t w : words) sum += w;
      EXPECT_EQ(sum % 4096, 584u);
    }
  }
}

TEST(BinaryImage, ProgramThenRomData) {
  SelectPart("PIC16F57");
  PageImages image;
  image.Put(0, 0xC05);
  image.Put(10, 0xA00);
  uint8_t status = STATUS_NO_ERROR;
  ROM_DATA_PUT_BYTE(40, 0x77, status);
  BUILD_ROM_IMAGE();  // the reset word is not part of a short program's image
  testsupport::TempDir dir;
  WRITE_BINARY_IMAGE(dir / "t.bin", status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  const std::string bin = testsupport::ReadFile(dir / "t.bin");
  // The data byte at address 40 is the last one, so the size is 41; including the reset word at
  // 0x7FF would make it 4096.
  ASSERT_EQ(bin.size(), 41u);
  EXPECT_EQ(bin.substr(0, 2), std::string("\x05\x0C"));
  EXPECT_EQ(bin.substr(2, 2), std::string("\xFF\x03"));  // an empty slot in between
  // The explicit length is needed because the literal starts with a zero byte, which would
  // otherwise end the string.
  EXPECT_EQ(bin.substr(20, 2), std::string("\x00\x0A", 2));
  // The program ends after word 10, at byte 22. The gap up to the data at 40 is filled with zeros,
  // unlike the empty words inside the program.
  EXPECT_EQ(bin.substr(22, 18), std::string(18, '\0'));
  EXPECT_EQ(bin[40], 0x77);

  WRITE_BINARY_IMAGE(dir / "no/such/folder/t.bin", status);
  EXPECT_EQ(status, 114);
}

}  // namespace
