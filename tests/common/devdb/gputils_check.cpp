// Checks of the built device database against gputils' own files:
// register names and addresses (header/p*.inc, or the family header
// p16c5x.inc for the parts it covers), configuration address and settings
// (.inc), program size, pages, ID locations and RAM banks (lkr/*_g.lkr),
// and the COFF processor type gpasm writes.
#include "gputils_check.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "kx_chipr.h"
#include "platform/text.h"
#include "run_tool.h"
#include "temp_dir.h"

using namespace kx;

namespace devdbcheck {

namespace {
const fs::path kGputils = "/usr/share/gputils";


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

}  // namespace

// The header's facts for one part (PIC16C52: symbol __16C52).
IncFacts ReadInc(const fs::path& file, const std::string& partSymbol) {
  IncFacts f;
  std::ifstream in(file);
  std::string line;
  enum { kBefore, kRegisters, kBits } section = kBefore;
  bool afterConfig = false;
  Conditions conditions(partSymbol);
  const std::regex equ(R"(^\s*(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')");
  const std::regex bitsHeading(R"(^;-----\s+(\w+)\s+Bits)");
  std::smatch m;
  std::string bitsOf;  // the register of the current "Bits" section
  while (std::getline(in, line)) {
    if (!conditions.Active(line)) continue;
    if (line.find("Configuration Bits") != std::string::npos) {
      afterConfig = true;
      bitsOf.clear();
    }
    if (line.find("Register Files") != std::string::npos) section = kRegisters;
    else if (section != kBefore && std::regex_search(line, m, bitsHeading)) {
      section = kBits;
      bitsOf = m[1];
    }
    if (!std::regex_search(line, m, equ)) continue;
    const std::string name = m[1];
    const unsigned value = unsigned(std::stoul(m[2], nullptr, 16));
    if (section == kRegisters) f.registers.insert({value, name});
    if (section == kBits && !bitsOf.empty() && !afterConfig) f.bits[bitsOf].insert({name, value});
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
namespace {
const std::map<std::string, std::vector<std::pair<unsigned, unsigned>>> kLinkerScriptGaps = {
    {"PIC16C505", {{0x08, 0x0F}, {0x70, 0x7F}}},
    {"PIC16C58A", {{0x07, 0x0F}, {0x70, 0x7F}}},
};
}  // namespace

// "only ours: ..., only gputils: ..." for two sets that should be equal.
std::string SetDifference(const std::set<unsigned>& ours, const std::set<unsigned>& theirs) {
  std::string a, b;
  for (unsigned v : ours)
    if (!theirs.count(v)) a += " " + Hex(v);
  for (unsigned v : theirs)
    if (!ours.count(v)) b += " " + Hex(v);
  return "only ours:" + a + "; only gputils:" + b;
}


const fs::path& GputilsDir() { return kGputils; }

namespace {

// The disagreements of one part; `work` is a folder for gpasm's files.
void CheckBaselinePart(const TChipRecord& part, const std::vector<ByteRegister>& registers, const fs::path& work,
                       std::vector<std::string>& failures) {
  const std::string name = part.Name();
  auto fail = [&](const std::string& text) { failures.push_back(name + ": " + text); };
  const std::string gp = "p" + plat::LowerCase(name.substr(3));
  const Header header = HeaderFor(gp);
  const fs::path lkr = LinkerScriptFor(gp);
  if (header.path.empty()) return fail("no gputils header");
  if (!fs::exists(lkr)) return fail("no gputils linker script " + lkr.string());
  const IncFacts incFacts = ReadInc(header.path, PartSymbol(gp));
  const LkrFacts lkrFacts = ReadLkr(lkr);

  // Registers: the same addresses, each named as gputils names it there.
  AddressList map;
  UnpackAddressTable(part, map);
  std::set<unsigned> ourAddresses, incAddresses;
  for (const auto& [address, reg] : incFacts.registers) incAddresses.insert(address);
  for (const auto& pair : map) {
    if (pair.number < 1 || pair.number > registers.size()) return fail("register number out of range");
    const std::string& reg = registers[pair.number - 1].name;
    ourAddresses.insert(pair.address);
    auto [lo, hi] = incFacts.registers.equal_range(pair.address);
    bool named = false;
    for (auto it = lo; it != hi; ++it) named |= it->second == reg;
    if (!named) fail("register " + reg + " at " + Hex(pair.address) + ": gputils has no register of that name there");
  }
  for (unsigned a : incAddresses)
    if (!ourAddresses.count(a))
      fail("register at " + Hex(a) + " (" + incFacts.registers.find(a)->second + ") is missing");

  // Configuration word address and settings. The family header gives no
  // address: the linker script's is checked.
  const long configAddress = header.family ? lkrFacts.config : incFacts.configAddress;
  auto expectEqual = [&](long ours, long theirs, const std::string& field) {
    if (ours != theirs) fail("field " + field + " is " + Hex(ours) + ", gputils has " + Hex(theirs));
  };
  expectEqual(part.U32(chip::kConfigLocation), configAddress, "Config Location");
  expectEqual(part.U16(chip::kEditorConfigLocation), configAddress, "Config Location (editor)");
  expectEqual(part.U32(chip::kConfigLocation), lkrFacts.config, "Config Location (linker script)");
  std::set<unsigned> ourValues;
  for (unsigned i = 1; i <= chip::kFuseEntries && GetFuseNameIndex(part, i); ++i)
    ourValues.insert((0xFFFu & ~GetFuseMask(part, i)) | TFuseEntry_VALUE(part, i));
  if (ourValues != incFacts.configValues)
    fail("field configuration settings (word values) " + SetDifference(ourValues, incFacts.configValues));

  // Program memory and pages.
  unsigned words = 0;
  for (auto [s, e] : lkrFacts.pages) words += e - s + 1;
  expectEqual(part.ProgramWords(), words, "Program (words)");
  const unsigned size = part.ProgramWords();
  const unsigned pages = size <= 510 ? 1 : std::min(8u, (size + 511) / 512);
  expectEqual(pages, long(lkrFacts.pages.size()), "program pages");
  expectEqual(part.U32(chip::kIdLocation), lkrFacts.idlocs, "ID Location");

  // RAM the compiler may use: the linker script's general-purpose banks.
  // gputils' scripts for two old one-time-programmable parts leave out RAM
  // that the parts' data sheets list; there ours must be exactly those
  // bytes more.
  std::set<unsigned> ourRam;
  for (unsigned a = 0; a < chip::kRamMapSize; ++a)
    if (part.U8(chip::kRamMap + a) == 0) ourRam.insert(a);
  std::set<unsigned> expectedRam = lkrFacts.freeRam;
  if (auto gap = kLinkerScriptGaps.find(name); gap != kLinkerScriptGaps.end())
    for (auto [lo, hi] : gap->second)
      for (unsigned a = lo; a <= hi; ++a) expectedRam.insert(a);
  if (ourRam != expectedRam) fail("RAM map " + SetDifference(ourRam, expectedRam));
  const unsigned scratch = part.U8(chip::kScratchRam);
  if (!ourRam.count(scratch)) fail("C Scratch RAM " + Hex(scratch) + " is not general-purpose RAM");

  expectEqual(part.U16(chip::kMplabId), GpasmProcessorType(gp, work), "MPLAB ID");
}

}  // namespace

std::vector<std::string> CheckBaselineParts(const std::string& path, size_t* checked) {
  SetDeviceFile(path);
  std::vector<ByteRegister> registers;
  std::vector<TChipRecord> parts;
  std::vector<std::string> failures;
  try {
    ReadByteRegisters(registers);
    ForEachDevice([&parts](const TChipRecord& r) {
      parts.push_back(r);
      return true;
    }, FamilyBit(kFamily12Bit));
  } catch (const std::exception& e) {
    return {e.what()};
  }
  // A folder of this run's own: test runs of other build trees go on at the same time.
  const testsupport::TempDir folder;
  for (const auto& part : parts) CheckBaselinePart(part, registers, folder.path(), failures);
  if (checked) *checked = parts.size();
  return failures;
}

}  // namespace devdbcheck
