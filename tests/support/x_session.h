#pragma once
// A private X server (Xvfb) with a window manager (openbox) for the tests
// that need real window stacking, focus and input: started on a free
// display, ended with the object. Tests skip when the programs are absent.
#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

class XSession {
 public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server and the window manager and sets DISPLAY; false with
  // Error() when a program is missing or does not come up.
  bool Start();
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }

 private:
  plat::Process server_, manager_, watchdog_;
  std::string display_, error_;
};

// Whether the programs a session needs are installed.
bool XSessionAvailable();
// Runs an X tool (xdotool, xprop) on the display of DISPLAY; its standard
// output.
std::string RunXTool(const std::vector<std::string>& args);
// The top-level client windows, bottom to top, as the window manager
// stacks them.
std::vector<unsigned long> XStacking();

}  // namespace testsupport
