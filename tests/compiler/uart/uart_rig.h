#pragma once
// Serial programs through the command-line compiler: compile a source,
// read back program memory and the error file.
#include <cstdio>
#include <string>

#include "pic12_parts.h"
#include "pic12_sim.h"
#include "temp_dir.h"

namespace uarttest {

// What the host's printf makes of one value.
template <typename T>
std::string HostText(const char* format, T value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Built {
  bool ok = false;
  int exitCode = 0;           // the compiler's; 128 and above for a signal
  std::string messages;       // the error file
  pic12::ProgramWords words;  // program memory, configuration word left out
};

Built Compile(testsupport::TempDir& dir, const std::string& source);

// The head of a test program: part, no watchdog, the clock and one stream.
std::string Head(const std::string& part, uint32_t clock, const std::string& rs232);

// A program on the 16F505 that prints `call` (the arguments of printf
// after its character routine) through a routine counting what it prints,
// with `declarations` located from 0x32 on; run in the rig's simulator
// once per value.
class Printer {
 public:
  Printer(const std::string& declarations, const std::string& call);
  const std::string& messages() const { return messages_; }
  bool ok() const { return stop_ != 0; }
  // The text printed with the bytes of `value` from `address` on.
  std::string Print(uint16_t address, uint64_t value, int bytes);

 private:
  pic12::Simulator sim_;
  std::string messages_;
  uint16_t stop_ = 0;
};

}  // namespace uarttest
