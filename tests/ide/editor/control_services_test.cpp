// The control's checker hooks, selection query, theme colours, 3D border
// and the completion list's kind bitmaps.
#include "control_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

using EditorServices = ControlFixture;

// Records the calls and corrects "teh" to "the".
class RecordingChecker : public TAdvMemoChecker {
 public:
  // Also runs the base check, which clears the line's error marks; the CheckAll part of the test
  // relies on that.
  void CheckLine(int index) override {
    calls.push_back("check line " + std::to_string(index));
    TAdvMemoChecker::CheckLine(index);
  }
  void CheckWord(const std::string& word) override { calls.push_back("check word " + word); }
  // Edits the text through Control(), so the checker must be attached to a memo when this runs.
  // The added ";" makes the correction visible in the text.
  void CorrectLine(int index) override {
    calls.push_back("correct line " + std::to_string(index));
    Control()->Lines().Put(index, Control()->Lines().Get(index) + ";");
  }
  std::string CorrectWord(const std::string& word) override { return word == "teh" ? "the" : word; }
  std::vector<std::string> calls;
};

TEST_F(EditorServices, CheckerHooksRunOnEnterTabAndSpaceByType) {
  Size(40, 5);
  RecordingChecker checker;
  memo.SetMemoChecker(&checker);
  EXPECT_EQ(checker.Control(), &memo);

  memo.Lines().Assign({"x = teh"});
  // Column 7 is the end of "x = teh", so the space finishes the word "teh". It is replaced by one
  // of equal length and the space follows, leaving the cursor at 8.
  memo.MoveCursorTo(7, 0);
  checker.CheckType = TCheckerType::ctWordCorrect;
  memo.KeyPress(' ');
  EXPECT_EQ(memo.Lines().Get(0), "x = the ");
  EXPECT_EQ(memo.CurX(), 8);

  memo.Lines().Assign({"int x", ""});
  memo.MoveCursorTo(3, 0);
  checker.CheckType = TCheckerType::ctLineCorrect;
  memo.KeyPress('\r');  // corrects the line, then breaks it at its end
  EXPECT_EQ(Text(), (std::vector<std::string>{"int x;", "", ""}));

  checker.calls.clear();
  memo.Lines().Assign({"a bc"});
  memo.MoveCursorTo(4, 0);
  checker.CheckType = TCheckerType::ctWordCheck;
  memo.KeyPress('\t');  // typed Tab inserts nothing itself
  // The Tab left the text and cursor alone, so Enter finds the same word and "bc" is checked a
  // second time.
  memo.KeyPress('\r');
  checker.CheckType = TCheckerType::ctLineCheck;
  memo.KeyPress('\r');
  EXPECT_EQ(checker.calls, (std::vector<std::string>{"check word bc", "check word bc", "check line 1"}));

  // The checker's default check clears the line's marks; going away it leaves the control.
  memo.Lines().Assign({"bad"});
  memo.Lines().CreateLineProp(0).errorStarts = {0};
  memo.Lines().CreateLineProp(0).errorLengths = {3};
  checker.CheckAll();
  EXPECT_TRUE(memo.Lines().Prop(0)->errorStarts.empty());
  {
    TAdvMemoChecker temporary;
    // Attaching a second checker detaches the first, whose Control() becomes null. When the scope
    // ends, the memo must drop its pointer to the destroyed one.
    memo.SetMemoChecker(&temporary);
    EXPECT_EQ(checker.Control(), nullptr);
  }
  EXPECT_EQ(memo.MemoChecker(), nullptr);
  memo.KeyPress(' ');  // no checker: nothing called
}

TEST_F(EditorServices, SelectionQueryGivesStartAndEndOffsets) {
  memo.Lines().Assign({"abc", "defg"});
  memo.SetSelection({3, 1}, {1, 0});
  int start = -1, end = -1;
  memo.GetSelection(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1 + int(memo.GetSelText().size()));
  EXPECT_EQ(memo.GetSelText(), "bc\r\ndef");
}

TEST_F(EditorServices, ThemeChangeResetsTheGutterOnlyWithAutoThemeAdapt) {
  memo.GutterColor = clRed;
  memo.ThemeChanged();
  EXPECT_EQ(memo.GutterColor, clRed);
  memo.SetAutoThemeAdapt(true);
  // Set again after the switch, so that the white expected below must come from ThemeChanged and
  // not from turning the option on.
  memo.GutterColor = clRed;
  memo.ThemeChanged();
  EXPECT_EQ(memo.GutterColor, clWhite);
  EXPECT_EQ(memo.GutterColorTo, clBtnFace);
}

TEST_F(EditorServices, SunkenBorderShowsOnlyItsBottomAndRightEdges) {
  Size(20, 4);
  const int w = memo.ClientWidth(), h = memo.ClientHeight();
  // Paints once with the given border style and returns only the lines at the edges.
  // GeometryChanged comes before Paint so that the layout matches the new border width.
  auto borderLines = [&](bool ctl3d) {
    memo.Ctl3D = ctl3d;
    memo.GeometryChanged();
    RecordingCanvas canvas(metrics);
    memo.Paint(canvas);
    std::vector<std::pair<Rect, TColor>> edge;
    // Keeps lines in the last two pixels at the bottom and right, and those lying exactly on the
    // top or left edge. A top or left border line would thus show up as an extra entry in the
    // bevel comparison.
    for (const auto& [r, c] : canvas.segments)
      if (r.top >= h - 2 || r.left >= w - 2 || (r.top == 0 && r.bottom == 0) || (r.left == 0 && r.right == 0))
        edge.push_back({r, c});
    return edge;
  };
  // The bevel is two pixels deep: a white pair on the outermost pixels and a grey pair one pixel
  // further in. The gutter therefore starts at 2, while the flat border of one pixel puts it at 1.
  const auto bevel = borderLines(true);
  EXPECT_EQ(bevel, (std::vector<std::pair<Rect, TColor>>{{{0, h - 1, w, h - 1}, clWhite},
                                                          {{w - 1, 0, w - 1, h}, clWhite},
                                                          {{0, h - 2, w - 1, h - 2}, TColor(0xD0D0D0)},
                                                          {{w - 2, 0, w - 2, h - 1}, TColor(0xD0D0D0)}}));
  EXPECT_EQ(memo.GutterRect().left, 2);
  const auto flat = borderLines(false);
  ASSERT_EQ(flat.size(), 4u);
  for (const auto& [r, c] : flat) EXPECT_EQ(c, memo.BorderColor);
  EXPECT_EQ(memo.GutterRect().left, 1);
}

// The leading word of the entry decides the kind. An entry without a known kind word gives -1,
// meaning no bitmap, whether it is a bare name such as "memset" or starts with another word such
// as "struct".
TEST(CompletionKinds, FunctionsAndProceduresShareABitmapAndIdentifiersHaveNone) {
  const std::pair<const char*, int> cases[] = {
      {"var count", kiVariable},     {"property Size", kiProperty},      {"event OnClick", kiEvent},
      {"method Run()", kiMethod},    {"function main(int a)", kiProcedure}, {"procedure Go", kiProcedure},
      {"memset", -1},                {"struct s", -1}};
  for (const auto& [entry, image] : cases) EXPECT_EQ(KindImageOf(EntryKindOf(entry)), image) << entry;
}

// The list draws the name and the type in columns of their own, so a long
// name never runs into its type.
TEST(CompletionKinds, NameAndTypeColumns) {
  // An entry is an optional kind word, the name, then a tab and the type. The kind word and the
  // padding before the tab are dropped, so "Variable y->     \t*int8" gives "y->" and "*int8".
  // Without a tab the type is empty, and without a kind word the whole entry is the name.
  const struct {
    const char* entry;
    const char* name;
    const char* type;
  } cases[] = {{"Function delay_us     \tdelay_us(p1)", "delay_us", "delay_us(p1)"},
               {"Variable y->     \t*int8", "y->", "*int8"},
               {"Define LIMIT", "LIMIT", ""},
               {"memset", "memset", ""}};
  for (const auto& c : cases) {
    const EntryColumns columns = EntryColumnsOf(c.entry);
    EXPECT_EQ(columns.name, c.name) << c.entry;
    EXPECT_EQ(columns.type, c.type) << c.entry;
  }
}

}  // namespace
