#include "vixc_window.h"

namespace vixc {

CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int, char**) {
  return RunCompiler(options, install_root, {});
}

}  // namespace vixc
