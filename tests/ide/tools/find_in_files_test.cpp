// Find in Files over fixture trees against grep (which lines of which
// files) and awk (the first occurrence's column); the history, the status
// window that stops a folder search, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "find_in_files.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;

// The hooks capture this, so a Recorder must stay alive and at the same address as long as the
// search that uses its hooks. The second hook is left null.
struct Recorder {
  std::vector<std::string> lines, errors;
  tools::FileSearch::Hooks Hooks() {
    return {[this](const std::string& line, const std::string&) { lines.push_back(line); }, nullptr,
            [this](const std::string& message) { errors.push_back(message); }};
  }
};

// "file:line:column" of each result line.
std::set<std::string> Places(const std::vector<std::string>& results) {
  // The groups are file, line, first column and end column; the end is matched but not kept. Being
  // static, the pattern is compiled once.
  static const std::regex form(R"re(^\.\.\. "(.*)" Line (\d+)\((\d+),(\d+)\): .*$)re");
  std::set<std::string> places;
  for (const std::string& r : results) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(r, m, form)) << r;
    places.insert(m[1].str() + ":" + m[2].str() + ":" + m[3].str());
  }
  return places;
}

TEST(FindInFiles, FolderSearchReportsWhatGrepAndAwkFind) {
  testsupport::TempDir dir;
  dir.Write("tree/main.c", "int Counter;\nvoid main() {\n  counter = COUNTER + 1; counter++;\n}\n");
  dir.Write("tree/lib/uart.h", "// no match here\r\n#define COUNTERS 2\r\n");
  dir.Write("tree/lib/deep/notes.txt", "xxcounterCounter\n\nlast line counter");
  // The literal is split because the c of "counter" is a hex digit and would be read as part of
  // the \x01 escape. The length 18 keeps the zero byte and what follows it.
  dir.Write("tree/data.bin", std::string("\xfe\x01" "counter\x00\xff\ncount\n", 18));
  dir.Write("tree/empty", "");
  // The link leads back to the top of the tree. grep -r does not follow links it meets on the way,
  // so a search that did would report places grep lacks.
  std::filesystem::create_directory_symlink(dir / "tree", dir / "tree/lib/loop");
  Recorder r;
  tools::FileSearch search("counter", true, r.Hooks());
  std::string error;
  ASSERT_TRUE(search.SearchDirectory(dir / "tree/", true, nullptr, error)) << error;
  EXPECT_EQ(search.Found(), int(r.lines.size()));

  // With -a grep prints the matching lines of data.bin instead of a notice that a binary file
  // matches; -F takes the text literally and -i ignores case.
  ASSERT_EQ(testsupport::RunCaptured({"grep", "-rnFia", "counter", dir / "tree"}, dir / "grep.out"), 0);
  std::set<std::string> fromGrep;
  std::istringstream grep(ReadFile(dir / "grep.out"));
  for (std::string l; std::getline(grep, l);) {
    // A grep line is file:line:text, so the number lies between the first two colons. Later colons
    // belong to the text.
    const size_t second = l.find(':', l.find(':') + 1);
    const std::string file = l.substr(0, l.find(':')), number = l.substr(l.find(':') + 1, second - l.find(':') - 1);
    const std::string awk = "NR==" + number + "{print index(toupper($0),\"COUNTER\")}";
    testsupport::RunCaptured({"awk", awk, file}, dir / "awk.out");
    fromGrep.insert(file + ":" + number + ":" + plat::Trim(ReadFile(dir / "awk.out")));
  }
  EXPECT_EQ(Places(r.lines), fromGrep);
  // Two lines in main.c, one in uart.h, two in notes.txt and one in data.bin. The fixed count
  // keeps two empty sets from passing as equal.
  EXPECT_EQ(fromGrep.size(), 6u);

  Recorder exact;
  tools::FileSearch matchCase("Counter", false, exact.Hooks());
  ASSERT_TRUE(matchCase.SearchDirectory(dir / "tree", false, nullptr, error));
  // "Counter" starts at column 5 and has seven letters, so the end column is 12, one past the last
  // letter.
  EXPECT_EQ(exact.lines, (std::vector<std::string>{"... \"" + dir / "tree/main.c" + "\" Line 1(5,12): int Counter;"}))
      << "no subfolders";
}

TEST(FindInFiles, FirstOccurrenceAndLineNumbersPast65536) {
  testsupport::TempDir dir;
  Recorder r;
  tools::FileSearch search("abc", true, r.Hooks());
  std::string error;
  ASSERT_TRUE(search.SearchFile(dir.Write("one.c", "xxABCabc\n"), error));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"... \"" + dir / "one.c" + "\" Line 1(3,6): xxABCabc"}));
  std::string many(70000 * 2, '\n');
  many.replace(many.size() - 1, 1, "abc");
  r.lines.clear();
  ASSERT_TRUE(search.SearchFile(dir.Write("many.c", many), error));
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NE(r.lines[0].find("Line 140000(1,4)"), std::string::npos) << r.lines[0];
  // A file that is not there counts as success, unlike one that exists but cannot be read.
  EXPECT_TRUE(search.SearchFile(dir / "missing.c", error)) << "skipped";
}

TEST(FindInFiles, HistoryKeepsTenAndLeavesAnOldTextInPlace) {
  std::vector<std::string> history;
  // Newest first: after t0 to t11 the two oldest, t0 and t1, have dropped out, which leaves t11 in
  // front and t2 at the back.
  for (int i = 0; i < 12; ++i) tools::UpdateFindHistory(history, "t" + std::to_string(i));
  ASSERT_EQ(history.size(), 10u);
  EXPECT_EQ(history.front(), "t11");
  EXPECT_EQ(history.back(), "t2");
  // t5 is already in the list, so it is neither moved to the front nor added again.
  tools::UpdateFindHistory(history, "t5");
  EXPECT_EQ(history.front(), "t11");
  tools::UpdateFindHistory(history, "T5");
  EXPECT_EQ(history.front(), "T5") << "case counts";
}

// A status window the user closes after the third file; events are pumped
// only when 500 ms passed on the clock.
class ClosingStatus : public tools::SearchStatus {
 public:
  // Turns false after the third ShowText, which stands for the user closing the window.
  bool Visible() const override { return shown < 3; }
  int shown = 0, pumps = 0;
  std::string lastCount;

 protected:
  void ShowText(const std::string&, const std::string& count) override {
    ++shown;
    lastCount = count;
  }
  void ProcessEvents() override { ++pumps; }
};

TEST(FindInFiles, ClosingTheStatusWindowEndsTheSearchWithTheResultsSoFar) {
  plat::FakeClock clock;
  // The fake clock is a local object, so the previous one has to be put back before it goes out of
  // scope.
  plat::Clock* previous = plat::SetClock(&clock);
  testsupport::TempDir dir;
  for (char c = 'a'; c <= 'h'; ++c) dir.Write(std::string("tree/") + c + "/f.c", "needle\n");
  Recorder r;
  tools::FileSearch search("needle", true, r.Hooks());
  ClosingStatus status;
  std::string error;
  ASSERT_TRUE(search.SearchDirectory(dir / "tree", true, &status, error));
  // Eight folders hold one match each, but the search stops at three. The third file is still
  // searched after its status was shown, so the window says 2 while three lines were reported.
  EXPECT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(status.lastCount, "Items found 2");
  EXPECT_EQ(status.pumps, 0) << "no time passed";
  // 501 ms exceed the interval, so the first Show pumps events and starts a new interval; the
  // second comes at the same time and does not.
  clock.Advance(501);
  status.Show("x", 0);
  status.Show("y", 0);
  EXPECT_EQ(status.pumps, 1);
  plat::SetClock(previous);
}

TEST(FindInFiles, RefusalsNameTheFolderOrFile) {
  testsupport::TempDir dir;
  Recorder r;
  tools::FileSearch search("x", true, r.Hooks());
  std::string error;
  // A missing folder goes to the error hook while the call still returns true. The name is
  // reported without its trailing slash.
  EXPECT_TRUE(search.SearchDirectory(dir / "nowhere/", true, nullptr, error));
  EXPECT_EQ(r.errors, (std::vector<std::string>{"Directory not found: " + dir / "nowhere"}));
  const std::string locked = dir.Write("tree/locked.c", "x\n");
  dir.Write("tree/open.c", "x\n");
  // Mode 0 does not stop root from reading, so the refusal is checked only if access confirms that
  // the file cannot be read.
  chmod(locked.c_str(), 0);
  if (access(locked.c_str(), R_OK) != 0) {
    EXPECT_FALSE(search.SearchDirectory(dir / "tree", true, nullptr, error));
    EXPECT_EQ(error, "Cannot read " + locked);
  }
  chmod(locked.c_str(), 0644);
}

}  // namespace
