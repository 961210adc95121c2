#pragma once
// The debug session as the debug windows and the debugger selection see it:
// its state and the few operations they ask of it. The Debug window
// implements it; tests stub it.
#include <cstdint>
#include <functional>
#include <string>

namespace dbg {

class TDbgProxy;

enum TDbgSessionState : uint8_t {
  dsDisabled = 0,
  dsNotReady = 1,
  dsLoading = 2,
  dsHalted = 3,
  dsRunning = 4,
  dsAttaching = 5,
  dsNoCommunication = 6,
  dsHaltedBusy = 7,
  dsReadingRam = 8,
  dsBusy = 9,
  dsUnknown = 255,
};

// Target memory is read and windows refresh only in these two states.
inline bool IsHaltedState(TDbgSessionState s) { return s == dsHalted || s == dsHaltedBusy; }

class IDebugSession {
 public:
  virtual ~IDebugSession() = default;
  virtual TDbgSessionState SessionState() const = 0;
  virtual void SetSessionState(TDbgSessionState state) = 0;
  // A driver is bound.
  virtual bool IsDebuggerEnabled() const = 0;
  bool IsTargetHalted() const { return IsHaltedState(SessionState()); }
  // The bound driver, none while disabled.
  virtual TDbgProxy* GetDbgProxy() = 0;
  // A modal "Error" box and a line in the session's error log.
  virtual void ReportError(const std::string& text) = 0;

  virtual void EnableDebugger() = 0;
  // Ends the session; `afterStop` runs once it has stopped.
  virtual void StopDebugger(bool closeWindows, std::function<void()> afterStop) = 0;
  virtual void ReloadSession() = 0;
  virtual void SaveDebugProfile(const std::string& fileName) = 0;
  virtual void LoadDebugProfile(const std::string& fileName) = 0;
  // The snapshot settings kept in a debug profile.
  virtual void SaveSnapshotSettings(const std::string& fileName) = 0;
  virtual void LoadSnapshotSettings(const std::string& fileName) = 0;
  // The third status pane's text (its colour stays).
  virtual void SetStateText(const std::string& text) = 0;
  // Execution-line marks may be showing.
  virtual void SetExecutionMarks() = 0;
  virtual void SetMonitorFontSize(int points) = 0;
};

}  // namespace dbg
