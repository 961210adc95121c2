#pragma once
// The USB bridge library's calls, bound by name from a provider. The
// signatures are this driver's own: the operations the transport uses, with
// status codes 0 (ok) to 6 and a few flag values fixed by the transport.
//
// Providers:
// - the built-in back end over libftdi1 (loaded at run time), the default;
// - a shared library named by the environment variable SUITE_D2XX, which
//   exports the FT_* names (the test provider of the simulated unit);
// - any name lookup handed to BindD2xx (tests in the same process).
#include <cstdint>
#include <functional>
#include <string>

namespace icd {

using FtHandle = void*;
using FtStatus = uint32_t;

enum : FtStatus {
  kFtOk = 0,
  kFtInvalidHandle = 1,
  kFtDeviceNotFound = 2,
  kFtDeviceNotOpened = 3,
  kFtIoError = 4,
  kFtInsufficientResources = 5,
  kFtInvalidParameter = 6,
};

// FT_ListDevices flags.
constexpr uint32_t kFtListNumberOnly = 0x80000000;
constexpr uint32_t kFtListByIndexSerial = 0x40000001;
constexpr uint32_t kFtListByIndexDescription = 0x40000002;
// FT_OpenEx flags.
constexpr uint32_t kFtOpenBySerial = 1;
constexpr uint32_t kFtOpenByDescription = 2;
// FT_Purge masks.
constexpr uint32_t kFtPurgeRx = 1;
constexpr uint32_t kFtPurgeTx = 2;
// Modem status bits.
constexpr uint32_t kFtCts = 0x10;
constexpr uint32_t kFtDsr = 0x20;

// What FT_EE_Read fills: the caller owns the four text buffers (32, 16, 64
// and 16 bytes, zero-terminated).
struct FtEepromData {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  char* manufacturer = nullptr;
  char* manufacturerId = nullptr;
  char* description = nullptr;
  char* serialNumber = nullptr;
};

struct D2xxFunctions {
  // optional
  FtStatus (*GetLibraryVersion)(uint32_t* version) = nullptr;
  FtStatus (*SetLatencyTimer)(FtHandle, uint8_t ms) = nullptr;
  FtStatus (*SetEventNotification)(FtHandle, uint32_t mask, void* event) = nullptr;
  // required
  FtStatus (*EE_Read)(FtHandle, FtEepromData*) = nullptr;
  FtStatus (*EE_Program)(FtHandle, FtEepromData*) = nullptr;
  FtStatus (*SetDivisor)(FtHandle, uint16_t) = nullptr;
  FtStatus (*Open)(int32_t index, FtHandle*) = nullptr;
  FtStatus (*Close)(FtHandle) = nullptr;
  FtStatus (*Read)(FtHandle, void* buffer, uint32_t count, uint32_t* got) = nullptr;
  FtStatus (*Write)(FtHandle, const void* data, uint32_t count, uint32_t* written) = nullptr;
  FtStatus (*SetBaudRate)(FtHandle, uint32_t baud) = nullptr;
  FtStatus (*SetDataCharacteristics)(FtHandle, uint8_t wordLength, uint8_t stopBits, uint8_t parity) = nullptr;
  FtStatus (*SetFlowControl)(FtHandle, uint16_t flow, uint8_t xon, uint8_t xoff) = nullptr;
  FtStatus (*ResetDevice)(FtHandle) = nullptr;
  FtStatus (*SetDtr)(FtHandle) = nullptr;
  FtStatus (*ClrDtr)(FtHandle) = nullptr;
  FtStatus (*SetRts)(FtHandle) = nullptr;
  FtStatus (*ClrRts)(FtHandle) = nullptr;
  FtStatus (*GetModemStatus)(FtHandle, uint32_t* status) = nullptr;
  FtStatus (*SetChars)(FtHandle, uint8_t event, uint8_t eventEnabled, uint8_t error, uint8_t errorEnabled) = nullptr;
  FtStatus (*Purge)(FtHandle, uint32_t mask) = nullptr;
  FtStatus (*SetTimeouts)(FtHandle, uint32_t readMs, uint32_t writeMs) = nullptr;
  FtStatus (*GetQueueStatus)(FtHandle, uint32_t* queued) = nullptr;
  // arg1: a uint32_t* count (number only) or the index; arg2: the text buffer.
  FtStatus (*ListDevices)(void* arg1, void* arg2, uint32_t flags) = nullptr;
  // arg: the zero-terminated serial number or description.
  FtStatus (*OpenEx)(void* arg, uint32_t flags, FtHandle*) = nullptr;
  FtStatus (*SetBreakOff)(FtHandle) = nullptr;
  FtStatus (*SetBreakOn)(FtHandle) = nullptr;
  FtStatus (*GetStatus)(FtHandle, uint32_t* rx, uint32_t* tx, uint32_t* events) = nullptr;
};

using SymbolLookup = std::function<void*(const char* name)>;

// Binds every name through `lookup`; true when all required names were found
// (the optional ones may be missing). `source` names the provider in the log.
bool BindD2xx(const SymbolLookup& lookup, const std::string& source);
// Binds the provider the environment chooses (see above).
bool BindDefaultD2xx();
void UnbindD2xx();
bool D2xxAvailable();
const D2xxFunctions& Ft();
// The provider's name and library version for the log.
std::string LibraryVersionText();

// The last status recorded by the transport.
FtStatus LastFtStatus();
std::string LastFtStatusText();
std::string FtStatusText(FtStatus code);
void RecordFtStatus(const std::string& operation, FtStatus code);
// A sentence the provider adds to the next recorded failure's text (the
// built-in back end explains a refused permission with it).
void SetFtStatusDetail(const std::string& detail);
// Records a failure; true for kFtOk.
bool FtStatusOk(const std::string& operation, FtStatus code);

// The built-in back end over libftdi1: a lookup of the FT_* names, or an
// empty function when libftdi1 cannot be loaded.
SymbolLookup LibFtdiProvider();

}  // namespace icd
