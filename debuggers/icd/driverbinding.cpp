/*
 * Loads the driver libraries and gives the program one table of entry points for the driver in
 * use. LoadDriverLibraries must come first; SelectDriver then disconnects the current driver and
 * binds all listed exports of the chosen one. Logs, support information, the USB list and the port
 * check look their export up by name instead, so they need a loaded library but no selected
 * driver.
 */
#include "driverbinding.h"

#include "drivertext.h"
#include "icddirs.h"
#include "icdmessages.h"
#include "platform/debug_output.h"
#include "utility.h"

namespace icd {

namespace {

#define ICD_COUNT(name) +1
// Each listed name expands to +1, so the sum is the length of the list. Whoever adds or removes an
// export must change the number too.
static_assert(0 ICD_BOUND_EXPORTS(ICD_COUNT) == 73, "the binding order lists 73 exports");
#undef ICD_COUNT

// Fills `table` from `library`; false with the first missing name.
bool BindInto(plat::DynamicLibrary& library, TDbgEntries& table, std::string& missing) {
// The pointer type comes from the export's own declaration, so a table entry cannot drift from its
// prototype. The first name not found ends the binding.
#define ICD_BIND(name)                                      \
  table.name = library.Bind<decltype(&::name)>(#name);      \
  if (!table.name) {                                        \
    missing = #name;                                        \
    return false;                                           \
  }
  ICD_BOUND_EXPORTS(ICD_BIND)
#undef ICD_BIND
  return true;
}

}  // namespace

// The position is the driver index used throughout, so the order must stay in step with
// kSerialDriver and kUsbDriver.
const std::array<const char*, kDriverCount> kDriverLibraryNames = {"vixicd", "vixmirelo", "Tarvelu"};

TSwSupportInfo MakeSwSupportInfo(bool feature) {
  TSwSupportInfo info{};
  info.size = sizeof info;
  info.hostVersion = 0x04000000;
  info.valid = 1;
  info.fullSlotProtocol = feature ? 1 : 0;
  return info;
}

TDriverLibraries& Drivers() {
  static TDriverLibraries drivers;
  return drivers;
}

// Can be called again: libraries already open are kept and only the others are tried. One loaded
// library is enough for true.
bool TDriverLibraries::LoadDriverLibraries() {
  bool any = false;
  for (int i = 0; i < kDriverCount; ++i) {
    if (!libraries_[i]) {
      auto library = std::make_unique<plat::DynamicLibrary>();
      if (library->Open(DriverLibraryPath(kDriverLibraryNames[i])))
        libraries_[i] = std::move(library);
      else
        plat::DebugOutput(library->Error());
    }
    any = any || libraries_[i];
  }
  return any;
}

// The old driver has to disconnect before the table changes hands. If it refuses, it stays
// selected and the call fails.
bool TDriverLibraries::SelectDriver(int index) {
  if (bound_ && libraries_[current_]) {
    PascalText err;
    if (!table_.DBG_DISCONNECT(err.out(), PascalText::kCapacity)) return false;
  }
  if (index < 0 || index >= kDriverCount || !libraries_[index]) return false;
  return BindDriverExports(index);
}

bool TDriverLibraries::BindDriverExports(int index) {
  // Binding goes into a separate table, so a missing export leaves table_ and current_ with the
  // previous driver.
  TDbgEntries fresh;
  std::string missing;
  if (!BindInto(*libraries_[index], fresh, missing)) {
    kx::ShowXMessageBox("Could not load function: " + missing + ". Make sure you are running the latest version.",
                        "ICD Error", 1);
    return false;
  }
  current_ = index;
  table_ = fresh;
  bound_ = true;
  PascalText err;
  if (!table_.DBG_SET_WARNING_CALLBACK(&DriverWarningCallback, err.out(), PascalText::kCapacity))
    kx::ShowXMessageBox(err.str(), "ICD Error", 1);
  return true;
}

void TDriverLibraries::FreeDriverLibraries() {
  if (bound_ && libraries_[current_]) {
    PascalText err;
    table_.DBG_DISCONNECT(err.out(), PascalText::kCapacity);
  }
  // The entries point into the libraries, so they are cleared before the libraries are released;
  // the disconnect above still needs both.
  table_ = TDbgEntries();
  bound_ = false;
  for (auto& library : libraries_) library.reset();
}

void* TDriverLibraries::Lookup(int index, const char* name) {
  return libraries_[index] ? libraries_[index]->Symbol(name) : nullptr;
}

// Both log exports are called through the type of DBG_STARTLOG, so their signatures must stay the
// same. When no library has the export, the result is true and err is untouched.
bool TDriverLibraries::CallLogs(const char* name, std::string& err) {
  bool result = true;
  for (int i = 0; i < kDriverCount; ++i) {
    if (auto log = reinterpret_cast<decltype(&::DBG_STARTLOG)>(Lookup(i, name))) {
      PascalText text;
      result = log(text.out(), PascalText::kCapacity);
      err = text.str();
    }
  }
  return result;
}

bool TDriverLibraries::StartDriverLogs(std::string& err) { return CallLogs("DBG_STARTLOG", err); }
bool TDriverLibraries::FinishDriverLogs(std::string& err) { return CallLogs("DBG_FINISHLOG", err); }

bool TDriverLibraries::SendSwSupportInfo(const TSwSupportInfo& info) {
  bool result = false;
  for (int i = 0; i < kDriverCount; ++i)
    if (auto send = reinterpret_cast<decltype(&::DBG_SET_SW_SUPPORT_INFO)>(Lookup(i, "DBG_SET_SW_SUPPORT_INFO")))
      result = send(&info);
  return result;
}

bool TDriverLibraries::GetUsbDeviceList(uint32_t& count, std::vector<TIcdDeviceEntry>& devices) {
  count = 0;
  auto list = reinterpret_cast<decltype(&::DBG_GET_DEVICE_INFO)>(Lookup(kUsbDriver, "DBG_GET_DEVICE_INFO"));
  if (!list) return false;
  // The driver lists at most 129 units.
  devices.assign(129, TIcdDeviceEntry{});
  bool result = list(&count, devices.data());
  if (count > devices.size()) count = uint32_t(devices.size());
  // Keeps at least one entry, so count and not the vector's size tells how many units there are:
  // with count 0 one entry remains.
  devices.resize(count ? count : 1);
  return result;
}

bool TDriverLibraries::IsComPortAvailable(int port) {
  auto available = reinterpret_cast<decltype(&::DBG_IS_PORT_AVALIBLE)>(Lookup(kSerialDriver, "DBG_IS_PORT_AVALIBLE"));
  return available && available(port);
}

// Appends to lines without clearing them, and does so even when the driver reports failure. At
// most 256 lines are taken, whatever count says.
bool TDriverLibraries::ListDriverOptions(std::vector<std::string>& lines) {
  if (!bound_) return false;
  std::vector<TOptionLine> buffer(256);
  int32_t count = 0;
  bool result = table_.DBG_GET_OPTIONS(buffer.data(), &count);
  for (int32_t i = 0; i < count && i < int32_t(buffer.size()); ++i) lines.push_back(FromPascal(&buffer[i].length));
  return result;
}

}  // namespace icd
