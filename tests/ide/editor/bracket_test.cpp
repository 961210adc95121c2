// Bracket matching over strings and comments, with cancellation.
#include <gtest/gtest.h>

#include "bracket_match.h"
#include "editor_fixture.h"
#include "platform/clock.h"

using namespace editor;
using namespace editor_test;

namespace {

class Brackets : public ::testing::Test {
 protected:
  Brackets() { memo.SetSyntaxStyles(&styler); }
  TAdvCustomMemoStyler styler = CreateCStyler();
  TAdvMemo memo;
};

TEST_F(Brackets, MatchTable) {
  struct Case {
    std::vector<std::string> lines;
    TextPos at;
    bool found;
    TextPos first, second;
  };
  const std::vector<Case> cases{
      {{"f(a, (b))"}, {9, 0}, true, {1, 0}, {8, 0}},          // just after a closing one: backwards
      {{"f(a, (b))"}, {1, 0}, true, {1, 0}, {8, 0}},          // at an opening one: forwards
      {{"x(\")\")"}, {1, 0}, true, {1, 0}, {5, 0}},           // a ")" in a string is not counted
      {{"x( // )", ")"}, {1, 0}, true, {1, 0}, {0, 1}},       // nor one in a line comment
      {{"x( /* ) */ )"}, {1, 0}, true, {1, 0}, {11, 0}},      // nor one in a block comment
      {{"s(\"\\\")\" )"}, {1, 0}, true, {1, 0}, {8, 0}},      // nor after an escaped quote in a string
      {{"{", "  a;", "}"}, {0, 0}, true, {0, 0}, {0, 2}},
      {{"{", "  a;", "}"}, {1, 2}, true, {0, 0}, {0, 2}},
      {{"a[1]"}, {4, 0}, true, {1, 0}, {3, 0}},               // just after "]"
      {{"a[1]"}, {1, 0}, false, {}, {}},                      // "[" at the cursor is not taken
      {{"((x)"}, {0, 0}, false, {}, {}},                      // unmatched: runs to the end
      {{"\"(\""}, {2, 0}, false, {}, {}},                     // the bracket itself in a string
      {{"abc"}, {1, 0}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Load(memo, c.lines, c.at.x, c.at.y);
    BracketMatcher matcher(memo);
    MatchResult r;
    ASSERT_EQ(matcher.FindMatch(c.at.x, c.at.y, r), c.found);
    if (!c.found) continue;
    EXPECT_EQ((TextPos{r.firstX, r.firstY}), c.first);
    EXPECT_EQ((TextPos{r.secondX, r.secondY}), c.second);
  }
}

TEST_F(Brackets, InCommentAndInString) {
  Load(memo, {"a /* b", "c", "d */ e \"f", "g\" h // i"});
  BracketMatcher matcher(memo);
  EXPECT_FALSE(matcher.InComment(1, 0));
  EXPECT_TRUE(matcher.InComment(4, 0));
  EXPECT_TRUE(matcher.InComment(0, 1));
  EXPECT_FALSE(matcher.InString(2, 2));
  EXPECT_TRUE(matcher.InString(8, 2));
  EXPECT_TRUE(matcher.InString(0, 3));  // the string runs on from the line before
  EXPECT_FALSE(matcher.InString(3, 3));
  EXPECT_TRUE(matcher.InComment(7, 3));
  EXPECT_FALSE(matcher.InComment(1, 99));
}

// A clock that moves on by itself, so that a long scan reaches its pump.
class TickingClock : public plat::FakeClock {
 public:
  uint64_t NowMs() override {
    Advance(1);
    return FakeClock::NowMs();
  }
};

TEST_F(Brackets, MovingTheCursorDuringALongScanCancelsIt) {
  std::vector<std::string> lines(3000, "x = y + z;");
  lines[0] = "f(";
  lines.push_back(")");
  Load(memo, lines);
  TickingClock clock;
  plat::ScopedClock scoped(&clock);
  int pumps = 0;
  BracketMatcher matcher(memo, [&] {
    ++pumps;
    memo.MoveCursorTo(0, 5);
  });
  MatchResult r;
  EXPECT_FALSE(matcher.FindMatch(1, 0, r));
  EXPECT_EQ(pumps, 1);

  memo.MoveCursorTo(1, 0);
  BracketMatcher quiet(memo, [&] { ++pumps; });
  EXPECT_TRUE(quiet.FindMatch(1, 0, r));
  EXPECT_EQ(r.secondY, 3000);
  EXPECT_GT(pumps, 2);
}

TEST_F(Brackets, CancelAndControlGoneEndTheScan) {
  std::vector<std::string> lines(3000, "(");
  TickingClock clock;
  plat::ScopedClock scoped(&clock);
  {
    auto doomed = std::make_unique<TAdvMemo>();
    Load(*doomed, lines);
    TAdvMemo* raw = doomed.get();
    BracketMatcher matcher(*raw, [&] { doomed.reset(); });
    MatchResult r;
    EXPECT_FALSE(matcher.FindMatch(0, 0, r));
  }
  Load(memo, lines);
  BracketMatcher* self = nullptr;
  BracketMatcher matcher(memo, [&] { self->Cancel(); });
  self = &matcher;
  MatchResult r;
  EXPECT_FALSE(matcher.FindMatch(0, 0, r));
}

TEST_F(Brackets, BlockShowOffFindsNothing) {
  Load(memo, {"()"});
  memo.BlockShow = false;
  BracketMatcher matcher(memo);
  MatchResult r;
  EXPECT_FALSE(matcher.FindMatch(0, 0, r));
}

}  // namespace
