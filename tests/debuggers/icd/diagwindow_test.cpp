// The windows the control program shares with the IDE, reached the way the
// program reaches them: "Run the full diagnostic" opens the troubleshooting
// wizard, a verification report opens "Verification Results" and its
// advice. Each is pictured in build/screens/icd.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "advice_dialogs.h"
#include "diagnostics_wizard.h"
#include "icd_diagwindows.h"
#include "icd_features.h"
#include "icd_windows.h"
#include "icdmessages.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "modal.h"
#include "selpart_dialog.h"
#include "verification_window.h"
#include "window_fixture.h"

namespace {

using icdtest::SaveScreen;

// The program's features installed on the fixture's windows, as icd's main
// installs them on its own, and each modal window shown, logged
// by its title and handed to the next action (closed when none is left).
class SharedWindows : public icdtest::WindowFixture {
 protected:
  using Action = std::function<void(QDialog&)>;
  SharedWindows() {
    icdui::InstallFeatures(windows);
    targetdiagqt::SetModalHook([this](QDialog& dialog) {
      Show(dialog);
      titles.push_back(dialog.windowTitle().toStdString());
      if (!actions.empty()) {
        const Action action = actions.front();
        actions.erase(actions.begin());
        action(dialog);
      }
      dialog.hide();
      return int(QDialog::Rejected);
    });
  }
  ~SharedWindows() override {
    targetdiagqt::SetModalHook(nullptr);
    icdui::RemoveFeatures();
  }

  std::vector<std::string> titles;
  std::vector<Action> actions;
};

std::string Row(int address, const char* actual, int expected) {
  char line[32];
  std::snprintf(line, sizeof line, "%04X\t%s\t%04X\t\n", address, actual, expected);
  return line;
}

TEST_F(SharedWindows, RunTheFullDiagnosticOpensTheWizard) {
  actions.push_back([](QDialog& dialog) {
    auto* wizard = dynamic_cast<targetdiagqt::Tftargeterror*>(&dialog);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->notebook()->count(), targetdiag::TTargetDiagnostics::kPageCount);
    SaveScreen(dialog, "diagnostics_wizard");
    // No driver is bound here: the step says so and the wizard stays.
    QTest::mouseClick(wizard->Button(0, "Next Step"), Qt::LeftButton);
    QTest::mouseClick(wizard->Button(1, "Read VDD"), Qt::LeftButton);
    EXPECT_TRUE(wizard->isVisible());
  });
  icdui::SpecialMessageDialog message("ICD Error", "Could not detect target chip.");
  Show(message);
  QTest::mouseClick(message.diagButton(), Qt::LeftButton);
  EXPECT_EQ(titles, std::vector<std::string>{"VIX ICD Diagnostics"});
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: No ICD driver is loaded."});
}

// The signal check shows the picture of good signals in a window of the
// program's own, whatever viewers the desktop has.
TEST_F(SharedWindows, TheSignalCheckShowsThePictureItself) {
  kx::ResetDirs(SUITE_ROOT_DIR "/icd");  // the installation's picture
  actions.push_back([](QDialog& dialog) {
    auto* wizard = dynamic_cast<targetdiagqt::Tftargeterror*>(&dialog);
    ASSERT_NE(wizard, nullptr);
    QTest::mouseClick(wizard->Button(5, targetdiag::TTargetDiagnostics::kSignalCaption), Qt::LeftButton);
    auto* picture = wizard->findChild<QDialog*>("signalpicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->windowTitle().toStdString(), "ICDSignals.bmp");
    auto* label = picture->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->pixmap().isNull());
    SaveScreen(*picture, "signal_picture");
  });
  icdui::ShowTargetDiagnostics();
  kx::ResetDirs();
  EXPECT_EQ(titles, std::vector<std::string>{"VIX ICD Diagnostics"});
}

// The wizard asks for the part with the part selector the IDE shows; a
// name the database lacks is called an unknown part.
TEST_F(SharedWindows, TheWizardAsksForThePartWithThePartSelector) {
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  std::string chooser;
  actions.push_back([&](QDialog& dialog) {
    auto* wizard = dynamic_cast<targetdiagqt::Tftargeterror*>(&dialog);
    ASSERT_NE(wizard, nullptr);
    QTimer::singleShot(0, [&] {
      auto* selector = dynamic_cast<kxui::Tfteskselpart*>(QApplication::activeModalWidget());
      ASSERT_NE(selector, nullptr);
      chooser = selector->windowTitle().toStdString();
      EXPECT_EQ(selector->Target().currentText(), "PIC16F877A") << "the database's parts offered";
      SaveScreen(*selector, "diagnostics_part_selector");
      selector->Target().setEditText("PIC16F99Q");
      selector->accept();
    });
    QTest::mouseClick(wizard->Button(2, "Click to see if the chip is supported"), Qt::LeftButton);
    EXPECT_EQ(wizard->Memo(4)->toPlainText().toStdString(), "PIC16F99Q: unknown part");
  });
  icdui::ShowTargetDiagnostics();
  EXPECT_EQ(chooser, "Select Target Chip");
}

// A report of 5,000 lines: each section's first 199 differences and the
// marker, the configuration page, and the advice whose button opens the
// wizard.
TEST_F(SharedWindows, AVerifyFailureShowsTheVerificationWindow) {
  std::string report;
  for (int i = 0; i < 4000; ++i) report += Row(i, "3FFF", i & 0x3FFF);
  report += "\n";
  for (int i = 0; i < 990; ++i) report += Row(0x2100 + i, "FF", i & 0xFF);
  report += "\n2007\t3FF9\t3FFA\t\n2008\t3FFF\t3FFF\t\nXT\tNOWDT\nHS\tNOWDT\n";
  actions.push_back([](QDialog& dialog) {
    auto* window = dynamic_cast<targetdiagqt::TVerificationDisplay*>(&dialog);
    ASSERT_NE(window, nullptr);
    for (QTreeWidget* list : {window->proglist(), window->datalist()}) {
      ASSERT_EQ(list->topLevelItemCount(), 200);
      EXPECT_EQ(list->topLevelItem(199)->text(3), "Additional verification errors not shown");
    }
    EXPECT_EQ(window->proglist()->topLevelItem(0)->text(0), "0000");
    EXPECT_EQ(window->proglist()->topLevelItem(198)->text(0), "00C6");
    EXPECT_EQ(window->proglist()->topLevelItem(198)->text(2), "00C6");
    EXPECT_EQ(window->datalist()->topLevelItem(0)->text(0), "2100");
    EXPECT_EQ(window->datalist()->topLevelItem(198)->text(0), "21C6");
    EXPECT_EQ(window->pages()->currentIndex(), 0);
    SaveScreen(dialog, "verification_results");
    window->proglist()->scrollToItem(window->proglist()->topLevelItem(199));
    SaveScreen(dialog, "verification_results_end");
    // The pages still answer.
    window->pages()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(window->fuselist()->topLevelItemCount(), 2);
    EXPECT_EQ(window->actualfuses()->toPlainText(), "3FF9 3FFF ");
    SaveScreen(dialog, "verification_fuses");
  });
  actions.push_back([](QDialog& dialog) {
    auto* advice = dynamic_cast<targetdiagqt::Tveriform*>(&dialog);
    ASSERT_NE(advice, nullptr);
    SaveScreen(dialog, "verification_advice");
    QTest::mouseClick(advice->diagButton(), Qt::LeftButton);
  });
  icd::ShowVerificationReport(report);
  EXPECT_EQ(titles, (std::vector<std::string>{"Verification Results", "Verification Errors", "VIX ICD Diagnostics"}));
}

}  // namespace
