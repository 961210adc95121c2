/*
 * Brings up an X server and then a window manager on it, and reads window state by running X tools
 * and parsing their output. Start must succeed first, because it sets DISPLAY for the whole
 * process and the tools find the server through it. The tools' output passes through a file in a
 * temporary folder that is gone when the call returns.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "run_tool.h"
#include "temp_dir.h"

namespace testsupport {

namespace {

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

bool XSessionAvailable() { return OnPath("Xvfb") && OnPath("openbox") && OnPath("xdotool") && OnPath("xprop"); }

XSession::~XSession() {
  // The window manager ends before the server it is connected to.
  manager_.Kill();
  manager_.Wait();
  server_.Kill();
  server_.Wait();
}

bool XSession::Start() {
  if (!XSessionAvailable()) {
    error_ = "Xvfb, openbox, xdotool or xprop is not installed";
    return false;
  }
  // The server writes the number of the free display it took to a pipe.
  int fds[2];
  // The pipe has no close-on-exec flag, because the server must inherit the write end whose number
  // it is given.
  if (::pipe(fds) != 0) return false;
  const bool started = server_.Start("Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                              "-nolisten", "tcp", "-noreset"});
  ::close(fds[1]);
  std::string number;
  // Each byte may take up to 10 seconds. With the write end closed here, a server that dies ends
  // the read at once instead of using up that time.
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (started && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  // openbox gets no display argument, so this must come before its start.
  setenv("DISPLAY", display_.c_str(), 1);
  if (!manager_.Start("openbox", {"--sm-disable"})) {
    error_ = manager_.Error();
    return false;
  }
  // Both go with this program also when it ends without its destructors.
  const std::string watch = "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; kill " +
                            std::to_string(server_.Pid()) + " " + std::to_string(manager_.Pid()) + " 2>/dev/null";
  // `kill -0` sends no signal and just tests that the process exists, so the shell checks once a
  // second until this program is gone.
  watchdog_.Start("sh", {"-c", watch});
  // The window manager is up once it names its check window on the root.
  for (int i = 0; i < 200; ++i) {
    // 200 tries with 25 ms between them give about 5 seconds, plus the time xprop itself takes.
    if (RunXTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  error_ = "openbox did not start";
  return false;
}

std::string RunXTool(const std::vector<std::string>& args) {
  TempDir dir;
  const std::string out = dir / "out";
  // The exit code is ignored: a tool that fails yields whatever it printed, often nothing, and
  // callers find no match in it.
  RunCaptured(args, out, 20, true);
  return ReadFile(out);
}

std::vector<unsigned long> XStacking() {
  // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x..., 0x..."
  const std::string text = RunXTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<unsigned long> windows;
  // stoul accepts the 0x prefix and stops at the comma: "0x400003, 0x600001" gives 4194307 and
  // 6291457.
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    windows.push_back(std::stoul(text.substr(at), nullptr, 16));
  return windows;
}

}  // namespace testsupport
