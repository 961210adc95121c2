/*
 * Translates COM port numbers into device paths. One map comes from the settings file's table and
 * another from the devices found in a folder; where both know a number, the table wins. Both maps
 * are built anew on every call, so changes show up at once. Looking up one number always yields a
 * path, even if no such device exists, while the list keeps only paths that can be found.
 */
#include "com_ports.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "ini_file.h"
#include "paths.h"
#include "text.h"

namespace plat {

const char kSerialPortsSection[] = "Serial Ports";

namespace {

// A decimal port or device number; -1 for anything else.
int NumberOf(const std::string& digits) {
  // The limit of six digits keeps stoi from throwing on overflow.
  bool ok = !digits.empty() && digits.size() <= 6 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  return ok ? std::stoi(digits) : -1;
}

// The numbers of the devices named `prefix` + digits in `folder`, ascending.
std::vector<int> DeviceNumbers(const std::string& folder, const std::string& prefix) {
  std::vector<int> numbers;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return numbers;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // The prefix alone is not enough: "ttySAC0" passes here, but its rest "AC0" is refused by
    // NumberOf.
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    int n = NumberOf(name.substr(prefix.size()));
    if (n >= 0) numbers.push_back(n);
  }
  closedir(dir);
  // readdir promises no order, and DefaultPorts takes the last element as the highest.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The system's ports by number: ttyS{n-1} up to the highest ttyS device,
// then the USB adapters.
std::map<int, std::string> DefaultPorts(const std::string& folder) {
  std::map<int, std::string> ports;
  std::vector<int> serial = DeviceNumbers(folder, "ttyS");
  // With ttyS3 as the highest, which is port 4, the adapters start at 3 + 2 = 5.
  int next = serial.empty() ? 1 : serial.back() + 2;
  for (int n : serial) ports[n + 1] = JoinPath(folder, "ttyS" + std::to_string(n));
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (int n : DeviceNumbers(folder, prefix)) ports[next++] = JoinPath(folder, prefix + std::to_string(n));
  return ports;
}

std::map<int, std::string> TablePorts(const std::string& settingsFile) {
  std::map<int, std::string> ports;
  if (settingsFile.empty()) return ports;
  IniFile ini(settingsFile);
  for (const auto& [key, value] : ini.ReadSectionValues(kSerialPortsSection)) {
    std::string upper = UpperCase(key);
    // Keys match in any letter case; other keys and COM0 are skipped.
    int n = upper.compare(0, 3, "COM") == 0 ? NumberOf(upper.substr(3)) : -1;
    if (n > 0 && !value.empty()) ports[n] = ToInternalPath(value);
  }
  return ports;
}

}  // namespace

std::string ComPortDevicePath(int number, const std::string& settingsFile, const std::string& deviceFolder) {
  std::map<int, std::string> table = TablePorts(settingsFile);
  if (auto it = table.find(number); it != table.end()) return it->second;
  std::map<int, std::string> system = DefaultPorts(deviceFolder);
  if (auto it = system.find(number); it != system.end()) return it->second;
  // An unknown number falls back to the ttyS naming rule, unchecked.
  return JoinPath(deviceFolder, "ttyS" + std::to_string(number - 1));
}

std::vector<ComPortEntry> ListComPorts(const std::string& settingsFile, const std::string& deviceFolder) {
  std::map<int, std::string> ports = DefaultPorts(deviceFolder);
  for (const auto& [number, path] : TablePorts(settingsFile)) ports[number] = path;
  std::vector<ComPortEntry> list;
  struct stat st {};
  // The map yields ascending numbers; table entries whose device is absent are dropped too.
  for (const auto& [number, path] : ports)
    if (stat(path.c_str(), &st) == 0) list.push_back({number, path});
  return list;
}

}  // namespace plat
