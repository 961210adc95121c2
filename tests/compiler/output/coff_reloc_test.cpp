// The relocation rules of the three instruction-set families on single
// entries: the words written, the fields ORed in and the faults.
#include <gtest/gtest.h>

#include "output/kx_out_coff_reloc.h"

namespace lusk {
namespace {

// Feeds single relocation entries to APPLY_RELOCATION and compares both the returned result and
// every byte of the section afterwards. Each row gives a device, a relocation type, a value and
// the section's words before and after; one loop turns the words into bytes, applies the entry and
// checks it. A second test pins the page counts PROGRAM_PAGE_COUNT derives from a family and a
// program size. The rows share no state, so they can be added or reordered freely.
struct RuleCase {
  const char* what;
  RelocationDevice device;
  uint16_t type;
  int64_t v;
  uint32_t vaddr;                // byte offset of the patched word
  std::vector<uint16_t> before;  // the section's words
  std::vector<uint16_t> after;
  // Rows that omit this expect success. Each row that names a fault has equal before and after
  // words, so a refused relocation must leave the data untouched.
  RelocationResult result = RelocationResult::kApplied;
};

// Low byte first: 0x9F3 becomes F3 09, so a vaddr of 2 addresses the second word of a row.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  return bytes;
}

// The first number selects the family: 0 for 12-bit, 1 for 14-bit, 3 for PIC18. The other two are
// equal in every 12-bit and 14-bit device, so those rows would not notice the two being swapped.
const RelocationDevice k12One{0, 1, 1}, k12Two{0, 2, 2}, k12Four{0, 4, 4}, k14{1, 4, 4}, k14Two{1, 2, 2}, k18{3, 9, 16};

TEST(CoffRelocation, RulesOfEachFamily) {
  // Branch offsets count words from the instruction after the patched one: with the section at
  // 0x100 and the word at offset 2, target 0x106 gives (0x106 - 0x104) / 2 = 1, hence 0xD001, and
  // target 0x100 gives -2, hence 0xD7FE.
  const RuleCase cases[] = {
      // 12-bit: bank and page selects are BSF/BCF of FSR and STATUS bits 5 and 6.
      {"banksel 0x30", k12Four, 6, 0x30, 0, {0, 0, 0x200}, {0x5A4, 0x4C4, 0x200}},
      {"banksel 0x50 one bank bit", k12Two, 6, 0x50, 0, {0, 0x200}, {0x4A4, 0x200}},
      {"banksel one bank", k12One, 6, 0x50, 0, {0x200}, {0x200}},
      {"ibanksel 0x70", k12Four, 9, 0x70, 0, {0, 0}, {0x5A4, 0x5C4}},
      {"pagesel one page", k12One, 24, 0x600, 0, {0xA00, 0xA01}, {0xA00, 0xA01}},
      {"pagesel two pages", k12Two, 24, 0x200, 0, {0, 0xA00}, {0x5A3, 0xA00}},
      {"pagesel 0x600 four pages", k12Four, 7, 0x600, 0, {0, 0}, {0x5A3, 0x5C3}},
      {"call", k12Two, 1, 0x2F3, 2, {0, 0x900}, {0, 0x9F3}},
      {"call into the upper half", k12Two, 1, 0x1F3, 0, {0x900}, {0x900}, RelocationResult::kOutOfRange},
      {"goto", k12Two, 2, 0x3F3, 0, {0xA00}, {0xBF3}},
      {"high", k12Two, 3, 0x3F3, 0, {0xC00}, {0xC03}},
      {"low", k12Two, 4, 0x3F3, 0, {0xC00}, {0xCF3}},
      {"all", k12Two, 8, 0x3F3, 0, {0}, {0x3F3}},
      {"file register", k12Four, 10, 0x3B, 0, {0x200}, {0x21B}},
      {"tris", k12Two, 11, 0x6, 0, {0}, {0x6}},
      {"unknown", k12Two, 99, 1, 0, {0x123}, {0x123}, RelocationResult::kUnsupported},
      {"beyond the data", k12Two, 4, 1, 2, {0x123}, {0x123}, RelocationResult::kOutsideData},
      {"second word beyond the data", k12Four, 6, 1, 0, {0}, {0}, RelocationResult::kOutsideData},
      // 14-bit.
      {"14 call", k14, 1, 0x1234, 0, {0x2000}, {0x2234}},
      {"14 banksel 0x1A0", k14, 6, 0x1A0, 0, {0, 0}, {0x1683, 0x1703}},
      {"14 banksel two banks", k14Two, 6, 0xA0, 0, {0, 0x3000}, {0x1683, 0x3000}},
      {"14 pagesel through W", k14, 23, 0x1234, 0, {0, 0}, {0x3012, 0x008A}},
      {"14 pagesel bits", k14, 24, 0x0800, 0, {0, 0}, {0x158A, 0x120A}},
      {"14 ibanksel", k14, 9, 0x1A0, 0, {0}, {0x1783}},
      {"14 file register", k14, 10, 0x1A5, 0, {0x80}, {0xA5}},
      // PIC18: byte addresses; the section lies at 0x100 here.
      {"18 branch 4 bytes on", k18, 19, 0x100 + 2 + 4, 2, {0, 0xD000}, {0, 0xD001}},
      {"18 branch 2 bytes back", k18, 19, 0x100 + 2 - 2, 2, {0, 0xD000}, {0, 0xD7FE}},
      {"18 branch too far", k18, 19, 0x100 + 0x1000, 0, {0xD000}, {0xD000}, RelocationResult::kOutOfRange},
      {"18 odd branch", k18, 20, 0x100 + 5, 0, {0xE000}, {0xE000}, RelocationResult::kNotWordAligned},
      {"18 call of an odd address", k18, 1, 0x101, 0, {0xEC00}, {0xEC00}, RelocationResult::kNotWordAligned},
      {"18 call", k18, 1, 0x1234, 0, {0xEC00}, {0xEC1A}},
      {"18 goto high part", k18, 14, 0x12344, 0, {0xF000}, {0xF091}},
      {"18 movff to TOSH", k18, 16, 0xFFE, 0, {0xF000}, {0xF000}, RelocationResult::kBadMovffTarget},
      {"18 movff", k18, 16, 0x123, 0, {0xF000}, {0xF123}},
      {"18 access bit", k18, 22, 0x80, 0, {0x6F00}, {0x6E00}},
      {"18 banked", k18, 22, 0x180, 0, {0x6E00}, {0x6F00}},
      {"18 upper", k18, 21, 0x123456, 0, {0x0E00}, {0x0E12}},
      {"18 section size low", k18, 25, 0, 0, {0x0E00, 0}, {0x0E04, 0}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    coff::RelocEntry entry;
    entry.r_vaddr = c.vaddr;
    entry.r_type = c.type;
    std::vector<uint8_t> data = Bytes(c.before);
    std::string register_name;
    // 0x100 is the section's address, which the PIC18 branch rows build into their values. The
    // size argument matters too: the "section size low" row passes value 0 and expects 4, the
    // length of its two words.
    EXPECT_EQ(APPLY_RELOCATION(c.device, entry, c.v, 0x100, uint32_t(data.size()), data, register_name), c.result);
    EXPECT_EQ(data, Bytes(c.after));
    // The name is checked for this fault alone, where 0xFFE must be reported as TOSH.
    if (c.result == RelocationResult::kBadMovffTarget) {
      EXPECT_EQ(register_name, "TOSH");
    }
  }
}

TEST(CoffRelocation, PageCounts) {
  EXPECT_EQ(PROGRAM_PAGE_COUNT(0, 512), 1u);
  EXPECT_EQ(PROGRAM_PAGE_COUNT(0, 1024), 2u);
  EXPECT_EQ(PROGRAM_PAGE_COUNT(0, 2048), 4u);
  // 8192 / 512 would be 16, but the 12-bit count stops at 8.
  EXPECT_EQ(PROGRAM_PAGE_COUNT(0, 8192), 8u);
  EXPECT_EQ(PROGRAM_PAGE_COUNT(1, 8192), 4u);
  // Half of a 2048-word page still counts as one page.
  EXPECT_EQ(PROGRAM_PAGE_COUNT(1, 1024), 1u);
  EXPECT_EQ(PROGRAM_PAGE_COUNT(3, 65536), 2u);
  // A family number that none of the rows above use yields 0 instead of a default count.
  EXPECT_EQ(PROGRAM_PAGE_COUNT(5, 4096), 0u);
}

}  // namespace
}  // namespace lusk
