#pragma once
// Serial programs through the command-line compiler: compile a source,
// read back program memory and the error file.
#include <string>

#include "pic12_parts.h"
#include "temp_dir.h"

namespace uarttest {

struct Built {
  bool ok = false;
  int exitCode = 0;           // the compiler's; 128 and above for a signal
  std::string messages;       // the error file
  pic12::ProgramWords words;  // program memory, configuration word left out
};

Built Compile(testsupport::TempDir& dir, const std::string& source);

// The head of a test program: part, no watchdog, the clock and one stream.
std::string Head(const std::string& part, uint32_t clock, const std::string& rs232);

}  // namespace uarttest
