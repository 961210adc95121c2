/*
 * Runs each export's body inside one process-wide lock state. RunFrame counts the export, takes
 * the busy flag when its rules ask for it, makes the checks, calls the body and turns exceptions
 * into error text. The flag and the depth count differ: a body may drop the flag for a nested
 * export, while the depth still shows the outer one.
 */
#include "export_frame.h"

#include "icd_errors.h"

namespace icd {

const char kBusyText[] = "Cannot perform command, the ICD is still executing the last command: ";
const char kPortInUseText[] = "Cannot perform command, the port is in use by the running command: ";

namespace {

struct ExportLock {
  bool busy = false;
  std::string runningCommand;
  // Exports running now, nested through the host's pump, and the first.
  int frameDepth = 0;
  std::string outerCommand;
};

// Never destroyed: the library's stop runs after the process has destroyed
// the library's static objects.
ExportLock& Lock() {
  static auto* lock = new ExportLock;
  return *lock;
}

}  // namespace

// A refused call leaves runningCommand alone, so the busy text still names the holder.
bool TryTakeBusyFlag(const std::string& name) {
  bool wasClear = !Lock().busy;
  if (wasClear) Lock().runningCommand = name;
  Lock().busy = true;
  return wasClear;
}

void ReleaseBusyFlag() { Lock().busy = false; }

bool DriverBusy() { return Lock().busy; }

namespace {

bool CheckSteps(const FrameRules& frame, const ErrText& err) {
  EnsureDriverStarted();
  if ((frame.steps & kPort) && !Link().port) {
    err.Set(kNoSessionText);
    return false;
  }
  // allowedTypes has eight bits, so a type of 8 or more is refused before its bit is looked up.
  if ((frame.steps & kTypeCheck) && !(Link().icdType < 8 && (frame.allowedTypes & TypeBit(Link().icdType)))) {
    err.Set(kWrongTypeText);
    return false;
  }
  return true;
}

// Counts the exports on the stack for RefuseWhileAnotherExportRuns.
class FrameEntry {
 public:
  explicit FrameEntry(const char* name) {
    if (Lock().frameDepth++ == 0) Lock().outerCommand = name;
  }
  ~FrameEntry() { --Lock().frameDepth; }
  FrameEntry(const FrameEntry&) = delete;
  FrameEntry& operator=(const FrameEntry&) = delete;
};

}  // namespace

void RefuseWhileAnotherExportRuns() {
  // The caller counts itself: depth 1 means it runs alone, 2 that it is nested.
  if (Lock().frameDepth > 1) Raise<EICDException>(kPortInUseText + Lock().outerCommand);
}

bool RunFrame(const FrameRules& frame, const ErrText& err, const std::function<bool()>& body) {
  bool locked = false;
  bool result = false;
  try {
    FrameEntry entry(frame.name);
    if (frame.steps & kBusy) {
      // A refusal returns with locked still false, so the holder's flag stays set.
      if (!TryTakeBusyFlag(frame.lockName)) {
        err.Set(kBusyText + Lock().runningCommand);
        return false;
      }
      locked = true;
    }
    bool checked = CheckSteps(frame, err);
    // Set before the body runs, so that kClearsBusy frees the flag even when the body throws.
    locked = locked || (checked && (frame.steps & kClearsBusy));
    result = checked && body();
  } catch (const std::exception& e) {
    err.Set(e.what());
    result = false;
  } catch (...) {
    err.Set(std::string("Internal error in ") + frame.name);
    result = false;
  }
  if (locked) ReleaseBusyFlag();
  return result;
}

void StopDriver() {
  Lock() = ExportLock{};
  ShutdownDriver();
}

}  // namespace icd
