// The debug window base and the Configure window offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debug_configure_form.h"
#include "platform/ini_file.h"
#include "temp_dir.h"
#include "window_host.h"

namespace {

// Counts refreshes in place of drawing anything. The checkbox sits two widgets below the window,
// panel then inner, so a test can tell whether greying and restoring reach controls that are not
// direct children.
class CountingWindow : public dbgqt::TDebugDockForm {
 public:
  CountingWindow(const char* caption, dbgqt::IDebugWindowHost& host) : TDebugDockForm(caption, caption, host) {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    inner = new QWidget(panel);
    auto* innerLayout = new QVBoxLayout(inner);
    nested = new QCheckBox("nested", inner);
    innerLayout->addWidget(nested);
    layout->addWidget(inner);
    setWidget(panel);
  }
  void RefreshDebugView() override { ++refreshes; }
  int refreshes = 0;
  QWidget* inner = nullptr;
  QCheckBox* nested = nullptr;
};

// Two windows docked as pages, with a driver bound and both counters at zero. A test sets
// host.state, triggers something, and calls Settle before it looks at a counter.
class DebugWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    host.main.show();
    host.driverBound = true;
    first = new CountingWindow("First", host);
    second = new CountingWindow("Second", host);
    for (auto* w : {first, second}) {
      w->DockIntoPages();
      w->show();
    }
    // Docking and showing may post refreshes of their own. They are delivered here, before the
    // counters are zeroed, so each test counts only what it caused itself.
    QApplication::processEvents();
    first->refreshes = second->refreshes = 0;
  }
  // Delivers posted events. A counter read before this call misses a refresh that is still queued.
  void Settle() { QApplication::processEvents(); }

  dbgtest::WindowHost host;
  CountingWindow* first = nullptr;
  CountingWindow* second = nullptr;
};

// What matters is the state at delivery, not only at the request: the third request is posted
// while halted, but the state turns to running before Settle, so the count stays at 1.
TEST_F(DebugWindows, RefreshPostedWhileHaltedIsDroppedOnceRunning) {
  host.state = dbg::dsHalted;
  first->PostRefreshIfHalted();
  first->PostRefreshIfHalted();
  Settle();
  EXPECT_EQ(first->refreshes, 1) << "one refresh for requests not yet dispatched";
  first->PostRefreshIfHalted();
  host.state = dbg::dsRunning;
  Settle();
  EXPECT_EQ(first->refreshes, 1);
  // The state goes back to halted, so the missing driver is the one thing left that can hold the
  // refresh back.
  host.driverBound = false;
  host.state = dbg::dsHalted;
  first->PostRefreshIfHalted();
  Settle();
  EXPECT_EQ(first->refreshes, 1) << "no driver bound";
}

// Pages follow the docking order: index 0 is first, index 1 is second.
TEST_F(DebugWindows, TabSelectedWhileRunningWaitsForTheStop) {
  host.pages->setCurrentIndex(0);
  Settle();
  host.state = dbg::dsRunning;
  host.pages->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(second->refreshes, 0);
  host.state = dbg::dsHalted;
  // Page 1 is still current from the selection made while running, and QTabWidget signals only a
  // change of index. The test therefore leaves the page and comes back to it to get a new
  // selection.
  host.pages->setCurrentIndex(0);
  host.pages->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(second->refreshes, 1);
  EXPECT_EQ(first->refreshes, 1);
}

TEST_F(DebugWindows, DeactivateGreysNestedControlsAndActivateRestoresAll) {
  // Disabled by hand first, to show that ActivateSession enables every control and does not bring
  // back the state from before DeactivateSession.
  first->nested->setEnabled(false);
  first->DeactivateSession();
  // In Qt isEnabled() is also false for a widget below a disabled parent, so this check alone does
  // not show which widgets were disabled themselves. The check after ActivateSession needs the
  // flag of every level to be on.
  EXPECT_FALSE(first->nested->isEnabled() || first->inner->isEnabled() || first->isEnabled());
  first->ActivateSession();
  EXPECT_TRUE(first->nested->isEnabled() && first->inner->isEnabled() && first->isEnabled());
}

TEST_F(DebugWindows, SavedPagesPlaceKeepsTheSavedVisibility) {
  auto* hidden = new CountingWindow("Hidden", host);
  auto* shown = new CountingWindow("Shown", host);
  EXPECT_FALSE(hidden->RestoreCustomDock(true, 7)) << "another host is the docking code's";
  EXPECT_FALSE(hidden->IsInPages());
  // The result tells whether the saved place was taken over here, not whether the window is
  // visible: a window saved as hidden still gets its page and returns true, only with the tab
  // hidden.
  EXPECT_TRUE(hidden->RestoreCustomDock(false, dbgqt::kDebugPagesTag));
  EXPECT_TRUE(shown->RestoreCustomDock(true, dbgqt::kDebugPagesTag));
  EXPECT_TRUE(hidden->IsInPages() && shown->IsInPages());
  EXPECT_FALSE(hidden->DockSite());
  // The tab widget holds a page that wraps the window, so the index is looked up through the
  // parent widget and not the window itself.
  const int hiddenPage = host.pages->indexOf(hidden->parentWidget());
  const int shownPage = host.pages->indexOf(shown->parentWidget());
  EXPECT_FALSE(host.pages->isTabVisible(hiddenPage));
  EXPECT_TRUE(host.pages->isTabVisible(shownPage));
  EXPECT_FALSE(hidden->IsWindowShowing());
  EXPECT_TRUE(shown->IsWindowShowing()) << "a page counts while the Debug window shows, selected or not";

  // Activating a hidden page does two things, checked below: it makes the tab visible again and
  // selects it.
  EXPECT_TRUE(hidden->ActivateDockPage());
  EXPECT_EQ(host.pages->currentWidget(), hidden->parentWidget());
  EXPECT_TRUE(host.pages->isTabVisible(host.pages->indexOf(hidden->parentWidget())));
  host.debugForm->hide();
  EXPECT_FALSE(shown->IsWindowShowing());

  shown->UndockFromPages(&host.main);
  EXPECT_FALSE(shown->IsInPages());
  EXPECT_TRUE(shown->DockSite());
  // Once undocked there is no page left to bring forward, so the call reports false.
  EXPECT_FALSE(shown->ActivateDockPage());
}

class ConfigureWindow : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    // The library is copied before ListDriverLibraries runs below, so that there is a driver to
    // list.
    CopyLibrary("vixmirelo.so");
    host.main.show();
    form = new dbgqt::TDebugFormConfigure(host);
    form->DockIntoPages();
    form->show();
    form->Model().ListDriverLibraries();
    form->Model().LoadOptions();
    QApplication::processEvents();
  }
  // Column 0 holds the caption and column 1 the value. Gives the first exact match, or nullptr
  // when no row has the caption.
  QTreeWidgetItem* Row(const char* caption) {
    const auto found = form->cfparams().findItems(caption, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }

  dbgtest::WindowHost host;
  dbgqt::TDebugFormConfigure* form = nullptr;
};

TEST_F(ConfigureWindow, GridEditsReachTheSettingsOnApply) {
  EXPECT_EQ(form->cfdebugger().currentText(), "VOZ-UZA");
  EXPECT_EQ(form->cfparams().topLevelItemCount(), 9);
  EXPECT_FALSE(form->cfapply().isEnabled());
  QTreeWidgetItem* radix = Row("Mouse over radix");
  ASSERT_TRUE(radix);
  // Making the value cell current opens its editor as a child of the grid's viewport, which is
  // where the combo box is looked up below.
  form->cfparams().setCurrentItem(radix, 1);
  QApplication::processEvents();
  EXPECT_EQ(form->cfhint().toPlainText(), "Set the radix used for mouse over evaluation");
  auto* editor = form->cfparams().viewport()->findChild<QComboBox*>();
  ASSERT_TRUE(editor);
  editor->setCurrentText("Hexadecimal");
  // Return commits the choice to the grid only. The settings file gets it when Apply is clicked,
  // which is why Apply and Abort become enabled in between.
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(radix->text(1), "Hexadecimal");
  EXPECT_TRUE(form->cfapply().isEnabled() && form->cfabort().isEnabled());
  host.debugForm->grab().save(dbgtest::ScreenPath("debug_configure.png"));
  QTest::mouseClick(&form->cfapply(), Qt::LeftButton);
  // Reads the file afresh through its own IniFile, so the value must have been written out. The
  // section is the name of the selected debugger.
  EXPECT_EQ(plat::IniFile(Settings()).ReadString("VOZ-UZA", "MOUSE_OVER_RADIX", ""), "Hexadecimal");
  EXPECT_FALSE(form->cfapply().isEnabled());
  EXPECT_FALSE(Row("Multiple Breakpoints Enabled")->flags() & Qt::ItemIsEditable);
}

TEST_F(ConfigureWindow, GreyWhileTheTargetRuns) {
  // A row is selected first, so that the cleared selection and the empty hint below are a real
  // change.
  form->cfparams().setCurrentItem(Row("Compile Reload"), 0);
  form->Model().UpdateForState(dbg::dsRunning);
  QApplication::processEvents();
  EXPECT_FALSE(form->cfparams().isEnabled());
  EXPECT_EQ(form->cfparams().currentItem(), nullptr);
  EXPECT_EQ(form->cfhint().toPlainText(), "");
  host.debugForm->grab().save(dbgtest::ScreenPath("debug_configure_running.png"));
  form->Model().UpdateForState(dbg::dsHalted);
  EXPECT_TRUE(form->cfparams().isEnabled());
}

// Unlike the plain debug window above, this one stays enabled when the session ends, so a debugger
// can still be chosen. ActivateSession in turn leaves Apply and Abort grey, as nothing has been
// edited.
TEST_F(ConfigureWindow, SessionEndKeepsTheSelectionUsable) {
  form->DeactivateSession();
  EXPECT_TRUE(form->cfdebugger().isEnabled() && form->cfparams().isEnabled() && form->isEnabled());
  form->ActivateSession();
  EXPECT_TRUE(form->reloadbut().isEnabled());
  EXPECT_FALSE(form->cfapply().isEnabled() || form->cfabort().isEnabled());
}

}  // namespace
