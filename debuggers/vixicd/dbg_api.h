/*
 * Fixes the memory layout and the call signatures on which a host and a driver library must agree,
 * although a lookup by name checks neither. The records are packed to one byte, and the
 * static_asserts stop the build when a checked field moves. Results come back through the boolean,
 * the caller's buffers and, in most calls, an error text whose two parameters come from DBG_ERR.
 * That pair is not always last, so the parameter order has to be followed exactly.
 */
#pragma once
// The binary interface of the debugger driver libraries (dll/vixmirelo.so,
// dll/vixicd.so): the records and callbacks that cross it and the 94
// exported functions. Hosts bind the functions by name.
//
// Conventions:
// - A text is length-prefixed: one length byte, then the characters.
// - "text in" is such a text, read only.
// - "text out" is the caller's buffer and its capacity, the largest number
//   of characters it holds (the buffer has capacity + 1 bytes). `err` is
//   always a text out.
// - Boolean results and arguments are one byte.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"

#pragma pack(push, 1)

// A length-prefixed text field of n characters occupies n + 1 bytes.
template <int N>
struct TPascalText {
  // One byte limits a text to 255 characters, and only this count ends it: whatever chars holds
  // past length is not part of the text. A field for 32 characters takes 33 bytes, which puts
  // deviceDescription at 8 + 33 = 41.
  uint8_t length;
  char chars[N];
};

// The fields add up without gaps: 4 + 4 + 33 + 256 + 3 + 1292 + 64 = 1656. A new field has to take
// its bytes from a reserved area, or everything behind it moves for hosts that are already built.
struct TIcdInfoRecord {
  uint32_t size;                  // 1656
  uint32_t slotCount;
  TPascalText<32> firmwareVersion;
  TPascalText<255> deviceDescription;
  // Fills 297 to 299 so that the union starts at 300, a multiple of four; under the packing the
  // compiler adds no such bytes itself.
  uint8_t reserved1[3];
  // Two views of the same bytes: unit.firmwareMajor is slotInformation[4], since 304 - 300 = 4.
  // Writing through one view changes the other, so these bytes can hold slot data or unit data but
  // not both.
  union {
    uint8_t slotInformation[1292];
    struct {
      uint8_t unused[4];
      uint8_t firmwareMajor;      // offset 304
      uint8_t firmwareMinor;      // offset 305
      uint8_t hardwareRevision;   // offset 306
    } unit;
  };
  uint8_t reserved2[64];
};
static_assert(offsetof(TIcdInfoRecord, slotCount) == 4);
static_assert(offsetof(TIcdInfoRecord, firmwareVersion) == 8);
static_assert(offsetof(TIcdInfoRecord, deviceDescription) == 41);
static_assert(offsetof(TIcdInfoRecord, reserved1) == 297);
static_assert(offsetof(TIcdInfoRecord, slotInformation) == 300);
static_assert(offsetof(TIcdInfoRecord, unit.firmwareMajor) == 304);
static_assert(offsetof(TIcdInfoRecord, unit.hardwareRevision) == 306);
static_assert(offsetof(TIcdInfoRecord, reserved2) == 1592);
static_assert(sizeof(TIcdInfoRecord) == 1656);

struct TSwSupportInfo {
  uint32_t size;                  // must be 48
  uint32_t hostVersion;
  uint8_t valid;
  uint8_t reserved1[3];
  uint32_t fullSlotProtocol;
  uint8_t reserved2[32];
};
static_assert(offsetof(TSwSupportInfo, valid) == 8);
static_assert(offsetof(TSwSupportInfo, fullSlotProtocol) == 12);
static_assert(sizeof(TSwSupportInfo) == 48);

// DBG_GET_DEVICE_INFO takes these as an array, 516 bytes apart (256 + 256 + 4). The index field
// can differ from the entry's place in that array, so the two must not be exchanged.
struct TIcdDeviceEntry {
  TPascalText<255> description;
  TPascalText<255> serialNumber;
  uint32_t index;                 // position among all FTDI devices
};
static_assert(offsetof(TIcdDeviceEntry, serialNumber) == 256);
static_assert(offsetof(TIcdDeviceEntry, index) == 512);
static_assert(sizeof(TIcdDeviceEntry) == 516);

// Callbacks. Texts handed to them belong to the library.
typedef bool (*TProgressCallback)(int32_t percent, bool canCancel, const uint8_t* caption);
// Both arguments are length-prefixed texts, not C strings. Like the other callbacks it has no
// context argument, so a host reaches its own state through something global.
typedef uint8_t (*TWarningCallback)(const uint8_t* message, const uint8_t* caption);
typedef void (*TTargetErrorCallback)(uint8_t code);
typedef void (*TTargetOutputCallback)(uint8_t character);

// The pointer at offset 264 makes the record 272 bytes on a 64-bit host;
// the offsets before it are unchanged.
struct TSlaveFirmwareRecord {
  uint32_t notRead1;
  TPascalText<255> fileName;
  uint8_t slot;
  // Fills 261 to 263 so that the pointer starts at 264, a multiple of both 4 and 8.
  uint8_t notRead2[3];
  TProgressCallback progress;
};
static_assert(offsetof(TSlaveFirmwareRecord, fileName) == 4);
static_assert(offsetof(TSlaveFirmwareRecord, slot) == 260);
static_assert(offsetof(TSlaveFirmwareRecord, progress) == 264);
static_assert(sizeof(TSlaveFirmwareRecord) == 264 + sizeof(void*));

// The result record of DBG_UPDATE_SLAVE_FW: only the error text is written.
struct TSlaveFirmwareResult {
  uint32_t notWritten;
  TPascalText<255> errorText;
};
static_assert(offsetof(TSlaveFirmwareResult, errorText) == 4);

struct TSlaveStatusRecord {
  uint32_t size;                  // 72
  uint8_t status[68];
};
static_assert(sizeof(TSlaveStatusRecord) == 72);

struct TTestExRequest {
  uint32_t notRead;
  uint32_t testNumber;            // 0 or 1
};
static_assert(offsetof(TTestExRequest, testNumber) == 4);

struct TTestExResult {
  uint8_t notWritten[12];
  TPascalText<255> resultText;
};
static_assert(offsetof(TTestExResult, resultText) == 12);

struct TLaunchConnection {
  uint32_t comPort;
  uint32_t baudRate;
};
static_assert(sizeof(TLaunchConnection) == 8);

// One line of DBG_GET_OPTIONS.
typedef TPascalText<255> TOptionLine;
static_assert(sizeof(TOptionLine) == 256);

#pragma pack(pop)

// The error text of most exports: buffer and capacity.
#define DBG_ERR uint8_t *err, int32_t errCapacity

// Identity and library state
SUITE_EXPORT void DBG_NAME(uint8_t* result);
// No capacity is passed here or to DBG_NAME, so the library cannot tell how much room there is. A
// buffer of 256 bytes holds the longest length-prefixed text.
SUITE_EXPORT void DBG_DLL_VERSION(uint8_t* result);
// This call and the two after it have no error text, so false is all that a host learns of a
// failure.
SUITE_EXPORT bool DBG_LOCK();
SUITE_EXPORT bool DBG_SET_SW_SUPPORT_INFO(const TSwSupportInfo* info);
SUITE_EXPORT bool DBG_SET_DIRECTORY(const uint8_t* directory);
SUITE_EXPORT bool DBG_SET_WARNING_CALLBACK(TWarningCallback callback, DBG_ERR);
SUITE_EXPORT bool DBG_SET_TARGET_ERROR_CALLBACK(TTargetErrorCallback callback, DBG_ERR);
SUITE_EXPORT bool DBG_STARTLOG(DBG_ERR);
SUITE_EXPORT bool DBG_FINISHLOG(DBG_ERR);

// Units and sessions
SUITE_EXPORT bool DBG_GET_DEVICE_INFO(uint32_t* count, TIcdDeviceEntry* devices);
SUITE_EXPORT bool DBG_MIRELO_CHECK();
SUITE_EXPORT bool DBG_BREVAN_CHECK();
SUITE_EXPORT bool DBG_IS_PORT_AVALIBLE(int32_t comPort);
SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION(const uint8_t* settingsFile, DBG_ERR);
SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION1(const uint8_t* settingsFile, DBG_ERR);
SUITE_EXPORT bool DBG_DISCONNECT(DBG_ERR);
SUITE_EXPORT bool DBG_GET_ICD_INFO(TIcdInfoRecord* info);
SUITE_EXPORT bool DBG_GET_OPTIONS(TOptionLine* lines, int32_t* count);
SUITE_EXPORT bool DBG_LAUNCH_CONFIGURATION(const uint8_t* folder, TLaunchConnection* connection, DBG_ERR);
// The slot argument is pointer-sized: slot programmers hand a record.
SUITE_EXPORT bool DBG_SET_SLOT(intptr_t slot, DBG_ERR);
SUITE_EXPORT bool DBG_ICD_RESET(DBG_ERR);
SUITE_EXPORT bool DBG_TEST_COMM(int32_t comPort, DBG_ERR);
SUITE_EXPORT bool DBG_TEST_ICD(DBG_ERR);
SUITE_EXPORT bool DBG_TEST_ICD1(uint8_t* identity, int32_t identityCapacity, DBG_ERR);
SUITE_EXPORT bool DBG_READ_REVISION(uint8_t* revision, DBG_ERR);
SUITE_EXPORT bool DBG_WRITE_REVISION(uint8_t revision, DBG_ERR);
SUITE_EXPORT bool DBG_START_BOOTLOADER(DBG_ERR);
SUITE_EXPORT bool DBG_SEND_LL_COMMAND(uint8_t kind, const uint8_t* script, uint8_t* response,
                                      int32_t responseCapacity, DBG_ERR);

// Firmware
SUITE_EXPORT bool DBG_UPDATE_FIRMWARE(const uint8_t* fileName, TProgressCallback progress, DBG_ERR);
// Takes its arguments in a record and returns its error text in result, where the field itself
// limits the text to 255 characters.
SUITE_EXPORT bool DBG_UPDATE_SLAVE_FW(const TSlaveFirmwareRecord* request, TSlaveFirmwareResult* result);

// Target detection and modes
SUITE_EXPORT bool DBG_TEST_TARGET(uint8_t* chipName, int32_t chipNameCapacity, DBG_ERR);
SUITE_EXPORT bool DBG_GET_TARGET_NAME(uint8_t* name, int32_t nameCapacity, uint8_t flag, DBG_ERR);
SUITE_EXPORT bool DBG_FORCE_CHIP(const uint8_t* partName, DBG_ERR);
SUITE_EXPORT bool DBG_SET18FJCHIP(uint8_t enable, DBG_ERR);
SUITE_EXPORT bool DBG_GET_SUPPORTED_TARGETS(uint8_t* families, uint8_t* rawBits, DBG_ERR);
SUITE_EXPORT bool DBG_GET_DEVICE_ID(uint8_t families, uint8_t* lines, int32_t linesCapacity, DBG_ERR);
SUITE_EXPORT bool DBG_SET_ERASE_MODE(uint8_t eraseMode, uint8_t programMode, DBG_ERR);
SUITE_EXPORT bool DBG_SET_BURN_MODE(uint8_t mode, DBG_ERR);
SUITE_EXPORT bool DBG_SET_BREAK_MODE(uint8_t mode, DBG_ERR);

// Programming
SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET1(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                          DBG_ERR, uint8_t mode);
SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                         DBG_ERR);
SUITE_EXPORT bool DBG_ERASE_CHIP(uint8_t mode, DBG_ERR);
SUITE_EXPORT bool DBG_VERIFY_HEX_FILE(const uint8_t* fileName, TProgressCallback progress, DBG_ERR);
// The error text here is a 256-byte text without a capacity argument.
SUITE_EXPORT bool DBG_GET_VERIFICATION_RESULTS(char* buffer, int32_t bufferSize, uint32_t* length,
                                               uint8_t* err);
SUITE_EXPORT bool DBG_VERIFY_BLANK(uint8_t area, uint8_t option, TProgressCallback progress, DBG_ERR);
// Two outputs with separate capacities come before the error pair. Swapping the capacities would
// let one output run past the smaller buffer.
SUITE_EXPORT bool DBG_READ_CONFIGURATION(uint8_t* configBytes, int32_t configBytesCapacity, uint8_t* configText,
                                         int32_t configTextCapacity, DBG_ERR);
SUITE_EXPORT bool DBG_UPLOAD_FROM_TARGET(const uint8_t* fileName, TProgressCallback progress, DBG_ERR);
SUITE_EXPORT bool DBG_CALC_CHECKSUM(uint16_t* checksum, TProgressCallback progress, DBG_ERR);
SUITE_EXPORT bool DBG_SET_PROGRAMMING_VOLTAGE(uint8_t on, DBG_ERR);
// The buffer has no capacity argument, so count alone tells how much is asked for, and the caller
// must size the buffer to match before the call.
SUITE_EXPORT bool DBG_READ_ROM(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, DBG_ERR);
SUITE_EXPORT bool DBG_WRITE_ROM(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, DBG_ERR);
// Address and count are 16 bits wide here, but 32 for ROM. A wider value loses its upper part on
// the way in: 0x10000 arrives as 0.
SUITE_EXPORT bool DBG_READ_EEPROM(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, DBG_ERR);
SUITE_EXPORT bool DBG_WRITE_EEPROM(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data,
                                   DBG_ERR);
// Returns nothing and has no error text, so the call itself does not tell whether it worked. The
// lower-case name is part of the interface, because hosts look it up by name.
SUITE_EXPORT void dbg_test_read_prog_data(int32_t start, int32_t count, const uint8_t* fileName);

// Debugging
SUITE_EXPORT bool DBG_RESET(DBG_ERR);
// The mode comes after the error pair. A host that declares it in front would have its value taken
// for a pointer.
SUITE_EXPORT bool DBG_GO1(int32_t* address, uint8_t* reg, uint8_t* breakHit, DBG_ERR, uint8_t mode);
SUITE_EXPORT bool DBG_GO(int32_t* address, uint8_t* reg, uint8_t* breakHit, DBG_ERR);
// Here reg is 16 bits wide, while DBG_GO and DBG_GO1 use one byte. A one-byte variable passed to
// this call would let the second byte overwrite what lies beside it. DBG_STEP2 differs from
// DBG_STEP in the same way.
SUITE_EXPORT bool DBG_GO2(int32_t* address, uint16_t* reg, uint8_t* breakHit, DBG_ERR, uint8_t mode);
SUITE_EXPORT bool DBG_STEP(int32_t* address, uint8_t* reg, uint8_t flag, DBG_ERR);
SUITE_EXPORT bool DBG_STEP2(int32_t* address, uint16_t* reg, uint8_t flag, DBG_ERR);
SUITE_EXPORT bool DBG_STOP(DBG_ERR);
SUITE_EXPORT bool DBG_SET_BREAK1(int32_t address, DBG_ERR, uint8_t option1, uint8_t option2);
SUITE_EXPORT bool DBG_SET_BREAK(int32_t address, DBG_ERR);
SUITE_EXPORT bool DBG_CLEAR_BREAK1(int32_t address, DBG_ERR, uint8_t option);
SUITE_EXPORT bool DBG_CLEAR_BREAK(int32_t address, DBG_ERR);
// The options are split around the error pair, two before it and two after. Grouping them would
// change the signature for hosts that already bind this name, and no build error on their side
// would show it.
SUITE_EXPORT bool DBG_SET_RAM_BREAK(uint16_t address, uint8_t option1, uint8_t option2, DBG_ERR, uint8_t option3,
                                    uint8_t option4);
SUITE_EXPORT bool DBG_CLEAR_RAM_BREAK(uint16_t address, DBG_ERR, uint8_t option);
SUITE_EXPORT bool DBG_READ_RAM(uint16_t address, uint16_t count, uint8_t* buffer, DBG_ERR);
SUITE_EXPORT bool DBG_WRITE_RAM(uint16_t address, uint16_t count, const uint8_t* data, DBG_ERR);
SUITE_EXPORT bool DBG_VALID_RAM(uint16_t address, uint16_t count, uint8_t* map, DBG_ERR);
SUITE_EXPORT bool DBG_READ_STACK(uint16_t* depth, uint8_t* buffer, DBG_ERR);
SUITE_EXPORT bool DBG_READ_HSTACK(uint16_t start, uint16_t count, uint8_t* buffer, DBG_ERR);
SUITE_EXPORT bool DBG_WRITE_HSTACK(uint16_t start, uint16_t count, const uint8_t* data, DBG_ERR);
// Has no debug byte in front, unlike DBG_WRITE_ROM, so the two signatures are not interchangeable
// although the other parameters match.
SUITE_EXPORT bool DBG_MODIFY_ROM(int32_t address, int32_t count, const uint8_t* data, DBG_ERR);
SUITE_EXPORT bool DBG_MODIFY_EEPROM(uint16_t address, uint16_t count, const uint8_t* data, DBG_ERR);
SUITE_EXPORT bool DBG_SET_TARGET_OUTPUT(TTargetOutputCallback callback);
SUITE_EXPORT bool DBG_SEND_TARGET_INPUT(uint8_t character, DBG_ERR);

// Target power and measurements
SUITE_EXPORT bool DBG_HALT(DBG_ERR);
SUITE_EXPORT bool DBG_RUN(DBG_ERR);
SUITE_EXPORT bool DBG_MCLR_VDD(DBG_ERR);
SUITE_EXPORT bool DBG_READ_VDD(uint8_t channel, double* volts, DBG_ERR);
SUITE_EXPORT bool DBG_GET_CLOCK_SPEED(uint8_t measure, double* clock, DBG_ERR);
SUITE_EXPORT bool DBG_CALIBRATE_TARGET(uint16_t* calibrationWord, int32_t value, DBG_ERR, uint8_t skipDownload);

// Production programmer and hardware tests
SUITE_EXPORT bool DBG_TEST_PRODUCTION(uint8_t test, uint8_t revision, uint8_t* firmwareVersion,
                                      int32_t firmwareVersionCapacity, uint8_t* currentMa, uint8_t* vdd,
                                      uint8_t* vpp, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_SET_TARGET(char target, uint16_t setting, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_DEACTIVATE(uint8_t mode, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_BUTTON_PRESSED(uint8_t* pressed, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_SET_STATUS(uint8_t status, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_PRODUCTION(DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_BUTTON_CONTROL(uint8_t mode, DBG_ERR);
SUITE_EXPORT bool DBG_BREVAN_PRODUCTION_TEST(DBG_ERR);

// Slot and gang programmers
SUITE_EXPORT bool DBG_SET_SLAVE_SS(void* settings, int32_t value);
SUITE_EXPORT bool DBG_GET_SLAVE_STATUS(TSlaveStatusRecord* status, int32_t* slot);
// Neither this call nor DBG_GET_SLAVE_STATUS takes an err buffer; the text of this one belongs in
// the resultText field of the result record.
SUITE_EXPORT bool DBG_TEST_EX(const TTestExRequest* request, TTestExResult* result);

#undef DBG_ERR
