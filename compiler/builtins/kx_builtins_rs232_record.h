#pragma once
// The record of one serial stream (#use rs232), as the unit object files
// store it: 148 bytes, multi-byte fields little-endian, pins as bit
// addresses (register x 8 + bit), texts with a length byte in front.
#include <array>
#include <cstdint>
#include <string>

namespace lusk {

constexpr size_t kRs232RecordSize = 148;
using RS232_RECORD_BYTES = std::array<uint8_t, kRs232RecordSize>;

struct RS232_STREAM_RECORD {
  uint16_t putchar_routine = 0;  // name id of the transmit routine
  uint16_t second_output = 0;    // hardware streams only
  uint16_t getch_routine = 0;    // name id of the receive routine
  uint8_t hardware = 0;
  uint8_t mbus5 = 0;
  std::array<uint8_t, 3> reserved{};
  uint8_t multi_master_pre = 0, multi_master_bit = 0;
  uint8_t long_data = 0, disable_ints = 0;
  uint32_t baud = 9600;
  uint16_t xmit = 40, rcv = 41, return_pin = 0;
  uint8_t restart_wdt = 0;
  uint8_t normal_polarity = 1;  // 0 after INVERT
  char parity = 'N';            // 'N', 'E' or 'O'
  uint8_t bits = 8;
  uint16_t enable = 0xFFFF;  // 0xFFFF: no ENABLE pin
  uint8_t errors = 0, float_high = 0, debugger = 0, brgh1ok = 0, sample_early = 0;
  std::string signature;  // at most 30 characters
  std::string name;       // at most 30 characters
  std::array<uint8_t, 19> hardware_data{};
  std::string interrupt_name;  // at most 15 characters
  uint8_t stop = 1;
  uint32_t timeout = 0;   // ms, 0 none
  uint32_t clock = 0;     // Hz
  uint8_t sync_mode = 0;  // 0 none, 1 master, 2 master continuous, 3 slave
};

// Texts longer than their field are cut; padding bytes are 0.
RS232_RECORD_BYTES ENCODE_RS232_STREAM(const RS232_STREAM_RECORD& record);
// A length byte beyond its field is taken as the field's size.
RS232_STREAM_RECORD DECODE_RS232_STREAM(const RS232_RECORD_BYTES& bytes);

}  // namespace lusk
