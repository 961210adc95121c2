#pragma once
// "Start Connection" without its window: the attached units the driver
// lists, the baud box that follows the chosen port, and the choice written
// into the driver's section of tesk.ini, where the driver reads it at its
// next connection attempt.
#include <string>
#include <vector>

namespace dbg {

class TDbgProxy;

class TConnectionChoice {
 public:
  static const char* const kBaudRates[5];

  // The units of the driver (DBG_GET_DEVICE_INFO): each its description,
  // followed by "-" and its index among all devices when that is not 0; the
  // driver's DBG_NAME names the settings section.
  void ListUnits(TDbgProxy& proxy);
  const std::vector<std::string>& Ports() const { return ports_; }
  bool ConnectEnabled() const { return !ports_.empty(); }

  // The baud box for a port: a "COM" port picks from the list with 115200
  // chosen; a unit shows 250000, disabled.
  struct BaudBox {
    bool pickOnly = true, enabled = true;
    std::string text;
  };
  static BaudBox BaudFor(const std::string& port);

  // Writes "PORT" and "BAUD_RATE"; false with a message (nothing written)
  // when the baud or a COM port's number is not a number.
  bool Connect(const std::string& port, const std::string& baud);
  const std::string& Section() const { return section_; }

 private:
  std::vector<std::string> ports_;
  std::string section_;
};

}  // namespace dbg
