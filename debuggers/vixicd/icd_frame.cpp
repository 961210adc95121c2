#include "icd_frame.h"

#include "d2xx.h"
#include "fvixicd.h"
#include "icd_build.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_host.h"
#include "icd_loading_utils.h"
#include "llprocessor.h"

namespace icd {

const char kBusyText[] = "Cannot perform command, the ICD is still executing the last command: ";
const char kWrongTypeText[] = "Current ICD type does not support this operation";
const char kPortInUseText[] = "Cannot perform command, the port is in use by the running command: ";

DriverState::DriverState() { InitSoftwareSupportInfo(swSupport); }

DriverState::~DriverState() = default;

namespace {
// A plain pointer: the library's stop runs after the process has destroyed
// the library's static objects (at exit), so the state must not be one.
DriverState* instance = nullptr;
}  // namespace

DriverState& Driver() {
  if (!instance) {
    instance = new DriverState;
    SetPortClosingHook(ReleaseSlotLoader);
    SetReplyTaker(TakeSlotReply);
    InstallHostHooks();
    BindDefaultD2xx();
  }
  return *instance;
}

DriverState* ExistingDriver() { return instance; }

void ShutdownDriver() {
  if (!instance) return;
  DriverState& d = *instance;
  d.runningCommand.clear();
  // Ports free the slot loader through the driver state: all of them go
  // while it still stands.
  d.llProcessor.reset();
  if (d.port) {
    // Not pumped: a host handler must not reach a library on its way out.
    SetMessagePump(nullptr);
    try {
      Build().ReleasePort();
    } catch (...) {
      d.port.reset();
    }
  }
  ResetLinkSession();
  ResetUnitFacts();
  delete instance;
  instance = nullptr;
}

bool TryTakeBusyFlag(const std::string& name) {
  DriverState& d = Driver();
  bool wasClear = !d.busy;
  if (wasClear) d.runningCommand = name;
  d.busy = true;
  return wasClear;
}

void ReleaseBusyFlag() { Driver().busy = false; }

bool IcdTypeUsesPackets() { return Driver().icdType < 8 && (kPacketTypes & TypeBit(Driver().icdType)); }
bool IcdTypeIsProgrammer() {
  uint8_t t = Driver().icdType;
  return t == kProductionProgrammer || t == kSlotProgrammer || t == kGangProgrammer;
}
bool IcdTypeIsProductionProgrammer() { return Driver().icdType == kProductionProgrammer; }

void PulseUnitReset() { Build().ResetUnit(); }

std::string PascalText(const uint8_t* text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void WriteText(uint8_t* buffer, int32_t capacity, const std::string& text) {
  if (!buffer) return;
  size_t n = std::min<size_t>(text.size(), size_t(std::max<int32_t>(capacity, 0)));
  n = std::min<size_t>(n, 255);
  buffer[0] = uint8_t(n);
  std::copy(text.begin(), text.begin() + long(n), buffer + 1);
}

namespace {

bool CheckSteps(const FrameSpec& spec, const ErrText& err) {
  DriverState& d = Driver();
  if ((spec.steps & kPort) && !d.port) {
    err.Set(kNoSessionText);
    return false;
  }
  if ((spec.steps & kTypeCheck) && !(d.icdType < 8 && (spec.allowedTypes & TypeBit(d.icdType)))) {
    err.Set(kWrongTypeText);
    return false;
  }
  return true;
}

// Counts the exports on the stack for RefuseWhileAnotherExportRuns.
class FrameEntry {
 public:
  explicit FrameEntry(const char* name) : d_(Driver()) {
    if (d_.frameDepth++ == 0) d_.outerCommand = name;
  }
  ~FrameEntry() { --d_.frameDepth; }
  FrameEntry(const FrameEntry&) = delete;
  FrameEntry& operator=(const FrameEntry&) = delete;

 private:
  DriverState& d_;
};

}  // namespace

void RefuseWhileAnotherExportRuns() {
  DriverState& d = Driver();
  if (d.frameDepth > 1) Raise<EICDException>(kPortInUseText + d.outerCommand);
}

bool RunFrame(const FrameSpec& spec, const ErrText& err, const std::function<bool()>& body) {
  bool locked = false;
  bool result = false;
  try {
    FrameEntry entry(spec.name);
    if (spec.steps & kBusy) {
      if (!TryTakeBusyFlag(spec.lockName)) {
        err.Set(kBusyText + Driver().runningCommand);
        return false;
      }
      locked = true;
    }
    bool checked = CheckSteps(spec, err);
    locked = locked || (checked && (spec.steps & kClearsBusy));
    result = checked && body();
  } catch (const std::exception& e) {
    err.Set(e.what());
    result = false;
  } catch (...) {
    err.Set(std::string("Internal error in ") + spec.name);
    result = false;
  }
  if (locked) ReleaseBusyFlag();
  return result;
}

}  // namespace icd
