// Every 12-bit part of the built device database against gputils' own
// files: register names and addresses (header/p*.inc, or the family header
// p16c5x.inc for the parts it covers), configuration address and settings
// (.inc), program size, pages, ID locations and RAM banks (lkr/*_g.lkr),
// and the COFF processor type gpasm writes.
#include "run_tool.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "kx_chipr.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace kx;

namespace {

const fs::path kGputils = "/usr/share/gputils";

struct IncFacts {
  std::multimap<unsigned, std::string> registers;  // address -> names (aliases included)
  long configAddress = -1;
  std::set<unsigned> configValues;
};

// Follows IFDEF/IFNDEF/ELSE/ENDIF and #define/#undefine of a header read
// for one part, whose symbol (__16C52 for PIC16C52) is defined.
class Conditions {
 public:
  explicit Conditions(const std::string& partSymbol) : defined_{partSymbol} {}
  // False for lines to skip (directives included).
  bool Active(const std::string& line) {
    std::istringstream words(line);
    std::string word, name;
    words >> word >> name;
    const std::string upper = plat::UpperCase(word);
    if (upper == "IFDEF" || upper == "IFNDEF") {
      open_.push_back(defined_.count(name) == (upper == "IFDEF"));
    } else if (upper == "ELSE" && !open_.empty()) {
      open_.back() = !open_.back();
    } else if (upper == "ENDIF" && !open_.empty()) {
      open_.pop_back();
    } else if (std::find(open_.begin(), open_.end(), false) != open_.end()) {
      return false;
    } else if (word == "#define") {
      defined_.insert(name);
    } else if (word == "#undefine") {
      defined_.erase(name);
    } else {
      return true;
    }
    return false;
  }

 private:
  std::set<std::string> defined_;
  std::vector<bool> open_;
};

// The header's facts for one part (PIC16C52: symbol __16C52).
IncFacts ReadInc(const fs::path& file, const std::string& partSymbol) {
  IncFacts f;
  std::ifstream in(file);
  std::string line;
  enum { kBefore, kRegisters, kBits } section = kBefore;
  bool afterConfig = false;
  Conditions conditions(partSymbol);
  const std::regex equ(R"(^\s*(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!conditions.Active(line)) continue;
    if (line.find("Configuration Bits") != std::string::npos) afterConfig = true;
    if (line.find("Register Files") != std::string::npos) section = kRegisters;
    else if (section == kRegisters && line.rfind(";-----", 0) == 0 && line.find("Bits") != std::string::npos)
      section = kBits;
    if (!std::regex_search(line, m, equ)) continue;
    const std::string name = m[1];
    const unsigned value = unsigned(std::stoul(m[2], nullptr, 16));
    if (section == kRegisters) f.registers.insert({value, name});
    if (name == "_CONFIG") {
      f.configAddress = value;
      afterConfig = true;
    } else if (afterConfig && name.rfind("_IDLOC", 0) == 0) {
      afterConfig = false;
    } else if (afterConfig && name[0] == '_') {
      f.configValues.insert(value);
    }
  }
  return f;
}

struct LkrFacts {
  std::vector<std::pair<unsigned, unsigned>> pages;
  long idlocs = -1, config = -1;
  std::set<unsigned> freeRam;
};

LkrFacts ReadLkr(const fs::path& file) {
  LkrFacts f;
  std::ifstream in(file);
  std::string line;
  const std::regex entry(R"(^(CODEPAGE|DATABANK|SHAREBANK)\s+NAME=(\S+)\s+START=(0x[0-9A-Fa-f]+)\s+END=(0x[0-9A-Fa-f]+)(.*)$)");
  const std::regex access(R"(^(ACCESSBANK)\s+NAME=(\S+)\s+START=(0x[0-9A-Fa-f]+)\s+END=(0x[0-9A-Fa-f]+)(.*)$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, entry) && !std::regex_search(line, m, access)) continue;
    const std::string kind = m[1], name = m[2];
    const unsigned start = unsigned(std::stoul(m[3], nullptr, 16)), end = unsigned(std::stoul(m[4], nullptr, 16));
    const bool isProtected = std::string(m[5]).find("PROTECTED") != std::string::npos;
    if (kind == "CODEPAGE") {
      if (name == ".idlocs" || name == "idlocs" || name == "userid") f.idlocs = start;
      else if (name == ".config" || name == "config") f.config = start;
      else if (name.rfind("page", 0) == 0) f.pages.push_back({start, end});
    } else if (!isProtected && name.rfind("sfr", 0) != 0) {
      for (unsigned a = start; a <= end; ++a) f.freeRam.insert(a);
    }
  }
  return f;
}


// Runs a program with its standard output sent to `outPath`; the exit code.
int RunToFile(const std::vector<std::string>& args, const std::string& outPath) {
  return testsupport::RunCaptured(args, outPath, 60, /*discardStderr=*/true);
}

// The COFF processor type gpasm writes for the part.
long GpasmProcessorType(const std::string& gpName, const fs::path& dir) {
  const fs::path src = dir / (gpName + ".asm"), obj = dir / (gpName + ".o");
  std::ofstream(src) << "X code 0\n nop\n end\n";
  if (RunToFile({"gpasm", "-q", "-c", "-p", gpName, "-o", obj.string(), src.string()}, (dir / "gpasm.out").string()) != 0)
    return -1;
  std::ifstream in(obj, std::ios::binary);
  unsigned char hdr[30] = {};
  in.read(reinterpret_cast<char*>(hdr), sizeof hdr);
  if (!in) return -1;
  return long(hdr[26] | hdr[27] << 8 | hdr[28] << 16 | long(hdr[29]) << 24);
}

std::string Hex(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%lX", v);
  return b;
}

// The part's own header, or else the family header that has a section for
// it (empty when gputils has neither).
struct Header {
  fs::path path;
  bool family = false;
};

std::string PartSymbol(const std::string& gpName) { return "__" + plat::UpperCase(gpName.substr(1)); }

Header HeaderFor(const std::string& gpName) {
  const fs::path own = kGputils / "header" / (gpName + ".inc");
  if (fs::exists(own)) return {own, false};
  const std::regex section("^\\s*IFDEF\\s+" + PartSymbol(gpName) + "\\s*$", std::regex::icase);
  for (const char* family : {"p16c5x", "p16f5x"}) {
    const fs::path path = kGputils / "header" / (std::string(family) + ".inc");
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
      if (std::regex_search(line, section)) return {path, true};
  }
  return {};
}

fs::path LinkerScriptFor(const std::string& gpName) { return kGputils / "lkr" / (gpName.substr(1) + "_g.lkr"); }

// RAM missing from gputils' linker scripts, by part.
const std::map<std::string, std::vector<std::pair<unsigned, unsigned>>> kLinkerScriptGaps = {
    {"PIC16C505", {{0x08, 0x0F}, {0x70, 0x7F}}},
    {"PIC16C58A", {{0x07, 0x0F}, {0x70, 0x7F}}},
};

// "only ours: ..., only gputils: ..." for two sets that should be equal.
std::string SetDifference(const std::set<unsigned>& ours, const std::set<unsigned>& theirs) {
  std::string a, b;
  for (unsigned v : ours)
    if (!theirs.count(v)) a += " " + Hex(v);
  for (unsigned v : theirs)
    if (!ours.count(v)) b += " " + Hex(v);
  return "only ours:" + a + "; only gputils:" + b;
}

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
  ASSERT_TRUE(fs::exists(kGputils / "header")) << "gputils is not installed";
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
  // A folder of this run's own: test runs of other build trees go on at the same time.
  const testsupport::TempDir folder;
  const fs::path work = folder.path();
  for (const auto& part : parts_) {
    const std::string name = part.Name();
    const std::string gp = "p" + plat::LowerCase(name.substr(3));
    SCOPED_TRACE(name);
    const Header header = HeaderFor(gp);
    const fs::path lkr = LinkerScriptFor(gp);
    ASSERT_FALSE(header.path.empty()) << name << ": no gputils header";
    ASSERT_TRUE(fs::exists(lkr)) << name << ": no gputils linker script " << lkr;
    const IncFacts incFacts = ReadInc(header.path, PartSymbol(gp));
    const LkrFacts lkrFacts = ReadLkr(lkr);

    // Registers: the same addresses, each named as gputils names it there.
    AddressList map;
    UnpackAddressTable(part, map);
    std::set<unsigned> ourAddresses, incAddresses;
    for (const auto& [address, reg] : incFacts.registers) incAddresses.insert(address);
    for (const auto& pair : map) {
      ASSERT_TRUE(pair.number >= 1 && pair.number <= registers_.size()) << name << ": register number out of range";
      const std::string& reg = registers_[pair.number - 1].name;
      ourAddresses.insert(pair.address);
      auto [lo, hi] = incFacts.registers.equal_range(pair.address);
      bool named = false;
      for (auto it = lo; it != hi; ++it) named |= it->second == reg;
      EXPECT_TRUE(named) << name << " register " << reg << " at " << Hex(pair.address)
                         << ": gputils has no register of that name there";
    }
    for (unsigned a : incAddresses)
      EXPECT_TRUE(ourAddresses.count(a)) << name << " register at " << Hex(a) << " (" << incFacts.registers.find(a)->second
                                         << ") is missing";

    // Configuration word address and settings.
    // The family header gives no address: the linker script's is checked.
    const long configAddress = header.family ? lkrFacts.config : incFacts.configAddress;
    EXPECT_EQ(long(part.U32(chip::kConfigLocation)), configAddress) << name << " field Config Location";
    EXPECT_EQ(long(part.U16(chip::kEditorConfigLocation)), configAddress) << name << " field Config Location (editor)";
    EXPECT_EQ(long(part.U32(chip::kConfigLocation)), lkrFacts.config) << name << " configuration address in the linker script";
    std::set<unsigned> ourValues;
    for (unsigned i = 1; i <= chip::kFuseEntries && GetFuseNameIndex(part, i); ++i)
      ourValues.insert((0xFFFu & ~GetFuseMask(part, i)) | TFuseEntry_VALUE(part, i));
    EXPECT_TRUE(ourValues == incFacts.configValues)
        << name << " field configuration settings (word values) " << SetDifference(ourValues, incFacts.configValues);

    // Program memory and pages.
    unsigned words = 0;
    for (auto [s, e] : lkrFacts.pages) words += e - s + 1;
    EXPECT_EQ(part.ProgramWords(), words) << name << " field Program (words)";
    const unsigned size = part.ProgramWords();
    const unsigned pages = size <= 510 ? 1 : std::min(8u, (size + 511) / 512);
    EXPECT_EQ(pages, lkrFacts.pages.size()) << name << " program pages";
    EXPECT_EQ(long(part.U32(chip::kIdLocation)), lkrFacts.idlocs) << name << " field ID Location";

    // RAM the compiler may use: the linker script's general-purpose banks.
    std::set<unsigned> ourRam;
    for (unsigned a = 0; a < chip::kRamMapSize; ++a)
      if (part.U8(chip::kRamMap + a) == 0) ourRam.insert(a);
    // gputils' scripts for two old one-time-programmable parts leave out RAM
    // that the parts' data sheets list; there ours must be exactly those
    // bytes more.
    std::set<unsigned> expectedRam = lkrFacts.freeRam;
    if (auto gap = kLinkerScriptGaps.find(name); gap != kLinkerScriptGaps.end())
      for (auto [lo, hi] : gap->second)
        for (unsigned a = lo; a <= hi; ++a) expectedRam.insert(a);
    EXPECT_TRUE(ourRam == expectedRam) << name << " RAM map " << SetDifference(ourRam, expectedRam);
    const unsigned scratch = part.U8(chip::kScratchRam);
    EXPECT_TRUE(ourRam.count(scratch)) << name << " C Scratch RAM " << Hex(scratch) << " is not general-purpose RAM";

    EXPECT_EQ(long(part.U16(chip::kMplabId)), GpasmProcessorType(gp, work)) << name << " field MPLAB ID";
  }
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
    const IncFacts inc = ReadInc(kGputils / "header" / (gp + ".inc"), PartSymbol(gp));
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
