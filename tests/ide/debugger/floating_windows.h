#pragma once
// The Debug window in a main window on the session fixture's unit,
// offscreen; with its debug windows taken out of the pages, floating and
// shown, halted on the fixture's program.
#include <stdlib.h>

#include <QApplication>
#include <set>

#include "end_to_end_fixture.h"
#include "main_stub.h"
#include "watches_form.h"

namespace dbgtest {

// The Debug window, docked in a main window, for the project the caller
// compiled into the fixture's folder.
class DebugWindow : public dbgtest::EndToEnd {
 public:
  DebugWindow() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetUp();
  }
  ~DebugWindow() override {
    if (form && form->DebugSession().IsDebuggerEnabled()) form->DebugSession().StopDebugger(true, nullptr);
    delete form;
    main.reset();
    TearDown();
  }
  void TestBody() override {}
  // Opens the Debug window on the project `p`, its debug file in `format`
  // (3 COD, 4 COFF).
  void OpenDebugWindow(int format) {
    main = std::make_unique<dbgtest::MainStub>();
    main->projectFile = dir / "p.pjt";
    main->debugFormat = format;
    form = new dbgqt::TDbgForm(*main, &formSteps);
    ownSteps = std::make_unique<dbg::TTargetSteps>(form->DebugSession(), windows);
    formSteps.to = ownSteps.get();
    main->main.addDockWidget(Qt::RightDockWidgetArea, form);
    main->main.show();
  }
  using EndToEnd::Base;
  using EndToEnd::Chip;
  using EndToEnd::clock;
  using EndToEnd::CompileForDebugger;
  using EndToEnd::dialogs;
  using EndToEnd::Socket;
  using EndToEnd::unit;
  bool Halted() { return form->DebugSession().SessionState() == dbg::dsHalted; }

  std::unique_ptr<dbgtest::MainStub> main;
  dbgtest::StepsForward formSteps;
  std::unique_ptr<dbg::TTargetSteps> ownSteps;
  dbgqt::TDbgForm* form = nullptr;
};

class FloatingWindows : public DebugWindow {
 public:
  explicit FloatingWindows(const char* program = dbgtest::kPortProgram) {
    Compile(3, program);
    OpenDebugWindow(3);
    form->DebugSession().EnableDebugger();
    for (int i = 0; i < dbg::kDebugWindowCount; ++i) {
      dbgqt::TDebugDockForm& window = form->GetDebugWindow(i);
      window.UndockFromPages(&main->main);
      main->main.addDockWidget(Qt::RightDockWidgetArea, &window);
      window.setFloating(true);
      window.show();
    }
    QApplication::processEvents();
  }
  bool AllShowing() {
    for (int i = 0; i < dbg::kDebugWindowCount; ++i)
      if (!form->GetDebugWindow(i).IsWindowShowing() && i != dbg::kRegistersWindow) return false;
    return true;
  }
};

// Five of them shown (RAM, ROM, Stack, Watches with two watches and SFR),
// the program's source the active document; the program declares
// `counter` and `values`.
class FiveWindows : public FloatingWindows {
 public:
  explicit FiveWindows(const char* program = dbgtest::kPortProgram) : FloatingWindows(program) {
    const std::set<int> open = {dbg::kRamWindow, dbg::kRomWindow, dbg::kStackWindow, dbg::kWatchesWindow,
                                dbg::kSfrWindow};
    for (int i = 0; i < dbg::kDebugWindowCount; ++i)
      if (!open.count(i)) form->GetDebugWindow(i).hide();
    auto& watches = static_cast<dbgqt::TDebugFormWatches&>(form->GetDebugWindow(dbg::kWatchesWindow));
    watches.AddWatchText("counter");
    watches.AddWatchText("values[2]");
    const std::string source = form->DebugSession().sourceFiles.at(0);
    main->documents.open[source] = -1;
    main->documents.active = source;
    QApplication::processEvents();
  }
  // The unit's reads of the target's data memory so far, leaving out the
  // one-byte reads of W that end a step or a run, and of its stack.
  size_t RamReads() const {
    size_t n = 0;
    for (const auto& command : unit->GetRecord().commands)
      n += command.code == 0x60 && command.payload.size() > 2 && uint8_t(command.payload[2]) > 1;
    return n;
  }
  size_t StackReads() const {
    size_t n = 0;
    for (const auto& command : unit->GetRecord().commands) n += command.code == 0x67;
    return n;
  }
};

}  // namespace dbgtest
