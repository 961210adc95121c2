// Every 12-bit part of the built device database against gputils' own
// files (gputils_check.h), and the 14-bit and PIC18 parts' registers,
// sizes, addresses, RAM and processor types.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "gputils_check.h"
#include "kx_chipr.h"
#include "platform/text.h"
#include "temp_dir.h"

using namespace kx;
using namespace devdbcheck;

namespace {

class GputilsCrossCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string db = std::string(SUITE_ROOT_DIR) + "/devices4.dat";
    ASSERT_TRUE(fs::exists(db)) << db << " was not built";
    SetDeviceFile(db);
    ReadByteRegisters(registers_);
    ForEachDevice([this](const TChipRecord& r) {
      parts_.push_back(r);
      return true;
    }, FamilyBit(kFamily12Bit));
  }
  std::vector<ByteRegister> registers_;
  std::vector<TChipRecord> parts_;
};

TEST_F(GputilsCrossCheck, EveryBaselinePartOfGputilsIsDescribed) {
  std::set<std::string> ours;
  for (const auto& p : parts_) ours.insert(plat::LowerCase(p.Name()));
  ASSERT_TRUE(fs::exists(GputilsDir() / "header")) << "gputils is not installed";
  // gpasm's list of 12-bit processors; every PIC among them with a header
  // (its own or a family section) or a linker script is ours.
  testsupport::TempDir work;
  const fs::path list = work / "gpasm_l12.txt";
  ASSERT_EQ(RunToFile({"gpasm", "-l12"}, list.string()), 0);
  std::ifstream in(list);
  std::string word;
  int checked = 0;
  while (in >> word) {
    if (word.rfind("p", 0) != 0 || word == "p16c5x" || word == "p16f5x") continue;
    if (HeaderFor(word).path.empty() && !fs::exists(LinkerScriptFor(word))) continue;
    ++checked;
    EXPECT_TRUE(ours.count("pic" + word.substr(1))) << "no description for the 12-bit part " << word;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(GputilsCrossCheck, PartsAgreeWithGputilsFiles) {
  ASSERT_GT(parts_.size(), 40u);
  size_t checked = 0;
  const std::vector<std::string> failures = CheckBaselineParts(std::string(SUITE_ROOT_DIR) + "/devices4.dat", &checked);
  EXPECT_EQ(checked, parts_.size());
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace

namespace {

// The 14-bit and PIC18 parts: every register we describe is gputils'
// register of that name at that address; sizes, addresses, RAM and the
// processor type agree.
TEST(GputilsCrossCheckOtherFamilies, MidrangeAndPic18Parts) {
  SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  std::vector<ByteRegister> registers;
  ReadByteRegisters(registers);
  const testsupport::TempDir folder;
  const fs::path work = folder.path();
  int checked = 0;
  ForEachDevice([&](const TChipRecord& part) {
    ++checked;
    const std::string name = part.Name();
    const bool pic18 = part.FamilyCode() == kFamilyPic18;
    const std::string gp = "p" + plat::LowerCase(name.substr(3));
    const IncFacts inc = ReadInc(GputilsDir() / "header" / (gp + ".inc"), PartSymbol(gp));
    const LkrFacts lkr = ReadLkr(LinkerScriptFor(gp));
    AddressList map;
    UnpackAddressTable(part, map);
    for (const auto& pair : map) {
      const std::string& reg = registers.at(pair.number - 1).name;
      auto [lo, hi] = inc.registers.equal_range(pair.address);
      bool named = false;
      for (auto it = lo; it != hi; ++it) named |= it->second == reg;
      EXPECT_TRUE(named) << name << " register " << reg << " at " << Hex(pair.address);
    }
    unsigned units = 0;
    for (auto [s, e] : lkr.pages) units += e - s + 1;
    // gputils keeps the 14-bit parts' last word, the oscillator calibration
    // value, out of its code pages.
    if (!pic18 && part.U8(chip::kOsccalLocation) != 0) ++units;
    EXPECT_EQ(part.ProgramWords(), pic18 ? units / 2 : units) << name << " field Program (words)";
    EXPECT_EQ(long(part.U32(chip::kConfigLocation)), lkr.config) << name << " field Config Location";
    EXPECT_EQ(long(part.U32(chip::kIdLocation)), lkr.idlocs) << name << " field ID Location";
    std::set<unsigned> ourRam, theirRam;
    if (pic18) {
      for (unsigned b = 0; b < 16; ++b)
        if (part.U8(chip::kRamMap + b) == 0) ourRam.insert(b);
      for (unsigned a : lkr.freeRam) theirRam.insert(a >> 8);
    } else {
      for (unsigned a = 0; a < chip::kRamMapSize; ++a)
        if (part.U8(chip::kRamMap + a) == 0) ourRam.insert(a);
      theirRam = lkr.freeRam;
    }
    EXPECT_TRUE(ourRam == theirRam) << name << " RAM map " << SetDifference(ourRam, theirRam);
    EXPECT_EQ(long(part.U16(chip::kMplabId)), GpasmProcessorType(gp, work)) << name << " field MPLAB ID";
    return true;
  }, FamilyBit(kFamily14Bit) | FamilyBit(kFamilyPic18));
  EXPECT_EQ(checked, 8);
}

}  // namespace
