// The about box of the small tools: its texts, the version of a program file
// with and without a version block, and OK closing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "about.h"
#include "tool_screens.h"
#include "utility.h"

using toolstest::App;
using toolstest::SaveScreen;

namespace {

TEST(AboutBox, ProgramWithoutVersionBlockShowsQuestionMarks) {
  // The test program itself carries no version block.
  EXPECT_EQ(kx::GetExeVersionText(), "???");
  EXPECT_EQ(tools::AboutVersionLine("/proc/self/exe"), "Version ???");
}

TEST(AboutBox, VersionedProgramShowsItsVersion) {
  EXPECT_EQ(tools::AboutVersionLine(FIXTURE_DIR "/fixture_versioned"), "Version 4.084");
}

TEST(AboutBox, LabelsAndOkButton) {
  App();
  tools::SetAboutTitle("Numeric Converter");
  tools::TFabout box;
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.objectName(), "fabout");
  EXPECT_EQ(box.Label2()->text(), "Numeric Converter");
  EXPECT_EQ(box.Label3()->text(), "");
  EXPECT_EQ(box.Label3r()->text(), "Version ???");
  EXPECT_EQ(box.BitBtn1()->text(), "OK");
  box.show();
  QTest::mouseClick(box.BitBtn1(), Qt::LeftButton);
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
}

TEST(AboutBox, ShowAboutRemembersTheTitleAndRunsModally) {
  App();
  QString seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = box->findChild<QLabel*>("Label2")->text();
    SaveScreen(*box, "about", "about");
    box->findChild<QPushButton*>("BitBtn1")->click();
  });
  tools::ShowAbout("Flow Chart Editor");
  EXPECT_EQ(seen, "Flow Chart Editor");
  EXPECT_EQ(tools::AboutTitle(), "Flow Chart Editor");
}

}  // namespace
