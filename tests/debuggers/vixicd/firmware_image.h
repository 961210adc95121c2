#pragma once
// Firmware files for the simulated units, written by srecord's srec_cat,
// and srec_cat's view of what the unit's ROM must hold after an update.
#include <string>
#include <vector>

#include "hexfile.h"

#include "debugunit.h"
#include "temp_dir.h"

namespace dbgtest {

struct Firmware {
  std::string path;
  std::string expected;  // the unit's ROM from byte address 0
};

// `size` random bytes at 0 plus the configuration (and for the 16-bit core
// images a data EEPROM block), ending with the family line; the file is
// `name` in `dir`.
Firmware MakeFirmware(const testsupport::TempDir& dir, size_t size, bool pic18, unsigned seed = 1,
                      const std::string& name = "firmware.hex");

// The unit's ROM holds the image, and `erasedAfter` erased bytes after it.
void ExpectRom(debugunit::Unit& unit, const Firmware& f, size_t erasedAfter = 256);

// The older unit's images: 14-bit words.
using Words = std::vector<uint16_t>;
Words RandomWords(size_t count, unsigned seed);
// `words` from word `at` (8 to a record) after the comment lines, the file
// ending with `trailer` (a ";" line) when given, as `name` in `dir`.
std::string WriteWordImage(const testsupport::TempDir& dir, const std::string& name, uint32_t at, const Words& words,
                           const std::string& comments, const std::string& trailer = "",
                           const std::vector<icd::memdata>& more = {});

}  // namespace dbgtest
