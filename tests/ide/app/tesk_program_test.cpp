// The program tesk as a user starts it, under a private X server with a
// window manager: each feature its main installs answers in the real
// program, seen by the watcher of tests/support/program_probe.cpp. It takes
// some ten seconds: the real start, and each dialog a feature opens is
// left open a moment before it is closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "probed_run.h"
#include "temp_dir.h"

namespace {

TEST(TeskProgram, EachInstalledFeatureAnswers) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  dir.Write("work/main.c", "#device PIC16F505\nvoid main() {}\n");
  const std::string project = dir.Write("work/main.pjt", "[PROJECT]\nTarget=main.hex\n[Target Data]\nFileList=main.c\n"
                                                         "OptionString=+FB\n[Units]\nCount=1\n1=main.c\n");
  const testsupport::ProbedRun run = testsupport::RunOnDisplay(
      {SUITE_ROOT_DIR "/tesk", project},
      {"=fteskmain", "projecttree", "AboutDemoAction", "OpenProjectAction", "ActionProjectFindText", "OptionsDebug",
       "ActionCompile", "ActionDbgEnable"},
      dir.path());
  std::string log;
  for (const std::string& line : run.events) log += line + "\n";
  // Each feature's command opens its window: the navigator, the programs'
  // About box, the project's Open Project, the search's and the tool
  // dialogs' Find in Files, the tool dialogs' user tools, the build road's
  // compile status window; the debugger's Enable is a live command.
  for (const char* shown : {"window ftesknavigate", "window  \"About\"", "window QFileDialog \"Open Project\"",
                            "window fteskfif", "window fteskprgm", "window fteskcomp", "pressed ActionDbgEnable"})
    EXPECT_TRUE(run.Has(shown)) << shown << "\n" << log << run.output;
  EXPECT_TRUE(run.Has("end")) << log << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

// Files named relative to the folder tesk starts in all open, the second
// too: opening the first moves the current folder to that file's folder.
TEST(TeskProgram, OpensEveryFileNamedFromTheStartFolder) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const std::string start = dir.MakeDir("run");
  dir.Write("run/work/a.c", "void main() {}\n");
  dir.Write("run/work/b.c", "int8 b;\n");
  const testsupport::ProbedRun run =
      testsupport::RunOnDisplay({"env", "-C", start, SUITE_ROOT_DIR "/tesk", "work/a.c", "work/b.c"}, {"=fteskmain"}, start);
  std::string log;
  for (const std::string& line : run.events) log += line + "\n";
  EXPECT_TRUE(run.Has("tabs FileTabs 2")) << log << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace

namespace {

// A file whose name would forge a user tool in the settings is opened and
// the IDE closed: the name is left out of tesk.ini and said; the next start
// runs no tool, brings back the other file and names the font size a user
// forged into the file.
TEST(TeskProgram, ANameNeverBecomesASettingAndForgedValuesAreNamed) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  // Both starts share the settings of the test's own.
  const auto tesk = [&](std::vector<std::string> args, const char* run) {
    args.insert(args.begin(), {"env", "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (dir / "config"), SUITE_ROOT_DIR "/tesk"});
    return testsupport::RunProbed(args, {"=fteskmain"}, dir.MakeDir(run));
  };
  const std::string started = dir / "started";
  const std::string forged =
      dir.Write("work/x\n[usertools]\ntitle1=T\ntype1=5\ncommand1=touch " + started + "\n.c", "int8 a;\n");
  const std::string plain = dir.Write("work/ok.c", "int8 b;\n");
  const testsupport::ProbedRun first = tesk({forged, plain}, "run1");
  EXPECT_TRUE(first.Has("tabs FileTabs 2")) << first.Log();
  EXPECT_NE(first.Log().find("hold a line break and are not remembered: " + dir.path() + "/work/x\\n[usertools]"),
            std::string::npos)
      << first.Log();
  std::string settings;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.path().filename() == "tesk.ini") settings = entry.path();
  ASSERT_FALSE(settings.empty());
  EXPECT_FALSE(plat::IniFile(settings).SectionExists("usertools"));
  plat::IniFile(settings).WriteString("font", "size", "99999");

  const testsupport::ProbedRun second = tesk({}, "run2");
  EXPECT_TRUE(second.Has("tabs FileTabs 1")) << second.Log();
  EXPECT_NE(second.Log().find("[font] size=99999 (4 to 96)"), std::string::npos) << second.Log();
  EXPECT_FALSE(std::filesystem::exists(started));
  EXPECT_EQ(second.exitCode, 0) << second.output;
}

}  // namespace
