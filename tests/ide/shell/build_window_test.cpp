// The build road in the main window: the real compiler's HEX run in gpsim
// against gcc, the error list's line forms, and what the fake compiler
// library records and plays (modes, option bits, units and links, family
// switches, aborts, libraries that do not load, the debugger's checks).
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "acceptance_rig.h"
#include "editor_file.h"
#include "memo_widget.h"
#include "output_form.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project_options.h"
#include "run_tool.h"
#include "tesk_hooks.h"
#include "window_fixture.h"

using namespace shelltest;

namespace {

class BuildWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
    log = dir / "fake.log";
    script = dir.Write("fake.script", "");
    setenv("TESK_FAKE_COMPILER_LOG", log.c_str(), 1);
    setenv("TESK_FAKE_COMPILER_SCRIPT", script.c_str(), 1);
  }
  // The fake library installed as the compiler of a family.
  void Install(const char* code) {
    std::filesystem::copy_file(FAKE_COMPILER_PATH, root + "/dll/" + plat::LowerCase(code) + ".so");
  }
  void Script(const std::string& text) { dir.Write("fake.script", text); }
  // The recorded calls, each as its '|'-separated fields.
  std::vector<std::vector<std::string>> Calls() {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      size_t start = 0;
      for (size_t at; (at = line.find('|', start)) != std::string::npos; start = at + 1)
        fields.push_back(line.substr(start, at - start));
      fields.push_back(line.substr(start));
      calls.push_back(fields);
    }
    std::filesystem::remove(log);
    return calls;
  }
  std::string ProjectFile(const std::string& units, bool link) {
    return dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Target Data]\nFileList=main.c\n[Units]\n" + units +
                                          "Link=" + (link ? "1" : "0") + "\n");
  }
  void Trigger(const char* name) {
    window->UpdateActions();
    ASSERT_TRUE(window->Action(name)->isEnabled()) << name;
    window->Action(name)->trigger();
    QApplication::processEvents();
  }
  void Select(const char* code) {
    window->SelectCompilerByName(code);
    ASSERT_EQ(window->CompilerBox().currentText().toStdString().substr(0, std::string(code).size()), code);
  }
  std::string log, script;
};

// The file with the compile's date and time stamps masked: the texts
// ("14-Dec-26", "18:35" and "18:35:51") and the COFF header's time word.
std::string WithoutTimes(std::string text) {
  static const std::regex stamp(R"(\d\d-[A-Z][a-z][a-z]-\d\d|\d\d:\d\d(:\d\d)?)");
  text = std::regex_replace(text, stamp, "#");
  if (text.size() > 12 && text[0] == '\x34' && text[1] == '\x12') text.replace(4, 4, 4, '\0');
  return text;
}

// Fields of a recorded call.
enum Field { kLibrary, kSource, kDebugType = 6, kOptionBits = 11, kOutputSpec, kErrorSpec, kHostKind };

}  // namespace

TEST_F(BuildWindowTest, F9CompilesAProgramThatRunsLikeTheHostsBuild) {
  const std::string program =
      "int8 total;\n#ifdef __LUSK__\n#locate total = 0x10\n#endif\n"
      "void main(void) {\n  int8 i;\n  total = 0;\n  for (i = 1; i <= 10; i++) total += i * 3;\n}\n";
  Source("main.c", "#device PIC16C54\n" + program);
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Select("LUSK");
  window->activateWindow();
  QTest::keyClick(window.get(), Qt::Key_F9);
  QApplication::processEvents();
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  pic12::ProgramWords all, words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "work/main.hex"), all, error)) << error;
  const pic12::Part& part = *pic12::FindPart("16C54");
  for (const auto& [address, word] : all)
    if (address < uint32_t(part.programWords)) words[address] = word;
  EXPECT_EQ(acceptance::CompareWithHost(program, part, words, dir.MakeDir("host")), "");
}

// The IDE's Compile and Vixc go through one compile request: given the
// options the project's file formats stand for, they write the same files
// with the same contents.
TEST_F(BuildWindowTest, CompileAndVixcWriteTheSameFiles) {
  Source("main.c",
         "#device PIC16C54\nint8 a, b;\nvoid twice(void) { b = a * 2; }\n"
         "void main(void) {\n  a = 21;\n  twice();\n}\n");
  const std::string project = ProjectFile("Count=1\n1=main.c\n", false);
  // What the compile wrote: every file of the folder but the source and the
  // project files (the IDE keeps its own project file beside, which the
  // compile adds to).
  const auto outputs = [this] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "work")) {
      const std::string name = entry.path().filename().string();
      if (name != "main.c" && !name.ends_with(".pjt"))
        files[name] = WithoutTimes(testsupport::ReadFile(entry.path().string()));
    }
    return files;
  };
  Start();
  ASSERT_GE(window->OpenProject(project), 0);
  Select("LUSK");
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  const std::map<std::string, std::string> ide = outputs();
  window.reset();
  for (const auto& [name, text] : ide) std::filesystem::remove(dir / ("work/" + name));
  std::filesystem::remove(dir / "work/main.pjt");

  // The project's defaults: COFF debug file, all errors and warnings, call
  // tree and statistics, no list file, 8-bit HEX.
  const std::vector<std::string> vixc = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "HOME=" + dir.path(),
                                         SUITE_ROOT_DIR "/Vixc",
                                         "+FB",
                                         "+DF",
                                         "+EA",
                                         "+T",
                                         "+A",
                                         "+J",
                                         "+M",
                                         "+LN",
                                         "+O8",
                                         dir / "work/main.c"};
  ASSERT_EQ(testsupport::RunCaptured(vixc, dir / "vixc.log", 60), 0) << testsupport::ReadFile(dir / "vixc.log");
  const std::map<std::string, std::string> batch = outputs();
  ASSERT_TRUE(ide.contains("main.hex") && ide.contains("main.err"));
  EXPECT_EQ(batch, ide);
}

// A project as Project Options' Apply writes it (two units linked
// separately, the part, the output choices) is built alike by `Vixc BUILD=`
// and by the IDE's Build All, which takes the compiler from the project;
// the program runs in gpsim to the value its units compute.
TEST_F(BuildWindowTest, VixcBuildsTheProjectTheIdeWroteAsBuildAllDoes) {
  Source("main.c",
         "#device PIC16C54\nint8 total;\n#locate total = 0x10\nint8 twice(int8 v);\n"
         "void main(void) {\n  total = twice(21) + 1;\n}\n");
  Source("twice.c", "#device PIC16C54\nint8 twice(int8 v) { return v + v; }\n");
  tools::ProjectOptionsSetup setup;
  setup.projectDir = dir / "work/";
  setup.projectName = "prog";
  setup.settingsFile = SettingsPath();
  setup.families = kx::FamilyBit(kx::kFamily12Bit);
  std::string error;
  tools::ProjectOptions options = tools::LoadProjectOptions(setup, error);
  ASSERT_EQ(error, "");
  options.part = "PIC16C54";
  options.sources = {"main.c", "twice.c"};
  tools::SetMultipleUnits(options, true);
  options.linkSeparately = true;
  tools::ApplyQuestions no;
  no.confirm = [](const std::string&) { return false; };
  no.browseFolder = [](const std::string&, const std::string&, std::string&) { return false; };
  tools::ApplyResult applied;
  ASSERT_TRUE(tools::ApplyProjectOptions(options, setup, no, applied, error)) << error;
  const std::string project = dir / "work/prog.pjt";
  // The program's records, without the compiler's comment lines.
  const auto records = [this] {
    std::istringstream hex(testsupport::ReadFile(dir / "work/prog.hex"));
    std::string text;
    for (std::string line; std::getline(hex, line);)
      if (!line.starts_with(";")) text += line + "\n";
    return text;
  };

  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir / "work", SUITE_ROOT_DIR "/Vixc", "+CC", "BUILD=prog.pjt"},
                                     dir / "vixc.log", 60),
            0)
      << testsupport::ReadFile(dir / "vixc.log");
  const std::string batch = records();
  for (const char* name : {"prog.hex", "main.o", "twice.o"}) std::filesystem::remove(dir / ("work/" + std::string(name)));

  Start();
  ASSERT_GE(window->OpenProject(project), 0);
  EXPECT_EQ(window->CompilerBox().currentText().toStdString().substr(0, 4), "LUSK");
  EXPECT_TRUE(window->Project().ProjectLinked);
  Trigger("BuildAllAct");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_TRUE(std::filesystem::exists(dir / "work/twice.o"));
  EXPECT_EQ(records(), batch);

  pic12::ProgramWords words;
  ASSERT_TRUE(pic12::ReadInhx8m(batch, words, error)) << error;
  const pic12::Part& part = *pic12::FindPart("16C54");
  for (auto it = words.begin(); it != words.end();) it = it->first < uint32_t(part.programWords) ? std::next(it) : words.erase(it);
  pic12::RunOptions run;
  run.maxCycles = 2000;
  const pic12::RunResult result = pic12::RunInGpsim(part, words, run);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.ram.at(0x10), 43);
}

TEST_F(BuildWindowTest, DoubleClickOnEachLineFormGoesToItsLine) {
  const std::string main = Source("main.c", "a\nb\nc\nd\ne\nf\n");
  Start();
  window->OpenFileByType(main);
  shell_qt::TOutputForm& out = window->OutputForm();
  out.ClearLines();
  out.AddLine("Error[12]   " + main + " 3 : Undefined identifier");
  out.AddLine("*** Error 48 \"" + main + "\" Line 5(2,3): Expecting a (");
  out.AddLine("*** \"" + main + "\" Line 6: Error #7: Old form");
  out.AddLine("Error: The selected compiler: \"DURN\" is not installed on this PC");
  QListWidget& list = out.ErrorList();
  for (const auto& [row, line] : {std::pair{0, 2}, std::pair{1, 4}, std::pair{2, 5}}) {
    window->Editor().Control().SetCursorLine(0);
    const QPoint at = list.visualItemRect(list.item(row)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->Editor().Control().CurY(), line) << row;
  }
  // The keys go to the line shown, not to the list.
  QApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_End);
  QTest::keyClicks(focus, "X");
  EXPECT_EQ(window->Editor().Control().ActiveLines().Get(5), "fX");
  window->Editor().Control().SetCursorLine(0);
  out.SelectLine(3);  // names no line: opens nothing
  EXPECT_FALSE(out.GotoSelectedError());
  EXPECT_EQ(window->Editor().Control().CurY(), 0);
}

// F9 with no project current compiles the C source on the active tab as a
// project of its own (open a project, another file, Close Project, F9).
TEST_F(BuildWindowTest, F9AfterCloseProjectCompilesTheActiveFile) {
  Source("main.c", "#device PIC16C54\nvoid main(void) {}\n");
  const std::string other = Source("other.c", "#device PIC16C54\nint8 x;\nvoid main(void) { x = 1; }\n");
  const std::string project =
      dir.Write("work/main.pjt", "[PROJECT]\n[Target Data]\nFileList=main.c\n[Units]\nCount=1\n1=main.c\n");
  Start();
  ASSERT_GE(window->OpenProject(project), 0);
  Select("LUSK");
  Trigger("ActionCompile");  // Close Project needs the project's symbol file
  window->OpenFileByType(other);
  Trigger("ActionProjectClose");
  ASSERT_FALSE(window->Project().IsOpen());
  window->UpdateActions();
  EXPECT_TRUE(window->Action("ActionCompile")->isEnabled());
  QTest::keyClick(window.get(), Qt::Key_F9);
  QApplication::processEvents();
  EXPECT_TRUE(plat::FileExists(dir / "work/other.hex"));
  EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_EQ(window->Project().BasePath(), dir / "work/other");
}

TEST_F(BuildWindowTest, ModesOptionBitsUnitsAndTheLink) {
  Install("DURN");
  for (const char* unit : {"main.c", "u2.c", "u3.c"}) Source(unit);
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=3\n1=main.c (main)\n2=u2.c\n3=u3.c\n", true)), 0);
  Select("DURN");
  // '?' in a linked project compiles the main file as a unit.
  Trigger("ActionCompile");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][kLibrary], "durn.so");
  EXPECT_EQ(calls[0][kSource], dir / "work/main.c");
  EXPECT_EQ(calls[0][kOutputSpec], "E");
  EXPECT_EQ(calls[0][kOptionBits], "7");  // call tree, statistics, unit
  EXPECT_EQ(calls[0][kErrorSpec], dir / "work/main.err");
  EXPECT_EQ(calls[0][kHostKind], "8516");
  EXPECT_EQ(calls[0][10], "9");  // optimisation

  // Build All: every unit, last first, then the link of the three objects.
  Trigger("BuildAllAct");
  calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0][kSource], dir / "work/u3.c");
  EXPECT_EQ(calls[2][kSource], dir / "work/main.c");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[size_t(i)][kErrorSpec], ">>" + dir / "work/prog.err");
  EXPECT_EQ(calls[3][kSource], dir / "work/prog.hex");
  EXPECT_EQ(calls[3][kOutputSpec], "Lprog.hex=main.o,u2.o,u3.o");
  EXPECT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());

  // The first failure stops the build: no more units, no link.
  Script("@u2.c\nerr *** Error 12 \"" + dir / "work/u2.c" + "\" Line 1(1,3): Undefined identifier\n");
  Trigger("BuildAllAct");
  calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][kSource], dir / "work/u2.c");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, dir / "work/u2.c");
}

TEST_F(BuildWindowTest, QuistWritesCodDebugAndTryAsksForEachFamilyOnce) {
  Install("QUIST");
  Install("DURN");
  Install("KESH");
  Source("main.c");
  Start();
  const std::string pjt = ProjectFile("Count=1\n1=main.c\n", false);
  ASSERT_GE(window->OpenProject(pjt), 0);
  Select("QUIST");
  Trigger("ActionCompile");
  EXPECT_EQ(Calls().at(0)[kDebugType], "1");
  EXPECT_EQ(plat::IniFile(pjt).ReadInteger("fileformats", "debug", 0), 1);

  // DURN asks for KESH, KESH for DURN: each family compiles once.
  Script(
      "@durn.so\nerr *** Error 1 \"x.c\" Line 1: Wrong part - Try KESH\n"
      "@kesh.so\nerr *** Error 1 \"x.c\" Line 1: Wrong part - Try DURN\n");
  Select("DURN");
  Trigger("ActionCompile");
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][kLibrary], "durn.so");
  EXPECT_EQ(calls[1][kLibrary], "kesh.so");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
}

TEST_F(BuildWindowTest, ALibraryThatDoesNotLoadFailsTheCompileOnly) {
  dir.Write("suite/dll/yelm.so", "not a library");
  Source("main.c");
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Select("YELM");
  Trigger("ActionCompile");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back().rfind("error: ", 0), 0u) << dialogs.log.back();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->Action("ActionCompile")->isEnabled());
}

TEST_F(BuildWindowTest, EveryOpenOutputIsDetachedAndReloaded) {
  Install("DURN");
  Source("main.c");
  std::string outputs = "Output Files:\n";
  for (int i = 0; i < 130; ++i) {
    Source("out" + std::to_string(i) + ".txt", "old\n");
    outputs += std::string(17, ' ') + "out" + std::to_string(i) + ".txt\n";
  }
  dir.Write("work/main.sym", outputs + "\n");
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  for (int i = 0; i < 130; ++i) window->OpenFileByType(dir / ("work/out" + std::to_string(i) + ".txt"));
  ASSERT_EQ(window->Documents().Count(), 131);
  for (int i = 0; i < 130; ++i) dir.Write("work/out" + std::to_string(i) + ".txt", "new\n");
  Select("DURN");
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  for (int i = 0; i < window->Documents().Count(); ++i) {
    editor::TeditorfileBase* d = window->Documents().GetItem(i);
    if (plat::NameOf(d->FullName) == "main.c") continue;
    EXPECT_TRUE(d->IsOpen()) << d->FullName;
    EXPECT_EQ(plat::Trim(d->GetText()), "new") << d->FullName;
  }
}

TEST_F(BuildWindowTest, CancelReachesTheLibrarysAbort) {
  Install("DURN");
  Source("main.c");
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Select("DURN");
  Script("@\nprogress 100 0 Compiling\nwait-abort\n");
  // Cancel once the library reports its progress (so inside its COMPILE).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
    if (shell_qt::BuildRoadOf(*window).StatusWindow().Line(1).text() != "Compiling") return;
    poll.stop();
    QTest::mouseClick(&shell_qt::BuildRoadOf(*window).StatusWindow().CancelLabel(), Qt::LeftButton);
  });
  poll.start(5);
  Trigger("ActionCompile");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  ASSERT_GT(window->OutputForm().ErrorList().count(), 0);
  EXPECT_NE(window->OutputForm().ErrorList().item(0)->text().indexOf("Compile aborted"), -1);
}

TEST_F(BuildWindowTest, CheckDebugBuildOffersTheMissingSwitches) {
  Install("DURN");
  Source("main.c");
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Select("DURN");
  const std::string sym = dir / "work/prog.sym";
  // A debuggable build: nothing asked, nothing compiled.
  dir.Write("work/prog.sym", "Compiler Settings:\n    ICD Provisions: Yes\n    Debug/COFF: prog.cof\n");
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(Calls().empty());
  // Without ICD code: No keeps it as it is and answers false.
  dir.Write("work/prog.sym", "Compiler Settings:\n    Debug/eCOD: prog.cod\n");
  dialogs.Button(2);
  EXPECT_FALSE(window->CheckDebugBuild(true));
  EXPECT_TRUE(Calls().empty());
  // Yes compiles once with the ICD bit; the next compile is plain again.
  // Only what the compile wrote decides: this compiler leaves the symbol
  // file as it was, without ICD provisions, and the answer is false.
  dialogs.Button(3);
  EXPECT_FALSE(window->CheckDebugBuild(true));
  EXPECT_EQ(dialogs.log.back(), "error: The debugger cannot start: the program has no ICD provisions (" + sym + ").");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][kOptionBits], "43");
  Trigger("ActionCompile");
  EXPECT_EQ(Calls().at(0)[kOptionBits], "3");
  // No debug file either: Yes to COFF writes it and compiles, for the
  // debugger too.
  dir.Write("work/prog.sym", "Compiler Settings:\n    ICD Provisions: Yes\n");
  dialogs.Button(3);
  EXPECT_FALSE(window->CheckDebugBuild(true));
  EXPECT_EQ(dialogs.log.back(),
            "error: The debugger cannot start: the compile wrote no Expanded COD or COFF file (" + sym + ").");
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][kOptionBits], "43");
  // Without a symbol file: the message, then the compile.
  std::filesystem::remove(sym);
  dialogs.log.clear();
  EXPECT_FALSE(window->CheckDebugBuild(true));
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{
                             "error: Project must be compiled first.",
                             "error: The debugger cannot start: the compile wrote no symbol file (" + sym + ")."}));
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(BuildWindowTest, HoldUpKeepsTheFirstErrorShownUntilAKey) {
  Install("DURN");
  Source("main.c", "void main(void) {\n  x = 1;\n}\n");
  const std::string pjt = ProjectFile("Count=1\n1=main.c\n", false);
  std::ofstream(pjt, std::ios::app) << "[fileformats]\nerror=2\nstayupne=8\n";  // "Hold Up"
  Start();
  ASSERT_GE(window->OpenProject(pjt), 0);
  Select("DURN");
  Script(
      "@\nprogress 100 0 Compiling main.c\nprogress 70 0 Pass 2\nprogress 80 0 HEX\nprogress 90 0 SYM\n"
      "first 2 Undefined identifier   x\n"
      "err *** Error 12 \"" +
      dir / "work/main.c" +
      "\" Line 2(3,3): Undefined identifier   x\n"
      "err >>> Warning 203 \"" +
      dir / "work/main.c" +
      "\" Line 1(1,4): Condition always TRUE\n"
      "err       1 Errors,  1 Warnings.\n");
  kxui::Tfteskcomp& status = shell_qt::BuildRoadOf(*window).StatusWindow();
  HoldWatch watch(status, [&] {
    EXPECT_EQ(status.Line(2).text().toStdString(), "main.c,  Line 2");
    EXPECT_EQ(status.Line(3).text().toStdString(), "Undefined identifier   x");
    ScreenOf(status, "compile_status_error");
  });
  Trigger("ActionCompile");
  EXPECT_TRUE(watch.held);
  EXPECT_FALSE(status.isVisible());
  EXPECT_EQ(window->OutputForm().ErrorList().count(), 3);
  EXPECT_EQ(window->Editor().Control().CurY(), 1);
  ScreenOf(window->OutputForm(), "output_window");
  Screen("compile_error_fake_family");
}

TEST_F(BuildWindowTest, ToolDialogHooksServeProjectOptionsAndLookUpPart) {
  Install("DURN");
  Source("main.c");
  shell::ProjectOptionsRequest seen;
  shell::Hooks().ShowProjectOptions = [&](shell::ProjectOptionsRequest& r) {
    seen = r;
    r.includePath = "/opt/inc";
    return true;
  };
  shell::Hooks().SelectTargetChip = [](uint8_t families) { return families & 1 ? "PIC16C54" : ""; };
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Trigger("ActionProjectIncludeDirs");
  EXPECT_EQ(seen.page, 1);
  EXPECT_EQ(seen.projectName, "prog");
  EXPECT_EQ(window->Project().IncludePath, "/opt/inc");
  Select("DURN");
  Trigger("SelectCompilerFromPart");  // a 12-bit part: its family's compiler
  EXPECT_EQ(window->CompilerBox().currentText().toStdString().substr(0, 4), "LUSK");

  // Manual Create: the dialog writes a new project around the chosen main
  // file (a name without extension is a ".c"); a cancelled dialog changes nothing.
  const std::string blink = dir.Write("new/blink.c", "int b;\n");
  shell::Hooks().ShowProjectOptions = [&](shell::ProjectOptionsRequest& r) {
    seen = r;
    dir.Write("new/blink.pjt", "[Units]\nCount=1\n1=blink.c\n");
    return true;
  };
  dialogs.Text(dir / "new/blink");
  Trigger("ManualCreateAct");
  EXPECT_TRUE(seen.create);
  EXPECT_EQ(seen.mainFile, blink);
  EXPECT_EQ(seen.projectDir + seen.projectName, dir / "new/blink");
  EXPECT_EQ(window->Project().BasePath(), dir / "new/blink");
  ASSERT_NE(window->GetActiveEditorFile(), nullptr);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, blink);
  EXPECT_EQ(window->Documents().Count(), 1) << "the other documents were closed";
  EXPECT_EQ(window->Session().reopenProjects.front(), dir / "new/blink.pjt");
  shell::Hooks().ShowProjectOptions = [](shell::ProjectOptionsRequest&) { return false; };
  dialogs.Text(Source("other.c"));
  Trigger("ProjectManualAction");
  EXPECT_EQ(window->Project().BasePath(), dir / "new/blink");
  EXPECT_EQ(window->Documents().Count(), 1);
  // Without the tool dialogs their commands stay disabled.
  shell::Hooks() = {};
  window.reset();
  Start();
  window->UpdateActions();
  EXPECT_FALSE(window->Action("OptionsInclude")->isEnabled());
  EXPECT_FALSE(window->Action("SelectCompilerFromPart")->isEnabled());
  EXPECT_FALSE(window->Action("ManualCreateAct")->isEnabled());
}

TEST_F(BuildWindowTest, FoldersWithBlanksAndOddBytesAndAMissingErrorFile) {
  Install("DURN");
  const std::string main = dir.Write("my w\xC3\xB6rk \xFF/main.c", "int a;\nint b;\n");
  const std::string pjt =
      dir.Write("my w\xC3\xB6rk \xFF/prog.pjt", "[Target Data]\nFileList=main.c\n[Units]\nCount=1\n1=main.c\n");
  Start();
  ASSERT_GE(window->OpenProject(pjt), 0);
  Select("DURN");
  Script("@\nerr *** Error 12 \"" + main + "\" Line 2(1,3): Undefined identifier\n");
  Trigger("ActionCompile");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  EXPECT_EQ(Calls().at(0)[kSource], main);
  EXPECT_EQ(window->GetActiveEditorFile()->FullName, main);
  EXPECT_EQ(window->Editor().Control().CurY(), 1);

  // A compile that leaves no error file is no success.
  Script("@\nno-error-file\n");
  Trigger("ActionCompile");
  EXPECT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back().rfind("error: The compile wrote no error file", 0), 0u) << dialogs.log.back();
}

// A project in a folder whose name is not ASCII: the list file the compile
// wrote names it in the file system's UTF-8, and the list view shows the
// name's characters (a byte each in the editor), not the UTF-8 bytes.
TEST_F(BuildWindowTest, TheListViewShowsANonAsciiFolderName) {
  dir.Write("work/caf\xC3\xA9/main.c", "#device PIC16C54\nint8 x;\nvoid main(void) { x = 1; }\n");
  const std::string project = dir.Write("work/caf\xC3\xA9/main.pjt",
                                        "[PROJECT]\n[Target Data]\nFileList=main.c\n[Units]\nCount=1\n1=main.c\n");
  Start();
  ASSERT_GE(window->OpenProject(project), 0);
  Select("LUSK");
  Trigger("ActionCompile");
  ASSERT_FALSE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  ASSERT_NE(testsupport::ReadFile(dir / "work/caf\xC3\xA9/main.lst").find("caf\xC3\xA9/main."), std::string::npos)
      << "the file keeps the name's bytes";
  Trigger("ActionViewList");
  ASSERT_EQ(plat::NameOf(window->GetActiveEditorFile()->FullName), "main.lst");
  std::string header;
  const auto& lines = window->Editor().Control().ActiveLines();
  for (int i = 0; i < lines.Count() && header.empty(); ++i)
    if (lines.Get(i).find("Filename:") != std::string::npos) header = lines.Get(i);
  EXPECT_NE(header.find("/work/caf\xE9/main."), std::string::npos) << header;
}

namespace {

// Enable never debugs a stale build: a source the symbol file lists that
// was written after it, a last compile that failed, or a source edited and
// not saved make the check compile for the debugger first, without a
// question; a compile that fails answers false, and no session starts.
TEST_F(BuildWindowTest, CheckDebugBuildCompilesAStaleBuildFirst) {
  Install("DURN");
  const std::string source = Source("main.c");
  Start();
  ASSERT_GE(window->OpenProject(ProjectFile("Count=1\n1=main.c\n", false)), 0);
  Select("DURN");
  const std::string sym = dir.Write("work/prog.sym", "Project Files:\n    main.c\n\nCompiler Settings:\n"
                                                     "    ICD Provisions: Yes\n    Debug/COFF: prog.cof\n");
  const auto built = std::filesystem::last_write_time(sym);
  const auto sourceWritten = [&](int seconds) {
    std::filesystem::last_write_time(source, built + std::chrono::seconds(seconds));
  };
  const auto compiledForTheDebugger = [&] {
    const auto calls = Calls();
    return calls.size() == 1 && calls[0][kOptionBits] == "43";
  };
  sourceWritten(-2);
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(Calls().empty()) << "up to date";
  sourceWritten(2);
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(compiledForTheDebugger());
  EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);

  // F9 fails: the build is stale though no source is newer, and stays so
  // while the compile fails.
  sourceWritten(-2);
  Script("@\nerr *** Error 12 \"" + source + "\" Line 1(1,3): Undefined identifier\n");
  Trigger("ActionCompile");
  ASSERT_TRUE(shell_qt::BuildRoadOf(*window).LastCompileFailed());
  Calls();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(window->CheckDebugBuild(true)) << pass;
    EXPECT_TRUE(compiledForTheDebugger()) << pass;
  }
  Script("");
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(compiledForTheDebugger());
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(Calls().empty()) << "mended and built";

  // Edited and not saved: the compile saves it first.
  editor::TeditorfileBase* document = window->OpenFileByType(source);
  ASSERT_NE(document, nullptr);
  document->SetText("int y;\n");
  document->SetModified(true);
  EXPECT_TRUE(window->CheckDebugBuild(true));
  EXPECT_TRUE(compiledForTheDebugger());
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(testsupport::ReadFile(source).substr(0, 6), "int y;");
}

}  // namespace
