#include "base/kx_base_services.h"

#include <sys/stat.h>
#include <unistd.h>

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

bool ListOutputFile(std::string& path, const std::string& kind, std::ios::openmode mode) {
  path = plat::ToInternalPath(path);
  if (path.empty()) return true;
  if (plat::UpperCase(kind) != "PROJECT") {
    const bool usable = mode == std::ios::trunc ? OUTPUT_FILE_REPLACEABLE(path) : bool(std::ofstream(path, std::ios::binary | mode));
    if (!usable) return true;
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
  return !S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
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

void WRITE_OUTPUT_FILES_BLOCK(const std::string& path) {
  std::string block = "\r\nOutput Files:\r\n", error;
  for (const std::string& entry : output_files) block += "    " + entry + "\r\n";
  plat::AppendToFile(plat::ToInternalPath(path), block, error, 0644, false);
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
