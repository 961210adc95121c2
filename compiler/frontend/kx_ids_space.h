#pragma once
// User address spaces (ADDRESSMOD / TYPEMOD): up to eight address ranges
// with optional read and write functions, numbered from 1. Variables
// declared with a space's name live in its ranges; pointers may point into
// it. A space name is a TypeM entry whose location is the space number.
#include <array>
#include <cstdint>

#include "frontend/kx_ids.h"

namespace lusk {

struct ADDRESSMOD_RANGE {
  uint32_t start = 0;
  uint32_t size = 0;  // end - start + 1
  uint32_t used = 0;
};

// 108 bytes in unit object files (ADDRESSMOD_TO_BYTES).
struct ADDRESSMOD_RECORD {
  uint16_t name = 0;
  uint8_t mode = 3;           // 0 read only, 1 write only, 3 read and write
  uint8_t unused3 = 0;
  uint16_t read_function = 0;
  uint16_t write_function = 0;
  uint8_t program_memory = 0; // the write function is WRITE_PROGRAM_MEMORY
  uint8_t range_count = 0;    // 1..8
  uint16_t unused10 = 0;
  std::array<ADDRESSMOD_RANGE, 8> ranges{};
};
std::array<uint8_t, 108> ADDRESSMOD_TO_BYTES(const ADDRESSMOD_RECORD& record);
ADDRESSMOD_RECORD ADDRESSMOD_FROM_BYTES(const uint8_t* bytes);

// Start of a compilation: no spaces, no default, no current space.
void RESET_ADDRESS_SPACES();

void DEFINE_ADDRESSMOD(uint16_t name, const ADDRESSMOD_RECORD& record, uint8_t& status);
uint16_t ADDRESSMOD_COUNT();
uint16_t ADDRESSMOD_ACCESS_FUNCTION(uint16_t space, int which, bool& program_memory);
bool GET_ADDRESSMOD_RECORD(uint16_t n, ADDRESSMOD_RECORD& record);
uint16_t ADD_ADDRESSMOD_RECORD(const ADDRESSMOD_RECORD& record);
uint8_t ADDRESSMOD_OF_NAME(uint16_t name, bool make_current);
bool SET_DEFAULT_ADDRESSMOD(uint16_t name);
uint8_t DEFAULT_ADDRESSMOD();
void CLEAR_CURRENT_ADDRESSMOD();
TYPE_CODE POINTER_TYPE_FOR_SPACE(uint8_t space, bool parameter);
uint32_t ADDRESS_SPACE_LOCATION(uint32_t code);
uint32_t POINTER_ADDRESS_SPACE_LOCATION(uint32_t code);
void ALLOCATE_IN_ADDRESS_SPACE(uint16_t entry, uint32_t bytes, uint8_t& status);
uint16_t MAKE_SPACE_POINTER_TYPE(uint16_t space_name, TYPE_CODE type);

}  // namespace lusk
