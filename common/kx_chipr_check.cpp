// The check of a device database file before a program relies on it: the
// file must be whole records, hold parts, and every number a part record
// holds must lie within its range and point inside the lists it names. A
// file cut on a record boundary loses the register lists written after the
// parts; random bytes under intact record headers give impossible fields.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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
      case 'b': return CheckDefinitionRecord(p, r, 117, sizes.bytes);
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
};

PartLimits LimitsOfFamily(unsigned family) {
  switch (family) {
    case kFamily12Bit: return {1, 2048, 1, 4, 0x100, 32, 7, 0, 0};
    case kFamilySx: return {1, 4096, 1, 8, 0x200, 32, 7, 0, 0};
    case kFamily14Bit: return {1, 8192, 1, 16, 0x200, 128, 12, 12, 0xFFF};
    case kFamilyPic18: return {0, 0x100000, 1, 31, 0, 0, 0, 0, 0};
    case kFamilyMemory: return {0, kMostMemoryBytes, 0, 0, 0, 0, 0, 0, 0};
    default: return {0, kMostProgramWords, 0, 0, 0, 0, 0, 0, 0};
  }
}

std::string Hex(unsigned value) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "0x%X", value);
  return hex;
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
  if (family == kFamily14Bit && part.U8(chip::kEnhanced16)) {
    const unsigned last = part.U16(chip::kLastUserRam);
    return last > l.mostLastUserRam ? name + " has its last user RAM at " + Hex(last) + ", beyond its banks" : "";
  }
  return l.ramEnd ? RamMapProblem(part, l) : "";
}

namespace {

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
  return "";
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
