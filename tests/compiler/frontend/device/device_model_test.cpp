// The current-device model: every 12-bit part of the built database
// against gputils' linker scripts, and the model's rules on chosen parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "device_test_support.h"

using namespace lusk;
using namespace device_test;

namespace {

// What one linker script says about a part, used as the expected side of the comparison. A config
// of -1 means that no .config line was found.
struct LinkerFacts {
  uint32_t program_words = 0;
  unsigned pages = 0;
  long config = -1;
  std::set<unsigned> banks;  // 32-byte RAM banks holding general-purpose RAM
};

// Returns false when there is no script for the part, and the caller then skips it. Pages and
// words are added to what f already holds, so pass a fresh one each time.
bool ReadLinkerScript(const std::string& part, LinkerFacts& f) {
  // Drops the "PIC" and lowers the rest: PIC16F57 is looked up as 16f57_g.lkr.
  std::string name = part.substr(3);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::ifstream in("/usr/share/gputils/lkr/" + name + "_g.lkr");
  if (!in) return false;
  // The groups are the kind, the region name, the first and last address, and the rest of the
  // line, where PROTECTED is looked for.
  const std::regex entry(R"(^(CODEPAGE|DATABANK|SHAREBANK)\s+NAME=(\S+)\s+START=(0x[0-9A-Fa-f]+)\s+END=(0x[0-9A-Fa-f]+)(.*)$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, entry)) continue;
    const std::string kind = m[1], region = m[2];
    const unsigned start = unsigned(std::stoul(m[3], nullptr, 16)), end = unsigned(std::stoul(m[4], nullptr, 16));
    const bool is_protected = std::string(m[5]).find("PROTECTED") != std::string::npos;
    if (kind == "CODEPAGE" && region == ".config") {
      f.config = start;
    } else if (kind == "CODEPAGE" && region.rfind("page", 0) == 0) {
      // END is the last word of the page, hence the + 1: 0x000 to 0x1FF is 512 words, and four
      // such pages make the 2048 words of a PIC16F57.
      f.program_words += end - start + 1;
      ++f.pages;
    } else if (kind != "CODEPAGE" && !is_protected && region.rfind("sfr", 0) != 0) {
      // Each address is reduced to its 32-byte bank, 0x10 to bank 0 and 0x30 to bank 1; the set
      // drops the repeats.
      for (unsigned a = start; a <= end; ++a) f.banks.insert(a / 32);
    }
  }
  return true;
}

// Banks of RAM that gputils' linker scripts leave out (0x70-0x7F; the data
// sheets and gputils' own register files have them).
const std::map<std::string, unsigned> kLinkerScriptGaps = {{"PIC16C505", 3}, {"PIC16C58A", 3}};

std::vector<std::string> TwelveBitParts() {
  std::vector<std::string> parts;
  // The walk covers all families of the database chosen here, and the callback keeps the 12-bit
  // parts.
  kx::SetDeviceFile(kDatabase);
  kx::ForEachDevice([&](const kx::TChipRecord& r) {
    if (r.FamilyCode() == kx::kFamily12Bit) parts.push_back(r.Name());
    return true;
  }, kx::kAllFamilies);
  return parts;
}

class DeviceModel : public ::testing::Test {
 protected:
  void SetUp() override { Install(); }
};

}  // namespace

TEST_F(DeviceModel, EveryTwelveBitPartAgreesWithItsLinkerScript) {
  const std::vector<std::string> parts = TwelveBitParts();
  // Together with the count at the end this keeps the test from passing on an empty list or on
  // parts that were all skipped for want of a script.
  ASSERT_GE(parts.size(), 40u);
  size_t checked = 0;
  for (const std::string& part : parts) {
    LinkerFacts lkr;
    if (!ReadLinkerScript(part, lkr)) continue;
    // Adds bank 3 for the two parts whose script omits 0x70 to 0x7F (0x70 / 32 = 3); the
    // comparison below would fail for them otherwise.
    if (auto gap = kLinkerScriptGaps.find(part); gap != kLinkerScriptGaps.end()) lkr.banks.insert(gap->second);
    // 8-bit pointers are needed here: with 5 bits nothing from address 32 up is free, and the map
    // would show bank 0 alone.
    const CompileResult run = Compile("#device " + part + " *=8\n");
    ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << part << ": " << run.errors;
    EXPECT_EQ(ROM_SIZE(), lkr.program_words) << part;
    EXPECT_EQ(ROM_PAGE_COUNT(), lkr.pages) << part;
    // CONFIG_ADDRESS counts two per program word, while the script gives word addresses.
    EXPECT_EQ(long(CONFIG_ADDRESS() / 2), lkr.config) << part;
    RamMap map;
    COPY_RAM_MAP(map);
    std::set<unsigned> banks, partBanks;
    for (unsigned a = 0; a < map.size(); ++a) {
      // Two views of the same RAM: a 0 in the map is a byte open to variables, while
      // GENERAL_PURPOSE_RAM tells what the part has, whether or not variables may use it.
      if (map[a] == 0) banks.insert(a / 32);
      if (GENERAL_PURPOSE_RAM(a)) partBanks.insert(a / 32);
    }
    EXPECT_EQ(partBanks, lkr.banks) << part;
    // The parts that select banks with MOVLB keep every variable in bank 0.
    EXPECT_EQ(banks, SELECTS_BANK_WITH_MOVLB() ? std::set<unsigned>{0} : lkr.banks) << part;
    EXPECT_EQ(DEVICE_FAMILY(), COMPILER_FAMILY()) << part;
    ++checked;
  }
  EXPECT_GE(checked, 40u);
}

TEST_F(DeviceModel, FivebitPointersReachOnlyTheFirst32Bytes) {
  Compile("#device PIC16F57\n");
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 5);
  // Five bits address 2^5 = 32 bytes, 0 to 31, so everything from 32 up must be closed. ASSERT
  // stops at the first byte that is not.
  for (unsigned a = 32; a < 512; ++a) ASSERT_FALSE(RAM_BYTE_FREE(a)) << a;
  EXPECT_TRUE(RAM_BYTE_FREE(0x10));
  EXPECT_EQ(SCRATCH_SIZE(), 2);
  NEED_EXTRA_SCRATCH();
  EXPECT_EQ(SCRATCH_SIZE(), 4);  // FSR's mirror takes no byte while nothing lies beyond bank 0
  Compile("#device PIC16F57 *=5 *=8\n");  // one item each: the last wins
  EXPECT_TRUE(RAM_BYTE_FREE(0x30));
  EXPECT_EQ(SCRATCH_SIZE(), 4);  // two save bytes: FSR's stand-in and W's keeper
}

// RESERVE_RAM_BYTE returns 0 when the byte is reserved and another code when it is refused. Asking
// again for a byte already held succeeds but does not raise the count.
TEST_F(DeviceModel, ReservingCountsEachByteOnceAndRefusesTheScratchArea) {
  Compile("#device PIC12F508\n");
  EXPECT_FALSE(CODE_STARTED());
  const uint8_t scratch = SCRATCH_START();
  EXPECT_EQ(RESERVE_RAM_BYTE(0x1E), 0);
  EXPECT_EQ(RESERVE_RAM_BYTE(0x1E), 0);
  EXPECT_EQ(RAM_BYTES_RESERVED(), 1);
  // Reserving a byte also marks code as started, which was still false above.
  EXPECT_TRUE(CODE_STARTED());
  EXPECT_EQ(RESERVE_RAM_BYTE(scratch), 2);
  EXPECT_EQ(RESERVE_RAM_BYTE(2048), 2);
  RamMap initial;
  COPY_INITIAL_RAM_MAP(initial);
  // The initial map keeps the state before any reservation, so 0x1E is still free there while the
  // live map has it taken.
  EXPECT_EQ(initial[0x1E], 0);
  EXPECT_FALSE(RAM_BYTE_FREE(0x1E));
}

TEST_F(DeviceModel, PagesSizesAndVectors) {
  Compile("#device PIC16F57\n");
  EXPECT_EQ(ROM_SIZE(), 2048u);
  EXPECT_EQ(ROM_PAGE_COUNT(), 4);
  // The reset vector is the last word of program memory, 2048 - 1 = 2047.
  EXPECT_EQ(RESET_VECTOR_ADDRESS(), 2047u);
  // Code 10 is the unsigned 16-bit type; a ROM address up to 2047 does not fit in 8 bits.
  EXPECT_EQ(ROM_ADDRESS_TYPE(), 10);
  EXPECT_EQ(HARDWARE_STACK_LEVELS(), 2);
  EXPECT_FALSE(IS_14BIT_MULTI_PAGE());
  Compile("#device PIC10F200\n");
  EXPECT_EQ(ROM_PAGE_COUNT(), 1);
  EXPECT_EQ(DEVICE_NAME(), "PIC10F200");
  EXPECT_EQ(DEVICE_ID(), 200);
}

TEST_F(DeviceModel, FusesOfTheDatabase) {
  Compile("#device PIC12F508\n");
  uint16_t mask = 0, value = 0;
  uint8_t word = 0;
  ASSERT_TRUE(FIND_FUSE("NOWDT", mask, value, word));
  EXPECT_EQ(mask, 0x004);  // gputils p12f508.inc: _WDT_OFF 0xFFB
  EXPECT_EQ(value, 0);
  EXPECT_EQ(word, 1);
  EXPECT_FALSE(FIND_FUSE("nowdt", mask, value, word));  // exact names only
  EXPECT_EQ(CONFIG_WORD_COUNT(), 1);
  // This part has one configuration word, and asking for a second gives all twelve bits set.
  EXPECT_EQ(DEFAULT_CONFIG_WORD(2), 0x0FFF);
  // A fuse belongs to a word when the bits under its mask equal its value: 0x0FFB & 0x004 is 0,
  // which is NOWDT's value.
  EXPECT_NE(FUSE_NAMES_FOR_WORD(1, 0x0FFB).find(" NOWDT"), std::string::npos);
}

TEST_F(DeviceModel, FuseEntriesPast130AreNeverFound) {
  DatabaseCopy db;
  const uint16_t name = kx::AddPoolName("LATEFUSE");
  // Slots count from 1. Every empty one up to 131 gets the new name, so the first search can stop
  // at an early slot.
  db.ChangePart("PIC12F508", [&](kx::TChipRecord& chip) {
    for (unsigned i = 1; i <= 131; ++i)
      if (chip.Fuse(i).nameIndex == 0) chip.SetFuse(i, kx::TFuseEntry{0x800, 0, name, 1});
  });
  Install(db.path());
  Compile("#device PIC12F508\n");
  uint16_t mask, value;
  uint8_t word;
  EXPECT_TRUE(FIND_FUSE("LATEFUSE", mask, value, word));  // a filled-in early slot
  // Renames the entries up to 130, so that only slot 131 can still hold LATEFUSE. The changed copy
  // is read by the next Compile without another Install.
  db.ChangePart("PIC12F508", [&](kx::TChipRecord& chip) {
    for (unsigned i = 1; i <= 130; ++i)
      if (chip.Fuse(i).nameIndex == name) chip.SetFuse(i, kx::TFuseEntry{0x800, 0, kx::AddPoolName("FILLER"), 1});
  });
  Compile("#device PIC12F508\n");
  EXPECT_FALSE(FIND_FUSE("LATEFUSE", mask, value, word));
}

TEST_F(DeviceModel, PortsUseThePartsOwnPortRegisters) {
  Compile("#device PIC16F527\n");
  // The letters follow the registers of the selected part, in either case: A, B and C are at 6, 7
  // and 8 here, while register 6 is port B on the PIC10F200 below.
  EXPECT_EQ(PORT_REGISTER('A'), 6);
  EXPECT_EQ(PORT_REGISTER('b'), 7);
  EXPECT_EQ(PORT_REGISTER('C'), 8);
  EXPECT_EQ(PORT_LETTER(6), 'A');
  EXPECT_EQ(PORT_LETTER(5), '@');  // OSCCAL, not a port on this part
  // A pin is numbered as register * 8 + bit, so B4 is 7 * 8 + 4 = 60, and 51 leads back to A3.
  EXPECT_EQ(PIN_BIT_ADDRESS("B4"), 7 * 8 + 4);
  EXPECT_EQ(PIN_NAME(6 * 8 + 3), "A3");
  EXPECT_TRUE(PIN_EXISTS(7, 4));
  // Port B exists on this part but its bit 0 does not, so a known port is no proof that the pin is
  // there.
  EXPECT_FALSE(PIN_EXISTS(7, 0));
  EXPECT_EQ(PORT_REGISTER('I'), 0);
  Compile("#device PIC10F200\n");  // GPIO at 6: port B of the fixed numbering
  EXPECT_EQ(PORT_REGISTER('B'), 6);
  EXPECT_TRUE(PORT_EXISTS(6));
  EXPECT_FALSE(PORT_EXISTS(5));
  EXPECT_EQ(PIN_CODE_ADDRESS(9), 6 * 8);
  EXPECT_FALSE(DEVICE_HAS_PORT_E());
  EXPECT_EQ(SFR_ADDRESS_TEXT("gpio"), "0x006");
  // An unknown register still gives a text, with the name after "sfr_", whereas an unknown bit
  // gives an empty string.
  EXPECT_EQ(SFR_ADDRESS_TEXT("NOPE"), "sfr_NOPE");
  EXPECT_EQ(SFR_BIT_TEXT("GP2"), "0x006.2");
  EXPECT_EQ(SFR_BIT_TEXT("NOPE"), "");
}

// Makes a debugger record of its own and links the part to it through the number 7, which must be
// the same in both.
TEST_F(DeviceModel, DebuggerModeKeepsTheExecutiveOutOfReach) {
  DatabaseCopy db;
  kx::TIcdRecord icd;
  icd.SetName("TESTICD");
  icd.SetKind('I');
  icd.SetU8(kx::TIcdRecord::kId, 7);
  icd.SetU32(kx::TIcdRecord::kRomStart, 0x700);
  for (unsigned k = 0; k < kx::TIcdRecord::kRamSlotCount; ++k)
    icd.SetU16(kx::TIcdRecord::kRamSlots + 2 * k, k == 0 ? 0x1F : 0xFFFF);
  icd.SetU16(kx::TIcdRecord::kForcedFuses, kx::AddPoolName("NOWDT"));
  kx::AddDeviceRecord(icd);
  db.ChangePart("PIC16F57", [](kx::TChipRecord& chip) { SetField(chip, "ICD", 7); });
  Install(db.path());
  const CompileResult run = Compile("#device PIC16F57 ICD=TRUE\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  EXPECT_TRUE(ICD_MODE());
  // Program memory now ends where the executive begins, so 0x800 - 0x700 = 256 words are withheld,
  // and one of the two stack levels goes as well.
  EXPECT_EQ(ROM_SIZE(), 0x700u);
  EXPECT_EQ(HARDWARE_STACK_LEVELS(), 1);
  EXPECT_FALSE(RAM_BYTE_FREE(0x1F));
  EXPECT_TRUE(ICD_RESERVED_RAM(0x1F));
  // Code 10 sets debugger RAM apart from the 2 given for the scratch area.
  EXPECT_EQ(RESERVE_RAM_BYTE(0x1F), 10);
  EXPECT_EQ(ICD_FUSE_LIST(), ",NOWDT");
  // Reading the part again keeps the executive's words out of reach.
  Compile("#device PIC16F57 ICD=TRUE *=8\n");
  EXPECT_TRUE(ICD_MODE());
  EXPECT_EQ(ROM_SIZE(), 0x700u);
  EXPECT_FALSE(RAM_BYTE_FREE(0x1F));
}

TEST_F(DeviceModel, OptionSettings) {
  // A part has to be selected first, since DEVICE_OPTIONS works on the current settings and the
  // ADC width comes from the part. Its result tells whether the option was accepted.
  Compile("#device PIC16F526\n");
  EXPECT_TRUE(DEVICE_OPTIONS("CONST=ROMI"));
  EXPECT_EQ(DEVICE_SETTINGS().const_mode, 0);
  EXPECT_TRUE(DEVICE_OPTIONS("CONST=ROM"));
  EXPECT_EQ(DEVICE_SETTINGS().const_mode, 2);
  EXPECT_TRUE(DEVICE_OPTIONS("CONST=READ_ONLY"));
  EXPECT_EQ(DEVICE_SETTINGS().const_mode, 1);
  EXPECT_TRUE(DEVICE_OPTIONS("ADC=10"));
  // Asking for 10 gives the width of the part's own converter, while 16 is taken as it stands.
  EXPECT_EQ(ADC_RESOLUTION(), DEVICE_ADC_BITS());
  EXPECT_TRUE(DEVICE_OPTIONS("ADC=16"));
  EXPECT_EQ(ADC_RESOLUTION(), 16);
  EXPECT_TRUE(DEVICE_OPTIONS("%F=."));
  EXPECT_FALSE(DEVICE_SETTINGS().percent_f);
  EXPECT_TRUE(DEVICE_OPTIONS("OVERLOAD=KEYWORD"));
  EXPECT_EQ(DEVICE_SETTINGS().overload_mode, 0);
  EXPECT_TRUE(DEVICE_OPTIONS("PASS_STRINGS=IN_RAM"));
  EXPECT_TRUE(DEVICE_SETTINGS().strings_in_ram);
  EXPECT_FALSE(DEVICE_OPTIONS("ICD=TRUE"));  // no debugger record
  EXPECT_FALSE(DEVICE_OPTIONS("NONSENSE"));
  // The refused ICD=TRUE must leave the mode off, not just return false.
  EXPECT_FALSE(ICD_MODE());
}

// FAMILY_NAME leaves the text alone for a number it does not know, so a caller has to set it
// beforehand or may read an older name.
TEST_F(DeviceModel, FamilyNames) {
  std::string text = "unchanged";
  FAMILY_NAME(9, text);
  EXPECT_EQ(text, "unchanged");
  FAMILY_NAME(0x81, text);
  EXPECT_EQ(text, "DURN");
  FAMILY_NAME(5, text);
  EXPECT_EQ(text, "DORRANC");
}
