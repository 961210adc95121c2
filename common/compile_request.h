#pragma once
// One compile through a compiler library, the same for every host (the
// command-line compiler, the IDE's build road): the library of the family
// is made current, the source is checked, COMPILE gets its 21 arguments,
// and the outcome says what happened: the first error, whether the family
// is not installed or its library could not be loaded, and which files the
// compile wrote.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler_api.h"

namespace kx {

// Everything one compile is given. `source` is the path COMPILE gets;
// `errorSpec` is COMPILE's error-file argument ("LST" or empty: the source's
// ".err"; a leading ">>" appends; a "^" ends the name).
struct CompileRequest {
  int family = -1;         // index in the compiler table (-1: none)
  std::string familyCode;  // the family's code, named when it is not installed
  std::string source, installDir, includePath, defaultIncludePath, defines;
  uint32_t debugType = 0, hexFormat = 0, listFormat = 0, errorWord = 0, optimisation = 9, optionBits = 0;
  std::string outputSpec = "hex", errorSpec = "LST";
  // An interactive host follows the progress (the status window); a batch
  // host gets no callbacks.
  bool interactive = false;
  CompileProgressCallback progress = nullptr;
  // Called once the library is ready, with its version, before COMPILE runs.
  std::function<void(const std::string& version)> started;
};

enum class CompileState {
  Compiled,       // COMPILE ran
  NotInstalled,   // no library for the family: the error file says so
  NotLoadable,    // the library is there but could not be loaded
  SourceRefused,  // a folder or an unreadable file: COMPILE was not called
};

struct CompileOutcome {
  CompileState state = CompileState::SourceRefused;
  // What COMPILE handed back: the first error's message and file (file
  // empty: no error), its line and columns, the part id and the raise code.
  std::string message, file;
  uint16_t line = 0, firstColumn = 0, lastColumn = 0, partId = 0, raiseCode = 0;
  bool failed = true;                     // an error, no error file, or no compile at all
  std::string diagnostic;                 // why no compile ran, or why it counts as failed
  std::string errorFile;                  // the error file this compile writes
  bool errorFileWritten = false;          // whether it wrote it (else it holds an earlier run's text)
  std::vector<std::string> filesWritten;  // created or changed, sorted
};

// The raise code of a compile that ended without errors.
constexpr uint16_t kCompileCompleteCode = 186;

CompileOutcome RunCompile(const CompileRequest& request);

// Asks the running compile to stop (from the progress callback or a Cancel
// button); nothing when the loaded library has no ABORT_COMPILE.
void AbortCompile();

// The error file an error-file argument names for a source.
std::string ErrorFileOf(const std::string& errorSpec, const std::string& source);
// The one line written in place of a compile when the compiler is not installed.
std::string NotInstalledLine(const std::string& code);
// The table index of a family code (case-insensitive), -1 if none.
int FamilyIndex(const std::string& code);

}  // namespace kx
