// The main window's recent files (File pop-up and Reopen menu), the bold
// New and Open menus, the caps lock panel and the style colours, offscreen.
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "file_popup.h"
#include "memo_control.h"
#include "memo_widget.h"
#include "ribbon.h"
#include "tesk_appearance.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

std::vector<std::string> ShownLines(shell_qt::TFrmVIXPopUp& popup, bool projects) {
  std::vector<std::string> texts;
  const auto labels = popup.LineLabels();
  for (size_t i = projects ? 0 : 5; i < (projects ? 5 : labels.size()); ++i)
    if (!labels[i]->isHidden()) texts.push_back(labels[i]->toolTip().isEmpty() ? labels[i]->text().toStdString()
                                                                               : labels[i]->toolTip().toStdString());
  return texts;
}

}  // namespace

TEST_F(WindowTest, RecentFilesInThePopUpAndTheReopenMenu) {
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(Source("Unit" + std::to_string(i) + ".c"));
  Start();
  for (const std::string& f : files) window->OpenFileByType(f);
  shell_qt::TFrmVIXPopUp& popup = window->FilePopUp();
  EXPECT_EQ(ShownLines(popup, false).size(), 10u);
  EXPECT_EQ(ShownLines(popup, false).front(), files[9]);
  ASSERT_EQ(window->FileReopenMenu()->actions().size(), 10);
  EXPECT_EQ(window->FileReopenMenu()->actions()[0]->text().toStdString(), files[9]) << "the path keeps its case";

  // The File button opens the pop-up under it; a second click while it is
  // open does not open it again.
  window->FileMenuButtonClick();
  ASSERT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.pos(), window->RibbonBar().FileButton().mapToGlobal(
                             QPoint(0, window->RibbonBar().FileButton().height() - 5)));
  const QPixmap picture = popup.grab();
  EXPECT_TRUE(picture.save(SUITE_BUILD_DIR "/screens/tesk/file_popup.png"));
  popup.hide();
  window->FileMenuButtonClick();
  EXPECT_FALSE(popup.isVisible()) << "hidden a moment ago";

  // A line opens its file; a vanished file is reported and stays listed.
  window->Documents();
  std::filesystem::remove(files[3]);
  popup.ClickLine(false, 6);  // files[3]
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(), ": " + files[3] + " not found.");
  EXPECT_EQ(ShownLines(popup, false).size(), 10u);
  ASSERT_TRUE(Close());

  plat::IniFile settings(SettingsPath());
  EXPECT_EQ(settings.ReadInteger("reopen-mru", "ITEM-COUNT", -1), 9);
  EXPECT_EQ(settings.ReadString("reopen-mru", "ITEM-0"), files[9]);
  // The restart reads nine; reopening the session's files adds the one
  // that had dropped out.
  Start({});
  EXPECT_EQ(window->FileReopenMenu()->actions().size(), 10);
  EXPECT_EQ(ShownLines(window->FilePopUp(), false).size(), 10u);
}

TEST_F(WindowTest, NewAndOpenMenusAreBoldAndCapsLockShows) {
  Start();
  EXPECT_TRUE(window->NewMenu().font().bold());
  EXPECT_TRUE(window->OpenMenu().font().bold());
  EXPECT_GE(window->NewMenu().actions().size(), 5);

  window->OpenFileByType(Source("caps.c", "\n"));
  QWidget* editor = &window->Editor();
  QTest::keyClick(editor, 'A');  // a capital without Shift
  EXPECT_EQ(window->StatusPanel(3).text().toStdString(), "CAPS");
  QTest::keyClick(editor, 'a', Qt::ShiftModifier);
  EXPECT_EQ(window->StatusPanel(3).text().toStdString(), "CAPS") << "a small letter with Shift: still on";
  QTest::keyClick(editor, 'b');
  EXPECT_EQ(window->StatusPanel(3).text().toStdString(), "");
  QTest::keyClick(editor, Qt::Key_CapsLock);
  EXPECT_EQ(window->StatusPanel(3).text().toStdString(), "CAPS");
}

TEST_F(WindowTest, StyleColoursReachTheParts) {
  Start();
  window->ApplyAppearance(6, shell::MenuScheme::Ribbon);
  const shell::StyleColours six = shell::ColoursFor(6);
  EXPECT_EQ(window->Editor().Control().Gutter.GutterColor, shell::EditorColour(six.colourTo));
  EXPECT_NE(window->RibbonBar().styleSheet().indexOf(QColor(QRgb(six.colour)).name()), -1);
  window->OpenFileByType(Source("styled.c", "int styled;\n"));
  Screen("style_6");
  window->ApplyAppearance(0, shell::MenuScheme::Ribbon);
  EXPECT_EQ(window->Editor().Control().Gutter.GutterColor, shell::EditorColour(shell::ColoursFor(0).colourTo));
}
