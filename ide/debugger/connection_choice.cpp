/*
 * Lists the units a debug driver reports, decides how the baud box behaves for a port, and writes
 * the chosen port and rate to the settings file. ListUnits has to run before Connect, because it
 * also sets the settings section that Connect writes into. Connect checks its input before it
 * opens the file, so a refused entry changes nothing there.
 */
#include "connection_choice.h"

#include <algorithm>
#include <memory>

#include "dbg_proxy.h"
#include "debug_configure.h"
#include "driver_options.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "utility.h"

namespace dbg {

const char* const TConnectionChoice::kBaudRates[5] = {"9600", "19200", "38400", "57600", "115200"};

namespace {
constexpr uint32_t kMostUnits = 256;

bool IsComPort(const std::string& port) { return plat::UpperCase(port).find("COM") != std::string::npos; }
}  // namespace

void TConnectionChoice::ListUnits(TDbgProxy& proxy) {
  ports_.clear();
  // Set before the query, so the section is right even when the driver refuses and the list stays
  // empty.
  section_ = kx::DebuggerIniSection(proxy.GetName());
  auto entries = std::make_unique<TIcdDeviceEntry[]>(kMostUnits);
  uint32_t count = 0;
  if (!proxy.GetDeviceInfo(count, entries.get())) return;
  // The driver sets the count but the buffer holds 256 entries, so a count of 300 still reads only
  // 256.
  for (uint32_t i = 0; i < std::min(count, kMostUnits); ++i) {
    const TIcdDeviceEntry& entry = entries[i];
    std::string port(entry.description.chars, entry.description.length);
    if (entry.index != 0) port += "-" + std::to_string(entry.index);
    ports_.push_back(port);
  }
}

TConnectionChoice::BaudBox TConnectionChoice::BaudFor(const std::string& port) {
  if (IsComPort(port)) return {true, true, "115200"};
  return {false, false, "250000"};
}

bool TConnectionChoice::Connect(const std::string& port, const std::string& baud) {
  long long rate = 0;
  if (!plat::ParseInteger(plat::Trim(baud), rate) || rate < INT32_MIN || rate > INT32_MAX) {
    kx::ShowXMessageBox("Invalid Baud Rate", "Start Connection", 1);
    return false;
  }
  if (port.empty() || IsComPort(port)) {
    // "COM12" gives "12"; a port of three characters or fewer, the empty one included, gives an
    // empty number.
    const std::string number = port.size() > 3 ? port.substr(3, 2) : "";
    long long value = 0;
    if (!plat::ParseInteger(number, value)) {
      kx::ShowXMessageBox("'" + number + "' is not a valid port number", "Start Connection", 1);
      return false;
    }
  }
  try {
    plat::IniFile settings(kx::GetSettingsFileName());
    settings.WriteString(section_, "PORT", port);
    settings.WriteInteger(section_, "BAUD_RATE", rate);
  } catch (const plat::IniFileError& e) {
    kx::ShowXMessageBox(e.what(), "Start Connection", 1);
    return false;
  }
  return true;
}

}  // namespace dbg
