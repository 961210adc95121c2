#pragma once
// The two builds of the driver: the USB build (dll/vixmirelo.so) reaches
// its unit through a bridge device, the serial build (dll/vixicd.so)
// through a COM port. Everything else is shared; what differs is here.
// Each library selects its build when it is loaded; tests select either.
#include <cstdint>
#include <string>

#include "icd_bodies.h"

namespace icd {

// What differs between the builds' self-tests.
struct SelfTestProfile {
  int fixturePort;               // "Port" when TESK.INI names none
  uint64_t versionTimeoutMs;     // test 2
  uint64_t vectorReplyMs;        // test 5: the wait for each answer
  bool pumpWhileReading;         // the fixture reads process host messages
  bool revisionInMismatchText;   // test 5's failure names the revision
  bool powerOffAfterFailedStep;  // test 5 switches programming power off when a step fails
  uint64_t currentPauseMs;       // test 8: between "C" and the read
  uint64_t currentReplyMs;       // test 8: the wait for the first character
  int64_t currentLimitMa;        // test 8
  bool keepsFixturePort;         // test 8 writes the port number back
  bool forwardsToSlotDevice;     // slot and gang programmers run their own steps
};

struct DiagnosticsProfile;

class TDriverBuild {
 public:
  virtual ~TDriverBuild() = default;
  // DBG_NAME; the settings section is derived from it.
  virtual const char* Name() const = 0;
  // DBG_ESTABLISH_COMMUNICATION and DBG_ESTABLISH_COMMUNICATION1 inside
  // the frame: open the port the settings name, identify the unit and start
  // the session; the older opening names a type-1 unit's target with
  // `nameTarget`.
  virtual bool Establish(SessionKind kind, const std::string& settingsFile, const ErrText& err,
                         TargetNamer nameTarget) const = 0;
  virtual bool GetOptions(TOptionLine* lines, int32_t* count) const = 0;
  virtual bool GetIcdInfo(TIcdInfoRecord* info) const = 0;
  virtual bool SetSlot(intptr_t slot, const ErrText& err) const = 0;
  // The reset of the unit by a low pulse of DTR.
  virtual void ResetUnit() const = 0;
  // The raw scripts' port set-up (kind 2).
  virtual bool SetupPort(const std::string& script, const ErrText& err) const = 0;
  // A new session port for the diagnostics, open on the device `number`
  // names at `rate`; false with the message when it could not be opened.
  virtual bool OpenTestPort(uint32_t number, uint32_t rate, std::string& message) const = 0;
  // Frees the session's port when the library is unloaded.
  virtual void ReleasePort() const = 0;
  // Whether slot and gang programmers get a loader in this build.
  virtual bool CarriesSlotLoaders() const = 0;
  // How this build runs the hardware self-tests and the diagnostics.
  virtual const SelfTestProfile& SelfTest() const = 0;
  virtual const DiagnosticsProfile& Diagnostics() const = 0;
  // The port the diagnostics check for the number the caller gave.
  virtual int32_t DiagnosticsPort(int32_t requested) const = 0;
  // Whether a silent unit's firmware recovery stops when the session
  // cannot be set up again after the bootloader image.
  virtual bool RecoveryNeedsNewSession() const = 0;
};

const TDriverBuild& UsbBuild();
const TDriverBuild& SerialBuild();
// The build in use: the USB build until another is selected.
const TDriverBuild& Build();
void SelectBuild(const TDriverBuild& build);

}  // namespace icd
