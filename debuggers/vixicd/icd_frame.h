#pragma once
// The frame every export passes through: the driver-wide state, the busy
// lock that allows one operation at a time, the session and unit-kind
// checks, the error-text convention and the waits that keep the host
// responsive.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "icd_slots.h"
#include "link_session.h"
#include "unit_state.h"

namespace icd {

class TLLProcessor;
class TGetPic;
class TVerificationResults;

// The link speeds of a session: what runs now, what was asked for and
// whether the session start raised it.
struct TLinkState {
  uint32_t currentSpeed = 0;
  uint32_t requestedSpeed = 0;
  uint8_t speedRaised = 0;
};

struct DriverState {
  bool busy = false;
  std::string runningCommand;
  // Exports running now, nested through the host's pump, and the first.
  int frameDepth = 0;
  std::string outerCommand;
  // The link's own (link_session.h).
  SessionPort& port = Link().port;
  uint8_t& icdType = Link().icdType;
  TWarningCallback warningCallback = nullptr;
  TTargetErrorCallback targetErrorCallback = nullptr;
  TTargetOutputCallback targetOutputCallback = nullptr;
  TSwSupportInfo swSupport{};
  std::string firmwareVersion = "Unknown";
  std::string targetName = "Unknown";
  // The session's settings and the units listed when it was opened.
  std::string settingsFilePath;
  std::string portSetting;
  int64_t linkBaudRate = 115200;
  // The COM port of the serial build's last opening.
  int comPortNumber = 1;
  // The older unit's text link: where the next target program word, target
  // data byte and unit memory word go.
  uint32_t mcNextProgramAddress = 0;
  uint32_t mcNextDataAddress = 0;
  uint32_t mcNextIcdAddress = 0;
  TLinkState linkState;
  std::vector<TIcdDeviceEntry> unitList;
  bool haltPeripherals = false;
  bool useExternalOscillator = false;
  bool jSeriesEntry = false;
  // A part name the host forced; detection then reads no device ids.
  std::string forcedChipName;
  bool burnSerialPending = false;
  bool& programmerBootloaderFlag = Link().programmerBootloaderFlag;
  bool& icdBootloaderFlag = Link().icdBootloaderFlag;
  uint8_t& helloRevision = Link().helloRevision;
  std::string& slotHelloText = Link().slotHelloText;
  // The unit layer's (unit_state.h).
  uint8_t& firmwareMajor = Unit().firmwareMajor;
  uint8_t& firmwareMinor = Unit().firmwareMinor;
  std::unique_ptr<TSlotLoader> slotLoader;
  std::unique_ptr<TLLProcessor> llProcessor;
  std::unique_ptr<TGetPic> getPic;
  std::unique_ptr<TVerificationResults> verificationResults;

  DriverState();
  ~DriverState();
  DriverState(const DriverState&) = delete;
  DriverState& operator=(const DriverState&) = delete;
};

// The one driver state, created on first use.
DriverState& Driver();
// The driver state when it exists (none while it is being torn down).
DriverState* ExistingDriver();
// Library stop: frees the port (after which the unit gets 100 ms).
void ShutdownDriver();

bool TryTakeBusyFlag(const std::string& name);
void ReleaseBusyFlag();
bool IcdTypeUsesPackets();
bool IcdTypeIsProgrammer();
bool IcdTypeIsProductionProgrammer();

// The build's reset of the unit (a low pulse of DTR).
void PulseUnitReset();

// Length-prefixed texts.
std::string PascalText(const uint8_t* text);
void WriteText(uint8_t* buffer, int32_t capacity, const std::string& text);

// An export's error text.
struct ErrText {
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  void Set(const std::string& text) const { WriteText(buffer, capacity, text.substr(0, 255)); }
};

// The frame steps of one export.
enum FrameStep : uint32_t {
  kBusy = 1,      // BeginDriverCommand under the lock name
  kPort = 2,      // CheckDevicePortOpen
  kTypeCheck = 4,  // the ICD type must be in the allowed set
  kClearsBusy = 8  // ends with ReleaseBusyFlag without having taken the flag
};

struct FrameSpec {
  const char* name;      // the export
  const char* lockName;  // the busy-lock name (the export's own unless stated)
  uint32_t steps;
  uint8_t allowedTypes;  // bit n: ICD type n
};

constexpr uint8_t TypeBit(int type) { return uint8_t(1u << type); }
constexpr uint8_t kPacketTypes = TypeBit(kIcd) | TypeBit(kProductionProgrammer) | TypeBit(kSlotProgrammer) |
                                 TypeBit(kGangProgrammer);

constexpr FrameSpec Frame(const char* name, uint32_t steps, uint8_t types = kPacketTypes,
                          const char* lockName = nullptr) {
  return FrameSpec{name, lockName ? lockName : name, steps, types};
}

// Raises when an export further out is still running: a nested export must
// not free or replace the port that the outer one waits on.
void RefuseWhileAnotherExportRuns();

extern const char kBusyText[];
extern const char kPortInUseText[];
extern const char kWrongTypeText[];

// Runs `body` inside the frame: lock, session and type checks, then the
// body; every failure (also one that is no exception of the family) becomes
// the error text and false, and a taken lock is always released.
bool RunFrame(const FrameSpec& spec, const ErrText& err, const std::function<bool()>& body);

}  // namespace icd
