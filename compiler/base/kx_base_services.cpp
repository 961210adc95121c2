#include "base/kx_base_services.h"

#include <fstream>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

CompileProgressCallback progress_callback = nullptr;
bool progress_enabled = false;
std::vector<std::string> output_files;
std::string output_project_dir;

bool ListOutputFile(std::string& path, const std::string& kind, std::ios::openmode mode) {
  path = plat::ToInternalPath(path);
  if (path.empty()) return true;
  if (plat::UpperCase(kind) != "PROJECT") {
    std::ofstream file(path, std::ios::binary | mode);
    if (!file) return true;
  }
  if (kind.empty()) return false;
  std::string entry = kind + ":";
  if (entry.size() < 13) entry.resize(13, ' ');
  const std::string folder = output_project_dir.empty() ? plat::CurrentDirectory() : output_project_dir;
  output_files.push_back(entry + plat::RelativePath(path, folder));
  return false;
}

}  // namespace

void SetProgressCallback(CompileProgressCallback callback, bool enabled) {
  progress_callback = callback;
  progress_enabled = enabled;
}

void REPORT_COMPILING_FILE(const std::string& path) {
  if (!progress_enabled || !progress_callback) return;
  const std::string text = "Compiling:  " + plat::NameOf(path);
  progress_callback(1, text.c_str(), 75);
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
  std::ofstream file(plat::ToInternalPath(path), std::ios::binary | std::ios::app);
  if (!file) return;
  file << "\r\nOutput Files:\r\n";
  for (const std::string& entry : output_files) file << "    " << entry << "\r\n";
}

}  // namespace lusk

namespace lusk {

void SEND_PROGRESS(int32_t value, const std::string& text, int32_t code) {
  if (progress_callback) progress_callback(value, text.c_str(), code);
}

void SEND_HOST_PROGRESS(int32_t value, const std::string& text, int32_t code) {
  if (progress_enabled) SEND_PROGRESS(value, text, code);
}

}  // namespace lusk
