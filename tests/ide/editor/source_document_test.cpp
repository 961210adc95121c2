// Breakpoint, C source, list, compare and binary documents: the execution
// arrow, the comment toggle, the closing-brace alignment, line colours, the
// hexadecimal gutter and the spell check (against hunspell's own verdict).
#include <fstream>

#include "document_fixture.h"
#include "run_tool.h"
#include "source_document.h"
#include "spell_check.h"

using namespace editor;
using namespace editor_test;

namespace {

class SourceDocumentTest : public DocumentFixture {
 protected:
  // Writes the text to a file in the test's directory and opens it, which also shows it in memo. A
  // test that opens several documents needs a different name for each.
  TeditorFileSrc* Source(const std::string& text, const std::string& name = "s.c") {
    auto* doc = dynamic_cast<TeditorFileSrc*>(Open(dir.Write(name, text)));
    // Starts with an empty history, so that an Undo in a test can only reach the test's own edits.
    memo.ClearUndo();
    return doc;
  }
};

TEST_F(SourceDocumentTest, ExecutionArrowTruthTable) {
  bool debugging = false;
  // The hook reads the local flag by reference, so each row can switch the debugger on or off
  // without installing it again.
  Hooks().DebuggerActive = [&] { return debugging; };
  TeditorFileSrc* a = Source("a\nb\nc\nd\n", "a.c");
  TeditorFileSrc* b = Source("x\ny\n", "b.c");
  const struct {
    bool debugger;
    int executionLine;
    TeditorFileSrc* shown;
    bool arrow;
  } rows[] = {
      {true, 3, a, true}, {true, 3, b, false}, {false, 3, a, false}, {true, -1, a, false},
  };
  // The arrow needs three things at once: an active debugger, an execution line in the document,
  // and that same document on screen. Each of the rows after the first takes away one of them.
  for (const auto& r : rows) {
    debugging = r.debugger;
    // Resets what the previous row left behind, so that an arrow seen below was set by this
    // activation.
    memo.ActiveLineSettings = {};
    a->SetExecutionLine(r.executionLine);
    ActivateEditorFile(*r.shown);
    EXPECT_EQ(memo.ActiveLineSettings.ShowActiveLineIndicator, r.arrow)
        << r.debugger << " " << r.executionLine << " " << (r.shown == a);
    if (r.debugger) {
      EXPECT_EQ(memo.ActiveLineSettings.ShowActiveLine, r.arrow);
    }
    if (r.arrow) {
      EXPECT_EQ(memo.ActiveLine, 2);
    }
  }
  debugging = true;
  ActivateEditorFile(*a);
  a->SetExecutionLine(-1);
  EXPECT_FALSE(memo.ActiveLineSettings.ShowActiveLineIndicator) << "-1 removes the arrow";
}

TEST_F(SourceDocumentTest, BreakpointMarksOfADocumentNotShown) {
  TeditorFileSrc* a = Source("a\nb\nc\n", "a.c");
  Source("x\n", "b.c");
  // The marks are kept with document a while b is on screen, and reach the control when a is
  // activated. They count from 0, so the three lines of a are 0 to 2.
  a->SetBreakpointMark(1);
  a->SetBreakpointMark(3);  // beyond the text: nothing
  EXPECT_FALSE(memo.IsBreakpointLine(0)) << "the shown document is untouched";
  ActivateEditorFile(*a);
  EXPECT_TRUE(memo.IsBreakpointLine(1));
  EXPECT_FALSE(memo.IsBreakpointLine(2));
  // Now that a is shown, clearing its marks takes effect in the control at once.
  a->ClearBreakpointMarks();
  EXPECT_FALSE(memo.IsBreakpointLine(1));
}

TEST_F(SourceDocumentTest, ToggleComment) {
  TeditorFileSrc* doc = Source("x = 1;\n  //!y = 2;\nz //! //! w\n");
  memo.SetSelection({0, 0}, {3, 1});
  // Each line the selection touches is toggled by itself: the first has no marker and gets one at
  // column 0, the second loses the one behind its indent. The selection ended at column 3 of the
  // second line, yet all of that line is handled.
  doc->ToggleComment();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"//!x = 1;", "  y = 2;", "z //! //! w"}));
  // The selection afterwards covers both changed lines from end to end, the new marker included.
  EXPECT_EQ(memo.GetSelText(), "//!x = 1;\r\n  y = 2;");
  memo.CollapseSelection();
  memo.MoveCursorTo(4, 2);
  memo.CollapseSelection();
  doc->ToggleComment();
  // A marker counts only as the first thing on the line after blanks. This line begins with "z",
  // so it is not yet commented and gets another marker in front.
  EXPECT_EQ(memo.ActiveLines().Get(2), "//!z //! //! w");
  // The cursor stays on the same character: the three characters of the marker move it from 4 to
  // 7, and removing them moves it back.
  EXPECT_EQ(Cursor(memo), (TextPos{7, 2}));
  doc->ToggleComment();
  EXPECT_EQ(memo.ActiveLines().Get(2), "z //! //! w") << "only the first marker goes";
  EXPECT_EQ(Cursor(memo), (TextPos{4, 2}));
}

TEST_F(SourceDocumentTest, ClosingBraceIsAlignedAfterTheKeyEvent) {
  // A brace that is first on its line takes the indent of the line holding its opening brace, not
  // the column of that brace: in the second case "{" is at column 9 but its line starts at 0. The
  // pair closed within "if (a) { b; }" is skipped, and text after the brace is kept. A brace
  // behind other text, or one without a partner, stays where it is. A cursor of -1 means that the
  // cursor is not checked.
  const struct {
    std::vector<std::string> lines;
    int line;
    std::string after;
    int cursor;
  } cases[] = {
      {{"void f()", "{", "  if (x) {", "    y;", "        }"}, 4, "  }", 3},
      {{"void f() {", "    a;", "        }"}, 2, "}", 1},
      {{"void f() {", "  if (a) { b; }", "      } // end"}, 2, "} // end", 1},
      {{"void f() {", "  x; }"}, 1, "  x; }", -1},
      {{"x;", "    }"}, 1, "    }", -1},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const auto& l : c.lines) text += l + "\n";
    // Line number and length of the result make a different file name for each case, such as b43.c
    // and b21.c, so every case opens a document of its own.
    TeditorFileSrc* doc = Source(text, "b" + std::to_string(c.line) + std::to_string(c.after.size()) + ".c");
    memo.MoveCursorTo(int(c.lines[size_t(c.line)].size()), c.line);
    // The brace is already in the text when KeyTyped is called. The call only queues the
    // alignment, which is why the line is compared before and after the queue runs.
    doc->KeyTyped('}', c.line, memo.CurX());
    EXPECT_EQ(memo.ActiveLines().Get(c.line), c.lines[size_t(c.line)]) << "nothing before the queued call";
    RunQueuedCalls();
    EXPECT_EQ(memo.ActiveLines().Get(c.line), c.after);
    if (c.cursor >= 0) {
      EXPECT_EQ(Cursor(memo), (TextPos{c.cursor, c.line}));
    }
  }
  TeditorFileSrc* gone = Source("{\n   }\n", "gone.c");
  // This brace would be moved to column 0, so there is work waiting in the queue when the document
  // is closed.
  gone->KeyTyped('}', 1, 4);
  CloseDocument(gone, list);
  RunQueuedCalls();  // the document is gone: nothing runs
}

TEST(CompareColours, MarkersShadeLines) {
  // A marker takes up the first four characters and is cut from the text handed back. "D <" is one
  // character short of a marker and stays as it is.
  const struct {
    const char* text;
    const char* shown;
    TColor brush;
  } cases[] = {
      {"D <!old line", "old line", kDeletedLineColour},
      {"I !>new line", "new line", kInsertedLineColour},
      {"same line", "same line", clWhite},
      {"D <", "D <", clWhite},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // The text colour starts as blue to tell the two outcomes apart: a marked line sets it to
    // black, any other line leaves it alone.
    TColor color = clBlue, brush = clWhite;
    CompareLineColour(text, color, brush);
    EXPECT_EQ(text, c.shown);
    EXPECT_EQ(brush, c.brush);
    EXPECT_EQ(color, c.brush == clWhite ? clBlue : clBlack);
  }
}

TEST_F(SourceDocumentTest, CompareDocumentIsReadOnlyAndColoursItsLines) {
  auto* doc = dynamic_cast<TeditorFilememoFileCompare*>(Open(dir.Write("compare.$$$", "D <!gone\nsame\n")));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(memo.ReadOnly);
  // A compare document ignores the request to become writable.
  doc->SetReadOnly(false);
  EXPECT_TRUE(memo.ReadOnly);
  RecordingCanvas canvas(metrics);
  // Painting into the recording canvas shows what reaches the screen: the fills must include the
  // colour of a deleted line, and no piece of drawn text may contain the marker.
  memo.Paint(canvas);
  bool shaded = false;
  for (const auto& [r, c] : canvas.fills) shaded |= c == kDeletedLineColour;
  EXPECT_TRUE(shaded);
  bool markerPainted = false;
  for (const editor_test::Run& run : canvas.runs) markerPainted |= run.text.find("D <!") != std::string::npos;
  EXPECT_FALSE(markerPainted);
}

TEST_F(SourceDocumentTest, ListFileColoursAssemblyAndTextLines) {
  TElementStyle asmStyle, textStyle;
  // The document finds its two styles by these Info texts, so they must match exactly.
  asmStyle.Info = "List File Assembly code";
  asmStyle.Font.Color = clRed;
  // With clNone as background the brush passed in is left unchanged, hence white for the assembly
  // rows below.
  asmStyle.BGColor = clNone;
  textStyle.Info = "List File Text";
  textStyle.Font.Color = clGreen;
  textStyle.BGColor = clSilver;
  textStyle.Font.Style = fsBold;
  styler.AllStyles.push_back(asmStyle);
  styler.AllStyles.push_back(textStyle);
  auto* doc = dynamic_cast<TlstFileEditor*>(Open(dir.Write("p.lst", "0000 MOVLW 1\n\n.... x = 1;\n")));
  ASSERT_NE(doc, nullptr);
  const struct {
    const char* text;
    TColor color, brush;
    unsigned style;
  } cases[] = {{"0000 MOVLW 1", clRed, clWhite, 0}, {"", clRed, clWhite, 0}, {".... x = 1;", clGreen, clSilver, fsBold}};
  // The empty line takes the assembly colours like the line with an address. The line starting
  // with dots takes the text style, and so does the plain word "text" further down.
  for (const auto& c : cases) {
    unsigned style = 0;
    TColor color = clBlack, brush = clWhite;
    doc->ListLineColour(c.text, style, color, brush, clBlack, clWhite, clNavy);
    EXPECT_EQ(color, c.color) << c.text;
    EXPECT_EQ(brush, c.brush) << c.text;
    EXPECT_EQ(style, c.style) << c.text;
  }
  unsigned style = 0;
  TColor color = clBlack, brush = clNavy;
  doc->ListLineColour("0000 x", style, color, brush, clBlack, clWhite, clNavy);
  EXPECT_EQ(brush, clNavy) << "the execution line keeps the active-line colour";

  // The text style was pushed last, so back() is that one.
  styler.AllStyles.back().Font.Color = clPurple;
  list.ApplySettingsToAll();
  // The brush is reset within the call because the check before it left it navy.
  doc->ListLineColour("text", style, color, brush = clWhite, clBlack, clWhite, clNavy);
  EXPECT_EQ(color, clPurple) << "the Editor Properties dialog's colours reach an open list";
}

TEST_F(SourceDocumentTest, BinaryDocumentGutterCountsBytes) {
  auto* doc = OpenAs<TeditorFileMemoBinary>(dir.Write("b.bin", ""));
  // 34 bytes at 16 a line make three lines, the last with only two bytes.
  doc->SetText(HexDump(std::string("0123456789abcdef0123456789abcdefXY", 34)));
  doc->SetReadOnly(true);
  ActivateEditorFile(*doc);
  EXPECT_EQ(memo.LineHexInc, 16u);
  EXPECT_EQ(memo.Gutter.LineNumberText(1, memo.LineHexInc), "00000000");
  EXPECT_EQ(memo.Gutter.LineNumberText(2, memo.LineHexInc), "00000010");
  EXPECT_EQ(memo.Gutter.LineNumberText(3, memo.LineHexInc), "00000020");
  EXPECT_EQ(memo.Gutter.GutterWidth(), 9 * 8 + 24) << "room for eight hexadecimal digits";
  // The 14 absent bytes are filled with three blanks each, so that the characters at the end line
  // up with those of full lines.
  EXPECT_EQ(memo.ActiveLines().Get(2), "58 59" + std::string(14 * 3 + 1, ' ') + " XY");
}

// ---- spelling

const char kSpellFixture[] =
    "/* A comment with a mispeled word */\n"
    "int main() {\n"
    "  printf(\"Helo wrld, the value\\n\", x); // teh count\n"
    "  //! x = bogusidentifer;\n"
    "  /*! commented oute code */\n"
    "\n"
    "  s = \"escaped \\\"quoet\\\" inside\";\n"
    "  /* two\n"
    "     lnes */\n"
    "}\n";

// Rejects every word, so that a spell check run with it returns exactly the words the parser
// offers.
struct AllWrong : Speller {
  bool Check(const std::string&) override { return false; }
  std::vector<std::string> Suggest(const std::string&) override { return {}; }
};

// Option 1 offers the words in strings and option 2 those in comments. Every question is answered
// with Skip, so the text does not change and the helper can be called repeatedly.
std::vector<std::string> WordsOf(MemoControl& memo, uint8_t options) {
  AllWrong speller;
  TSrcParser parser(options);
  return RunSpellCheck(memo, parser, speller, [](auto&, auto&, auto&) { return SpellAnswer::Skip; });
}

TEST_F(SourceDocumentTest, ParserOffersStringsOrComments) {
  Source(kSpellFixture);
  using Words = std::vector<std::string>;
  // The n of the escape \n is not offered as a word, and an escaped quote does not end the string,
  // so "quoet" and "inside" still belong to it.
  EXPECT_EQ(WordsOf(memo, 1), (Words{"Helo", "wrld", "the", "value", "escaped", "quoet", "inside"}));
  EXPECT_EQ(WordsOf(memo, 2), (Words{"A", "comment", "with", "a", "mispeled", "word", "teh", "count", "two", "lnes"}));
}

TEST_F(SourceDocumentTest, FlaggedWordsAreThoseHunspellLists) {
  Source(kSpellFixture);
  std::string error;
  // Needs the en_US dictionary on the machine, and the hunspell program for the command below.
  auto speller = OpenSystemDictionary("en_US", error);
  ASSERT_TRUE(speller) << error;
  for (uint8_t options : {1, 2}) {
    TSrcParser parser(options);
    const auto flagged = RunSpellCheck(memo, parser, *speller, [](auto&, auto&, auto&) { return SpellAnswer::Skip; });
    std::string words;
    // The tool gets the parser's words one to a line instead of the source text, so only the
    // verdicts are compared and not the two ways of splitting text into words.
    for (const std::string& w : WordsOf(memo, options)) words += w + "\n";
    const std::string input = dir.Write("words.txt", words);
    ASSERT_EQ(testsupport::RunCaptured({"sh", "-c", "hunspell -l -d en_US < " + input}, dir / "flagged.txt"), 0);
    std::string expected;
    for (const std::string& w : flagged) expected += w + "\n";
    EXPECT_EQ(testsupport::ReadFile(dir / "flagged.txt"), expected);
    // Without this, two empty lists would pass as agreement.
    EXPECT_FALSE(flagged.empty());
  }
}

TEST_F(SourceDocumentTest, NextWordFollowsALongerReplacement) {
  TeditorFileSrc* doc = Source(kSpellFixture);
  std::vector<std::string> asked;
  Hooks().AskSpelling = [&](const std::string& word, const std::vector<std::string>& suggestions, std::string& with) {
    asked.push_back(word);
    if (word == "Helo") {
      EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "Hello"), suggestions.end());
      // The new word is five characters longer than "Helo", so "wrld" moves from column 15 to 20.
      // The check has to go on from the shifted place to find and replace it whole.
      with = "Greetings";
      return SpellAnswer::Replace;
    }
    if (word == "wrld") {
      with = "world";
      return SpellAnswer::Replace;
    }
    return SpellAnswer::Cancel;
  };
  doc->SpellCheckStrings();
  // Correct words such as "the" and "escaped" are not asked about. Cancel at "quoet" ends the
  // check but keeps the two replacements already made.
  EXPECT_EQ(asked, (std::vector<std::string>{"Helo", "wrld", "quoet"}));
  EXPECT_EQ(memo.ActiveLines().Get(2), "  printf(\"Greetings world, the value\\n\", x); // teh count");
  EXPECT_TRUE(doc->IsModified());
  // Each replacement is an undo step of its own, so one Undo brings back "wrld" and leaves
  // "Greetings".
  memo.Undo();
  EXPECT_EQ(memo.ActiveLines().Get(2), "  printf(\"Greetings wrld, the value\\n\", x); // teh count");
}

TEST_F(SourceDocumentTest, MissingDictionaryChangesNothing) {
  TeditorFileSrc* doc = Source(kSpellFixture);
  // DictionaryLanguage returns a reference to a setting shared by all source documents. It is put
  // back before the checks, because a failing ASSERT leaves the test early and later tests would
  // run with the wrong language.
  const std::string language = TeditorFileSrc::DictionaryLanguage();
  TeditorFileSrc::DictionaryLanguage() = "xx_NONE";
  bool asked = false;
  Hooks().AskSpelling = [&](auto&, auto&, auto&) { return asked = true, SpellAnswer::Cancel; };
  doc->SpellCheckComments();
  TeditorFileSrc::DictionaryLanguage() = language;
  EXPECT_FALSE(asked);
  // The user gets a single message that names the missing language, and no word is asked about.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("xx_NONE"), std::string::npos);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
