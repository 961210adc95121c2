#pragma once
// The debug windows offscreen in a main window of their own: a Debug window
// with its page control, and the session stub behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTabWidget>
#include <QWidget>

#include "debug_dock_form.h"
#include "modal_dialogs.h"
#include "session_stub.h"

namespace dbgtest {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tesk";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Makes the application before any widget of the class that derives from it.
struct ApplicationFirst {
  ApplicationFirst() { App(); }
};

class WindowHost : private ApplicationFirst, public SessionStub, public dbgqt::IDebugWindowHost {
 public:
  WindowHost() {
    main.resize(900, 600);
    debugForm = new shell_qt::TDockForm("Debug", "fteskdebug", &main);
    pages = new QTabWidget(debugForm);
    debugForm->setWidget(pages);
    main.setCentralWidget(new QWidget(&main));
    main.addDockWidget(Qt::RightDockWidgetArea, debugForm);
  }
  dbg::IDebugSession& Session() override { return *this; }
  QTabWidget& PageControl() override { return *pages; }
  shell_qt::TDockForm& DebugForm() override { return *debugForm; }
  void ShowDebugForm() override {
    calls.push_back("ShowDebugForm");
    debugForm->show();
  }

  QMainWindow main;
  shell_qt::TDockForm* debugForm = nullptr;
  QTabWidget* pages = nullptr;
};

inline QString ScreenPath(const char* name) {
  QDir().mkpath(SUITE_BUILD_DIR "/screens/tesk");
  return QString(SUITE_BUILD_DIR "/screens/tesk/") + name;
}

// Shows the window and saves its picture under the name.
inline void Picture(QWidget& window, const char* name) {
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(ScreenPath(name)));
}

}  // namespace dbgtest
