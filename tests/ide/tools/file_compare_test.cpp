// The difference engine against an O(NM) longest common subsequence and
// the edit-script examples; File Compare against diff(1) on random and
// real file pairs, and on two list files of one program built by Vixc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "fastfc.h"
#include "file_compare.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;
using tools::CEditScript;
using tools::CIntArrayDiff;
using tools::CompareOptions;
using tools::IntArray;

// Writes each step as text the cases can compare: "D2 " deletes A's second element, "I2@1 "
// inserts B's second element once one element of A has passed. Indexes count from 1, while the
// position counts elements of A and can be 0.
std::string ScriptText(const CEditScript& s) {
  std::string out;
  for (int i = 0; i < s.count(); ++i) {
    const auto& e = s.item(i);
    out += e.kind == CEditScript::Delete ? "D" + std::to_string(e.index) + " "
                                         : "I" + std::to_string(e.index) + "@" + std::to_string(e.position) + " ";
  }
  return out;
}

TEST(DifferenceEngine, ScriptsOfSmallSequences) {
  struct Case {
    IntArray a, b;
    std::string script;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, ""},
      {{}, {4, 5}, "I1@0 I2@0 "},
      {{4, 5}, {}, "D1 D2 "},
      {{1, 2, 3}, {1, 3}, "D2 "},
      {{1, 3}, {1, 2, 3}, "I2@1 "},
      {{1, 2, 3, 4}, {1, 7, 8, 4}, "D2 D3 I2@3 I3@3 "},  // a gap's deletes before its inserts
  };
  // The strings are compared whole, so the order of the steps counts as well as their number.
  for (const Case& c : cases) {
    CIntArrayDiff diff(c.a, c.b);
    EXPECT_EQ(ScriptText(diff.GetEditScript()), c.script);
  }
  const IntArray a{1, 2, 3}, b{1, 3};
  CIntArrayDiff diff(a, b);
  // The subsequence comes as runs, each with a 1-based start x in A and y in B. Here 2 is missing
  // from B, so there are two runs: 1 at (1, 1) and 3 at (3, 2).
  const auto& lcs = diff.GetLcs();
  ASSERT_EQ(lcs.count(), 2);
  EXPECT_EQ(lcs.item(0).x, 1);
  EXPECT_EQ(lcs.item(1).x, 3);
  EXPECT_EQ(lcs.item(1).y, 2);
  // The two calls must return the same object, so the addresses are compared, not the contents.
  EXPECT_EQ(&diff.GetEditScript(), &diff.GetEditScript()) << "computed once";
}

// Reference length by dynamic programming: t[i][j] is the longest common subsequence of the first
// i elements of a and the first j of b. The table has one extra row and column of zeros, so i - 1
// and j - 1 stay in range and empty arrays give 0.
int LcsLength(const IntArray& a, const IntArray& b) {
  std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
  return t[a.size()][b.size()];
}

// Replays a script on A; it must give B.
IntArray Apply(const IntArray& a, const IntArray& b, const CEditScript& s) {
  // On A = {1, 2, 3, 4} and B = {1, 7, 8, 4} the script D2 D3 I2@3 I3@3 copies 1, skips 2 and 3,
  // adds 7 and 8 from B, and the last loop copies 4.
  IntArray out;
  size_t ai = 0;
  for (int i = 0; i < s.count(); ++i) {
    const auto& e = s.item(i);
    // The number of A's elements that must be behind us before this step: those ahead of the
    // deleted one, or those ahead of the insertion point. With D2 that is 1, with I2@3 it is 3.
    const size_t upTo = size_t(e.kind == CEditScript::Delete ? e.index - 1 : e.position);
    for (; ai < upTo; ++ai) out.push_back(a[ai]);
    if (e.kind == CEditScript::Delete)
      ai = size_t(e.index);
    else
      out.push_back(b[size_t(e.index - 1)]);
  }
  // Elements after the last step are unchanged; with an empty script this loop copies the whole of
  // A.
  for (; ai < a.size(); ++ai) out.push_back(a[ai]);
  return out;
}

TEST(DifferenceEngine, ShortestScriptOnRandomArrays) {
  // The fixed seed gives the same arrays on every run, so a failing round number can be
  // reproduced.
  std::mt19937 rng(88);
  for (int round = 0; round < 400; ++round) {
    // One to six distinct values over at most 39 elements make repeats common, so many alignments
    // compete. Lengths can also be 0.
    const int alphabet = 1 + int(rng() % 6);
    IntArray a(rng() % 40), b(rng() % 40);
    for (auto& v : a) v = int(rng() % alphabet);
    for (auto& v : b) v = int(rng() % alphabet);
    CIntArrayDiff diff(a, b);
    const CEditScript& s = diff.GetEditScript();
    // An element outside the common subsequence costs one step, and a common one saves a step on
    // both sides. For {1, 2, 3} and {1, 3} that is 3 + 2 - 2 * 2 = 1.
    ASSERT_EQ(s.count(), int(a.size() + b.size()) - 2 * LcsLength(a, b)) << round;
    ASSERT_EQ(Apply(a, b, s), b) << round;
    const auto& lcs = diff.GetLcs();
    // These hold the last element covered by the previous run. A new run must start beyond it in
    // both arrays, so runs neither overlap nor cross, though they may touch on one side.
    int lastX = 0, lastY = 0;
    for (int i = 0; i < lcs.count(); ++i) {
      const auto& r = lcs.item(i);
      ASSERT_GT(r.x, lastX);
      ASSERT_GT(r.y, lastY);
      for (int k = 0; k < r.length; ++k) ASSERT_EQ(a[size_t(r.x + k - 1)], b[size_t(r.y + k - 1)]);
      lastX = r.x + r.length - 1;
      lastY = r.y + r.length - 1;
    }
  }
}

struct Outcome {
  std::vector<std::string> lines;  // of the result, without the "Comparing" line
  int deleted = 0, inserted = 0;
  bool identical = false;  // the result says "Files are identical" after that line
};

// Runs the command and parses the result file, whose path comes back in result. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
Outcome Compare(const std::string& f1, const std::string& f2, const CompareOptions& options, bool ok = true) {
  std::string result, error;
  EXPECT_EQ(tools::RunCompareCommand(f1, f2, options, result, error), ok) << error;
  Outcome out;
  std::istringstream in(ReadFile(result));
  std::string line;
  std::getline(in, line);
  // getline removes the line feed only, so the carriage return of each CRLF line is still there
  // and is checked here and in the loop.
  EXPECT_EQ(line, "Comparing " + f1 + " and " + f2 + "\r");
  while (std::getline(in, line)) {
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    // The verdict counts only directly after the heading. The same text later on would be kept as
    // an ordinary line.
    if (line == "Files are identical" && out.lines.empty() && !out.identical) {
      out.identical = true;
      continue;
    }
    // rfind with start 0 tests for a prefix, and the comparison adds 0 or 1.
    out.deleted += line.rfind("D <! ", 0) == 0;
    out.inserted += line.rfind("I !> ", 0) == 0;
    out.lines.push_back(line);
  }
  return out;
}

// The lines of a file side of the result: unchanged lines and the lines of
// one kind, without their five- or two-character marks.
std::string Side(const Outcome& o, char kind) {
  // Kind 'D' rebuilds file 1 and 'I' rebuilds file 2: "D <! ae" gives "ae" for 'D' and is left out
  // for 'I'.
  std::string text;
  for (const std::string& l : o.lines)
    if (l[0] == ' ' || l[0] == kind) text += l.substr(l[0] == ' ' ? 2 : 5) + "\n";
  return text;
}

TEST(FileCompare, CountsAndSidesAgreeWithDiff) {
  if (testsupport::RunCaptured({"diff", "--version"}, "") != 0) GTEST_SKIP() << "diff is not installed";
  testsupport::TempDir dir;
  std::mt19937 rng(1488);
  // "return X;" and "Return x;" are equal only when case is ignored. No text has blanks at its
  // ends, so trimming leaves them as they are and the sides can be compared with the input
  // exactly.
  const char* words[] = {"int x;", "x = 1;", "return X;", "}", "{", "y++;", "Return x;"};
  for (int round = 0; round < 40; ++round) {
    const bool ignoreCase = round % 2;
    std::string t1, t2;
    // The count, 0 to 49, is drawn once in the initializer; a condition that called rng() would
    // draw again on each pass.
    for (int i = int(rng() % 50); i > 0; --i) t1 += std::string(words[rng() % 7]) + "\n";
    for (int i = int(rng() % 50); i > 0; --i) t2 += std::string(words[rng() % 7]) + "\n";
    const std::string f1 = dir.Write("one.c", t1), f2 = dir.Write("two.c", t2);
    // Without --minimal diff may settle for a longer script, and its counts would then not have to
    // match a shortest one.
    std::vector<std::string> args{"diff", "--minimal", f1, f2};
    if (ignoreCase) args.insert(args.begin() + 1, "-i");
    // The exit status is not checked, since diff returns 1 when the files merely differ.
    testsupport::RunCaptured(args, dir / "diff.out");
    int deleted = 0, inserted = 0;
    std::istringstream in(ReadFile(dir / "diff.out"));
    for (std::string l; std::getline(in, l);) deleted += l.rfind("< ", 0) == 0, inserted += l.rfind("> ", 0) == 0;
    CompareOptions options;
    options.ignoreCase = ignoreCase;
    const Outcome o = Compare(f1, f2, options);
    ASSERT_EQ(o.deleted, deleted) << round;
    ASSERT_EQ(o.inserted, inserted) << round;
    EXPECT_EQ(o.identical, deleted + inserted == 0) << round;
    EXPECT_EQ(Side(o, 'D'), t1);
    // With case ignored, a common line is printed in file 1's spelling, so file 2 cannot be
    // rebuilt from the result.
    if (!ignoreCase) {
      EXPECT_EQ(Side(o, 'I'), t2);
    }
  }
}

TEST(FileCompare, LinesAreTrimmedAndDistinctTextsNeverMeet) {
  testsupport::TempDir dir;
  // "ae" and "cd" have one sum of weighted codes: they must still differ.
  Outcome o = Compare(dir.Write("a", "ae\n"), dir.Write("b", "cd\n"), {});
  // Weighting the codes 1 and 2 gives 97 + 202 for "ae" and 99 + 200 for "cd", both 299. Equality
  // must therefore rest on the text, not on such a sum.
  EXPECT_EQ(o.lines, (std::vector<std::string>{"D <! ae", "I !> cd"}));
  EXPECT_FALSE(o.identical);
  CompareOptions ignoreCase;
  ignoreCase.ignoreCase = true;
  o = Compare(dir.Write("a", "  Int x;\t\r\nsame\n"), dir.Write("b", "int X;\nsame  \n"), ignoreCase);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"  Int x;", "  same"})) << "file 1's spelling, trimmed";
  EXPECT_TRUE(o.identical);
  o = Compare(dir.Write("a", ""), dir.Write("b", ""), {});
  // Two empty files give no lines at all, yet the verdict is still written.
  EXPECT_TRUE(o.lines.empty());
  EXPECT_TRUE(o.identical);
  CompareOptions movlw;
  movlw.ignoreMovlw = true;
  // The MOVLW lines differ in operand and place, and neither file has a list heading. Both vanish
  // from the result instead of showing as a delete and an insert.
  o = Compare(dir.Write("a", "MOVLW 1\nx\n"), dir.Write("b", "x\nMOVLW 2\n"), movlw);
  EXPECT_EQ(o.lines, (std::vector<std::string>{"  x"})) << "plain text too";
}

TEST(FileCompare, RefusalsNameTheFile) {
  testsupport::TempDir dir;
  const std::string f1 = dir.Write("a.lst", "VIX\nx\n"), f2 = dir.Write("b.lst", "VIX LUSK C\nx\n");
  std::string result, error;
  EXPECT_FALSE(tools::RunCompareCommand(f1, dir / "missing.lst", {}, result, error));
  EXPECT_EQ(error, "File not found");
  EXPECT_TRUE(result.empty());
  CompareOptions rom;
  rom.ignoreRomAddresses = true;
  // This refusal still sets result: the file it names holds the short notice read below. With a
  // missing input, result stayed empty.
  EXPECT_FALSE(tools::RunCompareCommand(f1, f2, rom, result, error)) << "a first line of four characters";
  EXPECT_EQ(error, "Error! One of the file is not a compatible list file.");
  EXPECT_EQ(ReadFile(result), "Files are not list file\r\n");
  const std::string sub = dir.MakeDir("ro");
  const std::string g1 = dir.Write("ro/a", "x\n"), g2 = dir.Write("ro/b", "y\n");
  // The result file is created in the folder of the inputs, so taking away write permission there
  // makes the creation fail. Root is not held back by the mode, hence the user check.
  chmod(sub.c_str(), 0555);
  if (access((sub + "/w").c_str(), F_OK) != 0 && geteuid() != 0) {
    EXPECT_FALSE(tools::RunCompareCommand(g1, g2, {}, result, error));
    EXPECT_EQ(error, sub + "/compare.$$$: Error creating the file");
  }
  chmod(sub.c_str(), 0755);
}

TEST(FileCompare, ListFileRulesByKind) {
  struct Case {
    const char* first;  // the first line of both files
    const char *line1, *line2;
    CompareOptions options;
    bool equal;
  };
  CompareOptions rom, ram, both;
  rom.ignoreRomAddresses = true;
  ram.ignoreRamAddresses = true;
  both.ignoreRomAddresses = both.ignoreRamAddresses = true;
  // A row is a line of each file and the verdict expected. GOTO targets fall under the ROM option,
  // file register operands need the RAM option too. In the rows with 2805 and 2809 the instruction
  // word carries the target as well, so it must not count as a difference.
  const Case cases[] = {
      {"VIX LUSK C Compiler", "0000:  GOTO   001", "0123:  GOTO   0A7", rom, true},
      {"VIX LUSK C Compiler", "0002:  MOVLW  03", "0009:  MOVLW  04", rom, false},
      {"VIX LUSK C Compiler", "0005:  ADDWF  0A,W", "000F:  ADDWF  0C,W", rom, false},
      {"VIX LUSK C Compiler", "0005:  ADDWF  0A,W", "000F:  ADDWF  0C,W", both, true},
      {"VIX LUSK C Compiler", "0005:  MOVWF  0A", "000F:  MOVWF  0C", both, true},
      {"VIX LUSK C Compiler", "0005:  MOVLW  0A", "000F:  MOVLW  0C", both, false},  // a literal stays
      {"VIX LUSK C Compiler", "....  x = 1;", "....  x = 2;", rom, false},
      {"MPASM 5.0 PIC", "0005 3003     00012         MOVLW 3", "0009 3003     00012         MOVLW 4", rom, false},
      {"MPASM 5.0 PIC", "0005 2805     00012       GOTO 5", "0009 2809     00012       GOTO 9", rom, true},
      {"PIC TOOL", "0005 2805 00012     GOTO 5", "0009 2809 00012     GOTO 9", rom, true},
  };
  for (const Case& c : cases) {
    // The paths are empty because SetLines supplies the text directly; the steps then run in
    // order: kind, ids, result.
    tools::CFileCompare fc("", "", "", c.options);
    fc.SetLines({c.first, c.line1}, {c.first, c.line2});
    ASSERT_NE(fc.DetectListKind(), tools::NoList) << c.first;
    fc.BuildIds();
    const auto lines = fc.ResultLines();
    // Equal files give two lines, the heading and the shared line. A difference gives three, since
    // the second line appears once deleted and once inserted.
    EXPECT_EQ(lines.size() == 2, c.equal) << c.line1 << " / " << c.line2;
  }
}

TEST(FileCompare, MovlbLinesDropOnBothSides) {
  testsupport::TempDir dir;
  const std::string head = "VIX KESH C Compiler\n";
  const std::string f1 = dir.Write("a.lst", head + "0000:  MOVLB  1\n0001:  CLRF   20\n0002:  MOVLB  0\n");
  const std::string f2 = dir.Write("b.lst", head + "0010:  MOVLB  2\n0011:  CLRF   20\n");
  CompareOptions o;
  o.ignoreRomAddresses = o.ignoreRamAddresses = o.ignoreMovlb = true;
  const Outcome out = Compare(f1, f2, o);
  // File 1 has two MOVLB lines and file 2 one, and none leaves a mark. The CLRF line shows file
  // 1's address, 0001, and the heading is cut by one character to lose its line feed.
  EXPECT_EQ(out.lines, (std::vector<std::string>{"  " + head.substr(0, head.size() - 1), "  0001:  CLRF   20"}));
}

// One program, built by Vixc before and after a called function was added:
// with "ROM addresses" the code after the change compares equal although
// every address and jump target in it moved. (x is volatile: the compiler
// would otherwise fold the known 3 into the line after it.)
TEST(FileCompare, ListFilesOfTwoBuildsDifferOnlyWhereTheSourceChanged) {
  testsupport::TempDir dir;
  const std::string tail = "  y = x + 4;\n  while (1) { x++; }\n}\n";
  const std::string before = "#device PIC16F57\nvolatile int8 x;\nint8 y;\nvoid main() {\n  x = 3;\n" + tail;
  const std::string after =
      "#device PIC16F57\nvolatile int8 x;\nint8 y;\nint8 twice(int8 v) {\n  return v + v;\n}\n"
      "void main() {\n  x = twice(3);\n" + tail;
  for (const auto& [name, text] : {std::pair{"one", before}, std::pair{"two", after}}) {
    const std::string c = dir.Write(std::string(name) + ".c", text);
    ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", c}, dir / "vixc.out"), 0)
        << ReadFile(dir / "vixc.out");
  }
  // Counts marked lines from the first one that holds "y = x + 4;", which is the start of the text
  // both sources share. Changes above it belong to the edit and are not counted.
  auto changesAfterTheEdit = [&](const CompareOptions& o) {
    const Outcome out = Compare(dir / "one.lst", dir / "two.lst", o);
    bool past = false;
    int changes = 0;
    for (const std::string& l : out.lines) {
      past = past || l.find("y = x + 4;") != std::string::npos;
      changes += past && l[0] != ' ';
    }
    // If that line were missing from the result, the count would be 0 and the ROM check would pass
    // without having compared anything.
    EXPECT_TRUE(past);
    return changes;
  };
  CompareOptions rom;
  rom.ignoreRomAddresses = true;
  EXPECT_EQ(changesAfterTheEdit(rom), 0);
  // The same lists without the option must differ, which shows that the 0 above comes from the
  // option and not from code that stayed in place.
  EXPECT_GT(changesAfterTheEdit({}), 10) << "the addresses moved";
}

}  // namespace
