// The stand-in bridge library over the bench's simulated units: the FT_*
// calls by name, with the status codes 0 (ok), 2 (not found), 3 (not
// opened) and 4 (I/O error, an unplugged unit).
#include <cstdio>
#include <cstring>
#include <map>

#include "debugunit.h"

namespace debugunit {

namespace {

using Status = uint32_t;
using Handle = void*;
constexpr Status kOk = 0, kInvalidHandle = 1, kNotFound = 2, kNotOpened = 3, kIoError = 4;

// The record FT_EE_Read fills; the caller owns the text buffers.
struct EepromData {
  uint16_t vendorId, productId;
  char* manufacturer;
  char* manufacturerId;
  char* description;
  char* serialNumber;
};

struct OpenDevice {
  size_t index;
};

void Note(const std::string& call) { TheBench().calls.push_back(call); }

VirtualDevice* DeviceOf(Handle h) {
  auto* open = static_cast<OpenDevice*>(h);
  if (!open || open->index >= TheBench().devices.size()) return nullptr;
  return &TheBench().devices[open->index];
}

bool Gone(const VirtualDevice& d) { return d.unit && d.unit->Unplugged(); }

// Runs `action` on the handle's unit; an unplugged unit answers I/O error.
template <typename F>
Status OnUnit(Handle h, F&& action) {
  VirtualDevice* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  if (Gone(*d)) return kIoError;
  if (d->unit) action(*d->unit);
  return kOk;
}

Status OpenIndex(size_t index, Handle* handle) {
  Bench& bench = TheBench();
  if (index >= bench.devices.size() || Gone(bench.devices[index])) return kNotFound;
  if (bench.devices[index].openFails) return kNotOpened;
  *handle = new OpenDevice{index};
  ++bench.openHandles;
  return kOk;
}

Status FtOpen(int32_t index, Handle* handle) {
  Note("FT_Open " + std::to_string(index));
  return index < 0 ? kNotFound : OpenIndex(size_t(index), handle);
}

Status FtOpenEx(void* key, uint32_t flags, Handle* handle) {
  std::string wanted = static_cast<const char*>(key);
  Note("FT_OpenEx " + wanted);
  auto& devices = TheBench().devices;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string& text = flags == 1 ? devices[i].serial : devices[i].description;
    if (text == wanted) return OpenIndex(i, handle);
  }
  return kNotFound;
}

Status FtClose(Handle h) {
  Note("FT_Close");
  if (!h) return kInvalidHandle;
  delete static_cast<OpenDevice*>(h);
  --TheBench().openHandles;
  return kOk;
}

Status FtListDevices(void* arg1, void* arg2, uint32_t flags) {
  auto& devices = TheBench().devices;
  if (flags == 0x80000000) {
    *static_cast<uint32_t*>(arg1) = uint32_t(devices.size());
    return kOk;
  }
  size_t index = reinterpret_cast<uintptr_t>(arg1);
  if (index >= devices.size()) return kNotFound;
  const std::string& text = flags == 0x40000001 ? devices[index].serial : devices[index].description;
  std::snprintf(static_cast<char*>(arg2), 64, "%s", text.c_str());
  return kOk;
}

Status FtEeRead(Handle h, EepromData* data) {
  VirtualDevice* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  data->vendorId = d->vendorId;
  data->productId = d->productId;
  auto copy = [](char* to, size_t size, const std::string& from) {
    if (to) std::snprintf(to, size, "%s", from.c_str());
  };
  copy(data->manufacturer, 32, d->manufacturer);
  copy(data->manufacturerId, 16, "VX");
  copy(data->description, 64, d->description);
  copy(data->serialNumber, 16, d->serial);
  return kOk;
}

Status FtRead(Handle h, void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  return OnUnit(h, [&](Unit& u) {
    Bytes bytes = u.HostRead(count);
    std::memcpy(buffer, bytes.data(), bytes.size());
    *got = uint32_t(bytes.size());
  });
}

Status FtWrite(Handle h, const void* data, uint32_t count, uint32_t* written) {
  *written = 0;
  return OnUnit(h, [&](Unit& u) {
    u.HostWrite(Bytes(static_cast<const char*>(data), count));
    *written = count;
  });
}

Status FtGetQueueStatus(Handle h, uint32_t* queued) {
  *queued = 0;
  return OnUnit(h, [&](Unit& u) { *queued = uint32_t(u.HostQueued()); });
}

Status FtSetBaudRate(Handle h, uint32_t rate) {
  Note("FT_SetBaudRate " + std::to_string(rate));
  return OnUnit(h, [&](Unit& u) { u.SetHostBaud(rate); });
}

Status Dtr(Handle h, bool on) {
  Note(on ? "FT_SetDtr" : "FT_ClrDtr");
  return OnUnit(h, [&](Unit& u) { u.SetDtr(on); });
}

Status Rts(Handle h, bool on) {
  Note(on ? "FT_SetRts" : "FT_ClrRts");
  return OnUnit(h, [&](Unit& u) { u.SetRts(on); });
}

Status FtPurge(Handle h, uint32_t mask) {
  Note("FT_Purge " + std::to_string(mask));
  return OnUnit(h, [&](Unit& u) {
    if (mask & 1) u.PurgeHostRx();
    if (mask & 2) u.PurgeHostTx();
  });
}

Status FtGetModemStatus(Handle h, uint32_t* status) {
  *status = 0;
  return OnUnit(h, [&](Unit& u) { *status = u.ModemStatus(); });
}

Status FtGetStatus(Handle h, uint32_t* rx, uint32_t* tx, uint32_t* events) {
  *rx = *tx = *events = 0;
  return OnUnit(h, [&](Unit& u) { *rx = uint32_t(u.HostQueued()); });
}

Status FtSetLatencyTimer(Handle h, uint8_t ms) {
  Note("FT_SetLatencyTimer " + std::to_string(ms));
  return OnUnit(h, [&](Unit& u) { u.Settings().latencyMs = ms; });
}

Status FtGetLibraryVersion(uint32_t* version) {
  *version = 0x00030200;
  return kOk;
}

Status Accepted(Handle h) {
  return OnUnit(h, [](Unit&) {});
}

const std::map<std::string, void*>& Table() {
  auto fn = [](auto f) { return reinterpret_cast<void*>(f); };
  static const std::map<std::string, void*> table = {
      {"FT_GetLibraryVersion", fn(&FtGetLibraryVersion)},
      {"FT_SetLatencyTimer", fn(&FtSetLatencyTimer)},
      {"FT_EE_Read", fn(&FtEeRead)},
      {"FT_EE_Program", fn(+[](Handle, EepromData*) { return kNotOpened; })},
      {"FT_SetDivisor", fn(+[](Handle h, uint16_t) { return Accepted(h); })},
      {"FT_Open", fn(&FtOpen)},
      {"FT_Close", fn(&FtClose)},
      {"FT_Read", fn(&FtRead)},
      {"FT_Write", fn(&FtWrite)},
      {"FT_SetBaudRate", fn(&FtSetBaudRate)},
      {"FT_SetDataCharacteristics", fn(+[](Handle h, uint8_t, uint8_t, uint8_t) { return Accepted(h); })},
      {"FT_SetFlowControl", fn(+[](Handle h, uint16_t, uint8_t, uint8_t) { return Accepted(h); })},
      {"FT_ResetDevice", fn(&Accepted)},
      {"FT_SetDtr", fn(+[](Handle h) { return Dtr(h, true); })},
      {"FT_ClrDtr", fn(+[](Handle h) { return Dtr(h, false); })},
      {"FT_SetRts", fn(+[](Handle h) { return Rts(h, true); })},
      {"FT_ClrRts", fn(+[](Handle h) { return Rts(h, false); })},
      {"FT_GetModemStatus", fn(&FtGetModemStatus)},
      {"FT_SetChars", fn(+[](Handle h, uint8_t, uint8_t, uint8_t, uint8_t) { return Accepted(h); })},
      {"FT_Purge", fn(&FtPurge)},
      {"FT_SetTimeouts", fn(+[](Handle h, uint32_t, uint32_t) { return Accepted(h); })},
      {"FT_GetQueueStatus", fn(&FtGetQueueStatus)},
      {"FT_ListDevices", fn(&FtListDevices)},
      {"FT_OpenEx", fn(&FtOpenEx)},
      {"FT_SetBreakOff", fn(&Accepted)},
      {"FT_SetBreakOn", fn(&Accepted)},
      {"FT_GetStatus", fn(&FtGetStatus)},
  };
  return table;
}

}  // namespace

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void Bench::Reset() {
  devices.clear();
  calls.clear();
  missingName.clear();
}

VirtualDevice& Bench::Attach(std::shared_ptr<Unit> unit, VirtualDevice device) {
  device.unit = std::move(unit);
  devices.push_back(std::move(device));
  return devices.back();
}

void* BridgeSymbol(const char* name) {
  if (TheBench().missingName == name) return nullptr;
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace debugunit
