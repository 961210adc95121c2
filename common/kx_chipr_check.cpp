// The check of a device database file before a program relies on it: the
// file must be whole records, hold parts, and every number a part record
// holds must lie within its range and point inside the lists it names. A
// file cut on a record boundary loses the register lists written after the
// parts; random bytes under intact record headers give impossible fields.
#include <cerrno>
#include <cstring>
#include <memory>

#include "kx_chipr.h"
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

std::string CheckPart(const TChipRecord& part, const ListSizes& sizes) {
  const std::string name = "part " + part.Name();
  const unsigned family = part.FamilyCode();
  if (family > kFamilyMemory) return name + " has the family code " + std::to_string(family) + ", which no family has";
  const uint32_t program = part.ProgramWords();
  if (program > (family == kFamilyMemory ? kMostMemoryBytes : kMostProgramWords))
    return name + " has an impossible memory size of " + std::to_string(program);
  if (part.U16(chip::kDataEeSize16) > kMostDataEeUnits)
    return name + " has an impossible data EEPROM size of " + std::to_string(part.U16(chip::kDataEeSize16) * 16ul) +
           " bytes";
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
