/*
 * Builds the device database in each of a set of broken or restricted states for tests, next to a
 * table of the words expected from a program that reads it. PlaceDatabase loads the installed file
 * into a string, alters that copy and writes it to the given path, so the installed file is only
 * read. The random states use fixed seeds and give the same bytes on every run. A new state needs
 * both a row in the table and a case in the switch. GiveFittingFields stands apart and edits one
 * record in memory.
 */
#include "bad_database.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "kx_chipr.h"

namespace fs = std::filesystem;

namespace testsupport {

// The numbers in these messages come from the edits in PlaceDatabase, such as fuse 1000 in entry 1
// or the size 1073741824, so change both together.
const std::vector<DatabaseCase>& DatabaseCases() {
  static const std::vector<DatabaseCase> cases = {
      {DatabaseState::Missing, "missing", "was not found."},
      {DatabaseState::CutShort, "cut short", "is cut short: 100000 bytes"},
      {DatabaseState::CutOnRecordBoundary, "cut on a record boundary",
       "is damaged: part DSPIC30F2010 refers to register definition"},
      {DatabaseState::RandomBytes, "random bytes", "holds no part: it is not a device database."},
      {DatabaseState::RandomContents, "random contents under intact headers", "is damaged: "},
      {DatabaseState::PoolIndexPastPool, "fuse name past the name pool",
       "is damaged: part PIC12F509 names fuse 1000 in entry 1, but the name pool holds"},
      {DatabaseState::ImpossibleSize, "impossible memory size",
       "is damaged: part PIC12F509 has an impossible memory size of 1073741824."},
      {DatabaseState::ScratchOffRam, "scratch RAM off the part's RAM",
       "is damaged: part PIC12F509 has its C Scratch RAM at 0xFF, outside the free RAM of bank 0."},
      {DatabaseState::ReadOnly, "read-only", ""},
  };
  return cases;
}

namespace {

std::string InstalledDatabase() {
  std::ifstream in(SUITE_ROOT_DIR "/devices4.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The installed database with one part record changed by `change`.
std::string WithPart(const char* name, void (*change)(kx::TChipRecord&)) {
  std::string bytes = InstalledDatabase();
  // Only whole records are visited; a shorter tail stays as it is. The loop runs on after a match,
  // and without a match the bytes come back unchanged.
  for (size_t at = 0; at + kx::kDeviceRecordSize <= bytes.size(); at += kx::kDeviceRecordSize) {
    kx::TChipRecord part;
    std::copy_n(bytes.begin() + long(at), kx::kDeviceRecordSize, part.bytes.begin());
    if (part.Kind() != 'C' || part.Name() != name) continue;
    change(part);
    std::copy(part.bytes.begin(), part.bytes.end(), bytes.begin() + long(at));
  }
  return bytes;
}

// Every record keeps its name and kind; the rest is random.
std::string WithRandomContents() {
  std::string bytes = InstalledDatabase();
  std::mt19937 rng(5);
  // The offset within the record decides: bytes before kPayloadOffset stay, and only later ones
  // draw a number.
  for (size_t at = 0; at < bytes.size(); ++at)
    if (at % kx::kDeviceRecordSize >= kx::kPayloadOffset) bytes[at] = char(rng());
  return bytes;
}

std::string RandomBytes() {
  std::mt19937 rng(4);
  std::string bytes(24 * 4096, '\0');
  for (char& c : bytes) c = char(rng());
  return bytes;
}

}  // namespace

void PlaceDatabase(DatabaseState state, const std::string& path) {
  // A copy left by an earlier ReadOnly call gets its owner permissions back before it is removed.
  if (fs::exists(path)) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  fs::remove(path);
  std::string bytes;
  switch (state) {
    // Returns before the stream below, which would create an empty file.
    case DatabaseState::Missing: return;
    case DatabaseState::CutShort: bytes = InstalledDatabase().substr(0, 100000); break;
    // Whole records only, so the size gives nothing away and the damage shows in references to
    // records past the cut.
    case DatabaseState::CutOnRecordBoundary: bytes = InstalledDatabase().substr(0, 38 * kx::kDeviceRecordSize); break;
    case DatabaseState::RandomBytes: bytes = RandomBytes(); break;
    case DatabaseState::RandomContents: bytes = WithRandomContents(); break;
    case DatabaseState::PoolIndexPastPool:
      bytes = WithPart("PIC12F509", [](kx::TChipRecord& part) {
        kx::TFuseEntry entry = part.Fuse(1);
        entry.nameIndex = 1000;
        part.SetFuse(1, entry);
      });
      break;
    case DatabaseState::ImpossibleSize:
      bytes = WithPart("PIC12F509", [](kx::TChipRecord& part) { part.SetU32(kx::chip::kProgramWords, 1u << 30); });
      break;
    case DatabaseState::ScratchOffRam:
      bytes = WithPart("PIC12F509", [](kx::TChipRecord& part) { part.SetU8(kx::chip::kScratchRam, 255); });
      break;
    case DatabaseState::ReadOnly: bytes = InstalledDatabase(); break;
  }
  // The temporary stream closes at the end of this statement, so the data is written before the
  // permissions are narrowed.
  std::ofstream(path, std::ios::binary) << bytes;
  if (state == DatabaseState::ReadOnly)
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void GiveFittingFields(kx::TChipRecord& part) {
  part.SetU32(kx::chip::kProgramWords, 512);
  part.SetU8(kx::chip::kStack, 2);
  for (unsigned a = 0; a < kx::chip::kRamMapSize; ++a) part.SetU8(kx::chip::kRamMap + a, a >= 0x10 && a < 0x20 ? 0 : 0xFF);
  // The first of the sixteen map entries, 0x10 to 0x1F, that the loop above set to 0.
  part.SetU8(kx::chip::kScratchRam, 0x10);
  switch (part.FamilyCode()) {
    // Program words take 0 to 511, so the ID words start at 512; the fall through then adds the
    // configuration address 0xFFF.
    case kx::kFamily12Bit: part.SetU32(kx::chip::kIdLocation, 512); [[fallthrough]];
    case kx::kFamilySx: part.SetU32(kx::chip::kConfigLocation, 0xFFF); break;
    case kx::kFamily14Bit: part.SetU32(kx::chip::kConfigLocation, 0x2007); break;
    case kx::kFamilyPic18: part.SetU32(kx::chip::kConfigLocation, 0x300000); break;
    case kx::kFamilyPic24: part.SetU32(kx::chip::kConfigLocation, 0xF80000); break;
    default: break;
  }
}

}  // namespace testsupport
