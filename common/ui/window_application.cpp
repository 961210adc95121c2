#include "window_application.h"

#include <cstdio>
#include <cstdlib>

namespace kxui {

namespace {

const char* startingProgram = "";
QtMessageHandler handlerBefore = nullptr;

// Qt ends a start it cannot make with a fatal message (and an abort):
// the program says why in its own words and ends with a status instead.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (handlerBefore) handlerBefore(type, context, message);
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const QString reason = message.section('\n', 0, 0);
  std::fprintf(stderr, "%s: no window can be shown (%s%s): %s\n", startingProgram,
               display && *display ? "DISPLAY=" : "DISPLAY is not set", display ? display : "",
               reason.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

namespace detail {

StartGuard::StartGuard(const char* program) {
  startingProgram = program;
  previous_ = handlerBefore = qInstallMessageHandler(OnStartMessage);
}

void StartGuard::Release() { qInstallMessageHandler(previous_); }

}  // namespace detail

WindowApplication::WindowApplication(int& argc, char** argv, const char* program)
    : StartGuard(program), QApplication(argc, argv) {
  Release();
}

}  // namespace kxui
