#pragma once
// A device database for debugging on the simulated unit: a copy of the
// suite's database with debugger-interface records for five parts, each
// with its executive (generated words), the RAM cell where the executive
// keeps W, and read algorithm rows written from the part's data-sheet
// register map. The simulated unit's executive keeps W in the same cells;
// everything else it knows from the data sheets, not from these records.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace debugunit {

struct DebugInterface {
  const char* part;
  uint8_t id;           // the record's interface id, named by the part
  uint32_t execStart;   // the executive's first program word
  uint16_t execSize;    // its length in words
  uint16_t wCell;       // the RAM cell where the executive keeps W
  uint16_t wordMask;    // the bits of a program word: 0xFFF or 0x3FFF
  bool followsConfig;   // a debug download asks the file's debug fuse (part byte 137 zero)
  std::vector<kx::TReadRow> rows;
};

// The parts: PIC12F508, PIC16F505, PIC16F877A, PIC16F628A, PIC12F675,
// PIC18F452, PIC18F4520, DSPIC30F2010.
const std::vector<DebugInterface>& DebugInterfaces();
const DebugInterface* FindDebugInterface(const std::string& part);
// The executive's program words, in order from its start.
std::vector<uint16_t> ExecutiveWords(const DebugInterface& interface);

// A test's change to a part's interface record before it is written.
using InterfaceEdit = std::function<void(const std::string& part, kx::TIcdRecord& record)>;

// Copies the suite's device database to `path`, adds the interface records
// and names them in their parts. The process's device database is the copy
// afterwards. Returns "" or why it failed.
std::string WriteDebugDatabase(const std::string& path, const InterfaceEdit& edit = nullptr);
// The same for a host program that loads a driver library: the copy goes
// into the user data folder below `configHome` (XDG_CONFIG_HOME is set to
// it), where the libraries' choice of database finds it first. Returns
// the copy's path, "" when it could not be written.
std::string InstallDebugDatabase(const std::string& configHome, const InterfaceEdit& edit = nullptr);

}  // namespace debugunit
