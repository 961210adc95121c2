// The editor control's search core and replacing.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "search.h"

using namespace editor;
using namespace editor_test;

namespace {

// LastPos counts from 1 and returns 0 for no hit, so an empty pattern and a pattern longer than
// the text both give 0. Occurrences may overlap: the last "aa" in "aaaa" starts at 3.
TEST(Search, LastPosTable) {
  struct Case {
    const char* pattern;
    const char* text;
    int pos;
  };
  for (const Case& c : std::vector<Case>{{"aa", "aaaa", 3}, {"ab", "ab", 1}, {"x", "", 0}, {"abc", "ab", 0},
                                         {"b", "abcb", 4}, {"", "abc", 0}})
    EXPECT_EQ(LastPos(c.pattern, c.text), c.pos) << c.pattern << " in " << c.text;
}

TEST(Search, DownFromTheEndOfTheLastLineClearsTheSelection) {
  TAdvMemo memo;
  Load(memo, {"abc", "abc"}, 3, 1);
  memo.SetSelection({1, 1}, {3, 1});
  // The cursor stands behind the last character, so a downward search has nothing left to look at.
  // A miss returns -1 and also moves both ends of the selection to the start of the text.
  EXPECT_EQ(Search(memo, "abc", {}), -1);
  EXPECT_EQ(memo.SelStart(), (TextPos{0, 0}));
  EXPECT_EQ(memo.SelEnd(), (TextPos{0, 0}));
  EXPECT_EQ(Search(memo, "", {}), -1);
}

TEST(Search, WholeWordsAreBoundedByBlanksOnly) {
  struct Case {
    const char* line;
    bool found;
  };
  // The flags are, in order, search downward, match case and whole words only.
  const SearchOptions whole{true, false, true};
  for (const Case& c : std::vector<Case>{{"int x", true},
                                         {"x = int", true},
                                         {"a int b", true},
                                         {"int", true},
                                         {"print", false},
                                         {"int8 x", false},
                                         {"(int)", false},
                                         {"print int", false}}) {  // only the first occurrence is tested
    TAdvMemo memo;
    Load(memo, {c.line});
    EXPECT_EQ(Search(memo, "int", whole) >= 0, c.found) << c.line;
  }
}

TEST(Search, CaseInsensitiveHitIsSelectedAndNextHitFollows) {
  TAdvMemo memo;
  Load(memo, {"void x;", "int main() { main(); }"});
  // The result is an offset into the whole text with a line break counted as two characters: "void
  // x;" takes 7 + 2 = 9, and "main" starts at column 4 of the next line.
  EXPECT_EQ(Search(memo, "MAIN", {}), 9 + 4);
  EXPECT_EQ(memo.GetSelText(), "main");
  EXPECT_EQ(Cursor(memo), (TextPos{4, 1}));
  EXPECT_EQ(Search(memo, "MAIN", {}), 9 + 13);
  EXPECT_EQ(Search(memo, "MAIN", {true, true, false}), -1);
}

TEST(Search, UpFindsTheLastOccurrenceBeforeTheSelection) {
  TAdvMemo memo;
  // From column 7 the "ab" at 6 is out, because it ends at 8, so the first hit is the one at 3. An
  // upward hit leaves the cursor at its start.
  Load(memo, {"ab ab", "ab ab ab ab"}, 7, 1);
  const SearchOptions up{false, false, false};
  std::vector<TextPos> hits;
  for (int i = 0; i < 4; ++i) {
    Search(memo, "ab", up);
    hits.push_back(Cursor(memo));
  }
  // Only hits that end before the selection start count on its line.
  EXPECT_EQ(hits, (std::vector<TextPos>{{3, 1}, {0, 1}, {3, 0}, {0, 0}}));
}

TEST(Search, ReplaceAllEndsWhenTheReplacementContainsTheText) {
  TAdvMemo memo;
  Load(memo, {"a a", "xa", "a"});
  // Each search goes on behind the inserted text. Were "aa" searched again, it would match for
  // ever.
  EXPECT_EQ(ReplaceAll(memo, "a", "aa", {}), 4);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"aa aa", "xaa", "aa"}));
  while (memo.CanUndo()) memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a a", "xa", "a"}));
}

TEST(Search, ReplaceAllStartsAtTheCursor) {
  TAdvMemo memo;
  // The cursor is inside the first "cat", so that word starts too early to be found and stays.
  Load(memo, {"cat cat", "cat"}, 1, 0);
  EXPECT_EQ(ReplaceAll(memo, "CAT", "dog", {}), 2);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"cat dog", "dog"}));
}

TEST(Search, ReplaceNextReplacesTheSelectionAndSelectsTheNextHit) {
  TAdvMemo memo;
  Load(memo, {"x1 x2 x3"});
  ASSERT_GE(Search(memo, "x", {}), 0);
  EXPECT_TRUE(ReplaceNext(memo, "x", "y", {}));
  EXPECT_EQ(memo.Lines().Get(0), "y1 x2 x3");
  EXPECT_EQ(memo.SelStart(), (TextPos{3, 0}));
  EXPECT_TRUE(ReplaceNext(memo, "x", "y", {}));
  // The result tells whether another hit was selected, not whether something was replaced: this
  // call still turns x3 into y3 and returns false because no "x" follows.
  EXPECT_FALSE(ReplaceNext(memo, "x", "y", {}));
  EXPECT_EQ(memo.Lines().Get(0), "y1 y2 y3");
}

}  // namespace
