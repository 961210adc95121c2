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

// Programming (icd_programming.cpp). Every body that detected the target
// switches programming power off on its way out.
bool DownloadProgramFile(const std::string& fileName, uint8_t* debug, TProgressCallback progress, uint8_t mode,
                         const ErrText& err);
bool EraseTarget(uint8_t mode, const ErrText& err);
bool VerifyProgramFile(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool CopyVerificationReport(char* buffer, int32_t size, uint32_t* length, const ErrText& err);
bool VerifyBlank(uint8_t area, uint8_t option, TProgressCallback progress, const ErrText& err);
bool ReadConfiguration(uint8_t* hex, int32_t hexCapacity, uint8_t* description, int32_t descriptionCapacity,
                       const ErrText& err);
bool UploadTargetToFile(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool CalculateChecksum(uint16_t* checksum, TProgressCallback progress, const ErrText& err);
bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, const ErrText& err);
// Why a part refuses an erase and program mode pair; empty when it takes it.
std::string EraseModeRefusal(const kx::TChipRecord& record, uint8_t eraseMode, uint8_t programMode);
bool SetBurnMode(uint8_t mode);
bool SetProgrammingPower(bool on, const ErrText& err);
bool ReadTargetRom(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetRom(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, const ErrText& err);
bool ReadTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
class TFPIC;
// `count` bytes of program memory from `address` in programming mode.
bool ReadProgramRow(std::string& row, uint32_t address, uint32_t count, TFPIC& chip);

// Debugging (icd_debugging.cpp): reset into the executive, runs, steps,
// breakpoints, RAM, the stacks, pending memory changes and the target's
// stream. A register value is the executive's status byte (16 bits on
// 24-bit parts).
bool ResetTargetIntoDebug(const ErrText& err);
bool RunTargetToHalt(int32_t* address, uint16_t* reg, uint8_t* breakHit, uint8_t mode, const ErrText& err);
bool StepTarget(int32_t* address, uint16_t* reg, const ErrText& err);
bool StopTargetRun(const ErrText& err);
bool AddBreakpointBody(int32_t address, uint8_t option1, uint8_t option2, const ErrText& err);
bool AddRamBreakpointBody(uint16_t address, const uint8_t (&options)[4], const ErrText& err);
bool RemoveBreakpointBody(int32_t address, uint8_t option, const ErrText& err);
bool RemoveRamBreakpointBody(uint16_t address, uint8_t option, const ErrText& err);
bool SetBreakModeBody(uint8_t mode, const ErrText& err);
bool ReadTargetRam(uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetRam(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
bool GetValidRamMap(uint16_t address, uint16_t count, uint8_t* map, const ErrText& err);
bool ModifyTargetRom(int32_t address, int32_t count, const uint8_t* data, const ErrText& err);
bool ModifyTargetEeprom(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
bool ReadHardwareStack(uint16_t start, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteHardwareStack(uint16_t start, uint16_t count, const uint8_t* data, const ErrText& err);
bool ReadTargetStack(uint16_t* depth, uint8_t* buffer, const ErrText& err);
bool SetTargetOutputCallback(TTargetOutputCallback callback);
bool SendTargetInput(uint8_t character, const ErrText& err);
// The program-memory dump of dbg_test_read_prog_data: rows of 32 units
// from `start`, "%08X:" TAB and the bytes; its failures go to the log.
void DumpProgramMemory(int32_t start, int32_t count, const std::string& fileName);

// Raw low-level scripts (DBG_SEND_LL_COMMAND).
bool SendLowLevelBody(uint8_t kind, const std::string& script, uint8_t* response, int32_t responseCapacity,
                      const ErrText& err);

}  // namespace icd
