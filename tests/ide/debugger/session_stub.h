#pragma once
// A debug session that records what is asked of it, and an installation
// root of its own with a per-user folder, for the debugger front end's tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "debug_session.h"
#include "kx_dirs.h"
#include "temp_dir.h"

namespace dbgtest {

class SessionStub : public dbg::IDebugSession {
 public:
  dbg::TDbgSessionState state = dbg::dsDisabled;
  dbg::TDbgProxy* proxy = nullptr;
  bool driverBound = false;  // enabled without a proxy to call
  std::vector<std::string> calls;
  std::vector<dbg::TDbgSessionState> states;
  std::function<void()> afterStop;
  int monitorFont = -1;

  dbg::TDbgSessionState SessionState() const override { return state; }
  void SetSessionState(dbg::TDbgSessionState s) override {
    state = s;
    states.push_back(s);
  }
  bool IsDebuggerEnabled() const override { return driverBound || proxy; }
  dbg::TDbgProxy* GetDbgProxy() override { return proxy; }
  void ReportError(const std::string& text) override { calls.push_back("ReportError " + text); }
  void EnableDebugger() override { calls.push_back("EnableDebugger"); }
  void StopDebugger(bool closeWindows, std::function<void()> after) override {
    calls.push_back(std::string("StopDebugger ") + (closeWindows ? "close" : "keep"));
    afterStop = std::move(after);
  }
  void ReloadSession() override { calls.push_back("ReloadSession"); }
  void SaveDebugProfile(const std::string& f) override { calls.push_back("SaveDebugProfile " + f); }
  void LoadDebugProfile(const std::string& f) override { calls.push_back("LoadDebugProfile " + f); }
  void SaveSnapshotSettings(const std::string& f) override { calls.push_back("SaveSnapshotSettings " + f); }
  void LoadSnapshotSettings(const std::string& f) override { calls.push_back("LoadSnapshotSettings " + f); }
  void SetStateText(const std::string& text) override { calls.push_back("SetStateText " + text); }
  void SetExecutionMarks() override { calls.push_back("SetExecutionMarks"); }
  void SetMonitorFontSize(int points) override { monitorFont = points; }
};

// An installation root in a temporary folder ("suite/dll" for libraries)
// and a per-user folder for tesk.ini.
class InstallRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.MakeDir("suite");
    dll = dir.MakeDir("suite/dll");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    kx::ResetDirs(root + "/tesk");
  }
  void TearDown() override { kx::ResetDirs(); }

  // Copies a library of the build's installation into the root's dll/.
  std::string CopyLibrary(const std::string& name, const std::string& as = "") {
    const std::string target = dll + "/" + (as.empty() ? name : as);
    std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/dll/" + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }
  std::string Settings() const { return kx::GetSettingsFileName(); }

  testsupport::TempDir dir;
  std::string root, dll;
};

}  // namespace dbgtest
