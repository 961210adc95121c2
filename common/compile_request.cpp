#include "compile_request.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "kx_chipr.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "teskdll.h"

namespace kx {

namespace {

// What a file looked like: its change time in nanoseconds and its size.
using FileMarks = std::map<std::string, std::pair<int64_t, int64_t>>;

// The regular files of the folders a compile writes to.
FileMarks MarkFiles(const std::set<std::string>& folders) {
  FileMarks marks;
  for (const std::string& folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
      struct stat info {};
      const std::string path = entry.path().string();
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      marks[plat::FullPath(path)] = {int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                                     int64_t(info.st_size)};
    }
  }
  return marks;
}

std::vector<std::string> ChangedFiles(const FileMarks& before, const FileMarks& after) {
  std::vector<std::string> changed;
  for (const auto& [path, mark] : after) {
    const auto old = before.find(path);
    if (old == before.end() || old->second != mark) changed.push_back(path);
  }
  return changed;
}

// Sources the compiler cannot read are refused before it runs: a folder,
// or a file that cannot be opened. A missing file the compiler reports itself.
std::string SourceProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "The source is a folder, not a file: " + path;
  if (!S_ISREG(info.st_mode)) return "The source is not a regular file: " + path;
  if (::access(path.c_str(), R_OK) != 0) return "The source cannot be read: " + path;
  return "";
}

bool WriteNotInstalledFile(const std::string& errorFile, const std::string& code) {
  std::string error;
  return plat::WriteFileAtomically(errorFile, NotInstalledLine(code) + "\r\n", error, 0644, false);
}

// The parts of a family code ("DURN": "14 Bit"), as the device table
// editor names the families.
std::string FamilyParts(const std::string& code) {
  static const char* const kParts[] = {"12 Bit", "14 Bit", "YELM", "PIC18", "SX", "AVR", "PIC24/dsPIC"};
  const unsigned index = FamilyIndexOf(plat::UpperCase(code));
  return index < std::size(kParts) ? kParts[index] : code;
}

// A compiler that sends the part to another family ("... -- Try DURN")
// sends the user to a compiler that may not be installed; then the text
// says so in place of the hint, naming the family. False when it has no
// such hint.
bool ExplainMissingFamily(std::string& text) {
  const size_t at = text.find("- Try ");
  if (at == std::string::npos) return false;
  const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
  const std::string code = plat::Trim(text.substr(at + 6, end - at - 6));
  if (code.empty() || plat::FileExists(CompilerLibraryPath(code))) return false;
  size_t from = at;
  while (from > 0 && (text[from - 1] == '-' || text[from - 1] == ' ')) --from;
  text.replace(from, end - from,
               ": the compiler for " + FamilyParts(code) + " parts (" + code + ") is not installed on this PC");
  return true;
}

void ExplainMissingFamily(CompileOutcome& outcome) {
  ExplainMissingFamily(outcome.message);
  std::string text, error;
  // Only a file is read again (a device such as /dev/full never ends).
  if (plat::FileExists(outcome.errorFile) && plat::ReadWholeFile(outcome.errorFile, text, error) &&
      ExplainMissingFamily(text))
    plat::WriteFileAtomically(outcome.errorFile, text, error, 0644, false);
}

CompileOutcome CallCompile(const CompileRequest& q, CompileOutcome outcome) {
  char message[kCompileTextBufferSize] = {}, file[kCompileTextBufferSize] = {};
  outcome.lastColumn = q.interactive ? kInteractiveHostKind : 0;
  CompileEntry()(q.source.c_str(), q.installDir.c_str(), q.includePath.c_str(), q.defaultIncludePath.c_str(),
                 q.defines.c_str(), q.debugType, q.hexFormat, q.listFormat, q.errorWord, q.optimisation, q.optionBits,
                 q.outputSpec.c_str(), q.errorSpec.c_str(), message, file, &outcome.line, &outcome.firstColumn,
                 &outcome.lastColumn, &outcome.partId, q.progress, &outcome.raiseCode);
  message[kCompileTextBufferSize - 1] = file[kCompileTextBufferSize - 1] = '\0';
  outcome.message = message;
  outcome.file = file;
  outcome.state = CompileState::Compiled;
  outcome.failed = !outcome.file.empty() || outcome.raiseCode != kCompileCompleteCode;
  return outcome;
}

}  // namespace

std::string ErrorFileOf(const std::string& errorSpec, const std::string& source) {
  if (errorSpec.empty() || plat::UpperCase(errorSpec) == "LST") {
    const std::string path = plat::ToInternalPath(source);
    const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (extension ? path.substr(0, dot) : path) + ".err";
  }
  const std::string target = errorSpec.starts_with(">>") ? errorSpec.substr(2) : errorSpec;
  return plat::ToInternalPath(target.substr(0, target.find('^')));
}

std::string NotInstalledLine(const std::string& code) {
  return "Error: The selected compiler: \"" + code + "\" is not installed on this PC";
}

int FamilyIndex(const std::string& code) {
  const auto& table = CompilerTable();
  for (int i = 0; i < kCompilerLibraryCount; ++i)
    if (!code.empty() && plat::EqualsIgnoreCase(table[size_t(i)].code, code)) return i;
  return -1;
}

void AbortCompile() {
  if (AbortCompileEntry()) AbortCompileEntry()();
}

CompileOutcome RunCompile(const CompileRequest& q) {
  CompileOutcome outcome;
  outcome.errorFile = ErrorFileOf(q.errorSpec, q.source);
  if (q.family < 0 || q.family >= kCompilerLibraryCount) {
    outcome.state = CompileState::NotInstalled;
    outcome.diagnostic = NotInstalledLine(q.familyCode).substr(std::string("Error: ").size());
    if (!WriteNotInstalledFile(outcome.errorFile, q.familyCode))
      outcome.diagnostic += "; the error file could not be written: " + outcome.errorFile;
    return outcome;
  }
  SelectCompilerLibrary(q.family);
  if (LoadedCompilerIndex() != q.family || !CompileEntry()) {
    const TCompilerLibraryInfo& entry = CompilerTable()[size_t(q.family)];
    outcome.state = CompileState::NotLoadable;
    outcome.diagnostic = entry.message.empty() ? entry.code + " could not be loaded" : entry.message;
    return outcome;
  }
  if (std::string problem = SourceProblem(plat::ToInternalPath(q.source)); !problem.empty()) {
    outcome.diagnostic = std::move(problem);
    return outcome;
  }
  // The error file of an earlier run stays until the compile replaces it
  // whole; one this compile did not write does not judge it.
  const std::set<std::string> folders{plat::FolderOf(plat::FullPath(plat::ToInternalPath(q.source))),
                                      plat::FolderOf(plat::FullPath(outcome.errorFile))};
  const FileMarks before = MarkFiles(folders);
  if (q.started) q.started(CompilerTable()[size_t(q.family)].version);
  outcome = CallCompile(q, std::move(outcome));
  ExplainMissingFamily(outcome);
  outcome.filesWritten = ChangedFiles(before, MarkFiles(folders));
  // A device or a pipe as the error file is written in place, unseen.
  outcome.errorFileWritten = std::binary_search(outcome.filesWritten.begin(), outcome.filesWritten.end(),
                                                plat::FullPath(outcome.errorFile)) ||
                             (plat::PathExists(outcome.errorFile) && !plat::FileExists(outcome.errorFile) &&
                              !plat::DirectoryExists(outcome.errorFile) && !outcome.failed);
  if (!outcome.errorFileWritten && !outcome.failed) {
    // No error file is no proof of success (a compiler that stopped early).
    outcome.failed = true;
    outcome.diagnostic = "The error file could not be written: " + outcome.errorFile;
  }
  return outcome;
}

}  // namespace kx
