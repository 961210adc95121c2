// The viewers and small dialogs of the IDE offscreen: the call tree and
// statistics documents on the files Vixc writes, the fuse and interrupt
// lists, and the data-sheet, support and documentation dialogs. Pictures in
// build/screens/tesk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include "bad_database.h"
#include "datasheet_dialog.h"
#include "dialog_parts.h"
#include "fuse_windows.h"
#include "gendoc_dialog.h"
#include "platform/ini_file.h"
#include "recording_tool.h"
#include "report_viewers.h"
#include "run_tool.h"
#include "support_dialog.h"
#include "teskchecklist.h"
#include "tools_window_fixture.h"

namespace {

using testsupport::ReadFile;

// Compiled() needs no window, so a test may call it before Start(). StartWithProject() does the
// whole sequence: description files, compiled example, compiler library, window, source file.
class ViewersWindow : public toolstest::ToolsWindow {
 protected:
  // An example compiled in work/ with a call tree and statistics.
  std::string Compiled(const char* example) {
    // The example is compiled from a copy, so the compiler's output files land in work/ and not
    // among the suite's examples.
    const std::string source = dir / (std::string("work/") + example + ".c");
    std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR "/examples/") + example + ".c", source);
    // One compiler run for each option, and both must exit with 0. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    for (const char* option : {"+T", "+A"})
      EXPECT_EQ(
          testsupport::RunCaptured(
              {SUITE_ROOT_DIR "/Vixc", "+CC", "+FB", option, "I=" SUITE_ROOT_DIR "/Devices", source}, dir / "out"),
          0);
    // The path has no extension; callers add .c, .tre or .sta.
    return dir / (std::string("work/") + example);
  }
  // The project of an example open in the window, with the installed
  // description files.
  void StartWithProject(const char* example) {
    // Copies under the test's own root let a test remove a description file without touching the
    // installed one.
    for (const char* file : {"fuses.txt", "ints.txt"})
      std::filesystem::copy_file(std::string(SUITE_ROOT_DIR "/") + file, root + "/" + file);
    const std::string base = Compiled(example);
    Install("DURN");
    Start();
    ASSERT_NE(window->OpenFileByType(base + ".c"), nullptr);
  }
};

TEST_F(ViewersWindow, CallTreeOfVixc) {
  const std::string base = Compiled("segments");
  Start();
  // The cast gives null when the file did not open or opened as another kind of document, so the
  // check below covers both.
  auto* document = dynamic_cast<tools_qt::TTreFileHelper*>(window->OpenFileByType(base + ".tre"));
  ASSERT_NE(document, nullptr);
  QTreeWidget& tree = document->ViewerFrame()->Tree();
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  // The tree has a single top item, and MAIN is the first entry under it, not the top item itself.
  QTreeWidgetItem* main = tree.topLevelItem(0)->child(0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->text(0).toStdString() + " " + main->text(1).toStdString() + " " + main->text(2).toStdString(),
            "MAIN 0 19");
  QApplication::processEvents();
  Screen("viewer_call_tree");
}

TEST_F(ViewersWindow, StatisticsSectionsCollapseAndExpand) {
  const std::string base = Compiled("stats");
  Start();
  auto* document = dynamic_cast<tools_qt::TSTAfileHelper*>(window->OpenFileByType(base + ".sta"));
  ASSERT_NE(document, nullptr);
  tools_qt::TstaViewer& v = *document->ViewerFrame();
  QApplication::processEvents();
  // The ROM figure the compiler wrote into the file heads the first label.
  const std::string sta = ReadFile(base + ".sta");
  // "ROM used: " is 10 characters long, so the figure starts at rom + 10 and ends before the next
  // blank. With "ROM used: 120 words" that gives "120".
  const size_t rom = sta.find("ROM used: ");
  ASSERT_NE(rom, std::string::npos);
  const std::string words = sta.substr(rom + 10, sta.find(' ', rom + 10) - rom - 10);
  // The blank is compared as well, so a figure of 12 does not match a label that starts with 120.
  EXPECT_EQ(v.MemoryLabel(0).text().toStdString().substr(0, words.size() + 1), words + " ");
  EXPECT_EQ(v.Grid(tools_qt::TstaViewer::kFunctions).item(0, 6)->text(), "main");
  EXPECT_EQ(v.Grid(tools_qt::TstaViewer::kFiles).item(0, 3)->text(), "stats.c");
  Screen("viewer_statistics");
  const auto top = [&](int s) { return v.SectionPanel(s).y(); };
  // The positions are taken before the click, as the reference for both the collapsed and the
  // restored layout.
  const int functions = top(tools_qt::TstaViewer::kFunctions), segments = top(tools_qt::TstaViewer::kSegments);
  v.Sizer(tools_qt::TstaViewer::kFiles).click();
  // The panels move when the layout's pending events run, so the positions are read after this.
  QApplication::processEvents();
  EXPECT_FALSE(v.Expanded(tools_qt::TstaViewer::kFiles));
  EXPECT_EQ(v.Sizer(tools_qt::TstaViewer::kFiles).toolTip(), "Show Section");
  EXPECT_LT(top(tools_qt::TstaViewer::kFunctions), functions);
  // Both sections below Files move up by the same amount: the gap between them stays, and only the
  // Files section has shrunk.
  EXPECT_EQ(top(tools_qt::TstaViewer::kSegments) - segments, top(tools_qt::TstaViewer::kFunctions) - functions);
  Screen("viewer_statistics_collapsed");
  v.Sizer(tools_qt::TstaViewer::kFiles).click();
  QApplication::processEvents();
  // Expanding must bring back the exact positions, with no drift left from the collapse.
  EXPECT_EQ(top(tools_qt::TstaViewer::kFunctions), functions);
  EXPECT_EQ(top(tools_qt::TstaViewer::kSegments), segments);
}

// A window placed over the middle of the main window.
void ExpectCentredOnMainWindow(const QWidget& w) {
  ASSERT_NE(w.parentWidget(), nullptr);
  const QPoint offset = w.geometry().center() - w.parentWidget()->window()->geometry().center();
  // The Manhattan length is |dx| + |dy|, which leaves a little room for rounding and frames: an
  // offset of 5,3 passes and 5,4 does not.
  EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
}

TEST_F(ViewersWindow, FuseReviewOnTopOnceAndCopies) {
  StartWithProject("stats");
  // The review is not modal, so Trigger() returns with the window open and the test works on it
  // directly, without OnDialog().
  Trigger("ActionViewFuses");
  tools_qt::Tfteskfuse* fuses = tools_qt::FuseWindow();
  ASSERT_NE(fuses, nullptr);
  EXPECT_TRUE(fuses->isVisible());
  EXPECT_TRUE(fuses->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(fuses->windowTitle(), "Fuse Review");
  ExpectCentredOnMainWindow(*fuses);
  // The part comes from the open project; the test has chosen nothing yet.
  EXPECT_EQ(fuses->Target().currentText(), "PIC16F57");
  QTreeWidget& list = fuses->ListBox();
  ASSERT_GE(list.topLevelItemCount(), 2);
  for (int r = 0; r < list.topLevelItemCount(); ++r) EXPECT_FALSE(list.topLevelItem(r)->text(2).isEmpty()) << r;
  // Copying depends on a selection: the action is disabled until rows are selected.
  EXPECT_FALSE(fuses->CopyAction().isEnabled());
  list.topLevelItem(0)->setSelected(true);
  list.topLevelItem(1)->setSelected(true);
  ASSERT_TRUE(fuses->CopyAction().isEnabled());
  fuses->CopyAction().trigger();
  const auto row = [&](int r) {
    QTreeWidgetItem* i = list.topLevelItem(r);
    return i->text(0) + "\t" + i->text(1) + "\t" + i->text(2);
  };
  // Columns are joined by tabs and rows by CR LF, with no line end after the last row.
  EXPECT_EQ(QApplication::clipboard()->text(), row(0) + "\r\n" + row(1));
  ScreenOf(*fuses, "fuse_review");
  // A second command while it is open: the same window, its part list kept.
  fuses->Target().removeItem(fuses->Target().count() - 1);
  // One part was taken out as a marker. If the second command filled the list again, the count
  // would come back one higher.
  const int parts = fuses->Target().count();
  Trigger("ActionViewFuses");
  EXPECT_EQ(tools_qt::FuseWindow(), fuses);
  EXPECT_EQ(fuses->Target().count(), parts);
  fuses->close();
  // The window is gone only after the pending events have run; FuseWindow() then returns null, so
  // a later command can open a new one.
  QApplication::processEvents();
  EXPECT_EQ(tools_qt::FuseWindow(), nullptr);
}

TEST_F(ViewersWindow, ValidInterruptsAndAMissingDescriptionFile) {
  StartWithProject("stats");
  Trigger("ActionViewInterrupts");
  tools_qt::Tfteskints* ints = tools_qt::InterruptWindow();
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints->windowTitle(), "Valid #INT_ Keywords");
  ExpectCentredOnMainWindow(*ints);
  EXPECT_TRUE(ints->windowFlags() & Qt::WindowStaysOnTopHint);
  // Another part; then without ints.txt the rows stay and a message names it.
  ints->Target().setCurrentIndex(ints->Target().findText("PIC16F877A"));
  // Refresh() reads ints.txt again for the chosen part, which is why removing the file shows at
  // the next call.
  ints->Refresh();
  const int rows = ints->ListBox().topLevelItemCount();
  EXPECT_GT(rows, 2);
  ScreenOf(*ints, "valid_interrupts");
  std::filesystem::remove(root + "/ints.txt");
  ints->Refresh();
  // A failed read must leave the old rows in place. The log holds exactly one message, so the
  // earlier refreshes reported nothing.
  EXPECT_EQ(ints->ListBox().topLevelItemCount(), rows);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("ints.txt"), std::string::npos) << dialogs.log[0];
  ints->close();
}

TEST_F(ViewersWindow, DocumentationDialogStoresItsChoices) {
  Start();
  const std::string project = dir.Write("work/my proj.pjt", "[PROJECT]\nTarget=my proj.hex\n");
  // The step is set up before the call that opens the dialog, because that call blocks until the
  // dialog closes; the timer fires from the dialog's own event loop.
  OnDialog<tools_qt::Tfteskgendoc>([&](tools_qt::Tfteskgendoc& d) {
    EXPECT_EQ(d.windowTitle(), "Generate Documentation");
    EXPECT_EQ(d.Template().FileName(), root + "/template_sdd.rtf");
    // The proposed name is the project's with .rtf and no folder. The request returned below has
    // it completed with the project's folder, while the project file keeps the short form.
    EXPECT_EQ(d.Output().FileName(), "my proj.rtf");
    EXPECT_FALSE(d.Nolist().isChecked());
    ScreenOf(d, "generate_documentation");
    d.Nolist().setChecked(true);
    d.Generate().click();
  });
  const shell::DocumentationRequest r = shell::ToolDialogs().ShowGenerateDocumentation(project);
  EXPECT_EQ(r.templateFile, root + "/template_sdd.rtf");
  EXPECT_EQ(r.outputFile, dir / "work/my proj.rtf");
  EXPECT_TRUE(r.nolist);
  const std::string stored = ReadFile(project);
  EXPECT_NE(stored.find("template=" + root + "/template_sdd.rtf"), std::string::npos) << stored;
  EXPECT_NE(stored.find("output=my proj.rtf"), std::string::npos) << stored;
  // Cancel: nothing chosen, nothing written.
  dir.Write("work/my proj.pjt", "[PROJECT]\n");
  OnDialog<tools_qt::Tfteskgendoc>([](tools_qt::Tfteskgendoc& d) { d.reject(); });
  // An empty template name is how the caller sees that the dialog was cancelled.
  EXPECT_EQ(shell::ToolDialogs().ShowGenerateDocumentation(project).templateFile, "");
  EXPECT_EQ(ReadFile(project), "[PROJECT]\n");
}

// The project's part PIC16F57: its data sheet name from the database, an
// older revision in a folder typed without "/", opened by the desktop.
TEST_F(ViewersWindow, DataSheetOfTheProjectsPart) {
  StartWithProject("stats");
  // Stands in for the desktop's opener and records the arguments, so no real viewer starts.
  toolstest::RecordingTool opener(dir, "xdg-open");
  // The part's data sheet name in the test's copy of the database.
  kx::TDeviceFileRecord record;
  kx::RecordPos pos = 0;
  // The position found here is needed to write the changed record back to its own place.
  // SaveDeviceChanges() returns an empty text on success.
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F57", record, &pos));
  record.SetShortString(kx::chip::kDataSheet, 33, "41213D");
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC16F57", record.Kind(), record); }), "");
  // The database now names revision D and the folder has only C, so the older sheet is opened and
  // a warning tells of the newer one.
  const std::string sheet = "41213C";
  // The blank and the semicolon in the folder's name show that the path reaches the opener as one
  // argument.
  const std::string folder = dir.MakeDir("my sheets;x");
  dir.Write("my sheets;x/" + sheet + ".pdf", "%PDF");
  dir.Write("my sheets;x/C Reference Manual.pdf", "%PDF");
  // A name of digits alone must not appear among the other documents: the second dialog lists just
  // the manual.
  dir.Write("my sheets;x/12345.pdf", "%PDF");
  OnDialog<tools_qt::Tfteskpdf>([&](tools_qt::Tfteskpdf& d) {
    EXPECT_EQ(d.windowTitle(), "View Data Sheet");
    EXPECT_EQ(d.Target().currentText(), "PIC16F57");
    EXPECT_EQ(d.Path().FileName(), root + "/Data Sheets/");
    EXPECT_EQ(d.OtherList().count(), 0);
    // The folder has no closing slash here; the path the opener gets must have one before the file
    // name.
    d.Path().SetFileName(folder);
    ScreenOf(d, "data_sheet");
    d.ViewPart().click();
  });
  Trigger("ActionViewDataSheet");
  EXPECT_EQ(opener.Args(), "[" + folder + "/" + sheet + ".pdf]\n");
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Warning: Newer version of data sheet is available"});
  // The folder typed in the dialog is stored in the settings, and the second dialog below starts
  // from it without setting a path.
  EXPECT_EQ(plat::IniFile(kx::GetSettingsFileName()).ReadString("datasheets", "directory"), folder);
  // The other PDFs of the stored folder, from the editor's command too.
  OnDialog<tools_qt::Tfteskpdf>([&](tools_qt::Tfteskpdf& d) {
    ASSERT_EQ(d.OtherList().count(), 1);
    EXPECT_EQ(d.OtherList().currentText(), "C Reference Manual");
    d.ViewOther().click();
  });
  // Another action opens the same type of dialog, so the same kind of step serves it.
  Trigger("DataSheetViewAction");
  EXPECT_EQ(opener.Args(), "[" + folder + "/C Reference Manual.pdf]\n");
}

// A database with a part of impossible size: the fuse review and the data
// sheet dialog each show the check's message naming the file and list no
// part.
TEST_F(ViewersWindow, ADamagedDatabaseListsNoPart) {
  StartWithProject("stats");
  // The database is replaced after the project has been opened with a good one, so the damage
  // first meets the commands under test.
  testsupport::PlaceDatabase(testsupport::DatabaseState::ImpossibleSize, database);
  Trigger("ActionViewFuses");
  tools_qt::Tfteskfuse* fuses = tools_qt::FuseWindow();
  ASSERT_NE(fuses, nullptr);
  EXPECT_EQ(fuses->Target().count(), 0);
  EXPECT_EQ(fuses->ListBox().topLevelItemCount(), 0);
  fuses->close();
  OnDialog<tools_qt::Tfteskpdf>([&](tools_qt::Tfteskpdf& d) {
    EXPECT_EQ(d.Target().count(), 0);
    // The dialog still opens with its empty list and has to be closed here, or Trigger() would not
    // return.
    d.reject();
  });
  Trigger("ActionViewDataSheet");
  const std::string message = "error: The device database \"" + database +
                              "\" is damaged: part PIC12F509 has an impossible memory size of 1073741824.";
  // One message from each of the two commands, and no other box.
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{message, message}));
}

// A part the database names no data sheet for, and a folder that is not
// there: a warning that says which, and nothing opened.
TEST_F(ViewersWindow, DataSheetWithoutNameOrFolder) {
  StartWithProject("stats");
  toolstest::RecordingTool opener(dir, "xdg-open");
  const auto view = [&](const std::string& folder) {
    // The step holds `folder` by reference. That works because Trigger() below returns only after
    // the dialog has closed, while `folder` is still alive.
    OnDialog<tools_qt::Tfteskpdf>([&](tools_qt::Tfteskpdf& d) {
      d.Path().SetFileName(folder);
      d.ViewPart().click();
    });
    dialogs.Button(1);  // Cancel, should a "Not Found" come
    Trigger("ActionViewDataSheet");
  };
  // The database is still as installed and has no sheet name for the part, so this first call ends
  // with the missing name, not with the folder.
  view(root + "/Data Sheets/");
  kx::TDeviceFileRecord record;
  kx::RecordPos pos = 0;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F57", record, &pos));
  record.SetShortString(kx::chip::kDataSheet, 33, "41213D");
  // With a name in the record, the second call gets past that check and reaches the missing
  // folder.
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, "PIC16F57", record.Kind(), record); }), "");
  view(dir / "missing/");
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"Warning: The device database names no data sheet for PIC16F57.",
                                                   "Warning: The data sheet folder " + dir / "missing/" +
                                                       " does not exist."}));
  EXPECT_FALSE(opener.Ran());
}

// A support mail with the chosen project files zipped, through the mail
// program's stand-in; then without any file chosen.
TEST_F(ViewersWindow, SupportMailWithTheChosenFiles) {
  StartWithProject("stats");
  toolstest::RecordingTool mailer(dir, "xdg-email");
  // The attachment is built under TMPDIR, so this keeps it inside the test's folder, at a path the
  // test can work out.
  setenv("TMPDIR", dir.MakeDir("tmp").c_str(), 1);
  std::vector<std::string> offered;
  OnDialog<tools_qt::Tftesksupport>([&](tools_qt::Tftesksupport& d) {
    EXPECT_EQ(d.windowTitle(), "Technical Support Information");
    EXPECT_EQ(d.Sections().count(), 8);
    EXPECT_EQ(d.Sections().currentIndex(), 0);
    ScreenOf(d, "technical_support");
    // Quotes, $(ls) and the bar mean something to a shell; they must come through unchanged in the
    // subject and the body.
    d.Title().setText("Sum \"wrong\"; $(ls) | x");
    d.Tracking().setChecked(true);
    d.Attach().setChecked(true);
    // The file list opens from inside the Next click, while the support dialog is still open, so
    // its step must be waiting beforehand. The poll passes over the support dialog because its
    // type does not match.
    OnDialog<tools_qt::Tfteskchecklist>([&](tools_qt::Tfteskchecklist& list) {
      for (int r = 0; r < list.List().count(); ++r)
        offered.push_back((list.Checked(r) ? "" : "~") + list.List().item(r)->text().toStdString());
      list.ContinueButton().click();
    });
    d.Next().click();
  });
  Trigger("HelpTechSupport");
  const std::string base = dir / "work/stats";
  EXPECT_NE(std::find(offered.begin(), offered.end(), base + ".c"), offered.end());
  EXPECT_NE(std::find(offered.begin(), offered.end(), base + ".lst"), offered.end());
  // The HEX file is offered but not chosen by default, unlike the source and the list file.
  EXPECT_NE(std::find(offered.begin(), offered.end(), "~" + base + ".hex"), offered.end());
  // The folder's name carries the user id, so the expected path has to be built at run time.
  const std::string zip = dir / ("tmp/tesk-support-" + std::to_string(getuid()) + "/attachment.zip");
  std::string compiler;
  for (int i = 0; i < window->CompilerBox().count(); ++i)
    if (i == window->CompilerBox().currentIndex()) compiler = window->CompilerBox().itemText(i).toStdString();
  const std::string args = mailer.Args();
  // Cutting at the body option leaves the complete subject, which is compared as a whole.
  EXPECT_EQ(args.substr(0, args.find("[--body]")),
            "[--subject]\n[TESK Support for " + compiler + "{?}   Sum \"wrong\"; $(ls) | x]\n");
  EXPECT_NE(args.find("[--body]\n[Problem: Sum \"wrong\"; $(ls) | x\nCompiler: " + compiler), std::string::npos) << args;
  EXPECT_NE(args.find("\nAttached files:\n  stats.c\n"), std::string::npos) << args;
  // The bracket that starts this text closes the body, so the attachment comes straight after it
  // and the receiver is the last argument.
  EXPECT_NE(args.find("]\n[--attach]\n[" + zip + "]\n[support@example.com]\n"), std::string::npos) << args;
  ASSERT_EQ(testsupport::RunCaptured({"unzip", "-l", zip}, dir / "list"), 0);
  const std::string list = ReadFile(dir / "list");
  // The blank before and the line end after make this match a whole entry stored without its
  // folder.
  EXPECT_NE(list.find(" stats.c\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" stats.lst\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("stats.hex"), std::string::npos) << list;

  OnDialog<tools_qt::Tftesksupport>([&](tools_qt::Tftesksupport& d) {
    d.Attach().setChecked(true);
    OnDialog<tools_qt::Tfteskchecklist>([](tools_qt::Tfteskchecklist& list) {
      // Attaching stays switched on in the dialog, but with no file left checked the mail must go
      // out without an attachment option.
      for (int r = 0; r < list.List().count(); ++r) list.List().item(r)->setCheckState(Qt::Unchecked);
      list.ContinueButton().click();
    });
    d.Next().click();
  });
  Trigger("HelpTechSupport");
  EXPECT_EQ(mailer.Args().find("--attach"), std::string::npos);
  // The variable belongs to the whole process, so it is removed before other tests run with a
  // folder that was this test's own.
  unsetenv("TMPDIR");
}

}  // namespace
