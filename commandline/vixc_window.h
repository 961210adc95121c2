#pragma once
// The compile status window of an interactive run.
#include <string>

#include "vixc_compile.h"

namespace vixc {

CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int argc, char** argv);

}  // namespace vixc
