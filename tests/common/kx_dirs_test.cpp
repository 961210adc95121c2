/*
 * Tests the lookup of the program's folders and files, and the file-name helpers beside it, on
 * real folders in a temporary tree. The fixture points XDG_CONFIG_HOME into that tree and gives
 * ResetDirs a program path, from which the lookup derives its answers. Those answers rest on
 * process-wide state, so a test that writes an ini file calls Start again before it asks, and
 * TearDown resets the lookup for the next test.
 */
#include "kx_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>

#include "platform/paths.h"
#include "temp_dir.h"

using namespace kx;
using testsupport::SetFileTime;
using testsupport::TempDir;

namespace {

// An installation tree in a temporary folder, with the user's configuration
// folder beside it.
class InstallTree : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is set before Start, so that anything the reset reads from the environment
  // already points into this test's tree.
  void SetUp() override {
    root_ = dir_.MakeDir("Programs/Suite");
    dir_.MakeDir("Programs/Suite/dll");
    config_ = dir_.MakeDir("config");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    Start(root_ + "/tesk");
  }
  void TearDown() override {
    ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }
  void Start(const std::string& program) { ResetDirs(program); }

  TempDir dir_;
  std::string root_, config_;
};

}  // namespace

TEST_F(InstallTree, RootIsTheProgramFolderOrItsParentWithoutDll) {
  EXPECT_EQ(GetInstallDir(), root_ + "/");
  dir_.MakeDir("Programs/Suite/bin");
  // bin has no dll folder of its own, so the root moves up one level to root_, and the other
  // folders are named from there.
  Start(root_ + "/bin/Vixc");
  EXPECT_EQ(GetInstallDir(), root_ + "/");
  EXPECT_EQ(GetDllDir(), root_ + "/dll/");
  EXPECT_EQ(GetWatchDir(), root_ + "/dll/");
  EXPECT_EQ(GetDevicesDir(), root_ + "/Devices/");
  EXPECT_EQ(GetUtilDir(), root_ + "/");
  EXPECT_FALSE(DirectoriesIniFound());
}

TEST_F(InstallTree, UserDataFolderFollowsThePathBelowProgramFiles) {
  EXPECT_EQ(DefaultUserDataDir(), config_ + "/Suite/");
  EXPECT_EQ(GetUserDataDir(), config_ + "/Suite/");
  EXPECT_TRUE(plat::DirectoryExists(config_ + "/Suite")) << "created on first use";
  EXPECT_EQ(GetDebuggerProfilesDir(), config_ + "/Suite/Debugger Profiles/");
  EXPECT_EQ(GetSettingsFileName(), config_ + "/Suite/tesk.ini");
  EXPECT_EQ(GetDesktopsFileName(), config_ + "/Suite/desktops.ini");
}

TEST_F(InstallTree, SettingsFileFallsBackToTheQuandelFolder) {
  // While the user's folder has no tesk.ini, the one in the install folder is used; once both
  // exist, the user's wins. With neither present the name points to the user's folder, as the
  // previous test expects.
  dir_.Write("Programs/Suite/tesk.ini", "[x]\n");
  Start(root_ + "/tesk");
  EXPECT_EQ(GetSettingsFileName(), root_ + "/tesk.ini");
  dir_.Write("config/Suite/tesk.ini", "[x]\n");
  Start(root_ + "/tesk");
  EXPECT_EQ(GetSettingsFileName(), config_ + "/Suite/tesk.ini");
}

TEST_F(InstallTree, SerialPortsComeFromTheUsersSettingsFile) {
  std::string peer = dir_.Write("peer", "");
  dir_.Write("config/Suite/tesk.ini", "[Serial Ports]\nCOM42=" + peer + "\n");
  Start(root_ + "/tesk");
  EXPECT_EQ(GetComPortPath(42), peer);
  std::vector<plat::ComPortEntry> ports = ListComPorts();
  EXPECT_TRUE(std::any_of(ports.begin(), ports.end(),
                          [&](const plat::ComPortEntry& e) { return e.number == 42 && e.path == peer; }));
}

TEST_F(InstallTree, DirectoriesIniOverridesFoldersAsWritten) {
  // The upper-case name, the CRLF line ends and the Windows path are all under test: C:\Work\ex
  // has to come out as /Work/ex, with the drive dropped and the backslashes turned round.
  dir_.Write("Programs/Suite/DIRECTORIES.INI",
             "[dir]\r\nexamples=C:\\Work\\ex\r\ndll=/opt/libs/\r\nquandel=\r\ndebug=/opt/dbg/\r\n");
  Start(root_ + "/tesk");
  EXPECT_EQ(GetInstallDir(), root_ + "/");
  EXPECT_TRUE(DirectoriesIniFound());
  EXPECT_EQ(GetExamplesDir(), "/Work/ex") << "no separator added to an override";
  EXPECT_EQ(GetDllDir(), "/opt/libs/");
  EXPECT_EQ(GetWatchDir(), "/opt/libs/");
  EXPECT_EQ(GetQuandelDir(), root_ + "/") << "an empty value means the default";
}

TEST_F(InstallTree, DebuggerDriversComeFromTheDllFolderOrTheDebugFolders) {
  dir_.Write("Programs/Suite/dll/vixicd.so", "");
  dir_.Write("Programs/Suite/dll/lusk.so", "");
  dir_.Write("Programs/Suite/dll/notes.txt", "");
  std::vector<std::string> list;
  ListDebuggerDrivers(list);
  EXPECT_EQ(list, (std::vector<std::string>{root_ + "/dll/lusk.so", root_ + "/dll/vixicd.so"}));

  std::string debug = dir_.MakeDir("dbg");
  dir_.Write("dbg/SIMDLL/sim.so", "");
  dir_.Write("dbg/VIXICD/vixicd.so", "");
  dir_.Write("dbg/VIXMIRELO/vixmirelo.so", "");
  dir_.Write("Programs/Suite/directories.ini", "[dir]\ndebug=" + debug + "/\n");
  Start(root_ + "/tesk");
  // list still holds the two dll paths, so the call has to replace its contents, not append to
  // them. The expected order, VIXICD, VIXMIRELO, SIMDLL, is not alphabetical, unlike the sorted
  // result above.
  ListDebuggerDrivers(list);
  EXPECT_EQ(list, (std::vector<std::string>{debug + "/VIXICD/vixicd.so", debug + "/VIXMIRELO/vixmirelo.so",
                                            debug + "/SIMDLL/sim.so"}));
}

TEST_F(InstallTree, DeviceFileUpdateWinsOnlyWhileNewerAndAllowed) {
  std::string common = dir_.Write("Programs/Suite/devices4.dat", "common");
  std::string update = dir_.Write("config/Suite/devices4p.dat", "update");
  // The times are set by hand because files written moments apart could carry equal ones. No Start
  // comes between the checks, so moving the update from 2000000 to 500000, below the common file's
  // 1000000, has to take effect at once.
  SetFileTime(common, 1000000);
  SetFileTime(update, 2000000);
  EXPECT_EQ(GetDeviceFileName(true), update);
  EXPECT_EQ(GetDeviceFileName(false), common);
  SetFileTime(update, 500000);
  EXPECT_EQ(GetDeviceFileName(true), common) << "an older update never wins";

  // A family file is used only when it exists.
  EXPECT_EQ(GetFamilyDeviceFileName(false, 'B'), common);
  std::string family = dir_.Write("config/Suite/devices4B.dat", "family");
  EXPECT_EQ(GetFamilyDeviceFileName(false, 'B'), family);
}

TEST_F(InstallTree, NoDeviceFileNamesTheCommonFileInTheUtilFolder) {
  EXPECT_EQ(GetDeviceFileName(true), root_ + "/devices4.dat");
}

TEST(FileNames, AnnotationsExtensionsAndRelativeNames) {
  TempDir dir;
  std::string project = dir.MakeDir("proj");
  SetProjectDir(project);
  EXPECT_EQ(GetProjectDir(), project + "/");
  EXPECT_EQ(plat::CurrentDirectory(), project);

  // The annotation and a known extension go before the new one is added: prog.hex with lst gives
  // prog.lst, but .x is not known, so prog.x gives prog.x.lst. The dot in ext is optional, and an
  // empty ext leaves the bare name.
  struct Case {
    std::string name, ext, relativeWithExt, nameWithExt;
  } cases[] = {
      {project + "/prog.c (main)", "", "prog", "prog"},
      {project + "/prog.hex", "lst", "prog.lst", "prog.lst"},
      {project + "/prog.x", "lst", "prog.x.lst", "prog.x.lst"},
      {project + "/sub/unit.C", ".o", "sub/unit.o", "unit.o"},
      {dir.path() + "/other/a.esym", "sym", "../other/a.sym", "a.sym"},
      {project + "\\sub\\b.h", "", "sub/b", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelativeFileWithExt(c.name, c.ext), c.relativeWithExt) << c.name;
    EXPECT_EQ(FileNameWithExt(c.name, c.ext), c.nameWithExt) << c.name;
  }
  EXPECT_EQ(RelativeFileName(project + "/prog.c (main)"), "prog.c");
  SetProjectDir("");
  EXPECT_EQ(RelativeFileName("/a/b.c"), "/a/b.c") << "no project folder: the whole name";
}

TEST(FileNames, SmallHelpers) {
  std::string s = "  main.c (main)  ";
  StripAnnotation(s);
  EXPECT_EQ(s, "main.c");
  // The cut begins one character before the bracket, where a blank is expected: "main.c (main)"
  // loses the blank, but name(x) loses its e.
  s = "name(x)";
  StripAnnotation(s);
  EXPECT_EQ(s, "nam") << "the character before '(' goes too";
  s = "prog.OSYM";
  StripKnownExtension(s);
  EXPECT_EQ(s, "prog");
  s = "prog.abcde";
  StripKnownExtension(s);
  EXPECT_EQ(s, "prog.abcde");
  EXPECT_EQ(StripFolder("C:\\a\\b.c"), "b.c");
  EXPECT_EQ(StripFolder("/a/b.c"), "b.c");
  EXPECT_EQ(StripFolder("C:b.c"), "b.c");
  EXPECT_EQ(FileExtOf("/a.b/c"), "");
  EXPECT_EQ(FileExtOf("dir\\x.tar.gz"), "gz");
  EXPECT_EQ(FileExtOf("x.abcdefghijkl"), "abcdefghij");
}

TEST(FileNames, LongPathNameFindsTheStoredCase) {
  TempDir dir;
  dir.MakeDir("Mixed/Case");
  // A path that resolves comes back in the stored case and without its closing slash. If a part is
  // missing, the input is returned unchanged, even mixed, which exists as Mixed.
  EXPECT_EQ(LongPathName(dir.path() + "/mixed/CASE/"), dir.path() + "/Mixed/Case");
  EXPECT_EQ(LongPathName(dir.path() + "/mixed/none"), dir.path() + "/mixed/none");
}
