#pragma once
// The window part of Vixc, a library of its own (dll/vixcwin.so) that Vixc
// loads only when it shows a window: a batch run loads no window library.
#include <string>
#include <vector>

#include "compile_request.h"
#include "vixc_options.h"

namespace vixc {

// What a run with a display hands the window part.
struct WindowRun {
  const OptionState* options = nullptr;
  std::string install_root;
  std::vector<std::string> installed_families;  // for the setup
  int argc = 0;
  char** argv = nullptr;
};

// The window part's calls; none throws.
struct WindowCalls {
  // The About box, the chip list or the setup, as the options say.
  void (*show_dialog)(const WindowRun& run);
  // The compile under the compile status window.
  kx::CompileOutcome (*compile_with_status)(const WindowRun& run);
};

// The window part's table, null (with `error` saying why) when its library
// cannot be loaded. The library stays loaded until the program ends.
const WindowCalls* LoadWindowCalls(std::string& error);

}  // namespace vixc

// The export of dll/vixcwin.so.
extern "C" const vixc::WindowCalls* VIXC_WINDOW_CALLS();
