// vixsim: the simulated debugger unit on a pseudo-terminal, for the serial
// build, the control program and the IDE. Prints the terminal's path on its
// first line and serves it until standard input ends or a signal stops it.
// The options (--help) are those of the bridge library's VIXSIM variable;
// with --fixture the unit sits on its production test fixture, served on a
// second terminal by the same thread, since the fixture reads the unit's pins.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixture_peer.h"
#include "options.h"
#include "pty_peer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// Waits until standard input ends or a signal arrives. The signal may
// reach any thread and a read would be restarted after it: the input is
// polled a few times a second instead.
void Serve() {
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  char buffer[256];
  while (!stopRequested) {
    pollfd input{0, POLLIN, 0};
    const int ready = poll(&input, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
}

// A symbolic link at `link` (when given) to the terminal at `path`.
void Link(const std::string& path, const std::string& link) {
  if (link.empty()) return;
  unlink(link.c_str());
  if (symlink(path.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot make the link " + link);
}

// Pumps `peers` every millisecond on a thread of its own while serving.
void ServePeers(const std::vector<debugunit::PumpedPeer*>& peers) {
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop) {
      for (debugunit::PumpedPeer* peer : peers) peer->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  Serve();
  stop = true;
  pump.join();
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
    Link(peer.SlavePath(), options.link);
    std::vector<debugunit::PumpedPeer*> peers{&peer};
    std::unique_ptr<debugunit::FixturePeer> fixture;
    if (!options.fixtureLink.empty()) {
      fixture = std::make_unique<debugunit::FixturePeer>(unit);
      Link(fixture->SlavePath(), options.fixtureLink);
      peers.push_back(fixture.get());
    }
    std::cout << peer.SlavePath() << std::endl;
    ServePeers(peers);
    for (const std::string& link : {options.link, options.fixtureLink})
      if (!link.empty()) unlink(link.c_str());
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
