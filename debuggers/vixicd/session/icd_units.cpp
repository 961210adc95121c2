// Listing the attached units and recognising the debugger models.
#include <cstring>
#include <string>
#include <vector>

#include "d2comm.h"
#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_trace.h"

namespace icd {

namespace {

struct Eeprom {
  char manufacturer[32] = {}, manufacturerId[16] = {}, description[64] = {}, serial[16] = {};
  FtEepromData data;
  // The EEPROM record holds pointers for its texts, so they are aimed at this object's own arrays
  // before a read fills them. A copy would still point into the original, so pass an Eeprom by
  // reference.
  Eeprom() {
    data.manufacturer = manufacturer;
    data.manufacturerId = manufacturerId;
    data.description = description;
    data.serialNumber = serial;
  }
};

// Opens device `index`, reads its EEPROM and closes it again.
bool ReadDeviceEeprom(uint32_t index, Eeprom& e) {
  FtHandle handle = nullptr;
  if (!FtStatusOk("Unable to open", Ft().Open(int32_t(index), &handle))) return false;
  bool ok = FtStatusOk("FT_EE_Read", Ft().EE_Read(handle, &e.data));
  // Closed before the result is looked at, so a failed read leaves no open handle behind.
  Ft().Close(handle);
  return ok;
}

// A product id of the model list counts only together with an exact model name: 0x0403/0xF9D1
// passes as "Vix Mirelo" but not as "USB Serial". An empty description passes by itself, and so do
// the id pairs tested after it.
bool IsDebuggerUnit(const Eeprom& e) {
  uint16_t vid = e.data.vendorId, pid = e.data.productId;
  std::string description = e.description;
  static const char* const kModels[] = {"Vix Mirelo40", "Vix Mirelo", "Vix Mirelo64", "Vix BREVAN", "Vix TOVLAR"};
  bool modelPid = vid == 0x0403 && (pid == 0xF9D0 || pid == 0xF9D1 || pid == 0xF9D2 || pid == 0xF9D4);
  bool namedModel = false;
  for (const char* model : kModels) namedModel = namedModel || description == model;
  return (modelPid && namedModel) || description.empty() || (vid == 0x0403 && pid == 0xF9D3) ||
         (vid == 0x1C63 && pid == 0x4440) || pid == 0xF9D5;
}

// With the by-index flags, ListDevices takes the index itself in the place of its first pointer,
// hence the cast. The last byte is zeroed so that a text filling the whole buffer still ends.
bool ListText(uint32_t index, uint32_t flags, std::string& text) {
  char buffer[64] = {};
  FtStatus status = Ft().ListDevices(reinterpret_cast<void*>(uintptr_t(index)), buffer, flags);
  buffer[sizeof buffer - 1] = 0;
  text = buffer;
  return status == kFtOk;
}

struct Listed {
  std::string description, serial;
  uint32_t index;
};

}  // namespace

std::string EntryDescription(const TIcdDeviceEntry& entry) { return PascalText(&entry.description.length); }
std::string EntrySerial(const TIcdDeviceEntry& entry) { return PascalText(&entry.serialNumber.length); }

bool GetDeviceInfoBody(uint32_t* count, TIcdDeviceEntry* devices) {
  LogLine("D2COMM D2xxUnit.GetLibraryVersion = " + LibraryVersionText());
  LogLine("D2COMM DBG_GET_DEVICE_INFO: Enter ");
  if (count) *count = 0;
  if (!D2xxAvailable()) {
    // The reason goes into the first entry although the count stays 0.
    if (devices) WriteText(&devices[0].description.length, 255, "DLL NOT LOADED");
    return false;
  }
  uint32_t number = 0;
  bool result = Ft().ListDevices(&number, nullptr, kFtListNumberOnly) == kFtOk;
  LogLine("D2COMM Num Devices Found: " + std::to_string(number));
  std::vector<Listed> kept;
  // The limit counts kept units, so foreign devices on the bus take no room from debuggers.
  for (uint32_t i = 0; i < number && kept.size() < kMaxListedUnits; ++i) {
    std::string serial, description;
    // After one failed call `result` stays false and later units are not asked for their texts.
    // Their descriptions stay empty and they are dropped, while units kept earlier are still
    // delivered.
    result = result && ListText(i, kFtListByIndexSerial, serial) && ListText(i, kFtListByIndexDescription, description);
    Eeprom e;
    if (!ReadDeviceEeprom(i, e) || !IsDebuggerUnit(e)) description.clear();
    if (!description.empty()) kept.push_back({description, serial, i});
  }
  // A caller that wants only the count passes null; one that passes an array must give room for
  // kMaxListedUnits entries, as no capacity comes with it.
  for (size_t k = 0; k < kept.size() && devices; ++k) {
    std::memset(&devices[k], 0, sizeof devices[k]);
    WriteText(&devices[k].description.length, 255, kept[k].description);
    WriteText(&devices[k].serialNumber.length, 255, kept[k].serial);
    // This is the library's index, not the place in this list: when devices 0 and 2 are kept, the
    // second entry carries 2.
    devices[k].index = kept[k].index;
  }
  if (count) *count = uint32_t(kept.size());
  LogLine("D2COMM DBG_GET_DEVICE_INFO: Leave  Valid devices = " + std::to_string(kept.size()));
  return result;
}

bool UnitCheckBody(const char* enterTrace, const char* leaveTrace, std::initializer_list<uint16_t> products) {
  LogLine(std::string("D2COMM ") + enterTrace);
  if (!D2xxAvailable()) return false;
  uint32_t number = 0;
  bool result = Ft().ListDevices(&number, nullptr, kFtListNumberOnly) == kFtOk;
  LogLine("D2COMM FT_GetNumDevices: Found: " + std::to_string(number));
  Eeprom e;
  if (result && number == 1 && ReadDeviceEeprom(0, e)) {
    LogLine(std::string("D2COMM Read: ") + e.manufacturer + " ID: " + e.manufacturerId + " DESC: " + e.description +
            " SN: " + e.serial);
    bool known = false;
    for (uint16_t pid : products) known = known || e.data.productId == pid;
    result = e.data.vendorId == 0x0403 && known;
  }
  LogLine(std::string("D2COMM ") + leaveTrace);
  return result;
}

}  // namespace icd
