// Compare Files, Find in Files and the source formatter in the IDE
// offscreen, reached through the window's commands. Pictures in
// build/screens/tesk.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <QTableWidget>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <thread>
#include "compare_dialog.h"
#include "dialog_parts.h"
#include "editor_file.h"
#include "find_dialog.h"
#include "format_dialog.h"
#include "kx_dirs.h"
#include "memo.h"
#include "memo_document.h"
#include "memo_widget.h"
#include "platform/ini_file.h"
#include "tools_window_fixture.h"
#include "usertools_dialog.h"
#include "print_dialog.h"
#include "preview_printer.h"
#include "teskchecklist.h"
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include "utility.h"

namespace {

// True while this process has a child named `name`, running or ended but
// not yet reaped.
bool ChildExists(const std::string& name) {
  std::error_code error;
  const std::string parent = " " + std::to_string(::getpid()) + " ";
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY);
    if (fd < 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) continue;
    // "pid (name) state ppid ..."
    const std::string stat(buffer, size_t(n));
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos) continue;
    if (stat.compare(close + 3, parent.size(), parent) == 0) return true;
  }
  return false;
}

// Waits up to 20 s, without handling the window's events, until the tools
// this process started named `name` have ended and been reaped, and gives
// the launcher's watcher a moment to note it.
bool WaitUntilEnded(const std::string& name) {
  for (int i = 0; i < 2000; ++i) {
    if (!ChildExists(name)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

using testsupport::ReadFile;
using toolstest::ToolsWindow;

TEST_F(ToolsWindow, CompareFilesOpensTheResultBesideTheFirstFile) {
  const std::string one = dir.Write("work/one.c", "int x;\nx = 1;\nreturn;\n");
  const std::string two = dir.Write("work/two.c", "int x;\nX = 1;\ny = 2;\nreturn;\n");
  Start();
  OnDialog<tools_qt::Tfteskfcd>([&](tools_qt::Tfteskfcd& d) {
    EXPECT_FALSE(d.IgnoreBox().isVisible());
    EXPECT_TRUE(d.IgnoreCase().isChecked());
    d.Movlw().setChecked(true);
    d.FileType().button(1)->click();
    EXPECT_TRUE(d.IgnoreBox().isVisible());
    EXPECT_TRUE(d.RomAddresses().isChecked() && d.RamAddresses().isChecked() && d.Movlb().isChecked());
    d.FileType().button(0)->click();
    EXPECT_FALSE(d.RomAddresses().isChecked() || d.RamAddresses().isChecked() || d.Movlb().isChecked());
    EXPECT_TRUE(d.Movlw().isChecked()) << "left as the user set it";
    d.Movlw().setChecked(false);
    d.File1().SetFileName(one);
    d.File2().SetFileName(two);
    ScreenOf(d, "compare_files");
    d.Compare().click();
  });
  Trigger("ActionToolsFileCompare");
  const std::string result = dir / "work/compare.$$$";
  EXPECT_EQ(ReadFile(result),
            "Comparing " + one + " and " + two + "\r\n  int x;\r\n  x = 1;\r\nI !> y = 2;\r\n  return;\r\n");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, result);
  Screen("compare_result");
}

// A second comparison while the first result is open shows the new result
// at once, without asking whether to reload the IDE's own file; identical
// files say so.
TEST_F(ToolsWindow, ASecondCompareReplacesTheOpenResult) {
  const std::string one = dir.Write("work/one.c", "int x;\n");
  const std::string two = dir.Write("work/two.c", "int y;\n");
  Start();
  for (const std::string& second : {two, one}) {
    OnDialog<tools_qt::Tfteskfcd>([&](tools_qt::Tfteskfcd& d) {
      d.File1().SetFileName(one);
      d.File2().SetFileName(second);
      d.Compare().click();
    });
    Trigger("ActionToolsFileCompare");
  }
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->GetText(), "Comparing " + one + " and " + one + "\r\nFiles are identical\r\n  int x;\r\n");
  for (const std::string& message : dialogs.log) EXPECT_EQ(message.find("Reload"), std::string::npos) << message;
}

// A failed comparison answers Cancel: the stale result of an earlier run
// is not opened.
TEST_F(ToolsWindow, FailedCompareOpensNothing) {
  dir.Write("work/compare.$$$", "Comparing old\r\n");
  const std::string one = dir.Write("work/one.c", "x\n");
  Start();
  for (const std::string& second : {dir / "work/missing.c", dir.Write("work/two.c", "y\n")}) {
    OnDialog<tools_qt::Tfteskfcd>([&](tools_qt::Tfteskfcd& d) {
      d.File1().SetFileName(one);
      d.File2().SetFileName(second);
      d.FileType().button(1)->click();  // "one.c" is no list file
      d.Compare().click();
    });
    Trigger("ActionToolsFileCompare");
    EXPECT_EQ(Active(), nullptr);
  }
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_NE(dialogs.log[0].find("File not found"), std::string::npos) << dialogs.log[0];
  EXPECT_NE(dialogs.log[1].find("not a compatible list file"), std::string::npos) << dialogs.log[1];
}

// A compiled project of two files, main.c open with the cursor on "total"
// and an unsaved edit that adds one more occurrence.
class FindWindow : public ToolsWindow {
 protected:
  void SetUp() override {
    ToolsWindow::SetUp();
    dir.Write("work/count.h", "int8 total;\nint8 other;\n");
    main = dir.Write("work/main.c",
                     "#device PIC16C54\n#include \"count.h\"\nvoid main(void) {\n  total = 2;\n  TOTAL++;\n}\n");
    dir.Write("work/main.pjt",
              "[PROJECT]\nTarget=main.hex\n[Target Data]\nFileList=main.c\n[Units]\nCount=1\n1=main.c\nLink=0\n");
  }
  void OpenCompiled() {
    Start();
    ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
    window->SelectCompilerByName("LUSK");
    Trigger("ActionCompile");
    ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
    ASSERT_TRUE(std::filesystem::exists(dir / "work/main.sym"));
    const plat::IniFile project(dir / "work/main.pjt");
    EXPECT_EQ(project.ReadString("PROJECT", "Processor_Text"), "PIC16C54") << "written after the compile";
    EXPECT_EQ(project.ReadString("PROJECT", "Processor").size(), 6u);
    ASSERT_NE(window->OpenFileByType(main), nullptr);
    window->Editor().Control().SetCursorLine(5);
    window->Editor().Control().InsertText("// total\n");
    window->Editor().Control().SetCursorLine(3);
    window->Editor().Control().SetCursorColumn(4);
  }
  std::vector<std::string> Results() {
    std::vector<std::string> lines;
    const auto list = window->OutputForm().findChildren<QListWidget*>();
    for (QListWidget* l : list)
      if (l->count() && l->item(0)->text().startsWith("..."))
        for (int i = 0; i < l->count(); ++i) lines.push_back(l->item(i)->text().toStdString());
    return lines;
  }
  std::string main;
};

TEST_F(FindWindow, FindKeywordListsEveryOccurrenceInTheProjectAndOpensTheFirst) {
  OpenCompiled();
  window->UpdateActions();
  EXPECT_EQ(window->Action("FileInFileAct")->text().toStdString(), "Find \"total\"");
  Trigger("FileInFileAct");
  const std::vector<std::string> results = Results();
  ASSERT_EQ(results.size(), 4u) << "main.c three times (one unsaved), count.h once";
  EXPECT_NE(results[0].find("main.c\" Line 4(3,8):   total = 2;"), std::string::npos) << results[0];
  EXPECT_NE(results[2].find("Line 6(4,9): // total"), std::string::npos) << "the unsaved text: " << results[2];
  EXPECT_NE(results[3].find("count.h\" Line 1(6,11): int8 total;"), std::string::npos) << results[3];
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, main);
  EXPECT_EQ(window->Editor().Control().CurY(), 3);
  ASSERT_TRUE(Close());
  EXPECT_EQ(plat::IniFile(SettingsPath()).ReadString("findhistory", "0", ""), "total");
}

TEST_F(FindWindow, FindInFilesDialogInBothModes) {
  OpenCompiled();
  tools_qt::Tfteskfif* d = tools_qt::FindInFilesDialog();
  ASSERT_NE(d, nullptr);
  OnDialog<tools_qt::Tfteskfif>([&](tools_qt::Tfteskfif& f) {
    EXPECT_EQ(f.windowTitle(), "Find in files");
    EXPECT_EQ(f.TextToFind().currentText(), "total");
    EXPECT_EQ(f.Search().checkedId(), 0) << "the project was compiled";
    EXPECT_FALSE(f.DirectoryOptions().isEnabled());
    EXPECT_TRUE(f.Find().isHidden() && f.FindInFiles().isHidden() && f.DirectionBox().isHidden());
    f.Search().button(1)->click();
    EXPECT_TRUE(f.DirectoryOptions().isEnabled());
    f.Mask().setText(QString::fromStdString(dir / "work/"));
    ScreenOf(f, "find_in_files");
    f.TextToFind().setEditText("other");
    f.FindAll().click();
  });
  Trigger("ActionProjectFindText");
  EXPECT_FALSE(d->isVisible());
  const std::vector<std::string> results = Results();
  ASSERT_FALSE(results.empty());
  EXPECT_NE(results[0].find("count.h\" Line 2(6,11): int8 other;"), std::string::npos) << results[0];
  EXPECT_EQ(Active()->FullName, dir / "work/count.h");

  window->ApplyAppearance(6, shell::MenuScheme::ClassicMenus);
  ASSERT_NE(window->OpenFileByType(main), nullptr);
  window->Editor().Control().SetCursorLine(3);
  window->Editor().Control().SetCursorColumn(4);
  OnDialog<tools_qt::Tfteskfif>([&](tools_qt::Tfteskfif& f) {
    EXPECT_EQ(f.windowTitle(), "Find");
    EXPECT_EQ(f.TextToFind().currentText(), "total");
    EXPECT_TRUE(f.SearchBox().isHidden());
    EXPECT_FALSE(f.DirectionBox().isHidden());
    EXPECT_TRUE(f.Find().isDefault());
    EXPECT_EQ(f.TextToFind().itemText(0), "other") << "the history";
    ScreenOf(f, "find_dialog");
    f.Direction().button(1)->click();
    f.IgnoreCase().setChecked(false);
    f.TextToFind().setEditText("TOTAL");
    f.Find().click();
  });
  Trigger("ActionEditFind");
  EXPECT_FALSE(d->isVisible()) << "found";
  EXPECT_EQ(window->Editor().Control().CurY(), 4) << "matched case, from the top";
}

// The "Searching . . ." window the user closed stops a folder search.
TEST_F(ToolsWindow, ClosedSearchWindowStopsTheFolderSearch) {
  for (int i = 0; i < 3; ++i) dir.Write("tree/f" + std::to_string(i) + ".c", "needle\n");
  tools_qt::TFrmSearchStatus status;
  status.show();
  EXPECT_TRUE(status.Show("Searching " + dir / "tree/f0.c", 0));
  EXPECT_EQ(status.Count().text(), "Items found 0");
  ScreenOf(status, "searching");
  status.close();
  std::vector<std::string> found;
  tools::FileSearch::Hooks hooks;
  hooks.addResult = [&](const std::string& l, const std::string&) { found.push_back(l); };
  tools::FileSearch search("needle", true, hooks);
  std::string error;
  EXPECT_TRUE(search.SearchDirectory(dir / "tree", true, &status, error));
  EXPECT_TRUE(found.empty());
}

// "Format Old" on the active document without a selection: the whole text.
TEST_F(ToolsWindow, FormatOldFormatsTheActiveDocument) {
  const std::string file = Source("fmt.c", "void main()\n{\nint a;\n   a=1+2;\n   if(a>1)\n   a--;\n}\n");
  Start();
  ASSERT_NE(window->OpenFileByType(file), nullptr);
  OnDialog<tools_qt::Tfsource>([&](tools_qt::Tfsource& f) {
    EXPECT_EQ(f.windowTitle(), "Format Source Code");
    EXPECT_FALSE(f.FormatSelection().isEnabled());
    EXPECT_FALSE(f.Option("Braces").isEnabled());
    f.Option("Trail brace at end of line").setChecked(true);
    EXPECT_TRUE(f.Option("Braces").isEnabled());
    f.Option("Trail brace at end of line").setChecked(false);
    f.Option("Key Words in Upper Case").setChecked(false);
    ScreenOf(f, "format_source");
    f.Format().click();
  });
  Trigger("ActionFormatFile");
  auto* doc = dynamic_cast<editor::TeditorFileMemo*>(Active());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetText(),
            "void main()\r\n{\r\n   int a;\r\n   a = 1 + 2;\r\n\r\n   if (a > 1)\r\n      a--;\r\n}\r\n\r\n");
  Screen("format_result");
}

// Format Source (Ctrl+F8) changes the document as an edit: it is marked
// modified, Save writes the formatted text and Undo takes it back.
TEST_F(ToolsWindow, FormatSourceIsAnEditThatSavesAndUndoes) {
  const std::string text = "void main()\n{\nint a;\n   a=1+2;\n}\n";
  const std::string file = Source("fmt2.c", text);
  Start();
  ASSERT_NE(window->OpenFileByType(file), nullptr);
  OnDialog<tools_qt::Tfsource>([&](tools_qt::Tfsource& f) {
    f.Option("Key Words in Upper Case").setChecked(false);
    f.Format().click();
  });
  Trigger("ActionEditformatSelection");
  auto* doc = dynamic_cast<editor::TeditorFileMemo*>(Active());
  ASSERT_NE(doc, nullptr);
  const std::string formatted = "void main()\r\n{\r\n   int a;\r\n   a = 1 + 2;\r\n}\r\n\r\n";
  EXPECT_EQ(doc->GetText(), formatted);
  EXPECT_TRUE(doc->IsModified());
  Trigger("ActionFileSave");
  EXPECT_EQ(ReadFile(file), "void main()\n{\n   int a;\n   a = 1 + 2;\n}\n\n") << "the file keeps its line ends";
  Trigger("ActionEditUndo");
  EXPECT_EQ(doc->GetText(), "void main()\r\n{\r\nint a;\r\n   a=1+2;\r\n}\r\n");
}

// The defaults count as assigned only where their programs are installed;
// the dialog stores what the user typed.
TEST_F(ToolsWindow, UserToolsDefaultsAndTheDialog) {
  std::filesystem::create_directories(kx::GetCaldraDir());
  std::ofstream(std::filesystem::path(kx::GetCaldraDir()) / "icd") << "";
  tools::InstallShellHooks();
  Start();
  const auto assigned = shell::ToolDialogs().IsUserToolAssigned;
  EXPECT_TRUE(assigned(1)) << "ICD on the Tools menu";
  EXPECT_FALSE(assigned(2)) << "BREVAN is not installed";
  // The defaults on the Tools menu (slots 1, 2) and the Program submenu (6, 7):
  // shown with their titles, enabled only where the program exists.
  window->UpdateActions();
  struct Entry {
    const char* action;
    const char* caption;
    bool enabled;
  };
  for (const Entry& e : {Entry{"tool1", "ICD", true}, Entry{"tool2", "BREVAN", false}, Entry{"tool6", "ICD", true},
                         Entry{"tool7", "BREVAN", false}}) {
    const QAction* q = window->Action(e.action);
    EXPECT_TRUE(q->isVisible()) << e.action;
    EXPECT_EQ(q->text(), e.caption) << e.action;
    EXPECT_EQ(q->isEnabled(), e.enabled) << e.action;
  }
  EXPECT_EQ(window->Action("tool6")->toolTip(), "Program with ICD");
  EXPECT_FALSE(window->Action("tool1")->icon().isNull()) << "the icon of icd";
  for (const char* free : {"tool3", "tool8", "tool11", "tool16"})
    EXPECT_FALSE(window->Action(free)->isVisible()) << free;
  OnDialog<tools_qt::Tfteskprgm>([&](tools_qt::Tfteskprgm& d) {
    EXPECT_EQ(d.Grid().item(0, 0)->text(), "ICD");
    d.Grid().item(4, 0)->setText("Lister");
    d.SetUsage(4, tools::kRightClick);
    d.Grid().item(4, 2)->setText("/bin/ls \"%F\"");
    for (int row = 0; row < d.Grid().rowCount(); ++row)
      EXPECT_GE(d.Grid().columnWidth(1), d.Grid().cellWidget(row, 1)->sizeHint().width()) << "usage of row " << row;
    ScreenOf(d, "user_tools");
    d.Apply().click();
  });
  Trigger("OptionsDebug");
  plat::IniFile ini(SettingsPath());
  EXPECT_EQ(ini.ReadString("usertools", "title5"), "Lister");
  EXPECT_EQ(ini.ReadInteger("usertools", "type5", 0), tools::kRightClick);
  EXPECT_EQ(ini.ReadString("usertools", "command5"), "/bin/ls {%F{");
  EXPECT_TRUE(assigned(16)) << "the program flags are recomputed after Apply";
  window->UpdateActions();
  EXPECT_TRUE(window->Action("tool16")->isVisible() && window->Action("tool16")->isEnabled());
  EXPECT_EQ(window->Action("tool16")->text(), "Lister") << "on the right-click menu";
}

// Print All offers the project's files in the check list and prints only
// those left checked: one PDF job per printed file.
TEST_F(FindWindow, PrintAllPrintsTheFilesLeftChecked) {
  OpenCompiled();
  struct PdfNames : kx::MessageBoxProvider {
    kx::MessageBoxProvider* other = &kx::GetMessageBoxProvider();
    std::string folder;
    std::vector<std::string> jobs;
    int Show(const std::string& m, const std::string& c, kx::MessageButtons b) override { return other->Show(m, c, b); }
    void ShowError(const std::string& message) override { other->ShowError(message); }
    bool ChooseFileName(const kx::FileDialogRequest&, std::string& path) override {
      jobs.push_back(folder + "/job" + std::to_string(jobs.size() + 1) + ".pdf");
      path = jobs.back();
      return true;
    }
  } pdfs;
  pdfs.folder = dir.MakeDir("pdf");
  kx::SetMessageBoxProvider(&pdfs);
  QPrinter& printer = editor_qt::SessionPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName({});
  std::vector<std::string> offered;
  OnDialog<tools_qt::Tfteskchecklist>([&](tools_qt::Tfteskchecklist& d) {
    for (int row = 0; row < d.List().count(); ++row) {
      offered.push_back(d.List().item(row)->text().toStdString());
      if (offered.back() != "main.c") d.List().item(row)->setCheckState(Qt::Unchecked);
    }
    ScreenOf(d, "print_all_check_list");
    OnDialog<editor_qt::PrintFileDialog>(
        [](editor_qt::PrintFileDialog& p) { p.findChild<QPushButton*>("btnOK")->click(); });
    d.ContinueButton().click();
  });
  Trigger("ActionProjectPrintAll");
  kx::SetMessageBoxProvider(pdfs.other);
  EXPECT_EQ(offered.size(), 2u) << "main.c and count.h";
  ASSERT_EQ(pdfs.jobs.size(), 1u) << "one job: main.c alone";
  const auto output = [](const char* program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput());
  };
  const QString pdf = QString::fromStdString(pdfs.jobs[0]);
  EXPECT_TRUE(output("pdfinfo", {pdf}).contains(QRegularExpression("Pages: +1\\n")));
  EXPECT_TRUE(output("pdftotext", {pdf, "-"}).contains("TOTAL++;")) << "main.c's text";
}

// The tools placed on the IDE's events run at the end of the start, before a
// build (no HEX file yet), after it and at exit once the settings are saved.
// A stand-in program records the HEX file it was given (none at the start:
// no project is open yet).
TEST_F(FindWindow, UserToolsRunOnTheIdeEvents) {
  const std::string hex = dir / "work/main.hex";
  const std::string tool = dir.Write("tool", "#!/bin/sh\necho \"$1\" > \"$0.$2\"\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  {
    plat::IniFile ini(SettingsPath());
    const std::pair<const char*, int> tools[] = {{"start", tools::kIdeStart},
                                                 {"before", tools::kBeforeBuild},
                                                 {"after", tools::kAfterBuild},
                                                 {"exit", tools::kIdeExit}};
    for (int n = 1; n <= 4; ++n) {
      const std::string key = std::to_string(n);
      ini.WriteString("usertools", "title" + key, tools[n - 1].first);
      ini.WriteInteger("usertools", "type" + key, tools[n - 1].second);
      ini.WriteString("usertools", "command" + key, tool + " %H " + tools[n - 1].first);
    }
  }
  tools::InstallShellHooks();
  std::vector<std::string> events;
  // The launcher ignores a start while the tool it started last still runs
  // (on a loaded machine the "Before Build" tool can outlive the compile):
  // each event waits for the tools before it to have ended.
  shell::ToolDialogs().RunUserToolForProject = [&events, hex,
                                                run = shell::ToolDialogs().RunUserToolForProject](int code) {
    events.push_back(std::to_string(code) + (std::filesystem::exists(hex) ? " with HEX" : ""));
    EXPECT_TRUE(WaitUntilEnded("tool")) << code;
    run(code);
  };
  Start();
  ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
  window->SelectCompilerByName("LUSK");
  Trigger("BuildAllAct");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  ASSERT_TRUE(Close());
  EXPECT_EQ(events, (std::vector<std::string>{"21", "23", "24 with HEX", "22 with HEX"}));
  // "tool." is the start's run without arguments.
  for (const std::string& name : {tool + ".", tool + ".before", tool + ".after", tool + ".exit"}) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ReadFile(name).empty(); }, 20000)) << name;
    EXPECT_EQ(ReadFile(name), name == tool + "." ? "\n" : hex + "\n") << name;
  }
}

// A tool titled MPLAB, with no MPLAB folder recorded, first runs the
// installation's Vixc "+SETUP" and waits for it; the project file keeps its
// part. A tool whose command names ICEPIC32 finds the emulator's settings
// in the file tesk.ini names.
TEST_F(FindWindow, UserToolsHandOffsBeforeTheyStart) {
  OpenCompiled();
  const std::string log = dir / "log";
  const std::string vixc = kx::GetVixcDir() + "vixc";
  std::filesystem::remove(vixc);
  dir.Write("suite/vixc", "#!/bin/sh\nsleep 0.2\necho \"setup $*\" >> \"" + log + "\"\n");
  const std::string tool = dir.Write("tool", "#!/bin/sh\necho \"tool $*\" >> \"" + log + "\"\n");
  for (const std::string& program : {vixc, tool})
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  {
    plat::IniFile ini(SettingsPath());
    ini.WriteString("usertools", "title1", "MPLAB IDE");
    ini.WriteInteger("usertools", "type1", tools::kToolsMenu);
    ini.WriteString("usertools", "command1", tool + " %H");
    ini.WriteString("usertools", "title2", "Emulator");
    ini.WriteInteger("usertools", "type2", tools::kToolsMenu);
    ini.WriteString("usertools", "command2", tool + " icepic32");
    ini.WriteString("Tools", "EmulatorSettingsFile", dir / "emu/icepic32.ini");
  }
  dir.MakeDir("emu");
  tools::InstallShellHooks();
  const std::string project = ReadFile(dir / "work/main.pjt");
  Trigger("tool1");
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(log).find("tool ") != std::string::npos; }, 20000));
  EXPECT_EQ(ReadFile(log), "setup +SETUP\ntool " + dir / "work/main.hex\n") << "the setup ended first";
  EXPECT_EQ(ReadFile(dir / "work/main.pjt"), project);
  // The launcher ignores a start while its last tool runs: the first one
  // must have ended.
  ASSERT_TRUE(WaitUntilEnded("tool"));
  Trigger("tool2");
  const plat::IniFile emulator(dir / "emu/icepic32.ini");
  EXPECT_EQ(emulator.ReadString("Main Window", "File"), dir / "work/main.cod");
  EXPECT_EQ(emulator.ReadString("Recent File List", "File1"), dir / "work/main.c");
}

}  // namespace

namespace {

// Two tools of one event or command, the first still running when the
// second comes: "Slow" waits for the file "slow.go", "Quick" leaves
// "quick.ran".
class SkippedTool : public FindWindow {
 protected:
  void WriteTools(int event) {
    slow = dir.Write("slow", "#!/bin/sh\nwhile [ ! -e \"$0.go\" ]; do sleep 0.05; done\n");
    quick = dir.Write("quick", "#!/bin/sh\ntouch \"$0.ran\"\n");
    for (const std::string& program : {slow, quick})
      std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    plat::IniFile ini(SettingsPath());
    ini.WriteString("usertools", "title1", "Slow");
    ini.WriteInteger("usertools", "type1", event);
    ini.WriteString("usertools", "command1", slow);
    ini.WriteString("usertools", "title2", "Quick");
    ini.WriteInteger("usertools", "type2", event);
    ini.WriteString("usertools", "command2", quick);
  }
  std::string LastOutputLine() {
    QListWidget& said = window->OutputForm().ErrorList();
    return said.count() ? said.item(said.count() - 1)->text().toStdString() : "";
  }
  void EndSlow() {
    dir.Write("slow.go", "");
    EXPECT_TRUE(WaitUntilEnded("slow"));
  }
  static constexpr const char* kSkipped = "User tool Quick was not started: the program started before it still runs.";
  std::string slow, quick;
};

// A tool started from the menu while the one before it still runs is
// skipped, and the Output window says so.
TEST_F(SkippedTool, AToolSkippedWhileTheOneBeforeRunsIsSaidInTheOutput) {
  WriteTools(tools::kToolsMenu);
  tools::InstallShellHooks();
  Start();
  Trigger("tool1");
  Trigger("tool2");
  EXPECT_EQ(LastOutputLine(), kSkipped);
  EXPECT_TRUE(window->OutputForm().isVisible());
  EndSlow();
  Trigger("tool2");
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(quick + ".ran"); }, 20000));
}

// A "Before Build" tool skipped is still said once the build is done: the
// compile's messages do not wipe the note, which follows them.
TEST_F(SkippedTool, AToolSkippedBeforeABuildIsSaidAfterTheCompile) {
  WriteTools(tools::kBeforeBuild);
  tools::InstallShellHooks();
  Start();
  ASSERT_GE(window->OpenProject(dir / "work/main.pjt"), 0);
  window->SelectCompilerByName("LUSK");
  Trigger("BuildAllAct");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_GT(window->OutputForm().ErrorList().count(), 1) << "the compile's messages";
  EXPECT_EQ(LastOutputLine(), kSkipped);
  EXPECT_TRUE(window->OutputForm().isVisible());
  EndSlow();
  EXPECT_FALSE(std::filesystem::exists(quick + ".ran"));
}

}  // namespace
