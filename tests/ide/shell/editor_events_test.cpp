// The editor handlers' rules without a window: the expression before the
// cursor, the identifier under a column, hint tokens, breakpoint lines after
// an edit, several-line hints and the keys that restart folding; then the
// search options, the history and the macro file and commands.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tesk_editor_events.h"
#include "tesk_search.h"
#include "tesk_symbols.h"

using namespace shell;

TEST(EditorEvents, ExtractExpression) {
  const std::pair<const char*, const char*> cases[] = {
      {"s.arr[i].f", "s.arr[i].f"}, {"if (q->v", "q->v"},   {"(*p).x", "(*p).x"}, {"(*p)->x", "(*p)->x"},
      {"x = foo(a).b", "a).b"},     {"a + b", "b"},         {"  dev.", "dev."},   {"x = cnt", "cnt"},
      {"", ""},                     {"f(x)", "x)"},           {"(a", "(a"},         {"x\xE9y", "y"},
      {"a->b->", "a->b->"}};
  // The expression is read from the end of the text backwards. A blank or a byte outside ASCII
  // ends it, so "a + b" gives "b". "(*p).x" keeps its parentheses, but "foo(a).b" is cut behind
  // the opening one and gives "a).b".
  for (const auto& [text, expected] : cases) EXPECT_EQ(ExtractExpression(text), expected) << text;
}

TEST(EditorEvents, GetIdentifierAt) {
  const std::string use = "  #use delay(clock=20000000)";
  IdentifierAt id = GetIdentifierAt(use, 5, false);  // on the "u" of use
  EXPECT_EQ(id.identifier, "#use delay");
  // Columns count from 1: two blanks come first, and the ten characters of "#use delay" fill
  // columns 3 to 12. The directive takes the word after it along.
  EXPECT_EQ(id.firstColumn, 3);
  EXPECT_EQ(id.lastColumn, 12);
  id = GetIdentifierAt("x = 12;", 6, false);
  EXPECT_EQ(id.identifier, "");
  // Whether a number counts as an identifier depends on the last argument: the same column gives
  // nothing with false and "12" with true.
  id = GetIdentifierAt("x = 12;", 6, true);
  EXPECT_EQ(id.identifier, "12");
  EXPECT_EQ(id.firstColumn, 5);
  EXPECT_EQ(GetIdentifierAt("count = 1", 6, false).identifier, "count") << "just after the word";
  EXPECT_EQ(GetIdentifierAt("", 1, true).identifier, "");
  EXPECT_EQ(GetIdentifierAt("a + b", 3, false).identifier, "");
  EXPECT_EQ(GetIdentifierAt("abc", 40, false).identifier, "abc") << "a column past the end";
  EXPECT_EQ(GetIdentifierAt("#USE", 2, false).identifier, "#USE");
}

TEST(EditorEvents, HintTokens) {
  // Positions count from 0, so 11 is inside "counter", and the token runs on to the end of the
  // word.
  EXPECT_EQ(HintToken("total = counter;", 11), "counter");
  // Tokens that involve a structure end in a point, and "->" is turned into one as well, so
  // "p->next" at position 0 gives "p.".
  EXPECT_EQ(HintToken("s.b = 1;", 2), "s.b.");
  EXPECT_EQ(HintToken("s.b = 1;", 0), "s.") << "the structure before its \".\"";
  EXPECT_EQ(HintToken("p->next = 0;", 0), "p.");
  EXPECT_EQ(HintToken("x = s.b;", 6), "s.b.");
  EXPECT_EQ(HintToken("x = a;", 40), "") << "past the end the expression ends at the semicolon";
}

TEST(EditorEvents, HintTokensAskTheSymbolData) {
  TesymFileData data;
  // The data declares a type with members a and b, a variable s of that type and a plain variable.
  // This checks that both forms of token, "counter" and "s.b.", are understood by GetHint.
  data.Parse("T G \"pair\" 0 1 \"{int8 a, int8 b}\"\nV G \"s\" 0 2 \"pair\"\nV G \"counter\" 0 3 \"int16\"\n");
  std::string hint;
  EXPECT_TRUE(data.GetHint(HintToken("total = counter;", 10), {11, 5}, hint, 0));
  EXPECT_NE(hint.find("counter"), std::string::npos) << hint;
  EXPECT_TRUE(data.GetHint(HintToken("s.b = 1;", 2), {3, 5}, hint, 0));
  EXPECT_NE(hint.find("b"), std::string::npos) << hint;
}

TEST(EditorEvents, SourceFileNames) {
  EXPECT_TRUE(IsSourceFileName("/p/main.c"));
  EXPECT_TRUE(IsSourceFileName("/p/IO.H"));
  EXPECT_FALSE(IsSourceFileName("/p/main.cpp"));
  // The point here belongs to the folder, so it must not be taken for the file's extension.
  EXPECT_FALSE(IsSourceFileName("/p.c/readme"));
  EXPECT_FALSE(IsSourceFileName(""));
}

TEST(EditorEvents, BreakpointLinesHaveNoFixedLimit) {
  // The callback matches 1, 4 and so on up to 997, which makes 333 lines. They are stored one
  // higher, as 2 to 998. It would match 1000 too, so the count also shows that the end is left
  // out.
  const TBreakSyncItems items = BreakSyncItems("/p/a.c", 1000, [](int line) { return line % 3 == 1; });
  EXPECT_EQ(items.FileName, "/p/a.c");
  ASSERT_EQ(items.Lines.size(), 333u) << "more than 255 lines with breakpoints are all kept";
  EXPECT_EQ(items.Lines.front(), 2);
  EXPECT_EQ(items.Lines.back(), 998);
  BreakpointLineCount count;
  EXPECT_FALSE(count.Changed(1)) << "the count starts as 0, kept as count minus 1";
  EXPECT_TRUE(count.Changed(10));
  // Changed remembers the number it was given, so asking again with the same one reports no
  // change.
  EXPECT_FALSE(count.Changed(10));
  EXPECT_TRUE(count.Changed(11));
}

TEST(EditorEvents, OfficeHints) {
  // The first line, trimmed, becomes the title. The empty line is dropped, the tab turns into a
  // blank, and the width is the longest line of the notes, 16 characters, times the character
  // width of 7.
  OfficeHint hint = FormatOfficeHint("  Function \r\n\r\nvoid\tput(char c)\r\nlonger line here", true, 7);
  EXPECT_EQ(hint.title, "Function");
  EXPECT_EQ(hint.notes, "void put(char c)\nlonger line here");
  EXPECT_EQ(hint.width, 7 * 16);
  hint = FormatOfficeHint("Variable\r\nx", true, 7);
  EXPECT_EQ(hint.width, 75) << "never narrower than 75";
  // A single line gets no title and the fixed width of 300.
  hint = FormatOfficeHint("one line", true, 7);
  EXPECT_EQ(hint.title, "");
  EXPECT_EQ(hint.width, 300);
  hint = FormatOfficeHint("two\nlines", false, 7);
  EXPECT_EQ(hint.notes, "two\nlines") << "only an editor's hints are laid out";
  EXPECT_EQ(hint.width, 300);
}

TEST(EditorEvents, KeysThatRestartFolding) {
  for (char c : {'a', 'Z', '}', ')', ' ', '\r'}) EXPECT_TRUE(RestartsFolding(c)) << int(c);
  // Closing brackets restart folding, but the opening parenthesis does not.
  for (char c : {'\x1b', '!', '"', '(', '-', '$'}) EXPECT_FALSE(RestartsFolding(c)) << int(c);
}

TEST(Search, DirectionsAndOptions) {
  struct Case {
    int direction;
    bool ignoreCase;
    unsigned options;
    bool fromCursor;
  } cases[] = {{0, true, kFindNext, true},
               {1, true, kFindDown, false},
               {2, true, kFindDown | kFindNext, true},
               {0, false, kFindNext | kFindMatchCase, true},
               {1, false, kFindDown | kFindMatchCase, false},
               {2, false, kFindDown | kFindNext | kFindMatchCase, true}};
  for (const Case& c : cases) {
    // Direction 1 is the only one that does not start from the cursor and does not set kFindNext.
    // Matching case is the reverse of the second argument and changes nothing else.
    const FindSetup s = FindSetupFor(c.direction, c.ignoreCase);
    EXPECT_EQ(s.options, c.options) << c.direction << c.ignoreCase;
    EXPECT_EQ(s.fromCursor, c.fromCursor) << c.direction;
  }
  EXPECT_EQ(std::string(kSearchBarDirections[kSearchForward]), "Search Forward");
  EXPECT_TRUE(SearchBarMode(true, false));
  EXPECT_FALSE(SearchBarMode(true, true));
  EXPECT_FALSE(SearchBarMode(false, false));
}

TEST(Search, HistoryKeepsEachTextOnce) {
  std::vector<std::string> history{"old"};
  // The result tells whether the text was added, at the end of the list. Blank texts are refused,
  // and "New" counts as different from "new".
  EXPECT_TRUE(NoteSearchText(history, "new"));
  EXPECT_FALSE(NoteSearchText(history, "new"));
  EXPECT_FALSE(NoteSearchText(history, "   "));
  EXPECT_FALSE(NoteSearchText(history, ""));
  EXPECT_TRUE(NoteSearchText(history, "New"));
  EXPECT_EQ(history, (std::vector<std::string>{"old", "new", "New"}));
}

TEST(Macros, ActionStates) {
  auto states = MacroActionStates(false, "", false);
  EXPECT_TRUE(states.record && states.load);
  EXPECT_FALSE(states.stop || states.playback || states.save);
  // While recording, Stop is the only action left, even though a file name is known.
  states = MacroActionStates(true, "/u/currentmacro.mac", false);
  EXPECT_FALSE(states.record || states.load || states.save || states.playback);
  EXPECT_TRUE(states.stop);
  states = MacroActionStates(false, "/u/currentmacro.mac", true);
  EXPECT_TRUE(states.record && states.stop && states.playback && states.load && states.save);
  states = MacroActionStates(false, "/u/gone.mac", false);
  EXPECT_FALSE(states.playback) << "the file must exist";
  EXPECT_TRUE(states.save) << "Save says that nothing was recorded";
}

TEST(Macros, FileRoundTripAndDamage) {
  testsupport::TempDir dir;
  // The list holds a release without text, a line break, a blank and bytes outside ASCII, which
  // must all survive a file that is read line by line.
  const std::vector<MacroKey> keys = {{true, 65, 0, "a"}, {false, 65, 0, ""}, {true, 0x01000004, 0x02000000, "\r"},
                                      {true, 32, 0, " \xC3\xA9"}};
  std::string error;
  ASSERT_TRUE(WriteMacroFile(dir / "m.mac", keys, &error)) << error;
  std::vector<MacroKey> back;
  ASSERT_TRUE(ReadMacroFile(dir / "m.mac", back, &error)) << error;
  EXPECT_EQ(back, keys);
  for (const char* bad : {"", "TESK-MACRO 2\n", "TESK-MACRO 1\nP x 0 41\n", "TESK-MACRO 1\nQ 65 0 41\n",
                          "TESK-MACRO 1\nP 65 0 4\n", "TESK-MACRO 1\nP 65 zz 41\n", "\0\xff\n"}) {
    dir.Write("bad.mac", bad);
    // The list is filled again and the error emptied before each attempt, so the checks prove that
    // a failed read clears the one and sets the other.
    back = keys;
    error.clear();
    EXPECT_FALSE(ReadMacroFile(dir / "bad.mac", back, &error)) << bad;
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(ReadMacroFile(dir / "missing.mac", back, &error));
  // The folder depends on the user, so only the last 16 characters, the length of the file name,
  // are compared.
  EXPECT_EQ(CurrentMacroFile().substr(CurrentMacroFile().size() - 16), "currentmacro.mac");
}
