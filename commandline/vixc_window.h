#pragma once
// The compile status window of an interactive run.
#include <string>

#include "compile_request.h"
#include "vixc_options.h"

namespace vixc {

kx::CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int argc,
                                       char** argv);

}  // namespace vixc
