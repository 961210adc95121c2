#include "qt_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTreeView>
#include <QThread>
#include <QDir>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "temp_dir.h"
#include "teskhelp.h"
#include "utility.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "common_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing it down among the other statics at exit
  // crashes once a file dialog has been shown.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The detail view of the file dialog shows its columns' whole texts.
TEST(QtServices, FileDialogColumnsShowTheirWholeTexts) {
  App();
  kxui::InstallQtServices();
  testsupport::TempDir dir;
  dir.Write("a_rather_long_file_name_of_a_project_source.c", "x");
  dir.Write("main.c", "x");
  bool looked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    // The folder loads on a thread of its own: its rows, then its end.
    for (int i = 0; i < 400 && (view->model()->rowCount(view->rootIndex()) < 2 || i < 20); ++i) {
      QApplication::processEvents();
      QThread::msleep(5);
    }
    looked = true;
    const QAbstractItemModel& m = *view->model();
    EXPECT_EQ(m.rowCount(view->rootIndex()), 2);
    for (int row = 0; row < m.rowCount(view->rootIndex()); ++row)
      for (int column = 0; column < m.columnCount(view->rootIndex()); ++column) {
        const QString text = m.index(row, column, view->rootIndex()).data().toString();
        const int room = view->columnWidth(column) - (column == 0 ? view->iconSize().width() + 8 : 4);
        EXPECT_GE(room, view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
      }
    const QString folder = SUITE_BUILD_DIR "/screens/tesk";
    QDir().mkpath(folder);
    dialog->grab().save(folder + "/file_dialog.png");
    dialog->reject();
  });
  std::string path;
  kx::AskFileName({false, "Open", "C files|*.c", dir / "main.c"}, path);
  EXPECT_TRUE(looked);
}

}  // namespace

// A message box with a short text is as wide as its title with the
// program's name, which a window manager shows in its title bar.
TEST(QtServices, AMessageBoxIsAsWideAsItsTitle) {
  App();
  kxui::InstallQtServices();
  QApplication::setApplicationDisplayName("ICD Interface Program");
  int width = 0, needed = 0;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    width = box->width();
    needed = box->fontMetrics().horizontalAdvance(QString::fromUtf8("ICD \u2014 ICD Interface Program"));
    box->close();
  });
  kx::ShowXMessageBox("Checksum = 1A2B", "ICD", 1);
  QApplication::setApplicationDisplayName(QString());
  EXPECT_GT(width, needed);
}

TEST(QtServices, CopiesSelectedRowsOfAListToTheClipboard) {
  App();
  QTableWidget table(3, 2);
  const char* cells[3][2] = {{" a ", "b"}, {"c", "d"}, {"e", " f"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) table.setItem(r, c, new QTableWidgetItem(cells[r][c]));
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.setSelectionMode(QAbstractItemView::MultiSelection);
  QApplication::clipboard()->setText("before");
  kxui::CopySelectedRowsToClipboard(&table);
  EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected: clipboard untouched";
  table.selectRow(0);
  table.selectRow(2);
  kxui::CopySelectedRowsToClipboard(&table);
  EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\r\ne\tf");
}

TEST(QtServices, HelpWindowOpensOnlyExistingPages) {
  App();
  testsupport::TempDir dir;
  dir.MakeDir("Suite/dll");
  dir.Write("Suite/help/tesk/index.htm", "<html><body>Index</body></html>");
  kx::ResetDirs(dir / "Suite/tesk");
  kxui::InstallQtServices();
  kx::SetHelpFile("tesk");
  EXPECT_TRUE(kx::ShowHelpIndex());
  EXPECT_FALSE(kx::ShowHelpTopic("missing", false));
  kx::SetHelpBackend(nullptr);
  kx::ResetDirs();
}

// The suite's places written to GTK's bookmarks file show in the sidebar of
// the suite's file dialogs, after the user's own; the user's lines, also
// broken ones, stay as they were.
TEST(QtServices, FileDialogsShowThePlacesOfTheBookmarksFile) {
  App();
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const std::string projects = dir.MakeDir("My Projects"), examples = dir.MakeDir("examples");
  const std::string own = dir.MakeDir("own");
  dir.Write("config/gtk-3.0/bookmarks", "file://" + own + " Mine\nnot a place at all\n");
  std::string error;
  ASSERT_TRUE(plat::WriteSuitePlaces(plat::PlacesFile(), {projects, examples}, error)) << error;
  EXPECT_EQ(testsupport::ReadFile(plat::PlacesFile()), "file://" + own + " Mine\nnot a place at all\n" +
                                                           plat::FileUrl(projects) + " VIX My Projects\n" +
                                                           plat::FileUrl(examples) + " VIX examples\n");
  kxui::InstallQtServices();
  QList<QUrl> sidebar;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      sidebar = dialog->sidebarUrls();
      dialog->reject();
    }
  });
  std::string path;
  EXPECT_FALSE(kx::AskFileName({false, "Open", "C files|*.c", ""}, path));
  for (const std::string& folder : {own, projects, examples})
    EXPECT_TRUE(sidebar.contains(QUrl::fromLocalFile(QString::fromStdString(folder)))) << folder;
  unsetenv("XDG_CONFIG_HOME");
}

// A name with letters outside ASCII chosen in the suite's file dialog comes
// back as the file system's bytes, so the file opens.
TEST(QtServices, FileDialogReturnsNamesOutsideAsciiAsTheirBytes) {
  App();
  kxui::InstallQtServices();
  testsupport::TempDir dir;
  const std::string file = dir.Write("Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4.dgr", "x");
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      dialog->selectFile(QString::fromUtf8(file.c_str()));
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
  std::string path;
  ASSERT_TRUE(kx::AskFileName({false, "Open", "Diagrams|*.dgr", ""}, path));
  EXPECT_EQ(path, file);
  EXPECT_TRUE(plat::FileExists(path));
}
