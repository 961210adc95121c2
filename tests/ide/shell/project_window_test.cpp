// Projects and the build road in the main window offscreen: a project
// opened from its file, compiled with the suite's own compiler library, the
// error list and the jump to the first error.
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QProgressBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "memo_widget.h"
#include "output_form.h"
#include "teskcomp.h"
#include "platform/paths.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

// Gives the tests their common steps: a project file written in the temporary folder, and actions
// looked up and run by name. The tests write their sources and project first and then call
// Start(), which SetUp leaves to them because some need to change files before the window exists.
class ProjectWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // This overload throws when the link cannot be made, for instance because the name is taken,
    // and the test body then does not run.
    std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
  }
  // The lookup result is dereferenced at once, so the name must be one the window has an action
  // for.
  QAction& Act(const char* name) { return *window->Action(name); }
  // The enabled state is refreshed first, because trigger() on a disabled QAction does nothing and
  // the test would fail later for an unclear reason. The ASSERT leaves only this helper, so the
  // calling test still runs on after a failure here.
  void Trigger(const char* name) {
    window->UpdateActions();
    ASSERT_TRUE(Act(name).isEnabled()) << name;
    Act(name).trigger();
    QApplication::processEvents();
  }
  // Names the main file twice, in FileList and as unit 1, and returns the path to hand to
  // OpenProject. The target stays prog.hex whatever main is.
  std::string Project(const std::string& main) {
    return dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Target Data]\nFileList=" + main +
                                          "\nOptionString=+FB\n[Units]\nCount=1\n1=" + main + "\n");
  }
};

}  // namespace

// Leaves other.c as the active tab before compiling, so the jump to the error has to change the
// file as well as the line.
TEST_F(ProjectWindowTest, CompileErrorFillsTheListAndJumpsToItsLine) {
  Source("prog.c", "#device PIC16C54\n\nvoid main() {\n  int ;\n}\n");
  Source("other.c", "int y;\n");
  const std::string pjt = Project("prog.c");
  Start();
  EXPECT_FALSE(Act("ActionProjectClose").isEnabled());
  // 0 means a project with a main file was opened; a project without one gives -1.
  ASSERT_EQ(window->OpenProject(pjt), 0);
  EXPECT_EQ(window->Project().ProjectName, "prog");
  window->UpdateActions();
  EXPECT_EQ(window->StatusPanel(5).text().toStdString(), "Pjt: prog");
  EXPECT_TRUE(Act("ActionProjectClose").isEnabled());
  window->OpenFileByType(dir / "work/other.c");  // the active tab when the compile starts

  Trigger("ActionCompile");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_TRUE(window->OutputForm().isVisible());
  QListWidget& errors = window->OutputForm().ErrorList();
  ASSERT_GT(errors.count(), 0);
  EXPECT_EQ(errors.currentRow(), 0);
  EXPECT_NE(errors.item(0)->text().indexOf("\"prog.c\" Line 5(1,2): Expecting an identifier"), -1)
      << errors.item(0)->text().toStdString();
  // The first error's file is active, the cursor on its line.
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/prog.c");
  EXPECT_EQ(window->Editor().Control().CurY(), 4);
  Screen("compile_error");

  // A double click on the line jumps again after the cursor moved.
  window->Editor().Control().SetCursorLine(0);
  QApplication::processEvents();
  // visualItemRect gives viewport coordinates, which is why the clicks below go to the viewport
  // and not to the list itself.
  const QPoint row = errors.visualItemRect(errors.item(0)).center();
  QTest::mouseClick(errors.viewport(), Qt::LeftButton, {}, row);  // a double click starts with a press
  QTest::mouseDClick(errors.viewport(), Qt::LeftButton, {}, row);
  EXPECT_EQ(window->Editor().Control().CurY(), 4);
  EXPECT_TRUE(Act("ActionCompile").isEnabled());
}

// Follows one project through a compile, a restart and Close Project. The order matters: the
// second window can only know what the first one saved when it closed, and Close Project needs the
// symbol file left by the compile.
TEST_F(ProjectWindowTest, CleanCompileRemembersTheProjectAndItsFiles) {
  Source("prog.c", "#device PIC16C54\nvoid main() {\n}\n");
  const std::string notes = Source("notes.txt", "notes\n");
  const std::string pjt = Project("prog.c");
  Start();
  ASSERT_EQ(window->OpenProject(pjt), 0);
  window->OpenFileByType(notes);
  Trigger("ActionCompile");
  // The streamed text is built only when the check fails, so item(0) is not read after a compile
  // without errors.
  EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed()) << window->OutputForm().ErrorList().item(0)->text().toStdString();
  EXPECT_TRUE(plat::FileExists(dir / "work/prog.hex"));
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, notes);  // the tab active at the start
  ASSERT_FALSE(Recent().ReopenMenu().actions().isEmpty());
  EXPECT_EQ(Recent().ReopenMenu().actions()[0]->text().toStdString(), pjt);
  window->UpdateActions();
  EXPECT_TRUE(Act("ActionViewMap").isEnabled());
  EXPECT_TRUE(Act("ActionProjectOpenAll").isEnabled());
  ASSERT_TRUE(Close());

  // The restart sets the project again; reopening it brings its documents back.
  Start();
  EXPECT_EQ(window->Project().ProjectName, "prog");
  window->Documents();
  ASSERT_EQ(window->OpenProject(pjt), 0);
  EXPECT_EQ(window->Documents().Count(), 2);
  // notes.txt is not named in the project file, so its return shows that the documents open at the
  // last close were remembered.
  EXPECT_NE(window->Documents().IndexOfFile(notes), -1);

  // Close Project closes the files the symbol file lists.
  std::ofstream(dir / "work/prog.sym", std::ios::app) << "\nProject Files:\n    prog.c\n\n";
  // The temporary stream above is closed at the end of its statement, so the added section is on
  // disk before the action runs. It lists only prog.c.
  Trigger("ActionProjectClose");
  EXPECT_FALSE(window->Project().IsOpen());
  EXPECT_EQ(window->Documents().IndexOfFile(dir / "work/prog.c"), -1);
}

// The action is enabled although nothing was compiled; the refusal comes as an error message once
// it is triggered, and the project stays open.
TEST_F(ProjectWindowTest, CloseProjectNeedsACompile) {
  Source("prog.c", "#device PIC16C54\n");
  Start();
  ASSERT_EQ(window->OpenProject(Project("prog.c")), 0);
  Trigger("ActionProjectClose");
  // Guards the next line, since back() on an empty log is undefined.
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(), "error: Project must be compiled first.");
  EXPECT_TRUE(window->Project().IsOpen());
}

TEST_F(ProjectWindowTest, ProjectWithoutMainFileStaysCurrent) {
  const std::string pjt = dir.Write("work/empty.pjt", "[PROJECT]\nTarget=x\n");
  Start();
  EXPECT_EQ(window->OpenProject(pjt), -1);
  // The name comes from the file, empty.pjt, and not from Target=x.
  EXPECT_EQ(window->Project().ProjectName, "empty");
}

// Uses file times to tell whether a build compiled anything. The hex file gets an artificially old
// time, so an unchanged time means it was left alone and a later one means it was written again.
TEST_F(ProjectWindowTest, BuildAllCompilesBuildOnlyWhatIsOutOfDateCleanDeletesOutputs) {
  Source("prog.c", "#device PIC16C54\nvoid main() {\n}\n");
  Start();
  ASSERT_EQ(window->OpenProject(Project("prog.c")), 0);
  Trigger("BuildAllAct");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  const std::string hex = dir / "work/prog.hex";
  ASSERT_TRUE(plat::FileExists(hex));
  // The compiler rewrites the project file; a unit list makes the
  // up-to-date rule look at the symbol file's sources.
  plat::IniFile(dir / "work/prog.pjt").WriteString("Units", "Count", "1");
  plat::IniFile(dir / "work/prog.pjt").WriteString("Units", "1", "prog.c");
  // 1000 seconds after the epoch is a marker that no real write can produce, as a new file gets
  // the current time.
  testsupport::SetFileTime(hex, 1000);
  testsupport::SetFileTime(dir / "work/prog.sym", 4e9);  // newer than every source
  Trigger("buildall");
  // A missing file reads as 0, so a deleted hex file fails this check too.
  EXPECT_EQ(plat::FileModificationTime(hex).value_or(0), 1000);  // up to date: nothing compiled
  Trigger("BuildAllAct");
  EXPECT_GT(plat::FileModificationTime(hex).value_or(0), 1000);

  // The answer must be set before the trigger, because the question is asked while the action
  // runs.
  dialogs.Button(3);  // Yes
  Trigger("CleanAct");
  EXPECT_FALSE(plat::FileExists(hex));
  EXPECT_FALSE(plat::FileExists(dir / "work/prog.err"));
  EXPECT_TRUE(plat::FileExists(dir / "work/prog.c"));
  EXPECT_NE(dialogs.log.back().find("Delete all output files?"), std::string::npos);
}

// Goes through the navigator's files, identifiers and projects pages after one compile. The files
// and identifiers trees are each rebuilt once in between, to show that collapsed branches survive.
TEST_F(ProjectWindowTest, NavigatorShowsTheProjectAndOpensItsFiles) {
  Source("prog.c", "#device PIC16C54\nint8 counter;\nvoid main() {\n}\n");
  const std::string pjt = Project("prog.c");
  // Appended before the project is opened. The tree later shows the title "Notes" from 1T, while
  // the file opened is the one named by 1.
  std::ofstream(pjt, std::ios::app) << "[Documentation]\nCount=1\n1=notes.txt\n1T=Notes\n1W=0\n";
  const std::string notes = Source("notes.txt", "read me\n");
  Start();
  ASSERT_EQ(window->OpenProject(pjt), 0);
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  Trigger("projecttree");
  shell_qt::Tftesknavigate& nav = *shell_qt::NavigatorOf(*window);
  EXPECT_TRUE(nav.isVisible());
  window->UpdateActions();
  EXPECT_TRUE(Act("ViewProjectFiles").isChecked());
  EXPECT_FALSE(Act("ViewProjectListAct").isChecked());

  QTreeWidget& tree = nav.FilesTree();
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), "prog");
  // The later indexes rely on this order: units at 0, outputs at 1, documentation at 2.
  ASSERT_EQ(root->childCount(), 3);
  QTreeWidgetItem* unit = root->child(0)->child(0);
  EXPECT_EQ(unit->text(0).toStdString(), "prog");
  EXPECT_TRUE(unit->font(0).bold());  // the main unit
  QTreeWidgetItem* output = root->child(1);
  std::vector<std::string> outputs;
  // The names are collected and searched, so the check does not depend on where prog.hex stands
  // among the outputs.
  for (int i = 0; i < output->childCount(); ++i) outputs.push_back(output->child(i)->text(0).toStdString());
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), "prog.hex"), outputs.end());

  // A collapsed Output stays collapsed through a rebuild.
  output->setExpanded(false);
  // Items fetched before this call are not used after it; the tree is read again from its top,
  // since a rebuild may replace them.
  nav.RefreshProjectTree(window->Project().BasePath());
  EXPECT_FALSE(tree.topLevelItem(0)->child(1)->isExpanded());
  EXPECT_TRUE(tree.topLevelItem(0)->child(0)->isExpanded());

  // Double clicks open a documentation entry and show the output's information.
  QTreeWidgetItem* doc = tree.topLevelItem(0)->child(2)->child(0);
  EXPECT_EQ(doc->text(0).toStdString(), "Notes");
  // NavigatorCommand gets no item, only a command number and a page, so the entry has to be made
  // current first.
  tree.setCurrentItem(doc);
  nav.NavigatorCommand(0, shell_qt::Tftesknavigate::kFilesPage);
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, notes);
  tree.setCurrentItem(tree.topLevelItem(0)->child(1)->child(0));
  // Command 14 puts its text in LastInformation(), while command 0 above opened the file.
  nav.NavigatorCommand(14, shell_qt::Tftesknavigate::kFilesPage);
  EXPECT_NE(nav.LastInformation().find("Error message text file"), std::string::npos) << nav.LastInformation();
  Screen("navigator");

  // The identifiers of the compile; a double click opens a declaration.
  QTreeWidget& ids = nav.Identifiers();
  ASSERT_EQ(ids.topLevelItemCount(), 5);
  QTreeWidgetItem* functions = ids.topLevelItem(0);
  EXPECT_EQ(functions->text(0).toStdString(), "Functions");
  ASSERT_EQ(functions->childCount(), 1);
  EXPECT_EQ(functions->child(0)->text(0).toStdString(), "main");
  EXPECT_EQ(ids.topLevelItem(1)->child(0)->text(0).toStdString(), "counter");
  EXPECT_GT(ids.topLevelItem(4)->childCount(), 5) << "built-in identifiers";
  ids.topLevelItem(4)->setExpanded(false);
  // Makes another file active, so the double click must bring prog.c back to the front.
  window->OpenFileByType(notes);
  // Emitting the signal runs the connected slots without needing the item's position on screen.
  emit ids.itemDoubleClicked(functions->child(0), 0);
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/prog.c");
  EXPECT_EQ(window->Editor().Control().CurY(), 2);
  nav.RefreshProjectTree(window->Project().BasePath());
  EXPECT_FALSE(ids.topLevelItem(4)->isExpanded()) << "a collapsed category stays collapsed";
  EXPECT_TRUE(ids.topLevelItem(0)->isExpanded());
  nav.ShowPage(shell_qt::Tftesknavigate::kIdentifiersPage);
  Screen("navigator_identifiers");

  // The compiled project heads the Projects page, also after a restart.
  ASSERT_GE(nav.ProjectsList().count(), 1);
  EXPECT_EQ(nav.ProjectsList().item(0)->text().toStdString(), "prog");
  ASSERT_TRUE(Close());
  Start();
  // The navigator is looked up again because nav was taken from the window before the restart.
  ASSERT_GE(shell_qt::NavigatorOf(*window)->ProjectsList().count(), 1);
  // The list shows the short name; the full path is in the tool tip.
  EXPECT_EQ(shell_qt::NavigatorOf(*window)->ProjectsList().item(0)->toolTip().toStdString(), pjt);
}

// Compiles twice with the same status window, first with a hold and no errors, then with an error
// and no hold.
TEST_F(ProjectWindowTest, CompileStatusWindowShowsTheResultAndHoldsWhenAsked) {
  Source("prog.c", "#device PIC16C54\nvoid main() {\n}\n");
  const std::string pjt = Project("prog.c");
  std::ofstream(pjt, std::ios::app) << "[fileformats]\nerror=2\nstayupne=8\n";  // "Hold Up"
  Start();
  ASSERT_EQ(window->OpenProject(pjt), 0);
  kxui::Tfteskcomp& status = shell_qt::BuildRoadOf(*window).StatusWindow();
  // While the window holds after the compile, a key press lets it go.
  HoldWatch watch(status, [&] {
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.Pinned());
    ScreenOf(status, "compile_status_complete");
  });
  Trigger("ActionCompile");
  // Without this check a window that never held would skip the checks in the callback unnoticed.
  EXPECT_TRUE(watch.held);
  EXPECT_FALSE(status.isVisible());
  EXPECT_EQ(status.Line(1).text().toStdString(), "Complete");
  EXPECT_EQ(status.Line(2).text().toStdString(), "No errors");
  // rfind with position 0 tests only the start of the text, so the version number after the V may
  // change.
  EXPECT_EQ(status.Line(5).text().toStdString().rfind("LUSK Compiler  V", 0), 0u);
  // The window is hidden by now, so isVisible() would be false; isVisibleTo asks whether the bar
  // would show along with its window.
  EXPECT_TRUE(status.RomBar().isVisibleTo(&status));

  // "No": an error shows its file and line and the window goes at once.
  plat::IniFile(pjt).WriteInteger("fileformats", "stayupne", 0);
  Source("prog.c", "#device PIC16C54\nvoid main() {\n  int ;\n}\n");
  HoldWatch noHold(status, [] {});
  Trigger("ActionCompile");
  EXPECT_FALSE(noHold.held);
  EXPECT_FALSE(status.isVisible());
  EXPECT_EQ(status.Line(2).text().toStdString(), "prog.c,  Line 4");
  EXPECT_FALSE(status.Line(3).text().isEmpty());
  EXPECT_FALSE(status.RomBar().isVisibleTo(&status));
}

// Drives the status window alone, without a main window or a compiler, and counts the calls of
// OnCancel. App() comes first because widgets need a QApplication.
TEST(CompileStatusWindow, CancelAndCloseAskTheCompilerToStop) {
  shelltest::App();
  testsupport::TempDir dir;
  kxui::Tfteskcomp status(nullptr, dir / "tesk.ini");
  int cancels = 0;
  status.OnCancel = [&cancels] { ++cancels; };
  std::string longPath = "/";
  while (longPath.size() < 300) longPath += "folder/";
  // The folder part stops at 302 characters (1 + 43 * 7), so the path is too long for its label
  // and has to be shortened in the middle.
  status.StartCompile("LUSK Compiler  V1.0", "", longPath + "main.c", 0);
  EXPECT_TRUE(status.isVisible());
  EXPECT_FALSE(status.Pinned());
  const QString shown = status.Line(0).text();
  EXPECT_TRUE(shown.startsWith("/fo...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/main.c"));
  // The width is measured with the label's own font, so the check holds whichever font is
  // installed.
  EXPECT_LE(status.Line(0).fontMetrics().horizontalAdvance(shown), 342);
  QTest::mouseClick(&status.CancelLabel(), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);
  status.CloseButton().click();  // no hold yet: the compile still runs
  EXPECT_EQ(cancels, 2);
  const QString folder = SUITE_BUILD_DIR "/screens/tesk";
  // save() does not create folders, so the path must exist first.
  QDir().mkpath(folder);
  EXPECT_TRUE(status.grab().save(folder + "/compile_status_running.png"));
  status.hide();
}
