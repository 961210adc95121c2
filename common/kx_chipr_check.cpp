// The check of a device database file before a program relies on it: the
// file must be whole records, hold parts, and every number a part record
// holds must lie within its range and point inside the lists it names. A
// file cut on a record boundary loses the register lists written after the
// parts; random bytes under intact record headers give impossible fields.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kx_chipr_check.h"
#include "kx_chipr_io.h"
#include "platform/paths.h"

namespace kx {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A part name as the writers store it: 1 to 32 printable characters, not
// starting with "@".
bool IsPartName(const TDeviceFileRecord& r) {
  if (r.bytes[0] >= kRecordNameWidth) return false;
  const std::string name = r.Name();
  if (name.empty() || name[0] == '@') return false;
  for (char c : name)
    if (c <= ' ' || c >= 127) return false;
  return true;
}

bool IsPart(const TDeviceFileRecord& r) { return r.Kind() == 'C' && IsPartName(r); }

// Calls `visit` for every whole record of the file from the start; stops
// early when it returns a non-empty text, which becomes the result.
template <typename Visit>
std::string EachRecord(std::FILE* f, Visit visit) {
  TDeviceFileRecord r;
  std::rewind(f);
  for (RecordPos p = 0; std::fread(r.bytes.data(), 1, kDeviceRecordSize, f) == kDeviceRecordSize; ++p) {
    std::string problem = visit(p, r);
    if (!problem.empty()) return problem;
  }
  return std::ferror(f) ? "it cannot be read: " + std::string(std::strerror(errno)) : "";
}

// The lengths of the lists that part records point into.
struct ListSizes {
  std::string pool;
  size_t poolNames = 0;
  size_t bytes = 0;  // 'b' entries, numbered from 1
  size_t words = 0;  // 'W' entries
  std::vector<std::string> byteNames;  // the 'b' entries' register names, entry n at [n - 1]
};

size_t PoolNameCount(const std::string& pool) {
  size_t count = 0, start = 0;
  while (start < pool.size() && pool[start] != '\0') {
    ++count;
    const size_t nul = pool.find('\0', start);
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  return count;
}

// A 'b' or 'W' record continues the numbering of the records before it.
std::string CheckDefinitionRecord(RecordPos p, const TDeviceFileRecord& r, unsigned perRecord, size_t& seen) {
  const unsigned count = r.U8(kPayloadOffset), first = r.U16(61);
  const std::string record = "register definition record " + std::to_string(p) + " (" + r.Name() + ")";
  if (count > perRecord)
    return record + " holds " + std::to_string(count) + " entries, more than the " + std::to_string(perRecord) +
           " a record takes";
  if (count > 0 && first != seen + 1)
    return record + " numbers its first entry " + std::to_string(first) + " where " + std::to_string(seen + 1) +
           " follows the records before it";
  seen += count;
  return "";
}

std::string ReadListSizes(std::FILE* f, ListSizes& sizes) {
  std::string problem = EachRecord(f, [&](RecordPos p, const TDeviceFileRecord& r) -> std::string {
    switch (r.Kind()) {
      case 'F': AppendPoolChunk(r, sizes.pool); return "";
      case 'b': {
        std::string problem = CheckDefinitionRecord(p, r, 117, sizes.bytes);
        for (unsigned k = 0; problem.empty() && k < r.U8(kPayloadOffset); ++k)
          sizes.byteNames.push_back(r.ShortString(63 + 34 * k, 17));
        return problem;
      }
      case 'W': return CheckDefinitionRecord(p, r, 79, sizes.words);
      default: return "";
    }
  });
  sizes.poolNames = PoolNameCount(sizes.pool);
  return problem;
}

constexpr uint32_t kMostProgramWords = 0x400000, kMostMemoryBytes = 0x10000000;
constexpr unsigned kMostDataEeUnits = 0x1000;  // 64 KB in units of 16 bytes
// The compiler's scratch area starts with two bytes at "C Scratch RAM".
constexpr unsigned kScratchBytes = 2;

// What the core of a family can hold. Zero stack limits: not checked.
struct PartLimits {
  uint32_t fewestProgramWords = 0, mostProgramWords = 0;
  unsigned fewestStackLevels = 0, mostStackLevels = 0;
  // General-purpose RAM of the RAM map: below ramEnd, in banks of bankBytes
  // whose first firstRam bytes are registers (in bank 0 firstRamBank0),
  // with the compiler's scratch bytes in bank 0. ramEnd 0: no RAM map.
  unsigned ramEnd = 0, bankBytes = 0, firstRamBank0 = 0, firstRam = 0;
  unsigned mostLastUserRam = 0;  // "Last user RAM" of the enhanced 14-bit parts
  // The configuration memory "Config Location" lies in; configHigh 0: not
  // checked. PIC24/dsPIC parts may also keep it in the last words of their
  // program memory.
  uint32_t configLow = 0, configHigh = 0;
};

PartLimits LimitsOfFamily(unsigned family) {
  switch (family) {
    case kFamily12Bit: return {1, 2048, 1, 4, 0x100, 32, 7, 0, 0, 0xFFF, 0xFFF};
    case kFamilySx: return {1, 4096, 1, 8, 0x200, 32, 7, 0, 0, 0xFFF, 0xFFF};
    case kFamily14Bit: return {1, 8192, 1, 16, 0x200, 128, 12, 12, 0xFFF, 0x2007, 0x2009};
    case kFamilyPic18: return {0, 0x100000, 1, 31, 0, 0, 0, 0, 0, 0x300000, 0x30000F};
    case kFamilyPic24: return {0, kMostProgramWords, 0, 0, 0, 0, 0, 0, 0, 0xF80000, 0xF8003F};
    case kFamilyMemory: return {0, kMostMemoryBytes, 0, 0, 0, 0, 0, 0, 0};
    default: return {0, kMostProgramWords, 0, 0, 0, 0, 0, 0, 0};
  }
}

// The cores the compiler builds programs for: one bank of 32 bytes after
// another, ports and the oscillator calibration named in the register map.
bool BaselineCore(unsigned family) { return family == kFamily12Bit || family == kFamilySx; }

bool ConfigLocationFits(const TChipRecord& part, const PartLimits& l) {
  const uint32_t at = part.U32(chip::kConfigLocation);
  if (l.configHigh == 0 || (at >= l.configLow && at <= l.configHigh)) return true;
  const uint64_t programEnd = 2ull * part.ProgramWords();  // PIC24 addresses count two per word
  return part.FamilyCode() == kFamilyPic24 && at < programEnd && at + 8 >= programEnd;
}

// Where the ID words of a 12-bit part follow its program memory, after the
// 64 bytes of flash data memory on the parts that have it there.
uint32_t ExpectedIdLocation(const TChipRecord& part) {
  const uint32_t program = part.ProgramWords();
  return part.U32(chip::kDataEeStart) == program ? program + 0x40 : program;
}

std::string Hex(unsigned value) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "0x%X", value);
  return hex;
}

// The general RAM of a 12-bit core as its banks lay it out: in bank 0 one
// run up to the bank's end; in each further bank none, its upper half or
// all of it; and RAM in a whole number of banks (1, 2, 4, ...) from bank 0.
std::string BankLayoutProblem(const TChipRecord& part, const PartLimits& l) {
  const unsigned half = l.bankBytes / 2;
  unsigned banks = 0;
  for (unsigned bank = 0; bank * l.bankBytes < l.ramEnd; ++bank) {
    const unsigned base = bank * l.bankBytes;
    unsigned free = 0, lowestFree = l.bankBytes;
    for (unsigned k = 0; k < l.bankBytes; ++k)
      if (part.U8(chip::kRamMap + base + k) == 0) ++free, lowestFree = std::min(lowestFree, k);
    if (free == 0) continue;
    const bool whole = bank == 0 ? free == l.bankBytes - lowestFree : free == l.bankBytes || (free == half && lowestFree == half);
    if (!whole) return " marks part of the RAM of bank " + std::to_string(bank) + " (" + Hex(base) + "-" +
                       Hex(base + l.bankBytes - 1) + ") as free, which no bank of its core holds";
    if (bank != banks)
      return " marks RAM of bank " + std::to_string(bank) + " as free but none of bank " + std::to_string(banks);
    ++banks;
  }
  if ((banks & (banks - 1)) != 0)
    return " marks RAM of " + std::to_string(banks) + " banks as free, where its core has 1, 2, 4 or 8 banks";
  return "";
}

// A RAM map byte marked free that the part cannot hold as general RAM.
std::string RamMapProblem(const TChipRecord& part, const PartLimits& l) {
  const std::string name = "part " + part.Name();
  for (unsigned a = 0; a < chip::kRamMapSize; ++a) {
    if (part.U8(chip::kRamMap + a) != 0) continue;
    const unsigned offset = a % l.bankBytes, first = a < l.bankBytes ? l.firstRamBank0 : l.firstRam;
    if (a >= l.ramEnd || offset < first) {
      return name + " marks RAM at " + Hex(a) + " as free, which " +
             (a >= l.ramEnd ? "lies beyond its banks" : "is a register");
    }
  }
  if (BaselineCore(part.FamilyCode()))
    if (std::string problem = BankLayoutProblem(part, l); !problem.empty()) return name + problem;
  const unsigned scratch = part.U8(chip::kScratchRam);
  for (unsigned a = scratch; a < scratch + kScratchBytes; ++a)
    if (a >= l.bankBytes || part.U8(chip::kRamMap + a) != 0)
      return name + " has its C Scratch RAM at " + Hex(scratch) + ", outside the free RAM of bank 0";
  return "";
}

}  // namespace

bool FieldLimits(const TChipRecord& part, std::string_view label, uint32_t& low, uint32_t& high) {
  const PartLimits l = LimitsOfFamily(part.FamilyCode());
  const bool enhanced = part.FamilyCode() == kFamily14Bit && part.U8(chip::kEnhanced16);
  if (label == "Program (words)") {
    low = l.fewestProgramWords, high = l.mostProgramWords;
  } else if (label == "Stack" && l.mostStackLevels) {
    low = l.fewestStackLevels, high = l.mostStackLevels;
  } else if (label == "C Scratch RAM" && l.ramEnd && !enhanced) {
    low = l.firstRamBank0, high = l.bankBytes - kScratchBytes;
  } else if (label == "Last user RAM" && enhanced) {
    low = 0, high = l.mostLastUserRam;
  } else if (label == "Config Location" && l.configHigh) {
    // From the lowest configuration address of any family to the highest:
    // the editor takes the family from a button it reads at Save, where
    // the check then holds the address to the family's own memory.
    low = LimitsOfFamily(kFamily12Bit).configLow, high = LimitsOfFamily(kFamilyPic24).configHigh;
  } else if (label == "ID Location" && part.FamilyCode() == kFamily12Bit) {
    low = l.fewestProgramWords, high = l.mostProgramWords + 0x40;
  } else if (label == "OSCCAL location" && BaselineCore(part.FamilyCode())) {
    low = 0, high = l.bankBytes - 1;
  } else {
    return false;
  }
  return true;
}

std::string PartFieldProblem(const TChipRecord& part) {
  const std::string name = "part " + part.Name();
  const unsigned family = part.FamilyCode();
  if (family > kFamilyMemory) return name + " has the family code " + std::to_string(family) + ", which no family has";
  const PartLimits l = LimitsOfFamily(family);
  const uint32_t program = part.ProgramWords();
  if (program < l.fewestProgramWords || program > l.mostProgramWords)
    return name + " has an impossible memory size of " + std::to_string(program);
  const unsigned stack = part.U8(chip::kStack);
  if (l.mostStackLevels != 0 && (stack < l.fewestStackLevels || stack > l.mostStackLevels))
    return name + " has an impossible stack of " + std::to_string(stack) + " levels";
  if (part.U16(chip::kDataEeSize16) > kMostDataEeUnits)
    return name + " has an impossible data EEPROM size of " + std::to_string(part.U16(chip::kDataEeSize16) * 16ul) +
           " bytes";
  if (BaselineCore(family) && part.U8(chip::kEnhanced16))
    return name + " has Enhanced 16 set, which only parts of the 14-bit family can have";
  if (!ConfigLocationFits(part, l))
    return name + " has its Config Location at " + Hex(part.U32(chip::kConfigLocation)) +
           ", outside the configuration memory of its family (" + Hex(l.configLow) +
           (l.configHigh != l.configLow ? "-" + Hex(l.configHigh) : "") + ")";
  if (family == kFamily12Bit && part.U32(chip::kIdLocation) != ExpectedIdLocation(part))
    return name + " has its ID Location at " + Hex(part.U32(chip::kIdLocation)) + ", where its Program (words) of " +
           std::to_string(program) + " puts it at " + Hex(ExpectedIdLocation(part));
  if (family == kFamily14Bit && part.U8(chip::kEnhanced16)) {
    const unsigned last = part.U16(chip::kLastUserRam);
    return last > l.mostLastUserRam ? name + " has its last user RAM at " + Hex(last) + ", beyond its banks" : "";
  }
  return l.ramEnd ? RamMapProblem(part, l) : "";
}

namespace {

// The register of the map at `address` ("" when the map holds none there).
std::string RegisterAt(const AddressList& map, const ListSizes& sizes, unsigned address) {
  for (const auto& pair : map)
    if (pair.address == address && pair.number >= 1 && pair.number <= sizes.byteNames.size())
      return sizes.byteNames[pair.number - 1];
  return "";
}

bool MapNames(const AddressList& map, const ListSizes& sizes, const std::string& name, unsigned* address = nullptr) {
  for (const auto& pair : map)
    if (pair.number >= 1 && pair.number <= sizes.byteNames.size() && sizes.byteNames[pair.number - 1] == name) {
      if (address) *address = pair.address;
      return true;
    }
  return false;
}

// What the compiler finds through the register map of a 12-bit core: the
// register of each port that has pins (named PORTx anywhere, else GPIO, Rx
// or PORTx at the port's fixed address 5, 6, ...) and the oscillator
// calibration register at "OSCCAL location", 0 when the part has none.
std::string BaselineMapProblem(const TChipRecord& part, const AddressList& map, const ListSizes& sizes) {
  const std::string name = "part " + part.Name();
  const PartLimits l = LimitsOfFamily(part.FamilyCode());
  std::vector<bool> named(l.ramEnd, false);
  for (const auto& pair : map) {
    const std::string where = " at " + Hex(pair.address);
    if (pair.address >= l.ramEnd) return name + " names a register" + where + ", beyond its banks";
    if (named[pair.address]) return name + " names two registers" + where;
    if (part.U8(chip::kRamMap + pair.address) == 0)
      return name + " names a register" + where + ", which its RAM map marks as free RAM";
    named[pair.address] = true;
  }
  for (char letter = 'A'; letter <= 'K'; ++letter) {
    const std::string port = std::string("PORT") + letter, fixed = RegisterAt(map, sizes, 5 + (letter - 'A'));
    if (part.PortMask(letter) == 0 || MapNames(map, sizes, port)) continue;
    if (fixed != port && fixed != std::string("R") + letter && !(letter == 'B' && fixed == "GPIO"))
      return name + " has pins on port " + letter + " but its register map holds no register for the port";
  }
  unsigned osccal = 0;
  const bool hasOsccal = MapNames(map, sizes, "OSCCAL", &osccal);
  const unsigned location = part.U8(chip::kOsccalLocation);
  if (hasOsccal && location != osccal)
    return name + " has its OSCCAL location at " + Hex(location) + ", but its register map puts OSCCAL at " + Hex(osccal);
  if (!hasOsccal && location != 0)
    return name + " has its OSCCAL location at " + Hex(location) + ", but its register map names no OSCCAL register";
  return "";
}

std::string CheckPart(const TChipRecord& part, const ListSizes& sizes) {
  const std::string name = "part " + part.Name();
  if (std::string problem = PartFieldProblem(part); !problem.empty()) return problem;
  const unsigned family = part.FamilyCode();
  for (unsigned i = 1; i <= chip::kFuseEntries; ++i) {
    const unsigned index = part.Fuse(i).nameIndex;
    if (index > sizes.poolNames)
      return name + " names fuse " + std::to_string(index) + " in entry " + std::to_string(i) + ", but the name pool holds " +
             std::to_string(sizes.poolNames) + " names";
  }
  if (family == kFamilyMemory) return "";
  const size_t definitions = family == kFamilyPic24 ? sizes.words : sizes.bytes;
  AddressList map;
  UnpackAddressTable(part, map);
  for (const auto& pair : map)
    if (pair.number > definitions)
      return name + " refers to register definition " + std::to_string(pair.number) + ", but the file holds " +
             std::to_string(definitions);
  return BaselineCore(family) ? BaselineMapProblem(part, map, sizes) : "";
}

}  // namespace

std::string DeviceDatabaseProblem(const std::string& path) {
  const std::string file = "The device database \"" + path + "\"";
  if (!plat::FileExists(path)) return file + " was not found.";
  FilePtr f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return file + " cannot be read: " + std::strerror(errno) + ".";
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return file + " cannot be read.";
  const long size = std::ftell(f.get());
  if (size <= 0) return file + " is empty.";
  if (size % long(kDeviceRecordSize) != 0)
    return file + " is cut short: " + std::to_string(size) + " bytes are not a whole number of " +
           std::to_string(kDeviceRecordSize) + "-byte records.";
  bool anyPart = false;
  EachRecord(f.get(), [&](RecordPos, const TDeviceFileRecord& r) {
    anyPart = IsPart(r);
    return anyPart ? "found" : "";
  });
  if (!anyPart) return file + " holds no part: it is not a device database.";
  ListSizes sizes;
  std::string problem = ReadListSizes(f.get(), sizes);
  if (problem.empty())
    problem = EachRecord(f.get(), [&](RecordPos, const TDeviceFileRecord& r) {
      return IsPart(r) ? CheckPart(TChipRecord(r), sizes) : std::string();
    });
  return problem.empty() ? "" : file + " is damaged: " + problem + ".";
}

}  // namespace kx
