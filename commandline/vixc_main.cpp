// Vixc: compiles one C source through the compiler library of a family.
// With a display the compile status window follows the compile; without
// one the run is a plain batch run that echoes the error file to the
// standard error stream. A failed compile shows in the exit code only
// with +CC, with or without a display. The same program shows the About
// box, a file of the installation, the chip list and runs the installation
// setup; without a display these print their lines instead. BUILD= builds
// a program of several units, compiling only the units that changed. The windows
// are a library of their own, loaded only when one is shown, so a batch run
// loads no window library.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "teskdll.h"
#include "vixc_about.h"
#include "vixc_build.h"
#include "vixc_chips.h"
#include "vixc_compile.h"
#include "vixc_options.h"
#include "vixc_setup.h"
#include "vixc_view.h"
#include "vixc_windows.h"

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
    if (plat::FileExists(kx::CompilerLibraryPath(entry.code))) codes.push_back(entry.code);
  return codes;
}

void Say(const std::string& text) { std::fprintf(stderr, "Vixc: %s\n", text.c_str()); }

void Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

std::string DeviceFile() { return kx::GetDeviceFileName(false); }

// The window part, or null after saying why it cannot be shown.
const vixc::WindowCalls* Windows() {
  std::string error;
  const vixc::WindowCalls* calls = vixc::LoadWindowCalls(error);
  if (!calls) Say("the windows cannot be shown (" + error + "); running without them");
  return calls;
}

// One compile, under the status window when there is one.
kx::CompileOutcome CompileStep(const vixc::WindowCalls* windows, const vixc::OptionState& options, int argc,
                               char** argv) {
  const vixc::WindowRun run{&options, kx::GetInstallDir(), {}, argc, argv};
  return windows ? windows->compile_with_status(run)
                 : kx::RunCompile(vixc::CompileRequestOf(options, run.install_root));
}

int CompileOnce(const vixc::OptionState& options, bool batch, int argc, char** argv) {
  const vixc::WindowCalls* windows = batch ? nullptr : Windows();
  batch = !windows;
  const kx::CompileOutcome outcome = CompileStep(windows, options, argc, argv);
  const int failed = options.compile_status_exit ? kExitFailed : 0;
  if (outcome.state != kx::CompileState::Compiled) {
    Say(outcome.diagnostic);
    return failed;
  }
  if ((batch || (options.option_bits & 0x80)) && outcome.errorFileWritten)
    vixc::EchoErrorFile(outcome.errorFile, stderr);
  if (const std::string unshown = vixc::ErrorMissingFromFile(outcome); !unshown.empty()) Say(unshown);
  if (!outcome.diagnostic.empty()) Say(outcome.diagnostic);
  return outcome.failed ? failed : 0;
}

// BUILD=: the units' compiles and the link, one error file for all.
int Build(const vixc::OptionState& options, bool batch, int argc, char** argv) {
  const vixc::WindowCalls* windows = batch ? nullptr : Windows();
  const vixc::BuildResult result = vixc::BuildFromSpec(
      options, [&](const vixc::OptionState& step) { return CompileStep(windows, step, argc, argv); });
  if (!windows && !result.error_file.empty()) vixc::EchoErrorFile(result.error_file, stderr);
  if (!result.problem.empty()) Say(result.problem);
  return result.failed && options.compile_status_exit ? kExitFailed : 0;
}

// About, the chip list and the setup without a display.
int RunWithoutWindow(const vixc::OptionState& options) {
  if (options.about) {
    Print(vixc::AboutLines(vixc::AboutBoxContent(plat::ExecutablePath(), vixc::CurrentYear())));
  } else if (options.chip_list) {
    const vixc::ChipList chips = vixc::LoadChipList(DeviceFile());
    Print(chips.entries);
    if (!chips.error.empty()) Say(chips.error);
  } else {
    vixc::ConsoleSetup console;
    vixc::InstallationSetup(console, console, InstalledFamilies()).RunSetup();
  }
  return kExitNoCompile;
}

// A compile's tables live on the heap, and on some machines taking each
// fresh page costs more than the work done in it. The heap therefore grows
// in one large step that asks for huge pages (where the system offers
// them), big tables come from it too, and freed memory stays in the
// process for the next table instead of going back to the system.
void PrepareHeap() {
  constexpr size_t kStep = size_t(32) << 20, kHugePage = size_t(2) << 20;
  mallopt(M_MMAP_THRESHOLD, int(kStep));
  mallopt(M_TRIM_THRESHOLD, int(2 * kStep));
  mallopt(M_TOP_PAD, int(kStep));
  const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
  void* volatile block = malloc(kStep / 2);  // kept: a malloc freed at once may be left out
  free(block);
  const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1), end = after & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  vixc::OptionState options;
  vixc::LoadOptions(options, arguments, kx::DefaultUserDataDir() + "vixc.ini", InstalledFamilies());
  for (const std::string& error : options.errors) Say(error);
  if (!options.errors.empty()) return kExitNoCompile;
  const bool batch = !DisplayPresent();
  if (options.notepad_view && !options.about) {
    if (!vixc::ShowFileInNotepad(options.source_file, vixc::OpenWithDesktop)) Say("cannot show " + options.source_file);
    return kExitNoCompile;
  }
  if (options.about || options.chip_list || options.setup) {
    const vixc::WindowCalls* windows = batch ? nullptr : Windows();
    if (!windows) return RunWithoutWindow(options);
    windows->show_dialog({&options, kx::GetInstallDir(), InstalledFamilies(), argc, argv});
    return kExitNoCompile;
  }
  if (options.source_file == vixc::kNoSourceFile) {
    Say("no source file given");
    return kExitNoCompile;
  }
  const int code =
      options.build_file.empty() ? CompileOnce(options, batch, argc, argv) : Build(options, batch, argc, argv);
  kx::UnloadCompilerLibrary();
  return code;
}
