// tesk: the IDE.
#include <fcntl.h>
#include <unistd.h>
#include <csignal>

#include <QApplication>
#include <QSocketNotifier>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "single_instance.h"
#include "tesk_features.h"
#include "tesk_startup.h"
#include "teskdll.h"
#include "teskmain.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// A termination request (the session ends) closes the window the way its
// close button does: documents are asked for and the settings saved.
void CloseOnTerminate(QWidget& window) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte;
    while (::read(signalPipe[0], &byte, 1) > 0) {}
    window.close();
  });
  std::signal(SIGTERM, OnTerminate);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments =
      shell::AnchorFileArguments({argv + 1, argv + argc}, plat::CurrentDirectory());
  const shell::CommandLine line = shell::ParseCommandLine(arguments);
  if (line.debugLevel != shell::StartupDebugLevel::None)
    shell::Trace().SetLevel(line.debugLevel, shell::StartupTracePath());
  shell::Trace().Checkpoint("A");
  QApplication app(argc, argv);
  shell::Trace().Checkpoint("B");
  QApplication::setApplicationName("VIX C");
  // A second IDE hands its arguments to the running one before it creates
  // or deletes anything.
  if (!line.forceNewInstance && shell_qt::HandOverToRunningInstance(shell_qt::InstanceSocketPath(), arguments))
    return 0;
  tesk::InstallFeatures();
  int result = 0;
  {
    shell_qt::Tfteskmain window(line);
    shell::Trace().Checkpoint("G");
    shell::Trace().Checkpoint("H");
    shell::Trace().Checkpoint("R");
    window.loadenv();
    shell::Trace().Checkpoint("AR");
    CloseOnTerminate(window);
    window.OnClosed = [] { QCoreApplication::quit(); };
    window.ShowAsStored();
    result = app.exec();
  }
  shell::Trace().Checkpoint("Z");
  kx::UnloadCompilerLibrary();
  return result;
}
