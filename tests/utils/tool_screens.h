#pragma once
// The application object and the screenshots of the small tools' tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace toolstest {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tools_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Saves `window` as build/screens/<program>/<name>.png, once the layouts
// that wait for the event loop have run.
inline void SaveScreen(QWidget& window, const char* program, const char* name) {
  QApplication::processEvents();
  const QString folder = QString(SUITE_BUILD_DIR "/screens/") + program;
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/" + name + ".png"));
}

}  // namespace toolstest
