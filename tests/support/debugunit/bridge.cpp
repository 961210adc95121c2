// The stand-in bridge library over the bench's simulated units: the FT_*
// calls by name, with the status codes 0 (ok), 2 (not found), 3 (not
// opened) and 4 (I/O error, an unplugged unit).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "debugunit.h"
#include "options.h"
#include "platform/clock.h"

// Exported from the provider library, hidden where tests link the bridge.
#ifdef DEBUGUNIT_BRIDGE_LIBRARY
#define BRIDGE __attribute__((visibility("default")))
#else
#define BRIDGE
#endif

namespace debugunit {

namespace {

using Status = uint32_t;
using Handle = void*;
// Status 1 answers a handle that is null or whose index lies past the attached devices.
constexpr Status kOk = 0, kInvalidHandle = 1, kNotFound = 2, kNotOpened = 3, kIoError = 4;

// The record FT_EE_Read fills; the caller owns the text buffers.
struct EepromData {
  uint16_t vendorId, productId;
  char* manufacturer;
  char* manufacturerId;
  char* description;
  char* serialNumber;
};

// What a Handle points to. It holds an index and not a device pointer, so DeviceOf can check it
// against the bench on each call, even after a Reset has emptied the list.
struct OpenDevice {
  size_t index;
};

// Logs a call for tests to inspect. Data transfers and status polls such as FT_Read, FT_Write and
// FT_GetQueueStatus leave no entry.
void Note(const std::string& call) { TheBench().calls.push_back(call); }

// The HEX file that receives the target's memories at each close.
std::string& SaveTargetPath() {
  static auto* path = new std::string;  // never destroyed (see TheBench)
  return *path;
}

// A bench that nobody filled gets the unit that VIXSIM describes, once.
void AttachEnvironmentUnit() {
  static bool done = false;
  const char* text = std::getenv("VIXSIM");
  // A bench that already has devices leaves `done` unset, so the unit can still be attached by a
  // later call that finds the bench empty.
  if (done || !text || !TheBench().devices.empty()) return;
  // Set before parsing, so a faulty VIXSIM is reported once and not on every open or list call.
  // The catch below also keeps the exception from reaching C callers.
  done = true;
  try {
    UnitOptions options = ParseUnitOptions(SplitOptionText(text));
    TheBench().Attach(MakeUnit(options), options.device);
    SaveTargetPath() = options.saveTarget;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "d2xxsim: VIXSIM: %s\n", e.what());
  }
}

// Does nothing without a save path, a unit or a target. A failed write is only printed, so
// FT_Close still reports success.
void SaveTarget(const VirtualDevice& device) {
  if (SaveTargetPath().empty() || !device.unit || !device.unit->GetTarget()) return;
  if (!SaveTargetHex(*device.unit->GetTarget(), SaveTargetPath()))
    std::fprintf(stderr, "d2xxsim: cannot write %s\n", SaveTargetPath().c_str());
}

VirtualDevice* DeviceOf(Handle h) {
  auto* open = static_cast<OpenDevice*>(h);
  if (!open || open->index >= TheBench().devices.size()) return nullptr;
  return &TheBench().devices[open->index];
}

// A device that has no unit counts as present.
bool Gone(const VirtualDevice& d) { return d.unit && d.unit->Unplugged(); }

// Runs `action` on the handle's unit; an unplugged unit answers I/O error.
template <typename F>
Status OnUnit(Handle h, F&& action) {
  VirtualDevice* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  if (Gone(*d)) return kIoError;
  // A device without a unit skips the action and still answers ok. That is why the calls with
  // output counts set them to 0 first: FT_Read then reports success with 0 bytes.
  if (d->unit) action(*d->unit);
  return kOk;
}

Status OpenIndex(size_t index, Handle* handle) {
  Bench& bench = TheBench();
  // An unplugged unit is "not found" when opened, while a handle that is already open gets the I/O
  // error from OnUnit.
  if (index >= bench.devices.size() || Gone(bench.devices[index])) return kNotFound;
  if (bench.devices[index].openFails) return kNotOpened;
  *handle = new OpenDevice{index};
  // Counts the handle just allocated; FT_Close frees it and counts it back down. The failing paths
  // above leave both the count and `*handle` untouched.
  ++bench.openHandles;
  return kOk;
}

// The call is logged before the handle is checked, so failed calls appear in the log too.
Status Dtr(Handle h, bool on) {
  Note(on ? "FT_SetDtr" : "FT_ClrDtr");
  return OnUnit(h, [&](Unit& u) { u.SetDtr(on); });
}

Status Rts(Handle h, bool on) {
  Note(on ? "FT_SetRts" : "FT_ClrRts");
  return OnUnit(h, [&](Unit& u) { u.SetRts(on); });
}

// Checks the handle and the plug state but changes nothing; it serves the settings that the
// simulation ignores.
Status Accepted(Handle h) {
  return OnUnit(h, [](Unit&) {});
}

}  // namespace
}  // namespace debugunit

// The bridge calls by their names.
extern "C" {

using namespace debugunit;

BRIDGE Status FT_Open(int32_t index, Handle* handle) {
  AttachEnvironmentUnit();
  Note("FT_Open " + std::to_string(index));
  return index < 0 ? kNotFound : OpenIndex(size_t(index), handle);
}

BRIDGE Status FT_OpenEx(void* key, uint32_t flags, Handle* handle) {
  AttachEnvironmentUnit();
  std::string wanted = static_cast<const char*>(key);
  Note("FT_OpenEx " + wanted);
  auto& devices = TheBench().devices;
  for (size_t i = 0; i < devices.size(); ++i) {
    // Flag 1 compares serial numbers, any other value descriptions. The first match decides the
    // result: if that device cannot be opened, a later one with the same text is not tried.
    const std::string& text = flags == 1 ? devices[i].serial : devices[i].description;
    if (text == wanted) return OpenIndex(i, handle);
  }
  return kNotFound;
}

BRIDGE Status FT_Close(Handle h) {
  Note("FT_Close");
  if (!h) return kInvalidHandle;
  // The target must be saved before the delete, because DeviceOf reads the index from the handle.
  // A handle whose device is no longer on the bench is still freed and counted.
  if (VirtualDevice* d = DeviceOf(h)) SaveTarget(*d);
  delete static_cast<OpenDevice*>(h);
  --TheBench().openHandles;
  return kOk;
}

BRIDGE Status FT_ListDevices(void* arg1, void* arg2, uint32_t flags) {
  AttachEnvironmentUnit();
  auto& devices = TheBench().devices;
  // With this flag `arg1` points to the count to fill. Otherwise `arg1` is itself the index: the
  // value 1 with flags 0x40000001 copies the second device's serial to `arg2`. Unplugged units are
  // counted and listed too.
  if (flags == 0x80000000) {
    *static_cast<uint32_t*>(arg1) = uint32_t(devices.size());
    return kOk;
  }
  size_t index = reinterpret_cast<uintptr_t>(arg1);
  if (index >= devices.size()) return kNotFound;
  const std::string& text = flags == 0x40000001 ? devices[index].serial : devices[index].description;
  // The caller's buffer must hold 64 bytes; longer text is cut to 63 characters and a terminator.
  std::snprintf(static_cast<char*>(arg2), 64, "%s", text.c_str());
  return kOk;
}

BRIDGE Status FT_EE_Read(Handle h, EepromData* data) {
  VirtualDevice* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  data->vendorId = d->vendorId;
  data->productId = d->productId;
  // Null buffers are skipped. The others must have the sizes passed below, terminator included, so
  // a serial number is cut to 15 characters.
  auto copy = [](char* to, size_t size, const std::string& from) {
    if (to) std::snprintf(to, size, "%s", from.c_str());
  };
  copy(data->manufacturer, 32, d->manufacturer);
  copy(data->manufacturerId, 16, "VX");
  copy(data->description, 64, d->description);
  copy(data->serialNumber, 16, d->serial);
  return kOk;
}

BRIDGE Status FT_Read(Handle h, void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  return OnUnit(h, [&](Unit& u) {
    // The unit may return fewer bytes than asked for, and `*got` tells how many. It must not
    // return more than `count`, since the copy goes by the returned size.
    Bytes bytes = u.HostRead(count);
    std::memcpy(buffer, bytes.data(), bytes.size());
    *got = uint32_t(bytes.size());
  });
}

BRIDGE Status FT_Write(Handle h, const void* data, uint32_t count, uint32_t* written) {
  *written = 0;
  return OnUnit(h, [&](Unit& u) {
    // The length is passed along, so zero bytes inside the data are sent as well. The full count
    // is then reported as written.
    u.HostWrite(Bytes(static_cast<const char*>(data), count));
    *written = count;
  });
}

BRIDGE Status FT_GetQueueStatus(Handle h, uint32_t* queued) {
  *queued = 0;
  return OnUnit(h, [&](Unit& u) { *queued = uint32_t(u.HostQueued()); });
}

BRIDGE Status FT_SetBaudRate(Handle h, uint32_t rate) {
  Note("FT_SetBaudRate " + std::to_string(rate));
  return OnUnit(h, [&](Unit& u) { u.SetHostBaud(rate); });
}



BRIDGE Status FT_Purge(Handle h, uint32_t mask) {
  Note("FT_Purge " + std::to_string(mask));
  return OnUnit(h, [&](Unit& u) {
    // The two bits are independent: a mask of 3 empties the receive side and then the transmit
    // side.
    if (mask & 1) u.PurgeHostRx();
    if (mask & 2) u.PurgeHostTx();
  });
}

BRIDGE Status FT_GetModemStatus(Handle h, uint32_t* status) {
  *status = 0;
  return OnUnit(h, [&](Unit& u) { *status = u.ModemStatus(); });
}

BRIDGE Status FT_GetStatus(Handle h, uint32_t* rx, uint32_t* tx, uint32_t* events) {
  *rx = *tx = *events = 0;
  // Only the receive count comes from the unit; `tx` and `events` stay 0.
  return OnUnit(h, [&](Unit& u) { *rx = uint32_t(u.HostQueued()); });
}

BRIDGE Status FT_SetLatencyTimer(Handle h, uint8_t ms) {
  Note("FT_SetLatencyTimer " + std::to_string(ms));
  return OnUnit(h, [&](Unit& u) { u.Settings().latencyMs = ms; });
}

// Needs no handle, and neither logs the call nor attaches the VIXSIM unit.
BRIDGE Status FT_GetLibraryVersion(uint32_t* version) {
  *version = 0x00030200;
  return kOk;
}


// Refuses whatever the handle, so the record that FT_EE_Read reports cannot be changed through the
// bridge.
BRIDGE Status FT_EE_Program(Handle, EepromData*) { return kNotOpened; }
// Succeeds on a usable handle and drops the value, like the other calls here that go through
// Accepted.
BRIDGE Status FT_SetDivisor(Handle h, uint16_t) { return Accepted(h); }
BRIDGE Status FT_SetDataCharacteristics(Handle h, uint8_t, uint8_t, uint8_t) { return Accepted(h); }
BRIDGE Status FT_SetFlowControl(Handle h, uint16_t, uint8_t, uint8_t) { return Accepted(h); }
BRIDGE Status FT_ResetDevice(Handle h) { return Accepted(h); }
BRIDGE Status FT_SetDtr(Handle h) { return Dtr(h, true); }
BRIDGE Status FT_ClrDtr(Handle h) { return Dtr(h, false); }
BRIDGE Status FT_SetRts(Handle h) { return Rts(h, true); }
BRIDGE Status FT_ClrRts(Handle h) { return Rts(h, false); }
BRIDGE Status FT_SetChars(Handle h, uint8_t, uint8_t, uint8_t, uint8_t) { return Accepted(h); }
BRIDGE Status FT_SetTimeouts(Handle h, uint32_t, uint32_t) { return Accepted(h); }
BRIDGE Status FT_SetBreakOff(Handle h) { return Accepted(h); }
BRIDGE Status FT_SetBreakOn(Handle h) { return Accepted(h); }

// The provider library's bench, for a test that loads it by file name.
BRIDGE Bench* debugunit_bench() { return &TheBench(); }

#ifdef DEBUGUNIT_BRIDGE_LIBRARY
// Loaded into a host that lends the driver its clock, the units keep the
// same time.
__attribute__((constructor)) static void TakeHostClock() {
  // Runs while the library is being loaded, before its FT_ calls can be used. A host without this
  // symbol leaves the clock as it was.
  if (void* clock = dlsym(RTLD_DEFAULT, "suite_host_clock")) {
    // Never destroyed, so the clock still exists for calls made while the process exits.
    static auto* hostClock = new plat::FunctionClock(reinterpret_cast<plat::FunctionClock::Function>(clock));
    plat::SetClock(hostClock);
  }
}
#endif

}  // extern "C"

namespace debugunit {
namespace {

// The names BridgeSymbol can resolve. A new FT_ call needs a row here as well as its export, or a
// lookup by name will miss it.
const std::map<std::string, void*>& Table() {
  static const std::map<std::string, void*> table = {
      {"FT_GetLibraryVersion", reinterpret_cast<void*>(&FT_GetLibraryVersion)},
      {"FT_SetLatencyTimer", reinterpret_cast<void*>(&FT_SetLatencyTimer)},
      {"FT_EE_Read", reinterpret_cast<void*>(&FT_EE_Read)},
      {"FT_EE_Program", reinterpret_cast<void*>(&FT_EE_Program)},
      {"FT_SetDivisor", reinterpret_cast<void*>(&FT_SetDivisor)},
      {"FT_Open", reinterpret_cast<void*>(&FT_Open)},
      {"FT_Close", reinterpret_cast<void*>(&FT_Close)},
      {"FT_Read", reinterpret_cast<void*>(&FT_Read)},
      {"FT_Write", reinterpret_cast<void*>(&FT_Write)},
      {"FT_SetBaudRate", reinterpret_cast<void*>(&FT_SetBaudRate)},
      {"FT_SetDataCharacteristics", reinterpret_cast<void*>(&FT_SetDataCharacteristics)},
      {"FT_SetFlowControl", reinterpret_cast<void*>(&FT_SetFlowControl)},
      {"FT_ResetDevice", reinterpret_cast<void*>(&FT_ResetDevice)},
      {"FT_SetDtr", reinterpret_cast<void*>(&FT_SetDtr)},
      {"FT_ClrDtr", reinterpret_cast<void*>(&FT_ClrDtr)},
      {"FT_SetRts", reinterpret_cast<void*>(&FT_SetRts)},
      {"FT_ClrRts", reinterpret_cast<void*>(&FT_ClrRts)},
      {"FT_GetModemStatus", reinterpret_cast<void*>(&FT_GetModemStatus)},
      {"FT_SetChars", reinterpret_cast<void*>(&FT_SetChars)},
      {"FT_Purge", reinterpret_cast<void*>(&FT_Purge)},
      {"FT_SetTimeouts", reinterpret_cast<void*>(&FT_SetTimeouts)},
      {"FT_GetQueueStatus", reinterpret_cast<void*>(&FT_GetQueueStatus)},
      {"FT_ListDevices", reinterpret_cast<void*>(&FT_ListDevices)},
      {"FT_OpenEx", reinterpret_cast<void*>(&FT_OpenEx)},
      {"FT_SetBreakOff", reinterpret_cast<void*>(&FT_SetBreakOff)},
      {"FT_SetBreakOn", reinterpret_cast<void*>(&FT_SetBreakOn)},
      {"FT_GetStatus", reinterpret_cast<void*>(&FT_GetStatus)},
  };
  return table;
}

}  // namespace

// Never destroyed: a driver library closes its port in its own stop, which
// runs after the process destroyed the static objects.
Bench& TheBench() {
  static auto* bench = new Bench;
  return *bench;
}

// Leaves openHandles alone, because handles still open are counted down by their own FT_Close. The
// save path and the once-only VIXSIM attachment are also kept.
void Bench::Reset() {
  devices.clear();
  calls.clear();
  missingName.clear();
}

// `device` supplies the descriptive fields, and its unit is replaced by `unit`. The returned
// reference is the bench's own entry, so setting openFails on it affects later opens; it ends with
// Reset.
VirtualDevice& Bench::Attach(std::shared_ptr<Unit> unit, VirtualDevice device) {
  device.unit = std::move(unit);
  devices.push_back(std::move(device));
  return devices.back();
}

void* BridgeSymbol(const char* name) {
  // Checked before the table, so a test can make one existing call look absent from the library.
  // Unknown names give null in the same way.
  if (TheBench().missingName == name) return nullptr;
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace debugunit

#undef BRIDGE
