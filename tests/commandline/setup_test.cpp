// The installation setup in a temporary installation tree: the log, the
// settings files it moves and writes, the SX-Key branch, the old debugger
// files and the failures it logs and survives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "setup_tree.h"

namespace {

using setuptest::ScriptedAnswers;
using setuptest::SetupTree;
using testsupport::ReadFile;
using Lines = std::vector<std::string>;

// Runs the installation setup in a temporary tree and judges it by its log lines and by the files
// left behind. A test first lays out the installation folder, the home folder and the user folder,
// which is config/inst in the tree, then calls Run with scripted answers and, where it matters,
// the installed families. A second run on the same tree starts from what the first one left, and
// some tests depend on that. Several failures are provoked on purpose, and the setup has to reach
// its last line in spite of them.
bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Setting(const std::string& file, const char* section, const char* key) {
  return plat::IniFile(file).ReadString(section, key, "<none>");
}

// Settings files with CR LF, a line without its end and bytes above 127:
// they must arrive byte for byte.
const std::string kTeskIni = "[teskform]\r\nname=\xE9t\xE9\r\n[x]\r\nlast=1";
const std::string kDesktops = "[desk]\nlayout=2\n";
const std::string kVixcIni = "+FB\r\nI=\"a b\"\r\n\xFF";

TEST(Setup, FirstAndSecondRun) {
  SetupTree tree;
  // An empty tesk is enough for the setup to ask about file types; the true given to Run answers
  // that question.
  tree.WriteInRoot("tesk", "");
  tree.WriteInRoot("tesk.ini", kTeskIni);
  tree.WriteInRoot("vixc.ini", kVixcIni);
  tree.dir.Write("home/desktops.ini", kDesktops);
  const Lines first = tree.Run({true});
  const std::string& u = tree.user_dir;
  // The whole log is compared, so the order counts too: the files are moved before the settings
  // are looked for, and the tesk.ini just moved is then taken as the previous one.
  const Lines expected_first = {
      "Install DIR: " + tree.root,
      "Creating user data dir",
      "User DIR: " + u,
      "Moving \"" + tree.root + "vixc.ini\" to \"" + u + "vixc.ini\"",
      "Moving \"" + tree.root + "tesk.ini\" to \"" + u + "tesk.ini\"",
      "Moving \"" + tree.home + "desktops.ini\" to \"" + u + "desktops.ini\"",
      "Using previous: " + u + "tesk.ini",
      "Created Project Directory",
      "Pjt Dir: " + u + "Projects/",
      "File associations made",
      "Looking for MPLAB",
      "MPLAB is not available on this system",
      "Setup utility complete"};
  EXPECT_EQ(first, expected_first);
  for (const char* moved : {"tesk.ini", "vixc.ini"}) EXPECT_FALSE(plat::PathExists(tree.root + moved));
  EXPECT_FALSE(plat::PathExists(tree.home + "desktops.ini"));
  EXPECT_EQ(ReadFile(u + "desktops.ini"), kDesktops);
  EXPECT_EQ(ReadFile(u + "vixc.ini"), kVixcIni);
  // Unlike the other two files, tesk.ini gets new keys after the move, so it is checked by key.
  // The last key shows that its line without an end was not run together with what was added.
  EXPECT_EQ(Setting(u + "tesk.ini", "teskform", "name"), "\xE9t\xE9");
  EXPECT_EQ(Setting(u + "tesk.ini", "x", "last"), "1");
  EXPECT_EQ(Setting(u + "tesk.ini", "teskform", "project_default"), "1");

  // Nothing is left to move or create, and the associations stay as they are although the answer
  // is yes again.
  const Lines second = tree.Run({true});
  const Lines expected_second = {"Install DIR: " + tree.root,
                                 "User DIR: " + u,
                                 "Using previous: " + u + "tesk.ini",
                                 "Pjt Dir: " + u + "Projects/",
                                 "File associations found and not changed",
                                 "Looking for MPLAB",
                                 "MPLAB is not available on this system",
                                 "Setup utility complete"};
  EXPECT_EQ(second, expected_second);
  EXPECT_EQ(ReadFile(u + "vixc.ini"), kVixcIni);
}

TEST(Setup, NewSettingsAndSecondIdleCall) {
  SetupTree tree;
  ScriptedAnswers answers;
  vixc::SetupLines log;
  // The object is made here and not by tree.Run, because the test has to call RunSetup twice on
  // the same one: the second call returns false and logs nothing.
  vixc::InstallationSetup setup(log, answers, {"LUSK"});
  EXPECT_TRUE(setup.RunSetup());
  const size_t count = log.lines.size();
  EXPECT_FALSE(setup.RunSetup());
  EXPECT_EQ(log.lines.size(), count);
  EXPECT_TRUE(answers.asked.empty());  // no IDE installed: no file-type question
  const std::string settings = tree.user_dir + "tesk.ini";
  EXPECT_TRUE(Has(log.lines, "Creating: " + settings));
  EXPECT_EQ(Setting(settings, "teskform", "userini"), "1");
  EXPECT_EQ(Setting(settings, "teskform", "project_dir"), tree.user_dir + "Projects/");
  EXPECT_TRUE(plat::DirectoryExists(tree.user_dir + "Projects"));
  EXPECT_TRUE(Has(log.lines, "Pjt Dir: " + tree.user_dir + "Projects/"));
  EXPECT_TRUE(Has(log.lines, "Created VIXC.INI"));
  // The new file holds an include option with two folders of the installation, separated by a
  // semicolon and quoted as one value.
  EXPECT_EQ(ReadFile(tree.user_dir + "vixc.ini"), "I=\"" + tree.root + "Devices/;" + tree.root + "Drivers/\"\n");
}

TEST(Setup, ProjectsFolderOfTheInstallationWins) {
  SetupTree tree;
  // "inst" is the installation folder. A Projects folder there is used as it is, and none is made
  // in the user folder.
  tree.dir.MakeDir("inst/Projects");
  const Lines lines = tree.Run();
  EXPECT_TRUE(Has(lines, "Pjt Dir: " + tree.root + "Projects/"));
  EXPECT_FALSE(Has(lines, "Created Project Directory"));
}

TEST(Setup, ExistingTargetKeepsItsContentAndTheSourceStays) {
  SetupTree tree;
  tree.WriteInRoot("tesk.ini", "[old]\n");
  // All three places have a tesk.ini, and the one in the user folder wins. The different section
  // names show which file each content came from.
  tree.dir.Write("config/inst/tesk.ini", "[new]\n");
  tree.dir.Write("home/tesk.ini", "[home]\n");
  const Lines lines = tree.Run();
  // The old section stays first and the setup's keys follow in a section of their own. Neither of
  // the other files is merged in.
  EXPECT_EQ(ReadFile(tree.user_dir + "tesk.ini"), "[new]\n[teskform]\nproject_default=1\nproject_dir=" +
                                                      tree.user_dir + "Projects/\n");
  EXPECT_EQ(ReadFile(tree.root + "tesk.ini"), "[old]\n");
  EXPECT_EQ(ReadFile(tree.home + "tesk.ini"), "[home]\n");
  for (const std::string& line : lines) EXPECT_EQ(line.find("Moving"), std::string::npos) << line;
}

TEST(Setup, SxKeyBranchOnAQuistInstallation) {
  SetupTree tree;
  tree.dir.Write("Parallax Inc/SX-Key v3.2.3/SXKey.exe", "");
  // QUIST as the installed family selects this branch, which takes the place of the search for
  // MPLAB.
  const Lines lines = tree.Run({}, {"QUIST"});
  EXPECT_TRUE(Has(lines, "Created VIXC.INI"));
  EXPECT_TRUE(Has(lines, "Linked to SXKEY"));
  EXPECT_FALSE(Has(lines, "Looking for MPLAB"));
  const std::string settings = tree.user_dir + "tesk.ini";
  // Stored tool commands have a { for each double quote, so this is a quoted program path; the
  // spaces in the folder names need that. The program's file name is stored in lower case.
  const std::string program = "{" + tree.dir.path() + "/Parallax Inc/SX-Key v3.2.3/sxkey.exe{";
  EXPECT_EQ(Setting(settings, "usertools", "command1"), program + " {/d{ {/h{ {%c{");
  EXPECT_EQ(Setting(settings, "usertools", "command2"), program + " {/da{ {/h{ {%c{");
  EXPECT_EQ(Setting(settings, "usertools", "command3"), program + " {/d{ {/h{ {%c{");
  EXPECT_EQ(Setting(settings, "usertools", "command4"), program + " {/p{ {%c{");
  EXPECT_EQ(Setting(settings, "usertools", "title2"), "Debug");
  EXPECT_EQ(Setting(settings, "usertools", "type4"), "2");
  EXPECT_EQ(Setting(settings, "usertools", "quist"), "2");
  EXPECT_EQ(Setting(settings, "fileformats", "debug"), "1");

  // Without the program in its usual folder the user is asked for it.
  SetupTree other;
  ScriptedAnswers answers;
  answers.chosen_file = other.dir / "tools/SXKEY.EXE";
  other.Run(answers, {"QUIST"});
  // This is the only question: the tree has no tesk, so nothing is asked about file types.
  EXPECT_EQ(answers.asked, Lines{"Please locate SXKEY.EXE"});
  // The folder of the chosen file is kept, and SXKEY.EXE is again stored in lower case.
  EXPECT_EQ(Setting(other.user_dir + "tesk.ini", "usertools", "command4"),
            "{" + other.dir.path() + "/tools/sxkey.exe{ {/p{ {%c{");
}

TEST(Setup, SxKeyToolsOfADebuggerSetToQuistStay) {
  SetupTree tree;
  // With this setting already in the user's file, the setup leaves the tools section alone, so
  // command1 is never written.
  tree.dir.Write("config/inst/tesk.ini", "[debugger1]\nquist=2\n");
  const Lines lines = tree.Run({}, {"QUIST"});
  EXPECT_FALSE(Has(lines, "Linked to SXKEY"));
  EXPECT_EQ(Setting(tree.user_dir + "tesk.ini", "usertools", "command1"), "<none>");
}

TEST(Setup, OldDebuggerFilesGoOnlyAfterYes) {
  SetupTree tree;
  for (const char* name : {"caldra", "caldra.hlp", "Caldra.cnt", "icd"}) tree.WriteInRoot(name, "x");
  tree.dir.Write("config/inst/tesk.ini", "[prgmer2]\ncommand=\"/opt/CALDRA\" \\T%H /Caldra\n");
  ScriptedAnswers no({false});
  // The no has to come first: it must leave the files and the command as they were, so that the
  // second run finds the same state and can act on the yes.
  tree.Run(no);
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_NE(no.asked[0].find("Confirm deletion of the old files."), std::string::npos);
  EXPECT_TRUE(plat::FileExists(tree.root + "caldra"));
  EXPECT_EQ(Setting(tree.user_dir + "tesk.ini", "prgmer2", "command"), "\"/opt/CALDRA\" \\T%H /Caldra");

  tree.Run({true});
  for (const char* name : {"caldra", "caldra.hlp", "Caldra.cnt"}) EXPECT_FALSE(plat::PathExists(tree.root + name));
  EXPECT_TRUE(plat::FileExists(tree.root + "icd"));
  // Both spellings of the old name are replaced, in the path and in the switch: "/opt/CALDRA"
  // becomes "/opt/ICD" and /Caldra becomes /ICD. The quotes and \T%H stay.
  EXPECT_EQ(Setting(tree.user_dir + "tesk.ini", "prgmer2", "command"), "\"/opt/ICD\" \\T%H /ICD");
}

TEST(Setup, RegistryThatCannotBeWritten) {
  SetupTree tree;
  tree.WriteInRoot("tesk", "");
  tree.dir.MakeDir("config/inst/registry.ini");  // the registry file's name is taken by a folder
  const Lines lines = tree.Run({true});
  const auto denied = std::find(lines.begin(), lines.end(), "Registry access denied");
  ASSERT_NE(denied, lines.end());
  // The reason is logged on the line after the refusal and names the file. The setup then goes on
  // and still writes vixc.ini.
  EXPECT_NE(denied[1].find("registry.ini"), std::string::npos);
  EXPECT_EQ(lines.back(), "Setup utility complete");
  EXPECT_TRUE(Has(lines, "Created VIXC.INI"));
}

TEST(Setup, FailuresAreLoggedAndNothingIsLost) {
  SetupTree tree;
  tree.WriteInRoot("tesk.ini", kTeskIni);
  // A file with the folder's name makes creating the folder fail, and with it every move into it.
  tree.dir.Write("config/inst", "a file where the user folder belongs");
  const Lines lines = tree.Run();
  EXPECT_TRUE(Has(lines, "Could not create the folder " + tree.user_dir));
  const auto moving = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Moving", 0) == 0; });
  ASSERT_NE(moving, lines.end());
  // The line after "Moving" must say that the file was kept; the next check confirms it with the
  // content at the old place.
  EXPECT_NE(moving[1].find("tesk.ini kept"), std::string::npos) << moving[1];
  EXPECT_EQ(ReadFile(tree.root + "tesk.ini"), kTeskIni);
  EXPECT_EQ(lines.back(), "Setup utility complete");

  // A projects path that names a file.
  SetupTree other;
  const std::string file = other.dir.Write("taken", "x");
  other.dir.Write("config/inst/tesk.ini", "[teskform]\nproject_dir=" + file + "\n");
  const Lines other_lines = other.Run();
  // The path is reported with a slash at its end, as a folder, although the settings named it
  // without one. The file in its place keeps its content.
  EXPECT_TRUE(Has(other_lines, "Could not create the project directory: Cannot create the folder " + file + "/"));
  EXPECT_EQ(ReadFile(file), "x");
}

TEST(Setup, WithoutHomeTheXdgFoldersServe) {
  SetupTree tree;
  tree.dir.Write("home/tesk.ini", "[home]\n");
  ::unsetenv("HOME");
  const Lines lines = tree.Run();
  // The notice comes second, right after the installation folder. The tesk.ini in the tree's home
  // folder is then left where it is.
  EXPECT_EQ(lines[1].rfind("HOME is not set, home folder: ", 0), 0u) << lines[1];
  EXPECT_TRUE(Has(lines, "User DIR: " + tree.user_dir));
  EXPECT_EQ(ReadFile(tree.home + "tesk.ini"), "[home]\n");
  EXPECT_TRUE(plat::FileExists(tree.user_dir + "vixc.ini"));
}

TEST(Setup, UnreadableSettingsFileIsKept) {
  // Permission bits do not stop the superuser, so the failure this test needs would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  SetupTree tree;
  const std::string source = tree.WriteInRoot("desktops.ini", kDesktops);
  ::chmod(source.c_str(), 0);
  const Lines lines = tree.Run();
  ::chmod(source.c_str(), 0644);
  // The mode had to be restored first, or this read would fail as the setup's did.
  EXPECT_EQ(ReadFile(source), kDesktops);
  // A failed move must not leave an empty or partial copy in the user folder, since a file there
  // takes precedence on the next run.
  EXPECT_FALSE(plat::PathExists(tree.user_dir + "desktops.ini"));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Could not move", 0) == 0; }));
}

TEST(Setup, UserProfilePaths) {
  SetupTree tree;
  EXPECT_EQ(vixc::InstallationSetup::ExpandUserProfilePath("%USERPROFILE%\\tesk.ini"), tree.home + "tesk.ini");
  // The variable is recognised in lower case too, but a path through the folder "missing" gives an
  // empty text instead of a path that leads nowhere.
  EXPECT_EQ(vixc::InstallationSetup::ExpandUserProfilePath("%userprofile%\\missing\\tesk.ini"), "");
  // Each quote becomes a {, while the space inside "a b" stays as it is.
  EXPECT_EQ(vixc::EncodeToolCommand("\"a b\" \"%c\""), "{a b{ {%c{");
}

}  // namespace
