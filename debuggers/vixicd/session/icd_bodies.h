#pragma once
// The operation bodies behind the exports that this build carries.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "icd_frame.h"
#include "kx_chipr.h"

namespace plat {
class IniFile;
}

namespace icd {

// Unit listing and recognition (DBG_GET_DEVICE_INFO, DBG_MIRELO_CHECK,
// DBG_BREVAN_CHECK).
constexpr uint32_t kMaxListedUnits = 129;
bool GetDeviceInfoBody(uint32_t* count, TIcdDeviceEntry* devices);
std::string EntryDescription(const TIcdDeviceEntry& entry);
std::string EntrySerial(const TIcdDeviceEntry& entry);
// The list position of the unit whose serial number follows the first "#"
// of a port setting; none when no unit has it or there is no "#".
std::optional<size_t> UnitBySerial(const std::string& setting, const std::vector<TIcdDeviceEntry>& units);
bool UnitCheckBody(const char* enterTrace, const char* leaveTrace, std::initializer_list<uint16_t> products);

// Sessions: the openings (DBG_ESTABLISH_COMMUNICATION1 and the older
// DBG_ESTABLISH_COMMUNICATION) are the build's (icd_build.h); what they
// share is here.
enum class SessionKind { Current, Older };
// The name of the part on the target board, empty when none is detected
// (the detection layer's; the older opening of a type-1 unit asks for it).
using TargetNamer = std::string (*)();
void DisconnectBody();
// The build's name upper-cased, blanks turned into "_".
std::string DriverSectionName();
// HALT_PERIPHERALS and Use_External_Oscillator from the driver's section.
void ReadDebugOptions(const plat::IniFile& ini);
// What an opening reports for a unit that does not speak the packet
// protocol: the result and the text of each kind of opening.
struct UnusableUnit {
  uint8_t type;
  bool result;
  const char* current;
  const char* older;
};
// The table's entry for the session's ICD type sets the text; false when
// the type has none.
bool ReportUnusableUnit(std::span<const UnusableUnit> table, SessionKind kind, const ErrText& err);
// The unit information record zero-filled with its size set; false without one.
bool ClearIcdInfo(TIcdInfoRecord* info);

// The option lines of DBG_GET_OPTIONS, counted as they are added.
class OptionLines {
 public:
  OptionLines(TOptionLine* lines, int32_t* count);  // the count starts at 0
  void Add(const std::string& line);
  // The link speed and the two warnings, as both builds give them.
  void AddCommon(int64_t baudRate);

 private:
  TOptionLine* lines_;
  int32_t* count_;
  int32_t added_ = 0;
};

// Unit bodies (module vixcode).
void ResyncUnit();
// The reset export: pulses the unit's reset, takes its hello and puts the
// link back to its rate, so that the next command reads its own reply.
bool ResetUnitBody();
uint8_t IdentifyUnitType();
// The session start after identification, by the opening's kind: false
// with the text, the port freed, when it fails. `mayRaiseSpeed` lets the
// start raise the link to 921600 baud where the unit takes it; the older
// opening of a type-1 unit then names its target with `nameTarget`.
bool StartUnitSession(SessionKind kind, const ErrText& err, bool mayRaiseSpeed, TargetNamer nameTarget = nullptr);
// Its steps up to the speed change with `requestedRate`, raising on
// failure; false when the start ended early with the reload request (a
// slot device whose firmware did not start).
bool RunSessionStart(SessionKind kind, uint32_t requestedRate, const ErrText& err, bool mayRaiseSpeed);
uint8_t ReadUnitRevisionByte();
bool TestIcdLink(const ErrText& err);
bool TestIcdIdentity(uint8_t* identity, int32_t identityCapacity, const ErrText& err);
bool RunPortDiagnostics(int32_t comPort, const ErrText& err);
bool ReadUnitRevision(uint8_t* revision, const ErrText& err);
bool WriteUnitRevision(uint8_t revision, const ErrText& err);
bool StartUnitBootloader(const ErrText& err);

// Raw low-level scripts (DBG_SEND_LL_COMMAND).
bool SendLowLevelBody(uint8_t kind, const std::string& script, uint8_t* response, int32_t responseCapacity,
                      const ErrText& err);

}  // namespace icd
