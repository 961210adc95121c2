// Access to the device database file: look-ups, enumeration, the writers
// of part and debugger records and the name pool.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "kx_chipr.h"
#include "kx_chipr_io.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace kx {

namespace {

// Reads and writes the device database, a file of fixed-size records told apart by a kind letter.
// A DeviceFile is opened for one operation, reaches records by number and throws DeviceFileError
// on failure. The path, the test-part switch and the name pool are shared through one ModuleState,
// so SetDeviceFile has to come before the look-ups, and the pool has to be loaded before a name is
// asked for by number. Several look-ups reload the pool themselves. SaveDeviceChanges points the
// shared path at a copy while the writers run and then puts it back.
struct ModuleState {
  std::string path;
  // Set when a directories.ini lies beside the database; ForEachDevice then also passes on parts
  // whose names begin with T.
  bool testParts = false;
  // The 'F' payloads joined, with a NUL after each name. A name's number is its place in this text
  // counted from 1, so stored names must keep their order.
  std::string pool;
};

ModuleState& S() {
  static ModuleState s;
  return s;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// ---- DeviceFile ----

DeviceFile::DeviceFile(const std::string& path, Mode mode) : path_(path) {
  f_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "r+b");
  // Only a file that does not exist is created; after another error "w+b" could empty an existing
  // database.
  if (!f_ && mode == Mode::Update && errno == ENOENT) f_ = std::fopen(path.c_str(), "w+b");
  if (!f_) Fail("cannot be opened: " + std::string(std::strerror(errno)));
  if (std::fseek(f_, 0, SEEK_END) != 0) Fail("cannot be read");
  long size = std::ftell(f_);
  if (size < 0) Fail("cannot be read");
  size_ = size_t(size);
}

DeviceFile::~DeviceFile() {
  if (f_) std::fclose(f_);
}

std::unique_ptr<DeviceFile> DeviceFile::OpenIfExists(const std::string& path) {
  if (path.empty() || !plat::FileExists(path)) return nullptr;
  // The trial open turns an unreadable file into nullptr, where the constructor would throw.
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) return nullptr;
  std::fclose(probe);
  return std::make_unique<DeviceFile>(path, Mode::Read);
}

void DeviceFile::Fail(const std::string& what) const {
  throw DeviceFileError("device database \"" + path_ + "\" " + what);
}

// Rounds up: two whole records and one stray byte count as 3, so Read reaches the incomplete
// record and reports it.
RecordPos DeviceFile::Count() const { return RecordPos((size_ + kDeviceRecordSize - 1) / kDeviceRecordSize); }

void DeviceFile::Read(RecordPos pos, TDeviceFileRecord& record) {
  if (pos >= Count()) Fail("has no record " + std::to_string(pos));
  if (std::fseek(f_, long(pos) * long(kDeviceRecordSize), SEEK_SET) != 0) Fail("cannot be read");
  size_t got = std::fread(record.bytes.data(), 1, kDeviceRecordSize, f_);
  if (got != kDeviceRecordSize)
    Fail("is cut short: record " + std::to_string(pos) + " has " + std::to_string(got) + " of " +
         std::to_string(kDeviceRecordSize) + " bytes");
}

void DeviceFile::Write(RecordPos pos, const TDeviceFileRecord& record) {
  // Flushing belongs to the test, so that a failed write shows here, while the record number is
  // known.
  if (std::fseek(f_, long(pos) * long(kDeviceRecordSize), SEEK_SET) != 0 ||
      std::fwrite(record.bytes.data(), 1, kDeviceRecordSize, f_) != kDeviceRecordSize || std::fflush(f_) != 0)
    Fail("cannot be written at record " + std::to_string(pos));
  // An append at Count() raises the count by one, which callers that append several records in
  // turn depend on.
  size_ = std::max(size_, size_t(pos + 1) * kDeviceRecordSize);
}

// A payload of "AB", NUL, "C", NUL, NUL stops the scan at byte 4 and adds 5 bytes. Without a pair
// of NULs all 4000 bytes are taken, as a name may run on in the next chunk. A payload that begins
// with two NULs adds nothing.
void AppendPoolChunk(const TDeviceFileRecord& r, std::string& pool) {
  constexpr size_t kChunk = 4000;
  const char* payload = reinterpret_cast<const char*>(&r.bytes[kPayloadOffset]);
  size_t len = 0;
  while (len < kChunk && !(payload[len] == 0 && (len + 1 == kChunk || payload[len + 1] == 0))) ++len;
  if (len < kChunk && len > 0) ++len;  // the separator after the chunk's last name
  pool.append(payload, len);
}

std::string DeviceFile::LoadPool() {
  std::string pool;
  TDeviceFileRecord r;
  for (RecordPos p = 0; p < Count(); ++p) {
    Read(p, r);
    if (r.Kind() == 'F') AppendPoolChunk(r, pool);
  }
  return pool;
}

// Joins the pool of a file the caller holds open. It stops at the first short read without an
// error and leaves the position at the start of the file.
std::string LoadNamePoolText(std::FILE* f) {
  std::string pool;
  TDeviceFileRecord r;
  std::rewind(f);
  while (std::fread(r.bytes.data(), 1, kDeviceRecordSize, f) == kDeviceRecordSize)
    if (r.Kind() == 'F') AppendPoolChunk(r, pool);
  std::rewind(f);
  return pool;
}

// ---- module state ----

void SetDeviceFile(const std::string& path) {
  S().path = plat::ToInternalPath(path);
  S().testParts = plat::FileExists(plat::FolderOf(S().path) + "directories.ini");
  // Numbers of the new database must not be answered with names of the old one; the pool stays
  // empty until it is loaded.
  S().pool.clear();
}

std::string DEVICE_DATABASE_PATH() { return S().path; }
bool TestPartsShown() { return S().testParts; }

RecordPos DeviceRecordCount() {
  auto f = DeviceFile::OpenIfExists(S().path);
  return f ? f->Count() : 0;
}

// Throws when the file is missing, unlike the look-ups that go through OpenIfExists.
void LoadNamePool() {
  DeviceFile f(S().path, DeviceFile::Mode::Read);
  S().pool = f.LoadPool();
}

// The reference is to the shared text, so its contents change when a later call reloads the pool.
const std::string& NamePool() { return S().pool; }

// ---- look-ups ----

namespace {

// "@#nnnnn" / "##nnnnn": the record number, or -1 when the name is not of
// that form (digits missing or not decimal).
long PositionName(std::string_view name) {
  if (!(StartsWith(name, "@#") || StartsWith(name, "##"))) return -1;
  // At most five digits are taken, so the value stays within 99999: "@#00012" and "@#12" both give
  // 12.
  std::string_view digits = name.substr(2, 5);
  if (digits.empty()) return -1;
  long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// A position name reads one record directly; another name is compared with the records in file
// order and the first match wins. `pos` may be null and is set only on success, but `record` is
// overwritten even when the result is false.
bool FindDeviceRecord(std::string_view name, TDeviceFileRecord& record, RecordPos* pos) {
  auto f = DeviceFile::OpenIfExists(S().path);
  if (!f) return false;
  S().pool = f->LoadPool();
  const bool positional = StartsWith(name, "@#") || StartsWith(name, "##");
  if (positional) {
    long n = PositionName(name);
    if (n < 0 || RecordPos(n) >= f->Count()) {
      // The mark lets a caller that counts positions upwards tell the end of the file from a
      // record of an unwanted kind.
      record.SetName("@EOF");
      return false;
    }
    f->Read(RecordPos(n), record);
    const char kind = record.Kind();
    // "##" accepts a record of any kind, "@#" only the kinds 'C' and 'I'.
    const bool ok = StartsWith(name, "##") || kind == 'C' || kind == 'I';
    if (ok && pos) *pos = RecordPos(n);
    return ok;
  }
  for (RecordPos p = 0; p < f->Count(); ++p) {
    f->Read(p, record);
    if (record.Name() == name) {
      if (pos) *pos = p;
      return true;
    }
  }
  return false;
}

bool FindIcdRecord(uint8_t id, TDeviceFileRecord& record, RecordPos* pos) {
  auto f = DeviceFile::OpenIfExists(S().path);
  if (!f) return false;
  for (RecordPos p = 0; p < f->Count(); ++p) {
    f->Read(p, record);
    if (record.Kind() == 'I' && record.U8(TIcdRecord::kId) == id) {
      if (pos) *pos = p;
      return true;
    }
  }
  return false;
}

// Without a readable file there is nothing to visit and the result is true; false means that the
// callback asked to stop. The record is reused for the next part, so the callback must copy what
// it wants to keep.
bool ForEachDevice(const DeviceCallback& callback, DeviceSet set) {
  auto f = DeviceFile::OpenIfExists(S().path);
  if (!f) return true;
  S().pool = f->LoadPool();
  bool result = true;
  TChipRecord r;
  for (RecordPos p = 0; p < f->Count(); ++p) {
    f->Read(p, r);
    // The family code is held to 7 before FamilyBit sees it, so a record with a code out of range
    // is passed over.
    if (r.Kind() != 'C' || r.FamilyCode() > 7 || !(set & FamilyBit(r.FamilyCode()))) continue;
    const std::string name = r.Name();
    if (StartsWith(name, "@")) continue;
    if (!S().testParts && !name.empty() && plat::ToUpperAscii(name[0]) == 'T') continue;
    result = callback(r);
    if (!result) break;
  }
  return result;
}

bool ForEachIcdRecord(const std::function<bool(const TIcdRecord&)>& callback) {
  auto f = DeviceFile::OpenIfExists(S().path);
  if (!f) return true;
  bool result = true;
  TIcdRecord r;
  for (RecordPos p = 0; p < f->Count(); ++p) {
    f->Read(p, r);
    if (r.Kind() != 'I') continue;
    result = callback(r);
    if (!result) break;
  }
  return result;
}

// ---- writers of part and debugger records ----

RecordPos AddDeviceRecord(const TDeviceFileRecord& record) {
  DeviceFile f(S().path, DeviceFile::Mode::Update);
  TDeviceFileRecord r;
  RecordPos pos = f.Count();
  for (RecordPos p = 0; p < f.Count(); ++p) {
    f.Read(p, r);
    if (r.Name() == "@UNUSED") {
      pos = p;
      break;
    }
  }
  f.Write(pos, record);
  return pos;
}

// `storedName` and `storedKind` are what the caller found at `pos` earlier. They are compared with
// the file again because a position alone does not show that the record is still the same one;
// `record` may carry a new name.
void RewriteDeviceRecord(RecordPos pos, std::string_view storedName, char storedKind,
                         const TDeviceFileRecord& record) {
  DeviceFile f(S().path, DeviceFile::Mode::Update);
  if (pos >= f.Count()) f.Fail("has no record " + std::to_string(pos) + " to rewrite");
  TDeviceFileRecord stored;
  f.Read(pos, stored);
  if (stored.Name() != storedName || stored.Kind() != storedKind)
    f.Fail("record " + std::to_string(pos) + " is \"" + stored.Name() + "\", not \"" + std::string(storedName) +
           "\": the file changed since it was read, nothing was written");
  f.Write(pos, record);
}

std::string SaveDeviceChanges(const std::function<void()>& writes) {
  const std::string path = S().path;
  const std::string pool = S().pool;
  // A file the check refuses after the writes is not saved, unless it
  // refused the file for the same reason before them.
  const std::string problemBefore = DeviceDatabaseProblem(path);
  std::string error;
  const bool saved = plat::EditFileAtomically(
      path,
      [&](const std::string& copy, std::string& editError) {
        // The writers open S().path, so this sends their changes to the copy.
        S().path = copy;
        try {
          writes();
          // With the copy's path replaced by the real one, the text can be compared with
          // problemBefore and shown to the user.
          const std::string problem = plat::ReplaceAll(DeviceDatabaseProblem(copy), copy, path);
          if (!problem.empty() && problem != problemBefore) editError = problem;
        } catch (const std::exception& e) {
          editError = plat::ReplaceAll(e.what(), copy, path);
        } catch (...) {
          editError = "unexpected failure";
        }
        // The catches above let a failed write reach this line too, so the shared path does not
        // stay on the copy.
        S().path = path;
        return editError.empty();
      },
      error);
  if (saved) return {};
  // The writes may have put names into the shared pool that were not saved, so the earlier text
  // returns.
  S().pool = pool;
  return error;
}

// ---- name pool ----

std::string GetPoolName(uint16_t n) { return PoolNameAt(S().pool, n); }

// In the pool "A", NUL, "B", NUL, number 2 starts at offset 2 and gives "B"; number 3 would start
// at 4, the pool's size, and gives an empty name. A last name without its NUL runs to the end of
// the pool.
std::string PoolNameAt(std::string_view pool, uint16_t n) {
  if (n == 0) return {};
  size_t start = 0;
  for (uint16_t k = 1; k < n; ++k) {
    size_t nul = pool.find('\0', start);
    if (nul == std::string_view::npos) return {};
    start = nul + 1;
  }
  if (start >= pool.size()) return {};
  size_t end = pool.find('\0', start);
  return std::string(pool.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// The highest number AddPoolName gives to a new name.
constexpr uint16_t kMaxPoolNumber = 1023;

// Needs a loaded pool. Compares in upper case, the form AddPoolName stores; 0 means not found, as
// PoolNameAt has no name for 0.
uint16_t FindPoolName(std::string_view name) {
  const std::string upper = plat::UpperCase(name);
  const std::string_view pool = S().pool;
  size_t start = 0;
  for (uint16_t n = 1; n <= kMaxPoolNumber + 1 && start < pool.size(); ++n) {
    // For a last name without a NUL, find gives npos, the largest value, and the minimum is then
    // the pool's size.
    const size_t end = std::min(pool.find('\0', start), pool.size());
    if (end == start) break;  // an empty name ends the pool, as GetPoolName reads it
    if (pool.substr(start, end - start) == upper) return n;
    start = end + 1;
  }
  return 0;
}

// A name already in the pool gets its existing number and nothing is written; a new one goes to
// the end, so earlier numbers stay valid.
uint16_t AddPoolName(std::string_view name) {
  const std::string upper = plat::UpperCase(name);
  // A NUL inside the name would make it read back as two names and shift the numbers after it.
  if (upper.empty() || upper.find('\0') != std::string::npos)
    throw DeviceFileError("invalid name for the device database name pool");
  DeviceFile f(S().path, DeviceFile::Mode::Update);
  // The pool is taken from the file itself, so that a caller that has not
  // loaded it cannot overwrite the names stored there.
  S().pool = f.LoadPool();
  if (const uint16_t existing = FindPoolName(upper)) return existing;
  std::string pool = S().pool;
  // The last separator can be lost in reading: in a pool of 4001 bytes it stands alone in the
  // second chunk, which AppendPoolChunk takes as empty.
  if (!pool.empty() && pool.back() != '\0') pool += '\0';
  // The number is where the name actually lands: one past the names before it.
  const size_t before = size_t(std::count(pool.begin(), pool.end(), '\0'));
  if (before + 1 > kMaxPoolNumber)
    throw DeviceFileError("device database name pool is full (" + std::to_string(kMaxPoolNumber) + " names)");
  pool += upper;
  pool += '\0';

  // Must match the chunk size in AppendPoolChunk, or names that cross a chunk's end would not join
  // up again.
  constexpr size_t kChunk = 4000;
  size_t next = 0;
  TDeviceFileRecord chunk, r;
  bool wroteAny = false;
  auto makeChunk = [&](size_t from) {
    // Starting from a new record keeps text of the previous chunk from following a short last one.
    chunk = TDeviceFileRecord{};
    chunk.SetName("@4");
    chunk.SetKind('F');
    const size_t len = std::min(kChunk, pool.size() - from);
    std::memcpy(&chunk.bytes[kPayloadOffset], pool.data() + from, len);
    return len;
  };
  const RecordPos count = f.Count();
  for (RecordPos p = 0; p < count; ++p) {
    f.Read(p, r);
    if (r.Kind() != 'F') continue;
    // Earlier 'F' records are refilled in file order and further ones appended behind them, so
    // LoadPool joins the chunks in sequence. A pool of 9000 bytes takes chunks of 4000, 4000 and
    // 1000.
    if (next < pool.size()) {
      next += makeChunk(next);
      f.Write(p, chunk);
      wroteAny = true;
    } else {
      // Chunks no longer needed become free records.
      TDeviceFileRecord freed = wroteAny ? chunk : r;
      freed.SetKind(' ');
      f.Write(p, freed);
    }
  }
  while (next < pool.size()) {
    next += makeChunk(next);
    f.Write(f.Count(), chunk);
  }
  S().pool = pool;
  return uint16_t(before + 1);
}

// ---- lists by processor id ----

std::string DeviceNameFromId(uint16_t mplabId) {
  DeviceFile f(S().path, DeviceFile::Mode::Read);
  S().pool = f.LoadPool();
  TDeviceFileRecord r;
  for (RecordPos p = 0; p < f.Count(); ++p) {
    f.Read(p, r);
    if (r.Kind() == 'C' && r.U16(chip::kMplabId) == mplabId) return r.Name();
  }
  return {};
}

// Returns the index in `list` of the part with `mplabId`, the last one if several have it. The
// result is 0 when none matches, the same as for a match at the top of the list.
int FillDeviceList(std::vector<std::string>& list, DeviceSet set, uint16_t mplabId) {
  list.clear();
  DeviceFile f(S().path, DeviceFile::Mode::Read);
  S().pool = f.LoadPool();
  int position = 0;
  TChipRecord r;
  for (RecordPos p = 0; p < f.Count(); ++p) {
    f.Read(p, r);
    if (r.Kind() != 'C' || r.FamilyCode() > 7 || !(set & FamilyBit(r.FamilyCode()))) continue;
    const std::string name = r.Name();
    // Drops names that begin with '@' or a character before it, digits included; the cast keeps
    // bytes above 127 from comparing as negative.
    if (name.empty() || uint8_t(name[0]) <= '@') continue;
    if (r.U16(chip::kMplabId) == mplabId) position = int(list.size());
    list.push_back(name);
  }
  return position;
}

}  // namespace kx
