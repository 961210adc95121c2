#pragma once
// USB driver set-up on Linux: the USB bridge devices (vendor 0403) as the
// kernel lists them in sysfs, their properties read-only, and the udev rule
// that lets a user open them. Nothing here needs or asks for privileges:
// installing the rule is an administrator's step that the dialogs describe.
#include <string>
#include <vector>

namespace icd {

// The folder that lists the USB devices ("/sys/bus/usb/devices" unless a
// test put a tree of its own there).
void SetUsbDeviceRoot(const std::string& folder);
const std::string& UsbDeviceRoot();

// ListFtdiDevices modes.
enum : int { kListPresent = 0, kListNew = 1, kListGone = -1 };

// Identifiers (the sysfs names) of the devices of vendor 0403. Mode 0: the
// list becomes the present devices; 1: the devices present now that were
// not in it; -1: the present devices are taken out of it.
void ListFtdiDevices(std::vector<std::string>& list, int mode);
// "<id>  VID_0403&PID_f9d0  <product>  <serial>" for the dialogs' device lines.
std::string FtdiDeviceLine(const std::string& id);
// "Name: value" lines of a device's attributes; a missing device gives one
// line saying so.
std::vector<std::string> DeviceProperties(const std::string& id);

// The udev rule of the installation (the driver's set-up file); empty when
// the installation has none.
std::string FindUdevRule();
// The commands an administrator runs to install `rule`.
std::vector<std::string> UdevRuleCommands(const std::string& rule);

}  // namespace icd
