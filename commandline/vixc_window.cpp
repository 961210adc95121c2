// The compile status window: a thin view over the progress reports of the
// compile, with Cancel (the abort request) and a pin that keeps it open.
#include "vixc_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QEventLoop>

#include "platform/dynlib.h"
#include "qt_services.h"
#include "teskdll.h"

namespace vixc {

namespace {

struct StatusWindow {
  QWidget window;
  QLabel file;
  QLabel folder;
  QLabel activity;
  QLabel lines;
  QLabel outputs;
  QProgressBar rom;
  QProgressBar ram;
  QLabel result;
  QCheckBox pin{"Stay open"};
  QPushButton cancel{"Cancel"};
  QPushButton close{"Close"};
  std::string output_list = "Output files: ERR";
  int line_count = 0;
};

StatusWindow* current = nullptr;

void Progress(int32_t value, const char* text, int32_t code) {
  if (!current) return;
  const QString t = QString::fromLocal8Bit(text ? text : "");
  if (code == 10) current->file.setText(t);
  if (code == 11) current->folder.setText(t);
  if (code == 20 || code == 70 || code == 75) current->activity.setText(t);
  if (code >= 80 && code <= 99) {
    const std::string line = text ? text : "";
    const size_t dot = line.find_last_of('.');
    if (dot != std::string::npos) current->output_list += "  " + line.substr(dot + 1);
    current->outputs.setText(QString::fromLocal8Bit(current->output_list.c_str()));
  }
  if (code == 101) current->rom.setValue(value & 0xFF);
  if (code == 102) current->ram.setValue(value & 0xFF);
  if (code == 213) current->lines.setText(QString("Lines: %1").arg(current->line_count += 64));
  QApplication::processEvents();
}

void WaitUntilClosed(StatusWindow& w, int seconds) {
  QEventLoop loop;
  QObject::connect(&w.close, &QPushButton::clicked, &loop, &QEventLoop::quit);
  QObject::connect(&w.pin, &QCheckBox::toggled, &loop, [&](bool on) {
    if (!on) loop.quit();
  });
  QTimer timer;
  if (seconds > 0) {
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      if (!w.pin.isChecked()) loop.quit();
    });
    timer.start(seconds * 1000);
  }
  loop.exec();
}

}  // namespace

CompileOutcome RunWithStatusWindow(const OptionState& options, const std::string& install_root, int argc,
                                   char** argv) {
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  StatusWindow w;
  auto* layout = new QVBoxLayout(&w.window);
  for (QWidget* item : std::initializer_list<QWidget*>{&w.file, &w.folder, &w.activity, &w.lines, &w.outputs,
                                                       &w.rom, &w.ram, &w.result, &w.pin, &w.cancel, &w.close})
    layout->addWidget(item);
  w.rom.setFormat("ROM %p%");
  w.ram.setFormat("RAM %p%");
  w.pin.setChecked(StartsPinned(options.pause_word));
  w.window.setWindowTitle(QString::fromStdString("VIX " + options.family_code + " C Compiler"));
  plat::DynamicLibrary abort_library;
  AbortCompileFunction abort = nullptr;
  if (abort_library.Open(kx::CompilerLibraryPath(options.family_code)))
    abort = abort_library.Bind<AbortCompileFunction>("ABORT_COMPILE");
  QObject::connect(&w.cancel, &QPushButton::clicked, [abort] {
    if (abort) abort();
  });
  w.window.show();
  current = &w;
  CompileOutcome outcome = RunCompiler(options, install_root, {Progress, true});
  current = nullptr;
  const int index = FamilyIndex(options.family_code);
  if (index >= 0 && kx::LoadedCompilerIndex() == index)
    w.window.setWindowTitle(QString::fromStdString("VIX " + options.family_code + " C Compiler, Version " +
                                                   kx::CompilerTable()[index].version));
  if (!outcome.compiled)
    w.result.setText(QString::fromLocal8Bit(outcome.diagnostic.c_str()));
  else if (outcome.failed)
    w.result.setText(QString::fromLocal8Bit(
        (outcome.file + ",  Line " + std::to_string(outcome.line) + "\n" + outcome.message).c_str()));
  else
    w.result.setText("No errors");
  w.cancel.setEnabled(false);
  if (WaitsForUser(options.pause_word, outcome.failed, w.pin.isChecked()))
    WaitUntilClosed(w, 0);
  else if (const int seconds = TimedPauseSeconds(options.pause_word); seconds > 0)
    WaitUntilClosed(w, seconds);
  w.window.hide();
  return outcome;
}

}  // namespace vixc
