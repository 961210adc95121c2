// The batch form: its messages, the output file it refuses to replace, the
// usage text and the exit codes, in-process and as the program.
#include <gtest/gtest.h>

#include "orvane_batch.h"
#include "orvane_template.h"
#include "platform/paths.h"
#include "project_fixture.h"
#include "run_tool.h"
#include "scripted_dialogs.h"

using namespace orvane;
using orvanetest::Project;

namespace {

// Calls RunBatch with a NOLIST choice, a template, a project and an output path, then checks the
// return value, the logged dialogs and the written file. The fixture puts demo.pjt beside the
// demo.esym of its Project and leaves outputPath unwritten, because a run refuses an output that
// exists. p is declared first since the paths after it are built in its folder. The last test
// starts the built program with the display variables unset and looks for the messages in its
// captured output.
struct Batch : ::testing::Test {
  Project p;
  std::string templatePath = p.dir.Write("t.rtf", orvanetest::Rtf("Start\\par %PROJECTNAME% %D:ID%"));
  std::string projectPath = p.dir.Write("demo.pjt", "[Units]\n");
  std::string outputPath = p.dir / "out.rtf";
};

TEST_F(Batch, WritesTheMergedLines) {
  testsupport::ScriptedDialogs dialogs;
  EXPECT_EQ(RunBatch({"0", templatePath, projectPath, outputPath}), 0);
  EXPECT_TRUE(dialogs.log.empty());
  TVIXDocumentationSymbols s;
  // Matches the "0" given to RunBatch, so that this direct merge leaves out HIDDEN too and the two
  // results can be equal.
  s.IncludeNOLIST = false;
  s.LoadESymFile(p.esymPath);
  std::vector<std::string> lines;
  ASSERT_TRUE(MergeTemplate(s, templatePath, lines));
  EXPECT_EQ(testsupport::ReadFile(outputPath), JoinLines(lines));
  // The second template line repeats for each listed define. STEP and LIMIT are local to add and
  // HIDDEN is a NOLIST define, which leaves five.
  EXPECT_EQ(orvanetest::UnrtfText(outputPath), "Start\ndemo ONE\ndemo TWO\ndemo PATH\ndemo FOUR\ndemo FIVE\n");
}

TEST_F(Batch, NolistArgumentThatIsNoNumberCountsAsOne) {
  testsupport::ScriptedDialogs dialogs;
  EXPECT_EQ(RunBatch({"yes", templatePath, projectPath, outputPath}), 0);
  EXPECT_NE(testsupport::ReadFile(outputPath).find("HIDDEN"), std::string::npos);
}

TEST_F(Batch, ErrorsAreShownAndEndWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  p.dir.Write("exists.rtf", "keep");
  const std::string uncompiled = p.dir.Write("uncompiled.pjt", "[Units]\n");
  std::string garbage(3000, '\0');
  // 131 is odd, so 256 bytes in a row hold each byte value once; the first byte is 7, not an
  // opening brace.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 131 + 7);
  const std::string notRtf = p.dir.Write("garbage.rtf", garbage);
  // The first five cases spoil one argument each; the last three pass three, one and five
  // arguments instead of four.
  const Case cases[] = {
      {{"1", notRtf, projectPath, outputPath}, "RTF Template File is not an RTF document."},
      {{"1", p.dir / "none.rtf", projectPath, outputPath}, "RTF Template File NOT Found."},
      {{"1", templatePath, p.dir / "none.pjt", outputPath}, "Project File NOT Found."},
      {{"1", templatePath, projectPath, p.dir / "exists.rtf"}, "Output File Already Exists."},
      {{"1", templatePath, uncompiled, outputPath},
       "Extended Symbol File NOT Found: " + p.dir / "uncompiled.esym" + ". Compile the project first."},
      {{"1", templatePath, projectPath}, kUsageText},
      {{"1"}, kUsageText},
      {{"1", templatePath, projectPath, outputPath, "x"}, kUsageText},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps earlier messages out of the log compared below.
    testsupport::ScriptedDialogs dialogs;
    EXPECT_EQ(RunBatch(c.args), 1) << c.message;
    EXPECT_EQ(dialogs.log, std::vector<std::string>{"Documentation Generator: " + c.message});
  }
  EXPECT_EQ(testsupport::ReadFile(p.dir / "exists.rtf"), "keep");
  EXPECT_FALSE(plat::FileExists(outputPath));
}

TEST_F(Batch, TheProgramExitsWithTheCodes) {
  const std::string program = SUITE_ROOT_DIR "/Orvane";
  const std::string log = p.dir / "log";
  // This run creates the output, which is what makes the same command fail when it is repeated
  // next.
  EXPECT_EQ(testsupport::RunCaptured({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program, "1", templatePath,
                                      projectPath, outputPath},
                                     log),
            0);
  EXPECT_EQ(testsupport::RunCaptured({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program, "1", templatePath,
                                      projectPath, outputPath},
                                     log),
            1);
  EXPECT_NE(testsupport::ReadFile(log).find("Output File Already Exists."), std::string::npos);
  EXPECT_EQ(testsupport::RunCaptured({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program, "1", "2", "3"}, log), 1);
  EXPECT_NE(testsupport::ReadFile(log).find("Pass a 0 or 1 for including NOLIST"), std::string::npos);
}

}  // namespace
