/*
 * Extracts members of tar archives into temporary files and remembers each as one string,
 * "archive|member|temporary file". GetFile hands plain paths back and sends references to
 * ExtractMember, which answers from the register first and otherwise scans the archive. The
 * remaining calls search the register by temporary path or by archive and member. A path handed
 * out stays usable until ReleaseEntry, DeleteTempFiles or the destructor unlinks it.
 */
#include "fwarchiveaccess.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/paths.h"
#include "platform/text.h"

namespace fw {

namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Opens `path` as a tar archive (whatever its content looks like).
ArchivePtr OpenTar(const std::string& path) {
  // The smart pointer frees the reader on the throw below as well; the error text is copied into
  // the exception before that happens.
  ArchivePtr a(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 10240) != ARCHIVE_OK)
    throw ArchiveError(path + " is not a firmware archive: " + archive_error_string(a.get()));
  return a;
}

// Calls `visit` for each member header until it returns true; false at the end.
template <typename Visit>
bool EachMember(archive* a, const std::string& path, Visit visit) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return false;
    // libarchive's failure codes are negative and lower when graver, so a mere warning still lets
    // the member through.
    if (r < ARCHIVE_WARN) throw ArchiveError(path + " is not a firmware archive: " + archive_error_string(a));
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    // Stopping here leaves the reader at this member's data, which ExtractMember then copies
    // without searching again.
    if (visit(std::string(archive_entry_pathname(entry)))) return true;
  }
}

std::string NewTempFile() {
  std::error_code ec;
  const std::string folder = std::filesystem::temp_directory_path(ec).string();
  std::string pattern = plat::JoinPath(folder, "icdXXXXXX");
  // mkstemp writes the final name over the X's in `pattern` and creates the file, so the name
  // stays reserved after the descriptor is closed.
  const int fd = ec ? -1 : ::mkstemp(pattern.data());
  if (fd < 0) throw ArchiveError("Internal error on getting temp file name");
  ::close(fd);
  return pattern;
}

bool SameMember(const std::string& entry, const std::string& archive, const std::string& member) {
  return plat::EqualsIgnoreCase(FirstPart(entry), archive) && plat::EqualsIgnoreCase(MemberPart(entry), member);
}

}  // namespace

std::string FirstPart(const std::string& entry) { return entry.substr(0, entry.find('|')); }

std::string LastPart(const std::string& entry) {
  const size_t bar = entry.rfind('|');
  return bar == std::string::npos ? entry : entry.substr(bar + 1);
}

// Serves both forms: "a.fw|m.hex" and "a.fw|m.hex|/tmp/icd1" each give "m.hex". LastPart gives the
// member for the first form but the temporary file for the second.
std::string MemberPart(const std::string& entry) {
  const size_t first = entry.find('|'), last = entry.rfind('|');
  if (first == std::string::npos) return entry;
  if (first == last) return entry.substr(first + 1);
  return entry.substr(first + 1, last - first - 1);
}

void TFWArchiveAccess::ListMembers(const std::string& archive, std::vector<std::string>& list, bool hexOnly) {
  if (!plat::FileExists(archive)) return;
  ArchivePtr a = OpenTar(archive);
  EachMember(a.get(), archive, [&](const std::string& name) {
    if (!hexOnly || plat::UpperCase(name).ends_with(".HEX")) list.push_back(name);
    return false;
  });
}

std::string TFWArchiveAccess::GetFile(const std::string& reference) {
  if (!IsArchiveReference(reference)) return reference;
  return ExtractMember(FirstPart(reference), LastPart(reference));
}

std::string TFWArchiveAccess::ExtractMember(const std::string& archive, const std::string& member) {
  // A member extracted before is answered from the register, without opening the archive again.
  for (const std::string& entry : register_)
    if (SameMember(entry, archive, member)) return LastPart(entry);
  if (!plat::FileExists(archive)) throw ArchiveError("The firmware archive " + archive + " was not found.");
  ArchivePtr a = OpenTar(archive);
  if (!EachMember(a.get(), archive, [&](const std::string& name) { return name == member; }))
    throw ArchiveError(member + " is not in the firmware archive " + archive + ".");
  const std::string temp = NewTempFile();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC);
  const bool written = fd >= 0 && archive_read_data_into_fd(a.get(), fd) == ARCHIVE_OK;
  // The text belongs to the reader `a` and may be null, as when the temporary file could not be
  // opened.
  const char* why = archive_error_string(a.get());
  if (fd >= 0) ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    throw ArchiveError(member + " could not be read from the firmware archive " + archive + ": " + (why ? why : "no room for it"));
  }
  // Registered only after a complete copy; a failed one has been unlinked above and leaves no
  // entry behind.
  register_.push_back(archive + "|" + member + "|" + temp);
  return temp;
}

std::string TFWArchiveAccess::ArchiveOfFile(const std::string& path) const {
  const std::string entry = EntryOfFile(path);
  // EntryOfFile returns the path itself when it finds nothing, and that equality is the test for
  // it.
  return entry == path ? path : FirstPart(entry);
}

std::string TFWArchiveAccess::EntryOfFile(const std::string& path) const {
  for (const std::string& entry : register_)
    if (LastPart(entry) == path) return entry;
  return path;
}

void TFWArchiveAccess::ReleaseEntry(const std::string& entry) {
  if (!IsArchiveReference(entry)) return;
  for (auto it = register_.begin(); it != register_.end(); ++it) {
    if (!SameMember(*it, FirstPart(entry), MemberPart(entry))) continue;
    ::unlink(LastPart(*it).c_str());
    // The file name is stored in the entry, so the unlink must come first. Erasing invalidates the
    // iterator, hence the immediate return.
    register_.erase(it);
    return;
  }
}

void TFWArchiveAccess::DeleteTempFiles() {
  for (const std::string& entry : register_) ::unlink(LastPart(entry).c_str());
  register_.clear();
}

TFWArchiveAccess& ArchiveAccess() {
  static TFWArchiveAccess access;
  return access;
}

}  // namespace fw
