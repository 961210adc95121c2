#pragma once
// Reading Intel HEX files for the debug-executive image: every record is
// checked (the ':' mark, hexadecimal digits, its length and checksum)
// before any byte is taken; the first bad line refuses the whole file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct HexByte {
  uint64_t address;  // the upper address of the last type-04 record plus the record's own
  uint8_t value;
};

// The data bytes of type-00 records in file order, up to the end record
// (type 01). Type 04 sets the upper address (its two bytes as bits 31..16);
// other types carry no bytes. Empty lines and ';' comment lines are
// skipped. False with `error` naming the first bad line by its number.
bool ReadIntelHex(std::string_view text, std::vector<HexByte>& bytes, std::string& error);

}  // namespace mv
