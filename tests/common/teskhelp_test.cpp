/*
 * Checks how message numbers and topic names become help requests, and how a request is resolved
 * to a page file on disk. A recording backend takes the place of a help window, so a test can read
 * the request after the call, while the folder mapping is tested by calling HelpPageFile directly.
 * The backend and the folders are set globally, so the fixture sets them before a test and clears
 * them after it.
 */
#include "teskhelp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "kx_dirs.h"
#include "temp_dir.h"

using namespace kx;
using testsupport::TempDir;

namespace {

struct Recorder : HelpBackend {
  std::vector<HelpRequest> requests;
  bool Show(const HelpRequest& r) override {
    requests.push_back(r);
    return true;
  }
};

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("Suite/dll");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ResetDirs(dir_ / "Suite/tesk");
    // Help files are looked for in the suite's root, one level above the program folder given to
    // ResetDirs.
    root_ = dir_ / "Suite/";
    SetHelpBackend(&recorder_);
  }
  void TearDown() override {
    // The backend is held by pointer and recorder_ is a member, so it must be cleared before the
    // fixture object goes away.
    SetHelpBackend(nullptr);
    ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }
  TempDir dir_;
  std::string root_;
  Recorder recorder_;
};

}  // namespace

TEST_F(Help, MessageHelpChoosesFileAndPageBySplitNumber) {
  SetHelpFilePair("tesk", 1000, "compiler");
  // Numbers from 1000 on go to the second file. The page follows what is left over the split: 1199
  // leaves 199 and gets the error page as 150 does, 1205 leaves 205 and gets the warning page.
  struct Case {
    uint32_t number;
    const char *file, *page;
  } cases[] = {
      {1205, "compiler.chm", "::/Warnings/Warnings.htm"},
      {205, "tesk.chm", "::/Warnings/Warnings.htm"},
      {150, "tesk.chm", "::/Error_Messages/Errors.htm"},
      {1199, "compiler.chm", "::/Error_Messages/Errors.htm"},
  };
  for (const auto& c : cases) {
    recorder_.requests.clear();
    EXPECT_TRUE(ShowMessageHelp(c.number));
    ASSERT_EQ(recorder_.requests.size(), 1u);
    const HelpRequest& r = recorder_.requests[0];
    EXPECT_EQ(r.command, HelpCommand::HelpContext);
    EXPECT_EQ(r.helpFile, root_ + c.file) << c.number;
    EXPECT_EQ(r.page, c.page) << c.number;
    // The context number stays whole, without the split taken off.
    EXPECT_EQ(r.contextId, c.number);
  }
  EXPECT_EQ(ApplicationHelpFile(), root_ + "tesk.chm");
}

TEST_F(Help, TopicNamesReplaceHashAndSingleFileTakesEveryNumber) {
  SetHelpFile("tesk");
  ShowHelpTopic("C#_Operators", false);
  ShowMessageHelp(31205);
  ASSERT_EQ(recorder_.requests.size(), 2u);
  // Only the # is replaced, and the underscore after it stays, hence two in a row.
  EXPECT_EQ(recorder_.requests[0].page, "::/C__Operators.htm");
  EXPECT_EQ(recorder_.requests[1].helpFile, root_ + "tesk.chm");
}

TEST_F(Help, RequestsMapToPagesOfTheHelpFolder) {
  dir_.Write("Suite/help/tesk/Warnings/Warnings.htm", "<html></html>");
  dir_.Write("Suite/help/tesk/Error_Messages/Errors.htm", "<html></html>");
  dir_.Write("Suite/help/tesk/context.map", "150 Error_Messages/E150.htm\n");
  dir_.Write("Suite/help/tesk/Error_Messages/E150.htm", "<html></html>");
  dir_.Write("Suite/help/tesk/keywords.map", "printf = Functions/printf.htm\n");
  dir_.Write("Suite/help/tesk/functions/PRINTF.htm", "<html></html>");
  std::string chm = root_ + "tesk.chm";
  // context.map has no line for 205, so the page named in the request is used.
  EXPECT_EQ(HelpPageFile({HelpCommand::HelpContext, chm, "::/Warnings/Warnings.htm", "", 205}),
            root_ + "help/tesk/Warnings/Warnings.htm");
  // Here the map has a line for 150, and it wins over the page in the request.
  EXPECT_EQ(HelpPageFile({HelpCommand::HelpContext, chm, "::/Error_Messages/Errors.htm", "", 150}),
            root_ + "help/tesk/Error_Messages/E150.htm");
  // Case is ignored twice: PRINTF matches the keyword printf, and Functions/printf.htm finds
  // functions/PRINTF.htm.
  EXPECT_EQ(HelpPageFile({HelpCommand::KeywordLookup, chm, "", "PRINTF", 0}),
            root_ + "help/tesk/functions/PRINTF.htm");
  EXPECT_EQ(HelpPageFile({HelpCommand::DisplayTopic, chm, "::/none.htm", "", 0}), "");
  EXPECT_EQ(HelpPageFile({HelpCommand::KeywordLookup, chm, "", "unknown", 0}), "");
  EXPECT_EQ(HelpPageFile({HelpCommand::KeywordLookup, chm, "", "printf();printf;x", 0}),
            root_ + "help/tesk/functions/PRINTF.htm")
      << "the first mapped keyword of a list";
  // Blank entries between semicolons are passed over, and a list without a mapped keyword gives an
  // empty path.
  EXPECT_EQ(HelpPageFile({HelpCommand::KeywordLookup, chm, "", ";unknown; ;", 0}), "");
}

TEST_F(Help, WithoutBackendShowingHelpDoesNothing) {
  SetHelpBackend(nullptr);
  SetHelpFile("tesk");
  EXPECT_FALSE(LoadHtmlHelp());
  EXPECT_FALSE(ShowHelpTopic("x", false));
  EXPECT_FALSE(ShowMessageHelp(100));
  EXPECT_FALSE(ShowHelpContents(true)) << "no second file set";
}
