// The setup window, the chip list and the About box driven offscreen the
// way a user drives them; each is saved as a picture in build/screens/Vixc.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kx_dirs.h"
#include "setup_tree.h"
#include "temp_dir.h"
#include "vixc_about_window.h"
#include "vixc_chips_window.h"
#include "vixc_setup_window.h"

namespace {

// SUITE_ROOT_DIR has to be a string literal, because it is joined to the text after it at compile
// time. The chip list tests expect a header path to be this device folder, a slash and the file
// name.
const std::string kWindowsDatabase = SUITE_ROOT_DIR "/devices4.dat";
const std::string kWindowsDevices = SUITE_ROOT_DIR "/Devices";

// Never destroyed: tearing it down among the other statics at exit crashes
// once windows have been shown.
QApplication& App() {
  // QApplication keeps references to argc and argv for as long as it lives, so all three are
  // static instead of locals that would be gone after the first call.
  static int argc = 1;
  static char name[] = "windows_test";
  static char* argv[] = {name, nullptr};
  // Created on the first call and shared afterwards. Qt allows one application object per process
  // and needs it before any widget exists, so each test calls App() before it builds a window.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Renders the widget itself, so nothing has to be on a real screen. mkpath also succeeds when the
// folder is already there, and a picture that cannot be written fails the test without stopping
// it.
void SaveScreen(QWidget& window, const char* name) {
  const QString folder = SUITE_BUILD_DIR "/screens/Vixc";
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/" + name + ".png"));
}

// Runs the event loop in slices of 10 ms for up to 20 seconds, so timers and process signals are
// still delivered while waiting. The condition is called many times and once more at the end, so
// it must have no side effects.
template <typename Condition>
bool WaitFor(Condition condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 20000) QTest::qWait(10);
  return condition();
}

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

TEST(SetupWindow, ShowsTheLogAndNextEndsIt) {
  App();
  setuptest::SetupTree tree;
  tree.WriteInRoot("tesk", "");
  setuptest::ScriptedAnswers answers({false});
  vixc::Tfvixcsetup window({"LUSK"}, &answers);
  EXPECT_EQ(window.windowTitle(), "VIX C Registry and INI file Installation");
  EXPECT_EQ(window.nextButton()->text(), "Next >");
  EXPECT_FALSE(window.nextButton()->isEnabled());
  window.show();
  // Fatal on failure, since the checks below read a finished log and first() and last() need a
  // list that is not empty.
  ASSERT_TRUE(WaitFor([&] { return window.nextButton()->isEnabled(); }));
  const QStringList items = Items(window.log());
  EXPECT_EQ(items.first(), QString::fromStdString("Install DIR: " + tree.root));
  EXPECT_TRUE(items.contains("File associations not changed"));
  EXPECT_EQ(items.last(), "Setup utility complete");
  // Only one answer is scripted, so the run must ask exactly one question.
  EXPECT_EQ(answers.asked.size(), 1u);
  SaveScreen(window, "setup");
  // The log was copied before this click, so the last check can tell whether closing the window
  // added or repeated any line.
  QTest::mouseClick(window.nextButton(), Qt::LeftButton);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Items(window.log()), items);  // the steps ran once
}

TEST(ChipsWindow, DoubleClickHandsTheHeaderToTheOpener) {
  App();
  std::vector<std::string> opened;
  // The third argument takes the place of the desktop's viewer: it records the path and reports
  // success, so no process is started.
  vixc::Tfvixcchips window(kWindowsDatabase, kWindowsDevices, [&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  });
  window.show();
  EXPECT_EQ(window.windowTitle(), "List of all chips");
  QTreeWidget* list = window.list();
  const auto found = list->findItems("PIC16F877A", Qt::MatchExactly, 0);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0]->text(1), "DURN");
  EXPECT_EQ(window.lastError(), "");
  // visualItemRect gives viewport coordinates, so the row must be scrolled into view first or the
  // click would land outside the widget.
  list->scrollToItem(found[0]);
  const QPoint centre = list->visualItemRect(found[0]).center();
  // An item view reports a double click only on the item that was pressed before it, hence the
  // single click first. The one recorded path also shows that a single click opens nothing.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(opened, std::vector<std::string>{kWindowsDevices + "/16F877A.h"});
  list->scrollToTop();
  SaveScreen(window, "chips");
}

// The states of this process's children ("Z" for one that ended and was
// not reaped); empty once every child has ended and been reaped.
std::string ChildStates() {
  std::string states;
  // Entries that are not processes have no readable stat file inside them and are skipped by the
  // getline test, as is a process that ends during the walk.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // The command name stands in parentheses and may contain spaces or parentheses itself, so the
    // last one is searched for. From "42 (sh) S 7" the text after it is "S 7", giving state S and
    // parent 7.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) states += state;
  }
  return states;
}

// The desktop's viewer as the chip list starts it: a viewer that ends is
// reaped, one that fails is reported. The stand-in's exit code follows its
// argument, so no run depends on when another one ends.
TEST(ChipsWindow, ViewersAreReapedAndAFailedOneIsReported) {
  App();
  testsupport::TempDir dir;
  // $0 is the script's own path, so its log lands beside it as xdg-open.log. A path ending in
  // 16F877A.h exits with 4 and any other with 0.
  const std::string viewer = dir.Write(
      "bin/xdg-open", "#!/bin/sh\necho \"$1\" >> \"$0.log\"\ncase \"$1\" in *16F877A.h) exit 4;; esac\n");
  ::chmod(viewer.c_str(), 0755);
  const std::string path = getenv("PATH");
  // The folder goes in front of the old PATH, so the script is found before an installed xdg-open
  // while sh and the other tools still resolve.
  setenv("PATH", (dir / "bin:" + path).c_str(), 1);
  vixc::Tfvixcchips window(kWindowsDatabase, kWindowsDevices);
  window.show();
  QTreeWidget* list = window.list();
  auto open = [&](const char* part) {
    const auto found = list->findItems(part, Qt::MatchExactly, 0);
    // A fatal assertion returns from the lambda only, which is why the lambda must return nothing.
    ASSERT_EQ(found.size(), 1);
    list->scrollToItem(found[0]);
    const QPoint centre = list->visualItemRect(found[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  };
  open("PIC16F54");
  EXPECT_TRUE(WaitFor([] { return ChildStates().empty(); })) << ChildStates();
  EXPECT_EQ(testsupport::ReadFile(viewer + ".log"), kWindowsDevices + "/16F54.h\n");
  EXPECT_EQ(window.lastError(), "");
  open("PIC16F877A");
  // The exit code is known only once the viewer has ended, so the error arrives through the event
  // loop and has to be waited for.
  EXPECT_TRUE(WaitFor([&] { return !window.lastError().empty(); }));
  EXPECT_EQ(window.lastError(),
            "The viewer for " + kWindowsDevices + "/16F877A.h could not be started (xdg-open ended with code 4).");
  EXPECT_TRUE(WaitFor([] { return ChildStates().empty(); })) << ChildStates();
  setenv("PATH", path.c_str(), 1);
}

TEST(ChipsWindow, MissingDatabaseGivesAnEmptyListAndItsName) {
  App();
  vixc::Tfvixcchips window("/nonexistent/devices4.dat", kWindowsDevices);
  EXPECT_EQ(window.list()->topLevelItemCount(), 0);
  EXPECT_EQ(window.lastError(), "The device database \"/nonexistent/devices4.dat\" was not found.");
}

TEST(AboutWindow, ListsTheInstalledCompilers) {
  App();
  kx::ResetDirs(SUITE_ROOT_DIR "/Vixc");
  const vixc::AboutContent content = vixc::AboutBoxContent(SUITE_ROOT_DIR "/Vixc", 2026);
  ASSERT_EQ(content.rows.size(), 2u);
  EXPECT_EQ(content.title, "VIX C Compiler");
  EXPECT_EQ(content.rows[0].first, "IDE");
  EXPECT_EQ(content.rows[1].first, "LUSK");
  // rfind with start position 0 can match only at the very beginning, so this tests for a prefix.
  EXPECT_EQ(content.rows[1].second.rfind("Version ", 0), 0u);
  EXPECT_NE(content.notices[0].find("2026"), std::string::npos);
  vixc::Tfteskabout window(content);
  window.show();
  SaveScreen(window, "about");
  const auto buttons = window.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  kx::ResetDirs();
}

}  // namespace
