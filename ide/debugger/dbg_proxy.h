#pragma once
// The IDE's binding of one debugger driver library: the library is loaded by
// file name, its DBG_ exports are bound by name in a fixed order, and every
// call the IDE makes through a wrapper is bracketed so that the session can
// ask for the library to be unloaded while a call (a run that blocks while
// the driver pumps the IDE's events) is still in progress.
//
// Once an unload is requested, every wrapper raises TRequestUnloadException
// before it reaches the driver, and every wrapper that was in progress raises
// it after the driver returned. The exception is raised in the proxy's own
// frames only; the handlers that run nested inside a driver call catch it
// before control goes back into the driver.
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "platform/dynlib.h"

namespace dbg {

// The session is being stopped: abandon the current operation.
class TRequestUnloadException : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

// The address DBG_CLEAR_BREAK1 takes for all of them.
constexpr int32_t kEveryBreakpoint = -1;

// The library cannot be loaded or lacks an export; the text says which.
class TDbgProxyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One debugger option; the list operations touch only the name and the
// current value.
struct TdebugOption {
  std::string name;
  int32_t number = 0;
  std::string value;
  std::string text1, text2;
  int32_t number2 = 0;
};
using TdebugOptionList = std::vector<TdebugOption>;

// The first option whose name equals `name` ignoring case, or -1.
int FindDebugOption(const TdebugOptionList& list, std::string_view name);
void GetDebugOption(const TdebugOptionList& list, int index, TdebugOption& option);
void SetDebugOptionValue(TdebugOptionList& list, int index, std::string_view value);

// The download's progress as the caller sees it: false cancels.
using TDownloadProgress = std::function<bool(int32_t number, bool value, const std::string& text)>;

// The exports in binding order (58), then DBG_GET_DEVICE_INFO, which only
// the driver named "VOZ-UZA" must offer, and DBG_READ_HSTACK, which a
// driver may offer.
// clang-format off
#define DBG_PROXY_EXPORTS(X)                                                                                      \
  X(DBG_NAME) X(DBG_DLL_VERSION) X(DBG_GET_OPTIONS) X(DBG_ESTABLISH_COMMUNICATION)                                 \
  X(DBG_ESTABLISH_COMMUNICATION1) X(DBG_DOWNLOAD_TO_TARGET) X(DBG_RESET) X(DBG_UPDATE_FIRMWARE) X(DBG_TEST_TARGET) \
  X(DBG_TEST_ICD) X(DBG_TEST_PRODUCTION) X(DBG_IS_PORT_AVALIBLE) X(DBG_TEST_COMM) X(DBG_READ_REVISION)             \
  X(DBG_WRITE_REVISION) X(DBG_HALT) X(DBG_RUN) X(DBG_GET_TARGET_NAME) X(DBG_SET_TARGET_OUTPUT)                     \
  X(DBG_SEND_TARGET_INPUT) X(DBG_GO) X(DBG_GO1) X(DBG_GO2) X(DBG_STOP) X(DBG_STEP) X(DBG_STEP2) X(DBG_SET_BREAK1)   \
  X(DBG_CLEAR_BREAK1) X(DBG_READ_RAM) X(DBG_VALID_RAM) X(DBG_READ_ROM) X(DBG_READ_EEPROM) X(DBG_WRITE_RAM)         \
  X(DBG_WRITE_ROM) X(DBG_WRITE_EEPROM) X(DBG_READ_STACK) X(DBG_LAUNCH_CONFIGURATION) X(DBG_STARTLOG)               \
  X(DBG_FINISHLOG) X(DBG_SET_DIRECTORY) X(DBG_LOCK) X(DBG_GET_VERIFICATION_RESULTS) X(DBG_FORCE_CHIP)              \
  X(DBG_SET_WARNING_CALLBACK) X(DBG_SET_ERASE_MODE) X(DBG_READ_VDD) X(DBG_GET_SUPPORTED_TARGETS)                   \
  X(DBG_SET_BREAK_MODE) X(DBG_GET_CLOCK_SPEED) X(DBG_WRITE_HSTACK) X(DBG_BREVAN_SET_TARGET)                        \
  X(DBG_BREVAN_DEACTIVATE) X(DBG_SET18FJCHIP) X(DBG_GET_DEVICE_ID) X(DBG_SET_PROGRAMMING_VOLTAGE)                  \
  X(DBG_SET_TARGET_ERROR_CALLBACK) X(DBG_SET_RAM_BREAK) X(DBG_CLEAR_RAM_BREAK)
// clang-format on

// The display name of the USB driver, the one that lists its units.
constexpr const char* kUsbDriverName = "VOZ-UZA";

class TDbgProxy {
 public:
  // Loads and binds; TDbgProxyError with the message naming the file or the
  // first missing export. A half-bound library is disconnected and freed.
  explicit TDbgProxy(std::string fileName);
  ~TDbgProxy();
  TDbgProxy(const TDbgProxy&) = delete;
  TDbgProxy& operator=(const TDbgProxy&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The call bracket.
  void BeginCall();
  void EndCall();
  // Stops a running target and cancels a download on the first call, then
  // refuses every further call; true when no call into the driver is in
  // progress (bracketed or not).
  bool RequestUnload();
  void StopIfRunning();
  bool UnloadRequested() const { return unloadRequested_; }
  int NestingCount() const { return nesting_; }
  bool RunCallInProgress() const { return runCall_; }
  // A driver call has not returned yet: its wait pumps the messages.
  bool CallInProgress() const { return nesting_ > 0; }

  // ---- bracketed wrappers; `err` carries the driver's error text both ways
  std::string GetName();
  // Room for 256 descriptors; a count out of 0..256 reads at most 256.
  bool GetOptions(std::vector<std::string>& lines);
  bool EstablishCommunication1(std::string settingsFile, std::string& err);
  bool DownloadToTarget(std::string fileName, uint8_t& debugKernel, std::string& err, TDownloadProgress progress);
  bool Reset(std::string& err);
  bool ReadRevision(uint8_t& revision, std::string& err);
  bool GetTargetName(std::string& name, uint8_t flag, std::string& err);
  bool SetTargetOutput(TTargetOutputCallback callback);
  bool SendTargetInput(uint8_t character, std::string& err);
  bool Go2(int32_t& address, uint16_t& w, uint8_t& breakHit, std::string& err, uint8_t mode);
  bool Stop(std::string& err);
  bool Step2(int32_t& address, uint16_t& w, uint8_t unused, std::string& err);
  bool SetBreak1(int32_t address, std::string& err, uint8_t slot, uint8_t passCount);
  // kEveryBreakpoint removes every breakpoint the driver holds.
  bool ClearBreak1(int32_t address, std::string& err, uint8_t slot);
  bool ReadRam(uint16_t start, uint16_t count, uint8_t* buffer, std::string& err);
  bool ValidRam(uint16_t start, uint16_t count, uint8_t* flags, std::string& err);
  bool ReadEeprom(bool debugMode, uint16_t start, uint16_t count, uint8_t* buffer, std::string& err);
  bool WriteRam(uint16_t start, uint16_t count, const uint8_t* data, std::string& err);
  bool WriteRom(bool debugMode, int32_t address, int32_t count, const uint8_t* data, std::string& err);
  bool WriteEeprom(bool debugMode, uint16_t address, uint16_t count, const uint8_t* data, std::string& err);
  bool ReadStack(uint16_t& depth, uint8_t* buffer, std::string& err);
  // The return addresses of the target's hardware stack as the driver
  // gives them; false without the export.
  bool HasHardwareStack() const { return entries_.DBG_READ_HSTACK != nullptr; }
  bool ReadHardwareStack(uint16_t start, uint16_t count, uint8_t* buffer, std::string& err);
  bool LaunchConfiguration(std::string folder, TLaunchConnection& connection, std::string& err);
  bool StartLog(std::string& err);
  bool SetDirectory(std::string folder);
  // The error text goes to the driver as a copy: the caller's stays as set.
  bool GetVerificationResults(char* buffer, int32_t bufferSize, std::string err, uint32_t& length);
  bool ForceChip(std::string partName, std::string& err);
  bool GetClockSpeed(bool measure, double& clockMhz, std::string& err);
  bool BrevanSetTarget(char target, uint16_t setting, std::string& err);
  bool BrevanDeactivate(uint8_t mode, std::string& err);
  bool Set18FJChip(bool on, std::string& err);
  bool GetDeviceId(uint8_t families, std::string& text, std::string& err);
  bool SetProgrammingVoltage(bool on, std::string& err);
  bool SetRamBreak(uint16_t address, uint8_t mode, uint8_t value, std::string& err, uint8_t slot, uint8_t passCount);
  bool ClearRamBreak(uint16_t address, std::string& err, uint8_t slot);
  // Only on the driver named "VOZ-UZA".
  bool GetDeviceInfo(uint32_t& count, TIcdDeviceEntry* entries);

  // ---- exports the session calls directly, outside the bracket
  bool SetWarningCallback(TWarningCallback callback, std::string& err);
  bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, std::string& err);
  bool ReadVdd(uint8_t channel, double& volts, std::string& err);
  bool GetSupportedTargets(uint8_t& families, uint8_t& rawBits, std::string& err);

  // Forwards the driver's progress calls of a download to the caller's
  // callback; 0 (cancel) once the download is no longer allowed.
  static bool DownloadProgressThunk(int32_t number, bool value, const uint8_t* text);

 private:
  template <typename F>
  void BindExport(const char* name, F& slot);
  void Disconnect();
  template <typename Call>
  bool Bracketed(Call&& call);
  template <typename Call>
  bool Unbracketed(Call&& call);

  std::string fileName_;
  plat::DynamicLibrary module_;
  bool unloadRequested_ = false;
  bool runCall_ = false;
  int nesting_ = 0;
  int unbracketed_ = 0;
  struct Entries {
#define DBG_PROXY_ENTRY(name) decltype(&::name) name = nullptr;
    DBG_PROXY_EXPORTS(DBG_PROXY_ENTRY)
    DBG_PROXY_ENTRY(DBG_GET_DEVICE_INFO)
    DBG_PROXY_ENTRY(DBG_READ_HSTACK)
#undef DBG_PROXY_ENTRY
  } entries_;
};

// The binding order, for tests and messages.
const std::vector<const char*>& DbgExportNames();

}  // namespace dbg
