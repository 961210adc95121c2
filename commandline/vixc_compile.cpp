#include "vixc_compile.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"
#include "teskdll.h"

namespace vixc {

namespace {

struct SourceName {
  std::string name;       // path without extension
  std::string extension;  // at most three characters, may be empty
};

// The last "." after the last folder separator splits name and extension.
SourceName SplitSource(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {path, ""};
  return {path.substr(0, dot), path.substr(dot + 1, 3)};
}

bool WriteNotInstalled(const std::string& error_file, const std::string& code) {
  std::ofstream file(error_file, std::ios::binary | std::ios::trunc);
  file << "Error: The selected compiler: \"" << code << "\" is not installed on this PC\r\n";
  return bool(file);
}

// Sources the compiler cannot read are refused before it runs: a folder,
// or a file that cannot be opened.
std::string SourceProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";  // the compiler reports a missing file itself
  if (S_ISDIR(info.st_mode)) return "The source is a folder, not a file: " + path;
  if (!S_ISREG(info.st_mode)) return "The source is not a regular file: " + path;
  if (::access(path.c_str(), R_OK) != 0) return "The source cannot be read: " + path;
  return "";
}

}  // namespace

int FamilyIndex(const std::string& code) {
  const auto& table = kx::CompilerTable();
  for (int i = 0; i < kx::kCompilerLibraryCount; ++i)
    if (!code.empty() && plat::EqualsIgnoreCase(table[i].code, code)) return i;
  return -1;
}

CompileOutcome RunCompiler(const OptionState& state, const std::string& install_root,
                           const CompileObserver& observer) {
  CompileOutcome outcome;
  const std::string source = plat::ToInternalPath(state.source_file);
  const SourceName split = SplitSource(source);
  outcome.error_file = split.name + ".err";
  if (plat::UpperCase(state.error_file_arg) != "LST") {
    const std::string target = state.error_file_arg.starts_with(">>") ? state.error_file_arg.substr(2) : state.error_file_arg;
    outcome.error_file = plat::ToInternalPath(target.substr(0, target.find('^')));
  }

  const int index = FamilyIndex(state.family_code);
  if (index < 0) {
    outcome.diagnostic = "The selected compiler: \"" + state.family_code + "\" is not installed on this PC";
    WriteNotInstalled(outcome.error_file, state.family_code);
    return outcome;
  }
  kx::SelectCompilerLibrary(index);
  const kx::TCompilerLibraryInfo& entry = kx::CompilerTable()[index];
  if (kx::LoadedCompilerIndex() != index || !kx::CompileEntry()) {
    outcome.diagnostic = entry.message.empty() ? entry.code + " could not be loaded" : entry.message;
    return outcome;
  }
  if (const std::string problem = SourceProblem(source); !problem.empty()) {
    outcome.diagnostic = problem;
    return outcome;
  }

  const std::string path = split.extension.empty() ? split.name : split.name + "." + split.extension;
  char message[kCompileTextBufferSize * 4] = {};
  char file[kCompileTextBufferSize * 4] = {};
  uint16_t line = 0, first_column = 0, part_id = 0, raise_code = 0;
  uint16_t host_kind = observer.interactive ? kInteractiveHostKind : 0;
  // Remove an error file of an earlier run, so that a compile that cannot
  // write one is not judged by stale contents.
  if (plat::UpperCase(state.error_file_arg) == "LST") std::remove(outcome.error_file.c_str());
  kx::CompileEntry()(path.c_str(), install_root.c_str(), state.include_path.c_str(), "", state.defines.c_str(),
                     state.debug_type, state.hex_format, state.list_format, state.error_word,
                     state.optimisation_level, state.option_bits, state.output_spec.c_str(), state.error_file_arg.c_str(),
                     message, file, &line, &first_column, &host_kind, &part_id, observer.progress, &raise_code);
  outcome.compiled = true;
  outcome.message = message;
  outcome.file = file;
  outcome.line = line;
  outcome.raise_code = raise_code;
  outcome.failed = !outcome.file.empty() || raise_code != 186;
  if (!plat::FileExists(outcome.error_file)) {
    outcome.failed = true;
    outcome.diagnostic = "The error file could not be written: " + outcome.error_file;
  }
  return outcome;
}

void EchoErrorFile(const std::string& path, std::FILE* out) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::fprintf(out, "%s\r\n", line.c_str());
  }
  std::fflush(out);
}

}  // namespace vixc

namespace vixc {

bool StartsPinned(uint16_t pause_word) { return (pause_word & 0xA0) == 0x80; }

bool WaitsForUser(uint16_t pause_word, bool error, bool pinned) {
  if (pinned) return true;
  if (error) return (pause_word & 0xE0) == 0xC0;
  return (pause_word & 0x80) && (pause_word & 0xA0) != 0xA0;
}

int TimedPauseSeconds(uint16_t pause_word) { return (pause_word & 0x20) ? pause_word >> 8 : 0; }

}  // namespace vixc
