/*
 * Tests a clipboard copy of selected table rows and the lookup of help pages below a temporary
 * directory tree. App() comes first in each test, since Qt widgets and the clipboard need a living
 * QApplication. The help test changes process-wide settings, so it resets the help backend and the
 * directories as its last steps.
 */
#include "qt_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>

#include "kx_dirs.h"
#include "teskhelp.h"
#include "temp_dir.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "common_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace

TEST(QtServices, CopiesSelectedRowsOfAListToTheClipboard) {
  App();
  QTableWidget table(3, 2);
  // The outer spaces test trimming: rows 0 and 2 become a, tab, b, CR LF, e, tab, f.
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
