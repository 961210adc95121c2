#pragma once
// Firmware archives (".fw", always read as tar) and the register of the
// members extracted from them. A member is extracted once into a fresh
// temporary file ("icd" + a unique suffix, made with mkstemp in the
// temporary folder; a member's name never becomes a path) and stays there
// until it is released or every temporary file is deleted.
//
// A firmware reference is a plain path or "archive|member".
#include <stdexcept>
#include <string>
#include <vector>

namespace fw {

// An archive that cannot be read, a member it lacks, no temporary file.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFWArchiveAccess {
 public:
  TFWArchiveAccess() = default;
  TFWArchiveAccess(const TFWArchiveAccess&) = delete;
  TFWArchiveAccess& operator=(const TFWArchiveAccess&) = delete;
  ~TFWArchiveAccess() { DeleteTempFiles(); }

  // Appends the archive's member names in archive order (only ".hex"
  // members with `hexOnly`); a missing archive has none.
  void ListMembers(const std::string& archive, std::vector<std::string>& list, bool hexOnly);
  // A plain path as it is; a member's temporary file.
  std::string GetFile(const std::string& reference);
  std::string ExtractMember(const std::string& archive, const std::string& member);
  // The archive a temporary file came from (the path itself for others).
  std::string ArchiveOfFile(const std::string& path) const;
  // The register entry "archive|member|temporary file" of a temporary file
  // (the path itself for others).
  std::string EntryOfFile(const std::string& path) const;
  // Deletes an entry's temporary file and forgets it; a plain path (a
  // user's own file) is left alone.
  void ReleaseEntry(const std::string& entry);
  void DeleteTempFiles();
  const std::vector<std::string>& Entries() const { return register_; }

 private:
  std::vector<std::string> register_;
};

TFWArchiveAccess& ArchiveAccess();

// The parts of a reference or register entry: the text before the first
// "|", between the first and the last, after the last.
std::string FirstPart(const std::string& entry);
std::string MemberPart(const std::string& entry);
std::string LastPart(const std::string& entry);
inline bool IsArchiveReference(const std::string& reference) {
  return reference.find('|') != std::string::npos;
}

}  // namespace fw
