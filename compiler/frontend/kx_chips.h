#pragma once
// The current device of a compilation: a copy of the part's record from the
// device database with its debugger record, the RAM usage map variables are
// placed from, and the device settings that #device options change. Every
// other part of the compiler asks this model what the target has.
#include <array>
#include <cstdint>
#include <string>

#include "kx_chipr.h"

namespace lusk {

constexpr size_t kRamMapBytes = 2048;
using RamMap = std::array<uint8_t, kRamMapBytes>;

// Settings beside the part itself (reset at selection, changed by options).
struct DeviceSettings {
  uint8_t pointer_bits = 5;        // 5 or 8
  uint8_t pointer_bytes = 1;       // 1 or 2
  uint32_t clock = 4000000;
  uint8_t adc_resolution = 8;
  bool async_eeprom_write = false;
  uint8_t overload_mode = 1;       // 0 keyword, 1 automatic
  bool strings_in_ram = false;
  uint8_t const_mode = 0;          // 0 ROM with RAM copy, 1 read-only, 2 ROM
  bool percent_f = true;
  uint8_t test_mode = 0;           // 0 or 255
  bool icd_mode = false;
  bool emulator = false;
  bool high_interrupts = false;
  bool enhanced_core = false;
};
DeviceSettings& DEVICE_SETTINGS();

// Selection and reset.
void RESET_DEVICE_STATE();
// The compile set-up's settings (overload, strings in RAM, const mode, test mode).
void RESET_COMPILER_SETTINGS();
bool SELECT_DEVICE(const std::string& name);
void MARK_CODE_STARTED();
void LOAD_NAME_LISTS();
const kx::TChipRecord& CURRENT_DEVICE();
const kx::TIcdRecord& CURRENT_ICD_RECORD();
// One labelled field of the current part (0 when the label is unknown).
uint32_t DEVICE_FIELD(const char* label);

// RAM.
void INIT_RAM_MAP();
bool RAM_BYTE_FREE(uint32_t address);
// A byte of the part's general-purpose RAM (not a special register, a
// mirror or a byte the part lacks), as its device record maps it.
bool GENERAL_PURPOSE_RAM(uint32_t address);
// 0 reserved, 2 not reservable, 10 the debugger uses the byte.
uint8_t RESERVE_RAM_BYTE(uint32_t address);
uint16_t RAM_BYTES_RESERVED();
void COPY_RAM_MAP(RamMap& out);
void COPY_INITIAL_RAM_MAP(RamMap& out);
uint8_t SCRATCH_START();
// With 5-bit pointers on a part with several RAM banks, once the program
// places data beyond bank 0 (where FSR's bank bits are the pointer's too),
// FSR is mirrored in a save byte that ends the scratch area.
bool FSR_MIRRORED();
uint8_t SCRATCH_SIZE();
// Bytes of the scratch area that keep FSR's value (and W during its reload):
// two where pointers are 8 bits or the part has port E, else one.
uint8_t SAVE_BYTE_COUNT();
// The save bytes end the scratch area, unless that puts the first of them in
// banked RAM (a part with several banks whose shared bytes are few): there
// they start it, every bank reaching them, and the scratch bytes follow.
bool SAVE_BYTES_LEAD_SCRATCH();
// The first scratch byte proper (behind leading save bytes).
uint8_t FIRST_SCRATCH_BYTE();
// RAM banks of the part: the bank holding its highest RAM byte, rounded up
// to the 1, 2, 4 or 8 banks FSR bits 5..7 select.
int DEVICE_RAM_BANKS();
void NEED_EXTRA_SCRATCH();
// Values of 16 bits and more want the extra scratch bytes as well; only
// some of their code uses them, so a program they alone make too large
// for its RAM is compiled again without them (NARROW_SCRATCH_MAY_SERVE),
// and kept when its code leaves the bytes alone.
void NEED_SCRATCH_FOR_WIDE_VALUES();
bool EXTRA_SCRATCH_NEEDED();
// The state of that second compile: not tried yet, running, or refused
// (the code needed the bytes); set by the compile's driver.
enum class ScratchTrial { Allowed, Narrow, Refused };
void SET_SCRATCH_TRIAL(ScratchTrial trial);
ScratchTrial SCRATCH_TRIAL();
// Whether a program out of RAM may try the narrow area: wide values alone
// asked for the extra bytes, no try was made, and the part's save bytes
// share the scratch bytes past the first two (8-bit pointers or port E),
// so that only a program whose code uses both needs them apart.
bool NARROW_SCRATCH_MAY_SERVE();
bool ICD_RESERVED_RAM(uint32_t address);
constexpr uint16_t BANKED_RAM_START() { return 16; }

// Program memory. The ROM segment set-up records an external memory range.
void SET_EXTERNAL_MEMORY_RANGE(uint32_t low, uint32_t high);
uint32_t ROM_SIZE();
uint32_t ROM_START();
uint8_t ROM_ADDRESS_TYPE();
uint8_t ROM_PAGE_COUNT();
bool IS_14BIT_MULTI_PAGE();
uint32_t RESET_VECTOR_ADDRESS();
uint32_t CONFIG_ADDRESS();
uint16_t HARDWARE_STACK_LEVELS();

// Fuses.
bool FIND_FUSE(const std::string& name, uint16_t& mask, uint16_t& value, uint8_t& word);
uint8_t CONFIG_WORD_COUNT();
std::string FUSE_NAMES_FOR_WORD(uint8_t word, uint16_t value);
uint16_t DEFAULT_CONFIG_WORD(uint8_t word);
std::string ICD_FUSE_LIST();

// Ports and pins. A part whose registers name PORTA, PORTB ... uses those
// registers for its ports; other parts use the fixed numbering.
uint16_t PORT_REGISTER(char letter);
char PORT_LETTER(uint16_t reg);
uint16_t TRIS_REGISTER(char letter);
uint16_t PIN_BIT_ADDRESS(const std::string& pin);
std::string PIN_NAME(uint16_t bit_address);
uint16_t PIN_CODE_ADDRESS(uint8_t code);
bool PIN_EXISTS(uint16_t reg, uint8_t bit);
bool PORT_EXISTS(uint16_t reg);
bool DEVICE_HAS_PORT_E();
inline uint16_t MAP_REGISTER(uint16_t reg) { return reg; }
inline uint16_t MAP_BIT_ADDRESS(uint16_t bit_address) { return uint16_t(MAP_REGISTER(bit_address / 8) * 8 + bit_address % 8); }

// Register names.
std::string SFR_ADDRESS_TEXT(const std::string& name);
std::string SFR_BIT_TEXT(const std::string& name);

// Families.
uint8_t DEVICE_FAMILY();
bool IS_14BIT_OR_PIC18();
// The 12-bit parts of the enhanced core (the ones with a four-level stack)
// reach the bank of a direct address through their BSR, set with MOVLB,
// not through FSR's bank bits.
bool SELECTS_BANK_WITH_MOVLB();
// The compiler emits no MOVLB for data: on those parts it keeps every
// variable and scratch byte in bank 0. The text that says so of `what`.
std::string MOVLB_BANK_LIMIT_TEXT(const std::string& what);
constexpr uint8_t COMPILER_FAMILY() { return 0; }
void FAMILY_NAME(uint8_t code, std::string& text);

// One-field accessors.
std::string DEVICE_NAME();
uint16_t DEVICE_ID();
uint16_t DEVICE_MPLAB_ID();
uint16_t DEVICE_PAR_CODE();
uint8_t DEVICE_LAST_ACCESS_LOC();
uint16_t DEVICE_DATA_EE_SIZE16();
uint8_t DEVICE_DATA_EE_TYPE();
bool DEVICE_SHARED_70_7F();
bool DEVICE_HAS_ICD();
uint8_t DEVICE_ICD_ID();
bool DEVICE_ICD_NEEDS_NOSTVREN();
bool DEVICE_HAS_ERRATUM(unsigned n);
bool DEVICE_ONLY_3V();
bool DEVICE_UART_9BIT();
bool DEVICE_HAS_SPI();
uint8_t DEVICE_USB();
bool DEVICE_CAN();
uint8_t DEVICE_LOW_POWER_REG();
uint8_t DEVICE_I2C_SLAVE();
uint8_t DEVICE_I2C_MASTER();
uint8_t DEVICE_ADV_SSP();
uint8_t DEVICE_PSP();
uint8_t DEVICE_DIRECT_LCD();
uint8_t DEVICE_ULP_WAKEUP();
bool DEVICE_HAS_CCP(unsigned n);
uint8_t DEVICE_ADC_CONTINUOUS();
uint8_t DEVICE_OSCCAL_LOCATION();
uint8_t DEVICE_POWER_ON_RESET();
uint8_t DEVICE_COMPARATOR();
uint8_t DEVICE_OSCCON_FORMAT();
bool DEVICE_HAS_TRIS();
uint8_t DEVICE_SLEW_CONTROL();
uint8_t DEVICE_ADC_CHANNELS();
uint8_t DEVICE_ADC_BITS();
uint8_t DEVICE_FLASH_ACCESS();
uint32_t DEVICE_ID_LOCATION();
void DEVICE_INTERRUPT_SET(std::array<uint8_t, 32>& out);
bool DEVICE_HAS_TIMER(unsigned n);
uint16_t WDT_CONTROL_REG();
constexpr uint16_t COMPARATOR_CONTROL_REG() { return 7; }
bool ICD_MODE();
bool DEVICE_SELECTED();
bool CODE_STARTED();

// Device settings: applies one #device option item (upper case, no blanks
// around '='); false when nothing in it was recognised.
bool DEVICE_OPTIONS(const std::string& text);
uint8_t ADC_RESOLUTION();

// Installs the model's functions into the front end's links.
void InstallDeviceModel();

}  // namespace lusk
