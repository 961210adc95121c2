#pragma once
// Running one compile through the compiler library of a family: the
// library is loaded through the compiler table, COMPILE is called with the
// option state, and the result is judged from what COMPILE hands back.
#include <cstdint>
#include <functional>
#include <string>

#include "compiler_api.h"
#include "vixc_options.h"

namespace vixc {

struct CompileOutcome {
  bool compiled = false;      // COMPILE ran
  bool failed = true;         // an error, or no compile at all
  std::string message;        // first error's message, or the summary
  std::string file;           // file of the first error ("" when none)
  uint16_t line = 0;
  uint16_t raise_code = 0;
  std::string diagnostic;     // why no compile ran
  std::string error_file;     // the error file the compile wrote
};

// Follows the compile (the status window); null in a batch run.
struct CompileObserver {
  CompileProgressCallback progress = nullptr;
  bool interactive = false;
};

// The compile of `state.source_file` with the library of the family.
CompileOutcome RunCompiler(const OptionState& state, const std::string& install_root, const CompileObserver& observer);

// The lines of the error file, each written to `out` with CR LF.
void EchoErrorFile(const std::string& path, std::FILE* out);

// The library table index of a family code (case-insensitive), -1 if none.
int FamilyIndex(const std::string& code);

}  // namespace vixc
