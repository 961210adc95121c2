#pragma once
// The application object of a window program. Where no window can be
// shown (no display, or one that does not answer) the program ends with a
// message naming it and exit status 1, where Qt alone would abort.
#include <QApplication>

namespace kxui {

namespace detail {
// Holds the fatal-start handler for the time the application is made.
class StartGuard {
 protected:
  explicit StartGuard(const char* program);
  void Release();

 private:
  QtMessageHandler previous_;
};
}  // namespace detail

class WindowApplication : private detail::StartGuard, public QApplication {
 public:
  // `program` names the program in the message.
  WindowApplication(int& argc, char** argv, const char* program);
};

}  // namespace kxui
