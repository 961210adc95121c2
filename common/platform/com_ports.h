#pragma once
// Serial ports by their "COMn" numbers. The settings file's section
// "Serial Ports" maps a number to a device path ("COM3=/dev/ttyUSB1");
// numbers it does not name follow the system's devices: COMn is
// /dev/ttyS{n-1} for the ttyS devices there are, and the USB adapters
// (/dev/ttyUSB*, then /dev/ttyACM*) are numbered on after them.
#include <string>
#include <vector>

namespace plat {

extern const char kSerialPortsSection[];

struct ComPortEntry {
  int number = 0;
  std::string path;
};

// The device path of COM `number` (1 and up); `deviceFolder` is where the
// system's devices are looked for.
std::string ComPortDevicePath(int number, const std::string& settingsFile,
                              const std::string& deviceFolder = "/dev");
// Every numbered port whose device exists, by number.
std::vector<ComPortEntry> ListComPorts(const std::string& settingsFile, const std::string& deviceFolder = "/dev");

}  // namespace plat
