// The window part of Vixc: the About box, the chip list, the setup and the
// compile status window, behind the one export VIXC_WINDOW_CALLS.
#include "vixc_windows.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>

#include "compile_status.h"
#include "kx_dirs.h"
#include "platform/debug_output.h"
#include "platform/export.h"
#include "platform/paths.h"
#include "qt_services.h"
#include "teskcomp.h"
#include "teskdll.h"
#include "teskhelp.h"
#include "vixc_about_window.h"
#include "vixc_chips_window.h"
#include "vixc_compile.h"
#include "vixc_setup_window.h"

namespace vixc {

namespace {

// About wins over the chip list, and the setup is what remains when neither option is set. Each
// exec() runs until its window closes. A std::exception ends here as a line of debug output, so a
// window that fails to open leaves the caller no result to test.
void ShowDialog(const WindowRun& run) {
  try {
    // QApplication keeps a reference to argc and may change it, while run is const. The local copy
    // is declared before app so that it outlives it.
    int argc = run.argc;
    QApplication app(argc, run.argv);
    QApplication::setApplicationName("PIC C COMPILER");
    kxui::InstallQtServices();
    const OptionState& options = *run.options;
    if (options.about) {
      Tfteskabout(AboutBoxContent(plat::ExecutablePath(), CurrentYear())).exec();
    } else if (options.chip_list) {
      // The help topic is requested before the chip list's exec(), which would otherwise hold it
      // back until that window closed.
      if (options.help) {
        kx::SetHelpFile("vixc");
        kx::ShowHelpTopic("Invoking_the_Command_Line_Compiler", false);
      }
      Tfvixcchips(kx::GetDeviceFileName(false), kx::GetDevicesDir()).exec();
    } else {
      Tfvixcsetup(run.installed_families).exec();
    }
  } catch (const std::exception& e) {
    plat::DebugOutput(std::string("Vixc: ") + e.what());
  }
}

// The same window, progress lines, pause rules and Cancel (the abort
// request) as a compile started in the IDE.
kx::CompileOutcome CompileWithStatus(const WindowRun& run) {
  const OptionState& options = *run.options;
  try {
    int argc = run.argc;
    QApplication app(argc, run.argv);
    kxui::InstallQtServices();
    kxui::Tfteskcomp window(nullptr, kx::GetSettingsFileName());
    window.OnCancel = kx::AbortCompile;
    window.OnPositionNotSaved = [](const std::string& reason) {
      std::fprintf(stderr, "Vixc: the compile status window's position was not stored: %s\n", reason.c_str());
    };
    const std::string& code = options.family_code;
    kx::CompileStatus status(options.output_spec);
    kx::CompileRequest request = CompileRequestOf(options, run.install_root);
    request.interactive = true;
    request.progress = kxui::FollowCompile::Progress;
    // This callback captures locals by reference, so the request must not be used after this
    // function returns.
    request.started = [&](const std::string& version) {
      window.StartFamilyCompile(code, version, options.source_file, options.pause_word);
    };
    // The lambda limits the life of follow to the compile itself: it is gone before the code below
    // writes the final state to the window and hands status to EndCompile.
    const kx::CompileOutcome outcome = [&] {
      const kxui::FollowCompile follow(status, window);
      return kx::RunCompile(request);
    }();
    // Any state but Compiled gets its heading here, with an empty version.
    if (outcome.state != kx::CompileState::Compiled)
      window.StartCompile(code + " Compiler", "", options.source_file, options.pause_word);
    if (outcome.state == kx::CompileState::NotInstalled) {
      window.Line(1).setText(QString::fromLocal8Bit(outcome.diagnostic.c_str()));
      window.NotInstalled();
    } else {
      // The diagnostic stands in for an empty message, and the source file for an empty file name.
      const std::string& message = outcome.message.empty() ? outcome.diagnostic : outcome.message;
      window.EndCompile(outcome.failed, outcome.file.empty() ? options.source_file : outcome.file, outcome.line,
                        message, status);
    }
    kx::UnloadCompilerLibrary();
    return outcome;
  } catch (const std::exception& e) {
    kx::CompileOutcome failed;
    failed.diagnostic = e.what();
    return failed;
  }
}

}  // namespace

}  // namespace vixc

// The table is a static of the library, so the caller must not free it and every call returns the
// same pointer.
SUITE_EXPORT const vixc::WindowCalls* VIXC_WINDOW_CALLS() {
  static const vixc::WindowCalls calls{vixc::ShowDialog, vixc::CompileWithStatus};
  return &calls;
}
