#pragma once
// The simulated unit described by command-line options: one vocabulary for
// `vixsim` (the unit on a pseudo-terminal) and for the stand-in bridge
// library, which builds the same unit from the environment variable
// VIXSIM when a driver loads it (see README.md).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugunit.h"

namespace debugunit {

struct UnitOptions {
  UnitSettings settings;
  VirtualDevice device;          // the USB identity the bridge lists
  std::string part;              // the target's part; empty: an empty socket
  long deviceId = -1;            // another device id for the part
  bool codeProtected = false;    // the target's code protection is on
  std::string deviceDatabase;    // where the part is looked up
  std::vector<std::pair<Fault, int>> faults;
  std::string saveTarget;        // a HEX file of the target's memories
  std::string link;              // vixsim: a symbolic link to the terminal
  std::string fixtureLink;       // vixsim: the test fixture's terminal, linked here
  bool help = false;
};

// Throws std::invalid_argument with a text naming the bad option.
UnitOptions ParseUnitOptions(const std::vector<std::string>& args);
// The words of an option text (blanks separate them).
std::vector<std::string> SplitOptionText(const std::string& text);
const char* UnitOptionsHelp();

// The unit the options describe, with its target and its faults armed;
// throws std::invalid_argument for a part the database lacks.
std::shared_ptr<Unit> MakeUnit(const UnitOptions& options);

// Writes the target's programmed memories as an Intel HEX file (byte
// addresses twice the word addresses on the 12- and 14-bit cores, data
// EEPROM at 0x4200 / 0x2100 words). False when the file cannot be written.
bool SaveTargetHex(const Target& target, const std::string& path);

}  // namespace debugunit
