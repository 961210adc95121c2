// The programs the IDE starts, played against fake programs (scripts in a
// temporary installation root that record their arguments), and the COFF
// view against gputils' own dump of the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tesk_actions.h"
#include "tesk_programs.h"

using namespace shell;
using testsupport::ReadFile;

namespace {

// Plays the commands that start outside programs against shell scripts in a temporary installation
// root. Two records are checked: the .args file each script appends to, for what a program was
// given, and `log`, where the host callbacks write what the IDE did. A test first fills
// ToolDialogs() and writes its scripts, then builds `programs` with MAKE_PROGRAMS() and runs
// commands by action name through Run. Many starts return while the program still runs, so those
// tests poll launcher().Busy() before reading a record or starting the next program. The last
// tests compare the COFF view with the names gpvo prints.
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    dir.MakeDir("root/dll");
    kx::ResetDirs(dir / "root/tesk");
    // ToolDialogs() is shared by the whole process. It is emptied here and in TearDown so that a
    // hook holding references to one test's locals cannot be called by the next test.
    ToolDialogs() = {};
    // The callbacks read `base` and `part` when they are called, so a test may change either after
    // MAKE_PROGRAMS().
    host.ProjectBase = [this] { return base; };
    host.PartName = [this] { return part; };
    host.CloseAll = [this] {
      log += "close all;";
      return true;
    };
    host.OpenFile = [this](const std::string& f) {
      log += "open " + f + ";";
      // This index comes back through ShowPlain: the file comparison below expects "plain 0".
      return 0;
    };
    host.OpenReadOnly = [this](const std::string& f, const std::string& caption) {
      log += "view " + f + " as " + caption + ";";
      return 1;
    };
    host.TakeNewText = [this](const std::string& f) { log += "fresh " + f + ";"; };
    host.BusyCursor = [this](bool on) { log += on ? "busy;" : "idle;"; };
    host.ShowMessage = [this](const std::string& m) { log += "message " + m + ";"; };
  }
  void TearDown() override {
    ToolDialogs() = {};
    kx::ResetDirs();
  }

  // A program of the installation that appends its arguments, one per line
  // between brackets, to <name>.args, then runs `then`.
  void FakeProgram(const std::string& name, const std::string& then = "") {
    // The record is appended to, so several runs add up, and "---" closes each one: a start
    // without arguments leaves "---\n". Quoting "$@" keeps an argument with spaces on one line.
    // `then` comes last, so the record is complete even while a script is held waiting.
    const std::string path = dir.Write("root/" + name,
                                       "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" +
                                           Record(name) + "'\necho --- >> '" + Record(name) + "'\n" + then + "\n");
    ::chmod(path.c_str(), 0755);
  }
  std::string Record(const std::string& name) { return dir / ("root/" + name + ".args"); }
  // A program that never ran has no record and reads as "", which differs from the "---\n" of a
  // run without arguments.
  std::string Args(const std::string& name) { return plat::FileExists(Record(name)) ? ReadFile(Record(name)) : ""; }
  // Runs a command's handler as the main window does.
  void Run(const char* action) {
    // The action set lasts for one call only. What must survive between commands, such as a
    // running program, is held by `programs`.
    ActionSet actions;
    programs.Install(actions);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(actions.Execute(FindAction(action))) << action;
  }
  std::string Settings() { return kx::GetSettingsFileName(); }

  testsupport::TempDir dir;
  std::string base, part, log;
  ProgramHost host;
  // Built with an empty host, because the callbacks are filled in only by SetUp. A test replaces
  // it before running a command.
  TeskPrograms programs{ProgramHost{}};
};

// Use it after the host and the scripts are ready. Whatever a test sets on the launcher, such as
// UrlOpener, must come after it, since the assignment replaces the object.
#define MAKE_PROGRAMS() programs = TeskPrograms(host)

TEST_F(Programs, DeviceEditorGetsTheSwitchJoinedToThePart) {
  FakeProgram("morvane");
  MAKE_PROGRAMS();
  part = "PIC16F877A";
  // Each start has to end before the next one: a busy launcher ignores a start, and its run would
  // be missing from the record.
  for (const char* action : {"ActionToolsDeviceEditor", "ErrataAction", "SpecialRegistersAct", "ActionToolsDeviceSelector"}) {
    Run(action);
    while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Without a part the editor gets the bare switch, "[+C]". The selector's "[+S]" carries no part
  // even though `part` was set when it ran.
  part.clear();
  Run("ActionToolsDeviceEditor");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Args("morvane"), "[+CPIC16F877A]\n---\n[+EPIC16F877A]\n---\n[+RPIC16F877A]\n---\n[+S]\n---\n[+C]\n---\n");
}

TEST_F(Programs, ASecondStartWhileTheFirstRunsIsIgnored) {
  const std::string release = dir / "release";
  // The script polls for the `release` file, so the test decides when the program ends and does
  // not depend on timing.
  FakeProgram("pelto", "while [ ! -e '" + release + "' ]; do sleep 0.02; done");
  MAKE_PROGRAMS();
  Run("ActionToolsNumericConverter");
  EXPECT_TRUE(programs.launcher().Busy());
  Run("ActionToolsNumericConverter");
  Run("RudmarAction");  // the same launcher: ignored as well
  dir.Write("release", "");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One "---" means one run: the second start was dropped, not queued until the first had ended.
  EXPECT_EQ(Args("pelto"), "---\n");
  // `release` still exists, so this run ends at once and adds the second "---".
  Run("ActionToolsNumericConverter");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Args("pelto"), "---\n---\n");
  EXPECT_EQ(Args("rudmar"), "");
}

TEST_F(Programs, MissingOrNonExecutableProgramsDoNothing) {
  MAKE_PROGRAMS();
  Run("FlowChartAction");
  EXPECT_FALSE(programs.launcher().Busy());
  // Written without FakeProgram, which would set the execute bit. If the script ran all the same,
  // it would leave `ran` behind.
  dir.Write("root/strovan", "#!/bin/sh\ntouch '" + (dir / "ran") + "'\n");  // not executable
  Run("FlowChartAction");
  EXPECT_FALSE(programs.launcher().Busy());
  EXPECT_FALSE(plat::FileExists(dir / "ran"));
  // A folder normally has execute permission too, so testing that bit alone would not refuse it.
  EXPECT_FALSE(programs.launcher().Start(dir / "root", {}, true));  // a folder
  // These failures are silent: no message reaches the host.
  EXPECT_EQ(log, "");
}

TEST_F(Programs, ProgramsAreFoundIgnoringCase) {
  // Other tests write this program as `strovan`. Only the capital differs, which makes it another
  // name on a case-sensitive file system.
  FakeProgram("Strovan");
  MAKE_PROGRAMS();
  Run("newFlowChartAction");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Args("Strovan"), "---\n");
}

// The wizard writes its hand-back keys into the settings file.
TEST_F(Programs, WizardHandBackOpensTheGeneratedFile) {
  const std::string made = dir.Write("proj/main.c", "void main(){}\n");
  FakeProgram("teskwiz", "printf '[WIZZARD]\\nLAST-STATUS=1\\nLAST-FILE=" + made + "\\n' > '" + Settings() + "'");
  // The script's redirection creates the settings file but not its folder, so the folder has to
  // exist first.
  plat::CreateDirectories(plat::FolderOf(Settings()));
  MAKE_PROGRAMS();
  Run("wizardaction");
  // The log is read with no wait, so the command itself must wait for the wizard to end before it
  // looks at the hand-back. The open files are closed before the new one is opened.
  EXPECT_EQ(log, "close all;open " + made + ";");
}

TEST_F(Programs, ACancelledWizardChangesNothing) {
  plat::CreateDirectories(plat::FolderOf(Settings()));
  // The named file exists, so LAST-STATUS=0 is the only thing that keeps it from being opened.
  const std::string made = dir.Write("proj/main.c", "");
  FakeProgram("jaskwiz", "printf '[WIZZARD]\\nLAST-STATUS=0\\nLAST-FILE=" + made + "\\n' > '" + Settings() + "'");
  MAKE_PROGRAMS();
  Run("Wizard24Action");
  EXPECT_EQ(Args("jaskwiz"), "---\n");
  // A hand-back naming a file that does not exist changes nothing either.
  FakeProgram("teskwiz", "printf '[WIZZARD]\\nLAST-STATUS=1\\nLAST-FILE=/no/such.c\\n' > '" + Settings() + "'");
  Run("ProjectWizardAction");
  EXPECT_EQ(log, "");
  // A settings file that does not exist gives an empty hand-back.
  EXPECT_EQ(WizardHandBack(dir / "none.ini"), "");
}

TEST_F(Programs, DocumentationPassesFourArgumentsThenStartsTheRtfEditor) {
  // The folder, template and document names hold spaces, which shows that each path reaches the
  // generator as a single argument.
  base = dir / "my proj/main";
  const std::string output = dir / "out dir/main doc.rtf";
  dir.Write("out dir/main doc.rtf", "stale");  // replaced once the new one is whole
  ToolDialogs().ShowGenerateDocumentation = [&](const std::string& projectFile) {
    EXPECT_EQ(projectFile, base + ".pjt");
    // The last field becomes the first argument: true gives "[1]" here, and false gives "[0]" in
    // NoRtfEditorWhenTheGeneratorWroteNothing.
    return DocumentationRequest{dir / "tmpl dir/my template.rtf", output, true};
  };
  // Writes only when its fourth argument names no existing file, so passing the document's own
  // path would leave "stale" in place.
  FakeProgram("Orvane", "test -e \"$4\" || echo made > \"$4\"");
  FakeProgram("rudmar");
  MAKE_PROGRAMS();
  Run("GenDocumentationAct");
  // The generator writes a new file beside the document, which it refuses
  // to replace.
  const std::string args = Args("Orvane");
  // The text stops at the bracket that opens the fourth argument. That one is compared by its
  // beginning only, ".main doc.rtf." in the document's folder, because the rest of the temporary
  // name is not fixed.
  const std::string fixed = "[1]\n[" + dir / "tmpl dir/my template.rtf" + "]\n[" + base + ".esym]\n[";
  EXPECT_EQ(args.substr(0, fixed.size()), fixed);
  EXPECT_EQ(args.substr(fixed.size(), (dir / "out dir/.main doc.rtf.").size()), dir / "out dir/.main doc.rtf.");
  EXPECT_EQ(ReadFile(output), "made\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out dir"), {}), 1) << "nothing left beside";
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The editor is given the document's final name, not the temporary one. It is started without
  // waiting, hence the poll before its record is read.
  EXPECT_EQ(Args("rudmar"), "[" + output + "]\n---\n");
  EXPECT_EQ(log, "");
}

// The user's edited document stays until a new one is written whole: not
// when the generator writes nothing (no symbol file), nor when it cannot
// start because a program started before it still runs (then it says so).
TEST_F(Programs, TheOldDocumentStaysUntilTheNewOneIsWhole) {
  base = dir / "p/prog";
  const std::string output = dir.Write("p/prog.rtf", "{\\rtf1 edited by the user}");
  ToolDialogs().ShowGenerateDocumentation = [&](const std::string&) {
    return DocumentationRequest{dir / "t.rtf", output, false};
  };
  // With no `then`, this generator records its arguments and exits without writing a document.
  FakeProgram("orvane");
  FakeProgram("rudmar");
  const std::string release = dir / "release";
  // Keeps the launcher occupied until `release` is written, so that the second attempt below meets
  // a running program.
  FakeProgram("pelto", "while [ ! -e '" + release + "' ]; do sleep 0.02; done");
  MAKE_PROGRAMS();
  Run("GenDocumentationAct");
  EXPECT_EQ(ReadFile(output), "{\\rtf1 edited by the user}");
  EXPECT_EQ(Args("rudmar"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "p"), {}), 1) << "nothing left beside";

  Run("ActionToolsNumericConverter");
  // If nothing were running, the second attempt would start the generator and the checks after it
  // would test something else.
  ASSERT_TRUE(programs.launcher().Busy());
  Run("GenDocumentationAct");
  dir.Write("release", "");
  EXPECT_EQ(ReadFile(output), "{\\rtf1 edited by the user}");
  EXPECT_EQ(log, "message The documentation was not generated: a program started from the IDE is still running;");
  const std::string runs = Args("orvane");
  // The first and the last "---" are the same one, so the refused attempt added no run to that of
  // the first attempt.
  EXPECT_EQ(runs.find("---"), runs.rfind("---")) << "one run of the generator";
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(Programs, NoRtfEditorWhenTheGeneratorWroteNothing) {
  base = dir / "p/main";
  ToolDialogs().ShowGenerateDocumentation = [&](const std::string&) {
    return DocumentationRequest{dir / "t.rtf", dir / "o.rtf", false};
  };
  FakeProgram("orvane");
  FakeProgram("rudmar");
  FakeProgram("strovan");
  MAKE_PROGRAMS();
  Run("GenDocumentationAct");
  EXPECT_EQ(Args("orvane").substr(0, 4), "[0]\n");
  // Kept whole for the comparison at the end: records only grow, so an unchanged one proves that
  // no further run took place.
  const std::string first = Args("orvane");
  EXPECT_EQ(Args("rudmar"), "");
  // The next start does not wait: the flag is set per start.
  Run("FlowChartAction");
  // Either condition shows that the program was started, since a short script may have ended
  // before Busy() is asked.
  EXPECT_TRUE(programs.launcher().Busy() || !Args("strovan").empty());
  // Cancelling the dialog starts nothing.
  ToolDialogs().ShowGenerateDocumentation = [](const std::string&) { return DocumentationRequest{}; };
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Run("GenDocumentationAct");
  EXPECT_EQ(Args("orvane"), first);
}

TEST_F(Programs, ToolDialogCommandsNeedTheirDialog) {
  MAKE_PROGRAMS();
  ActionSet actions;
  programs.Install(actions);
  // With ToolDialogs() empty, Install gives these commands no handler at all, instead of one that
  // does nothing.
  for (const char* name : {"ActionToolsDisassembler", "ActionViewCOD", "GenDocumentationAct", "ActionToolsFileCompare",
                           "sxwizardaction", "ActionViewFuses", "tool1"})
    EXPECT_FALSE(actions.HasHandler(FindAction(name))) << name;
  ToolDialogs().ShowDisassemblerDialog = [] { return std::string("/p/main.dis"); };
  ToolDialogs().RunSxProjectWizard = [this] { return dir.Write("sx/main.c", ""); };
  ToolDialogs().ShowValidFuses = [this](const std::string& f) { log += "fuses " + f + ";"; };
  // A comparison written: opened, then shown without highlighting; none
  // written (Cancel): nothing.
  std::vector<std::string> compared = {"", "/p/compare.$$$"};
  ToolDialogs().CompareFiles = [&compared] {
    // Taken from the back: the first comparison gets "/p/compare.$$$" and the second gets "",
    // which is what Cancel returns.
    const std::string file = compared.back();
    compared.pop_back();
    return file;
  };
  host.ShowPlain = [this](int index) { log += "plain " + std::to_string(index) + ";"; };
  // Built again because ShowPlain has just been added to the host. The handlers then go into a new
  // action set, as the first was filled while the hooks were missing.
  MAKE_PROGRAMS();
  ActionSet more;
  base = "/p/main";
  programs.Install(more);
  more.Execute(FindAction("ActionToolsDisassembler"));
  more.Execute(FindAction("sxwizardaction"));
  more.Execute(FindAction("ActionViewFuses"));
  more.Execute(FindAction("ActionToolsFileCompare"));
  more.Execute(FindAction("ActionToolsFileCompare"));
  // The disassembler's file is just opened, while the project wizard closes everything first. The
  // fuses dialog gets the project file, `base` plus ".pjt". The comparison announces new text
  // before opening it, and the cancelled one adds nothing.
  EXPECT_EQ(log, "open /p/main.dis;close all;open " + dir / "sx/main.c" + ";fuses /p/main.pjt;fresh /p/compare.$$$;open /p/compare.$$$;plain 0;");
}

TEST_F(Programs, CodViewDumpsBesideTheFileUnderItsName) {
  base = dir / "p/main";
  ToolDialogs().DumpCodFile = [this](const std::string& cod, const std::string& dump, const std::string& list, bool o) {
    log += cod + "|" + dump + "|" + list + "|" + (o ? "1" : "0") + ";";
  };
  MAKE_PROGRAMS();
  Run("ActionViewCOD");
  const std::string cod = base + ".COD";
  // The .COD file does not exist, yet its name still goes to the dump hook. The dump is announced
  // as new text before it is viewed, and the caption is the name of the COD file, not that of the
  // dump.
  EXPECT_EQ(log, cod + "|" + cod + ".txt|" + base + ".lst|0;fresh " + cod + ".txt;view " + cod + ".txt as main.COD;");
  // A compile for COFF: the COFF file is shown instead of a missing .COD.
  dir.Write("p/main.cof", "");
  log.clear();
  Run("ActionViewCOD");
  // The COFF view starts by setting the busy cursor. A "|" could come only from DumpCodFile, so
  // its absence shows that the COD dump was not made.
  EXPECT_EQ(log.substr(0, 5), "busy;") << log;
  EXPECT_EQ(log.find("|"), std::string::npos) << log;
  log.clear();
  // With no project neither view has a file to show, and neither says anything.
  base.clear();
  Run("ActionViewCOD");
  Run("ActionViewCOFF");
  EXPECT_EQ(log, "");
}

TEST_F(Programs, WebPagesOnlyHttp) {
  plat::CreateDirectories(plat::FolderOf(Settings()));
  plat::IniFile(Settings()).WriteString("WEB_PAGES", "download", "file:///etc/passwd");
  plat::IniFile(Settings()).WriteString("WEB_PAGES", "news", "https://example.org/n");
  plat::IniFile(Settings()).WriteString("WEB_PAGES", "home", "file:///home");
  std::vector<std::string> opened;
  MAKE_PROGRAMS();
  // Collects the addresses instead of starting a browser.
  programs.launcher().UrlOpener = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  Run("DownloadSWUpdates");
  Run("InternetDataSheet");
  Run("CheckUpdatesAct");  // no update tool: the update page
  Run("VIXHomeAct");       // not a web address: nothing
  programs.CompilerNews();
  // An ASSERT, because the lines below index the list. Five commands give three pages: a setting
  // that is no web address opens nothing, and a page with no setting uses the built-in address.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "https://www.vixc.example/data.shtml");
  EXPECT_EQ(opened[1], "https://www.vixc.example/cgi-bin/update.cgi?software=VERSIONS");
  EXPECT_EQ(opened[2], "https://example.org/n");
  for (const char* bad : {"ftp://x", "javascript:alert(1)", "http://", "/bin/sh", ""}) EXPECT_FALSE(IsWebAddress(bad));
}

TEST_F(Programs, UpdateToolWhenItExists) {
  dir.MakeDir("root/download");
  FakeProgram("download/vixDownload");
  // Repeated now that root/download exists; the call in SetUp came before it.
  kx::ResetDirs(dir / "root/tesk");
  MAKE_PROGRAMS();
  Run("SetupDownLoadAct");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Run("CheckUpdatesAct");
  while (programs.launcher().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Set-up passes "+SETUP" and the update check passes nothing. Without the tool, the same check
  // opens a web page, as WebPagesOnlyHttp shows.
  EXPECT_EQ(Args("download/vixDownload"), "[+SETUP]\n---\n---\n");
}

// ---- COFF view

// Section and symbol names as gpvo prints them.
std::set<std::string> GpvoNames(const std::string& listing) {
  // Takes names from two kinds of line: the second word of a line that starts with "Name" and,
  // once "Symbol Table" has been seen, the second word of each row that starts with a
  // four-character word beginning with a digit. A row "0001 counter" would give "counter".
  std::set<std::string> names;
  std::istringstream in(listing);
  std::string line;
  bool symbols = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "Name") names.insert(second);
    if (first == "Symbol" && second == "Table") symbols = true;
    // The cast keeps isdigit defined for bytes above 127, which may be negative as plain char.
    if (symbols && first.size() == 4 && std::isdigit(uint8_t(first[0]))) names.insert(second);
  }
  return names;
}

TEST_F(Programs, CoffViewShowsWhatGpvoShows) {
  const std::string src = dir.Write("p/main.asm",
                                    "        list p=16f877a\n        include \"p16f877a.inc\"\n        udata\n"
                                    "counter res 1\n        global counter\nRST     code 0x0000\n        goto start\n"
                                    "MAIN    code\nstart\n        incf counter, f\n        goto start\n        end\n");
  // Each tool needs the file made by the one before, so a failure ends the test here.
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", "-o", dir / "p/main.o", src}, ""), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", "-o", dir / "p/main.cof", dir / "p/main.o"}, ""), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gpvo", dir / "p/main.cof"}, dir / "gpvo.txt"), 0);
  const std::set<std::string> names = GpvoNames(ReadFile(dir / "gpvo.txt"));
  // Guards the loop at the end, which would pass without checking anything if the listing had been
  // read as an empty set.
  ASSERT_TRUE(names.count("counter") && names.count("MAIN") && names.count("start"));
  ::symlink(SUITE_ROOT_DIR "/vixcoff", (dir / "root/vixcoff").c_str());
  ::rename((dir / "p/main.cof").c_str(), (dir / "p/main.COF").c_str());
  base = dir / "p/main";
  MAKE_PROGRAMS();
  Run("ActionViewCOFF");
  const std::string dump = base + ".COF.txt";
  // The caption here is the dump's own name, "main.COF.txt", whereas the COD view shows
  // "main.COD". The cursor is restored last.
  EXPECT_EQ(log, "busy;fresh " + dump + ";view " + dump + " as main.COF.txt;idle;");
  const std::string text = ReadFile(dump);
  // Only the presence of each name is compared, so the two listings may be laid out differently.
  for (const std::string& name : names) EXPECT_NE(text.find(name), std::string::npos) << name;
}

TEST_F(Programs, CoffViewFailuresAreReported) {
  MAKE_PROGRAMS();
  EXPECT_EQ(programs.doCoffDebugFileOpen(dir / "nofolder/main.COF"), -1);
  // The folder is missing, so the dump cannot be created. The cursor goes back to idle before the
  // message, so the user does not read it under a busy cursor.
  EXPECT_EQ(log, "busy;idle;message Cannnot create the file " + dir / "nofolder/main.COF.txt" + ";");
  log.clear();
  dir.Write("p/main.COF", "x");
  // Here the dump can be created, but the root holds no vixcoff, so the failure comes one step
  // later.
  EXPECT_EQ(programs.doCoffDebugFileOpen(dir / "p/main.COF"), -1);
  EXPECT_EQ(log, "busy;idle;message Cannot start the coff viewer tool: " + dir / "root/vixcoff" + ";");
}

}  // namespace

#undef MAKE_PROGRAMS
