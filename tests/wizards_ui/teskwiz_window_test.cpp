// The "PIC Wizard" dialog driven offscreen the way a user drives it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "dialog_fixture.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_run.h"
#include "teskwizard.h"

namespace {

using wiztest::App;
using wiztest::Fixture;
using wiztest::Picture;

// Arms a zero timer and then runs the dialog modally. The timer fires inside exec's event loop, so
// whileShown acts on the open dialog; the click that follows has to close it, or exec would not
// return. True means the dialog was accepted. `button` must name an existing push button.
bool ShowAndPress(wiz::Tfteskwizard& dialog, const char* button, const std::function<void()>& whileShown = {}) {
  dialog.BuildNavigationTree();
  dialog.ShowState();
  // The dialog is the timer's context, so a pending call is dropped if the dialog is destroyed
  // first. whileShown is copied into the lambda.
  QTimer::singleShot(0, &dialog, [&dialog, button, whileShown] {
    if (whileShown) whileShown();
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
  });
  return dialog.exec() == QDialog::Accepted;
}

TEST(TeskwizDialog, OkWritesTheProjectAndCancelWritesNothing) {
  Fixture f;
  wiz::Tfteskwizard dialog(f.core);
  EXPECT_EQ(dialog.windowTitle(), "PIC Wizard");
  // The answer has no extension; the run turns it into main.c.
  f.dialogs.Text(f.dir / "main");
  wiz::RunResult r = wiz::RunWizard(f.core, [&] {
    return ShowAndPress(dialog, "OKBtn", [&] {
      dialog.findChild<QCheckBox*>("np_math")->setChecked(true);
    });
  });
  EXPECT_EQ(r.cFile, f.dir / "main.c");
  EXPECT_NE(testsupport::ReadFile(f.dir / "main.c").find("  #include <math.h>\r\n"), std::string::npos);
  // The second run takes another name, since main.c already exists and could not show that Cancel
  // wrote nothing.
  f.dialogs.Text(f.dir / "other.pjt");
  EXPECT_EQ(wiz::RunWizard(f.core, [&] { return ShowAndPress(dialog, "CancelBtn"); }).cFile, "");
  EXPECT_EQ(testsupport::ReadFile(f.dir / "other.c"), "");
}

TEST(TeskwizDialog, TreeTabsCodeViewAndPictures) {
  Fixture f;
  f.core.update_general_page();
  f.core.RememberPart();
  f.core.State().MAIN_NAME = "/home/user/projects/main.pjt";
  wiz::Tfteskwizard dialog(f.core);
  dialog.BuildNavigationTree();
  dialog.ShowState();
  dialog.show();
  QTreeWidget* tree = dialog.tree();
  // Every page but the hidden code view, then the template-driven nodes.
  ASSERT_EQ(tree->topLevelItemCount(), 17);
  const QStringList nodes = {"CAN BUS", "LCD options", "MOD BUS", "BOOT LOADER"};
  // With 13 fixed pages first, the template nodes are items 13 to 16.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tree->topLevelItem(13 + i)->text(0), nodes[i]);
  tree->setCurrentItem(tree->topLevelItem(13));
  EXPECT_EQ(dialog.viewTab()->count(), 3) << "Options, Interrupts, Code";
  for (int i = 0; i < 13; ++i) {
    tree->setCurrentItem(tree->topLevelItem(i));
    EXPECT_EQ(dialog.viewTab()->count(), 2);
    QString name = tree->topLevelItem(i)->text(0);
    // Slashes have to go because the node's text becomes a file name, and Picture creates no
    // folder below its own.
    EXPECT_TRUE(Picture(dialog, name.replace('/', '_').replace(' ', '_')));
  }
  tree->setCurrentItem(tree->topLevelItem(0));
  dialog.viewTab()->setCurrentIndex(1);
  const QString code = dialog.findChild<QPlainTextEdit*>("GenCodeWindow")->toPlainText();
  EXPECT_TRUE(code.startsWith("\nInserted into .h file:\n\n\n#FUSES NOWDT")) << code.toStdString();
  EXPECT_TRUE(Picture(dialog, "General_code"));
  dialog.viewTab()->setCurrentIndex(0);
  // Holds only while the dialog itself is shown and the options tab is in front.
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("enableicd")->isVisible());
  dialog.partList()->setCurrentText("PIC18F452");
  EXPECT_EQ(f.core.State().CurrentChip.Name(), "PIC18F452");
  EXPECT_TRUE(Picture(dialog, "General_PIC18F452"));
}

TEST(TeskwizDialog, SaveThenLoadSettingsThroughTheFileMenu) {
  Fixture f;
  f.core.update_general_page();
  wiz::Tfteskwizard dialog(f.core);
  dialog.BuildNavigationTree();
  dialog.ShowState();
  QCheckBox* icd = dialog.findChild<QCheckBox*>("enableicd");
  icd->setChecked(true);
  f.dialogs.Text(f.dir / "settings.ini");
  dialog.saveSettingsAction()->trigger();
  // Unchecked in between, so that the later checks can pass only if the file brought the setting
  // back.
  icd->setChecked(false);
  EXPECT_FALSE(f.core.State().general.enableicd.checked);
  f.dialogs.Text(f.dir / "settings.ini");
  dialog.loadSettingsAction()->trigger();
  EXPECT_TRUE(icd->isChecked());
  EXPECT_TRUE(f.core.State().general.enableicd.checked);
  // Both queued file names were asked for, one by each action.
  EXPECT_TRUE(f.dialogs.AllUsed());
}

}  // namespace
