// The "JASK Wizard" dialog driven offscreen the way a user drives it: OK and
// Cancel with the hand-back keys, a missing template, and a picture of
// every page in build/screens/Jaskwiz.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "dialog_fixture.h"
#include "platform/ini_file.h"
#include "teskwiz_run.h"

namespace {

using wiztest::Node;
using wiztest::ShowAndPress;

using wiztest::JaskFixture;

// These tests run the dialog on a Jaskwizard core and check what comes out of it: the files
// written to a temporary folder, the keys in tesk.ini, the navigation tree and the generated code.
// The first test goes through RunWizard, which takes the project name from the scripted dialogs
// and then calls back to show the dialog; the others build or show the dialog directly. A tree
// node has to be selected before its widgets are looked up, because the pages reuse widget names
// and only the visible one counts. This helper fixes the picture folder, since the shared Picture
// would otherwise save under Teskwiz.
bool JaskwizPicture(QWidget& dialog, const QString& name) { return wiztest::Picture(dialog, name, "Jaskwiz"); }


// Opens the ini file anew on each call, so it sees what the latest run wrote. The "?" default
// keeps a missing key apart from one that is present but empty, which the Cancel case below relies
// on.
std::string HandBack(const JaskFixture& f, const char* key) {
  return plat::IniFile(f.dir / "tesk.ini").ReadString("WIZZARD", key, "?");
}


// The shown widget of that name: hidden pages share names.
template <typename W>
W* Shown(QWidget& dialog, const char* name) {
  // Gives the first visible match, or null when the page holding the widget is not the one on
  // show.
  for (W* w : dialog.findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

TEST(JaskwizDialog, OkWritesTheProjectAndCancelWritesNothing) {
  JaskFixture f;
  wiz::Tfteskwizard dialog(f.core);
  EXPECT_EQ(dialog.windowTitle(), "JASK Wizard");
  // Queues the answer to the project name question, so it must come before RunWizard. The name has
  // no extension here, and the run still produces main.c and main.h beside each other.
  f.dialogs.Text(f.dir / "main");
  wiz::RunResult r = wiz::RunWizard(f.core, [&] {
    // The box is ticked from inside the running dialog, just before OK is pressed, so the math.h
    // line found below proves that the choice travelled from the widget to the written source.
    return ShowAndPress(dialog, "OKBtn", [&] { dialog.findChild<QCheckBox*>("np_math")->setChecked(true); });
  });
  EXPECT_EQ(r.cFile, f.dir / "main.c");
  const std::string source = testsupport::ReadFile(f.dir / "main.c");
  EXPECT_NE(source.find("  #include <math.h>\r\n"), std::string::npos);
  EXPECT_NE(source.find("#use rs232(UART1,baud=9600,parity=N,bits=8)\r\n"), std::string::npos) << source;
  // 27 is the length of the expected line with its \r\n, so this checks that the header starts
  // with the include of the part.
  EXPECT_EQ(testsupport::ReadFile(f.dir / "main.h").substr(0, 27), "#include <24FJ128GA010.h>\r\n");
  EXPECT_EQ(HandBack(f, "LAST-STATUS"), "1");
  EXPECT_EQ(HandBack(f, "LAST-FILE"), f.dir / "main.c");

  // The second run reuses the same core and dialog, so it also shows that nothing of the first
  // result is handed back again.
  f.dialogs.Text(f.dir / "other.pjt");
  EXPECT_EQ(wiz::RunWizard(f.core, [&] { return ShowAndPress(dialog, "CancelBtn"); }).cFile, "");
  EXPECT_EQ(testsupport::ReadFile(f.dir / "other.c"), "");
  // The status is 1 after Cancel as well as after OK; the empty LAST-FILE is what tells a
  // cancelled run from a finished one.
  EXPECT_EQ(HandBack(f, "LAST-STATUS"), "1");
  EXPECT_EQ(HandBack(f, "LAST-FILE"), "");
}

TEST(JaskwizDialog, MissingTemplateLeavesTheFivePages) {
  wiztest::App();
  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  // The third path is the template folder. Pointing it at the empty temporary folder is what makes
  // Default.iac missing, while the device database is still the installed one.
  wiz::Jaskwizard core({dir / "tesk.ini", SUITE_ROOT_DIR "/devices4.dat", dir.path() + "/", SUITE_ROOT_DIR "/",
                        SUITE_ROOT_DIR "/"});
  core.FormCreate();
  // The missing file is reported once, during FormCreate, and the core stays usable afterwards.
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0], "JASK Wizard: File not found " + dir.path() + "/Default.iac");
  core.update_general_page();
  wiz::Tfteskwizard dialog(core);
  dialog.BuildNavigationTree();
  // These five pages do not depend on the template; with the installed one, the test below finds
  // the same five followed by seven more.
  ASSERT_EQ(dialog.tree()->topLevelItemCount(), 5);
  const QStringList pages = {"General", "Interrupts", "Drivers", "I/O Pins", "Header Files"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog.tree()->topLevelItem(i)->text(0), pages[i]);
}

TEST(JaskwizDialog, EveryPageAndItsCode) {
  // ShownDialog declares its fixture ahead of the dialog, so the core exists before the dialog is
  // built on it and outlives it.
  wiztest::ShownDialog<JaskFixture> shown;
  JaskFixture& f = shown.f;
  wiz::Tfteskwizard& dialog = shown.dialog;
  QTreeWidget* tree = dialog.tree();
  const QStringList nodes = {"General",          "Interrupts",        "Drivers",       "I/O Pins",
                             "Header Files",     "UART Setup",        "WDT/Timer1 Setup", "16/32 Bit Timers",
                             "Analog Setup",     "I2C and SPI Setup", "Input Capture", "PWM/Output Compare"};
  ASSERT_EQ(tree->topLevelItemCount(), nodes.size());
  for (int i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(tree->topLevelItem(i)->text(0), nodes[i]);
    tree->setCurrentItem(tree->topLevelItem(i));
    EXPECT_EQ(dialog.viewTab()->count(), 2);
    // A copy, because replace changes the string in place. The slash has to go, as it would act as
    // a folder separator in the file name: "I/O Pins" is saved as I_O_Pins.
    QString name = nodes[i];
    EXPECT_TRUE(JaskwizPicture(dialog, name.replace('/', '_').replace(' ', '_')));
  }
  // The watchdog page of a PIC24F part: two prescaler buttons, sixteen postscaler ones.
  tree->setCurrentItem(Node(dialog, "WDT/Timer1 Setup"));
  EXPECT_EQ(dialog.viewTab()->tabText(0), "WDT Setup 2 Options");
  // Found by its caption and visibility, as the buttons of hidden pages are among the dialog's
  // children too.
  QRadioButton* fiveBit = nullptr;
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->isVisible() && b->text() == "5 bit Prescaler") fiveBit = b;
  ASSERT_NE(fiveBit, nullptr);
  EXPECT_TRUE(fiveBit->isChecked());
  dialog.viewTab()->setCurrentIndex(1);
  const QString wdtCode = dialog.findChild<QPlainTextEdit*>("GenCodeWindow")->toPlainText();
  // The code view holds plain \n, unlike the written files, so the expected text has no \r.
  EXPECT_TRUE(wdtCode.contains("   setup_wdt(WDT_ON);\n   setup_timer1(TMR_DISABLED);")) << wdtCode.toStdString();
  EXPECT_TRUE(JaskwizPicture(dialog, "WDT_Timer1_Setup_code"));

  // PWM mode on the compare page shows the frequency range and the actual frequency.
  tree->setCurrentItem(Node(dialog, "PWM/Output Compare"));
  Shown<QCheckBox>(dialog, "PwmChk")->click();
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->isVisible() && b->text() == "PWM") b->click();
  // A period of 999 means 1000 counts: 10000000 Hz, the top of the range checked below, divided by
  // 1000 gives the 10000 Hz shown.
  Shown<QSpinBox>(dialog, "TimerPeriod")->setValue(999);
  QLabel* actual = Shown<QLabel>(dialog, "PwmActualLbl");
  ASSERT_NE(actual, nullptr);
  EXPECT_EQ(actual->text(), "Actual frequecny is       10000.0000 Hz");
  EXPECT_EQ(Shown<QLabel>(dialog, "PwmFreqRangeLbl")->text(), "Freq Range 10000000.00 Hz   to  .60 Hz");
  EXPECT_TRUE(JaskwizPicture(dialog, "PWM_Output_Compare_PWM"));

  tree->setCurrentItem(tree->topLevelItem(0));
  dialog.viewTab()->setCurrentIndex(1);
  const QString code = dialog.findChild<QPlainTextEdit*>("GenCodeWindow")->toPlainText();
  EXPECT_TRUE(code.startsWith("\nInserted into .h file:\n\n\n#FUSES WPRES32")) << code.toStdString();
  EXPECT_TRUE(JaskwizPicture(dialog, "General_code"));
  // Back to the options view before the part list is used. Changing the list's text is enough to
  // move the core to the new part; no button is pressed.
  dialog.viewTab()->setCurrentIndex(0);
  dialog.partList()->setCurrentText("DSPIC30F2010");
  EXPECT_EQ(f.core.State().CurrentChip.Name(), "DSPIC30F2010");
  EXPECT_TRUE(JaskwizPicture(dialog, "General_DSPIC30F2010"));
}

}  // namespace
