#pragma once
// The "PIC Wizard" dialog's test fixture: the application, a core on the
// installed database with scripted dialogs, and pictures of the dialog in
// build/screens/Teskwiz.
#include <QApplication>
#include <QDir>
#include <QWidget>

#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwizard.h"

namespace wiztest {

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "teskwiz_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Fixture {
  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  wiz::Teskwizard core{{dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/", SUITE_ROOT_DIR "/",
                        SUITE_ROOT_DIR "/"}};
  Fixture() {
    App();
    core.FormCreate();
  }
};

// The dialog as a user would see it: widgets added while it is shown
// appear once the queued events are run.
inline bool Picture(QWidget& dialog, const QString& name) {
  QApplication::processEvents();
  const QString folder = SUITE_BUILD_DIR "/screens/Teskwiz";
  QDir().mkpath(folder);
  return dialog.grab().save(folder + "/" + name + ".png");
}

}  // namespace wiztest
