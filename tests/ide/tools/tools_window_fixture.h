#pragma once
// The IDE's main window offscreen with the tool dialogs' hooks installed,
// a copy of the installed device database, and a way to script the next
// modal dialog of a type.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "editor_file.h"
#include "file_viewers.h"
#include "kx_chipr.h"
#include "platform/text.h"
#include "tesk_hooks.h"
#include "tesk_programs.h"
#include "tools_hooks.h"
#include "window_fixture.h"

namespace toolstest {

class ToolsWindow : public shelltest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    database = root + "/devices4.dat";
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", database);
    kx::SetDeviceFile(database);
    dir.MakeDir("work");
    tools::InstallShellHooks();
  }
  void TearDown() override {
    WindowTest::TearDown();
    shell::ToolDialogs() = {};
    shell::Hooks() = {};
    editor::ClearFileViewers();
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  }
  // A compiler of the family shown as installed.
  void Install(const char* code) {
    std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/lusk.so", root + "/dll/" + plat::LowerCase(code) + ".so");
  }
  void Trigger(const char* name) {
    window->UpdateActions();
    ASSERT_TRUE(window->Action(name)->isEnabled()) << name;
    window->Action(name)->trigger();
    QApplication::processEvents();
  }
  // Runs `step` once on the next modal dialog of type D.
  template <class D>
  void OnDialog(std::function<void(D&)> step) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
      auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      step(*dialog);
    });
    poll->start(5);
  }
  editor::TeditorfileBase* Active() { return window->GetActiveEditorFile(); }
  std::string database;
};

}  // namespace toolstest
