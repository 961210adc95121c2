// The "PIC Wizard" dialog driven offscreen the way a user drives it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "dialog_fixture.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_run.h"
#include "teskwiz_optionviews.h"
#include "teskwizard.h"
#include "twiz_bootloader_page.h"

namespace {

using wiztest::Node;
using wiztest::ShowAndPress;

using wiztest::App;
using wiztest::Fixture;
using wiztest::Picture;


TEST(TeskwizDialog, OkWritesTheProjectAndCancelWritesNothing) {
  Fixture f;
  wiz::Tfteskwizard dialog(f.core);
  EXPECT_EQ(dialog.windowTitle(), "PIC Wizard");
  // The name is given without an extension, and the run is expected to settle on main.c. The
  // answer is queued first because RunWizard does not return until the dialog has been closed.
  f.dialogs.Text(f.dir / "main");
  // The checks sit in the callback because the dialog is modal: they have to run while it is open,
  // before the named button is pressed.
  wiz::RunResult r = wiz::RunWizard(f.core, [&] {
    return ShowAndPress(dialog, "OKBtn", [&] {
      // math.h is not installed: its box is unavailable and says so.
      EXPECT_FALSE(dialog.findChild<QCheckBox*>("np_math")->isEnabled());
      EXPECT_EQ(dialog.findChild<QCheckBox*>("np_math")->text(), "math.h (not installed)");
      dialog.findChild<QCheckBox*>("np_zeroram")->setChecked(true);
    });
  });
  EXPECT_EQ(r.cFile, f.dir / "main.c");
  EXPECT_NE(testsupport::ReadFile(f.dir / "main.c").find("  #ZERO_RAM\r\n"), std::string::npos);
  // A second project name is needed: main.c is on disk from the first run and would hide a stray
  // write after Cancel.
  f.dialogs.Text(f.dir / "other.pjt");
  EXPECT_EQ(wiz::RunWizard(f.core, [&] { return ShowAndPress(dialog, "CancelBtn"); }).cFile, "");
  EXPECT_EQ(testsupport::ReadFile(f.dir / "other.c"), "");
}

TEST(TeskwizDialog, TreeTabsCodeViewAndPictures) {
  Fixture f;
  // The dialog is shown here without RunWizard, so the test fills the general page, remembers the
  // part and names the project itself.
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
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tree->topLevelItem(13 + i)->text(0), nodes[i]);
  tree->setCurrentItem(tree->topLevelItem(13));
  EXPECT_EQ(dialog.viewTab()->count(), 3) << "Options, Interrupts, Code";
  for (int i = 0; i < 13; ++i) {
    tree->setCurrentItem(tree->topLevelItem(i));
    EXPECT_EQ(dialog.viewTab()->count(), 2);
    QString name = tree->topLevelItem(i)->text(0);
    // A slash in the node's text would name a subfolder that Picture does not create, and the save
    // would fail; spaces are replaced along with it.
    EXPECT_TRUE(Picture(dialog, name.replace('/', '_').replace(' ', '_')));
  }
  tree->setCurrentItem(tree->topLevelItem(0));
  dialog.viewTab()->setCurrentIndex(1);
  const QString code = dialog.findChild<QPlainTextEdit*>("GenCodeWindow")->toPlainText();
  EXPECT_TRUE(code.startsWith("\nInserted into .h file:\n\n#device adc=8\n\n#FUSES NOWDT")) << code.toStdString();
  EXPECT_TRUE(Picture(dialog, "General_code"));
  dialog.viewTab()->setCurrentIndex(0);
  // isVisible holds only when every ancestor is shown as well, so this depends on dialog.show()
  // above and proves that the options page is back in front.
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("enableicd")->isVisible());
  dialog.partList()->setCurrentText("PIC18F452");
  EXPECT_EQ(f.core.State().CurrentChip.Name(), "PIC18F452");
  EXPECT_TRUE(Picture(dialog, "General_PIC18F452"));
}

// The project's path as the save dialog gave it, in the file system's
// UTF-8, shows as the user typed it.
TEST(TeskwizDialog, ProjectNameShowsANonAsciiPath) {
  Fixture f;
  f.core.update_general_page();
  // The literal is split after \xBC because a hex escape takes every hex digit that follows: the f
  // of fung would otherwise be read as part of it. C3 BC is the ü and E6 B8 AC the 測 of the
  // expected text.
  f.core.State().MAIN_NAME = "/home/user/Pr\xC3\xBC" "fung/\xE6\xB8\xAC.pjt";
  wiz::Tfteskwizard dialog(f.core);
  dialog.ShowState();
  // Decoding the bytes as Latin-1 would show two characters for the ü and three for the 測, and
  // fail here.
  EXPECT_EQ(dialog.findChild<QLineEdit*>("MAIN_NAME")->text(), QString::fromUtf8("/home/user/Prüfung/測.pjt"));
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
  // Clearing the box between save and load means that a checked box afterwards can only have come
  // from the file.
  icd->setChecked(false);
  EXPECT_FALSE(f.core.State().general.enableicd.checked);
  f.dialogs.Text(f.dir / "settings.ini");
  dialog.loadSettingsAction()->trigger();
  EXPECT_TRUE(icd->isChecked());
  EXPECT_TRUE(f.core.State().general.enableicd.checked);
  // One answer was queued for each file dialog; none left over shows that both actions really
  // asked for a name.
  EXPECT_TRUE(f.dialogs.AllUsed());

  // The file changed: a brace style past the group's two buttons is
  // refused by name, the rest loads.
  icd->setChecked(false);
  plat::IniFile(f.dir / "settings.ini").WriteString("NOTEBOOK", "functiongenoptions", "2");
  f.dialogs.Text(f.dir / "settings.ini");
  dialog.loadSettingsAction()->trigger();
  EXPECT_TRUE(icd->isChecked());
  // The refused 2 is not clamped to 1: the group stays at its first button.
  EXPECT_EQ(f.core.State().general.functiongenoptions, 0);
  ASSERT_FALSE(f.dialogs.log.empty());
  EXPECT_NE(f.dialogs.log.back().find("functiongenoptions=2 (range 0 to 1)"), std::string::npos) << f.dialogs.log.back();
}


using ShownDialog = wiztest::ShownDialog<Fixture>;

TEST(TeskwizDialog, CanNodeVariantsDevicesAndTheInterruptsPage) {
  ShownDialog shown;
  Fixture& f = shown.f;
  wiz::Tfteskwizard& dialog = shown.dialog;
  auto visible = [&shown](const char* name) { return shown.Visible(name); };
  auto variant = [&] {
    dialog.tree()->setCurrentItem(Node(dialog, "CAN BUS"));
    return visible("UseCanBus") != nullptr;
  };
  ASSERT_TRUE(variant());
  wiz::OptionContainer* can16 = nullptr;
  for (wiz::OptionContainer* c : f.core.ShownContainers())
    if (c->container.Caption == "CAN BUS") can16 = c;
  ASSERT_NE(can16, nullptr);
  EXPECT_NE(dynamic_cast<wiz::TPic16Gen*>(&can16->container.Page(0)), nullptr) << "PIC16F877A takes the PIC16 pages";

  EXPECT_FALSE(visible("AddDevice")->isEnabled());
  static_cast<QCheckBox*>(visible("UseCanBus"))->setChecked(true);
  EXPECT_TRUE(visible("AddDevice")->isEnabled());
  // The click on AddDevice opens a modal dialog and blocks until that closes, so the filling-in is
  // scheduled first and runs from the dialog's own event loop. Without the accept() the test would
  // hang.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<wiz::TFrmNewDevice*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Add");
    d->NameEdit()->setText("MOTOR");
    d->IdEdit()->setText("0x120");
    d->CommentMemo()->setPlainText("drives the belt\n");
    d->accept();
  });
  static_cast<QPushButton*>(visible("AddDevice"))->click();
  // This page passed the TPic16Gen cast above, so a PIC16 page is also a TPic18Gen. A reference
  // cast throws on a mismatch where the pointer cast gives null.
  auto& options = dynamic_cast<wiz::TPic18Gen&>(can16->container.Page(0));
  ASSERT_EQ(options.DeviceList.size(), 1u);
  // The text's final newline leaves an empty last line. Each line gets its own star and space, so
  // one typed line gives two starred lines between the opening and closing marks.
  EXPECT_EQ(options.DeviceList[0].Comment, "/**\r\n * drives the belt\r\n * \r\n */");
  EXPECT_EQ(static_cast<QListWidget*>(visible("DeviceList"))->count(), 1);
  EXPECT_TRUE(Picture(dialog, "CAN_BUS_Options"));

  dialog.viewTab()->setCurrentIndex(1);
  EXPECT_EQ(dialog.viewTab()->tabText(dialog.viewTab()->currentIndex()), "Interrupts");
  ASSERT_NE(visible("UseRcvInt"), nullptr);
  EXPECT_TRUE(visible("UseRcvInt")->isEnabled()) << "Use CAN Bus enabled the interrupts page";
  EXPECT_EQ(visible("UseSoftRcvBuffer"), nullptr) << "the PIC16 page hides the software buffers";
  EXPECT_TRUE(Picture(dialog, "CAN_BUS_Interrupts"));
  dialog.viewTab()->setCurrentIndex(0);
  static_cast<QListWidget*>(visible("DeviceList"))->setCurrentRow(0);
  static_cast<QPushButton*>(visible("RemoveDevice"))->click();
  EXPECT_TRUE(options.DeviceList.empty());

  dialog.partList()->setCurrentText("PIC18F452");
  // Starts false, so a missing CAN BUS container fails too. Failing the TPic16Gen cast is the test
  // for a PIC18 page, since a cast to TPic18Gen would succeed for both.
  bool pic18 = false;
  for (wiz::OptionContainer* c : f.core.ShownContainers())
    if (c->container.Caption == "CAN BUS") pic18 = dynamic_cast<wiz::TPic16Gen*>(&c->container.Page(0)) == nullptr;
  EXPECT_TRUE(pic18) << "PIC18F452 takes the PIC18 pages";
  ASSERT_TRUE(variant());
  dialog.viewTab()->setCurrentIndex(1);
  ASSERT_NE(visible("UseSoftRcvBuffer"), nullptr);
}

TEST(TeskwizDialog, LcdModBusAndBootloaderPages) {
  ShownDialog shown;
  Fixture& f = shown.f;
  wiz::Tfteskwizard& dialog = shown.dialog;
  auto visible = [&shown](const char* name) { return shown.Visible(name); };
  dialog.tree()->setCurrentItem(Node(dialog, "LCD options"));
  auto* rs = static_cast<QComboBox*>(visible("RSPin"));
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->itemText(0), "Default");
  EXPECT_GT(rs->count(), 8) << "the part's pins follow";
  EXPECT_FALSE(rs->isEnabled());
  static_cast<QCheckBox*>(visible("UseLcdChkBox"))->setChecked(true);
  EXPECT_TRUE(rs->isEnabled());
  EXPECT_TRUE(Picture(dialog, "LCD_options"));

  dialog.tree()->setCurrentItem(Node(dialog, "MOD BUS"));
  static_cast<QCheckBox*>(visible("UseModBus"))->setChecked(true);
  EXPECT_TRUE(visible("MasterAdd")->isEnabled());
  EXPECT_FALSE(visible("Slaveadd")->isEnabled());
  EXPECT_TRUE(Picture(dialog, "MOD_BUS"));

  dialog.tree()->setCurrentItem(Node(dialog, "BOOT LOADER"));
  EXPECT_FALSE(visible("BootLdRdGrp1")->isEnabled());
  // Not shown at all differs from disabled: the lookup gives null here, while the group above
  // exists and is only greyed out.
  EXPECT_EQ(visible("BootBlockLocation"), nullptr);
  static_cast<QCheckBox*>(visible("BootLdrCkBox1"))->setChecked(true);
  EXPECT_EQ(f.core.State().UseBootloader, 1);
  // click() emits clicked as a user's press does; setChecked would emit only toggled.
  static_cast<QRadioButton*>(visible("BootLdrRdBtn2"))->click();
  EXPECT_EQ(f.core.State().BootloaderAtEnd, 1);
  EXPECT_EQ(static_cast<QLabel*>(visible("BootLdrLbl2"))->text(), "Bootloader");
  EXPECT_TRUE(Picture(dialog, "BOOT_LOADER"));
  dialog.viewTab()->setCurrentIndex(1);
  const QString code = dialog.findChild<QPlainTextEdit*>("GenCodeWindow")->toPlainText();
  EXPECT_TRUE(code.contains("#org LOADER_START, LOADER_END {}")) << code.toStdString();
}

}  // namespace
