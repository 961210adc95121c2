// The compile of an interactive run under the compile status window: the
// same window, progress lines, pause rules and Cancel (the abort request)
// as a compile started in the IDE.
#include "vixc_window.h"

#include <QApplication>
#include <QLabel>

#include "compile_status.h"
#include "kx_dirs.h"
#include "qt_services.h"
#include "teskcomp.h"
#include "vixc_compile.h"

namespace vixc {

kx::CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int argc,
                                       char** argv) {
  // Qt needs the application object before any widget, and it keeps a reference to argc, which
  // lives until this function returns.
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  kxui::Tfteskcomp window(nullptr, kx::GetSettingsFileName());
  window.OnCancel = kx::AbortCompile;
  const std::string& code = options.family_code;
  kx::CompileStatus status(options.output_spec);
  kx::CompileRequest request = CompileRequestOf(options, install_root);
  request.interactive = true;
  request.progress = kxui::FollowCompile::Progress;
  // Captures local variables by reference, which is sound because the request is used only within
  // this function.
  request.started = [&](const std::string& version) {
    window.StartFamilyCompile(code, version, options.source_file, options.pause_word);
  };
  // The follower exists only for the duration of the compile and is gone before the window's
  // closing state is set.
  const kx::CompileOutcome outcome = [&] {
    const kxui::FollowCompile follow(status, window);
    return kx::RunCompile(request);
  }();
  // Covers outcomes that did not reach Compiled: the window is started with an empty version, so
  // the calls below have a compile to end.
  if (outcome.state != kx::CompileState::Compiled)
    window.StartCompile(code + " Compiler", "", options.source_file, options.pause_word);
  if (outcome.state == kx::CompileState::NotInstalled) {
    window.Line(1).setText(QString::fromLocal8Bit(outcome.diagnostic.c_str()));
    window.NotInstalled();
  } else {
    // The diagnostic stands in for an empty message, as the source file does for an empty file
    // name.
    const std::string& message = outcome.message.empty() ? outcome.diagnostic : outcome.message;
    window.EndCompile(outcome.failed, outcome.file.empty() ? options.source_file : outcome.file, outcome.line, message,
                      status);
  }
  return outcome;
}

}  // namespace vixc
