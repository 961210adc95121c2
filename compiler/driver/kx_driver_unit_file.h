#pragma once
// The byte layout of a unit object file (.o): a header text and tagged
// sections of records, every number little-endian. This module turns the
// file into records and back and checks the file's structure: every count
// and length against the bytes left, every tag against the known layouts.
// The records stay bytes here; the unit writer and reader
// (kx_driver_units.cpp) translate them to and from the compiler's tables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_rom.h"
#include "builtins/kx_builtins_rs232_record.h"
#include "frontend/kx_read_source.h"
#include "gen/kx_gen_code.h"

namespace lusk {

// The section tags, in the order the writer puts them.
enum UnitSection : uint8_t {
  kUnitSettings = 16,
  kUnitSourceFiles = 36,
  kUnitIdentifiers = 19,
  kUnitAddressSpaces = 21,
  kUnitSymbols = 18,
  kUnitSegments = 22,
  kUnitFunctions = 17,
  kUnitLineCount = 29,
  kUnitMarks = 23,
  kUnitRamMap = 24,
  kUnitRomData = 25,
  kUnitFuses = 26,
  kUnitInitCode = 27,
  kUnitCinitCode = 43,
  kUnitInterrupts = 28,
  kUnitList = 30,
  kUnitStreams = 49,
};

constexpr char kUnitFileTitle[] = "VIX Object File";
constexpr size_t kUnitSettingsBytes = 64;
constexpr size_t kUnitAddressSpaceBytes = 108;
constexpr size_t kUnitSegmentBytes = 14;
constexpr size_t kUnitRamMapBytes = 2048;

using UNIT_SETTINGS_BYTES = std::array<uint8_t, kUnitSettingsBytes>;
using ADDRESS_SPACE_BYTES = std::array<uint8_t, kUnitAddressSpaceBytes>;
using SEGMENT_BYTES = std::array<uint8_t, kUnitSegmentBytes>;

struct UNIT_SOURCE_FILE {
  uint16_t line_count = 0;
  uint16_t statement_count = 0;
  std::string path;
  std::string line_map;
};

// Symbol 33, 34 ...: its table entry, extension and declaration position.
struct UNIT_SYMBOL {
  std::array<uint8_t, 19> entry{};
  std::array<uint8_t, 10> extra{};
  std::array<uint8_t, 16> position{};
};

struct UNIT_FUNCTION {
  FUNCTION_BYTES record{};
  std::vector<OP_BYTES> ops;  // as many as the record's op count (offset 20)
};

struct UNIT_MARK {
  char kind = ' ';
  uint16_t number = 0;
  uint16_t line_record = 0;  // low 16 bits
};

struct UNIT_ROM_DATA {
  uint32_t start = 0;  // byte address
  std::string bytes;   // at most 65535
};

struct UNIT_INTERRUPT {
  int number = 0;        // -1 #int_default, 0 #int_global, 1..254
  uint16_t handler = 0;  // function number in the unit
  uint8_t options = 0;
};

// Everything one unit object file holds.
struct UNIT_OBJECT {
  std::string part;
  std::string version;
  bool has_settings = false;
  UNIT_SETTINGS_BYTES settings{};
  std::vector<UNIT_SOURCE_FILE> files;
  std::vector<std::string> identifiers;  // identifiers 1, 2 ...
  std::vector<ADDRESS_SPACE_BYTES> address_spaces;
  std::vector<UNIT_SYMBOL> symbols;
  std::vector<SEGMENT_BYTES> segments;
  std::vector<UNIT_FUNCTION> functions;
  uint32_t line_records = 0;
  std::vector<UNIT_MARK> marks;
  bool has_ram_map = false;
  std::array<uint8_t, kUnitRamMapBytes> ram_map{};
  std::vector<UNIT_ROM_DATA> rom_data;
  std::string fuses;
  std::vector<OP_BYTES> init_ops;
  std::vector<OP_BYTES> cinit_ops;
  std::vector<UNIT_INTERRUPT> interrupts;
  std::vector<std::string> units;
  std::vector<RS232_RECORD_BYTES> streams;
};

// The file's bytes: the header, then every section in the writer's order
// (each count is that of the records that follow; texts longer than their
// length byte allows are cut).
std::string ENCODE_UNIT_OBJECT(const UNIT_OBJECT& unit);

// The file read back. A file that is not a unit object, or whose counts,
// lengths or tags do not fit its bytes, raises Ecerror 123 ("Import error")
// with a detail that begins "Bad file format: " and names `file_name`.
UNIT_OBJECT DECODE_UNIT_OBJECT(const std::string& bytes, const std::string& file_name);

// The settings a unit build records, at their offsets of the 64-byte record.
struct UNIT_BUILD_SETTINGS {
  uint32_t reset = 0, interrupt = 4, reset_end = 0, interrupt_end = 0;
  uint32_t memory_start = 0, memory_end = 0x0FFFFFFF;
  uint8_t sleep_at_end = 1;      // 24, cleared when a unit has it clear
  uint8_t pointer_size = 99;     // 25
  uint8_t pointer_bits = 99;     // 26
  uint8_t alt_interrupt = 0;     // 27, copied
  uint16_t stack_start = 0x800;  // 28, copied
  uint16_t stack_end = 0x9FF;    // 30, copied
  uint8_t percent_f = 0;         // 32
  uint8_t fast_interrupts = 0;   // 33
  uint8_t dynamic_memory = 0;    // 34
  uint8_t case_sensitive = 0;    // 35
  uint32_t external_high = 0;    // 36
  uint32_t external_low = 0;     // 40
  int32_t fill_rom = -1;         // 44
  uint8_t debugger = 0;          // 49
  uint8_t extra_scratch = 0;     // 50, set when any unit sets it
};
UNIT_SETTINGS_BYTES ENCODE_UNIT_SETTINGS(const UNIT_BUILD_SETTINGS& settings);
UNIT_BUILD_SETTINGS DECODE_UNIT_SETTINGS(const UNIT_SETTINGS_BYTES& bytes);
// A unit's settings joined to the link's: a number the unit leaves unset
// keeps the current one, an unset current one takes the unit's, different
// values raise Ecerror 123 with "<name> mis-match <unit>!=<current>".
// The extra scratch bytes one unit's code needs, the link gives every unit.
void MERGE_UNIT_SETTINGS(UNIT_BUILD_SETTINGS& current, const UNIT_BUILD_SETTINGS& unit);

// The 16-byte declaration position of a symbol and the 14-byte segment
// record.
std::array<uint8_t, 16> ENCODE_DECLARATION_POSITION(const SOURCE_POSITION& position);
SOURCE_POSITION DECODE_DECLARATION_POSITION(const std::array<uint8_t, 16>& bytes);
SEGMENT_BYTES ENCODE_SEGMENT(const SEGMENT_RECORD& segment);
SEGMENT_RECORD DECODE_SEGMENT(const SEGMENT_BYTES& bytes);

}  // namespace lusk
