/*
 * Passes the wizard's calls on to the currently bound driver library. One helper checks the
 * binding, lends the call a text buffer and converts the error text, so the methods differ just in
 * the entry they call and its arguments.
 */
#include "targetdriver.h"

#include "drivertext.h"

namespace icd {

namespace {

// One export of the current driver with its error text; false with a word
// why when no driver is bound.
template <typename Call>
bool CallDriver(TDriverLibraries& drivers, std::string& err, Call&& call) {
  // Checked on each call, before the entries are touched, so an unbound driver gives an ordinary
  // error.
  if (!drivers.Bound()) {
    err = "No ICD driver is loaded.";
    return false;
  }
  PascalText e;
  const bool ok = call(drivers.Dbg(), e.out());
  // Copied on success too, so the caller's earlier text is replaced either way.
  err = e.str();
  return ok;
}

constexpr int32_t kRoom = PascalText::kCapacity;

}  // namespace

bool TIcdTargetDriver::ReadVdd(uint8_t channel, double& volts, std::string& err) {
  return CallDriver(drivers_, err, [&](const TDbgEntries& dbg, uint8_t* e) {
    return dbg.DBG_READ_VDD(channel, &volts, e, kRoom);
  });
}

bool TIcdTargetDriver::SetProgrammingVoltage(bool on, std::string& err) {
  return CallDriver(drivers_, err, [&](const TDbgEntries& dbg, uint8_t* e) {
    return dbg.DBG_SET_PROGRAMMING_VOLTAGE(on ? 1 : 0, e, kRoom);
  });
}

bool TIcdTargetDriver::Set18FJChip(bool on, std::string& err) {
  return CallDriver(drivers_, err,
                    [&](const TDbgEntries& dbg, uint8_t* e) { return dbg.DBG_SET18FJCHIP(on ? 1 : 0, e, kRoom); });
}

bool TIcdTargetDriver::GetDeviceId(uint8_t families, std::string& text, std::string& err) {
  PascalText lines;
  const bool ok = CallDriver(drivers_, err, [&](const TDbgEntries& dbg, uint8_t* e) {
    return dbg.DBG_GET_DEVICE_ID(families, lines.out(), kRoom, e, kRoom);
  });
  // Also assigned after a failure, so the result alone tells whether the text is an answer.
  text = lines.str();
  return ok;
}

}  // namespace icd
