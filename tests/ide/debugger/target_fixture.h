#pragma once
// A debug session with the debugger's own target steps, on the fake driver
// (installed as the USB and the serial driver) and the suite's watch
// library, a project folder of its own and windows that record themselves.
// The steps' windows are a stub that logs what it was shown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakedriver/fake_driver_files.h"
#include "kx_chipr.h"
#include "pic12_compile.h"
#include "platform/paths.h"
#include "session_fixture.h"
#include "target_steps.h"

namespace dbgtest {

class TargetWindowsStub : public dbg::ITargetDialogs {
 public:
  bool ShowStartConnection() override {
    log.push_back("Start Connection");
    if (connect && onConnect) onConnect();
    return connect;
  }
  void ShowVerificationResults(const std::string& report) override { log.push_back("Verification Results " + report); }
  void ShowClockHelp() override { log.push_back("Clock and Connection Review"); }
  void ShowTargetDiagnostics() override { log.push_back("VIX ICD Diagnostics"); }
  uint8_t ShowDriverWarning(const std::string& message, const std::string& caption) override {
    log.push_back(caption + ": " + message);
    return warningAnswer;
  }
  std::vector<std::string> log;
  bool connect = false;
  std::function<void()> onConnect;  // the unit the user chose
  uint8_t warningAnswer = 0;
};

// The session's steps, set once both exist.
class StepsForward : public dbg::ITargetSteps {
 public:
  dbg::ITargetSteps* to = nullptr;
  void ConnectToTarget(bool reraise) override { to->ConnectToTarget(reraise); }
  void DownloadProgram(bool reraise) override { to->DownloadProgram(reraise); }
  void ResetTarget(bool reraise) override { to->ResetTarget(reraise); }
  void LoadDebugSymbols() override { to->LoadDebugSymbols(); }
};

// A unit that connects, with its firmware text, the part it detects and the
// target clock.
inline std::string Unit(const std::string& firmware = "VIX 2.50", const std::string& part = "PIC12F508",
                        const std::string& clock = "4.0") {
  return "[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;" + firmware + ";The firmware of the unit\n" +
         "line = Processor;SR;;;The target\n" + "[DBG_GET_TARGET_NAME]\nname = " + part + "\n" +
         "[DBG_GET_CLOCK_SPEED]\nclock = " + clock + "\n";
}
inline const std::string kGoodUnit = Unit();

// The program the sessions debug.
inline const char* const kProgram =
    "#include <12F508.h>\n"
    "int counter;\n"
    "int values[4];\n"
    "void bump(int by) {\n"
    "  counter += by;\n"
    "}\n"
    "void main(void) {\n"
    "  int i;\n"
    "  for (i = 0; i < 4; i++) values[i] = i * 3;\n"
    "  while (1) {\n"
    "    bump(2);\n"
    "  }\n"
    "}\n";

class TargetTest : public InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    CopyLibrary("vixwatch.so");
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    testsupport::InstallFakeDriver(dll, "vixmirelo");
    testsupport::InstallFakeDriver(dll, "vixicd");
    script.Set(kGoodUnit);
    Compile(3);
    session = std::make_unique<dbg::TDbgSession>(view, forward);
    configure = std::make_unique<dbg::TDebugConfigure>(*session);
    steps = std::make_unique<dbg::TTargetSteps>(*session, windows);
    forward.to = steps.get();
    std::vector<dbg::IDebugWindow*> table;
    for (const char* name : kWindowClasses) {
      stubs.push_back(std::make_unique<WindowStub>(name, log));
      table.push_back(stubs.back().get());
    }
    session->SetWindows(table, *configure);
  }
  void TearDown() override {
    if (session->IsDebuggerEnabled()) session->StopDebugger(true, nullptr);
    InstallRoot::TearDown();
  }
  // The program as the project "p", its debug file in `format` (3 COD, 4 COFF).
  // The compiler runs in the project's folder, as the IDE runs it, or in
  // `workingFolder`.
  void Compile(int format, const char* source = kProgram, const std::string& workingFolder = "") {
    const std::string here = plat::CurrentDirectory();
    plat::SetCurrentDirectory(workingFolder.empty() ? dir / "" : workingFolder);
    const pic12::CompiledProgram built =
        pic12::CompileWithVixc(dir, source, {pic12::DeviceHeaderOption(), format == 4 ? "+DF" : "+DC"}, "p");
    plat::SetCurrentDirectory(here);
    ASSERT_TRUE(built.ok) << built.messages;
    words = built.words;
    view.projectFile = dir / "p.pjt";
    view.debugFormat = format;
  }
  std::string Base() const { return dir / "p"; }
  // Chooses the debugger by its name for the next Enable.
  void SelectDebugger(const std::string& name) {
    plat::IniFile(Settings()).WriteString("teskdebug", "Debugger-type", name);
    configure->LoadDebuggerType();
  }
  // Binds the driver without reaching the target (the program's file is
  // missing), for the steps a test then runs alone.
  void BindOnly() {
    const std::string hex = testsupport::ReadFile(Base() + ".hex");
    std::filesystem::remove(Base() + ".hex");
    session->EnableDebugger();
    dir.Write("p.hex", hex);
    dialogs.log.clear();
    ASSERT_TRUE(session->IsDebuggerEnabled());
  }
  std::vector<std::string> Calls(const std::string& export_) { return script.Calls("vixmirelo " + export_); }

  testsupport::FakeDriverScript script{dir / "script.txt"};
  pic12::ProgramWords words;  // the program's, as compiled
  std::vector<std::string> log;
  ViewStub view{log};
  StepsForward forward;
  TargetWindowsStub windows;
  std::unique_ptr<dbg::TDbgSession> session;
  std::unique_ptr<dbg::TDebugConfigure> configure;
  std::unique_ptr<dbg::TTargetSteps> steps;
  std::vector<std::unique_ptr<WindowStub>> stubs;
  testsupport::ScriptedDialogs dialogs;
};

}  // namespace dbgtest
