#include "vixc_compile.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_compile_call.h"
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

  switch (shell::SelectLibrary(FamilyIndex(state.family_code), outcome.diagnostic)) {
    case shell::LibraryState::NotInstalled:
      outcome.diagnostic = shell::NotInstalledLine(state.family_code).substr(std::string("Error: ").size());
      shell::WriteNotInstalledFile(outcome.error_file, state.family_code);
      return outcome;
    case shell::LibraryState::NotLoadable: return outcome;
    case shell::LibraryState::Ready: break;
  }
  if (const std::string problem = SourceProblem(source); !problem.empty()) {
    outcome.diagnostic = problem;
    return outcome;
  }

  shell::CompileArguments a;
  a.source = split.extension.empty() ? split.name : split.name + "." + split.extension;
  a.installDir = install_root;
  a.includePath = state.include_path;
  a.defines = state.defines;
  a.debugType = state.debug_type;
  a.hexFormat = state.hex_format;
  a.listFormat = state.list_format;
  a.errorWord = state.error_word;
  a.optimisation = state.optimisation_level;
  a.optionBits = state.option_bits;
  a.outputSpec = state.output_spec;
  a.errorSpec = state.error_file_arg;
  a.hostKind = observer.interactive ? kInteractiveHostKind : 0;
  a.progress = observer.progress;
  // Remove an error file of an earlier run, so that a compile that cannot
  // write one is not judged by stale contents.
  if (plat::UpperCase(state.error_file_arg) == "LST") std::remove(outcome.error_file.c_str());
  const shell::CompileReturn r = shell::CallCompile(a);
  outcome.compiled = true;
  outcome.message = r.message;
  outcome.file = r.file;
  outcome.line = r.line;
  outcome.raise_code = r.raiseCode;
  outcome.failed = !outcome.file.empty() || r.raiseCode != 186;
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
