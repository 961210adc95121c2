#pragma once
// Compiles a C source with the suite's command-line compiler and reads the
// program back: the words, the configuration word and the error file.
#include <string>
#include <vector>

#include "pic12_parts.h"
#include "temp_dir.h"

namespace pic12 {

struct CompiledProgram {
  bool ok = false;          // a HEX file was written and read
  int exitCode = 0;         // the compiler's
  std::string messages;     // the error file (and a HEX reading error)
  ProgramWords words;       // program memory, configuration word left out
  uint16_t config = 0;      // the configuration word
};

// Writes `source` as <dir>/<name>.c and compiles it; `options` go before
// the file name (I="..." for instance).
CompiledProgram CompileWithVixc(testsupport::TempDir& dir, const std::string& source,
                                const std::vector<std::string>& options = {}, const std::string& name = "prog");

// The include option that finds the generated device headers.
std::string DeviceHeaderOption();

}  // namespace pic12
