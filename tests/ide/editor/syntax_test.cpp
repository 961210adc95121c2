// Styler model, tokenizer segments, line states and their cache.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "editor_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

// Writes each segment as a letter for its kind with its text in brackets, so "int x;" becomes
// "K[int] P[ x] S[;]".
std::string Render(std::string_view text, const std::vector<Segment>& segments) {
  std::string out;
  for (const auto& s : segments) {
    // The letters are picked by the numeric value of the kind, so their order must follow that of
    // SegmentKind.
    static const char kinds[] = "PCBSNKL";
    if (!out.empty()) out += ' ';
    out += kinds[int(s.kind)];
    out += '[';
    out += text.substr(size_t(s.start), size_t(s.length));
    out += ']';
  }
  return out;
}

class Tokenizer : public ::testing::Test {
 protected:
  // Here the scanner works without a control, and attaching to one is what otherwise prepares the
  // keywords. The styler below is already built when this body runs.
  Tokenizer() { styler.PrepareKeywords(false); }
  // The state goes in as the end of the previous line and comes out as the end of this one. Pass
  // the same object again to cut consecutive lines; the overload below starts afresh each time.
  std::string Cut(std::string_view text, LineState& state, bool urlAware = false, bool caseSensitive = false) {
    SyntaxScanner scanner(&styler, caseSensitive, urlAware);
    return Render(text, scanner.Tokenize(text, state));
  }
  std::string Cut(std::string_view text, bool urlAware = false) {
    LineState state;
    return Cut(text, state, urlAware);
  }
  TAdvCustomMemoStyler styler = CreateCStyler();
};

TEST_F(Tokenizer, SegmentTable) {
  struct Case {
    const char* text;
    const char* segments;
  };
  // Blanks join the plain text next to them, as in "P[ x ]". A second dot splits a number at the
  // first one, so 1.2.3 gives 1, a symbol and 2.3. A "#" starts a bracket segment only if
  // something follows it.
  const std::vector<Case> cases{
      {"int x = 0x1F;", "K[int] P[ x ] S[=] P[ ] N[0x1F] S[;]"},
      {"0b101 1.5 1.2.3", "N[0b101] P[ ] N[1.5] P[ ] N[1] S[.] N[2.3]"},
      {"1.5 x.y", "N[1.5] P[ x] S[.] P[y]"},
      {"2e5 3E5", "N[2] P[e5 ] N[3E5]"},
      {"x\"s\" a#b", "P[x] B[\"s\"] P[ a] B[#b]"},
      {"c='a\\'b';", "P[c] S[=] B['a\\'b'] S[;]"},
      {"\"(x)\" y", "B[\"(x)\"] P[ y]"},
      {"/* int */ int", "C[/* int */] P[ ] K[int]"},
      {"x // while", "P[x ] C[// while]"},
      {"WHILE While", "K[WHILE] P[ ] K[While]"},
      {"sizeof sizof", "P[sizeof ] K[sizof]"},
      {"#include <a.h>", "B[#include ] S[<] P[a] S[.] P[h] S[>]"},
      {"#", "P[#]"},
      {"abc_1 x1", "P[abc_1 x1]"},
      {"\t", "P[\t]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cut(c.text), c.segments) << c.text;
}

TEST_F(Tokenizer, TheFirstSymbolStyleHoldingACharacterColoursIt) {
  // The copy goes behind the normal symbol style and shares "=" with it. The earlier style wins
  // "=", index size - 2, and only "@" is left for the copy, index size - 1.
  TElementStyle later = styler.AllStyles.back();
  later.Symbols = "=@";
  styler.AllStyles.push_back(later);
  LineState state;
  const auto segments = SyntaxScanner(&styler, false, false).Tokenize("=@", state);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].styleIndex, int(styler.AllStyles.size()) - 2);
  EXPECT_EQ(segments[1].styleIndex, int(styler.AllStyles.size()) - 1);
}

TEST_F(Tokenizer, LinksOnlyWhenUrlAware) {
  // As a link the address is one segment. Without link detection its dots are symbols and cut it
  // into pieces.
  EXPECT_EQ(Cut("see www.x.org now", true), "P[see ] L[www.x.org] P[ now]");
  EXPECT_EQ(Cut("see www.x.org", false), "P[see www] S[.] P[x] S[.] P[org]");
}

TEST_F(Tokenizer, CaseSensitiveStylerMatchesExactWords) {
  // The fixture has already prepared its styler for matching without case, so this test starts
  // from a new one. Preparation and scanner must be given the same case setting.
  styler = CreateCStyler();
  styler.PrepareKeywords(true);
  LineState state;
  EXPECT_EQ(Cut("while WHILE", state, false, true), "K[while] P[ WHILE]");
}

TEST_F(Tokenizer, StatesCarryAcrossLines) {
  LineState state;
  EXPECT_EQ(Cut("a /* open", state), "P[a ] C[/* open]");
  EXPECT_TRUE(state.inComment);
  EXPECT_EQ(Cut("int still", state), "C[int still]");
  EXPECT_EQ(Cut("x */ int", state), "C[x */] P[ ] K[int]");
  EXPECT_FALSE(state.inComment);
  // A string without its closing quote stays open at the end of the line, and the next line goes
  // on as string up to the quote.
  EXPECT_EQ(Cut("s = \"abc", state), "P[s ] S[=] P[ ] B[\"abc]");
  EXPECT_TRUE(state.inBracket);
  EXPECT_EQ(Cut("d\" int", state), "B[d\"] P[ ] K[int]");
  EXPECT_FALSE(state.inBracket);
  // A comment opener behind // is just text of the line comment and must not leave the next line
  // inside a comment.
  EXPECT_EQ(Cut("x // y /* z", state), "P[x ] C[// y /* z]");
  EXPECT_FALSE(state.inComment);
}

// There are two ways to get from one line's state to the next: Tokenize, which also builds
// segments, and ScanLine, which only follows the state. Each keeps its own state over all lines,
// so a difference in one line is caught there or carried on.
TEST_F(Tokenizer, ScanLineAgreesWithTheTokenizerOnEndStates) {
  std::mt19937 rng(7);
  // Nearly all of these characters open, close or escape something, so short random lines often
  // end inside a comment or string.
  const std::string alphabet = "ab /*\"'\\#x;\t";
  SyntaxScanner scanner(&styler, false, false);
  LineState cut, scanned;
  std::string previous;
  for (int line = 0; line < 5000; ++line) {
    const LineState before = cut;
    std::string text;
    for (int n = int(rng() % 14); n > 0; --n) text += alphabet[rng() % alphabet.size()];
    scanner.Tokenize(text, cut);
    // An empty line is not scanned here, so the comparison below also proves that Tokenize leaves
    // both flags alone on empty text.
    if (!text.empty()) scanner.ScanLine(text, scanned);
    ASSERT_EQ(cut.inComment, scanned.inComment) << line << ": " << text << " after " << previous << " " << before.inBracket;
    ASSERT_EQ(cut.inBracket, scanned.inBracket) << line << ": " << text << " after " << previous << " " << before.inBracket << before.endChar;
    previous = text;
  }
}

TEST(Styler, AttachLowerCasesAndSortsKeywords) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  styler.AllStyles[0].KeyWords.push_back("While2");
  styler.AllStyles[0].KeyWords.push_back("Alpha");
  TAdvMemo memo;
  // Attaching changes the caller's styler itself: its words are put in lower case and sorted, as a
  // binary search needs.
  memo.SetSyntaxStyles(&styler);
  const auto& words = styler.AllStyles[0].KeyWords;
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_TRUE(std::binary_search(words.begin(), words.end(), "while2"));
  EXPECT_TRUE(std::binary_search(words.begin(), words.end(), "alpha"));
  // The 44 words of the C styler and the two added above; none is lost or merged.
  EXPECT_EQ(words.size(), 46u);
  EXPECT_TRUE(memo.UseStyler());
  memo.SetSyntaxStyles(nullptr);
  EXPECT_FALSE(memo.UseStyler());
}

TEST(Styler, DelimiterAndSeparatorTests) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  // Blank, tab, backslash, "$" and the characters of identifiers are no delimiters, which the
  // second loop checks.
  for (char c : std::string(",;:.()[]=+-*/^%&<>|!~{}\r\n'\"#")) EXPECT_TRUE(styler.IsCollectionDelimiter(c)) << c;
  for (char c : std::string("azAZ09_ \t\\$")) EXPECT_FALSE(styler.IsCollectionDelimiter(c)) << c;

  TAdvCustomMemoStyler noSymbols = styler;
  // Word separators come from the symbol style. Without it not even ";" separates words, and with
  // it a blank still does not.
  noSymbols.AllStyles.pop_back();  // the symbol style
  TAdvMemo memo;
  memo.SetSyntaxStyles(&noSymbols);
  EXPECT_FALSE(memo.IsWordSeparator(' '));
  EXPECT_FALSE(memo.IsWordSeparator(';'));
  memo.SetSyntaxStyles(&styler);
  EXPECT_TRUE(memo.IsWordSeparator(';'));
  EXPECT_FALSE(memo.IsWordSeparator(' '));
}

TEST(Styler, CConfiguration) {
  TAdvCustomMemoStyler s = CreateCStyler();
  ASSERT_EQ(s.AllStyles.size(), 6u);
  EXPECT_EQ(s.AllStyles[0].KeyWords.size(), 44u);
  EXPECT_EQ(s.AllStyles[2].BracketStart, '#');
  // Zero stands for no closing character. In the segment table such a piece ends before the next
  // symbol, as "#include " does before "<".
  EXPECT_EQ(s.AllStyles[2].BracketEnd, 0);
  EXPECT_EQ(s.EscapeChar(), '\\');
  ASSERT_EQ(s.RegionDefinitions.size(), 4u);
  EXPECT_EQ(s.RegionDefinitions[1].RegionEnd(), "#endregion");
  TRegionDefinition d;
  // The identifier is stored without the blanks and tabs around it.
  d.SetIdentifier("  spaced \t");
  EXPECT_EQ(d.Identifier(), "spaced");
}

TEST(Styler, IsURL) {
  for (const char* yes : {"http://a", "HTTPS://b", "www.", "mailto:x", "ftp://y", "nntp://z"}) EXPECT_TRUE(IsURL(yes)) << yes;
  for (const char* no : {"htp://a", "ww.x", "", "file://x"}) EXPECT_FALSE(IsURL(no)) << no;
}

// The state at a line's start, computed from the cache after edits, equals
// a scan of the whole text from the top.
TEST(LineStates, CacheFollowsEdits) {
  std::mt19937 rng(99);
  TAdvMemo memo;
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.AutoExpand = false;
  const std::string alphabet = "ab /*\"x;";
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    std::string s;
    for (int n = int(rng() % 10); n > 0; --n) s += alphabet[rng() % alphabet.size()];
    lines.push_back(s);
  }
  Load(memo, lines);
  // The reference result: scans every line above the given one from a fresh state, without using
  // the cache.
  auto scratch = [&](int line) {
    SyntaxScanner scanner = memo.Scanner();
    LineState state;
    for (int i = 0; i < line; ++i) scanner.ScanLine(memo.Lines().Get(i), state);
    return state;
  };
  for (int round = 0; round < 400; ++round) {
    const int count = memo.Lines().Count();
    memo.MoveCursorTo(int(rng() % 8), int(rng() % unsigned(count)));
    // The edits change a line, split one, join or shorten lines and remove one, so cached states
    // go stale both by content and by line number.
    switch (rng() % 4) {
      case 0: memo.InsertChar(alphabet[rng() % alphabet.size()]); break;
      case 1: memo.InsertLineBreak(); break;
      case 2: memo.BackspaceChar(); break;
      case 3: memo.DeleteLine(); break;
    }
    // The state of a line is the one before its first character. One more than the last index is
    // therefore allowed and gives the state after the whole text.
    const int probe = int(rng() % unsigned(memo.Lines().Count() + 1));
    ASSERT_EQ(memo.ComputeLineState(probe), scratch(probe)) << "round " << round << " line " << probe;
  }
}

TEST(LineStates, TokenizeLineUsesTheStateOfThePreviousLines) {
  TAdvMemo memo;
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  std::vector<std::string> lines(50, "int x;");
  lines[10] = "/* open";
  lines[40] = "*/ int";
  Load(memo, lines);
  EXPECT_EQ(Render(memo.Lines().Get(45), memo.TokenizeLine(45)), "K[int] P[ x] S[;]");
  EXPECT_EQ(Render(memo.Lines().Get(20), memo.TokenizeLine(20)), "C[int x;]");
  memo.MoveCursorTo(0, 10);
  memo.DeleteLine();  // the comment no longer opens
  EXPECT_EQ(Render(memo.Lines().Get(19), memo.TokenizeLine(19)), "K[int] P[ x] S[;]");
  memo.SetUseStyler(false);
  EXPECT_EQ(Render(memo.Lines().Get(19), memo.TokenizeLine(19)), "P[int x;]");
}

}  // namespace

namespace {

TEST(TokenizerFuzz, ArbitraryBytesAreCoveredExactlyOnce) {
  std::mt19937 rng(3);
  TAdvCustomMemoStyler styler = CreateCStyler();
  styler.PrepareKeywords(false);
  for (bool urlAware : {false, true}) {
    SyntaxScanner scanner(&styler, false, urlAware);
    // The state runs on through all lines, so random bytes are also cut inside open comments and
    // strings.
    LineState state;
    for (int line = 0; line < 3000; ++line) {
      std::string text;
      for (int n = int(rng() % 40); n > 0; --n) text += char(rng() % 256);
      // Random bytes rarely form an address, so every seventh line is given the start of one.
      if (line % 7 == 0) text = "www." + text;
      const auto segments = scanner.Tokenize(text, state);
      int next = 0;
      for (const auto& s : segments) {
        // Each segment must begin where the last one ended and hold at least one character. With
        // the final sum this rules out gaps, overlaps and, for an empty line, any segment at all.
        ASSERT_EQ(s.start, next);
        ASSERT_GT(s.length, 0);
        next += s.length;
      }
      ASSERT_EQ(next, int(text.size()));
    }
  }
}

}  // namespace

namespace {

// A C styler that records the keywords reported to it. The hook is const, so the list has to be
// mutable.
struct CountingStyler : TAdvCustomMemoStyler {
  CountingStyler() : TAdvCustomMemoStyler(CreateCStyler()) {}
  void KeywordHook(const LineState&, std::string_view keyword, int) const override { seen.emplace_back(keyword); }
  mutable std::vector<std::string> seen;
};

TEST(Styler, KeywordHookSeesEveryColouredKeywordWhenEnabled) {
  CountingStyler styler;
  styler.PrepareKeywords(false);
  SyntaxScanner scanner(&styler, false, false);
  LineState state;
  scanner.Tokenize("int x; while", state);
  EXPECT_TRUE(styler.seen.empty());
  // The scanner keeps a pointer to the styler and so notices the switch without being built again.
  // The "for" in the comment below is not coloured as a keyword and is not reported.
  styler.KeywordHookEnabled = true;
  scanner.Tokenize("int x; /* for */ while", state);
  EXPECT_EQ(styler.seen, (std::vector<std::string>{"int", "while"}));
}

}  // namespace

namespace {

// The colour (kind and style) of each column a segment list covers.
std::vector<std::pair<SegmentKind, int>> ColumnColours(const std::vector<Segment>& segments, size_t size) {
  // Columns that no segment covers keep the style -2, so a hole in a window shows up as a
  // difference from the whole line.
  std::vector<std::pair<SegmentKind, int>> colours(size, {SegmentKind::Plain, -2});
  for (const auto& s : segments)
    for (int c = s.start; c < s.start + s.length && c < int(size); ++c) colours[size_t(c)] = {s.kind, s.styleIndex};
  return colours;
}

// Long lines of C pieces, cut in windows through the resume cache while
// random edits change them: every window shows the colours of a whole-line
// cut, and the end state is the whole-line one.
TEST(ResumeCache, WindowsColourAsTheWholeLineThroughEdits) {
  const std::vector<std::string> pieces{"int ", "x", " = ", "0x1F", "1.5", "2.3.4", "; ", "/* c */", "/*", "*/",
                                        "\"s /* t */\"", "\"", "'a'", "'", "\\", "#define ", "while", "(", ")",
                                        "\t", "  ", "www.a.b ", "http://x ", "a", "e5", "/", "*", "0", "x", "whil", "e"};
  std::mt19937 rng(7);
  TAdvCustomMemoStyler styler = CreateCStyler();
  styler.PrepareKeywords(false);
  auto piece = [&] { return pieces[rng() % pieces.size()]; };
  for (bool urlAware : {false, true}) {
    SCOPED_TRACE(urlAware ? "links" : "no links");
    const SyntaxScanner scanner(&styler, false, urlAware);
    // One cache serves both start states and all edits. Nothing tells it that the line has
    // changed: it has to find out from the text and the state passed in.
    ResumeCache cache;
    for (const LineState start : {LineState{}, LineState{true}}) {
      std::string text;
      while (text.size() < 6 * size_t(ResumeCache::kSpacing)) text += piece();
      for (int round = 0; round < 40; ++round) {
        // The whole line is cut anew in every round without the cache, as the result to compare
        // with.
        LineState end = start;
        const auto whole = ColumnColours(scanner.Tokenize(text, end), text.size());
        for (int from = 0, to; from < int(text.size()); from = to) {  // windows over the whole line
          // Windows are 1 to 300 columns wide and join without gaps. The last may reach past the
          // end of the line, hence the min below.
          to = from + 1 + int(rng() % 300);
          const auto part = ColumnColours(cache.Segments(scanner, 1, text, start, from, to), text.size());
          for (int c = from; c < std::min(to, int(text.size())); ++c)
            ASSERT_EQ(part[size_t(c)], whole[size_t(c)]) << "column " << c << " of window " << from << "-" << to;
        }
        ASSERT_EQ(cache.EndState(scanner, 1, text, start), end);
        // Half the edits land just around where resume points are noted.
        const size_t near = (1 + rng() % 5) * size_t(ResumeCache::kSpacing) + rng() % 24 - 12;
        const size_t at = std::min(rng() % 2 ? near : rng() % text.size(), text.size() - 1);
        if (round % 2) text.insert(at, piece());
        else text.erase(at, 1 + rng() % 3);
      }
    }
  }
}

// A line of one-column segments has its resume points every spacing
// columns exactly; a change right at a point joins the segment before it
// with the new text, and the point no longer holds.
TEST(ResumeCache, AChangeRightAtAResumePointReachesBackOverIt) {
  struct Case {
    const char* before;  // ends where a resume point is
    const char* typed;   // at that point
  };
  TAdvCustomMemoStyler styler = CreateCStyler();
  styler.PrepareKeywords(false);
  // Link detection is on for the case that completes "www" to an address.
  const SyntaxScanner scanner(&styler, false, true);
  // Each pair means something else when joined: "/" and "*" open a comment, "whil" and "e" make a
  // keyword. Resuming at the point would see only the second half and colour it wrongly.
  for (const Case& c : {Case{"/", "*"}, Case{"whil", "e"}, Case{"0", "x1F"}, Case{"www", ".a"}, Case{"\"", "x\""}}) {
    SCOPED_TRACE(std::string(c.before) + "|" + c.typed);
    const int point = 2 * ResumeCache::kSpacing;
    std::string text(3 * size_t(ResumeCache::kSpacing), ';');
    // Overwrites the filler so that the first half ends exactly in front of the point and the
    // length stays the same.
    text.replace(size_t(point) - strlen(c.before), strlen(c.before), c.before);
    ResumeCache cache;
    // Runs over the line once to fill the cache before the text is changed.
    cache.EndState(scanner, 0, text, {});
    text.insert(size_t(point), c.typed);
    LineState state;
    const auto whole = ColumnColours(scanner.Tokenize(text, state), text.size());
    const auto part = ColumnColours(cache.Segments(scanner, 0, text, {}, point, point + 8), text.size());
    for (int col = point; col < point + 8; ++col) EXPECT_EQ(part[size_t(col)], whole[size_t(col)]) << col;
    EXPECT_EQ(cache.EndState(scanner, 0, text, {}), state);
  }
}

}  // namespace
