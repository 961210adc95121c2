/*
 * Tests the helpers for paths, command lines, child processes, waiting, version texts, copied rows
 * and message boxes. Where a helper would reach the user interface or the real clock, the test
 * puts a local object in its place and reads what that object recorded. Hooks and providers are
 * set by pointer, so they are set back to null before the local object goes out of scope.
 */
#include "utility.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "temp_dir.h"

using namespace kx;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Utility, ApplyRelativePathAndResolveFileName) {
  // A leading slash in the name does not make it rooted here: /x.c on /a/b gives /a/b/x.c.
  // Backslashes become slashes and the drive letter is dropped, so C:\a\b with ..\x.c gives
  // /a/x.c.
  struct Case {
    const char *base, *name, *applied;
  } cases[] = {
      {"/a/b", "../../x.c", "/x.c"},
      {"/a/b", "/x.c", "/a/b/x.c"},
      {"/a/b/", "x.c", "/a/b/x.c"},
      {"C:\\a\\b", "..\\x.c", "/a/x.c"},
      {"/a/b", "sub/../y.c", "/a/sub/y.c"},  // every "../" climbs the base, wherever it stands
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyRelativePath(c.base, c.name), c.applied) << c.base << " + " << c.name;

  TempDir dir;
  dir.MakeDir("p/inc");
  // Two steps up from p/inc reach the temporary folder, p leads down again and the ./ disappears.
  EXPECT_EQ(ResolveFileName(dir / "p/inc", "../../p/./h.h"), dir.path() + "/p/h.h");
  EXPECT_EQ(ResolveFileName(dir / "p", "./h.h"), dir.path() + "/p/h.h");
  EXPECT_EQ(ResolveFileName("/elsewhere", "C:\\abs\\h.h"), "/abs/h.h") << "a rooted name is taken as it is";
  // A folder beyond 260 characters keeps its whole path.
  const std::string deep = "p/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(40, 'c');
  // The three long names stay within the 255 bytes a file name may have, while together they make
  // 284 characters.
  dir.MakeDir(deep);
  EXPECT_EQ(ResolveFileName(dir / deep, "./h.h"), dir / deep + "/h.h");
}

TEST(Utility, SplitCommandLineFollowsWindowsQuoting) {
  // A backslash is special only before a quote: \" gives a plain quote, and two backslashes before
  // the closing quote give one. Inside quotes, a doubled quote stands for a single one.
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"  a  b ", {"a", "b"}},
      {"\"with blanks\" x", {"with blanks", "x"}},
      {"say\\\"hi\\\"", {"say\"hi\""}},
      {"\"a \"\"quoted\"\" word\"", {"a \"quoted\" word"}},
      {"C:\\dir\\file.c", {"C:\\dir\\file.c"}},
      {"\"trailing\\\\\"", {"trailing\\"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.text), c.args) << c.text;
}

TEST(Utility, RunAndWaitPassesArgumentsWithBlanksAndQuotes) {
  TempDir dir;
  std::string out = dir / "args.txt";
  // The word sh after the script becomes $0, so $@ holds just the last two arguments. printf
  // repeats its format for each, and the bars show where one argument ends and the next begins.
  int code = RunAndWait("/bin/sh", "-c \"printf '%s|' \\\"$@\\\" > '" + out + "'; exit 3\" sh \"two words\" \"q\"\"uote\"", true);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ReadFile(out), "two words|q\"uote|");
}

TEST(Utility, RunAndWaitReportsAProgramThatDoesNotStart) {
  struct Hooks : UiHooks {
    int disabled = 0, enabled = 0;
    void SetApplicationEnabled(bool on) override { (on ? enabled : disabled)++; }
  } hooks;
  SetUiHooks(&hooks);
  // -1 cannot be mistaken for an exit status, which lies between 0 and 255.
  EXPECT_EQ(RunAndWait("/no/such/program", "x", true), -1);
  SetUiHooks(nullptr);
  EXPECT_EQ(hooks.disabled, 1);
  EXPECT_EQ(hooks.enabled, 1) << "the window is enabled again in every case";
}

TEST(Utility, DelaySecondsWaitsOnTheClockWhilePumping) {
  plat::FakeClock clock;
  plat::ScopedClock scoped(&clock);
  struct Hooks : UiHooks {
    int pumped = 0;
    void ProcessMessages() override { ++pumped; }
  } hooks;
  SetUiHooks(&hooks);
  DelaySeconds(1.5);
  SetUiHooks(nullptr);
  // The fake clock must end at exactly 1500 ms, so the wait has to run through plat's clock and
  // not through a real sleep.
  EXPECT_EQ(clock.NowMs(), 1500u);
  // More than 100 calls within 1500 ms means the window is served at least every 15 ms on average.
  EXPECT_GT(hooks.pumped, 100);
}

TEST(Utility, FileVersionTextFromTheVersionBlock) {
  std::string text = "unchanged";
  GetFileVersionText(std::string(FIXTURE_DIR) + "/fixture_versioned", text);
  EXPECT_EQ(text, "4.084");
  TempDir dir;
  text = "x";
  GetFileVersionText(dir.Write("plain", "no blocks here"), text);
  EXPECT_EQ(text, "???");
  text = "x";
  GetFileVersionText(dir / "missing", text);
  EXPECT_EQ(text, "???");
  text = "kept";
  // The literals are split after \x01 because a digit following it would be read as part of the
  // hex escape. The closing null is added as a char, since a null inside a literal would end the
  // string early.
  GetFileVersionText(dir.Write("other", std::string("\x01SUITEVER\x01") + "04070000\x01" + "1.2.3.4" + '\0'), text);
  EXPECT_EQ(text, "kept") << "blocks of other languages leave the text as it was";
  GetFileVersionText(dir.Write("b0", std::string("\x01SUITEVER\x01") + "040904B0\x01" + "1.2.3.4" + '\0'), text);
  EXPECT_EQ(text, "1.2.3.4");
}

TEST(Utility, SelectedRowsText) {
  std::vector<std::vector<std::string>> rows = {{" a ", "b"}, {"c", " d"}, {"e", "f "}};
  // Cells are trimmed, then joined by tabs and rows by CR LF. The skipped middle row leaves no
  // blank line, and nothing follows the last row.
  EXPECT_EQ(SelectedRowsText(rows, {true, false, true}), "a\tb\r\ne\tf");
  EXPECT_EQ(SelectedRowsText(rows, {false, false, false}), "");
}

TEST(Utility, MessageBoxButtonsAndAnswers) {
  // Sets without a matching button group fall back to Ok, as 8 alone, 2 alone, 1 | 8 and 0 show.
  // Adding 16 to the Yes and No bits changes only the default button.
  struct Case {
    uint8_t set;
    MessageButtons buttons;
  } cases[] = {
      {1 | 2, MessageButtons::OkCancel}, {1, MessageButtons::Ok},          {1 | 8, MessageButtons::Ok},
      {8 | 4 | 2, MessageButtons::YesNoCancel}, {8 | 4, MessageButtons::YesNo}, {8, MessageButtons::Ok},
      {2, MessageButtons::Ok},           {0, MessageButtons::Ok},          {8 | 4 | 16, MessageButtons::YesNoDefaultNo},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonsForSet(c.set), c.buttons) << int(c.set);

  struct Fake : MessageBoxProvider {
    int answer = 0;
    MessageButtons shown{};
    int Show(const std::string&, const std::string&, MessageButtons b) override {
      shown = b;
      return answer;
    }
    void ShowError(const std::string&) override {}
  } fake;
  SetMessageBoxProvider(&fake);
  EXPECT_EQ(ShowXMessageBox("m", "c", 8), 0) << "Yes alone shows OK and answers 0";
  EXPECT_EQ(fake.shown, MessageButtons::Ok);
  fake.answer = 3;
  EXPECT_EQ(ShowXMessageBox("m", "c", 12), 3);
  // The provider's answer is not always handed on as it is: 3 came back as 3 above, but 17 comes
  // back as 4.
  fake.answer = 17;
  EXPECT_EQ(ShowXMessageBox("m", "c", 12), 4);
  SetMessageBoxProvider(nullptr);
}
