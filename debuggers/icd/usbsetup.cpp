/*
 * Finds the USB devices with vendor id 0403 by reading sysfs attribute files, and describes them
 * as text. A device's id is its folder name, which links the listing to the functions that
 * describe one device. Nothing is cached, so a device can vanish between two calls; its attributes
 * then read as empty. The udev functions only locate a rule file and build command text, without
 * running it.
 */
#include "usbsetup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

namespace {

std::string& Root() {
  static std::string root = "/sys/bus/usb/devices";
  return root;
}

// The first line of a sysfs attribute, trimmed; empty when it is missing.
std::string Attribute(const std::string& id, const char* name) {
  std::ifstream in(plat::JoinPath(plat::JoinPath(Root(), id), name));
  std::string line;
  std::getline(in, line);
  return plat::Trim(line);
}

std::vector<std::string> PresentDevices() {
  std::vector<std::string> present;
  std::error_code error;
  // A folder that cannot be opened sets the error code and gives an empty range, hence an empty
  // list.
  for (const auto& entry : std::filesystem::directory_iterator(Root(), error)) {
    const std::string id = entry.path().filename().string();
    // Interface entries such as "1-1:1.0" have no idVendor file, so their empty text fails this
    // test.
    if (plat::EqualsIgnoreCase(Attribute(id, "idVendor"), "0403")) present.push_back(id);
  }
  // Directory order is unspecified; sorting makes the list repeatable.
  std::sort(present.begin(), present.end());
  return present;
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

void SetUsbDeviceRoot(const std::string& folder) { Root() = folder; }
const std::string& UsbDeviceRoot() { return Root(); }

// The list is input and output: with 1-1 and 1-2 passed in and 1-2 and 1-4 present, kListNew
// leaves 1-4, while the last branch leaves the vanished 1-1.
void ListFtdiDevices(std::vector<std::string>& list, int mode) {
  const std::vector<std::string> present = PresentDevices();
  std::vector<std::string> result;
  if (mode == kListPresent) {
    result = present;
  } else if (mode == kListNew) {
    for (const std::string& id : present)
      if (!Contains(list, id)) result.push_back(id);
  } else {
    for (const std::string& id : list)
      if (!Contains(present, id)) result.push_back(id);
  }
  list = result;
}

std::string FtdiDeviceLine(const std::string& id) {
  std::string line = id + "  VID_" + Attribute(id, "idVendor") + "&PID_" + Attribute(id, "idProduct");
  for (const char* name : {"product", "serial"}) {
    const std::string value = Attribute(id, name);
    if (!value.empty()) line += "  " + value;
  }
  return line;
}

std::vector<std::string> DeviceProperties(const std::string& id) {
  // Checked first, since missing attributes are skipped below and would not show that the device
  // is gone.
  if (!plat::DirectoryExists(plat::JoinPath(Root(), id))) return {"The device " + id + " is no longer present."};
  std::vector<std::string> lines = {"Device: " + id};
  static const std::pair<const char*, const char*> kAttributes[] = {
      {"Manufacturer", "manufacturer"}, {"Product", "product"},      {"Serial number", "serial"},
      {"Vendor ID", "idVendor"},        {"Product ID", "idProduct"}, {"Bus", "busnum"},
      {"Device number", "devnum"},      {"Speed (Mbit/s)", "speed"}, {"Version", "version"}};
  for (const auto& [label, name] : kAttributes) {
    const std::string value = Attribute(id, name);
    if (!value.empty()) lines.push_back(std::string(label) + ": " + value);
  }
  std::error_code error;
  // The link's last path component is the driver's name; a device without a driver has no link,
  // which sets the error.
  const auto driver = std::filesystem::read_symlink(plat::JoinPath(Root(), id + "/driver"), error);
  lines.push_back("Driver: " + (error ? std::string("(none)") : driver.filename().string()));
  return lines;
}

std::string FindUdevRule() {
  const std::string rule = kx::GetInstallDir() + "udev/60-vix-debuggers.rules";
  return plat::FileExists(rule) ? rule : "";
}

// The quotes keep a path with spaces in one piece, and the rules are reloaded before the trigger
// so that it applies the new ones.
std::vector<std::string> UdevRuleCommands(const std::string& rule) {
  return {"sudo cp \"" + rule + "\" /etc/udev/rules.d/", "sudo udevadm control --reload-rules && sudo udevadm trigger"};
}

}  // namespace icd
