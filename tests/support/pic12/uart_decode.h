#pragma once
// Reads serial characters out of a log of port writes: the level of one
// pin over instruction cycles, decoded as asynchronous frames (start bit,
// data bits from the lowest, optional parity, stop bits) of a given bit
// time. Written from the frame format alone, to judge generated UART code.
#include <cstdint>
#include <string>
#include <vector>

#include "pic12_gpsim.h"

namespace pic12 {

struct UartFormat {
  double bitCycles = 0;  // instruction cycles per bit
  int bits = 8;          // data bits
  char parity = 'N';     // 'N', 'E' or 'O'
  int stopBits = 1;
  bool inverted = false;  // idle low, start bit high
};

struct UartFrame {
  uint64_t startCycle = 0;
  uint32_t data = 0;  // data bits, the first sent in bit 0
  bool parityOk = true;
  bool stopOk = true;  // the line at its idle level in the middle of each stop bit
  // The largest distance, in cycles, of a level change inside the frame
  // from the nearest bit boundary start + k * bitCycles.
  double worstEdge = 0;
  // The same for the changes between two data bits alone.
  double worstDataEdge = 0;
};

// Frames on bit `bit` of the logged register, from the level of the
// first write on. Bits are sampled in their middle.
std::vector<UartFrame> DecodeUart(const RegisterWrites& writes, int bit, const UartFormat& format);

// The data of the frames as text, for messages.
std::string FramesText(const std::vector<UartFrame>& frames);

}  // namespace pic12
