#pragma once
// The operation bodies behind the exports that this build carries.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "icd_frame.h"

namespace icd {

// The driver's name (DBG_NAME); its settings section is derived from it.
extern const char kDriverName[];

// Communication log (DBG_STARTLOG, DBG_FINISHLOG).
bool StartLogBody();
bool FinishLogBody();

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

// Session (DBG_ESTABLISH_COMMUNICATION1 and the older
// DBG_ESTABLISH_COMMUNICATION, DBG_DISCONNECT, DBG_GET_ICD_INFO,
// DBG_SET_SLOT).
enum class SessionKind { Current, Older };
bool EstablishBody(SessionKind kind, const std::string& settingsFile, const ErrText& err);
void DisconnectBody();
bool GetIcdInfoBody(TIcdInfoRecord* info);
bool SetSlotBody(intptr_t slot, const ErrText& err);
// "VOZ-UZA": the driver's name upper-cased, blanks turned into "_".
std::string DriverSectionName();
// Reads PORT, BAUD_RATE and the two switches into the session.
void ReadSessionSettings();

// Unit bodies (module vixcode).
void ResyncUnit();
// The reset export: pulses the unit's reset, takes its hello and puts the
// link back to its rate, so that the next command reads its own reply.
bool ResetUnitBody();
uint8_t IdentifyUnitType();
// The session start after identification, by the opening's kind: false
// with the text, the port freed, when it fails.
bool StartUnitSession(SessionKind kind, const ErrText& err);
// Its steps up to the speed change with `requestedRate`, raising on
// failure; false when the start ended early with the reload request (a
// slot device whose firmware did not start).
bool RunSessionStart(SessionKind kind, uint32_t requestedRate, const ErrText& err);
uint8_t ReadUnitRevisionByte();
bool TestIcdLink(const ErrText& err);
bool TestIcdIdentity(uint8_t* identity, int32_t identityCapacity, const ErrText& err);
bool RunPortDiagnostics(int32_t comPort, const ErrText& err);
bool ReadUnitRevision(uint8_t* revision, const ErrText& err);
bool WriteUnitRevision(uint8_t revision, const ErrText& err);
bool StartUnitBootloader(const ErrText& err);
bool LaunchControlProgram(const std::string& folder, TLaunchConnection* connection, const ErrText& err);

// Options (DBG_GET_OPTIONS).
bool GetOptionsBody(TOptionLine* lines, int32_t* count);

// Firmware (DBG_UPDATE_FIRMWARE, DBG_UPDATE_SLAVE_FW).
bool UpdateFirmwareBody(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool UpdateSlaveFirmwareBody(const TSlaveFirmwareRecord& request, const ErrText& err);

// Raw low-level scripts (DBG_SEND_LL_COMMAND).
bool SendLowLevelBody(uint8_t kind, const std::string& script, uint8_t* response, int32_t responseCapacity,
                      const ErrText& err);

}  // namespace icd
