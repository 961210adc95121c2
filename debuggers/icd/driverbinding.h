#pragma once
// The driver libraries of the control program: loaded by file name at
// start-up, one of them current, its exports bound by name into the one
// entry table every other module calls.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "platform/dynlib.h"

namespace icd {

// The exports bound by BindDriverExports, in binding order.
#define ICD_BOUND_EXPORTS(X)                                                                                          \
  X(DBG_NAME) X(DBG_DLL_VERSION) X(DBG_GET_OPTIONS) X(DBG_ESTABLISH_COMMUNICATION) X(DBG_ESTABLISH_COMMUNICATION1)    \
  X(DBG_DOWNLOAD_TO_TARGET) X(DBG_DOWNLOAD_TO_TARGET1) X(DBG_RESET) X(DBG_UPDATE_FIRMWARE) X(DBG_TEST_TARGET)         \
  X(DBG_TEST_ICD) X(DBG_TEST_ICD1) X(DBG_TEST_PRODUCTION) X(DBG_IS_PORT_AVALIBLE) X(DBG_TEST_COMM)                     \
  X(DBG_READ_REVISION) X(DBG_WRITE_REVISION) X(DBG_HALT) X(DBG_RUN) X(DBG_MCLR_VDD) X(DBG_GET_TARGET_NAME)             \
  X(DBG_SET_TARGET_OUTPUT) X(DBG_SEND_TARGET_INPUT) X(DBG_GO) X(DBG_STOP) X(DBG_STEP) X(DBG_SET_BREAK1)                \
  X(DBG_CLEAR_BREAK1) X(DBG_READ_RAM) X(DBG_VALID_RAM) X(DBG_READ_ROM) X(DBG_READ_EEPROM) X(DBG_WRITE_RAM)             \
  X(DBG_WRITE_ROM) X(DBG_WRITE_EEPROM) X(DBG_READ_STACK) X(DBG_LAUNCH_CONFIGURATION) X(DBG_STARTLOG)                   \
  X(DBG_FINISHLOG) X(DBG_SET_DIRECTORY) X(DBG_FORCE_CHIP) X(DBG_ERASE_CHIP) X(DBG_UPLOAD_FROM_TARGET)                  \
  X(DBG_VERIFY_HEX_FILE) X(DBG_GET_VERIFICATION_RESULTS) X(DBG_SET_PROGRAMMING_VOLTAGE) X(DBG_VERIFY_BLANK)            \
  X(DBG_READ_CONFIGURATION) X(DBG_GET_DEVICE_ID) X(DBG_READ_VDD) X(DBG_CALC_CHECKSUM) X(DBG_SET_BREAK_MODE)            \
  X(DBG_SET_ERASE_MODE) X(DBG_DISCONNECT) X(DBG_SEND_LL_COMMAND) X(DBG_SET_WARNING_CALLBACK) X(DBG_GET_CLOCK_SPEED)    \
  X(DBG_GET_SUPPORTED_TARGETS) X(DBG_CALIBRATE_TARGET) X(DBG_MODIFY_ROM) X(DBG_MODIFY_EEPROM)                          \
  X(DBG_BREVAN_SET_TARGET) X(DBG_BREVAN_DEACTIVATE) X(DBG_BREVAN_BUTTON_PRESSED) X(DBG_BREVAN_SET_STATUS)              \
  X(DBG_SET_BURN_MODE) X(DBG_BREVAN_PRODUCTION) X(DBG_MIRELO_CHECK) X(DBG_BREVAN_CHECK) X(DBG_BREVAN_BUTTON_CONTROL)   \
  X(DBG_BREVAN_PRODUCTION_TEST) X(DBG_SET18FJCHIP) X(DBG_SET_TARGET_ERROR_CALLBACK)

// One entry per bound export, typed by the drivers' own header.
struct TDbgEntries {
#define ICD_ENTRY(name) decltype(&::name) name = nullptr;
  ICD_BOUND_EXPORTS(ICD_ENTRY)
#undef ICD_ENTRY
};

// Driver numbers.
enum : int { kSerialDriver = 0, kUsbDriver = 1, kThirdDriver = 2, kDriverCount = 3 };
extern const std::array<const char*, kDriverCount> kDriverLibraryNames;

// The record sent to every library at start-up.
TSwSupportInfo MakeSwSupportInfo(bool feature);

class TDriverLibraries {
 public:
  ~TDriverLibraries() { FreeDriverLibraries(); }

  // Loads the libraries that are not loaded yet; true when at least one is.
  bool LoadDriverLibraries();
  // Makes driver `index` current: the current one is disconnected first
  // (its failure changes nothing), then the new library's exports are bound
  // into a fresh table that replaces the old one only when complete.
  bool SelectDriver(int index);
  // Disconnects the current driver when it is bound, then frees them all.
  void FreeDriverLibraries();

  int CurrentDriver() const { return current_; }
  bool IsLoaded(int index) const { return libraries_[index] != nullptr; }
  // True while the table holds a complete bind of the current driver.
  bool Bound() const { return bound_; }
  const TDbgEntries& Dbg() const { return table_; }

  // Exports of every library, looked up at each call; a library without
  // them is skipped. The result and text are those of the last library
  // called (true when none has the export).
  bool StartDriverLogs(std::string& err);
  bool FinishDriverLogs(std::string& err);
  // The result of the last library called, false when none has it.
  bool SendSwSupportInfo(const TSwSupportInfo& info);
  bool SetSoftwareSupportInfo(bool feature) { return SendSwSupportInfo(MakeSwSupportInfo(feature)); }
  // DBG_GET_DEVICE_INFO of the USB library only. Without a unit the list
  // keeps the first entry, where the driver may leave a note ("DLL NOT
  // LOADED" when the bridge library is missing).
  bool GetUsbDeviceList(uint32_t& count, std::vector<TIcdDeviceEntry>& devices);
  // DBG_IS_PORT_AVALIBLE of the serial library only.
  bool IsComPortAvailable(int port);
  // DBG_GET_OPTIONS of the current driver, appended to `lines`.
  bool ListDriverOptions(std::vector<std::string>& lines);

 private:
  bool BindDriverExports(int index);
  bool CallLogs(const char* name, std::string& err);
  void* Lookup(int index, const char* name);

  std::array<std::unique_ptr<plat::DynamicLibrary>, kDriverCount> libraries_;
  int current_ = 0;
  TDbgEntries table_;
  bool bound_ = false;
};

// The program's libraries.
TDriverLibraries& Drivers();

}  // namespace icd
