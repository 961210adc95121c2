// Undo and redo: merging, the redo branch, the limit, and a randomized
// model test of edit + undo all + redo all.
#include <gtest/gtest.h>

#include <random>

#include "editor_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

// A typing step grows while each character lands where the last one ended. From column 1, "abc"
// turns "xy" into "xabcy" as one step, and a single undo restores both the text and the cursor at
// column 1.
TEST(Undo, TypingAtOnePlaceIsOneStepAndAMoveSplitsIt) {
  TAdvMemo memo;
  Load(memo, {"xy"}, 1, 0);
  for (char c : std::string("abc")) memo.InsertChar(c);
  EXPECT_EQ(memo.ActiveUndo().Count(), 1);
  EXPECT_EQ(memo.ActiveUndo().Step(0).text, "abc");
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"xy"}));
  EXPECT_EQ(Cursor(memo), (TextPos{1, 0}));

  Load(memo, {"xy"}, 1, 0);
  memo.InsertChar('a');
  // The first character ended at column 2, so typing at column 0 no longer continues it and a
  // second step begins.
  memo.MoveCursorTo(0, 0);
  memo.InsertChar('b');
  EXPECT_EQ(memo.ActiveUndo().Count(), 2);
}

TEST(Undo, MergeTable) {
  // Every case starts from "abcde" with the cursor at column 4, between "d" and "e". The newest
  // text and class describe step 0, the most recent edit.
  struct Case {
    const char* name;
    std::function<void(TAdvMemo&)> edits;
    int steps;
    std::string newestText;
    const char* newestClass;
  };
  // Stored text depends on the direction of deletion. Backspacing from column 4 removes d, c, b
  // and keeps "bcd", the order in the line, while deleting at column 1 removes b, then c, and
  // keeps "cb", the latest character first. Enter is stored as "\r" inside the typing step, which
  // is why "x\ry" is one step.
  const std::vector<Case> cases{
      {"three backspaces are one step, text in its order",
       [](TAdvMemo& m) { m.BackspaceChar(); m.BackspaceChar(); m.BackspaceChar(); }, 1, "bcd", "TDeleteCharUndo"},
      {"three deletes are one step", [](TAdvMemo& m) { m.MoveCursorTo(1, 0); m.DeleteChar(); m.DeleteChar(); }, 1,
       "cb", "TDeleteCharUndo"},
      {"backspace then delete are two steps", [](TAdvMemo& m) { m.BackspaceChar(); m.DeleteChar(); }, 2, "e",
       "TDeleteCharUndo"},
      {"typing then Enter merge", [](TAdvMemo& m) { m.InsertChar('x'); m.InsertLineBreak(); m.InsertChar('y'); }, 1,
       "x\ry", "TInsertCharUndo"},
      {"typing then backspace are two steps", [](TAdvMemo& m) { m.InsertChar('x'); m.BackspaceChar(); }, 2, "x",
       "TDeleteCharUndo"},
      {"overwrite typing merges", [](TAdvMemo& m) { m.MoveCursorTo(0, 0); m.OverwriteMode = true; m.InsertChar('1'); m.InsertChar('2'); },
       1, "12", "ToverwriteinsertCharUndo"},
      {"paste never merges", [](TAdvMemo& m) { m.InsertText("p"); m.InsertText("q"); }, 2, "q", "TPasteUndo"},
      {"indent is its own step", [](TAdvMemo& m) { m.InsertChar('x'); m.IndentLines(0, 0, 2); }, 2, "",
       "TIndentUndo"},
      {"a selection deletion is one step", [](TAdvMemo& m) { m.SetSelection({0, 0}, {3, 0}); m.DeleteSelection(true); },
       1, "abc", "TDeleteBufUndo"},
      {"delete line", [](TAdvMemo& m) { m.DeleteLine(); }, 1, "abcde", "TDeleteLineUndo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAdvMemo memo;
    Load(memo, {"abcde"}, 4, 0);
    c.edits(memo);
    ASSERT_EQ(memo.ActiveUndo().Count(), c.steps);
    EXPECT_EQ(memo.ActiveUndo().Step(0).text, c.newestText);
    EXPECT_STREQ(memo.ActiveUndo().Step(0).ClassName(), c.newestClass);
    while (memo.CanUndo()) memo.Undo();
    // Whatever the merging did, undoing all steps must give back the loaded line.
    EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"abcde"}));
  }
}

TEST(Undo, NewEditAfterUndoDropsTheRedoBranch) {
  TAdvMemo memo;
  Load(memo, {""});
  memo.InsertChar('a');
  memo.MoveCursorTo(0, 0);
  memo.InsertChar('b');
  memo.MoveCursorTo(0, 0);
  memo.InsertChar('c');
  memo.Undo();
  memo.Undo();
  EXPECT_TRUE(memo.CanRedo());
  // Of the three steps, two are undone and only "a" still applies. This edit discards both undone
  // steps before adding its own, so the count goes from 3 to 2.
  memo.InsertChar('d');
  EXPECT_FALSE(memo.CanRedo());
  EXPECT_EQ(memo.ActiveUndo().Count(), 2);
  memo.Undo();
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{""}));
}

// "ab" is one step, and after its undo it stays in the list for redo. Were "x" merged into it, the
// last undo would not bring back an empty line.
TEST(Undo, TypingAfterAnUndoIsNotMergedIntoTheUndoneStep) {
  TAdvMemo memo;
  Load(memo, {""});
  memo.InsertChar('a');
  memo.InsertChar('b');
  memo.Undo();
  memo.InsertChar('x');  // starts where the undone step ended? no: a fresh step
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"x"}));
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{""}));
}

TEST(Undo, LimitAndClamps) {
  TAdvUndoList list;
  EXPECT_EQ(list.Limit(), 100);
  // 101 steps go into a list of 100. Step 0 is then "100", and step 99 is "1" because "0" has
  // left.
  for (int i = 0; i < 101; ++i) {
    auto step = std::make_unique<TPasteUndo>();
    step->text = std::to_string(i);
    list.Add(std::move(step));
  }
  EXPECT_EQ(list.Count(), 100);
  EXPECT_EQ(list.Step(99).text, "1");  // the oldest was pushed out
  // A limit below the floor becomes 10, and changing the limit here also empties the list.
  list.SetLimit(0);
  EXPECT_EQ(list.Limit(), 10);
  EXPECT_EQ(list.Count(), 0);

  // The memo has a range of its own, 1 to 500, and hands the clamped value to its active list.
  TAdvMemo memo;
  memo.SetUndoLimit(0);
  EXPECT_EQ(memo.UndoLimit(), 1);
  memo.SetUndoLimit(1000);
  EXPECT_EQ(memo.UndoLimit(), 500);
  EXPECT_EQ(memo.ActiveUndo().Limit(), 500);
}

TEST(Undo, LockedAndReplayingAddsAreDroppedButSetModified) {
  TAdvUndoList list;
  list.SetLocked(true);
  // A refused step is answered with -1 instead of an index, yet the list still counts as modified.
  EXPECT_EQ(list.Add(std::make_unique<TPasteUndo>()), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Modified());

  TAdvMemo memo;
  Load(memo, {"abc", "def"});
  memo.SetModified(false);
  // The selection runs across the line break, from column 1 of "abc" to column 1 of "def", and its
  // removal is still one step.
  memo.SetSelection({1, 0}, {1, 1});
  memo.DeleteSelection(true);
  EXPECT_EQ(memo.ActiveUndo().Count(), 1);
  EXPECT_TRUE(memo.Modified());
  memo.SetModified(false);
  memo.Undo();
  // Replaying the step changes the text but must not record a new step. The count therefore stays
  // 1, with that step now waiting for redo.
  EXPECT_EQ(memo.ActiveUndo().Count(), 1);
  EXPECT_FALSE(memo.CanUndo());
}

TEST(Undo, AStepWhoseTextChangedMeanwhileIsSkipped) {
  TAdvMemo memo;
  Load(memo, {"abc"}, 3, 0);
  memo.InsertChar('x');
  // The step expects "x" at column 3, where the new line has "a". Undo has to leave the line alone
  // instead of cutting out a character it never inserted.
  memo.Lines().Put(0, "totally different");  // a change outside the history
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"totally different"}));
}

TEST(Undo, OnUndoChangeReportsTheState) {
  TAdvMemo memo;
  std::vector<std::pair<bool, bool>> seen;
  memo.OnUndoChange = [&](bool u, bool r) { seen.push_back({u, r}); };
  Load(memo, {""});
  // Drops anything reported while loading, so that the list holds one pair per action below: undo
  // available, then redo available.
  seen.clear();
  memo.InsertChar('a');
  memo.Undo();
  memo.Redo();
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}));
}

// ---- randomized model test

struct Snapshot {
  // Both vectors have one entry per line, so the same index means the same line.
  std::vector<std::string> lines;
  std::vector<TLineProp> marks;
};

Snapshot Take(TAdvMemo& memo) {
  Snapshot s;
  auto& lines = memo.ActiveLines();
  for (int i = 0; i < lines.Count(); ++i) {
    s.lines.push_back(lines.Get(i));
    // A line without properties gets a default entry, which keeps the marks in step with the
    // lines.
    s.marks.push_back(lines.Prop(i) ? *lines.Prop(i) : TLineProp{});
  }
  return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
  // Equal lines also mean equal counts, so the loop below can index both mark vectors. A failure
  // here returns from this helper only, and the calling test goes on.
  ASSERT_EQ(a.lines, b.lines);
  for (size_t i = 0; i < a.marks.size(); ++i) EXPECT_TRUE(a.marks[i].SameMarks(b.marks[i])) << "line " << i;
}

struct RandomConfig {
  bool autoExpand;
  bool keepTabs;
  bool smartTabs;
  bool trim;
};

class RandomEdits : public ::testing::TestWithParam<RandomConfig> {};

// Four thousand random operations run on a marked document. Undoing everything must give the first
// snapshot and redoing everything the second, in text and in line marks.
TEST_P(RandomEdits, UndoAllGivesTheOriginalAndRedoAllTheEdited) {
  const RandomConfig cfg = GetParam();
  // The seed is fixed for each configuration, so a failure can be repeated. With all flags set it
  // is 12345 + 7 + 13 + 17 = 12382; trim does not enter into it.
  std::mt19937 rng(12345u + unsigned(cfg.autoExpand) * 7 + unsigned(cfg.keepTabs) * 13 + unsigned(cfg.smartTabs) * 17);
  // Gives 0 to n - 1, and 0 for an empty range, which avoids a division by zero.
  auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
  const std::string alphabet = "ab cd\tef(){};/*\"x";
  auto randomText = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += alphabet[size_t(pick(int(alphabet.size())))];
    return s;
  };

  TAdvMemo memo;
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.AutoExpand = cfg.autoExpand;
  memo.SetKeepTabs(cfg.keepTabs);
  memo.SmartTabs = cfg.smartTabs;
  memo.TrimTrailingSpaces = cfg.trim;
  // Set on the list itself, because the memo's own setter stops at 500 and would push out steps
  // needed to get back to the start.
  memo.ActiveUndo().SetLimit(1000000);
  std::vector<std::string> start;
  for (int i = 0; i < 40; ++i) start.push_back(std::string(size_t(pick(3) * 2), ' ') + randomText(pick(20)));
  Load(memo, start);
  // Marks go in before the first snapshot, so undo has to restore them too when a marked line was
  // deleted or joined.
  for (int i = 0; i < 40; i += 3) {
    memo.SetBreakpoint(i, true);
    memo.SetBookmarkLine(i + 1, true);
    memo.SetLineModified(i + 2, true);
  }
  const Snapshot original = Take(memo);

  for (int n = 0; n < 4000; ++n) {
    // Read again for each operation, since the previous one may have added or removed lines.
    const int lineCount = memo.Lines().Count();
    switch (pick(16)) {
      case 0: memo.MoveCursorTo(pick(30), pick(lineCount)); break;
      case 1: memo.MoveCursor(pick(3) - 1, pick(3) - 1, pick(2) == 0); break;
      case 2: case 3: case 4: memo.InsertChar(alphabet[size_t(pick(int(alphabet.size())))]); break;
      case 5: memo.InsertLineBreak(); break;
      case 6: memo.BackspaceChar(); break;
      case 7: memo.DeleteChar(); break;
      case 8: memo.DeleteWordBack(); break;
      case 9: memo.DeleteLine(); break;
      case 10: {
        // The two ends are drawn independently, so a selection may be empty, run backwards or
        // reach past the end of a line.
        const TextPos a{pick(25), pick(lineCount)}, b{pick(25), pick(lineCount)};
        memo.SetSelection(a, b);
        memo.DeleteSelection(true);
        break;
      }
      case 11: {
        std::string text = randomText(pick(6));
        if (pick(2)) text += "\r\n" + randomText(pick(6));
        if (pick(3) == 0) text += "\r\n";
        memo.InsertText(text);
        break;
      }
      // The line range may be reversed, and the amount runs from -4 to 4, including 0.
      case 12: memo.IndentLines(pick(lineCount), pick(lineCount), pick(9) - 4); break;
      case 13: memo.InsertTab(pick(4) == 0); break;
      case 14: memo.OverwriteMode = !memo.OverwriteMode; break;
      case 15: memo.MoveDown(pick(2) == 0); break;
    }
  }
  const Snapshot edited = Take(memo);
  // These two checks keep the test from passing on nothing: the text must differ, and over 1000
  // separate steps must remain after merging.
  ASSERT_NE(edited.lines, original.lines);
  ASSERT_GT(memo.ActiveUndo().Count(), 1000);
  while (memo.CanUndo()) memo.Undo();
  ExpectSame(Take(memo), original);
  while (memo.CanRedo()) memo.Redo();
  ExpectSame(Take(memo), edited);
}

// Each flag is on in two configurations and off in the other two.
INSTANTIATE_TEST_SUITE_P(Configs, RandomEdits,
                         ::testing::Values(RandomConfig{false, false, false, true},
                                           RandomConfig{true, false, false, false},
                                           RandomConfig{true, true, true, true},
                                           RandomConfig{false, true, true, false}));

}  // namespace
