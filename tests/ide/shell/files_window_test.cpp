// Opening, saving and closing files in the main window, and its file tabs.
#include <sys/stat.h>
#include <unistd.h>

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <QTimer>
#include <QTabBar>
#include <QTest>

#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "qt_services.h"
#include "run_tool.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

std::vector<std::string> TabCaptions(shell_qt::Tfteskmain& w) {
  std::vector<std::string> captions;
  for (int i = 0; i < w.FileTabs().count(); ++i) captions.push_back(plat::Trim(w.FileTabs().tabText(i).toStdString()));
  return captions;
}

std::string ActiveName(shell_qt::Tfteskmain& w) {
  editor::TeditorfileBase* d = w.GetActiveEditorFile();
  return d ? plat::NameOf(d->FullName) : "";
}

// Runs an action as the idle update has left it.
void Modify(shell_qt::Tfteskmain& w, const std::string& file) {
  w.OpenFileByType(file);
  w.Editor().Control().InsertText("/* edited */");
}

}  // namespace

TEST_F(WindowTest, CloseAllStopsAtCancelAndClosesEverythingOtherwise) {
  const std::string a = Source("a.c"), b = Source("b.c"), c = Source("c.c");
  Start();
  for (const std::string& f : {a, b, c}) Modify(*window, f);
  ASSERT_TRUE(window->Project().IsOpen());  // the first file opened became the project
  dialogs.Button(3);                        // a: Yes
  dialogs.Button(1);                        // b: Cancel
  RunAction(*window, "ActionFileCloseAll");
  EXPECT_TRUE(dialogs.AllUsed());
  EXPECT_EQ(window->FileTabs().count(), 3);
  EXPECT_EQ(testsupport::ReadFile(a), "/* edited */int x;\n");
  EXPECT_FALSE(window->Documents().GetItem(0)->IsModified());
  EXPECT_TRUE(window->Documents().GetItem(2)->IsModified());  // never asked
  EXPECT_TRUE(window->Project().IsOpen());

  dialogs.Button(2);  // b: No
  dialogs.Button(2);  // c: No
  RunAction(*window, "ActionFileCloseAll");
  EXPECT_EQ(window->FileTabs().count(), 0);
  EXPECT_EQ(window->Documents().Count(), 0);
  EXPECT_FALSE(window->Project().IsOpen());
  EXPECT_EQ(testsupport::ReadFile(c), "int x;\n");
}

TEST_F(WindowTest, CloseAsksForTheActiveDocumentOnly) {
  const std::string a = Source("a.c"), b = Source("b.c");
  Start();
  window->OpenFileByType(a);
  Modify(*window, b);
  dialogs.Button(1);  // Cancel keeps it
  RunAction(*window, "ActionFileClose");
  EXPECT_EQ(window->FileTabs().count(), 2);
  dialogs.Button(2);  // No
  RunAction(*window, "ActionFileClose");
  EXPECT_EQ(TabCaptions(*window), std::vector<std::string>{"a.c"});
  EXPECT_EQ(ActiveName(*window), "a.c");
  EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(WindowTest, TabMovesRotateAndTheMenuSelectsItsTab) {
  Start();
  for (const char* name : {"A.c", "B.c", "C.c", "D.c"}) window->OpenFileByType(Source(name));
  QTabBar& tabs = window->FileTabs();
  tabs.setCurrentIndex(1);
  tabs.moveTab(1, 3);
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"A.c", "C.c", "D.c", "B.c"}));
  EXPECT_EQ(ActiveName(*window), "B.c");
  tabs.setCurrentIndex(3);
  tabs.moveTab(3, 0);
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"B.c", "A.c", "C.c", "D.c"}));
  for (int i = 0; i < tabs.count(); ++i) {  // each tab still stands for its own document
    tabs.setCurrentIndex(i);
    EXPECT_EQ(ActiveName(*window), plat::Trim(tabs.tabText(i).toStdString()));
  }

  // A right click on a tab selects it before the menu opens; on no tab nothing.
  const QPoint onC = tabs.tabRect(2).center();
  emit tabs.customContextMenuRequested(onC);
  EXPECT_EQ(ActiveName(*window), "C.c");
  EXPECT_TRUE(window->TabMenu().isVisible());
  window->TabMenu().hide();
  QStringList items;
  for (QAction* item : window->TabMenu().actions()) items << (item->isSeparator() ? "-" : item->iconText());
  EXPECT_EQ(items, (QStringList{"New Edit Window", "Dock Editor Window", "-", "Close"}));
  emit tabs.customContextMenuRequested(QPoint(tabs.width() - 2, 2));
  EXPECT_FALSE(window->TabMenu().isVisible());
  EXPECT_EQ(ActiveName(*window), "C.c");
}

TEST_F(WindowTest, OrderOpenFilesSortsAndKeepsTheSelection) {
  Start();
  for (const char* name : {"b.c", "A.h", "main.c"}) window->OpenFileByType(Source(name));
  window->FileTabs().setCurrentIndex(0);  // b.c
  RunAction(*window, "ActionOrderOpenFiles");
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"A.h", "b.c", "main.c"}));
  EXPECT_EQ(ActiveName(*window), "b.c");
  EXPECT_FALSE(window->FileTabs().isMovable());
  window->OpenFileByType(Source("Aa.c"));  // every opening sorts again
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"A.h", "Aa.c", "b.c", "main.c"}));
  RunAction(*window, "ActionOrderOpenFiles");
  EXPECT_TRUE(window->FileTabs().isMovable());
}

// The read-only question's box is wide enough for its whole title beside
// the title bar's buttons.
TEST_F(WindowTest, TheReadOnlyQuestionShowsItsWholeTitle) {
  Start();
  const std::string locked = Source("locked.c");
  ::chmod(locked.c_str(), 0444);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    asked = true;
    QFont title = box->font();
    title.setBold(true);
    EXPECT_EQ(box->windowTitle(), "Attempt to edit a read only file");
    EXPECT_GE(box->width(), QFontMetrics(title).horizontalAdvance(box->windowTitle()) + 100);
    ScreenOf(*box, "read_only_question");
    box->buttons()[1]->click();
  });
  editor::TeditorfileBase* d = window->OpenFileByType(locked);
  EXPECT_TRUE(asked);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ReadOnly);
}

// The projects folder the command-line setup (`Vixc +SETUP`) wrote into the
// user's settings is the IDE's: an example opened without a project is
// copied there.
TEST_F(WindowTest, AnExampleIsCopiedIntoTheProjectsFolderTheSetupChose) {
  // Vixc in the test's installation, so that its setup serves this one.
  std::filesystem::copy_file(SUITE_ROOT_DIR "/Vixc", root + "/Vixc");
  const std::vector<std::string> setup = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + dir.MakeDir("home"),
                                          "XDG_DATA_HOME=" + dir.MakeDir("data"), root + "/Vixc", "+SETUP"};
  testsupport::RunCaptured(setup, dir / "setup.log", 60);  // no compile: not the exit code of one
  ASSERT_NE(testsupport::ReadFile(dir / "setup.log").find("Setup utility complete"), std::string::npos)
      << testsupport::ReadFile(dir / "setup.log");
  kx::ResetDirs(root + "/tesk");
  const std::string projects = plat::IniFile(SettingsPath()).ReadString("teskform", "project_dir", "");
  ASSERT_NE(projects, "") << SettingsPath();
  EXPECT_TRUE(plat::DirectoryExists(projects));

  Start();
  std::vector<std::string> asked;
  window->AskTask = [&asked](const shell::TaskQuestion& q) {
    asked.push_back(q.title);
    return shell::TaskAnswer{shell::kSecondButton, false};  // Copy and Open
  };
  const std::string example = plat::JoinPath(kx::GetExamplesDir(), "blink.c");
  dir.Write(example.substr(dir.path().size() + 1), "void main(void) {}\n");
  editor::TeditorfileBase* d = window->OpenFileByType(example);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FullName, plat::JoinPath(projects, "blink.c"));
  EXPECT_EQ(asked, std::vector<std::string>{"Open Example File"});
}

TEST_F(WindowTest, ReadOnlyAndExampleQuestions) {
  std::vector<std::string> asked;
  int answer = 0;
  bool again = false;
  Start();
  window->AskTask = [&](const shell::TaskQuestion& q) {
    asked.push_back(q.title);
    return shell::TaskAnswer{answer, again};
  };
  const std::string locked = Source("locked.c");
  ::chmod(locked.c_str(), 0444);
  answer = shell::kSecondButton;  // Open Read Only
  editor::TeditorfileBase* d = window->OpenFileByType(locked);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ReadOnly);
  window->CloseDocument(d);
  answer = shell::kFirstButton;  // Change to R/W
  d = window->OpenFileByType(locked);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->ReadOnly);
  struct stat info {};
  ::stat(locked.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0644u);  // the owner's write permission only
  EXPECT_EQ(asked, (std::vector<std::string>{"Attempt to edit a read only file", "Attempt to edit a read only file"}));
  EXPECT_EQ(window->OpenFileByType(locked), d);  // already open: activated, no second document
  EXPECT_EQ(window->Documents().Count(), 1);

  // An example without a project: "Copy and Open" remembered.
  ASSERT_TRUE(window->CloseAll1Click());
  const std::string example = plat::JoinPath(kx::GetExamplesDir(), "blink.c");
  dir.Write(example.substr(dir.path().size() + 1), "void main(void) {}\n");
  plat::IniFile(SettingsPath()).WriteString("teskform", "project_dir", dir / "projects");
  asked.clear();
  answer = shell::kSecondButton;
  again = true;
  d = window->OpenFileByType(example);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FullName, dir / "projects/blink.c");
  EXPECT_EQ(plat::IniFile(SettingsPath()).ReadInteger("nags", "openexample", 0), 101);
  EXPECT_EQ(plat::IniFile(SettingsPath()).ReadInteger("nags", "readonly", 0), 0);
  // The copy made earlier is kept; the remembered answer asks no more.
  window->Editor().Control().InsertText("/* mine */");
  dialogs.Button(3);  // save it
  ASSERT_TRUE(window->CloseAll1Click());
  d = window->OpenFileByType(example);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(testsupport::ReadFile(dir / "projects/blink.c"), "/* mine */void main(void) {}\n");
  EXPECT_EQ(asked, std::vector<std::string>{"Open Example File"});
}

TEST_F(WindowTest, OpenKindsHexDumpAndOpenFileAtCursor) {
  plat::IniFile(SettingsPath()).WriteString("default", "includes", dir / "inc");
  Start();
  const std::string s = Source("boot.s", "movlw 1\n");
  dialogs.Text(s);
  RunAction(*window, "ActionFileOpen");  // ".s" is an output file: read-only
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_TRUE(window->GetActiveEditorFile()->ReadOnly);

  const std::string bin = dir.Write("work/data.bin", std::string("AB\0\xFF", 4));
  dialogs.Text(bin);
  RunAction(*window, "ActionViewBinaryFile");
  editor::TeditorfileBase* dump = window->GetActiveEditorFile();
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->GetText().substr(0, 12), "41 42 00 FF ");
  EXPECT_NE(dump->GetText().find("AB.."), std::string::npos);
  EXPECT_TRUE(dump->ReadOnly);
  EXPECT_FALSE(dump->IsModified());

  // An include in angle brackets comes from the include path first.
  const std::string local = dir.Write("work/defs.h", "");
  dir.Write("inc/defs.h", "");
  window->CloseAll1Click();
  const std::string main = Source("main.c", "#include <defs.h>\n#include \"defs.h\"\n");
  window->OpenFileByType(main);
  auto* cursor = dynamic_cast<editor::ICursor*>(window->GetActiveEditorFile());
  ASSERT_NE(cursor, nullptr);
  cursor->SetCursor(0, 12);
  RunAction(*window, "OpenFileAtCursorAct");
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "inc/defs.h");
  window->OpenFileByType(main);
  dynamic_cast<editor::ICursor*>(window->GetActiveEditorFile())->SetCursor(1, 12);
  RunAction(*window, "OpenFileAtCursorAct");
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, local);
}

// Open takes several files: all in the kind of the selected filter, or of
// the first file with "All files"; the open actions too. The editor shows
// while a tab is open.
TEST_F(WindowTest, OneOpenTakesSeveralFiles) {
  Start();
  EXPECT_FALSE(window->Editor().isVisible());
  const std::string a = Source("a.c", "int a;\n"), b = Source("b.txt", "int b;\n"), l = Source("c.lst", "x\n");
  dialogs.Files({a, b});
  RunAction(*window, "ActionFileOpen");
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"a.c", "b.txt"}));
  EXPECT_FALSE(window->GetActiveEditorFile()->ReadOnly) << "b.txt opened as the first file's kind (source)";
  EXPECT_TRUE(window->Editor().isVisible());
  Screen("several_files_opened");
  ASSERT_TRUE(window->CloseAll1Click());
  EXPECT_FALSE(window->Editor().isVisible());
  dialogs.Files({a, l}, shell::kKindOutput);
  RunAction(*window, "ActionFileOpen");
  ASSERT_EQ(window->Documents().Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(window->Documents().GetItem(i)->ReadOnly) << i;
  ASSERT_TRUE(window->CloseAll1Click());
  dialogs.Files({b, a});
  RunAction(*window, "OpenTxtfileAction");
  EXPECT_EQ(TabCaptions(*window), (std::vector<std::string>{"b.txt", "a.c"}));
  EXPECT_EQ(ActiveName(*window), "a.c") << "the last file opened is active";
  dialogs.Cancel();
  RunAction(*window, "ActionFileOpen");
  EXPECT_EQ(window->Documents().Count(), 2);
}

// COFF files (".cof", ".o") open through the COFF view when vixcoff is
// installed, as hex dumps without it; RTF and flowchart files go to their
// editors with the file as the one argument.
TEST_F(WindowTest, DebugFilesThroughTheirViewsAndDocumentsInTheirEditors) {
  const std::string obj = dir.Write("work/main.o", std::string("\x34\x12\0\0junk", 8));
  const std::string editor = dir.Write("suite/strovan", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$0.args\"\n");
  ::chmod(editor.c_str(), 0755);
  Start();
  EXPECT_EQ(window->OpenFileByType(obj)->GetText().substr(0, 12), "34 12 00 00 ") << "no vixcoff: a hex dump";
  ASSERT_TRUE(window->CloseAll1Click());
  window.reset();
  ::symlink(SUITE_ROOT_DIR "/vixcoff", (root + "/vixcoff").c_str());
  Start();
  editor::TeditorfileBase* view = window->OpenFileByType(obj);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->FullName, obj + ".txt");
  EXPECT_TRUE(view->ReadOnly);
  const std::string chart = Source("flow one.dgr", "");
  EXPECT_EQ(window->OpenFileOfKind(chart, shell::kKindFlowChart), nullptr);
  // The shell makes the file before it writes it: wait for the text.
  for (int i = 0; i < 500 && testsupport::ReadFile(editor + ".args").empty(); ++i) QTest::qWait(10);
  EXPECT_EQ(testsupport::ReadFile(editor + ".args"), "[" + chart + "]");
}

TEST_F(WindowTest, NewSaveAsAndTheSystemFileQuestion) {
  dir.MakeDir("work");
  Start();
  dialogs.Text(dir / "work/main");
  RunAction(*window, "ActionFileNew");
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/main.c");
  EXPECT_TRUE(plat::FileExists(dir / "work/main.c"));

  window->Editor().Control().InsertText("int y;");
  dialogs.Text(dir / "work/other.c");
  RunAction(*window, "ActionFileSaveAs");
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/other.c");
  EXPECT_EQ(testsupport::ReadFile(dir / "work/other.c"), "int y;\r\n");
  EXPECT_FALSE(window->GetActiveEditorFile()->IsModified());

  // A driver of the installation, saved with the project after the question.
  std::vector<std::string> asked;
  window->AskTask = [&](const shell::TaskQuestion& q) {
    asked.push_back(q.title);
    return shell::TaskAnswer{shell::kSecondButton, false};
  };
  const std::string driver = plat::JoinPath(kx::GetDriversDir(), "uart.c");
  dir.Write(driver.substr(dir.path().size() + 1), "int u;\n");
  window->OpenFileByType(driver);
  window->Editor().Control().InsertText("/* fix */");
  RunAction(*window, "ActionFileSave");
  EXPECT_EQ(asked, std::vector<std::string>{"Save System File"});
  EXPECT_EQ(testsupport::ReadFile(driver), "int u;\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "work/uart.c"), "/* fix */int u;\n");
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/uart.c");
}

// Another program rewrites a file that has unsaved edits. The real question
// box names the edits; letters typed into it answer nothing and Enter keeps
// the edits; Yes reloads.
TEST_F(WindowTest, ReloadOverUnsavedEditsKeepsThemByDefault) {
  const std::string a = Source("a.c", "int old;\n");
  Start({a});
  kxui::InstallQtServices();  // the question box the user sees
  QTest::keyClicks(&window->Editor(), "x");
  ASSERT_TRUE(window->GetActiveEditorFile()->IsModified());
  const auto rewrite = [&](const char* text, double time) {
    ASSERT_EQ(testsupport::RunCaptured({"/bin/sh", "-c", "printf \"$1\" > \"$2\"", "sh", text, a}, dir / "sh.out"), 0);
    testsupport::SetFileTime(a, time);
  };
  // Answers the question: `keys` typed into it first, then `finish`.
  std::string asked;
  QTimer watch;
  const auto answer = [&](const QString& keys, std::function<void(QMessageBox&)> finish) {
    watch.disconnect();
    QObject::connect(&watch, &QTimer::timeout, [&, keys, finish] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      asked = box->text().toStdString();
      QTest::keyClicks(box, keys);
      EXPECT_TRUE(box->isVisible()) << "a typed letter answered the question";
      ScreenOf(*box, "reload_question");
      finish(*box);
    });
    watch.start(20);
  };
  const auto activate = [&] {
    QApplication::setActiveWindow(window.get());
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(window.get(), &activation);
    QApplication::processEvents();
  };
  const auto text = [&] { return window->GetActiveEditorFile()->GetText(); };

  rewrite("int new;\\n", 2000);
  answer("yYn", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  activate();
  EXPECT_EQ(asked, a + " has been modified by another program, and your changes to it are not saved. Reload the "
                       "file and replace your changes?");
  EXPECT_EQ(text(), "xint old;\r\n");
  EXPECT_TRUE(window->GetActiveEditorFile()->IsModified());

  rewrite("int newer;\\n", 3000);
  answer("", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  activate();
  EXPECT_EQ(text(), "int newer;\r\n");
  EXPECT_FALSE(window->GetActiveEditorFile()->IsModified());
  kx::SetMessageBoxProvider(&dialogs);
}

// A file keeps the line ends it had: LF, CR LF.
TEST_F(WindowTest, SaveKeepsTheFilesLineEnds) {
  const std::string lf = Source("lf.c", "a\nb\n"), crlf = Source("crlf.c", "a\r\nb\r\n");
  Start();
  for (const std::string& file : {lf, crlf}) {
    Modify(*window, file);
    RunAction(*window, "ActionFileSave");
  }
  EXPECT_EQ(testsupport::ReadFile(lf), "/* edited */a\nb\n");
  EXPECT_EQ(testsupport::ReadFile(crlf), "/* edited */a\r\nb\r\n");
}

// Yes to the reload question takes the edits away as one step: Ctrl+Z or
// Edit > Undo in the window gives them back, for the file on the shown tab
// and for one behind another tab.
TEST_F(WindowTest, UndoAfterAReloadGivesTheEditsBack) {
  const std::string a = Source("a.c", "int a;\n"), b = Source("b.c", "int b;\n");
  Start({a, b});
  const auto edit = [&](const std::string& file) {
    window->OpenFileByType(file);
    QTest::keyClicks(&window->Editor(), "x");
  };
  edit(a);
  edit(b);
  window->OpenFileByType(a);  // b's tab is behind a's
  for (const std::string& file : {a, b}) {  // another program rewrites both
    ASSERT_EQ(testsupport::RunCaptured({"/bin/sh", "-c", "printf 'int new;\\n' > \"$1\"", "sh", file}, dir / "sh.out"), 0);
    testsupport::SetFileTime(file, 2000);
  }
  dialogs.Button(3);  // a: Yes
  dialogs.Button(3);  // b: Yes
  QApplication::setActiveWindow(window.get());
  QEvent activation(QEvent::ActivationChange);
  QApplication::sendEvent(window.get(), &activation);
  QApplication::processEvents();
  ASSERT_TRUE(dialogs.AllUsed());
  for (const std::string& file : {a, b}) {
    window->OpenFileByType(file);
    ASSERT_EQ(window->Editor().Control().ActiveLines().Get(0), "int new;") << file;
    // Ctrl+Z in the editor; Edit > Undo of the menus.
    if (file == a) {
      QTest::keyClick(&window->Editor(), Qt::Key_Z, Qt::ControlModifier);
    } else {
      window->UpdateActions();
      ASSERT_TRUE(window->Action("ActionEditUndo")->isEnabled());
      window->Action("ActionEditUndo")->trigger();
    }
    QApplication::processEvents();
    EXPECT_EQ(window->Editor().Control().ActiveLines().Get(0), "xint " + plat::NameOf(file).substr(0, 1) + ";") << file;
    EXPECT_TRUE(window->GetActiveEditorFile()->IsModified()) << file;
  }
}
