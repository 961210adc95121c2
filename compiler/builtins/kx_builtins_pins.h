#pragma once
// Digital I/O: the I/O mode of each port (#use fast_io, fixed_io,
// standard_io), the pin and port built-ins and the pin operations other
// generators share. A port's direction register is written by TRIS from W
// and cannot be read back, so standard I/O keeps a copy of it in a global
// variable, the port's TRIS shadow "@TRIS_x".
#include <cstdint>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

// Modes of a port.
enum : uint8_t { kIoUndecided = 0, kIoFast = 1, kIoFixed = 2, kIoStandard = 3, kIoStandardNoCode = 4 };

struct PORT_IO_ENTRY {
  uint8_t mode = kIoUndecided;
  uint16_t fixed = 255;      // the fixed direction: bit n clear makes pin n an output
  int32_t shadow_name = -1;  // identifier of the shadow's name, -1 without a shadow
  uint16_t shadow = 0;       // its symbol entry
};
// The entry of a port letter '@' .. 'K'.
PORT_IO_ENTRY& PORT_IO_STATE(char letter);
// Set by generators while they emit pin code that must go through the
// shadows whatever the modes.
uint8_t& I2C_PIN_MODE();

// Pins are bit addresses (register x 8 + bit). Each appends to the record.
void SET_PIN_DIRECTION(EXPR_RECORD& record, uint16_t pin, bool input);
void SET_PIN_INPUT(EXPR_RECORD& record, uint16_t pin);
// A pin with bit 15 set is driven without direction code.
void OUTPUT_LOW_PIN(EXPR_RECORD& record, uint16_t pin);
void OUTPUT_HIGH_PIN(EXPR_RECORD& record, uint16_t pin);
// Skips the next instruction while the pin is an input (standard I/O only).
void SKIP_IF_PIN_FLOATING(EXPR_RECORD& record, uint16_t pin);
// A whole port's direction, and a change of it through its shadow.
void SET_PORT_TRIS(EXPR_RECORD& record, uint16_t port_register, uint8_t value);
void MODIFY_PORT_TRIS(EXPR_RECORD& record, uint16_t port_register, uint8_t ior_mask, uint8_t and_mask);

// OPTION from W. On 12-bit parts with pull-ups the value is kept in the
// register's copy "@OPTION" too, which the pull-up switch rewrites.
void LOAD_OPTION(EXPR_RECORD& record);

// The handler of #use fixed_io, standard_io and fast_io: the text after
// "(" and the upper-cased word.
void USE_IO_MODE_DIRECTIVE(const std::string& options, const std::string& word);

}  // namespace lusk
