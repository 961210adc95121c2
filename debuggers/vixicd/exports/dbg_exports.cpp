// The 94 exports. Each runs the frame its row of the export table gives
// (busy lock, session check, unit-kind check) around its body; no exception
// leaves any of them.
#include <cstring>

#include "comport.h"
#include "dbg_api.h"
#include "export_bodies.h"
#include "export_frame.h"
#include "fmcicd.h"
#include "host_callbacks.h"
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_detect.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "icd_log.h"
#include "icd_production.h"
#include "icd_target_power.h"
#include "icd_trace.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "sequence_bodies.h"
#include "session_state.h"
#include "tovlar_loaders.h"

using namespace icd;

// Turns flat calls from a host program into calls on the driver's bodies, converting
// length-prefixed strings on the way in and filling caller-owned buffers on the way out. RunFrame
// serves exports with an error text, Guarded those that have none. State that outlives a call sits
// behind Link(), Setup(), Callbacks() and Build(), so a session has to be established before an
// export whose frame asks for kPort can do its work. ERR builds a fresh ErrText over the caller's
// buffer at each use, which is why parameters must be named exactly err and errCapacity.
#define ERR \
  ErrText { err, errCapacity }

namespace {

// Step sets for the frames: kBP takes the lock and wants an open session, kBPT also checks the
// kind of unit, and kPT makes both checks without the lock. Whether kBusy is in the set decides if
// an export can get in while another one holds the lock, so do not swap kPT and kBPT casually.
constexpr uint32_t kBP = kBusy | kPort;
constexpr uint32_t kBPT = kBusy | kPort | kTypeCheck;
constexpr uint32_t kPT = kPort | kTypeCheck;
// Masks for the unit-kind check hold one bit for each accepted type. A mask is one byte wide, so
// 0xFF accepts all eight types that can fit.
constexpr uint8_t kType1 = TypeBit(kIcd);
constexpr uint8_t kType4 = TypeBit(kProductionProgrammer);
constexpr uint8_t kAnyType = 0xFF;

// Exports without an error text still run under the catch-all.
template <typename F>
bool Guarded(F&& work) {
  // False can mean that the work itself said no or that it threw, and the caller cannot tell these
  // apart. Exceptions must end here because the host on the other side of the export may not be
  // C++ at all.
  try {
    return work();
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---- Identity and library state ----

SUITE_EXPORT void DBG_NAME(uint8_t* result) { WriteText(result, 255, Build().Name()); }

// Like DBG_NAME, this gets no capacity from the caller, so the buffer has to be large enough for
// the 255 stated here.
SUITE_EXPORT void DBG_DLL_VERSION(uint8_t* result) { WriteText(result, 255, "0.01"); }

SUITE_EXPORT bool DBG_LOCK() {
  // No frame runs around this question, so it can be asked while another export is at work. An
  // exception is answered as false.
  return Guarded([] { return DriverBusy(); });
}

SUITE_EXPORT bool DBG_SET_SW_SUPPORT_INFO(const TSwSupportInfo* info) {
  return Guarded([&] {
    // The size must match exactly, not just be large enough. The copy below takes the whole
    // record, so a shorter one would be read past its end, and any change to the struct's size
    // makes callers built with the old layout get false.
    if (!info || info->size != sizeof(TSwSupportInfo)) return false;
    std::memcpy(&SoftwareSupport(), info, sizeof *info);
    return true;
  });
}

SUITE_EXPORT bool DBG_SET_DIRECTORY(const uint8_t* directory) {
  Guarded([&] {
    // A null directory becomes an empty string here, before PascalText would have to read from it.
    ChooseDeviceDatabase(directory ? plat::ToInternalPath(PascalText(directory)) : std::string());
    return true;
  });
  // The result of Guarded is dropped: the caller gets true even when choosing the database threw.
  return true;
}

SUITE_EXPORT bool DBG_SET_WARNING_CALLBACK(TWarningCallback callback, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_WARNING_CALLBACK", kBusy), ERR, [&] {
    // The pointer is stored as given, so null replaces an earlier callback too. The host must keep
    // the function callable for as long as it stays registered. Holding the lock keeps the pointer
    // from changing under another export that holds it.
    Callbacks().warning = callback;
    return true;
  });
}

SUITE_EXPORT bool DBG_SET_TARGET_ERROR_CALLBACK(TTargetErrorCallback callback, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_TARGET_ERROR_CALLBACK", kBusy), ERR, [&] {
    Callbacks().targetError = callback;
    return true;
  });
}

SUITE_EXPORT bool DBG_STARTLOG(uint8_t* err, int32_t errCapacity) {
  // With no steps the frame takes no lock and wants no session, so logging can begin before a unit
  // is connected. Exceptions are still caught and the error text is still available.
  return RunFrame(Frame("DBG_STARTLOG", 0), ERR, [] { return StartLogBody(); });
}

SUITE_EXPORT bool DBG_FINISHLOG(uint8_t* err, int32_t errCapacity) {
  // The library's stop calls this same body, so it has to cope with a log that the host has
  // already finished or never started.
  return RunFrame(Frame("DBG_FINISHLOG", 0), ERR, [] { return FinishLogBody(); });
}

// ---- Units and sessions ----

SUITE_EXPORT bool DBG_GET_DEVICE_INFO(uint32_t* count, TIcdDeviceEntry* devices) {
  return Guarded([&] { return GetDeviceInfoBody(count, devices); });
}

SUITE_EXPORT bool DBG_MIRELO_CHECK() {
  return Guarded([] { return UnitCheckBody("DBG_MIRELO_CHECK: ENTER", "DBG_MIRELO_CHECK: LEAVE", {0xF9D0, 0xF9D1}); });
}

SUITE_EXPORT bool DBG_BREVAN_CHECK() {
  return Guarded([] { return UnitCheckBody("DBG_BREVAN_CHECK: Enter", "DBG_BREVAN_CHECK: Leave", {0xF9D2}); });
}

SUITE_EXPORT bool DBG_IS_PORT_AVALIBLE(int32_t port) {
  return Guarded([&] { return IsComPortAvailable(port); });
}

// Both openings take the lock before they touch the session.
SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION(const uint8_t* settingsFile, uint8_t* err, int32_t errCapacity) {
  // The frame must not ask for kPort here, since this call is what opens the session and no port
  // exists yet. The selected build does the opening; this export asks for the older session kind
  // and hands over DetectedTargetName.
  return RunFrame(Frame("DBG_ESTABLISH_COMMUNICATION", kBusy), ERR,
                  [&] { return Build().Establish(SessionKind::Older, PascalText(settingsFile), ERR, DetectedTargetName); });
}

SUITE_EXPORT bool DBG_ESTABLISH_COMMUNICATION1(const uint8_t* settingsFile, uint8_t* err, int32_t errCapacity) {
  // Same path as the export above, but with the current session kind and null in place of
  // DetectedTargetName.
  return RunFrame(Frame("DBG_ESTABLISH_COMMUNICATION1", kBusy, kAnyType, "DBG_ESTABLISH_COMMUNICATION"), ERR,
                  [&] { return Build().Establish(SessionKind::Current, PascalText(settingsFile), ERR, nullptr); });
}

SUITE_EXPORT bool DBG_DISCONNECT(uint8_t* err, int32_t errCapacity) {
  // Without a port there is nothing to close, so a repeated disconnect succeeds. This path skips
  // the frame, and err is left as the caller passed it.
  if (!Link().port) return true;
  return RunFrame(Frame("DBG_DISCONNECT", kBusy), ERR, [] {
    RefuseWhileAnotherExportRuns();
    DisconnectBody();
    return true;
  });
}

SUITE_EXPORT bool DBG_GET_ICD_INFO(TIcdInfoRecord* info) {
  // The answer comes from the build selected at library start, so the same export can behave
  // differently from one build to another. DBG_GET_OPTIONS and DBG_SET_SLOT are routed the same
  // way.
  return Guarded([&] { return Build().GetIcdInfo(info); });
}

SUITE_EXPORT bool DBG_GET_OPTIONS(TOptionLine* lines, int32_t* count) {
  return Guarded([&] { return Build().GetOptions(lines, count); });
}

SUITE_EXPORT bool DBG_LAUNCH_CONFIGURATION(const uint8_t* folder, TLaunchConnection* connection, uint8_t* err,
                                           int32_t errCapacity) {
  return RunFrame(Frame("DBG_LAUNCH_CONFIGURATION", 0), ERR,
                  [&] { return LaunchControlProgram(PascalText(folder), connection, ERR); });
}

SUITE_EXPORT bool DBG_SET_SLOT(intptr_t slot, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_SLOT", 0), ERR, [&] { return Build().SetSlot(slot, ERR); });
}

SUITE_EXPORT bool DBG_ICD_RESET(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_ICD_RESET", kBP), ERR, [] { return ResetUnitBody(); });
}

SUITE_EXPORT bool DBG_TEST_COMM(int32_t comPort, uint8_t* err, int32_t errCapacity) {
  // A port named by its number is checked without a session: the checks
  // are for a link that may not work yet.
  return RunFrame(Frame("DBG_TEST_COMM", comPort == -1 ? kBP : kBusy), ERR, [&] {
    RefuseWhileAnotherExportRuns();
    return RunPortDiagnostics(comPort, ERR);
  });
}

SUITE_EXPORT bool DBG_TEST_ICD(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_TEST_ICD", kBPT), ERR, [&] { return TestIcdLink(ERR); });
}

SUITE_EXPORT bool DBG_TEST_ICD1(uint8_t* identity, int32_t identityCapacity, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_TEST_ICD1", kBPT), ERR,
                  [&] { return TestIcdIdentity(identity, identityCapacity, ERR); });
}

SUITE_EXPORT bool DBG_READ_REVISION(uint8_t* revision, uint8_t* err, int32_t errCapacity) {
  // Starts from all eight bits and takes two out, so units typed as kNoResponse or kBadResponse do
  // not pass the type check. The other types stay accepted.
  constexpr uint8_t kTypes = kAnyType & ~TypeBit(kNoResponse) & ~TypeBit(kBadResponse);
  FrameRules frame = Frame("DBG_READ_REVISION", kBPT, kTypes);
  return RunFrame(frame, ERR, [&] {
    // Each kind of unit has its own bootloader flag. When the matching flag is set, the revision
    // is taken from helloRevision in the link state and the unit is not asked again.
    bool hello = IcdTypeIsProgrammer() ? Link().programmerBootloaderFlag : Link().icdBootloaderFlag;
    if (hello && revision) *revision = Link().helloRevision;
    // A programmer without its flag set also ends here with true, but *revision has not been
    // written. Callers should give the variable a known value first. Only a unit that is not a
    // programmer and has no flag set goes on to the read below.
    if (hello || IcdTypeIsProgrammer()) return true;
    return ReadUnitRevision(revision, ERR);
  });
}

SUITE_EXPORT bool DBG_WRITE_REVISION(uint8_t revision, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_WRITE_REVISION", kBPT, kType1), ERR, [&] {
    // With either bootloader flag set nothing is written and the call still succeeds, so true does
    // not prove that the revision was stored.
    if (Link().icdBootloaderFlag || Link().programmerBootloaderFlag) return true;
    return WriteUnitRevision(revision, ERR);
  });
}

SUITE_EXPORT bool DBG_START_BOOTLOADER(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_START_BOOTLOADER", kBPT, kType1), ERR, [&] { return StartUnitBootloader(ERR); });
}

SUITE_EXPORT bool DBG_SEND_LL_COMMAND(uint8_t kind, const uint8_t* script, uint8_t* response, int32_t responseCapacity,
                                      uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SEND_LL_COMMAND", kBusy), ERR,
                  [&] { return SendLowLevelBody(kind, PascalText(script), response, responseCapacity, ERR); });
}

// ---- Firmware ----

SUITE_EXPORT bool DBG_UPDATE_FIRMWARE(const uint8_t* fileName, TProgressCallback progress, uint8_t* err,
                                      int32_t errCapacity) {
  return RunFrame(Frame("DBG_UPDATE_FIRMWARE", kBP), ERR,
                  [&] { return UpdateFirmwareBody(PascalText(fileName), progress, ERR); });
}

SUITE_EXPORT bool DBG_UPDATE_SLAVE_FW(const TSlaveFirmwareRecord* request, TSlaveFirmwareResult* result) {
  // The error text lives inside the result record, and its length byte is the start of the string,
  // so that address serves as the buffer. A null result gives a null text pointer, and the outcome
  // is then known from the return value alone.
  uint8_t* text = result ? &result->errorText.length : nullptr;
  ErrText err{text, 255};
  return RunFrame(Frame("DBG_UPDATE_SLAVE_FW", kBP), err, [&] {
    // Checked inside the frame, so the lock and session steps come first. The body takes a
    // reference and must not be reached with a null request.
    if (!request) return false;
    return UpdateSlaveFirmwareBody(*request, err);
  });
}

// ---- Target detection and modes ----

SUITE_EXPORT bool DBG_TEST_TARGET(uint8_t* name, int32_t nameCapacity, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_TEST_TARGET", kBPT), ERR, [&] { return TestTargetBody(name, nameCapacity, ERR); });
}

SUITE_EXPORT bool DBG_GET_TARGET_NAME(uint8_t* name, int32_t nameCapacity, uint8_t keepPower, uint8_t* err,
                                      int32_t errCapacity) {
  // The kNoResponse bit has to be added to the mask. Without it the type check would turn that
  // unit away before the branch below could answer with an empty name.
  FrameRules frame = Frame("DBG_GET_TARGET_NAME", kBPT, kPacketTypes | TypeBit(kNoResponse));
  return RunFrame(frame, ERR, [&] {
    // The older ICD cannot name its target: an empty name.
    if (Link().icdType == kNoResponse) {
      WriteText(name, nameCapacity, "");
      return true;
    }
    return GetTargetNameBody(name, nameCapacity, keepPower != 0, ERR);
  });
}

SUITE_EXPORT bool DBG_FORCE_CHIP(const uint8_t* partName, uint8_t* err, int32_t errCapacity) {
  // Clears the flag that DBG_SET_SLAVE_SS sets. It happens outside the frame, so the flag is gone
  // even if the frame then refuses the call or the body fails. A host that wants the serial number
  // pending must therefore call DBG_SET_SLAVE_SS after this export. The value returned by Guarded
  // is just the assigned false and is ignored.
  Guarded([] { return Setup().burnSerialPending = false; });
  return RunFrame(Frame("DBG_FORCE_CHIP", kBPT, kPacketTypes, "DBG_FORCE_CHIP_ID"), ERR,
                  [&] { return ForceTargetChipBody(PascalText(partName), ERR); });
}

SUITE_EXPORT bool DBG_SET18FJCHIP(uint8_t enable, uint8_t* err, int32_t errCapacity) {
  // Any nonzero byte counts as on, so 2 does the same as 1. DBG_GET_TARGET_NAME and
  // DBG_SET_PROGRAMMING_VOLTAGE treat their flags likewise, while the mode exports below pass the
  // byte on unchanged.
  return RunFrame(Frame("DBG_SET18FJCHIP", kBPT), ERR, [&] { return SetJSeriesEntryBody(enable != 0); });
}

SUITE_EXPORT bool DBG_GET_SUPPORTED_TARGETS(uint8_t* families, uint8_t* raw, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_GET_SUPPORTED_TARGETS", kBP), ERR,
                  [&] { return GetSupportedTargetsBody(families, raw, ERR); });
}

SUITE_EXPORT bool DBG_GET_DEVICE_ID(uint8_t families, uint8_t* text, int32_t textCapacity, uint8_t* err,
                                    int32_t errCapacity) {
  return RunFrame(Frame("DBG_GET_DEVICE_ID", kPT), ERR,
                  [&] { return ReadDeviceIdsBody(families, text, textCapacity, ERR); });
}

SUITE_EXPORT bool DBG_SET_ERASE_MODE(uint8_t eraseMode, uint8_t programMode, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_ERASE_MODE", kBPT), ERR,
                  [&] { return SetEraseMode(eraseMode, programMode, ERR); });
}

SUITE_EXPORT bool DBG_SET_BURN_MODE(uint8_t mode, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_BURN_MODE", kBPT), ERR, [&] { return SetBurnMode(mode); });
}

SUITE_EXPORT bool DBG_SET_BREAK_MODE(uint8_t mode, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_BREAK_MODE", kBPT), ERR, [&] { return SetBreakModeBody(mode, ERR); });
}

// ---- Programming ----

SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET1(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                          uint8_t* err, int32_t errCapacity, uint8_t mode) {
  return RunFrame(Frame("DBG_DOWNLOAD_TO_TARGET1", kBP), ERR,
                  [&] { return DownloadProgramFile(PascalText(fileName), debug, progress, mode, ERR); });
}

SUITE_EXPORT bool DBG_DOWNLOAD_TO_TARGET(const uint8_t* fileName, uint8_t* debug, TProgressCallback progress,
                                         uint8_t* err, int32_t errCapacity) {
  // Forwards with mode 1 and has no frame of its own, so the lock is taken once, by the export it
  // calls. The frame that runs carries the name DBG_DOWNLOAD_TO_TARGET1.
  return DBG_DOWNLOAD_TO_TARGET1(fileName, debug, progress, err, errCapacity, 1);
}

SUITE_EXPORT bool DBG_ERASE_CHIP(uint8_t mode, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_ERASE_CHIP", kBPT), ERR, [&] { return EraseTarget(mode, ERR); });
}

SUITE_EXPORT bool DBG_VERIFY_HEX_FILE(const uint8_t* fileName, TProgressCallback progress, uint8_t* err,
                                      int32_t errCapacity) {
  return RunFrame(Frame("DBG_VERIFY_HEX_FILE", kBPT), ERR,
                  [&] { return VerifyProgramFile(PascalText(fileName), progress, ERR); });
}

SUITE_EXPORT bool DBG_GET_VERIFICATION_RESULTS(char* buffer, int32_t size, uint32_t* length, uint8_t* err) {
  // Zeroed before the frame runs, so a refused call leaves a length of 0 and not the caller's old
  // value.
  if (length) *length = 0;
  // This export has no errCapacity parameter, so ERR cannot be used. The caller's error buffer
  // must be large enough for 255.
  ErrText text{err, 255};
  return RunFrame(Frame("DBG_GET_VERIFICATION_RESULTS", kTypeCheck), text,
                  [&] { return CopyVerificationReport(buffer, size, length, text); });
}

SUITE_EXPORT bool DBG_VERIFY_BLANK(uint8_t area, uint8_t option, TProgressCallback progress, uint8_t* err,
                                   int32_t errCapacity) {
  return RunFrame(Frame("DBG_VERIFY_BLANK", kBPT), ERR, [&] { return VerifyBlank(area, option, progress, ERR); });
}

SUITE_EXPORT bool DBG_READ_CONFIGURATION(uint8_t* hex, int32_t hexCapacity, uint8_t* description,
                                         int32_t descriptionCapacity, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_CONFIGURATION", kBPT), ERR,
                  [&] { return ReadConfiguration(hex, hexCapacity, description, descriptionCapacity, ERR); });
}

SUITE_EXPORT bool DBG_UPLOAD_FROM_TARGET(const uint8_t* fileName, TProgressCallback progress, uint8_t* err,
                                         int32_t errCapacity) {
  return RunFrame(Frame("DBG_UPLOAD_FROM_TARGET", kBPT), ERR,
                  [&] { return UploadTargetToFile(PascalText(fileName), progress, ERR); });
}

SUITE_EXPORT bool DBG_CALC_CHECKSUM(uint16_t* checksum, TProgressCallback progress, uint8_t* err,
                                    int32_t errCapacity) {
  return RunFrame(Frame("DBG_CALC_CHECKSUM", kBPT), ERR, [&] { return CalculateChecksum(checksum, progress, ERR); });
}

SUITE_EXPORT bool DBG_SET_PROGRAMMING_VOLTAGE(uint8_t on, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_SET_PROGRAMMING_VOLTAGE", kBPT), ERR, [&] { return SetProgrammingPower(on != 0, ERR); });
}

SUITE_EXPORT bool DBG_READ_ROM(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, uint8_t* err,
                               int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_ROM", kBPT), ERR,
                  [&] { return ReadTargetRom(debug, address, count, buffer, ERR); });
}

SUITE_EXPORT bool DBG_WRITE_ROM(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, uint8_t* err,
                                int32_t errCapacity) {
  return RunFrame(Frame("DBG_WRITE_ROM", kBPT), ERR,
                  [&] { return WriteTargetRom(debug, address, count, data, ERR); });
}

SUITE_EXPORT bool DBG_READ_EEPROM(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, uint8_t* err,
                                  int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_EEPROM", kBPT), ERR,
                  [&] { return ReadTargetEeprom(debug, address, count, buffer, ERR); });
}

SUITE_EXPORT bool DBG_WRITE_EEPROM(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data,
                                   uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_WRITE_EEPROM", kBPT), ERR,
                  [&] { return WriteTargetEeprom(debug, address, count, data, ERR); });
}

SUITE_EXPORT void dbg_test_read_prog_data(int32_t start, int32_t count, const uint8_t* fileName) {
  // No lock and no session check: the dump has nobody to tell of a
  // failure but the communication log.
  Guarded([&] {
    DumpProgramMemory(start, count, PascalText(fileName));
    // Guarded needs a bool from its work; the export returns nothing, so this value goes nowhere.
    return true;
  });
}

// ---- Debugging ----

SUITE_EXPORT bool DBG_RESET(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_RESET", kBPT), ERR, [&] { return ResetTargetIntoDebug(ERR); });
}

SUITE_EXPORT bool DBG_GO1(int32_t* address, uint8_t* reg, uint8_t* breakHit, uint8_t* err, int32_t errCapacity,
                          uint8_t mode) {
  return RunFrame(Frame("DBG_GO1", kBPT), ERR, [&] {
    // RunTargetToHalt delivers 16 bits, but this export's caller owns a single byte. The local
    // variable takes the full value so that the run cannot write past that byte.
    uint16_t value = 0;
    const bool ran = RunTargetToHalt(address, &value, breakHit, mode, ERR);
    // Keeps the low byte: 0x1234 arrives as 0x34. On failure *reg is left alone. Callers that need
    // the whole value use DBG_GO2.
    if (ran && reg) *reg = uint8_t(value);
    return ran;
  });
}

SUITE_EXPORT bool DBG_GO(int32_t* address, uint8_t* reg, uint8_t* breakHit, uint8_t* err, int32_t errCapacity) {
  // Forwards with mode 1 and leaves the frame to DBG_GO1, so the lock is not taken a second time.
  return DBG_GO1(address, reg, breakHit, err, errCapacity, 1);
}

SUITE_EXPORT bool DBG_GO2(int32_t* address, uint16_t* reg, uint8_t* breakHit, uint8_t* err, int32_t errCapacity,
                          uint8_t mode) {
  return RunFrame(Frame("DBG_GO2", kBPT), ERR, [&] { return RunTargetToHalt(address, reg, breakHit, mode, ERR); });
}

SUITE_EXPORT bool DBG_STEP(int32_t* address, uint8_t* reg, uint8_t, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_STEP", kBPT), ERR, [&] {
    // Same narrowing as in DBG_GO1: the step fills 16 bits here and just the low byte goes out.
    // The unnamed byte parameter is ignored but has to stay, because callers pass it by position.
    uint16_t value = 0;
    const bool stepped = StepTarget(address, &value, ERR);
    if (stepped && reg) *reg = uint8_t(value);
    return stepped;
  });
}

SUITE_EXPORT bool DBG_STEP2(int32_t* address, uint16_t* reg, uint8_t, uint8_t* err, int32_t errCapacity) {
  // The caller's pointer goes straight to StepTarget, so a null check, if needed, is up to that
  // function. DBG_STEP always passes a real variable.
  return RunFrame(Frame("DBG_STEP2", kBPT), ERR, [&] { return StepTarget(address, reg, ERR); });
}

// The exports below without a busy lock may run from the host's handlers
// while a run waits; none of them touches the lock.
SUITE_EXPORT bool DBG_STOP(uint8_t* err, int32_t errCapacity) {
  // A run holds the busy lock until the target halts. Adding kBusy here would keep the stop
  // request out during the very run it is meant to end.
  return RunFrame(Frame("DBG_STOP", kPT), ERR, [&] { return StopTargetRun(ERR); });
}

SUITE_EXPORT bool DBG_SET_BREAK1(int32_t address, uint8_t* err, int32_t errCapacity, uint8_t option1,
                                 uint8_t option2) {
  // Neither the lock nor an open port is asked for, so the breakpoint body has to work with a run
  // in progress and cannot count on the frame having checked the port.
  return RunFrame(Frame("DBG_SET_BREAK1", kTypeCheck), ERR,
                  [&] { return AddBreakpointBody(address, option1, option2, ERR); });
}

SUITE_EXPORT bool DBG_SET_BREAK(int32_t address, uint8_t* err, int32_t errCapacity) {
  // Supplies 1 and 0 for the two options that this shorter signature lacks. DBG_CLEAR_BREAK does
  // the same with a single 1.
  return DBG_SET_BREAK1(address, err, errCapacity, 1, 0);
}

SUITE_EXPORT bool DBG_CLEAR_BREAK1(int32_t address, uint8_t* err, int32_t errCapacity, uint8_t option) {
  return RunFrame(Frame("DBG_CLEAR_BREAK1", kTypeCheck), ERR,
                  [&] { return RemoveBreakpointBody(address, option, ERR); });
}

SUITE_EXPORT bool DBG_CLEAR_BREAK(int32_t address, uint8_t* err, int32_t errCapacity) {
  return DBG_CLEAR_BREAK1(address, err, errCapacity, 1);
}

SUITE_EXPORT bool DBG_SET_RAM_BREAK(uint16_t address, uint8_t option1, uint8_t option2, uint8_t* err,
                                    int32_t errCapacity, uint8_t option3, uint8_t option4) {
  // The options arrive split around the error parameters and are gathered in numeric order, so
  // options[2] is option3. The array is local and captured by reference, which holds because the
  // body runs before this function returns.
  const uint8_t options[4] = {option1, option2, option3, option4};
  return RunFrame(Frame("DBG_SET_RAM_BREAK", kTypeCheck), ERR,
                  [&] { return AddRamBreakpointBody(address, options, ERR); });
}

SUITE_EXPORT bool DBG_CLEAR_RAM_BREAK(uint16_t address, uint8_t* err, int32_t errCapacity, uint8_t option) {
  return RunFrame(Frame("DBG_CLEAR_RAM_BREAK", kTypeCheck), ERR,
                  [&] { return RemoveRamBreakpointBody(address, option, ERR); });
}

SUITE_EXPORT bool DBG_READ_RAM(uint16_t address, uint16_t count, uint8_t* buffer, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_RAM", kBPT), ERR, [&] { return ReadTargetRam(address, count, buffer, ERR); });
}

SUITE_EXPORT bool DBG_WRITE_RAM(uint16_t address, uint16_t count, const uint8_t* data, uint8_t* err,
                                int32_t errCapacity) {
  return RunFrame(Frame("DBG_WRITE_RAM", kPT), ERR, [&] { return WriteTargetRam(address, count, data, ERR); });
}

SUITE_EXPORT bool DBG_VALID_RAM(uint16_t address, uint16_t count, uint8_t* map, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_VALID_RAM", kBPT), ERR, [&] { return GetValidRamMap(address, count, map, ERR); });
}

SUITE_EXPORT bool DBG_READ_STACK(uint16_t* depth, uint8_t* buffer, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_STACK", kPT), ERR, [&] { return ReadTargetStack(depth, buffer, ERR); });
}

SUITE_EXPORT bool DBG_READ_HSTACK(uint16_t start, uint16_t count, uint8_t* buffer, uint8_t* err,
                                  int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_HSTACK", kBPT), ERR,
                  [&] { return ReadHardwareStack(start, count, buffer, ERR); });
}

SUITE_EXPORT bool DBG_WRITE_HSTACK(uint16_t start, uint16_t count, const uint8_t* data, uint8_t* err,
                                   int32_t errCapacity) {
  // Names its own type mask, unlike DBG_READ_HSTACK, so the two exports need not accept the same
  // units.
  return RunFrame(Frame("DBG_WRITE_HSTACK", kBPT, kPacketTypes, "DBG_WRITE_STACK"), ERR,
                  [&] { return WriteHardwareStack(start, count, data, ERR); });
}

SUITE_EXPORT bool DBG_MODIFY_ROM(int32_t address, int32_t count, const uint8_t* data, uint8_t* err,
                                 int32_t errCapacity) {
  return RunFrame(Frame("DBG_MODIFY_ROM", kBPT), ERR, [&] { return ModifyTargetRom(address, count, data, ERR); });
}

SUITE_EXPORT bool DBG_MODIFY_EEPROM(uint16_t address, uint16_t count, const uint8_t* data, uint8_t* err,
                                    int32_t errCapacity) {
  return RunFrame(Frame("DBG_MODIFY_EEPROM", kBPT), ERR,
                  [&] { return ModifyTargetEeprom(address, count, data, ERR); });
}

SUITE_EXPORT bool DBG_SET_TARGET_OUTPUT(TTargetOutputCallback callback) {
  return Guarded([&] { return SetTargetOutputCallback(callback); });
}

SUITE_EXPORT bool DBG_SEND_TARGET_INPUT(uint8_t character, uint8_t* err, int32_t errCapacity) {
  // Works without the lock so that a character can be handed over while a run is holding it.
  return RunFrame(Frame("DBG_SEND_TARGET_INPUT", kTypeCheck), ERR, [&] { return SendTargetInput(character, ERR); });
}

// ---- Target power and measurements ----

SUITE_EXPORT bool DBG_HALT(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_HALT", kBPT), ERR, [&] { return HoldTargetInReset(ERR); });
}

SUITE_EXPORT bool DBG_RUN(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_RUN", kBPT), ERR, [&] { return ReleaseTargetFromReset(ERR); });
}

SUITE_EXPORT bool DBG_MCLR_VDD(uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_MCLR_VDD", kBPT), ERR, [&] { return PowerAndReleaseTarget(ERR); });
}

SUITE_EXPORT bool DBG_READ_VDD(uint8_t channel, double* volts, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_READ_VDD", kPT), ERR, [&] { return ReadVdd(channel, volts, ERR); });
}

SUITE_EXPORT bool DBG_GET_CLOCK_SPEED(uint8_t measure, double* clock, uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_GET_CLOCK_SPEED", kBP), ERR, [&] { return GetClockSpeed(measure, clock, ERR); });
}

SUITE_EXPORT bool DBG_CALIBRATE_TARGET(uint16_t* calibrationWord, int32_t, uint8_t* err, int32_t errCapacity,
                                       uint8_t skipDownload) {
  // The unnamed integer parameter is not used, but removing it would shift the arguments of
  // existing callers. No kTypeCheck is among the steps, so the frame does not filter by unit kind.
  return RunFrame(Frame("DBG_CALIBRATE_TARGET", kBP), ERR,
                  [&] { return CalibrateTarget(calibrationWord, skipDownload, ERR); });
}

// ---- Production programmer and hardware tests ----

SUITE_EXPORT bool DBG_TEST_PRODUCTION(uint8_t test, uint8_t revision, uint8_t* firmwareVersion,
                                      int32_t firmwareVersionCapacity, uint8_t* currentMa, uint8_t* vdd, uint8_t* vpp,
                                      uint8_t* err, int32_t errCapacity) {
  return RunFrame(Frame("DBG_TEST_PRODUCTION", kBPT), ERR, [&] {
    SelfTestArgs args;
    args.test = test;
    args.revision = revision;
    // The three measurement pointers work in both directions. Their current values go into the
    // test as arguments, and a null pointer counts as 0.
    auto in = [](const uint8_t* value) { return value ? *value : uint8_t(0); };
    args.currentMa = in(currentMa);
    args.vdd = in(vdd);
    args.vpp = in(vpp);
    bool passed = RunHardwareSelfTest(args, ERR);
    // An empty version leaves the caller's text untouched, so tests that report none do not erase
    // it.
    if (!args.firmwareVersion.empty()) WriteText(firmwareVersion, firmwareVersionCapacity, args.firmwareVersion);
    // Written back whether the test passed or not, so a failed test can still show its values.
    // Null pointers are skipped. If the self-test throws, this point is not reached and the
    // caller's values stay as they were.
    for (auto [out, value] : {std::pair{currentMa, args.currentMa}, {vdd, args.vdd}, {vpp, args.vpp}})
      if (out) *out = value;
    return passed;
  });
}

SUITE_EXPORT bool DBG_BREVAN_SET_TARGET(char target, uint16_t setting, uint8_t* err, int32_t errCapacity) {
  // Cleared up front because true alone does not say whether the command was sent. An empty text
  // after true means it was; the wrong-type text means it was not.
  ERR.Set("");
  return RunFrame(Frame("DBG_BREVAN_SET_TARGET", kBP), ERR, [&] {
    // The type is tested here and not by the frame, since a kTypeCheck step would refuse other
    // units where this export has to return true.
    if (Link().icdType == kProductionProgrammer) {
      BrevanSetTarget(target, setting);
      return true;
    }
    ERR.Set(kWrongTypeText);  // kept as true for other units, as callers expect
    return true;
  });
}

namespace {

// The production programmer's commands: one command each.
template <typename F>
bool ProgrammerCommand(const char* name, uint32_t steps, const ErrText& err, F&& command) {
  // The commands return nothing, so true means that the command came back without throwing. A
  // command that fails has to throw for the frame to report it. The type mask is fixed here, and
  // each caller must include kTypeCheck in its steps.
  return RunFrame(Frame(name, steps, kType4), err, [&] {
    command();
    return true;
  });
}

}  // namespace

SUITE_EXPORT bool DBG_BREVAN_DEACTIVATE(uint8_t mode, uint8_t* err, int32_t errCapacity) {
  return ProgrammerCommand("DBG_BREVAN_DEACTIVATE", kBPT, ERR, [&] { BrevanDeactivate(mode); });
}

SUITE_EXPORT bool DBG_BREVAN_BUTTON_PRESSED(uint8_t* pressed, uint8_t* err, int32_t errCapacity) {
  return ProgrammerCommand("DBG_BREVAN_BUTTON_PRESSED", kPT | kClearsBusy, ERR, [&] {
    // Read into a local first, so the unit is asked even when the caller passes null for the
    // answer.
    uint8_t state = BrevanButtonPressed();
    if (pressed) *pressed = state;
  });
}

SUITE_EXPORT bool DBG_BREVAN_SET_STATUS(uint8_t status, uint8_t* err, int32_t errCapacity) {
  return ProgrammerCommand("DBG_BREVAN_SET_STATUS", kBPT, ERR, [&] { BrevanSetStatus(status); });
}

SUITE_EXPORT bool DBG_BREVAN_PRODUCTION(uint8_t* err, int32_t errCapacity) {
  return ProgrammerCommand("DBG_BREVAN_PRODUCTION", kBPT, ERR, [] { BrevanToggleClockData(); });
}

SUITE_EXPORT bool DBG_BREVAN_BUTTON_CONTROL(uint8_t mode, uint8_t* err, int32_t errCapacity) {
  return ProgrammerCommand("DBG_BREVAN_BUTTON_CONTROL", kBPT, ERR, [&] { BrevanButtonControl(mode); });
}

SUITE_EXPORT bool DBG_BREVAN_PRODUCTION_TEST(uint8_t* err, int32_t errCapacity) {
  // Does not go through ProgrammerCommand, because this body has its own pass or fail result and
  // writes its own error text.
  return RunFrame(Frame("DBG_BREVAN_PRODUCTION_TEST", kBPT, kType4), ERR, [&] { return BrevanFixtureTest(ERR); });
}

// ---- Slot and gang programmers ----

namespace {

// The session's slot loader when it offers service S.
template <typename S>
S* SlotService() {
  // Gives null both when there is no loader and when the loader does not implement S, so callers
  // need just one check. The cast works at run time, which lets each loader offer its own set of
  // services.
  return dynamic_cast<S*>(GetSlotLoader());
}

}  // namespace

SUITE_EXPORT bool DBG_SET_SLAVE_SS(void* settings, int32_t value) {
  return Guarded([&] {
    // Set before the loader is looked up, so it stays set even when the call returns false.
    // DBG_FORCE_CHIP clears it again.
    Setup().burnSerialPending = true;
    LogLine("burntime from exe");
    TSerialNumbers* serial = SlotService<TSerialNumbers>();
    // Without a loader that handles serial numbers the answer is false and the settings pointer is
    // not touched.
    return serial && serial->SetSerialRecord(static_cast<const uint8_t*>(settings), value);
  });
}

SUITE_EXPORT bool DBG_GET_SLAVE_STATUS(TSlaveStatusRecord* status, int32_t* slot) {
  return Guarded([&] {
    if (!status) return false;
    // The record is cleared before the loader is asked, so a false result leaves zeros and the
    // size, not stale data. The size has to be set after the clearing or it would be wiped.
    std::memset(status, 0, sizeof *status);
    status->size = sizeof *status;
    TGangStatus* gang = SlotService<TGangStatus>();
    // A null slot pointer selects slot 0.
    return gang && gang->GetSlaveStatus(*status, slot ? *slot : 0);
  });
}

SUITE_EXPORT bool DBG_TEST_EX(const TTestExRequest* request, TTestExResult* result) {
  return Guarded([&] {
    // Default answer for every case that does not reach a test: no loader, a loader without gang
    // tests, or an unknown test number.
    std::string text = "The device doesn't support this test";
    bool passed = false;
    TGangTests* tests = SlotService<TGangTests>();
    // A null request becomes test 2, which the range check below rejects, so it ends with the
    // default text and false. Number 0 runs the LED test and 1 the presence test.
    uint32_t test = request ? request->testNumber : 2;
    if (tests && test <= 1) {
      text.clear();
      passed = test == 0 ? tests->TestLeds(text) : tests->TestPresence(text);
    }
    // The text is written on success as well as on failure, and the length byte marks the start of
    // the string. With a null result the test still runs and only its text is lost.
    if (result) WriteText(&result->resultText.length, 255, text);
    return passed;
  });
}
