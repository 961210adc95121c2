#pragma once
// The wizard dialogs' test fixture: the application, a core on the
// installed database with scripted dialogs, and pictures of the dialog in
// build/screens/<program>.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "jaskwiz_core.h"
#include "teskwizard.h"
#include "wizard_main.h"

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

template <typename Core>
struct CoreFixture {
  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  Core core{{dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/", SUITE_ROOT_DIR "/",
             SUITE_ROOT_DIR "/"}};
  CoreFixture() {
    App();
    core.FormCreate();
  }
};
using Fixture = CoreFixture<wiz::Teskwizard>;
using JaskFixture = CoreFixture<wiz::Jaskwizard>;

// The dialog as a user would see it: widgets added while it is shown
// appear once the queued events are run.
inline bool Picture(QWidget& dialog, const QString& name, const QString& program = "Teskwiz") {
  QApplication::processEvents();
  const QString folder = SUITE_BUILD_DIR "/screens/" + program;
  QDir().mkpath(folder);
  return dialog.grab().save(folder + "/" + name + ".png");
}

// Shows the dialog for one run and presses `button` once it is up, after
// `whileShown`; true when the dialog ended with OK.
inline bool ShowAndPress(wiz::Tfteskwizard& dialog, const char* button, const std::function<void()>& whileShown = {}) {
  wiz::ReadyDialog(dialog);
  QTimer::singleShot(0, &dialog, [&dialog, button, whileShown] {
    if (whileShown) whileShown();
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
  });
  return dialog.exec() == QDialog::Accepted;
}

// The tree item of a node by its caption.
inline QTreeWidgetItem* Node(wiz::Tfteskwizard& dialog, const QString& caption) {
  for (int i = 0; i < dialog.tree()->topLevelItemCount(); ++i)
    if (dialog.tree()->topLevelItem(i)->text(0) == caption) return dialog.tree()->topLevelItem(i);
  return nullptr;
}

// The dialog shown for the default part.
template <typename F>
struct ShownDialog {
  F f;
  wiz::Tfteskwizard dialog{f.core};
  ShownDialog() {
    f.core.update_general_page();
    f.core.update_interrupts_page();
    f.core.RememberPart();
    f.core.State().MAIN_NAME = "/home/user/projects/main.pjt";
    wiz::ReadyDialog(dialog);
    dialog.show();
  }
  // The shown widget of that name: the pages of every node share names.
  QWidget* Visible(const char* name) {
    for (QWidget* w : dialog.findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
};

}  // namespace wiztest
