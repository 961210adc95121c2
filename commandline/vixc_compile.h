#pragma once
// The compile of a command line: the option state becomes the shared
// compile request, and the error file is echoed as a batch run shows it.
#include <cstdio>
#include <string>

#include "compile_request.h"
#include "vixc_options.h"

namespace vixc {

// The request for the compile of `state.source_file` with the library of the
// family (batch: no progress callback, no interactive host kind).
kx::CompileRequest CompileRequestOf(const OptionState& state, const std::string& install_root);

// The lines of the error file, each written to `out` with CR LF.
void EchoErrorFile(const std::string& path, std::FILE* out);

// The first error of a failed compile that its error file does not show
// (a full disk took the error file's lines too): "" when there is none or
// the file shows it.
std::string ErrorMissingFromFile(const kx::CompileOutcome& outcome);

}  // namespace vixc
