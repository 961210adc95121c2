#pragma once
// The IDE's main window offscreen, with its own installation root, a
// temporary per-user folder and scripted dialogs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "build_feature.h"
#include "kx_dirs.h"
#include "navigator_feature.h"
#include "navigator_form.h"
#include "platform/ini_file.h"
#include "programs_feature.h"
#include "project_feature.h"
#include "recent_feature.h"
#include "search_commands.h"
#include "search_feature.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "tesk_features.h"
#include "teskdll.h"
#include "teskcomp.h"
#include "teskmain.h"

namespace shelltest {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tesk";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Watches the compile status window: once it holds after a compile, runs
// `check` and lets it go with a key press.
class HoldWatch {
 public:
  HoldWatch(kxui::Tfteskcomp& status, std::function<void()> check) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &status, check] {
      if (!status.Holding()) return;
      held = true;
      timer_.stop();
      check();
      QTest::keyClick(&status, Qt::Key_Space);
    });
    timer_.start(20);
  }
  bool held = false;

 private:
  QTimer timer_;
};

// An installation root with the compiler library in `dir` and a per-user
// folder beside it, made current; the root.
inline std::string MakeInstallation(const testsupport::TempDir& dir) {
  const std::string root = dir.MakeDir("suite");
  dir.MakeDir("suite/dll");
  dir.Write("suite/Teskwiz", "");
  std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/lusk.so", root + "/dll/lusk.so");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  kx::UnloadCompilerLibrary();
  kx::ResetDirs(root + "/tesk");
  return root;
}

// Triggers one of the window's actions, its state brought up to date first.
inline void RunAction(shell_qt::Tfteskmain& w, const char* action) {
  w.UpdateActions();
  w.Action(action)->trigger();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    root = MakeInstallation(dir);
  }
  void TearDown() override {
    window.reset();
    kx::UnloadCompilerLibrary();
    kx::ResetDirs();
  }

  // A started window: created, restored and shown in its stored state.
  shell_qt::Tfteskmain& Start(std::vector<std::string> args = {}) {
    tesk::InstallShellFeatures();
    window = std::make_unique<shell_qt::Tfteskmain>(shell::ParseCommandLine(args));
    shell_qt::BuildRoadOf(*window).StatusWindow().msPerSecond = 0;  // timed stays pass at once
    window->loadenv();
    window->ShowAsStored();
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    return *window;
  }
  // Closes the window; false when it stayed open.
  bool Close() {
    const bool closed = window->close();
    QApplication::processEvents();
    if (closed) window.reset();
    return closed;
  }
  std::string SettingsPath() const { return kx::GetSettingsFileName(); }
  std::string DesktopsPath() const { return kx::GetDesktopsFileName(); }
  std::string Source(const std::string& name, const std::string& text = "int x;\n") {
    return dir.Write("work/" + name, text);
  }
  void Screen(const char* name) { ScreenOf(*window, name); }
  // A picture of any window of the IDE.
  static void ScreenOf(QWidget& widget, const char* name) {
    const QString folder = SUITE_BUILD_DIR "/screens/tesk";
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png"));
  }

  // The recent lists and the File pop-up the project installer gave the window.
  // (no meta-object of their own: found by their object names)
  shell_qt::RecentFiles& Recent() { return *static_cast<shell_qt::RecentFiles*>(Child("RecentFiles")); }
  // The search commands the search installer gave the window.
  shell_qt::SearchCommands& Search() { return *static_cast<shell_qt::SearchCommands*>(Child("SearchCommands")); }
  QObject* Child(const char* name) {
    QObject* child = window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!child) ADD_FAILURE() << "the window has no " << name;
    return child;
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::string root;
  std::unique_ptr<shell_qt::Tfteskmain> window;
};

}  // namespace shelltest
