// The built-in bridge back end: the FT_* operations over libftdi1, which is
// loaded at run time so that the driver loads (and reports the missing
// drivers) where libftdi1 is not installed. Units are listed from libusb so
// that the debugger units' own vendor and product ids show up.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d2xx.h"

namespace icd {

namespace {

// Declared but never defined: the code only passes pointers to these between library calls, so
// their layout does not matter here.
struct FtdiContext;  // libftdi1's ftdi_context
struct UsbContext;   // libusb's context
struct UsbDevice;    // libusb's device

// The standard USB device descriptor.
struct UsbDeviceDescriptor {
  // libusb writes straight into this struct, so the field order and widths must stay those of the
  // 18-byte descriptor; they align without padding.
  uint8_t bLength, bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass, bDeviceSubClass, bDeviceProtocol, bMaxPacketSize0;
  uint16_t idVendor, idProduct, bcdDevice;
  uint8_t iManufacturer, iProduct, iSerialNumber, bNumConfigurations;
};

// ftdi_get_library_version returns this struct by value, so its layout must match the library's
// own or the call itself would break.
struct FtdiVersion {
  int major, minor, micro;
  const char* versionText;
  const char* snapshotText;
};

const char kUdevHint[] =
    "This user may not open the USB device: install the udev rule 60-vix-debuggers.rules as the README "
    "describes.";

// The run-time link to libftdi1 and libusb. The pointers may be called only after Load has
// returned true; `usb` is the context used to list devices.
struct Library {
  void* handle = nullptr;
  bool loaded = false;
  FtdiContext* (*ftdi_new)() = nullptr;
  void (*ftdi_free)(FtdiContext*) = nullptr;
  int (*ftdi_usb_open_dev)(FtdiContext*, UsbDevice*) = nullptr;
  int (*ftdi_usb_close)(FtdiContext*) = nullptr;
  int (*ftdi_usb_get_strings2)(FtdiContext*, UsbDevice*, char*, int, char*, int, char*, int) = nullptr;
  int (*ftdi_set_baudrate)(FtdiContext*, int) = nullptr;
  int (*ftdi_set_line_property2)(FtdiContext*, int, int, int, int) = nullptr;
  int (*ftdi_setflowctrl)(FtdiContext*, int) = nullptr;
  int (*ftdi_setdtr)(FtdiContext*, int) = nullptr;
  int (*ftdi_setrts)(FtdiContext*, int) = nullptr;
  int (*ftdi_poll_modem_status)(FtdiContext*, unsigned short*) = nullptr;
  int (*ftdi_tciflush)(FtdiContext*) = nullptr;
  int (*ftdi_tcoflush)(FtdiContext*) = nullptr;
  int (*ftdi_set_latency_timer)(FtdiContext*, unsigned char) = nullptr;
  int (*ftdi_read_data)(FtdiContext*, unsigned char*, int) = nullptr;
  int (*ftdi_write_data)(FtdiContext*, const unsigned char*, int) = nullptr;
  FtdiVersion (*ftdi_get_library_version)() = nullptr;
  int (*libusb_init)(UsbContext**) = nullptr;
  long (*libusb_get_device_list)(UsbContext*, UsbDevice***) = nullptr;
  void (*libusb_free_device_list)(UsbDevice**, int) = nullptr;
  int (*libusb_get_device_descriptor)(UsbDevice*, UsbDeviceDescriptor*) = nullptr;
  UsbDevice* (*libusb_ref_device)(UsbDevice*) = nullptr;
  void (*libusb_unref_device)(UsbDevice*) = nullptr;
  uint8_t (*libusb_get_bus_number)(UsbDevice*) = nullptr;
  uint8_t (*libusb_get_device_address)(UsbDevice*) = nullptr;
  UsbContext* usb = nullptr;

  bool Load() {
    handle = dlopen("libftdi1.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool ok = true;
    // Looks up one name and stores its address. The memcpy avoids a direct cast from an object
    // pointer to a function pointer, and a missing name clears `ok` without ending the run of
    // lookups.
    auto bind = [&](auto& fn, const char* name) {
      void* address = dlsym(handle, name);
      std::memcpy(&fn, &address, sizeof address);
      if (!address) ok = false;
    };
    bind(ftdi_new, "ftdi_new");
    bind(ftdi_free, "ftdi_free");
    bind(ftdi_usb_open_dev, "ftdi_usb_open_dev");
    bind(ftdi_usb_close, "ftdi_usb_close");
    bind(ftdi_usb_get_strings2, "ftdi_usb_get_strings2");
    bind(ftdi_set_baudrate, "ftdi_set_baudrate");
    bind(ftdi_set_line_property2, "ftdi_set_line_property2");
    bind(ftdi_setflowctrl, "ftdi_setflowctrl");
    bind(ftdi_setdtr, "ftdi_setdtr");
    bind(ftdi_setrts, "ftdi_setrts");
    bind(ftdi_poll_modem_status, "ftdi_poll_modem_status");
    bind(ftdi_tciflush, "ftdi_tciflush");
    bind(ftdi_tcoflush, "ftdi_tcoflush");
    bind(ftdi_set_latency_timer, "ftdi_set_latency_timer");
    bind(ftdi_read_data, "ftdi_read_data");
    bind(ftdi_write_data, "ftdi_write_data");
    bind(ftdi_get_library_version, "ftdi_get_library_version");
    // The libusb names are looked up through the libftdi1 handle too, which works because dlsym
    // also searches the libraries that the handle's library depends on.
    bind(libusb_init, "libusb_init");
    bind(libusb_get_device_list, "libusb_get_device_list");
    bind(libusb_free_device_list, "libusb_free_device_list");
    bind(libusb_get_device_descriptor, "libusb_get_device_descriptor");
    bind(libusb_ref_device, "libusb_ref_device");
    bind(libusb_unref_device, "libusb_unref_device");
    bind(libusb_get_bus_number, "libusb_get_bus_number");
    bind(libusb_get_device_address, "libusb_get_device_address");
    // Runs only when every name was found, because libusb_init itself could otherwise be a null
    // pointer.
    if (ok) ok = libusb_init(&usb) == 0;
    loaded = ok;
    return ok;
  }
};

// Never destroyed (see the binding in d2xx.cpp).
Library& Lib() {
  static auto* library = new Library;
  return *library;
}

// The debugger units' ids: FTDI's vendor with any product, the one unit of
// another vendor, and the unit-test product id under any vendor.
bool IsUnitId(uint16_t vendor, uint16_t product) {
  return vendor == 0x0403 || (vendor == 0x1C63 && product == 0x4440) || product == 0xF9D5;
}

struct Unit {
  UsbDevice* device;
  UsbDeviceDescriptor descriptor;
};

// The attached units in bus order; each device referenced once more.
std::vector<Unit> ListUnits() {
  Library& lib = Lib();
  std::vector<Unit> units;
  UsbDevice** list = nullptr;
  // On an error the count is negative and `list` stays null, so the loop and the free below are
  // both skipped and the result is empty.
  long count = lib.libusb_get_device_list(lib.usb, &list);
  for (long i = 0; i < count; ++i) {
    Unit unit{list[i], {}};
    if (lib.libusb_get_device_descriptor(list[i], &unit.descriptor) != 0) continue;
    if (!IsUnitId(unit.descriptor.idVendor, unit.descriptor.idProduct)) continue;
    // Freeing the list below drops one reference from each device. This extra one keeps the chosen
    // devices valid until the caller passes the vector to Release.
    lib.libusb_ref_device(list[i]);
    units.push_back(unit);
  }
  if (list) lib.libusb_free_device_list(list, 1);
  return units;
}

void Release(std::vector<Unit>& units) {
  for (Unit& unit : units) Lib().libusb_unref_device(unit.device);
  units.clear();
}

// Zero-filled, so each text is a terminated string even before anything has been read into it.
struct Strings {
  char manufacturer[64] = {}, description[128] = {}, serial[64] = {};
};

bool ReadStrings(FtdiContext* context, UsbDevice* device, Strings& s) {
  return Lib().ftdi_usb_get_strings2(context, device, s.manufacturer, sizeof s.manufacturer, s.description,
                                     sizeof s.description, s.serial, sizeof s.serial) == 0;
}

bool MayOpen(UsbDevice* device) {
  char path[64];
  // Builds the device node's path, for example /dev/bus/usb/001/007 for bus 1 and device 7, and
  // checks it for both reading and writing. This lets OpenUnit tell a refused permission from
  // other open failures.
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", Lib().libusb_get_bus_number(device),
                Lib().libusb_get_device_address(device));
  return access(path, R_OK | W_OK) == 0;
}

// What an FtHandle points to. The four line values are stored because libftdi1 sets them in a
// single call, so changing one means sending the other three again.
struct Port {
  FtdiContext* context = nullptr;
  UsbDevice* device = nullptr;
  UsbDeviceDescriptor descriptor{};
  std::string received;  // read from the bridge, not yet handed out
  int bits = 8, stop = 0, parity = 0, brk = 0;
};

Port* AsPort(FtHandle h) { return static_cast<Port*>(h); }
// libftdi1 reports errors as negative numbers. Zero and positive results, such as a count of bytes
// written, are successes.
FtStatus Result(int libftdiResult) { return libftdiResult < 0 ? kFtIoError : kFtOk; }

// Opens one listed unit and gives the caller a new Port, to be released with FtClose. `handle` is
// written only on success; a failure after the allocation frees the context and the Port here.
FtStatus OpenUnit(const Unit& unit, FtHandle* handle) {
  if (!MayOpen(unit.device)) {
    // The hint waits in the binding until RecordFtStatus adds it to the next recorded failure,
    // giving "Device Not Opened." followed by the advice.
    SetFtStatusDetail(kUdevHint);
    return kFtDeviceNotOpened;
  }
  Port* port = new Port;
  port->context = Lib().ftdi_new();
  if (!port->context || Lib().ftdi_usb_open_dev(port->context, unit.device) < 0) {
    if (port->context) Lib().ftdi_free(port->context);
    delete port;
    return kFtDeviceNotOpened;
  }
  // The port takes its own reference, because the callers release their unit list right after
  // opening.
  port->device = Lib().libusb_ref_device(unit.device);
  port->descriptor = unit.descriptor;
  *handle = port;
  return kFtOk;
}

FtStatus FtOpen(int32_t index, FtHandle* handle) {
  std::vector<Unit> units = ListUnits();
  // The index counts only the units that ListUnits accepts, not all USB devices. A negative or too
  // large index gives kFtDeviceNotFound without opening anything.
  FtStatus status = index >= 0 && size_t(index) < units.size() ? OpenUnit(units[index], handle) : kFtDeviceNotFound;
  Release(units);
  return status;
}

// Finds a unit by its text. The strings are read through an open device, so each unit is opened in
// turn and closed again unless it matches; the first match wins when two units share a
// description.
FtStatus FtOpenEx(void* key, uint32_t flags, FtHandle* handle) {
  std::string wanted = key ? static_cast<const char*>(key) : "";
  std::vector<Unit> units = ListUnits();
  FtStatus status = kFtDeviceNotFound;
  for (const Unit& unit : units) {
    FtHandle candidate = nullptr;
    // A unit that cannot be opened is passed over, so the search can still reach a match further
    // down the list.
    if (OpenUnit(unit, &candidate) != kFtOk) continue;
    Strings s;
    ReadStrings(AsPort(candidate)->context, unit.device, s);
    const char* text = flags == kFtOpenBySerial ? s.serial : s.description;
    if (wanted == text) {
      *handle = candidate;
      status = kFtOk;
      break;
    }
    // A unit that does not match is torn down completely, including the device reference that
    // OpenUnit took.
    Lib().ftdi_usb_close(AsPort(candidate)->context);
    Lib().ftdi_free(AsPort(candidate)->context);
    Lib().libusb_unref_device(AsPort(candidate)->device);
    delete AsPort(candidate);
  }
  Release(units);
  return status;
}

// Ends the life of the handle: bytes still held in `received` are lost, and the pointer must not
// be used again.
FtStatus FtClose(FtHandle h) {
  Port* port = AsPort(h);
  if (!port) return kFtInvalidHandle;
  Lib().ftdi_usb_close(port->context);
  Lib().ftdi_free(port->context);
  Lib().libusb_unref_device(port->device);
  delete port;
  return kFtOk;
}

// Moves at most 4096 bytes from the bridge to the end of `received`, so the byte order is kept. A
// read that finds nothing returns 0 and appends nothing.
FtStatus FillFromBridge(Port* port) {
  unsigned char chunk[4096];
  int got = Lib().ftdi_read_data(port->context, chunk, sizeof chunk);
  // Must come before the append, where the cast to size_t would turn a negative result into a huge
  // length.
  if (got < 0) return kFtIoError;
  port->received.append(reinterpret_cast<char*>(chunk), size_t(got));
  return kFtOk;
}

FtStatus FtGetQueueStatus(FtHandle h, uint32_t* queued) {
  Port* port = AsPort(h);
  // The number of waiting bytes is learned by reading them, so asking for the queue also drains
  // the bridge into `received`. With 10 bytes held and 20 more read, the answer is 30.
  FtStatus status = FillFromBridge(port);
  *queued = uint32_t(port->received.size());
  return status;
}

FtStatus FtRead(FtHandle h, void* buffer, uint32_t count, uint32_t* got) {
  Port* port = AsPort(h);
  // The bridge is read at most once, and only when too little is held, so the caller can get fewer
  // bytes than it asked for. With 3 bytes held, 5 wanted and 4 arriving, 5 are handed out and 2
  // stay for the next call.
  if (port->received.size() < count) FillFromBridge(port);
  size_t n = std::min<size_t>(count, port->received.size());
  std::memcpy(buffer, port->received.data(), n);
  port->received.erase(0, n);
  *got = uint32_t(n);
  return kFtOk;
}

FtStatus FtWrite(FtHandle h, const void* data, uint32_t count, uint32_t* written) {
  // A short write still returns kFtOk, so callers must compare `written` with `count`. On an error
  // `written` is 0 and the status is kFtIoError.
  int n = Lib().ftdi_write_data(AsPort(h)->context, static_cast<const unsigned char*>(data), int(count));
  *written = n < 0 ? 0 : uint32_t(n);
  return Result(n);
}

FtStatus FtListDevices(void* arg1, void* arg2, uint32_t flags) {
  std::vector<Unit> units = ListUnits();
  FtStatus status = kFtOk;
  if (flags == kFtListNumberOnly) {
    *static_cast<uint32_t*>(arg1) = uint32_t(units.size());
  } else {
    // `arg1` has two meanings: a pointer to the count under kFtListNumberOnly, and otherwise the
    // index itself carried in the pointer's value, which must not be dereferenced.
    size_t index = reinterpret_cast<uintptr_t>(arg1);
    FtHandle h = nullptr;
    status = index < units.size() ? OpenUnit(units[index], &h) : kFtDeviceNotFound;
    if (status == kFtOk) {
      Strings s;
      ReadStrings(AsPort(h)->context, units[index].device, s);
      const char* text = flags == kFtListByIndexSerial ? s.serial : s.description;
      // The caller's buffer must hold 64 bytes; a longer text is cut to 63 characters and the
      // terminator.
      std::snprintf(static_cast<char*>(arg2), 64, "%s", text);
      FtClose(h);
    }
  }
  Release(units);
  return status;
}

// Answers from the USB strings and the descriptor saved at opening, not from the EEPROM's
// contents. `data` is left untouched when the strings cannot be read.
FtStatus FtEeRead(FtHandle h, FtEepromData* data) {
  Port* port = AsPort(h);
  Strings s;
  if (!ReadStrings(port->context, port->device, s)) return kFtIoError;
  data->vendorId = port->descriptor.idVendor;
  data->productId = port->descriptor.idProduct;
  auto copy = [](char* to, size_t size, const char* from) {
    // Callers may leave a text pointer null to skip that field. Longer texts are cut, so a serial
    // number keeps at most 15 characters in its 16 bytes.
    if (to) std::snprintf(to, size, "%s", from);
  };
  copy(data->manufacturer, 32, s.manufacturer);
  copy(data->manufacturerId, 16, "");
  copy(data->description, 64, s.description);
  copy(data->serialNumber, 16, s.serial);
  return kFtOk;
}

FtStatus LineProperty(Port* port) {
  return Result(Lib().ftdi_set_line_property2(port->context, port->bits, port->stop, port->parity, port->brk));
}

FtStatus FtSetDataCharacteristics(FtHandle h, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  Port* port = AsPort(h);
  port->bits = wordLength;
  port->stop = stopBits;
  port->parity = parity;
  return LineProperty(port);
}

FtStatus SetBreak(FtHandle h, int on) {
  // The break state is stored in the port, so a later change of the data format sends it again
  // instead of ending the break.
  AsPort(h)->brk = on;
  return LineProperty(AsPort(h));
}

FtStatus FtGetModemStatus(FtHandle h, uint32_t* status) {
  unsigned short modem = 0;
  int r = Lib().ftdi_poll_modem_status(AsPort(h)->context, &modem);
  *status = modem & 0xFF;
  return Result(r);
}

FtStatus FtPurge(FtHandle h, uint32_t mask) {
  Port* port = AsPort(h);
  int r = 0;
  if (mask & kFtPurgeRx) {
    // The bytes already moved into `received` have to go as well, or the next read would return
    // data from before the purge.
    port->received.clear();
    r = Lib().ftdi_tciflush(port->context);
  }
  // With both masks set, a failed receive flush skips the transmit flush, so that its error is the
  // one returned.
  if ((mask & kFtPurgeTx) && r >= 0) r = Lib().ftdi_tcoflush(port->context);
  return Result(r);
}

FtStatus FtGetStatus(FtHandle h, uint32_t* rx, uint32_t* tx, uint32_t* events) {
  uint32_t modem = 0;
  // The modem value is dropped; the poll is made for its result, which becomes the status. `rx`
  // counts only the bytes already in `received`, since nothing is read from the bridge here.
  FtStatus status = FtGetModemStatus(h, &modem);
  *rx = uint32_t(AsPort(h)->received.size());
  *tx = 0;
  *events = 0;
  return status;
}

FtStatus FtGetLibraryVersion(uint32_t* version) {
  FtdiVersion v = Lib().ftdi_get_library_version();
  *version = uint32_t((v.major & 0xFF) << 16 | (v.minor & 0xFF) << 8 | (v.micro & 0xFF));
  return kFtOk;
}

// Operations the bridge handles on its own here.
FtStatus Accept(FtHandle) { return kFtOk; }
// Programming the EEPROM is refused here, but the name is required by BindD2xx and so needs an
// entry in the table.
FtStatus AcceptData(FtHandle, FtEepromData*) { return kFtInvalidParameter; }

// Maps the FT_* names to the functions above. The cast to void* ends type checking, so a new
// entry's signature has to be compared by hand with its member in D2xxFunctions.
// FT_SetEventNotification has no entry; it is optional, so the binding still succeeds. The unary
// plus turns a lambda into a plain function pointer, which the cast needs.
std::map<std::string, void*> Table() {
  auto fn = [](auto f) { return reinterpret_cast<void*>(f); };
  return {
      {"FT_GetLibraryVersion", fn(&FtGetLibraryVersion)},
      {"FT_SetLatencyTimer", fn(+[](FtHandle h, uint8_t ms) {
         return Result(Lib().ftdi_set_latency_timer(AsPort(h)->context, ms));
       })},
      {"FT_EE_Read", fn(&FtEeRead)},
      {"FT_EE_Program", fn(&AcceptData)},
      {"FT_SetDivisor", fn(+[](FtHandle, uint16_t) { return kFtOk; })},
      {"FT_Open", fn(&FtOpen)},
      {"FT_Close", fn(&FtClose)},
      {"FT_Read", fn(&FtRead)},
      {"FT_Write", fn(&FtWrite)},
      {"FT_SetBaudRate", fn(+[](FtHandle h, uint32_t baud) {
         return Result(Lib().ftdi_set_baudrate(AsPort(h)->context, int(baud)));
       })},
      {"FT_SetDataCharacteristics", fn(&FtSetDataCharacteristics)},
      {"FT_SetFlowControl", fn(+[](FtHandle h, uint16_t flow, uint8_t, uint8_t) {
         // The flow value goes to libftdi1 unchanged, so it must be one of that library's flow
         // constants; the xon and xoff characters are not used.
         return Result(Lib().ftdi_setflowctrl(AsPort(h)->context, flow));
       })},
      {"FT_ResetDevice", fn(&Accept)},
      {"FT_SetDtr", fn(+[](FtHandle h) { return Result(Lib().ftdi_setdtr(AsPort(h)->context, 1)); })},
      {"FT_ClrDtr", fn(+[](FtHandle h) { return Result(Lib().ftdi_setdtr(AsPort(h)->context, 0)); })},
      {"FT_SetRts", fn(+[](FtHandle h) { return Result(Lib().ftdi_setrts(AsPort(h)->context, 1)); })},
      {"FT_ClrRts", fn(+[](FtHandle h) { return Result(Lib().ftdi_setrts(AsPort(h)->context, 0)); })},
      {"FT_GetModemStatus", fn(&FtGetModemStatus)},
      {"FT_SetChars", fn(+[](FtHandle, uint8_t, uint8_t, uint8_t, uint8_t) { return kFtOk; })},
      {"FT_Purge", fn(&FtPurge)},
      {"FT_SetTimeouts", fn(+[](FtHandle, uint32_t, uint32_t) { return kFtOk; })},
      {"FT_GetQueueStatus", fn(&FtGetQueueStatus)},
      {"FT_ListDevices", fn(&FtListDevices)},
      {"FT_OpenEx", fn(&FtOpenEx)},
      {"FT_SetBreakOff", fn(+[](FtHandle h) { return SetBreak(h, 0); })},
      {"FT_SetBreakOn", fn(+[](FtHandle h) { return SetBreak(h, 1); })},
      {"FT_GetStatus", fn(&FtGetStatus)},
  };
}

}  // namespace

SymbolLookup LibFtdiProvider() {
  // The library is loaded once and then reused, while a failed load is tried again at the next
  // call. The null result becomes an empty lookup, which BindD2xx reports as "cannot be loaded".
  if (!Lib().loaded && !Lib().Load()) return nullptr;
  return [](const char* name) -> void* {
    // Built at the first lookup and shared by all later ones.
    static const std::map<std::string, void*> table = Table();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
  };
}

}  // namespace icd
