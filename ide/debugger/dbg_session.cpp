/*
 * Takes a debug session from Enable to release. Enabling binds the watch library and the driver,
 * runs the connect, download, reset and symbol steps, then activates the windows and loads their
 * project settings. State changes go through SetSessionState, which rebuilds the panes, actions
 * and buttons and then notifies the view; SetWindows must run first, because that display needs
 * the configure window. Stopping is spread over timer ticks: the driver is released once it
 * reports no open call, and a follow-up such as a new Enable runs after that. A generation counter
 * lets an outer session start notice that a nested one has replaced it.
 */
#include "dbg_session.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "break_log.h"  // TimeOfDayText
#include "kx_dirs.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "utility.h"

namespace dbg {

const char* const kRunActionNames[7] = {"ActionDbgRun",     "ActionDbgHalt",  "ActionDbgStep",    "ActionDbgStepOver",
                                        "ActionDbgRunTo",   "ActionDbgReset", "ActionDbgSnapshot"};

// Static because the driver calls back with two texts and nothing that identifies a session.
std::function<uint8_t(const std::string&, const std::string&)> TDbgSession::DriverWarning;

namespace {

constexpr const char* kVisibilitySection = "DebugVisibility-";

// Pads with zeros to at least `digits` and cuts nothing: 0x1A with 4 digits gives "001A".
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// to_chars ignores the locale, so the decimal separator is a point on every system: 20 gives
// "20.00".
std::string Fixed2(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

// The driver's texts are length-prefixed: byte 0 holds the count and the characters follow it. A
// null text becomes an empty string, and without a handler the answer is 0, go on.
uint8_t WarningThunk(const uint8_t* message, const uint8_t* caption) {
  try {
    if (!TDbgSession::DriverWarning) return 0;
    auto text = [](const uint8_t* t) { return t ? std::string(reinterpret_cast<const char*>(t + 1), t[0]) : ""; };
    return TDbgSession::DriverWarning(text(message), text(caption));
  } catch (...) {
    return 1;  // nothing may leave through the driver's frames
  }
}

}  // namespace

TDbgSession::TDbgSession(ISessionView& view, ITargetSteps& steps) : view_(view), steps_(steps) {
  // Creates the entries disabled but visible; Enable is the one action on offer until a driver is
  // bound.
  for (const char* name : kRunActionNames) display_.actions[name] = {};
  display_.actions["ActionDbgEnable"] = {true, true};
  display_.actions["ActionDbgDisable"] = {};
  ram_.ValuesStale = [this] { RefreshVisibleWindows(); };
}

TDbgSession::~TDbgSession() = default;

// The windows are borrowed, not owned. configure_ must be set before the state change, which
// dereferences it; the initial dsUnknown differs from dsDisabled, so the first display is really
// built.
void TDbgSession::SetWindows(std::vector<IDebugWindow*> windows, TDebugConfigure& configure) {
  windows_ = std::move(windows);
  configure_ = &configure;
  SetSessionState(dsDisabled);
}

// GetName is a bracketed driver call, so this raises TRequestUnloadException once an unload has
// been requested.
bool TDbgSession::IsMplabDriver() { return driver_ && driver_->GetName().find("MPLAB") != std::string::npos; }

// ---- state display

void TDbgSession::SetSessionState(TDbgSessionState state) {
  // Setting the same state again redraws nothing: a new pc or w shows up only after the state has
  // passed through another value.
  if (state == state_) return;
  state_ = state;
  UpdateStateDisplay();
}

// Changes the stored flag only; the caller must call DisplayChanged for the view to follow.
void TDbgSession::SetAction(const char* name, bool enabled) { display_.actions[name].enabled = enabled; }

void TDbgSession::SetRunActions(bool run, bool halt, bool others, bool reset) {
  SetAction("ActionDbgRun", run);
  SetAction("ActionDbgHalt", halt);
  for (const char* name : {"ActionDbgStep", "ActionDbgStepOver", "ActionDbgRunTo", "ActionDbgSnapshot"})
    SetAction(name, others);
  SetAction("ActionDbgReset", reset);
}

void TDbgSession::UpdateStateDisplay() {
  if (state_ == dsUnknown) return;
  // Profile buttons and window editing go off first for every state, and the dsHalted case alone
  // turns them back on.
  configure_->EnableProfileButtons(false);
  for (int index : {kWatchesWindow, kBreaksWindow})
    if (size_t(index) < windows_.size()) windows_[size_t(index)]->EnableEditing(false);
  const auto showRegisters = [this] {
    display_.pane[0] = "PC=" + Hex(uint32_t(pc), 4);
    // W is 16 bits wide for family 6 and 8 bits otherwise: w = 0x1234 shows as "1234" or as "34".
    display_.pane[1] = "W=" + (family == 6 ? Hex(w, 4) : Hex(w & 0xFF, 2));
  };
  switch (state_) {
    // The panes and executionMarks_ stay as the previous state left them.
    case dsDisabled:
      view_.EnableWindowActions(false);
      SetRunActions(false, false, false, false);
      configure_->EnableSessionButtons(false);
      break;
    case dsHalted:
      showRegisters();
      display_.pane[2] = "Ready MCU at " + Fixed2(clockMhz) + " MHz";
      display_.pane3Colour = PaneColour::ButtonFace;
      executionMarks_ = true;
      SetRunActions(true, false, true, true);
      configure_->EnableSessionButtons(true);
      configure_->EnableProfileButtons(true);
      for (int index : {kWatchesWindow, kBreaksWindow})
        if (size_t(index) < windows_.size()) windows_[size_t(index)]->EnableEditing(true);
      break;
    case dsRunning:
      display_.pane[0] = display_.pane[1] = "";
      display_.pane[2] = "Running";
      display_.pane3Colour = PaneColour::Yellow;
      executionMarks_ = true;
      SetRunActions(false, true, false, false);
      configure_->EnableSessionButtons(false);
      view_.MarkExecutionLine(-1);
      break;
    case dsHaltedBusy:
    case dsBusy:
      showRegisters();
      display_.pane[2] = "Busy";
      display_.pane3Colour = PaneColour::Aqua;
      executionMarks_ = true;
      SetRunActions(false, false, false, false);
      configure_->EnableSessionButtons(false);
      break;
    // These states differ only in text, colour and whether a retry is offered. A state with
    // neither a case above nor an entry here makes at() throw std::out_of_range.
    default: {
      display_.pane[0] = display_.pane[1] = "";
      SetRunActions(false, false, false, false);
      static const std::map<TDbgSessionState, std::pair<const char*, PaneColour>> texts = {
          {dsNotReady, {"Not Ready", PaneColour::Red}},
          {dsLoading, {"Loading", PaneColour::Aqua}},
          {dsAttaching, {"Attaching", PaneColour::Aqua}},
          {dsNoCommunication, {"No Communication", PaneColour::Red}},
          {dsReadingRam, {"Reading RAM", PaneColour::Yellow}},
      };
      const auto& [text, colour] = texts.at(state_);
      display_.pane[2] = text;
      display_.pane3Colour = colour;
      // After a failed connection or start, Reset and the session buttons stay available so the
      // user can try again.
      const bool retry = state_ == dsNotReady || state_ == dsNoCommunication;
      executionMarks_ = !retry;
      SetAction("ActionDbgReset", retry);
      configure_->EnableSessionButtons(retry);
      break;
    }
  }
  // Run and Halt are shown only while enabled: dsHalted shows Run, dsRunning shows Halt, and a
  // busy state hides both.
  for (const char* name : {"ActionDbgRun", "ActionDbgHalt"})
    display_.actions[name].visible = display_.actions[name].enabled;
  configure_->UpdateForState(state_);
  view_.DisplayChanged();
}

void TDbgSession::ShowEnableStep(const std::string& step, int percent) {
  if (enabling_) view_.ShowEnableProgress(step, percent);
}

void TDbgSession::SetStateText(const std::string& text) {
  display_.pane[2] = text;
  view_.DisplayChanged();
}

// ---- errors

void TDbgSession::ReportError(const std::string& text) {
  view_.ShowSpecialMessage("Error", text);
  // The message above is modal, so the logged time is the moment it was closed.
  errorLog_.push_back(TimeOfDayText(plat::GetClock().NowDateTime()) + "  " + text);
  for (IDebugWindow* window : windows_)
    if (!window->IsInPages()) window->EnableWindow();
}

// ---- enabling

void TDbgSession::EnableDebugger() {
  if (driver_) return;
  targetOptionsInitialised_ = false;
  if (!LoadWatchLibrary()) return;
  // Set before the driver is loaded; if the load fails, LoadDriver puts dsDisabled and the Enable
  // action back.
  SetSessionState(dsNotReady);
  if (!view_.DebugWindowVisible()) view_.ShowDebugWindow();
  view_.EnableWindowActions(true);
  SetAction("ActionDbgEnable", false);
  SetAction("ActionDbgDisable", true);
  view_.DisplayChanged();
  slots_.Reset();
  LoadDriver();
}

bool TDbgSession::LoadWatchLibrary() {
  // The watch library outlives a session: ReleaseDriver drops the driver alone, so a second Enable
  // finds it loaded.
  if (watch_) return true;
  try {
    watch_ = std::make_unique<TWatchProxy>(kx::GetWatchDir() + kWatchLibraryName);
    configure_->ListDriverLibraries();
    return true;
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(e.what());
    return false;
  }
}

void TDbgSession::LoadDriver() {
  if (driver_) return;
  try {
    // Thrown inside the try so that an empty driver list takes the same way back as a library that
    // fails to load.
    if (configure_->DebuggerNames().empty())
      throw TDbgProxyError("No debugger library was found in " + kx::GetDllDir() + ".");
    std::string path;
    configure_->GetDriverLibraryPath(path);
    driver_ = std::make_unique<TDbgProxy>(path);
    // Counted only after the constructor succeeded, so a failed load does not look like a
    // restarted session.
    ++generation_;
  } catch (const std::exception& e) {
    SetSessionState(dsDisabled);
    SetAction("ActionDbgEnable", true);
    SetAction("ActionDbgDisable", false);
    view_.DisplayChanged();
    kx::ShowErrorDialog(e.what());
    return;
  }
  std::string err;
  driver_->SetWarningCallback(&WarningThunk, err);
  try {
    if (debugLog && !driver_->StartLog(err)) ReportError(err);
    driver_->SetDirectory(kx::GetDeviceFileName(true));
  } catch (const TRequestUnloadException&) {
    // A stop was requested during one of these calls. Its timer releases the driver, so the
    // session start must not begin.
    return;
  }
  StartSession();
}

void TDbgSession::StartSession() {
  if (!driver_) return;
  const uint32_t generation = generation_;
  // A step that restarted the session (on another driver, or the same one
  // bound again) ends this start: the new one has run in its place.
  const auto restarted = [&] { return generation != generation_ || !driver_; };
  // The progress window closes however the start ends.
  struct ProgressWindow {
    TDbgSession& session;
    ~ProgressWindow() {
      // Cleared before the window closes, so a late ShowEnableStep cannot bring it up again. When
      // a nested start replaced this one, both destructors run and the view is asked to close
      // twice.
      session.enabling_ = false;
      session.view_.CloseEnableProgress();
    }
  } progress{*this};
  enabling_ = true;
  try {
    ShowEnableStep(kConnectingStep);
    // Passing true lets an unload request leave the step and end the whole start here, instead of
    // running the next step on a session that is being stopped.
    steps_.ConnectToTarget(true);
    if (restarted()) return;
    ShowEnableStep(kDownloadingStep);
    steps_.DownloadProgram(true);
    if (restarted()) return;
    ShowEnableStep(kResettingStep);
    steps_.ResetTarget(true);
    if (restarted()) return;
    ShowEnableStep(kSymbolsStep);
    steps_.LoadDebugSymbols();
    if (restarted()) return;
    ActivateDebugWindows();
    RefreshVisibleWindows();
  } catch (const TRequestUnloadException&) {
    // If the driver is already released, the state is dsDisabled and must stay so.
    if (driver_) SetSessionState(dsNotReady);
  } catch (const std::exception& e) {
    if (driver_) SetSessionState(dsNotReady);
    ReportError(e.what());
  }
}

void TDbgSession::ActivateDebugWindows() {
  // The earlier steps report failure through the state, so a start that did not end halted
  // activates nothing.
  if (state_ != dsHalted) return;
  SetSessionState(dsBusy);
  for (IDebugWindow* window : windows_) {
    if (window->ActivateSession()) continue;
    // The first window that refuses ends the activation before the project's settings are loaded;
    // windows activated earlier are left as they are.
    SetSessionState(dsNotReady);
    return;
  }
  WithWindowSettings(view_.ProjectFile(), false);
  // Gates the saves on stop and reload: before this point the windows do not hold the project's
  // settings, and saving would overwrite them.
  windowSettingsLoaded_ = true;
  SetSessionState(dsHalted);
  if (ShowCurrentLine) ShowCurrentLine(true);
}

void TDbgSession::DeactivateDebugWindows() {
  for (IDebugWindow* window : windows_) window->DeactivateSession();
}

void TDbgSession::RefreshVisibleWindows() {
  if (!IsTargetHalted()) return;
  // Floating windows count when showing, docked ones only as the active page; hidden pages cost no
  // target reads.
  std::vector<IDebugWindow*> shown;
  for (IDebugWindow* window : windows_)
    if (window->IsWindowShowing() && (!window->IsInPages() || window->IsActivePage())) shown.push_back(window);
  // The halt snapshot: one read of the data memory that the windows share.
  if (std::any_of(shown.begin(), shown.end(), [](IDebugWindow* window) { return window->ReadsHaltSnapshot(); }))
    ram_.ReadAllRam(false);
  for (IDebugWindow* window : shown) window->RefreshDebugView();
}

// ---- stopping

void TDbgSession::StopDebugger(bool closeWindows, std::function<void()> afterStop) {
  if (driver_) {
    if (timerRunning_) return;  // a stop is in progress
    // A running target must be halted first. If that fails, the session stays as it is and
    // afterStop is not stored.
    if (state_ == dsRunning) {
      std::string err;
      if (!driver_->Stop(err)) {
        ReportError(err);
        return;
      }
    }
    afterStop_ = std::move(afterStop);
    keepWindows_ = !closeWindows;
    stopInProgress_ = false;
    // Only a final stop reaches this; one with a follow-up, such as the restart after a compile,
    // skips the deactivation. The size check guards the read of the fifth character. A failure
    // abandons the stop with the driver still bound.
    if (!afterStop_) {
      const std::string firmware = configure_->GetOptionValue("ICD F/W");
      if (configure_->GetDebuggerName() == kUsbDriverName && firmware.size() >= 5 && firmware[4] == 'B') {
        std::string err;
        if (!driver_->BrevanDeactivate(2, err)) {
          ReportError(err);
          SetSessionState(dsNotReady);
          return;
        }
      }
    }
    timerRunning_ = true;
    view_.SetStopTimer(true);
    // The first tick runs at once, so with no driver call open the driver is already gone when
    // this returns. The tick ignores calls unless timerRunning_ is set, hence the order above.
    StopDebuggerTimerTick();
    if (closeWindows) targetOptionsInitialised_ = false;
  } else {
    if (closeWindows) HideDebugWindows();
    if (executionMarks_) view_.MarkExecutionLine(0);
  }
  view_.HideBreakpointMenuEntries();
}

void TDbgSession::StopDebuggerTimerTick() {
  if (!timerRunning_ || !driver_) return;
  if (!stopInProgress_) {
    // Set before the work: if the calls below pump messages, a timer tick arriving through them
    // must not save and deactivate again.
    stopInProgress_ = true;
    // A window refresh waiting in the message queue must not read the
    // target while the stop's own driver calls pump messages.
    if (IsTargetHalted()) SetSessionState(dsBusy);
    // Saved while the windows are still active, ahead of their deactivation.
    if (windowSettingsLoaded_) SaveWindowSettingsToProject();
    DeactivateDebugWindows();
  }
  // False while a driver call is still open; freeing the library then would make that call return
  // into unloaded code. The timer keeps running and the next tick asks again.
  if (!driver_->RequestUnload()) {
    view_.SetBusyCursor(true);
    return;
  }
  timerRunning_ = false;
  view_.SetStopTimer(false);
  // Must precede CloseDebugWindow: HideDebugWindows returns at once when the Debug window is not
  // visible, and the visibility would go unsaved.
  if (!keepWindows_) HideDebugWindows();
  ReleaseDriver();
  if (!keepWindows_) view_.CloseDebugWindow();
  // Moved out and cleared before the call, because the follow-up may start a session whose own
  // stop sets afterStop_ again.
  const std::function<void()> after = std::move(afterStop_);
  afterStop_ = nullptr;
  if (after) after();
  view_.SetBusyCursor(false);
}

void TDbgSession::ReleaseDriver() {
  windowSettingsLoaded_ = false;
  SetSessionState(dsDisabled);
  // Unloads the library, so no driver call may be on the stack here; the tick makes sure of that
  // through RequestUnload.
  driver_.reset();
  SetAction("ActionDbgEnable", true);
  SetAction("ActionDbgDisable", false);
  view_.DisplayChanged();
}

bool TDbgSession::CloseQuery() {
  if (!driver_) return true;
  StopDebugger(true, nullptr);
  // Refuses even when the stop finished at once, since the tick closes the window itself.
  return false;
}

// ---- reloading

void TDbgSession::ReloadSession() {
  if (!driver_) return;
  // StartSession loads the settings from the project file again, so unsaved changes in the windows
  // would be lost without this. The driver stays bound and the generation does not change.
  if (windowSettingsLoaded_) SaveWindowSettingsToProject();
  StartSession();
}

void TDbgSession::ReloadAfterCompile() {
  if (driver_ && configure_->Ide().reloadAfterCompile) StopDebugger(false, [this] { EnableDebugger(); });
}

// ---- window settings and profiles

void TDbgSession::WithWindowSettings(const std::string& fileName, bool save) {
  if (fileName.empty()) return;
  plat::IniFile ini(fileName);
  // Values collect in memory until UpdateFile, so a window that throws an IniFileError halfway
  // leaves the file untouched.
  ini.SetAutoSave(false);
  try {
    for (IDebugWindow* window : windows_) save ? window->SaveWindowSettings(ini) : window->LoadWindowSettings(ini);
    if (save) ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The debug windows' settings were not saved: ") + e.what());
  }
}

void TDbgSession::SaveWindowSettingsToProject() { WithWindowSettings(view_.ProjectFile(), true); }
void TDbgSession::SaveDebugProfile(const std::string& fileName) { WithWindowSettings(fileName, true); }
void TDbgSession::LoadDebugProfile(const std::string& fileName) { WithWindowSettings(fileName, false); }
// The snapshot settings come with the snapshot dialog.
void TDbgSession::SaveSnapshotSettings(const std::string& fileName) {
  if (fileName.empty()) return;
  try {
    plat::IniFile ini(fileName);
    ini.SetAutoSave(false);
    snapshot_.Save(ini);
    ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The snapshot settings were not saved: ") + e.what());
  }
}

void TDbgSession::LoadSnapshotSettings(const std::string& fileName) {
  if (fileName.empty()) return;
  try {
    snapshot_.Load(plat::IniFile(fileName));
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The snapshot settings were not read: ") + e.what());
  }
}

std::string TDbgSession::ProjectBasePath() const {
  std::string base = view_.ProjectFile();
  const size_t dot = base.rfind('.');
  // The dot must follow the last slash: "/work.d/pump.pjt" becomes "/work.d/pump", while
  // "/work.d/pump" keeps its folder's dot.
  if (dot != std::string::npos && dot > base.rfind('/')) base.resize(dot);
  return base;
}

// ---- the program in the chip

namespace {
// A file that cannot be queried gives the default time instead of an exception, so one missing at
// both checks counts as unchanged.
std::filesystem::file_time_type WriteTime(const std::string& file) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(file, error);
  return error ? std::filesystem::file_time_type{} : time;
}
}  // namespace

void TDbgSession::NoteProgramDownloaded() {
  sourceEdited_ = changeTold_ = false;
  programTime_ = WriteTime(ProjectBasePath() + ".hex");
}

bool TDbgSession::TakeProgramChangedNotice() {
  if (changeTold_ || !driver_) return false;
  // Compares for inequality, so an older or deleted .hex counts as a change just like a newer one.
  if (!sourceEdited_ && WriteTime(ProjectBasePath() + ".hex") == programTime_) return false;
  changeTold_ = true;
  return true;
}

// ---- source files

std::string TDbgSession::GetSourceFileName(int index) const {
  // Covers the -1 that FindSourceFileIndex returns for no match.
  return index >= 0 && index < SourceFileCount() ? sourceFiles[size_t(index)] : "[Unknown file]";
}

int TDbgSession::FindSourceFileIndex(const std::string& fileName) const {
  for (size_t i = 0; i < sourceFiles.size(); ++i)
    if (plat::EqualsIgnoreCase(sourceFiles[i], fileName)) return int(i);
  // Second pass, for entries stored without a folder: "/proj/Main.c" matches "main.c" but not
  // "/lib/main.c", which keeps files of the same name in different folders apart.
  const std::string name = plat::NameOf(fileName);
  for (size_t i = 0; i < sourceFiles.size(); ++i)
    if (plat::FolderOf(sourceFiles[i]).empty() && plat::EqualsIgnoreCase(sourceFiles[i], name)) return int(i);
  return -1;
}

// ---- visibility

void TDbgSession::CloseDebugWindows() {
  for (IDebugWindow* window : windows_) window->CloseWindow();
}

void TDbgSession::HideDebugWindows() {
  if (!view_.DebugWindowVisible()) return;
  // Must come before CloseDebugWindows, or every window would be recorded as closed.
  SaveVisibility();
  view_.EnableWindowActions(false);
  CloseDebugWindows();
}

void TDbgSession::SaveVisibility() {
  plat::IniFile settings(kx::GetSettingsFileName());
  try {
    SaveDebugWindowVisibility(settings, "");
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The debug windows' visibility was not saved: ") + e.what());
  }
}

void TDbgSession::SaveDebugWindowVisibility(plat::IniFile& ini, const std::string& desktopKey) {
  for (IDebugWindow* window : windows_)
    ini.WriteBool(kVisibilitySection + desktopKey, window->ClassName(), window->IsWindowVisible());
}

void TDbgSession::RestoreDebugWindowVisibility(const plat::IniFile& ini, const std::string& desktopKey) {
  const std::string section = kVisibilitySection + desktopKey;
  // Without a saved section every window is shown; with one, a window that has no entry in it is
  // closed.
  const bool saved = ini.SectionExists(section);
  for (IDebugWindow* window : windows_) {
    if (!saved || ini.ReadBool(section, window->ClassName(), false)) window->ShowWindow();
    else window->CloseWindow();
  }
}

}  // namespace dbg
