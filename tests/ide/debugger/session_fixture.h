#pragma once
// The debug session without windows: fourteen recording windows, a recording
// Debug window, target steps that a test scripts, and the debugger selection
// over the libraries the test copies into its installation root.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbg_session.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "session_stub.h"

namespace dbgtest {

// The order matters: SetUp passes the windows to the session in this order, and Window(index) uses
// the same positions.
inline const char* const kWindowClasses[14] = {
    "TDebugFormConfigure", "TDebugFormRAM",   "TDebugFormROM",   "TDebugFormDataEE", "TDebugFormBreaks",
    "TDebugFormStack",     "TDebugFormWatches", "TDebugFormPeripherals", "TDebugFormEval", "TDebugFormMonitor",
    "TDebugFormLog",       "TDebugFormTasks", "TDebugFormsfr",   "TDsQuandelRegForm"};

// Records what the session does to one window. Settings go under the window's own name in a common
// section, so what one window saves cannot be taken for another's.
class WindowStub : public dbg::IDebugWindow {
 public:
  WindowStub(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  std::string ClassName() const override { return name_; }
  bool ActivateSession() override {
    log_.push_back("activate " + name_);
    active = true;
    // A test that clears `activates` makes the activation fail, but the window still logs it and
    // counts as active.
    return activates;
  }
  bool DeactivateSession() override {
    log_.push_back("deactivate " + name_);
    active = false;
    return true;
  }
  bool LoadWindowSettings(plat::IniFile& ini) override {
    loaded = ini.ReadString("debugstub", name_, "");
    return true;
  }
  bool SaveWindowSettings(plat::IniFile& ini) override {
    ini.WriteString("debugstub", name_, "saved");
    return true;
  }
  void RefreshDebugView() override { ++refreshes; }
  // Showing and visible are one flag here, so a test cannot make them disagree.
  bool IsWindowShowing() const override { return visible; }
  bool IsInPages() const override { return paged; }
  bool IsActivePage() const override { return activePage; }
  bool IsWindowVisible() const override { return visible; }
  void ShowWindow() override { visible = true; }
  void CloseWindow() override { visible = false; }
  void EnableWindow() override { enabled = true; }
  void EnableEditing(bool on) override { editing = on; }

  bool activates = true, active = false, visible = false, paged = true, activePage = false, enabled = false;
  bool editing = false;
  int refreshes = 0;
  std::string loaded;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Stands in for the main window. Project file, debug format and part name are inputs that a test
// sets; the other fields record what the session asked for.
class ViewStub : public dbg::ISessionView {
 public:
  explicit ViewStub(std::vector<std::string>& log) : log_(log) {}
  void DisplayChanged() override {
    // Counted before the hook runs, so a test's callback sees the count with its own change
    // included.
    ++displayChanges;
    if (onDisplay) onDisplay();
  }
  void ShowDebugWindow() override {
    log_.push_back("show Debug window");
    debugWindowVisible = true;
  }
  bool DebugWindowVisible() const override { return debugWindowVisible; }
  void CloseDebugWindow() override {
    log_.push_back("close Debug window");
    debugWindowVisible = false;
  }
  void EnableWindowActions(bool on) override { windowActions = on; }
  void SetStopTimer(bool running) override { timer = running; }
  void SetBusyCursor(bool on) override { busy = on; }
  void HideBreakpointMenuEntries() override { log_.push_back("hide breakpoint entries"); }
  void MarkExecutionLine(int line) override { log_.push_back("mark " + std::to_string(line)); }
  std::string ProjectFile() const override { return projectFile; }
  int ProjectDebugFormat() const override { return debugFormat; }
  std::string ProjectPartName() const override { return partName; }
  void SetMonitorFontSize(int points) override { monitorFont = points; }
  // The session's error message, as the shared services' error box.
  void ShowSpecialMessage(const std::string&, const std::string& text) override { kx::ShowErrorDialog(text); }
  // The Enable's progress window: each step as it first shows, and whether
  // the window is up.
  void ShowEnableProgress(const std::string& step, int percent) override {
    // A step that repeats with a new percentage is stored once; only a change of text adds an
    // entry, while the percentage keeps the latest value.
    if (progressSteps.empty() || progressSteps.back() != step) progressSteps.push_back(step);
    progressPercent = percent;
    progressShown = true;
  }
  void CloseEnableProgress() override { progressShown = false; }

  int debugFormat = 4;
  std::string partName;
  bool debugWindowVisible = false, windowActions = false, timer = false, busy = false;
  int displayChanges = 0, monitorFont = 0;
  std::string projectFile;
  std::function<void()> onDisplay;  // after each change of the status panes
  std::vector<std::string> progressSteps;
  int progressPercent = 0;
  bool progressShown = false;

 private:
  std::vector<std::string>& log_;
};

// Steps that log themselves and do what the test says: by default each
// works in the state the step before leaves and leaves dsHalted (connecting
// works in any state a session can be retried from).
class StepsStub : public dbg::ITargetSteps {
 public:
  StepsStub(std::vector<std::string>& log) : log_(log) {}
  // Filled in after construction, because the session itself takes the steps as an argument. It
  // must be set before any step runs, since Step reads the state through it.
  dbg::TDbgSession* session = nullptr;
  // Per step ("connect", "download", "reset", "symbols"): what it does
  // instead of succeeding.
  std::map<std::string, std::function<void()>> script;

  void ConnectToTarget(bool) override {
    Step("connect", {dbg::dsNotReady, dbg::dsNoCommunication, dbg::dsHalted, dbg::dsHaltedBusy});
  }
  void DownloadProgram(bool) override { Step("download", {dbg::dsHalted}); }
  void ResetTarget(bool) override { Step("reset", {dbg::dsHalted}); }
  void LoadDebugSymbols() override { Step("symbols", {dbg::dsHalted}); }

 private:
  // A step called in a state outside `from` returns without a log entry, so a missing name in the
  // log means it was skipped. A scripted function replaces the success entirely: unless it sets a
  // state, the session keeps the one it had.
  void Step(const std::string& name, std::initializer_list<dbg::TDbgSessionState> from) {
    if (std::find(from.begin(), from.end(), session->SessionState()) == from.end()) return;
    log_.push_back(name);
    if (auto it = script.find(name); it != script.end()) it->second();
    else session->SetSessionState(dbg::dsHalted);
  }
  std::vector<std::string>& log_;
};

// Owns the session and all its stubs for one test. Derived fixtures that override SetUp have to
// call this one first, since session and configure do not exist before it.
class SessionTest : public InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    // The watch library is copied into the installation root before the session is created.
    CopyLibrary("vixwatch.so");
    session = std::make_unique<dbg::TDbgSession>(view, steps);
    configure = std::make_unique<dbg::TDebugConfigure>(*session);
    std::vector<dbg::IDebugWindow*> table;
    for (const char* name : kWindowClasses) {
      // The stubs are held by pointer, so the addresses put into `table` stay valid while the
      // vector grows.
      windows.push_back(std::make_unique<WindowStub>(name, log));
      table.push_back(windows.back().get());
    }
    session->SetWindows(table, *configure);
    steps.session = session.get();
    // An empty project file on disk, so that settings have a real path to go to.
    view.projectFile = dir.Write("project/p.pjt", "");
  }
  WindowStub& Window(int index) { return *windows[size_t(index)]; }
  // The log's entries that start with `prefix`.
  std::vector<std::string> Logged(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  // Declared before the view and the steps, which keep references to it; members are built in this
  // order.
  std::vector<std::string> log;
  ViewStub view{log};
  StepsStub steps{log};
  std::unique_ptr<dbg::TDbgSession> session;
  std::unique_ptr<dbg::TDebugConfigure> configure;
  std::vector<std::unique_ptr<WindowStub>> windows;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace dbgtest
