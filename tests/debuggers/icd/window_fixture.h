#pragma once
// What the window tests share: the application, the pictures of the
// windows in build/screens/icd and a fixture that shows a window offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "icd_fixture.h"

namespace icdtest {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "icd_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline void SaveScreen(QWidget& window, const std::string& name) {
  const QString folder = SUITE_BUILD_DIR "/screens/icd";
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/" + QString::fromStdString(name) + ".png"));
}

class WindowFixture : public IcdFixture {
 protected:
  WindowFixture() { App(); }
  void Show(QWidget& window) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }
};

}  // namespace icdtest
