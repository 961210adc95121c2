// Watches, Eval and the mouse-over hint without a screen: the watch list and
// its project keys, the "Watch entry" rules, the value cell's line cutting,
// the hint's expression, rest and placement, and evaluations through the
// suite's watch library on a program compiled by Vixc, its RAM served by
// the fake driver.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_word.h"
#include "eval_model.h"
#include "expression_eval.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "pic12_gpsim.h"
#include "target_fixture.h"
#include "watched_program.h"
#include "value_hint.h"
#include "watch_list.h"

namespace {

using dbg::WatchFormat;

// ---- the hint's expression and place

TEST(HintExpression, BracketsIndexGroupsAndDottedPaths) {
  // Columns count from 1: in the first row the "b" stands at index 13 and is given as 14. Column 0
  // and a column past the last letter lie outside the line and give an empty expression.
  struct Row {
    std::string line;
    int column;
    std::string expected;
  } rows[] = {
      {"  y = s.a[3].b;", 14, "s.a[3].b"},   // the last letter of the path
      {"  y = s.a[3].b;", 7, "s"},           // the first name alone
      {"q = buf[i+1] * 2;", 8, "buf[i+1]"},  // the "[" of an index
      {"z = (x+y)*2;", 5, "(x+y)"},          // an opening bracket
      {"z = (x+y)*2;", 9, "(x+y)"},          // its closing one
      {"z = f((a), b);", 6, "((a), b)"},     // nesting counted
      {"v = p . q [ 1 ];", 15, "p.q[ 1 ]"},  // blanks between the parts
      {"v = m[1][2].n;", 13, "m[1][2].n"},
      {"a + b", 3, ""},                      // neither bracket nor identifier
      {"a.b", 2, ""},                        // a dot alone
      {"f(x).y", 6, ""},                     // a path after a call
      {"n = 1abc;", 6, ""},                  // a name beginning with a digit
      {"x = (y;", 5, ""},                    // no matching bracket
      {"abc", 0, ""},
      {"abc", 4, ""},
  };
  // The word rule is passed in as a function, so the editor's own rule is tested together with the
  // extraction.
  for (const Row& row : rows)
    EXPECT_EQ(dbg::ExtractHintExpression(row.line, row.column, dbgqt::EditorWordAt), row.expected)
        << row.line << " @" << row.column;
}

// The expected sizes follow from the text: the width is the text's plus 4, at most 1920 / 2 - 30 =
// 930, and the height is 16 per line plus 7, so three lines give 55. In the third row the hint
// would start at 1046 and end at 1101, below the screen. One step up still ends at 1081, so a
// second brings the top to 1006.
TEST(HintPlacement, EdgesAndTheHalfScreenCap) {
  // Makes a line counter that answers n for any width, so the expected heights do not depend on
  // real word wrapping.
  const auto lines = [](int n) { return [n](int) { return n; }; };
  struct Row {
    const char* what;
    int x, y, textWidth, lineCount;
    dbg::HintRect expected;
  } rows[] = {
      {"below the pointer", 100, 100, 200, 1, {100, 116, 204, 23}},
      {"left of the pointer at the right edge", 1800, 100, 200, 1, {1596, 116, 204, 23}},
      {"up in steps of 20 and 5 to the side", 100, 1030, 200, 3, {105, 1006, 204, 55}},
      {"both edges: 5 back towards the pointer", 1800, 1030, 200, 3, {1591, 1006, 204, 55}},
      {"a capped hint at the right edge", 1900, 10, 5000, 1, {970, 26, 930, 23}},
      {"half the screen less 30", 10, 10, 5000, 4, {10, 26, 930, 71}},
      {"cut above the bottom when at the top", 10, 0, 100, 100, {10, 16, 104, 1080 - 16 - 20}},
  };
  for (const Row& row : rows) {
    int widthAsked = 0;
    const dbg::HintRect r = dbg::PlaceHint(1920, 1080, row.x, row.y, row.textWidth, 16, [&](int width) {
      // Keeps the width the placement asked about. Counting lines at another width than the final
      // one would give a height that does not fit the text.
      widthAsked = width;
      return lines(row.lineCount)(width);
    });
    EXPECT_EQ(r, row.expected) << row.what << ": " << r.left << "," << r.top << " " << r.width << "x" << r.height;
    EXPECT_EQ(widthAsked, r.width) << "the lines are counted at the memo's width";
  }
  // Each tab becomes two blanks, so two tabs in a row give four.
  EXPECT_EQ(dbg::HintDisplayText("a\tb\t\tc"), "a  b    c");
}

// ---- the watch list

TEST(WatchList, TypedRowsAreNumberedAndTheNewRowStays) {
  // A fresh list is never empty: it holds the new-watch row, which counts in WatchCount and stays
  // last.
  dbg::TWatchList list;
  ASSERT_EQ(list.WatchCount(), 1);
  list.AddWatchText("a");
  // The result tells whether a row was added. Row 0 already exists, while row 1 in the next call
  // is the new-watch row, so typing there adds a watch and a fresh empty row follows it.
  EXPECT_FALSE(list.EditEnded(0, "", "a2")) << "an edit of an existing row adds none";
  EXPECT_TRUE(list.EditEnded(1, "", "x"));
  ASSERT_EQ(list.WatchCount(), 3);
  EXPECT_EQ(list.GetWatchElement(0).RowLabel, "");
  // When "x" was typed the list held "a" and the new-watch row, hence 2. A watch added through
  // AddWatchText has an empty label.
  EXPECT_EQ(list.GetWatchElement(1).RowLabel, "2") << "the list count when typed";
  EXPECT_TRUE(list.IsNewWatchRow(2));
  EXPECT_EQ(list.GetWatchElement(2).Expression, "");

  EXPECT_FALSE(list.DeleteWatch(2)) << "the new-watch row";
  EXPECT_FALSE(list.DeleteWatch(-1));
  // Two deletions at index 0 remove both watches, because the rest moves up. The third finds only
  // the new-watch row there and is refused.
  EXPECT_TRUE(list.DeleteWatch(0));
  EXPECT_TRUE(list.DeleteWatch(0));
  EXPECT_FALSE(list.DeleteWatch(0));
  EXPECT_EQ(list.WatchCount(), 1) << "two table rows: the header and the new-watch row";

  list.AddWatchText(std::string(65535, 'v'));
  EXPECT_EQ(list.GetWatchElement(0).Expression.size(), 255u);
}

class WatchSettings : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Uses dir for its path, so it has to be declared after it.
  plat::IniFile ini{dir / "p.pjt"};
};

TEST_F(WatchSettings, SavedWithoutGapsAndLoadedBack) {
  dbg::TWatchList list;
  list.AddWatchText("a,h");
  // An empty watch is left out when saving, and the next one takes its number: "c" is the third
  // row but is stored as e2, with a count of 2.
  list.AddWatchText("");
  list.AddWatchText("c");
  list.numberColumnWidth = 60;
  list.SaveSettings(ini);
  EXPECT_EQ(ini.ReadSectionValues("debugwatch"),
            (std::vector<std::pair<std::string, std::string>>{{"e1", "a,h"}, {"e2", "c"}, {"count", "2"}}));
  EXPECT_EQ(ini.ReadInteger("teskdebug", "watchcol0", 0), 60);

  dbg::TWatchList loaded;
  loaded.LoadSettings(ini);
  // The two stored watches and the new-watch row, which is not saved.
  ASSERT_EQ(loaded.WatchCount(), 3);
  EXPECT_EQ(loaded.GetWatchElement(0).Expression, "a,h");
  EXPECT_EQ(loaded.GetWatchElement(1).Expression, "c");
  EXPECT_EQ(loaded.numberColumnWidth, 60);
}

TEST_F(WatchSettings, DamagedKeysLoadWhatIsThere) {
  // A gap before an existing key loads as an empty watch, as e2 does in the first row. In the
  // fourth row no numbered key follows e1, so a count of 2 still gives one watch. Without a usable
  // positive count nothing is loaded, even if e1 is there.
  struct Row {
    std::string keys;
    std::vector<std::string> expected;
  } rows[] = {
      {"count=1000000000\ne1=x\ne3=z\n", {"x", "", "z"}},  // a huge count reads no further than the keys
      {"count=-5\ne1=x\n", {}},
      {"e1=x\n", {}},
      {"count=2\ne1=\x01\xff\x7f\ne\xfe=y\n", {"\xff\x7f"}},
      {"count=abc\ne1=x\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    // Each row gets its own directory, so no keys are left over from the row before.
    testsupport::TempDir here;
    here.Write("p.pjt", "[teskdebug]\nwatchcol0=\xff\xfe\n[debugwatch]\n" + row.keys);
    dbg::TWatchList list;
    list.LoadSettings(plat::IniFile(here / "p.pjt"));
    std::vector<std::string> got;
    // Stops one short of the count to leave out the new-watch row.
    for (int i = 0; i + 1 < list.WatchCount(); ++i) got.push_back(list.GetWatchElement(i).Expression);
    EXPECT_EQ(got, row.expected);
    // The stored width is not a number in any of these files, so the list has its width of 75.
    EXPECT_EQ(list.numberColumnWidth, 75);
  }
}

// ---- the "Watch entry" dialog's rules

TEST(WatchEntry, WatchTextsSplitAtTheLastComma) {
  // A tail that names no known format is dropped and the format stays decimal, as for "x,q". The
  // places count only for floats: ".3" gives 3, while "." or ".x" gives 0, and the other formats
  // keep 4.
  struct Row {
    std::string text, expression;
    WatchFormat format;
    int places;
  } rows[] = {
      {"x", "x", WatchFormat::Decimal, 4},       {"x,h", "x", WatchFormat::Hex, 4},
      {"x,b", "x", WatchFormat::Binary, 4},      {"x,c", "x", WatchFormat::Character, 4},
      {"x,s", "x", WatchFormat::String, 4},      {"f,.3", "f", WatchFormat::Float, 3},
      {"f,.", "f", WatchFormat::Float, 0},       {"f,.x", "f", WatchFormat::Float, 0},
      {"x,q", "x", WatchFormat::Decimal, 4},     {"g(a,b)", "g(a", WatchFormat::Decimal, 4},
      {"g(a,b),h", "g(a,b)", WatchFormat::Hex, 4},
  };
  for (const Row& row : rows) {
    const dbg::TWatchText watch = dbg::SplitWatchText(row.text);
    EXPECT_EQ(watch.expression, row.expression) << row.text;
    EXPECT_EQ(int(watch.format), int(row.format)) << row.text;
    EXPECT_EQ(watch.places, row.places) << row.text;
  }
  // Only texts with no tail or a recognised one can come back unchanged. "x,q" is not in this list
  // because it would be joined as "x".
  for (const char* text : {"x", "x,h", "x,b", "x,c", "x,s", "f,.3", "g(a,b),h"})
    EXPECT_EQ(dbg::JoinWatchText(dbg::SplitWatchText(text)), text);
}

TEST(WatchEntry, SymbolListsAndInserts) {
  // The size passed includes the literal's terminating zero, where the list has to end. Both kinds
  // of line end separate entries, the empty line gives none, and the leading control character is
  // dropped while the trailing 0x7F stays.
  const char text[] = "counter int\r\nvalues int[4]\n\n\x01main\x7f";
  EXPECT_EQ(dbg::SplitSymbolList(text, sizeof text),
            (std::vector<std::string>{"counter int", "values int[4]", "main\x7f"}));
  // A list that fills its buffer without an end.
  const std::string full(64, 'a');
  // Only 10 of the 64 letters are offered, so a split that ran on to a zero byte would return more
  // than ten.
  EXPECT_EQ(dbg::SplitSymbolList(full.data(), 10), std::vector<std::string>{"aaaaaaaaaa"});

  dbg::TWatchEntry entry;
  // The last kind of insert is static and shared by all entries. It is reset so that an insert
  // made by an earlier test cannot provide a default here.
  dbg::TWatchEntry::lastKind = dbg::TWatchEntry::Kind::None;
  EXPECT_EQ(entry.InsertVariable(), "") << "an empty list inserts nothing";
  EXPECT_EQ(entry.ExpressionForOk(""), "") << "nothing to default to: the dialog stays";
  entry.variables = {"counter int", "solo"};
  entry.defines = {"#define LED 5", "#define"};
  entry.variableIndex = 1;
  EXPECT_EQ(entry.InsertVariable(), "solo");
  // An empty text takes its default from the list that was last inserted from: "solo" after the
  // variable and "LED" after the define. Text that was typed wins over both.
  EXPECT_EQ(entry.ExpressionForOk(""), "solo");
  EXPECT_EQ(entry.InsertDefine(), "LED");
  EXPECT_EQ(entry.ExpressionForOk(""), "LED");
  EXPECT_EQ(entry.ExpressionForOk("typed"), "typed");
  entry.defineIndex = 1;
  EXPECT_EQ(entry.InsertDefine(), "") << "a define without a name";
}

TEST(ValueCell, LongValuesAreCutIntoLinesByTheMeasure) {
  // Narrow and wide letters, as a proportional font has them.
  const auto measure = [](const std::string& s) {
    int width = 0;
    for (char c : s) width += c == 'i' ? 3 : c == 'W' ? 11 : 7;
    return width;
  };
  std::string value;
  // The two remainders give the pattern iWxiWxi, which repeats every 7 letters, so lines start at
  // different letters. Seven letters measure 45 and all 300 measure 1932, which cannot fit into
  // fewer than 20 lines of 100.
  for (int i = 0; i < 300; ++i) value += "iWx"[i % 7 % 3];
  const std::vector<std::string> lines = dbg::WordBreakLines(value, 100, measure);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i];
    EXPECT_LE(measure(lines[i]), 100) << i;
    if (i + 1 < lines.size()) {
      // Adding the first letter of the next line has to reach the limit, otherwise the line was
      // cut too early.
      EXPECT_GE(measure(lines[i] + lines[i + 1][0]), 100) << "as many as fit: " << i;
    }
  }
  EXPECT_EQ(joined, value);
  EXPECT_GT(lines.size(), 20u);
  // A "W" measures 11 and the width is only 5. Each line still takes one letter, because a cut
  // that took none would never advance.
  EXPECT_EQ(dbg::WordBreakLines("WWW", 5, measure), (std::vector<std::string>{"W", "W", "W"})) << "at least one";
  EXPECT_TRUE(dbg::WordBreakLines("", 100, measure).empty());
}

// ---- evaluations on a program compiled by Vixc

// The fake driver's answers to the RAM window's reads of `ram`: 16 bytes
// from every even start.
std::string RamScript(const std::vector<uint8_t>& ram) {
  std::string text;
  // Writes one section for each even start, because the script matches a read by its address.
  // Neighbouring sections overlap: a byte at address 6 appears in the sections for 0, 2, 4 and 6.
  for (size_t start = 0; start < ram.size(); start += 2) {
    text += "[DBG_READ_RAM " + std::to_string(start) + "]\ndata =";
    for (size_t a = start; a < start + 16; ++a) {
      char hex[4];
      // The 16 bytes may run past the end of the RAM, and those are written as 0. The buffer of
      // four holds the blank, two digits and the terminating zero.
      snprintf(hex, sizeof hex, " %02X", a < ram.size() ? ram[a] : 0);
      text += hex;
    }
    text += "\n";
  }
  return text;
}

// A session halted on the program, the watch library's scope over it.
class ScopedTarget : public dbgtest::TargetTest {
 protected:
  std::unique_ptr<dbg::TSessionScope> scope;
};

class Evaluations : public ScopedTarget {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted));
    scope = std::make_unique<dbg::TSessionScope>(*session);
    // The current file and line tell the library which scope names are looked up in, so they are
    // set before the first evaluation.
    session->currentFile = 0;
    session->currentLine = 9;
    // The addresses come from the library rather than from constants, so the tests hold wherever
    // the compiler places the variables. Address evaluates through scope, which must exist by now.
    counter = Address("counter");
    values = Address("values");
    ASSERT_GT(counter, 0);
    ASSERT_GT(values, 0);
    // The set-up itself calls the driver. Clearing the log lets the tests count only their own
    // reads and writes.
    script.ClearLog();
  }
  // A variable's address as the watch library answers "&name".
  int Address(const std::string& name) {
    // The ",h" asks for text such as "0x2A", and stoul with base 16 accepts the prefix. An empty
    // answer becomes -1, which the assertions in SetUp reject.
    const dbg::EvaluationResult r = dbg::EvaluateExpression(*scope, "&" + name + ",h", 100);
    return r.text.empty() ? -1 : int(std::stoul(r.text, nullptr, 16));
  }
  // The target's RAM as the fake driver serves it.
  // `more` answers further calls (a read of one address after a write).
  void ServeRam(const std::map<int, uint8_t>& bytes, const std::string& more = "") {
    // Addresses not named in the map are served as 0, so a test lists only the bytes it cares
    // about.
    std::vector<uint8_t> ram(size_t(session->Ram().Size()));
    for (const auto& [address, value] : bytes) ram[size_t(address)] = value;
    script.Set(dbgtest::kGoodUnit + RamScript(ram) + more);
  }
  std::vector<std::string> Calls(const std::string& name) { return script.Calls("vixmirelo " + name); }

  int counter = -1, values = -1;
};

TEST_F(Evaluations, WatchesReadTheTargetOnceUntilTheNextRun) {
  ServeRam({{counter, 42}, {values + 1, 3}, {values + 2, 6}});
  dbg::TWatchList list;
  // The last name is not in the program. Its row gets an error text, but the evaluation as a whole
  // still succeeds and the other rows have their values.
  for (const char* text : {"counter", "values[2]", "counter,h", "counter,b", "nosuch"}) list.AddWatchText(text);
  ASSERT_TRUE(list.EvaluateWatches(*scope));
  EXPECT_EQ(list.GetWatchElement(0).ValueText, "42");
  EXPECT_EQ(list.GetWatchElement(1).ValueText, "6");
  EXPECT_EQ(list.GetWatchElement(2).ValueText, "0x2A");
  EXPECT_EQ(list.GetWatchElement(3).ValueText, "00101010");
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix.
  EXPECT_EQ(list.GetWatchElement(4).ValueText.rfind("ERROR", 0), 0u) << list.GetWatchElement(4).ValueText;
  EXPECT_EQ(list.GetWatchElement(5).ValueText, "");
  // The count is remembered instead of being compared with a fixed number, since how many reads
  // cover the variables is not what this test is about. The second evaluation must leave it
  // unchanged.
  const size_t reads = Calls("DBG_READ_RAM").size();
  EXPECT_GE(reads, 1u);
  ASSERT_TRUE(list.EvaluateWatches(*scope));
  EXPECT_EQ(Calls("DBG_READ_RAM").size(), reads) << "served from the watch cache";
  EXPECT_EQ(session->Ram().Byte(counter, dbg::TRamImage::kImage), 42) << "merged into the RAM window";

  // Takes the place of a run: the cached bytes no longer count as the target's present contents.
  session->Ram().InvalidateRamCache();
  ASSERT_TRUE(list.EvaluateWatches(*scope));
  EXPECT_GT(Calls("DBG_READ_RAM").size(), reads) << "after a run the target is read again";

  session->SetSessionState(dbg::dsRunning);
  EXPECT_FALSE(list.EvaluateWatches(*scope)) << "only while halted";
  EXPECT_EQ(list.GetWatchElement(0).ValueText, "42") << "the last values stay";
}

TEST_F(Evaluations, KeepSideEffectsWritesOnlyTheBytesTheEvaluationChanged) {
  ServeRam({{counter, 1}, {values + 1, 7}});
  // Fills the RAM window with values[1] as 7. The target is then changed to 9, so the window's
  // copy and the target disagree when the evaluation starts.
  ASSERT_TRUE(session->Ram().ReadAllRam(true));
  // The target moved on since the RAM window's read: values[1] is now 9.
  session->Ram().InvalidateRamCache();
  // The write holds: the target gives it back.
  ServeRam({{counter, 1}, {values + 1, 9}}, "[DBG_READ_RAM " + std::to_string(counter) + "]\ndata = 09\n");
  dbg::TEvalModel eval(*scope);
  eval.expression = "  counter = values[1]  ";
  eval.keepSideEffects = true;
  ASSERT_TRUE(eval.Evaluate());
  // 9 and not 7 shows that the evaluation read the target again instead of using the window's
  // older byte.
  EXPECT_EQ(eval.result, "9");
  // Two bytes now differ from the window's old contents: counter was assigned, and values[1]
  // changed in the target. Only the assigned one may be written, or the evaluation would send back
  // a byte that it merely fetched.
  EXPECT_EQ(Calls("DBG_WRITE_RAM"), std::vector<std::string>{"vixmirelo DBG_WRITE_RAM " + std::to_string(counter) +
                                                              " 1 09"})
      << "the byte only read is left alone";
  const dbg::TRamImage& ram = session->Ram();
  EXPECT_EQ(ram.Byte(counter, dbg::TRamImage::kImage), 9);
  EXPECT_TRUE(ram.Differs(counter)) << "shown red";
  // The target holds the value now, and the next evaluation reads it there.
  ServeRam({{counter, 9}, {values + 1, 9}});
  // The same assignment runs again, but counter already holds 9. No byte changes, so nothing is
  // written.
  ASSERT_TRUE(eval.Evaluate());
  EXPECT_EQ(Calls("DBG_WRITE_RAM").size(), 1u) << "written once";

  // Without the box the target keeps its value, and so do the window and
  // the next evaluation.
  eval.keepSideEffects = false;
  // The result shows the assignment, but the 5 must not outlive this evaluation. The RAM image and
  // the later "counter + 0" both still give 9.
  eval.expression = "counter = 5";
  ASSERT_TRUE(eval.Evaluate());
  EXPECT_EQ(eval.result, "5");
  EXPECT_EQ(Calls("DBG_WRITE_RAM").size(), 1u);
  EXPECT_EQ(ram.Byte(counter, dbg::TRamImage::kImage), 9);
  eval.expression = "counter + 0";
  ASSERT_TRUE(eval.Evaluate());
  EXPECT_EQ(eval.result, "9");

  // A failed write is the driver's text.
  script.Set("[DBG_WRITE_RAM]\nresult = 0\nerr = Target not responding\n");
  eval.keepSideEffects = true;
  eval.expression = "counter = 6";
  dialogs.log.clear();
  // The evaluation still counts as successful when its write fails. The failure shows only in the
  // session's error log.
  ASSERT_TRUE(eval.Evaluate());
  ASSERT_EQ(session->ErrorLog().size(), 1u);
  EXPECT_NE(session->ErrorLog().back().find("Target not responding"), std::string::npos);
}

TEST_F(Evaluations, EvalOfNothingAndRefusals) {
  dbg::TEvalModel eval(*scope);
  // Blanks alone count as no expression and are refused without an entry in the error log.
  eval.expression = " \t ";
  EXPECT_FALSE(eval.Evaluate());
  EXPECT_TRUE(session->ErrorLog().empty());
  // A watch and an Eval expression of the largest size, and a result that
  // fills its buffer.
  ServeRam({});
  // The return value is ignored, because what matters is that input this deeply nested comes back
  // at all.
  eval.expression = std::string(65535, '(');
  eval.Evaluate();
  eval.expression = "values,s";
  eval.Evaluate();
  // The last argument limits the result's length, so even an error text may not exceed 4
  // characters here.
  EXPECT_TRUE(dbg::EvaluateExpression(*scope, std::string(70000, '1'), 4).text.size() <= 4);
  // Without a library (or its symbols) the evaluation is refused.
  struct NoLibrary : dbg::TSessionScope {
    using TSessionScope::TSessionScope;
    // Only the library is taken away. The session and its RAM are still the real ones, so the
    // refusal can only come from the missing library.
    dbg::TWatchProxy* Watch() override { return nullptr; }
  } none{*session};
  dbg::TEvalModel refused(none);
  // A refused evaluation must leave the earlier result alone, and this marker would show a change.
  refused.result = "kept";
  refused.expression = "counter";
  EXPECT_FALSE(refused.Evaluate());
  EXPECT_EQ(refused.result, "kept");
  EXPECT_EQ(session->ErrorLog().size(), 1u);
  EXPECT_NE(session->ErrorLog().back().find("Error evaluating the expression: counter"), std::string::npos);
}

TEST_F(Evaluations, SymbolListsOfTheProgram) {
  dbg::TWatchEntry entry;
  entry.FillSymbolLists(session->GetWatchProxy(), 0, 9);
  // Entries have the form "counter int", so only the part before the first blank is compared. An
  // entry without a blank is compared whole.
  const auto has = [](const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& e : list)
      if (e.substr(0, e.find(' ')) == name) return true;
    return false;
  };
  EXPECT_TRUE(has(entry.variables, "i")) << testing::PrintToString(entry.variables);
  EXPECT_TRUE(has(entry.variables, "counter"));
  dbg::TWatchEntry everyFunction;
  everyFunction.FillSymbolLists(session->GetWatchProxy(), -1, 0);
  EXPECT_TRUE(has(everyFunction.variables, "counter"));
}

// ---- the hint's rest and evaluation

class HintHost : public dbg::IHintHost {
 public:
  // The host's answers come from its public fields, which the test changes between steps, while
  // shown and closes record what the hint asked for. ShowHint and CloseHint also keep showing up
  // to date, because the hint asks for it when the mouse moves.
  bool DriverBound() override { return bound; }
  bool MouseOverEval() override { return eval; }
  int MouseOverRadix() override { return radix; }
  bool HintTimeout() override { return timeout; }
  std::string ActiveFile() override { return file; }
  bool TextAtMouse(std::string& l, int& c) override {
    l = line;
    c = column;
    return true;
  }
  dbg::HintWord IdentifierAt(const std::string& l, int c) override { return dbgqt::EditorWordAt(l, c); }
  // Only "p.c" belongs to the program. Another name gives -1, which must keep the hint from
  // showing.
  int FindSourceFileIndex(const std::string& f) override { return f == "p.c" ? 0 : -1; }
  bool HintShowing() override { return showing; }
  void CloseHint() override {
    ++closes;
    showing = false;
  }
  void ShowHint(const std::string& text, bool) override {
    shown.push_back(text);
    showing = true;
  }
  bool bound = true, eval = true, timeout = true, showing = false;
  int radix = 0, column = 1, closes = 0;
  std::string file = "p.c", line;
  std::vector<std::string> shown;
};

TEST_F(Evaluations, HintAfterTheRestAndOnlyWhileHalted) {
  plat::FakeClock clock;
  // The fake clock is installed before the hint exists, so its wait is measured in the test's own
  // time. The clock is declared first and so outlives its use.
  plat::ScopedClock scoped(&clock);
  ServeRam({{counter, 42}, {values + 3, 9}});
  HintHost host;
  dbg::TValueHint hint(host, *scope);
  host.line = "  counter += values[3];";
  host.column = 5;
  hint.EditorMouseMoved(50, 50);
  // The wait is 300 ms: at 299 nothing may show, and one more millisecond brings the hint.
  clock.Advance(299);
  hint.Poll();
  EXPECT_TRUE(host.shown.empty());
  clock.Advance(1);
  hint.Poll();
  EXPECT_EQ(host.shown, std::vector<std::string>{"counter=42"});
  // The timer stops once it has fired, so a resting mouse does not evaluate again and again.
  EXPECT_FALSE(hint.TimerRunning());

  // One pixel keeps the hint; two close it and wait again.
  hint.EditorMouseMoved(51, 51);
  EXPECT_TRUE(host.showing);
  EXPECT_FALSE(hint.TimerRunning());
  hint.EditorMouseMoved(53, 51);
  EXPECT_FALSE(host.showing);
  EXPECT_TRUE(hint.TimerRunning());

  struct Row {
    std::string line;
    int column, radix;
    dbg::TDbgSessionState state;
    std::string file, shown;
  } rows[] = {
      {"  counter += values[3];", 20, 0, dbg::dsHalted, "p.c", "values[3]=9"},
      {"  counter += values[3];", 5, 1, dbg::dsHalted, "p.c", "counter,h=0x2A"},
      {"  counter += values[3];", 5, 2, dbg::dsHalted, "p.c", "counter,b=00101010"},
      {"  nosuch = 1;", 4, 0, dbg::dsHalted, "p.c", ""},  // an "ERROR" text
      {"  counter += 1;", 11, 0, dbg::dsHalted, "p.c", ""},
      {"  counter += 1;", 40, 0, dbg::dsHalted, "p.c", ""},
      {"  counter += 1;", 5, 0, dbg::dsRunning, "p.c", ""},
      {"  counter += 1;", 5, 0, dbg::dsHalted, "other.c", ""},
  };
  // Calls the timer's handler directly, so the rows check what is evaluated without waiting for
  // the rest time. Column 20 is the "[" of values[3] and column 11 is the "+", which starts no
  // expression. A radix of 1 or 2 adds ",h" or ",b" to both the expression and the text shown.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line + " @" + std::to_string(row.column));
    host.shown.clear();
    host.line = row.line;
    host.column = row.column;
    host.radix = row.radix;
    host.file = row.file;
    session->SetSessionState(row.state);
    hint.TimerHintStartingTimer();
    // An empty expected text means that ShowHint must not be called at all, which is stricter than
    // showing an empty hint.
    EXPECT_EQ(host.shown, row.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.shown});
  }
  session->SetSessionState(dbg::dsHalted);

  // With a driver bound and "Mouse over eval" off the moves are ignored;
  // without a driver they still start the wait.
  dbg::TValueHint off(host, *scope);
  // The rows above may have left a hint marked as showing. It is cleared so that the move is
  // judged without one.
  host.showing = false;
  host.eval = false;
  off.EditorMouseMoved(5, 5);
  EXPECT_FALSE(off.TimerRunning());
  host.bound = false;
  off.EditorMouseMoved(5, 5);
  EXPECT_TRUE(off.TimerRunning());
}

TEST(HintCloseTimer, ClosesAfterSevenSeconds) {
  plat::FakeClock clock;
  plat::ScopedClock scoped(&clock);
  dbg::THintCloseTimer timer;
  // The period counts from here and ends at 7000 ms. Due reports the end once and then answers
  // false, so the hint is not closed a second time.
  timer.Restart();
  clock.Advance(6999);
  EXPECT_FALSE(timer.Due());
  clock.Advance(1);
  EXPECT_TRUE(timer.Due());
  EXPECT_FALSE(timer.Due()) << "once";
}

}  // namespace

// ---- end to end: a program compiled by Vixc, stopped in gpsim


class WatchesOnGpsimRam : public ScopedTarget {
 protected:
  void SetUp() override {
    dbgtest::TargetTest::SetUp();
    // The compile runs with the test's directory as the current one. The old directory is restored
    // before the result is checked, because a failed assertion leaves SetUp at once and would
    // otherwise keep the whole process there.
    const std::string here = plat::CurrentDirectory();
    plat::SetCurrentDirectory(dir / "");
    built = pic12::CompileWithVixc(dir, e2e::Source("12F509"), {pic12::DeviceHeaderOption(), "+DC"}, "p");
    plat::SetCurrentDirectory(here);
    ASSERT_TRUE(built.ok) << built.messages;
    // The unit must report the same chip that the program was compiled for, before the debugger is
    // enabled.
    script.Set(dbgtest::Unit("VIX 2.50", "PIC12F509"));
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    scope = std::make_unique<dbg::TSessionScope>(*session);
  }
  pic12::CompiledProgram built;
};

TEST_F(WatchesOnGpsimRam, WatchesEqualGxxAndGpsimAtTheStop) {
  // Where the program stops, as the watch library finds the line.
  uint32_t file = 0, line = e2e::kStopLine, listLine = 0, address = 0;
  uint8_t exact = 0;
  // The library is given the line and returns the file index and the target address through the
  // pointers. gpsim then stops at that address, so both sides are compared at the same point of
  // the program.
  ASSERT_EQ(session->GetWatchProxy()->VIXWATCH_FIND_LINE(1, &file, &line, &listLine, &address, &exact), 1);
  session->currentFile = int(file);
  session->currentLine = e2e::kStopLine;

  const pic12::Part* part = pic12::FindPart("12F509");
  ASSERT_NE(part, nullptr);
  const pic12::RunResult run = pic12::RunInGpsim(*part, built.words, pic12::StopAt(uint16_t(address)));
  // Both are required, since RAM taken anywhere but at the stop could not be compared with the
  // host's values.
  ASSERT_TRUE(run.ok && run.reachedStop) << run.error;

  // The driver answers with gpsim's RAM.
  std::vector<uint8_t> ram = run.ram;
  // Brings gpsim's RAM to the size the session expects, filling any added bytes with 0, so that
  // RamScript writes a section for every even address.
  ram.resize(size_t(session->Ram().Size()));
  script.Set(dbgtest::Unit("VIX 2.50", "PIC12F509") + RamScript(ram));
  script.ClearLog();

  // Runs the same program natively. It must come before the table, whose expected texts are read
  // from the host's variables as the rows are built.
  e2e::host::Run();
  using e2e::host::buf;
  using e2e::host::s;
  struct Row {
    std::string watch, expected;
  } rows[] = {
      {"s.a[3].b", std::to_string(s.a[3].b)},
      {"s.a[1].b", std::to_string(s.a[1].b)},
      {"s.n", std::to_string(s.n)},
      {"buf[1]", std::to_string(buf[1])},
      {"local", std::to_string(e2e::host::Local())},
      {"*ptr", std::to_string(*e2e::host::ptr)},
      {"ptr[1]", std::to_string(e2e::host::ptr[1])},
      {"wide", std::to_string(e2e::host::wide)},
      {"s.a[2].b,h", e2e::HexText(s.a[2].b)},
      {"buf[3],b", e2e::BinaryText(buf[3])},
  };
  dbg::TWatchList list;
  // The watches keep the order of the table, so element i belongs to rows[i]. The two added after
  // the loop take the next indexes, 10 and 11 for the ten rows.
  for (const Row& row : rows) list.AddWatchText(row.watch);
  list.AddWatchText("&buf[2],h");
  list.AddWatchText("ptr,h");
  ASSERT_TRUE(list.EvaluateWatches(*scope));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(list.GetWatchElement(int(i)).ValueText, rows[i].expected) << rows[i].watch;
  EXPECT_EQ(list.GetWatchElement(int(std::size(rows) + 1)).ValueText,
            list.GetWatchElement(int(std::size(rows))).ValueText)
      << "the pointer holds the target address of buf[2]";

  // gpsim's RAM is what the RAM window shows of the bytes read.
  const std::string bAddress = dbg::EvaluateExpression(*scope, "&s.a[3].b,h", 64).text;
  // The library gives the target address as hex text, which serves directly as an index into both
  // the RAM window and gpsim's RAM.
  const int at = int(std::stoul(bAddress, nullptr, 16));
  EXPECT_EQ(session->Ram().Byte(at, dbg::TRamImage::kImage), run.ram[size_t(at)]);

  // Taken after the extra address evaluation above, so only reads made by the repeated watch
  // evaluation could raise it.
  const size_t reads = script.Calls("vixmirelo DBG_READ_RAM").size();
  EXPECT_GE(reads, 1u);
  ASSERT_TRUE(list.EvaluateWatches(*scope));
  EXPECT_EQ(script.Calls("vixmirelo DBG_READ_RAM").size(), reads) << "twice without a run reads the target once";
}
