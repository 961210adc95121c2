// vixsim: the simulated debugger unit on a pseudo-terminal, for the serial
// build, the control program and the IDE. Prints the terminal's path on its
// first line and serves it until standard input ends or a signal stops it.
// The options (--help) are those of the bridge library's VIXSIM variable.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "options.h"
#include "pty_peer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// Waits until standard input ends or a signal arrives.
void Serve() {
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  char buffer[256];
  while (!stopRequested) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && !stopRequested && errno != EINTR)) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    debugunit::UnitOptions options = debugunit::ParseUnitOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << "Usage: vixsim [OPTION]...\n" << debugunit::UnitOptionsHelp();
      return 0;
    }
    auto unit = debugunit::MakeUnit(options);
    debugunit::PtyPeer peer(unit);
    if (!options.link.empty()) {
      unlink(options.link.c_str());
      if (symlink(peer.SlavePath().c_str(), options.link.c_str()) != 0)
        throw std::runtime_error("cannot make the link " + options.link);
    }
    std::cout << peer.SlavePath() << std::endl;
    peer.StartThread();
    Serve();
    peer.Stop();
    if (!options.link.empty()) unlink(options.link.c_str());
    if (!options.saveTarget.empty() && unit->GetTarget() &&
        !debugunit::SaveTargetHex(*unit->GetTarget(), options.saveTarget))
      throw std::runtime_error("cannot write " + options.saveTarget);
    return 0;
  } catch (const std::invalid_argument& e) {
    std::cerr << "vixsim: " << e.what() << "\n(vixsim --help lists the options)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vixsim: " << e.what() << "\n";
    return 1;
  }
}
