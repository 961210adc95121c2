// The main window's recent files (File pop-up and Reopen menu), the bold
// New and Open menus, the caps lock panel, the style colours and the
// floating editor windows, offscreen.
#include <QLabel>
#include <QMimeData>
#include <QDropEvent>
#include <QSplitter>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "ani_icon.h"
#include "file_popup.h"
#include "floating_window.h"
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
  shell_qt::TFrmVIXPopUp& popup = Recent().FilePopUp();
  EXPECT_EQ(ShownLines(popup, false).size(), 10u);
  EXPECT_EQ(ShownLines(popup, false).front(), files[9]);
  ASSERT_EQ(Recent().FileReopenMenu().actions().size(), 10);
  EXPECT_EQ(Recent().FileReopenMenu().actions()[0]->text().toStdString(), files[9]) << "the path keeps its case";

  // The File button opens the pop-up under it; a second click while it is
  // open does not open it again.
  Recent().FileMenuButtonClick();
  ASSERT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.pos(), window->RibbonBar().FileButton().mapToGlobal(
                             QPoint(0, window->RibbonBar().FileButton().height() - 5)));
  const QPixmap picture = popup.grab();
  EXPECT_TRUE(picture.save(SUITE_BUILD_DIR "/screens/tesk/file_popup.png"));
  popup.hide();
  Recent().FileMenuButtonClick();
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
  EXPECT_EQ(Recent().FileReopenMenu().actions().size(), 10);
  EXPECT_EQ(ShownLines(Recent().FilePopUp(), false).size(), 10u);
}

TEST_F(WindowTest, NewAndOpenMenusAreBoldAndCapsLockShows) {
  Start();
  EXPECT_TRUE(Recent().NewMenu().font().bold());
  EXPECT_TRUE(Recent().OpenMenu().font().bold());
  EXPECT_GE(Recent().NewMenu().actions().size(), 5);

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
  // "Overwrite", "CAPS" and "Modified" fit their panels whole.
  for (int i = 2; i <= 4; ++i) {
    const QLabel& panel = window->StatusPanel(i);
    EXPECT_GE(panel.contentsRect().width(), panel.fontMetrics().horizontalAdvance(shell::kStatusPanelLongestTexts[i]))
        << shell::kStatusPanelLongestTexts[i];
  }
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

TEST_F(WindowTest, FloatingEditorWindowsMoveDockAndComeBack) {
  Start();
  window->OpenFileByType(Source("a.c"));
  editor::TeditorfileBase* b = window->OpenFileByType(Source("b.c"));
  ASSERT_NE(b, nullptr);
  window->UpdateActions();
  ASSERT_TRUE(window->Action("OpenNewWindow")->isEnabled());
  window->Action("OpenNewWindow")->trigger();
  ASSERT_EQ(editor_qt::EditorWindowCount(), 1);
  editor_qt::EditorWindow* floating = editor_qt::GetEditorWindow(0);
  EXPECT_EQ(floating->TabBar().count(), 1);
  EXPECT_EQ(window->FileTabs().count(), 1);

  // A tab dropped on the file tabs comes back; the empty window goes.
  auto drop = [](QWidget* target, QPoint at, editor::TeditorfileBase& d) {
    std::unique_ptr<QMimeData> data(editor_qt::DocumentTabData(d));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);  // a drop goes to the widget that accepted the drag
    QDropEvent event(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
    QApplication::processEvents();
  };
  drop(&window->FileTabs(), QPoint(5, 5), *b);
  EXPECT_EQ(window->FileTabs().count(), 2);
  EXPECT_EQ(editor_qt::EditorWindowCount(), 0);

  // A floating window's tab dropped on the right part of the editor docks
  // the whole window beside the editor panel; on the left part nothing.
  window->Action("OpenNewWindow")->trigger();
  floating = editor_qt::GetEditorWindow(0);
  floating->resize(300, 200);
  QWidget* viewport = window->Editor().viewport();
  drop(viewport, QPoint(10, 10), *b);
  EXPECT_TRUE(floating->isWindow());
  drop(viewport, QPoint(viewport->width() - 5, 10), *b);
  ASSERT_FALSE(floating->isWindow());
  EXPECT_EQ(floating->parentWidget(), &window->EditorDockSite());
  EXPECT_GE(window->EditorDockSite().width(), window->EditorPanel().width() / 2);
  Screen("editor_window_docked");
  editor::CloseDocument(b, window->Documents());
  floating->TabDeleted();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_LE(window->EditorDockSite().width(), 1) << "the site shrinks when its last window leaves";

  // "Dock Editor Window" floats the editor panel and docks it back.
  QAction& dock = *window->Action("DockMainWindowAct");
  EXPECT_TRUE(dock.isChecked());
  dock.trigger();
  ASSERT_NE(window->FloatingEditorSite(), nullptr);
  EXPECT_EQ(window->FloatingEditorSite()->width(), qRound(window->width() * 0.95));
  EXPECT_EQ(window->FloatingEditorSite()->height(), qRound(window->height() * 0.8));
  EXPECT_FALSE(window->FloatingEditorSite()->close()) << "the frame refuses to close";
  window->UpdateActions();
  EXPECT_FALSE(dock.isChecked());
  dock.trigger();
  EXPECT_EQ(window->FloatingEditorSite(), nullptr);
  EXPECT_EQ(window->EditorPanel().window(), window.get());
  window->UpdateActions();
  EXPECT_TRUE(dock.isChecked());
}
