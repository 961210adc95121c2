#pragma once
// The driver-wide state below the exports, the unit-kind checks and the
// error-text convention of the bodies. The exports' own frame (the busy
// lock and the checks before a body) is exports/export_frame.h.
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

// The link speeds of a session: what runs now, what was asked for and
// whether the session start raised it.
struct TLinkState {
  uint32_t currentSpeed = 0;
  uint32_t requestedSpeed = 0;
  uint8_t speedRaised = 0;
};

struct DriverState {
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

  DriverState();
  ~DriverState();
  DriverState(const DriverState&) = delete;
  DriverState& operator=(const DriverState&) = delete;
};

// The one driver state, created on first use.
DriverState& Driver();
// The driver state when it exists (none while it is being torn down).
DriverState* ExistingDriver();
// Library stop: frees the port (after which the unit gets 100 ms), then
// runs the shutdown hooks and forgets the state.
void ShutdownDriver();
// Frees what a layer above keeps for the driver's life; registered on the
// keeper's first use, run once by each ShutdownDriver (and kept for the next).
using DriverShutdownHook = void (*)();
void AtDriverShutdown(DriverShutdownHook hook);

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

constexpr uint8_t TypeBit(int type) { return uint8_t(1u << type); }
constexpr uint8_t kPacketTypes = TypeBit(kIcd) | TypeBit(kProductionProgrammer) | TypeBit(kSlotProgrammer) |
                                 TypeBit(kGangProgrammer);

extern const char kWrongTypeText[];

}  // namespace icd
