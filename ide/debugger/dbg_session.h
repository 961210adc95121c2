#pragma once
// The debug session without windows: its state and what the Debug window
// shows of it, enabling the debugger, the session start, the stop that waits
// until no driver call is nested any more, reloading, the error log, the
// program's source files, debug profiles, and the fourteen debug windows'
// visibility.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adv_break_slots.h"
#include "dbg_proxy.h"
#include "debug_configure.h"
#include "debug_session.h"
#include "kx_chipr.h"
#include "ram_image.h"
#include "rom_image.h"
#include "snapshot_settings.h"
#include "watch_proxy.h"

namespace plat {
class IniFile;
}

namespace dbg {

// One debug window as the session drives it.
class IDebugWindow {
 public:
  virtual ~IDebugWindow() = default;
  // The key of its saved place and visibility.
  virtual std::string ClassName() const = 0;
  virtual bool ActivateSession() = 0;
  virtual bool DeactivateSession() = 0;
  virtual bool LoadWindowSettings(plat::IniFile& ini) = 0;
  virtual bool SaveWindowSettings(plat::IniFile& ini) = 0;
  virtual void RefreshDebugView() = 0;
  // Its refresh after a stop shows the target's data memory: the session
  // reads it once for every such window before they refresh.
  virtual bool ReadsHaltSnapshot() const { return false; }
  virtual bool IsWindowShowing() const = 0;
  // Docked in the Debug window's pages; there, the active page.
  virtual bool IsInPages() const = 0;
  virtual bool IsActivePage() const = 0;
  // Shown or closed as a window (a page's tab follows).
  virtual bool IsWindowVisible() const = 0;
  virtual void ShowWindow() = 0;
  virtual void CloseWindow() = 0;
  virtual void EnableWindow() = 0;
  // The editing controls of the Watches and Breaks windows.
  virtual void EnableEditing(bool on) { (void)on; }
};

// The four steps of a session start that reach the target: each works only
// in the state the one before leaves on success. A TRequestUnloadException
// inside a step sets dsNotReady and goes on only when `reraise` is set.
class ITargetSteps {
 public:
  virtual ~ITargetSteps() = default;
  virtual void ConnectToTarget(bool reraise) = 0;
  virtual void DownloadProgram(bool reraise) = 0;
  virtual void ResetTarget(bool reraise) = 0;
  virtual void LoadDebugSymbols() = 0;
};

// What the session asks of the Debug window.
class ISessionView {
 public:
  virtual ~ISessionView() = default;
  // The panes and actions of Display() changed.
  virtual void DisplayChanged() = 0;
  virtual void ShowDebugWindow() = 0;
  virtual bool DebugWindowVisible() const = 0;
  virtual void CloseDebugWindow() = 0;
  // The Debug Windows actions (Show All, Hide All, Reset and the windows').
  virtual void EnableWindowActions(bool on) = 0;
  // The 200 ms stop timer runs while on; each tick calls StopTimerTick.
  virtual void SetStopTimer(bool running) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // The editor's "Add Break Point" and "Remove Break Point" entries.
  virtual void HideBreakpointMenuEntries() = 0;
  // Execution-line marks in the editors: -1 clears them after a run, 0 at a stop.
  virtual void MarkExecutionLine(int line) = 0;
  // The project folder + name + ".pjt"; empty without a project.
  virtual std::string ProjectFile() const = 0;
  // The project's debug file format: 3 the expanded COD, 4 COFF.
  virtual int ProjectDebugFormat() const = 0;
  // The part the project names (its symbol file, else its project file).
  virtual std::string ProjectPartName() const = 0;
  virtual void SetMonitorFontSize(int points) = 0;
  // Every session error: the modal message with its "Run the full
  // diagnostic" button.
  virtual void ShowSpecialMessage(const std::string& caption, const std::string& text) = 0;
  // The progress window of an Enable: shown with its step and the step's
  // percent, closed when the Enable ends.
  virtual void ShowEnableProgress(const std::string& step, int percent) = 0;
  virtual void CloseEnableProgress() = 0;
};

enum class PaneColour { ButtonFace, Red, Aqua, Yellow };

// What the Debug window shows of the session.
struct SessionDisplay {
  std::string pane[3];
  PaneColour pane3Colour = PaneColour::ButtonFace;
  struct Action {
    bool enabled = false, visible = true;
    bool operator==(const Action&) const = default;
  };
  // The run actions and Enable/Disable, by the catalogue's names.
  std::map<std::string, Action> actions;
};

// The actions the state display drives.
extern const char* const kRunActionNames[7];

class TDbgSession : public IDebugSession {
 public:
  // The steps of an Enable as its progress window names them.
  static constexpr const char* kConnectingStep = "Connecting to ICD";
  static constexpr const char* kDownloadingStep = "Downloading";
  static constexpr const char* kResettingStep = "Resetting the target";
  static constexpr const char* kSymbolsStep = "Loading debug symbols";

  TDbgSession(ISessionView& view, ITargetSteps& steps);
  ~TDbgSession() override;

  // The fourteen windows in table order and the debugger selection among
  // them; then the state becomes dsDisabled.
  void SetWindows(std::vector<IDebugWindow*> windows, TDebugConfigure& configure);
  const std::vector<IDebugWindow*>& Windows() const { return windows_; }
  TDebugConfigure& Configure() { return *configure_; }
  const SessionDisplay& Display() const { return display_; }

  // ---- IDebugSession
  TDbgSessionState SessionState() const override { return state_; }
  void SetSessionState(TDbgSessionState state) override;
  bool IsDebuggerEnabled() const override { return driver_ != nullptr; }
  TDbgProxy* GetDbgProxy() override { return driver_.get(); }
  void ReportError(const std::string& text) override;
  void EnableDebugger() override;
  void StopDebugger(bool closeWindows, std::function<void()> afterStop) override;
  void ReloadSession() override;
  void SaveDebugProfile(const std::string& fileName) override;
  void LoadDebugProfile(const std::string& fileName) override;
  void SaveSnapshotSettings(const std::string& fileName) override;
  void LoadSnapshotSettings(const std::string& fileName) override;
  void SetStateText(const std::string& text) override;
  // The Enable's progress window shows `step` at `percent`; nothing outside
  // an Enable.
  void ShowEnableStep(const std::string& step, int percent = 0);
  void SetExecutionMarks() override { executionMarks_ = true; }
  void SetMonitorFontSize(int points) override { view_.SetMonitorFontSize(points); }

  // ---- the session
  TWatchProxy* GetWatchProxy() { return watch_.get(); }
  bool IsMplabDriver();
  bool LoadWatchLibrary();
  void LoadDriver();
  void StartSession();
  void ActivateDebugWindows();
  void DeactivateDebugWindows();
  void RefreshVisibleWindows();
  void StopDebuggerTimerTick();
  bool StopTimerRunning() const { return timerRunning_; }
  void ReloadAfterCompile();
  void SaveWindowSettingsToProject();
  void ReleaseDriver();
  // The Debug window's close request: refused while a driver is bound, and
  // the session stops, closing the window at the end.
  bool CloseQuery();
  const std::vector<std::string>& ErrorLog() const { return errorLog_; }
  std::vector<std::string>& ErrorLog() { return errorLog_; }
  bool ExecutionMarks() const { return executionMarks_; }
  bool WindowSettingsLoaded() const { return windowSettingsLoaded_; }
  bool TargetOptionsInitialised() const { return targetOptionsInitialised_; }
  void SetTargetOptionsInitialised(bool on) { targetOptionsInitialised_ = on; }
  // Goes up with every driver bound: a session step that restarted the
  // session sees it change and ends.
  uint32_t DriverGeneration() const { return generation_; }
  // The project folder and name without extension.
  std::string ProjectBasePath() const;
  int ProjectDebugFormat() const { return view_.ProjectDebugFormat(); }
  std::string ProjectPartName() const { return view_.ProjectPartName(); }

  // ---- the windows' models the target steps and run control reach
  TRamImage& Ram() { return ram_; }
  TRomImage& Rom() { return rom_; }
  TSnapshotSettings& SnapshotSettings() { return snapshot_; }
  TAdvBreakSlots& Slots() { return slots_; }

  // ---- what the target steps and run control keep
  int32_t pc = 0, pcBeforeRun = 0;
  uint16_t w = 0;
  double clockMhz = 0;
  uint8_t family = 0;  // of the part's device record: 6 PIC24/dsPIC
  kx::TChipRecord chipRecord;
  std::string codeTargetName, detectedTargetName;
  int currentFile = 0, currentLine = 0;
  uint8_t eraseMode = 0, programMode = 1;
  // The IDE was started with "+DEBUGLOG": the driver logs its traffic.
  bool debugLog = false;
  // The snapshot's marks of the monitor lines (counted from 1) and log
  // lines (from 0) already written.
  int snapshotMonitorMark = 0, snapshotLogMark = -1;
  // ---- the program in the chip against the files
  // Symbols loaded: the chip holds the program the files describe.
  void NoteProgramDownloaded();
  // An edit changed the lines of a session file.
  void NoteSourceEdited() { sourceEdited_ = true; }
  // The first stop after an edit or a new program file says once that the
  // marked lines are the downloaded program's; false when it was said.
  bool TakeProgramChangedNotice();

  // Finds and marks the program counter's C line after the window start.
  std::function<void(bool openFile)> ShowCurrentLine;
  // Asked by the driver before a risky step (caption "ICD Warning"):
  // 0 goes on, 1 cancels.
  static std::function<uint8_t(const std::string& message, const std::string& caption)> DriverWarning;

  // ---- the program's source files, index = the watch library's file index
  std::vector<std::string> sourceFiles;
  int SourceFileCount() const { return int(sourceFiles.size()); }
  std::string GetSourceFileName(int index) const;
  int FindSourceFileIndex(const std::string& fileName) const;

  // ---- the windows' visibility
  void CloseDebugWindows();
  void HideDebugWindows();
  void SaveVisibility();
  void SaveDebugWindowVisibility(plat::IniFile& ini, const std::string& desktopKey);
  void RestoreDebugWindowVisibility(const plat::IniFile& ini, const std::string& desktopKey);

 private:
  void UpdateStateDisplay();
  void SetRunActions(bool run, bool halt, bool others, bool reset);
  void SetAction(const char* name, bool enabled);
  void WithWindowSettings(const std::string& fileName, bool save);

  ISessionView& view_;
  ITargetSteps& steps_;
  std::vector<IDebugWindow*> windows_;
  TDebugConfigure* configure_ = nullptr;
  TDbgSessionState state_ = dsUnknown;
  std::vector<std::string> errorLog_;
  std::function<void()> afterStop_;
  bool windowSettingsLoaded_ = false;
  bool stopInProgress_ = false;
  bool keepWindows_ = false;
  bool timerRunning_ = false;
  bool targetOptionsInitialised_ = false;
  bool executionMarks_ = false;
  uint32_t generation_ = 0;
  bool enabling_ = false;  // the progress window is up
  bool sourceEdited_ = false, changeTold_ = false;
  std::filesystem::file_time_type programTime_{};
  SessionDisplay display_;
  TRamImage ram_{*this};
  TRomImage rom_;
  TSnapshotSettings snapshot_;
  TAdvBreakSlots slots_;
  std::unique_ptr<TWatchProxy> watch_;
  std::unique_ptr<TDbgProxy> driver_;
};

// The window table's indexes.
enum DebugWindowIndex {
  kConfigureWindow = 0, kRamWindow, kRomWindow, kDataEeWindow, kBreaksWindow, kStackWindow, kWatchesWindow,
  kPeripheralsWindow, kEvalWindow, kMonitorWindow, kLogWindow, kTasksWindow, kSfrWindow, kRegistersWindow,
  kDebugWindowCount
};

}  // namespace dbg
