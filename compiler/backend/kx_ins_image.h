#pragma once
// The program image beside the generated code: configuration words and ID
// locations set by #fuses and #id, the ROM data list (#rom data, imports,
// address tables, check words), the image completion of link phase 72 and
// the raw binary program file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

// One run of bytes at consecutive byte addresses (word w = bytes 2w, 2w+1).
struct ROM_DATA_ENTRY {
  uint32_t start = 0;
  std::string data;
  uint16_t sort_slot = 0;
  char kind = ' ';  // ' ' data, 'F' fuses, 'I' ID, 'L' label numbers, 'V' symbol numbers
};

constexpr size_t kMaxRomDataEntries = 1999;
constexpr uint32_t kNoCheckWord = 0x0FFFFFFF;
constexpr size_t kConfigWordSlots = 64;

struct ProgramImageState {
  std::vector<ROM_DATA_ENTRY> rom_data;  // entry n is rom_data[n - 1]
  int32_t fill_rom_value = -1;
  uint32_t checksum_word_address = kNoCheckWord;
  uint32_t crc_word_address = kNoCheckWord;
  std::string fuse_text;
  std::array<uint16_t, kConfigWordSlots + 1> config_words{};  // numbered from 1
  bool fuses_none = false, fuses_given = false, fuses_swap = false, fuses_par = false;
  std::array<uint16_t, 5> id_words{};  // numbered from 1
  uint8_t id_mode = 4;                 // 0 CHECKSUM, 1 CHECKSUM_PROGRAM, 2 values, 3 file, 4 none
  std::string id_file_name;
};
ProgramImageState& PROGRAM_IMAGE();

// Start of a compilation: no fill value, no check words.
void RESET_PROGRAM_IMAGE();

// Configuration words and ID locations.
void INIT_FUSES();
void APPLY_FUSES(const std::string& list, uint8_t& status);
// APPLY_FUSES where no status is handed back: a bad list is reported at
// the reading position.
void APPLY_FUSES_REPORTED(const std::string& list);
uint8_t FUSE_STATE(const std::string& name);
void APPLY_ID(const std::string& list, uint8_t& status);
uint32_t ID_VALUE();
bool NEXT_FUSE_WORD(std::string& word, std::string& list);
void PARSE_ID_NUMBER(const std::string& word, uint32_t& value, bool& error);

// The ROM data list.
void ROM_DATA_PUT(uint32_t address, uint8_t byte, uint8_t& status, char kind);
void ROM_DATA_PUT_BYTE(uint32_t address, uint8_t byte, uint8_t& status);
void SET_FILL_ROM(int32_t value);
void RESOLVE_ROM_DATA_WORDS();
void SORT_ROM_DATA();

// Link phase 72 and its parts.
void BUILD_ROM_IMAGE();
void PROGRAM_CHECKSUM_ID(bool include_config_words);
void FILL_CHECKSUM_WORD();
void FILL_CRC_WORD();
uint16_t CRC16_UPDATE(uint16_t crc, uint8_t byte);

// The 12-bit value of program word w: its encoded instruction, 4095 when empty.
uint16_t PROGRAM_WORD_VALUE(uint32_t address);

// Writes an output file whole: into a temporary file beside it, which then
// takes its name. False when that fails: the file as it was stays, no
// temporary file is left.
bool WRITE_OUTPUT_FILE_WHOLE(const std::string& file_name, const std::string& bytes);

// Program-file format 2.
void WRITE_BINARY_IMAGE(std::string file_name, uint8_t& status);

// Installs INIT_FUSES into #device, the image's part of the compile
// set-up and the links of the #fuses, #id and #hexcomment handlers
// (InstallImageDirectives plugs in the handlers).
void InstallProgramImage();

}  // namespace lusk
