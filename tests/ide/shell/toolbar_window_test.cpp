// The toolbar form in the main window: the "Standard" toolbar, layouts per
// desktop, deleting a desktop's toolbar sections, the customizer's button
// count, the Keyboard page and the pictures of the form.
#include <QAction>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "ribbon.h"
#include "toolbar_setup.h"
#include "toolbar_setup_form.h"
#include "window_fixture.h"

namespace {

using shelltest::WindowTest;

// Gives the bar's items in order. Separators are marked with "|" and named by their action; other
// items take the name of their widget, where the button's name is kept, or of the action when
// there is no widget.
std::vector<std::string> Names(QToolBar& bar) {
  std::vector<std::string> names;
  for (QAction* a : bar.actions()) {
    QWidget* w = bar.widgetForAction(a);
    names.push_back(a->isSeparator() ? "|" + a->objectName().toStdString()
                                     : (w ? w->objectName() : a->objectName()).toStdString());
  }
  return names;
}

// Adds nothing to the fixture, only a suite name of its own. Each test gets a new temporary folder
// and has to call Start() before it uses the window.
class ToolbarWindow : public WindowTest {};

TEST_F(ToolbarWindow, StandardToolbarFromItsList) {
  shell_qt::Tfteskmain& w = Start();
  QToolBar& standard = w.StandardToolbar();
  const std::vector<std::string> names = Names(standard);
  // Stops the test here, since front() on an empty list is undefined.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "ActionFileOpen__TOOLBARBUTTON__Standard");
  EXPECT_TRUE(standard.isHidden());
  // The defaults layout is in desktops.ini; the context menu shows the
  // toolbars in reverse registration order.
  plat::IniFile desktops(DesktopsPath());
  EXPECT_EQ(desktops.ReadString("DEFAULT_TOOLBAR_SEC-Buttons", "Standard-BUTTON-0"), "ActionFileOpen");
  const QMenu* menu = w.findChild<QMenu*>("ToolbarOptionsMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions()[0]->text(), "User Toolbar");
  EXPECT_EQ(menu->actions()[1]->text(), "Standard");
}

TEST_F(ToolbarWindow, DesktopsKeepTheirToolbars) {
  shell_qt::Tfteskmain& w = Start();
  QToolBar& standard = w.StandardToolbar();
  shell_qt::TFrmToolBar& form = w.ToolbarForm();
  // The second ActionCompile is dropped, so three items remain, and the separator gets a name made
  // from the toolbar's. The last argument is the screen width, which limits the number of buttons.
  form.ApplyCustomizedItems(standard, {"ActionCompile", shell::kToolbarSeparator, "ActionFileSave", "ActionCompile"},
                            1280);
  // Visibility is saved with the desktop, so the bar has to be shown before SaveDesktop; the
  // second desktop is saved with it hidden.
  standard.show();
  w.SaveDesktop("Wide");
  form.ApplyCustomizedItems(standard, {"ActionFileNew"}, 1280);
  standard.hide();
  w.SaveDesktop("Narrow");
  // The bar holds the other desktop's single button at this point, so these items can only come
  // from the stored layout.
  w.LoadDesktop("Wide");
  EXPECT_EQ(Names(standard), (std::vector<std::string>{"ActionCompile__TOOLBARBUTTON__Standard", "|SEP_Standard1",
                                                       "ActionFileSave__TOOLBARBUTTON__Standard"}));
  EXPECT_FALSE(standard.isHidden());
  w.LoadDesktop("Narrow");
  EXPECT_EQ(Names(standard), (std::vector<std::string>{"ActionFileNew__TOOLBARBUTTON__Standard"}));
  EXPECT_TRUE(standard.isHidden());
  // Reset returns to the layout of the start.
  form.ResetToolbars();
  EXPECT_EQ(Names(standard).front(), "ActionFileOpen__TOOLBARBUTTON__Standard");
}

TEST_F(ToolbarWindow, DeletingADesktopErasesItsToolbarSections) {
  shell_qt::Tfteskmain& w = Start();
  // The answer is queued before the command runs, because the command asks for the desktop's name
  // while it executes.
  dialogs.Text("Gone");
  w.Actions().Execute(shell::FindAction("SaveDeskTopAction"));
  EXPECT_TRUE(plat::IniFile(DesktopsPath()).SectionExists("DESKTOP__NAME__Gone-Buttons"));
  dialogs.Text("Gone");
  w.Actions().Execute(shell::FindAction("DeleteDesktop"));
  // Opened after the deletion, so that it reads the file the command left behind.
  const plat::IniFile desktops(DesktopsPath());
  EXPECT_FALSE(desktops.SectionExists("DESKTOP__NAME__Gone-Buttons"));
  EXPECT_FALSE(desktops.SectionExists("DESKTOP__NAME__Gone-VISIBLE-TOOLBARS"));
  // Of the three sections checked, the two for toolbars go, while the desktop's DIM section stays
  // in the file.
  EXPECT_TRUE(desktops.SectionExists("DESKTOP__NAME__Gone-DIM"));
}

TEST_F(ToolbarWindow, CustomizingARibbonToolbarOnAWideScreenKeepsSixteen) {
  shell_qt::Tfteskmain& w = Start();
  std::vector<std::string> many;
  for (size_t i = 0; i < 30; ++i) many.push_back(shell::ActionCatalogue()[i].name);
  // The last ribbon page is itself a toolbar and can be customized like the Standard one.
  QToolBar& user = w.RibbonBar().Page(shell::kRibbonPageCount - 1);
  w.ToolbarForm().ApplyCustomizedItems(user, many, 1280);
  // The width of 1280 allows 1254 div 72 - 1 = 16 buttons, so the last 14 of the 30 names are left
  // out.
  EXPECT_EQ(Names(user).size(), 16u);
}

TEST_F(ToolbarWindow, KeyboardPageAssignsAndSaves) {
  shell_qt::Tfteskmain& w = Start();
  shell_qt::TFrmToolBar& form = w.ToolbarForm();
  form.show();
  form.Pages().setCurrentIndex(1);
  // Categories are listed in lower case without ampersands, hence "file" for "&File".
  const int category = form.CategoryBox().findText("file");
  ASSERT_GE(category, 0);
  // Choosing the category fills the command list, so it has to come before the search for "Close
  // All".
  form.CategoryBox().setCurrentIndex(category);
  const QList<QListWidgetItem*> rows = form.KeyCommandList().findItems("Close All", Qt::MatchExactly);
  ASSERT_FALSE(rows.isEmpty());
  form.KeyCommandList().setCurrentItem(rows.front());
  // The command must be selected first and the key set second; Assign is enabled only once there
  // is a key to give.
  form.HotKey().setKeySequence(QKeySequence("Ctrl+Shift+J"));
  ASSERT_TRUE(form.AssignButton().isEnabled());
  form.AssignButton().click();
  const int close = shell::FindAction("ActionFileCloseAll");
  const std::vector<std::string>& keys = w.Actions().Shortcuts(close);
  ASSERT_FALSE(keys.empty());
  // A new key goes to the end, behind any the command already has.
  EXPECT_EQ(keys.back(), "Ctrl+Shift+J");
  WindowTest::ScreenOf(form, "toolbar_setup_keyboard");
  form.Pages().setCurrentIndex(0);
  // Lets the page change take effect before the picture is taken.
  QApplication::processEvents();
  WindowTest::ScreenOf(form, "toolbar_setup_toolbars");
  // Accepting the form writes the shortcuts to desktops.ini, so the file is opened only
  // afterwards.
  form.accept();
  const plat::IniFile desktops(DesktopsPath());
  // Searches within the value, since it may hold the command's other keys as well.
  EXPECT_NE(desktops.ReadString("Shortcuts", "File Close All").find("Ctrl+Shift+J"), std::string::npos);
}

}  // namespace
