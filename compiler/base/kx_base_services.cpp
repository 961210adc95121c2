#include "base/kx_base_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace lusk {

namespace {

CompileProgressCallback progress_callback = nullptr;
bool progress_enabled = false;

// The lines of progress the host has been sent in this compile, and, when
// the compile starts again, how many of them the new attempt has repeated
// so far (those are not sent again) while it still repeats them.
struct ProgressLine {
  int32_t value;
  std::string text;
  int32_t code;
  bool operator==(const ProgressLine&) const = default;
};
std::vector<ProgressLine> progress_sent;
size_t progress_repeated = 0;
bool progress_repeating = true;

void Progress(int32_t value, const std::string& text, int32_t code) {
  if (!progress_callback) return;
  const ProgressLine line{value, text, code};
  if (progress_repeating && progress_repeated < progress_sent.size()) {
    if (progress_sent[progress_repeated] == line) {
      ++progress_repeated;
      return;
    }
    progress_repeating = false;
  }
  if (progress_repeating) {
    progress_sent.push_back(line);
    ++progress_repeated;
  }
  progress_callback(value, text.c_str(), code);
}
std::vector<std::string> output_files;
std::string output_project_dir;

// A file of the set: the temporary file its new text was written to, the
// name it takes, and once it took it, the file it replaced (kept under a
// name beside it, "" when there was none) so that the set can be put back.
struct StagedFile {
  std::string temporary, path;
  bool placed = false;
  std::string target, backup;
};

// The open set of output files; whether a file of the set failed; the
// files of the set placed last, until they are kept or put back; why the
// last write failed.
struct OutputSet {
  bool open = false;
  bool failed = false;
  std::vector<StagedFile> staged;
  std::vector<StagedFile> placed;
};
OutputSet output_set;
std::string last_write_reason;

// The system's reason at the end of a writer's error text ("Cannot write
// p: No space left on device").
void KeepReason(const std::string& error) {
  const size_t colon = error.rfind(": ");
  last_write_reason = colon == std::string::npos ? error : error.substr(colon + 2);
}

void DropStagedFiles() {
  for (const StagedFile& file : output_set.staged) std::remove(file.temporary.c_str());
  output_set.staged.clear();
}

// Keeps the file at `file.target` under a name beside it (a second link
// to it, or a copy where the file system has no links); false with the
// reason kept when it cannot.
bool KeepOldFile(StagedFile& file) {
  std::string error;
  file.backup = plat::UnusedNameBeside(file.target, error);
  if (!file.backup.empty() && (::link(file.target.c_str(), file.backup.c_str()) == 0 ||
                               plat::CopyFileNoReplace(file.target, file.backup, error)))
    return true;
  KeepReason(error.empty() ? file.target + ": " + std::strerror(errno) : error);
  file.backup.clear();
  return false;
}

// Gives the new file its name (a file to remove goes), the file there
// before kept beside it. False with the reason kept when it cannot; then
// the name keeps its old file and the new one is gone.
bool PlaceFile(StagedFile& file) {
  std::string error;
  struct stat st;
  bool placed = plat::ResolveWriteTarget(file.path, file.target, error);
  const bool there = placed && ::stat(file.target.c_str(), &st) == 0;
  if (file.temporary.empty() && !(there && S_ISREG(st.st_mode))) return true;
  placed = placed && (!there || KeepOldFile(file));
  if (placed && file.temporary.empty()) {
    placed = ::unlink(file.target.c_str()) == 0;
    if (!placed) error = file.target + ": " + std::strerror(errno);
  } else if (placed) {
    placed = plat::MoveFileOver(file.temporary, file.path, error);
  }
  if (!error.empty()) KeepReason(error);
  if (!placed) {
    if (!file.temporary.empty()) std::remove(file.temporary.c_str());
    if (!file.backup.empty()) std::remove(file.backup.c_str());
  }
  file.placed = placed;
  return placed;
}

// The placed files of the set keep their new text (the files they
// replaced go), or each name gets back the file it had (or none).
void SettlePlacedFiles(bool keep) {
  for (auto file = output_set.placed.rbegin(); file != output_set.placed.rend(); ++file) {
    if (keep) {
      if (!file->backup.empty()) std::remove(file->backup.c_str());
    } else if (file->backup.empty()) {
      std::remove(file->target.c_str());
    } else {
      std::rename(file->backup.c_str(), file->target.c_str());
    }
  }
  output_set.placed.clear();
}

// A file that is there and is no regular file (a device, a pipe) is
// written into, never replaced, and so is not part of a set.
bool IsSpecialFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool ListOutputFile(std::string& path, const std::string& kind, std::ios::openmode mode) {
  path = plat::ToInternalPath(path);
  if (path.empty()) return true;
  if (plat::UpperCase(kind) != "PROJECT") {
    errno = 0;
    const bool usable = mode == std::ios::trunc ? OUTPUT_FILE_REPLACEABLE(path) : bool(std::ofstream(path, std::ios::binary | mode));
    if (!usable) {
      last_write_reason = std::strerror(errno ? errno : EACCES);
      if (mode == std::ios::trunc && output_set.open) output_set.failed = true;
      return true;
    }
  }
  if (kind.empty()) return false;
  std::string entry = kind + ":";
  if (entry.size() < 13) entry.resize(13, ' ');
  const std::string folder = output_project_dir.empty() ? plat::CurrentDirectory() : output_project_dir;
  output_files.push_back(entry + plat::RelativePath(path, folder));
  return false;
}

}  // namespace

bool OUTPUT_FILE_REPLACEABLE(const std::string& path) {
  const std::string folder = plat::FolderOf(path);
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::access(path.c_str(), W_OK) == 0;
}

void BEGIN_OUTPUT_SET() {
  SettlePlacedFiles(true);
  DropStagedFiles();
  output_set.open = true;
  output_set.failed = false;
  last_write_reason.clear();
}

bool WRITE_OUTPUT_BYTES(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!output_set.open || IsSpecialFile(path)) {
    if (plat::WriteFileAtomically(path, bytes, error, 0644, false)) return true;
    KeepReason(error);
    output_set.failed = output_set.open;
    return false;
  }
  // A file written twice in one compile keeps its last text.
  for (auto it = output_set.staged.begin(); it != output_set.staged.end(); ++it)
    if (it->path == path) {
      std::remove(it->temporary.c_str());
      output_set.staged.erase(it);
      break;
    }
  const std::string temporary = plat::WriteFileBeside(path, bytes, error, 0644, false);
  if (temporary.empty()) {
    KeepReason(error);
    output_set.failed = true;
    return false;
  }
  output_set.staged.push_back(StagedFile{temporary, path});
  return true;
}

bool END_OUTPUT_SET(std::string& failed_path) {
  output_set.open = false;
  SettlePlacedFiles(true);
  if (output_set.failed) {
    DropStagedFiles();
    return true;
  }
  for (StagedFile& file : output_set.staged) {
    if (PlaceFile(file)) {
      if (file.placed) output_set.placed.push_back(file);
      continue;
    }
    failed_path = file.path;
    file.temporary.clear();
    DropStagedFiles();
    SettlePlacedFiles(false);
    return false;
  }
  output_set.staged.clear();
  return true;
}

void SETTLE_OUTPUT_SET(bool keep) { SettlePlacedFiles(keep); }

void REMOVE_WITH_OUTPUT_SET(const std::string& path) {
  if (!output_set.open) {
    std::remove(path.c_str());
    return;
  }
  output_set.staged.push_back(StagedFile{"", path});
}

std::string OUTPUT_FILE_PATH(const std::string& path) {
  for (const StagedFile& staged : output_set.staged)
    if (staged.path == path && !staged.temporary.empty()) return staged.temporary;
  return path;
}

void KEEP_WRITE_FAILURE(const std::string& error) { KeepReason(error); }

std::string OUTPUT_FILE_BYTES(const std::string& path) {
  std::string bytes, error;
  return plat::ReadWholeFile(OUTPUT_FILE_PATH(path), bytes, error) ? bytes : std::string();
}

std::string CANNOT_WRITE_SUBJECT(const std::string& path) {
  return last_write_reason.empty() ? path : path + ": " + last_write_reason;
}

void SetProgressCallback(CompileProgressCallback callback, bool enabled) {
  progress_callback = callback;
  progress_enabled = enabled;
}

void START_PROGRESS() {
  progress_sent.clear();
  progress_repeated = 0;
  progress_repeating = true;
}

void REPEAT_PROGRESS() {
  progress_repeated = 0;
  progress_repeating = true;
}

void REPORT_COMPILING_FILE(const std::string& path) {
  if (progress_enabled) Progress(1, "Compiling:  " + plat::NameOf(path), 75);
}

void REPORT_PROGRESS_TICK() {
  if (progress_enabled && progress_callback) progress_callback(0, nullptr, 213);
}

void COMPILER_VERSION(std::string& text) { text = "4.084"; }

bool INPUT_FILE_MISSING(std::string& path) {
  path = plat::ToInternalPath(path);
  return path.empty() || !plat::FileExists(path);
}

void SetOutputProjectDirectory(const std::string& folder) { output_project_dir = folder; }

bool CREATE_OUTPUT_FILE(std::string& path, const std::string& kind) {
  return ListOutputFile(path, kind, std::ios::trunc);
}

bool APPEND_OUTPUT_FILE(std::string& path, const std::string& kind) {
  return ListOutputFile(path, kind, std::ios::app);
}

void FORGET_OUTPUT_FILES() { output_files.clear(); }

void FORGET_OUTPUT_FILES(const std::string& prefix) {
  std::erase_if(output_files, [&](const std::string& e) { return e.starts_with(prefix); });
}

const std::string& OutputFileListEntry(size_t index) { return output_files.at(index); }
size_t OutputFileListCount() { return output_files.size(); }

bool WRITE_OUTPUT_FILES_BLOCK(const std::string& path) {
  const std::string target = plat::ToInternalPath(path);
  // In an open set the block goes to the set's new file, or nowhere.
  if (output_set.open && OUTPUT_FILE_PATH(target) == target) return true;
  std::string text, error;
  if (!plat::ReadWholeFile(OUTPUT_FILE_PATH(target), text, error)) {
    KeepReason(error);
    output_set.failed = output_set.open;
    return false;
  }
  text += "\r\nOutput Files:\r\n";
  for (const std::string& entry : output_files) text += "    " + entry + "\r\n";
  return WRITE_OUTPUT_BYTES(target, text);
}

}  // namespace lusk

namespace lusk {

void SEND_PROGRESS(int32_t value, const std::string& text, int32_t code) {
  Progress(value, text, code);
}

void SEND_HOST_PROGRESS(int32_t value, const std::string& text, int32_t code) {
  if (progress_enabled) SEND_PROGRESS(value, text, code);
}

}  // namespace lusk
