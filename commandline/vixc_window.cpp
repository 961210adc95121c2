// The compile of an interactive run under the IDE's compile status window:
// the same window, progress lines, pause rules and Cancel (the abort
// request) as a compile started in the IDE.
#include "vixc_window.h"

#include <QApplication>
#include <QLabel>

#include "kx_dirs.h"
#include "platform/dynlib.h"
#include "qt_services.h"
#include "tesk_build.h"
#include "teskcomp.h"
#include "teskdll.h"

namespace vixc {

namespace {

shell::CompileStatus* runningStatus = nullptr;
shell_qt::Tfteskcomp* runningWindow = nullptr;

void Progress(int32_t value, const char* text, int32_t code) {
  if (!runningStatus) return;
  const std::string copy = text ? text : "";
  const bool pump = runningStatus->Progress(value, copy.c_str(), code);
  runningWindow->ShowProgress(*runningStatus);
  if (pump) QApplication::processEvents();
}

}  // namespace

CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int argc,
                                   char** argv) {
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  shell_qt::Tfteskcomp window(nullptr, kx::GetSettingsFileName());
  const std::string& code = options.family_code;
  const int index = FamilyIndex(code);
  std::string version;
  if (index >= 0) {
    kx::SelectCompilerLibrary(index);
    if (kx::LoadedCompilerIndex() == index) version = kx::CompilerTable()[size_t(index)].version;
  }
  shell::CompileStatus status(options.output_spec);
  status.compilerLine = code + " Compiler  V" + version;
  plat::DynamicLibrary abortLibrary;
  AbortCompileFunction abort = nullptr;
  if (abortLibrary.Open(kx::CompilerLibraryPath(code))) abort = abortLibrary.Bind<AbortCompileFunction>("ABORT_COMPILE");
  window.OnCancel = [abort] {
    if (abort) abort();
  };
  window.StartCompile(status.compilerLine, "VIX " + code + " C Compiler, Version " + version, options.source_file,
                      options.pause_word);
  runningStatus = &status;
  runningWindow = &window;
  CompileOutcome outcome = RunCompiler(options, install_root, {Progress, true});
  runningStatus = nullptr;
  runningWindow = nullptr;
  if (!outcome.compiled && index < 0) {
    window.Line(1).setText(QString::fromLocal8Bit(outcome.diagnostic.c_str()));
    window.NotInstalled();
  } else {
    const std::string message = outcome.compiled ? outcome.message : outcome.diagnostic;
    window.EndCompile(outcome.failed, outcome.file.empty() ? options.source_file : outcome.file, outcome.line,
                      message, status);
  }
  return outcome;
}

}  // namespace vixc
