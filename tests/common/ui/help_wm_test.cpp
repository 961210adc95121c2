// The help window of each program with help, started as a user starts it
// under an X server with a window manager: asked for through the program's
// own help command, it opens in front of the program with the keyboard.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "probed_run.h"
#include "temp_dir.h"
#include "x_session.h"

namespace {

// One server for the whole program; null with the reason when the programs
// it needs are missing.
bool StartX(std::string& error) {
  static testsupport::XSession session;
  static const bool started = session.Start();
  error = session.Error();
  return started;
}

struct ProgramHelp {
  const char* program;
  std::vector<std::string> steps;  // what the user presses, help last
};
void PrintTo(const ProgramHelp& help, std::ostream* out) { *out << help.program; }

class ProgramHelpTest : public ::testing::TestWithParam<ProgramHelp> {};

TEST_P(ProgramHelpTest, HelpOpensInFrontWithTheKeyboard) {
  std::string error;
  if (!StartX(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  std::vector<std::string> steps = GetParam().steps;
  steps.push_back("^HelpWindow");
  const testsupport::ProbedRun run =
      testsupport::RunProbed({std::string(SUITE_ROOT_DIR "/") + GetParam().program}, steps, dir.MakeDir("run"));
  std::string log;
  for (const std::string& line : run.events) log += line + "\n";
  ASSERT_TRUE(run.Has("pressed " + GetParam().steps.back())) << log << run.output;
  EXPECT_GE(run.StackedWindows(), 2) << "the program's window and the help window\n" << log;
  EXPECT_EQ(run.TopWindow(), "HelpWindow") << log;
  EXPECT_TRUE(run.Has("active HelpWindow")) << log;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramHelpTest,
                         // A wizard asks for the project's file first; the
                         // control program's help is with its other tests.
                         ::testing::Values(ProgramHelp{"Teskwiz", {"Save", "HelpBtn"}},
                                           ProgramHelp{"Jaskwiz", {"Save", "HelpBtn"}},
                                           ProgramHelp{"Pelto", {"Numeric Converter"}},
                                           ProgramHelp{"Strovan", {"Flow Chart Editor"}},
                                           ProgramHelp{"Rudmar", {"actHelp"}}, ProgramHelp{"Morvane", {"Help"}}),
                         [](const ::testing::TestParamInfo<ProgramHelp>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace
