// A simulated debugger unit on a pseudo-terminal for manual runs of the
// serial build and the IDE: prints the terminal's path and serves it until
// standard input ends. An optional part name puts that part on the unit's
// target socket (from the device database named by the second argument).
#include <cstdio>
#include <iostream>
#include <string>

#include "kx_chipr.h"
#include "pty_peer.h"

int main(int argc, char** argv) {
  try {
    auto unit = std::make_shared<debugunit::Unit>();
    if (argc > 2) kx::SetDeviceFile(argv[2]);
    if (argc > 1) {
      auto target = debugunit::Target::FromDatabase(argv[1]);
      if (!target) {
        std::cerr << "vixsim: unknown part " << argv[1] << "\n";
        return 2;
      }
      unit->AttachTarget(std::move(target));
    }
    debugunit::PtyPeer peer(unit);
    std::cout << peer.SlavePath() << std::endl;
    peer.StartThread();
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    peer.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vixsim: " << e.what() << "\n";
    return 1;
  }
}
