// The project navigator offscreen: the unit pop-up of the Compile button,
// documentation entries added through the "Documentation Description"
// dialog and kept across adds, their information balloons with sizes in K,
// the pop-up's rules on the files toolbar, and Compile unit from the
// pop-up running the build road with the suite's compiler library.
#include <sys/stat.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "doc_description.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "ribbon.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

class NavigatorWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
  }
  shell_qt::Tftesknavigate& OpenWithNavigator(const std::string& pjt) {
    Start();
    EXPECT_GE(window->OpenProject(pjt), 0);
    window->UpdateActions();
    window->Action("projecttree")->trigger();
    QApplication::processEvents();
    return *shell_qt::NavigatorOf(*window);
  }
  QTreeWidgetItem* Folder(int index) {
    return shell_qt::NavigatorOf(*window)->FilesTree().topLevelItem(0)->child(index);
  }
  // Fills the next "Documentation Description" dialog and presses OK.
  void AnswerDocDialog(const std::string& title, int openWith, const std::string& program, bool screen = false) {
    // Polls until the dialog is up (the pop-up menu runs first).
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, [=] {
      auto* dialog = dynamic_cast<shell_qt::Tfteskgetdocdesc*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll->deleteLater();
      poll->stop();
      EXPECT_EQ(dialog->OpenWith().checkedId(), 0) << "IDE (TESK file) preset";
      EXPECT_FALSE(dialog->Program().isVisible()) << "the program shows for Specify Program only";
      dialog->Title().setText(QString::fromStdString(title));
      dialog->OpenWith().button(openWith)->click();
      EXPECT_EQ(dialog->Program().isVisible(), openWith == 2);
      dialog->Program().setText(QString::fromStdString(program));
      if (screen) ScreenOf(*dialog, "doc_description");
      dialog->accept();
    });
    poll->start(5);
  }
  // Runs an item of the files tree's pop-up menu on an item.
  void RunPopupItem(QTreeWidgetItem* item, const char* caption) {
    QTreeWidget& tree = shell_qt::NavigatorOf(*window)->FilesTree();
    tree.setCurrentItem(item);
    bool found = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (a->text() == caption && a->isVisible()) {
          found = true;
          menu->close();
          a->trigger();
          return;
        }
      menu->close();
    });
    emit tree.customContextMenuRequested(tree.visualItemRect(item).center());
    QApplication::processEvents();
    EXPECT_TRUE(found) << caption;
  }
};

}  // namespace

TEST_F(NavigatorWindowTest, UnitPopUpOfTheCompileButton) {
  Source("prog.c", "void main() {}\n");
  Source("util.c", "int8 u;\n");
  const std::string pjt = dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Target Data]\nFileList=prog.c\n"
                                                     "[Units]\nCount=2\n1=prog.c\n2=util.c\nLink=1\n");
  shell_qt::Tftesknavigate& nav = OpenWithNavigator(pjt);
  QMenu& units = nav.UnitMenu();
  ASSERT_EQ(units.actions().size(), 2);
  EXPECT_EQ(units.actions()[0]->text(), "prog");
  EXPECT_TRUE(units.actions()[0]->isChecked());
  EXPECT_FALSE(units.actions()[1]->isChecked());
  window->UpdateActions();
  auto* compile = qobject_cast<QToolButton*>(
      window->RibbonBar().Page(shell::kCompilePage).widgetForAction(window->Action("ActionCompile")));
  ASSERT_NE(compile, nullptr);
  EXPECT_EQ(compile->menu(), &units) << "two units: the button drops the units down";

  units.actions()[1]->trigger();
  EXPECT_EQ(window->Project().MainFileName, "util");
  EXPECT_TRUE(units.actions()[1]->isChecked());
  EXPECT_FALSE(units.actions()[0]->isChecked());
  EXPECT_TRUE(Folder(0)->child(1)->font(0).bold());
  EXPECT_FALSE(Folder(0)->child(0)->font(0).bold());
}

TEST_F(NavigatorWindowTest, DocumentationEntriesAndTheirInformation) {
  Source("prog.c", "void main() {}\n");
  const std::string pjt = dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Units]\nCount=1\n1=prog.c\n");
  const std::string small = dir.Write("work/small.txt", std::string(100, 's'));
  const std::string middle = dir.Write("work/docs/middle.txt", std::string(1000, 'm'));
  const std::string large = dir.Write("work/large.pdf", std::string(5000, 'l'));
  shell_qt::Tftesknavigate& nav = OpenWithNavigator(pjt);
  QTreeWidget& tree = nav.FilesTree();

  const std::pair<std::string, int> added[] = {{small, 0}, {middle, 1}, {large, 2}};
  for (size_t i = 0; i < std::size(added); ++i) {
    tree.setCurrentItem(Folder(2));
    dialogs.Text(added[i].first);
    AnswerDocDialog("Doc " + std::to_string(i + 1), added[i].second, added[i].second == 2 ? "/usr/bin/viewer" : "",
                    i == 2);
    RunPopupItem(Folder(2), "Add document");
  }
  const plat::IniFile ini(pjt);
  EXPECT_EQ(ini.ReadInteger("Documentation", "Count", 0), 3);
  EXPECT_EQ(ini.ReadString("Documentation", "1T"), "Doc 1") << "the first entry survives later adds";
  EXPECT_EQ(ini.ReadString("Documentation", "2"), "docs/middle.txt");
  EXPECT_EQ(ini.ReadString("Documentation", "2W"), "1");
  EXPECT_EQ(ini.ReadString("Documentation", "3E"), "/usr/bin/viewer");
  EXPECT_EQ(ini.ReadString("Documentation", "3W"), "2");
  ASSERT_EQ(Folder(2)->childCount(), 3);

  // Sizes in K: 100 bytes 0K, 1000 bytes 1K, 5000 bytes 4K; the balloon by the right click.
  const char* sizes[] = {"Size: 0K", "Size: 1K", "Size: 4K"};
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* doc = Folder(2)->child(i);
    QTest::mousePress(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(doc).center());
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(doc).center());
    tree.setCurrentItem(doc);
    nav.NavigatorCommand(14, shell_qt::Tftesknavigate::kFilesPage);
    EXPECT_NE(nav.LastInformation().find(sizes[i]), std::string::npos) << nav.LastInformation();
    EXPECT_NE(nav.LastInformation().find("Last Changed: "), std::string::npos);
  }
  const QPoint press = tree.viewport()->mapToGlobal(tree.visualItemRect(Folder(2)->child(2)).center());
  EXPECT_EQ(nav.BalloonPoint().x(), press.x());
  EXPECT_LT(nav.BalloonPoint().y(), press.y()) << "above the pressed item";

  // The pop-up's rules enable the files toolbar's Open, Add Unit and Remove.
  RunPopupItem(Folder(2), "Add document");  // cancelled at the file dialog
  EXPECT_FALSE(nav.FilesToolbarAction(0)->isEnabled()) << "no Open on the Documentation folder";
  EXPECT_FALSE(nav.FilesToolbarAction(1)->isEnabled());
  EXPECT_FALSE(nav.FilesToolbarAction(2)->isEnabled());
  RunPopupItem(Folder(0)->child(0), "Make current unit");
  EXPECT_TRUE(nav.FilesToolbarAction(0)->isEnabled());
  EXPECT_TRUE(nav.FilesToolbarAction(2)->isEnabled());
  nav.NoteRecentProject(dir / "other/older.pjt");
  nav.NoteRecentProject(pjt);
  nav.ShowPage(shell_qt::Tftesknavigate::kProjectsPage);
  Screen("navigator_projects");
}

TEST_F(NavigatorWindowTest, CompileUnitRunsTheBuildRoad) {
  Source("prog.c", "#device PIC16C54\nint8 counter;\nvoid main() {\n  counter = 3;\n}\n");
  const std::string pjt = dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Target Data]\nFileList=prog.c\n"
                                                     "[Units]\nCount=1\n1=prog.c\n");
  shell_qt::Tftesknavigate& nav = OpenWithNavigator(pjt);
  ASSERT_FALSE(plat::FileExists(dir / "work/prog.hex"));
  RunPopupItem(Folder(0)->child(0), "Compile unit");
  EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_TRUE(plat::FileExists(dir / "work/prog.hex"));
  // The rebuilt tree lists the outputs, and the identifiers of the compile.
  std::vector<std::string> outputs;
  for (int i = 0; i < Folder(1)->childCount(); ++i) outputs.push_back(Folder(1)->child(i)->text(0).toStdString());
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), "prog.hex"), outputs.end());
  ASSERT_GE(nav.Identifiers().topLevelItem(1)->childCount(), 1);
  EXPECT_EQ(nav.Identifiers().topLevelItem(1)->child(0)->text(0).toStdString(), "counter");
}

// A project file that names the program opening one of its documents: the
// tree shows the program, and a double click runs it only after the user
// has seen its path and said yes, which the user's settings keep for that
// project; the project file stays as it was.
TEST_F(NavigatorWindowTest, AProgramNamedByTheProjectRunsOnlyAfterYes) {
  Source("prog.c", "void main() {}\n");
  const std::string ran = dir / "work/ran";
  const std::string program = dir.Write("work/tools/show", "#!/bin/sh\necho \"$1\" >> '" + ran + "'\n");
  ::chmod(program.c_str(), 0755);
  dir.Write("work/readme.txt", "read me\n");
  const std::string pjt = dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Units]\nCount=1\n1=prog.c\n"
                                                     "[Documentation]\nCount=1\n1=readme.txt\n1T=Read me first\n"
                                                     "1E=tools/show\n1W=2\n");
  const std::string before = testsupport::ReadFile(pjt);
  shell_qt::Tftesknavigate& nav = OpenWithNavigator(pjt);
  QTreeWidget& tree = nav.FilesTree();
  ASSERT_EQ(Folder(2)->childCount(), 1);
  EXPECT_EQ(Folder(2)->child(0)->text(0).toStdString(), "Read me first  (opened by tools/show)");
  auto Open = [&] {
    tree.setCurrentItem(Folder(2)->child(0));
    nav.NavigatorCommand(0, shell_qt::Tftesknavigate::kFilesPage);
  };
  // The program's shell makes the file before it writes the line: wait
  // for the whole line.
  auto Ran = [&] {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      text = plat::FileExists(ran) ? testsupport::ReadFile(ran) : "";
      if (!text.empty() && text.back() == '\n') break;
      QTest::qWait(10);
    }
    return text;
  };
  dialogs.Button(2);  // No
  Open();
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("Confirm: The project " + pjt, 0), 0u) << dialogs.log[0];
  EXPECT_NE(dialogs.log[0].find("\n" + program + "\n"), std::string::npos) << "the path that will run";
  QTest::qWait(100);
  EXPECT_FALSE(plat::FileExists(ran));
  dialogs.Button(3);  // Yes
  Open();
  EXPECT_EQ(Ran(), "readme.txt\n");
  std::filesystem::remove(ran);
  Open();  // agreed for this project: no question
  EXPECT_EQ(Ran(), "readme.txt\n");
  EXPECT_EQ(dialogs.log.size(), 2u);
  EXPECT_EQ(testsupport::ReadFile(pjt), before) << "the agreement is not in the project";
  const plat::IniFile settings(kx::GetSettingsFileName());
  EXPECT_EQ(settings.ReadString("Documentation Programs", "1"), pjt);
  EXPECT_EQ(settings.ReadString("Documentation Programs", "1E"), program);
}
