// Text sources: many documents shown in one control.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "memo_source.h"

using namespace editor;
using namespace editor_test;

namespace {

// Cursor, selection, top line and bookmarks belong to the document: the control stores them with
// the old source when another is set, and takes over those of the new one.
TEST(TextSource, SwitchingBackRestoresTheView) {
  TAdvMemo memo;
  TAdvMemoSource a, b;
  a.SetLines({"a0", "a1", "a2", "a3"});
  b.SetLines({"b0"});
  memo.SetMemoSource(&a);
  memo.MoveCursorTo(1, 2);
  memo.SetSelection({0, 1}, {1, 2});
  memo.SetTopLine(1);
  memo.SetBookmark(4, 3);
  memo.SetMemoSource(&b);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"b0"}));
  EXPECT_EQ(memo.Bookmark(4), -1);  // a document shown first has no bookmarks
  // The same control now has bookmark 0 in b and bookmark 4 in a. Neither may show up in the other
  // document, and both must be there on return.
  memo.SetBookmark(0, 0);
  memo.SetMemoSource(&a);
  EXPECT_EQ(Cursor(memo), (TextPos{1, 2}));
  EXPECT_EQ(memo.SelStart(), (TextPos{0, 1}));
  EXPECT_EQ(memo.SelEnd(), (TextPos{1, 2}));
  EXPECT_EQ(memo.TopLine(), 1);
  EXPECT_EQ(memo.Bookmark(4), 3);
  EXPECT_EQ(memo.Bookmark(0), -1);
  memo.SetMemoSource(&b);
  EXPECT_EQ(memo.Bookmark(0), 0);
}

TEST(TextSource, EachDocumentHasItsOwnHistory) {
  TAdvMemo memo;
  TAdvMemoSource a, b;
  a.SetLines({"aaa"});
  b.SetLines({"bbb"});
  memo.SetMemoSource(&a);
  memo.InsertChar('1');
  memo.SetMemoSource(&b);
  memo.InsertChar('2');
  memo.SetMemoSource(&a);
  // Undo acts on the document on screen: a loses its "1" while b keeps the "2" typed after it.
  // That was the only step of a, so nothing is left to undo.
  memo.Undo();
  EXPECT_EQ(a.Lines().Get(0), "aaa");
  EXPECT_EQ(b.Lines().Get(0), "2bbb");
  EXPECT_FALSE(memo.CanUndo());
  memo.SetMemoSource(nullptr);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{""}));  // the control's own text again
}

TEST(TextSource, FlagsOfADetachedSource) {
  TAdvMemoSource source;
  source.SetReadOnly(true);
  source.SetModified(true);
  EXPECT_TRUE(source.ReadOnly());
  EXPECT_TRUE(source.Modified());
  TAdvMemo memo;
  memo.SetMemoSource(&source);
  EXPECT_TRUE(memo.ReadOnly);
  // Changes made through the control while the source is attached must be found in the source
  // after it is detached.
  memo.SetModified(false);
  memo.ReadOnly = false;
  memo.SetMemoSource(nullptr);
  EXPECT_FALSE(source.ReadOnly());
  EXPECT_FALSE(source.Modified());
}

TEST(TextSource, StylerOfTheSourceIsUsedAndCanGoAway) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  TAdvMemoSource source;
  source.SetSyntaxStyler(&styler);
  source.SetLines({"int x;"});
  TAdvMemo memo;
  memo.SetMemoSource(&source);
  EXPECT_EQ(memo.TokenizeLine(0).front().kind, SegmentKind::Keyword);
  // The source drops its pointer to the styler, and the line becomes a single plain segment
  // instead of starting with a keyword.
  source.StylerRemoved();
  EXPECT_EQ(memo.TokenizeLine(0).size(), 1u);
  EXPECT_EQ(memo.TokenizeLine(0).front().kind, SegmentKind::Plain);
}

TEST(TextSource, EitherSideMayGoFirst) {
  auto memo = std::make_unique<TAdvMemo>();
  auto source = std::make_unique<TAdvMemoSource>();
  source->SetLines({"x"});
  memo->SetMemoSource(source.get());
  // The source goes first here: the control must forget it and return to its own text.
  source.reset();
  EXPECT_EQ(memo->MemoSource(), nullptr);
  EXPECT_EQ(LinesOf(*memo), (std::vector<std::string>{""}));
  source = std::make_unique<TAdvMemoSource>();
  memo->SetMemoSource(source.get());
  // Now the control goes first: the source must lose its pointer to it and remain a working text.
  memo.reset();
  EXPECT_EQ(source->Control(), nullptr);
  source->Lines().Add("still usable");
  EXPECT_EQ(source->Lines().Count(), 1);
}

}  // namespace

namespace {

TEST(TextSource, MovingASourceToAnotherControlDetachesItFromTheFirst) {
  TAdvMemo first, second;
  TAdvMemoSource source;
  source.SetLines({"doc"});
  first.SetMemoSource(&source);
  first.MoveCursorTo(2, 0);
  // A source is shown by one control at a time, so attaching it here takes it away from the first,
  // which falls back to its own empty text.
  second.SetMemoSource(&source);
  EXPECT_EQ(first.MemoSource(), nullptr);
  EXPECT_EQ(LinesOf(first), (std::vector<std::string>{""}));
  EXPECT_EQ(second.CurX(), 2);  // the view went with the document
  second.InsertChar('x');
  EXPECT_EQ(source.Lines().Get(0), "doxc");
}

}  // namespace
