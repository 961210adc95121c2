// Vixc: compiles one C source through the compiler library of a family.
// With a display the compile status window follows the compile; without
// one the run is a plain batch run that echoes the error file to the
// standard error stream and reports failure in its exit code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kx_dirs.h"
#include "teskdll.h"
#include "vixc_compile.h"
#include "vixc_options.h"
#include "vixc_window.h"

namespace {

constexpr int kExitNoCompile = 11;
constexpr int kExitFailed = 1;

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The families whose library file is in the dll folder.
std::vector<std::string> InstalledFamilies() {
  std::vector<std::string> codes;
  for (const auto& entry : kx::CompilerTable())
    if (std::FILE* f = std::fopen(kx::CompilerLibraryPath(entry.code).c_str(), "rb")) {
      std::fclose(f);
      codes.push_back(entry.code);
    }
  return codes;
}

void Say(const std::string& text) { std::fprintf(stderr, "Vixc: %s\n", text.c_str()); }

int CompileOnce(const vixc::OptionState& options, bool batch, int argc, char** argv) {
  vixc::CompileOutcome outcome;
  if (batch) {
    outcome = vixc::RunCompiler(options, kx::GetInstallDir(), {});
  } else {
    outcome = vixc::RunWithStatusWindow(options, kx::GetInstallDir(), argc, argv);
  }
  if (!outcome.compiled) {
    Say(outcome.diagnostic);
    return kExitFailed;
  }
  if (batch || (options.option_bits & 0x80)) vixc::EchoErrorFile(outcome.error_file, stderr);
  if (!outcome.diagnostic.empty()) Say(outcome.diagnostic);
  if (batch || options.compile_status_exit) return outcome.failed ? kExitFailed : 0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  vixc::OptionState options;
  vixc::LoadOptions(options, arguments, kx::GetUserDataDir() + "vixc.ini", InstalledFamilies());
  for (const std::string& error : options.errors) Say(error);
  if (!options.errors.empty()) return kExitNoCompile;
  if (options.about || options.notepad_view || options.chip_list || options.setup) {
    Say("this part of the program is not available on the command line");
    return kExitNoCompile;
  }
  const bool batch = !DisplayPresent();
  if (options.source_file == vixc::kNoSourceFile) {
    Say("no source file given");
    return kExitNoCompile;
  }
  if (!options.build_spec.empty()) {
    Say("BUILD= is not available in this version");
    return kExitNoCompile;
  }
  const int code = CompileOnce(options, batch, argc, argv);
  kx::UnloadCompilerLibrary();
  return code;
}
