// The build road without windows: output formats, the compile's mode and
// arguments, the error file and its lines, the progress of a compile.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "tesk_build.h"
#include "tesk_errors.h"
#include "tesk_project.h"
#include "tesk_project_build.h"

using namespace shell;

// Feeds literal compiler lines to the line parsers, and small files written to a temporary folder
// to the readers of error files, project settings and unit lists. File formats, read from a
// project or left at their defaults, are then turned into flag words and, in the compile mode
// test, into a compile plan. Steps inside a test share files and variables, so their order counts:
// a rewritten p.pjt or a changed field of f carries over to the checks after it. The tests share
// no state with one another.
TEST(ErrorLines, PlacesTheCompilerAndFindInFilesName) {
  struct Case {
    const char* line;
    bool found;
    const char* file;
    int line_, first, last;
  };
  // Kept in a variable because the bracket form carries no columns and is expected to span the
  // whole line, from 0 to its length. The table holds a pointer into this string, so it must
  // outlive the table.
  const std::string bracket = "Error[12]   C:\\p\\main.c 5 : Undefined identifier";
  const Case cases[] = {
      {"*** Error 12 \"C:\\p\\main.c\" Line 5(3,8): Undefined identifier", true, "C:\\p\\main.c", 5, 3, 8},
      {">>> Warning 203 \"/w/a b.c\" Line 17(1,4): Condition always TRUE", true, "/w/a b.c", 17, 1, 4},
      {"--- Info 300 \"x.c\" Line 2(0,1): note", true, "x.c", 2, 0, 1},
      {"*** \"main.c\" Line 7: Error #12: Undefined", true, "main.c", 7, -1, -1},
      {bracket.c_str(), true, "C:\\p\\main.c", 5, 0, int(bracket.size())},
      {".... \"x.c\" Line 3(1,2): dots", false, "", 0, 0, 0},
      {".   \"x.c\" Line 3(1,2): dots", true, "x.c", 3, 1, 2},
      {"Error: The selected compiler: \"DURN\" is not installed on this PC", false, "", 0, 0, 0},
      {"*** Error 12 \"main.c\" Line x(3,8): bad number", false, "", 0, 0, 0},
      {"*** Error 12 \"main.c\" Line 5(3,): no column", false, "", 0, 0, 0},
      {"*** Error 12 \"main.c", false, "", 0, 0, 0},
      {"      1 Errors,  0 Warnings.", false, "", 0, 0, 0},
      {"", false, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto at = ParseErrorLine(c.line);
    // Stops the test when presence differs from the table, so the fields below are read only when
    // a place was both expected and found. Rows that expect none leave their other values
    // uncompared.
    ASSERT_EQ(at.has_value(), c.found);
    if (!at) continue;
    EXPECT_EQ(at->file, c.file);
    EXPECT_EQ(at->line, c.line_);
    EXPECT_EQ(at->firstColumn, c.first);
    EXPECT_EQ(at->lastColumn, c.last);
  }
}

TEST(ErrorLines, FindResultsAndMessageNumbers) {
  // The file comes from the second argument, not from the quoted name: the line says main.c and
  // the result says /w/main.c.
  const auto r = ParseFindResult("*  \"main.c\" Line 12(4,9):\tint  x;", "/w/main.c");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->file, "/w/main.c");
  EXPECT_EQ(r->line, 12);
  EXPECT_EQ(r->firstColumn, 4);
  EXPECT_FALSE(ParseFindResult("main.c Line 12(4,9): x", "/w/main.c"));
  // Eight characters are expected: a and three blanks fill columns 0 to 3, b and three blanks fill
  // 4 to 7.
  EXPECT_EQ(ExpandFindTabs("a\tb\t"), "a   b   ");

  EXPECT_EQ(MessageNumber("*** Error 76 \"a.c\" Line 1(1,2): Expect ;"), 76);
  EXPECT_EQ(MessageNumber(">>> Warning 203 \"a.c\" Line 1(1,2): x"), std::nullopt);
  // MessageNumber leaves the bracket form unanswered, while SelectedErrorNumber below takes 76
  // from both forms.
  EXPECT_EQ(MessageNumber("Error[76]   a.c 1 : x"), std::nullopt);
  EXPECT_EQ(SelectedErrorNumber("*** Error 76 \"a.c\" Line 1(1,2): x"), 76);
  EXPECT_EQ(SelectedErrorNumber("Error[76]   a.c 1 : x"), 76);
  EXPECT_EQ(SelectedErrorNumber("      1 Errors,  0 Warnings."), std::nullopt);
  EXPECT_EQ(SelectedErrorNumber("Error 7"), std::nullopt);  // the last character is not read
  EXPECT_EQ(SelectedErrorNumber(""), std::nullopt);
}

TEST(ErrorFile, FirstErrorAndFamilySwitch) {
  testsupport::TempDir dir;
  const ErrorFileLines warnings = ReadErrorFile(
      dir.Write("w.err", ">>> Warning 203 \"a.c\" Line 1(1,2): x\r\n\r\n      0 Errors,  1 Warnings.\r\n"));
  // The blank line counts as a line, so indexes into the result match the file's own lines; the CR
  // of each line end is stripped.
  EXPECT_EQ(warnings.lines.size(), 3u);
  EXPECT_EQ(warnings.lines[0], ">>> Warning 203 \"a.c\" Line 1(1,2): x");
  EXPECT_EQ(warnings.firstError, -1);
  const ErrorFileLines errors =
      ReadErrorFile(dir.Write("e.err", ">>> Warning\n*** Error 1 \"a.c\" Line 1(1,2): x\nError[2] b\n"));
  // The index is zero-based and belongs to the earliest error: the warning at 0 is passed over,
  // and the bracket error at 2 does not replace the one at 1.
  EXPECT_EQ(errors.firstError, 1);
  EXPECT_EQ(ReadErrorFile(dir / "none.err").lines.size(), 0u);

  EXPECT_EQ(FamilySwitchCode({"*** Error 1 \"a.c\" Line 1(1,2): Wrong compiler - Try KESH", "x"}), "KESH");
  EXPECT_EQ(FamilySwitchCode({"*** Error 1 - Try", "x"}), "");
  // A request to switch counts only in the first line; the same words in the second give no code.
  EXPECT_EQ(FamilySwitchCode({"x", "- Try KESH"}), "");
  EXPECT_EQ(FamilySwitchCode({}), "");
}

TEST(FileFormats, DefaultsOldFilesAndWords) {
  testsupport::TempDir dir;
  const std::string settings = dir.Write("tesk.ini", "[fileformats]\nerror=1\nsta=0\n");
  const std::string pjt = dir.Write("p.pjt", "[fileformats]\nforcecoff=0\ndebug=3\nstayup=1\n");
  FileFormats f = ReadProjectFileFormats(pjt, settings, false);  // no "error" key: tesk.ini's
  EXPECT_EQ(f.error, 1);
  EXPECT_FALSE(f.sta);
  // Without its own "error" key the project's section is ignored as a whole, so debug=3 in p.pjt
  // has no effect and the result is 4.
  EXPECT_EQ(f.debug, 4);
  EXPECT_EQ(ReadProjectFileFormats(pjt, settings, true).debug, 1);
  dir.Write("p.pjt", "[fileformats]\nerror=2\nforcecoff=0\ndebug=3\nstayup=1\nlist=-5\n");
  f = ReadProjectFileFormats(pjt, settings, false);
  // Now that "error" is present the project's values count: debug is 3 as written, and the
  // negative list value becomes 0.
  EXPECT_EQ(f.debug, 3);
  EXPECT_EQ(f.stayUp, 8);  // an earlier version's "stayup"
  EXPECT_EQ(f.list, 0);
  EXPECT_EQ(CompileStatusStayFlags(f), 0x80);
  f.stayUp = 6;
  f.stayOnError = 1;
  EXPECT_EQ(CompileStatusStayFlags(f), 0x0AE0);
  EXPECT_EQ(ErrorFileFlags(f), 0xC000);
  f.allWarnings = false;
  // Turning allWarnings off takes away 0x4000 from 0xC000. With error set to 1 the result is plain
  // 1.
  EXPECT_EQ(ErrorFileFlags(f), 0x8000);
  f.error = 1;
  EXPECT_EQ(ErrorFileFlags(f), 1);

  dir.Write("d.pjt", "[defines]\nenabled=1\nD1=FAST CLOCK\nV1=4\nD2=9x\nV2=\nD3=\nD4=late\n");
  // The blank in FAST CLOCK is dropped, 9x gets an underscore because a name cannot start with a
  // digit, and an empty V2 still leaves the equals sign. The empty D3 ends the list, so D4 is not
  // read.
  EXPECT_EQ(ReadProjectDefines(dir / "d.pjt"), "FASTCLOCK=4\t_9x=\t");
  EXPECT_EQ(SanitizeDefineName("  "), "space");
  dir.Write("d.pjt", "[defines]\nenabled=0\nD1=A\n");
  EXPECT_EQ(ReadProjectDefines(dir / "d.pjt"), "");
}

TEST(CompileMode, ModesBitsAndSpecifications) {
  testsupport::TempDir dir;
  ProjectState p;
  p.ProjectDir = dir.path() + "/";
  p.ProjectName = p.MainFileName = "prog";
  FileFormats f;
  f.scratch = true;
  const std::string base = dir / "prog";
  const std::string errorPath = base + ".err";

  // Must run before prog.pjt is written below: the same '?' becomes 'E' once a project with Link=1
  // exists.
  CompilePlan r = DecideCompileMode('?', base, p, f, {}, errorPath);  // no project file
  EXPECT_EQ(r.mode, '?');
  EXPECT_EQ(r.SourcePath(), base + ".c");
  EXPECT_EQ(r.outputSpec, "hex");
  EXPECT_EQ(r.optionBits, 0x0Bu);
  EXPECT_EQ(r.errorFile, errorPath);
  EXPECT_EQ(r.stayWord, 0x3A0);

  dir.Write("prog.pjt", "[Units]\nLink=1\n");
  r = DecideCompileMode('?', base, p, f, {false, true, true}, errorPath);
  EXPECT_EQ(r.mode, 'E');
  EXPECT_EQ(r.outputSpec, "E");
  // 0x44 more than the 0x0B above; the 4 in it is the unit bit, which the linked project brings
  // in.
  EXPECT_EQ(r.optionBits, 0x4Fu);
  EXPECT_EQ(r.stayWord, 0x40);

  dir.Write("unit.err", "stale");
  // In link mode the second argument is the link command, not a path: LINK= shrinks to L in the
  // output specification, and the source path is built from the target prog.hex in the project
  // folder. The ">>" prefix is not part of the resulting errorFile.
  r = DecideCompileMode('L', "LINK=prog.hex=a.o,b.o", p, f, {}, ">>" + errorPath);
  EXPECT_EQ(r.outputSpec, "Lprog.hex=a.o,b.o");
  EXPECT_EQ(r.SourcePath(), base + ".hex");
  EXPECT_EQ(r.errorFile, errorPath);
  EXPECT_EQ(r.optionBits & kOptionUnit, kOptionUnit);

  DecideCompileMode('E', dir / "unit", p, f, {}, ">>" + errorPath);
  EXPECT_FALSE(plat::FileExists(dir / "unit.err"));  // a unit's stale error file

  // Deciding the mode also writes to disk: the first flag forces debug type 1 and stores it in
  // prog.pjt, which is why the next check reads the file afresh.
  r = DecideCompileMode('C', base, p, f, {true, false, false}, errorPath);
  EXPECT_EQ(r.debugType, 1u);
  EXPECT_EQ(plat::IniFile(dir / "prog.pjt").ReadInteger("fileformats", "debug", 0), 1);
}

// Lines a damaged or hostile error file may hold: every reader answers
// without a crash and names only places it can stand for.
TEST(ErrorLines, RandomAndHostileLinesNeverMisread) {
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(20261214);
  // Fragments of real line forms, so that random joins often come close to a valid line. The
  // twenty-digit number exceeds even 64 bits, and the NUL is built by length because a literal
  // "\0" would convert to an empty string.
  const std::string pieces[] = {"*** Error ",
                                ">>> Warning ",
                                "Error[",
                                "]   ",
                                "\"",
                                " Line ",
                                "(",
                                ",",
                                "):",
                                ": ",
                                "99999999999999999999",
                                "-7",
                                "12",
                                "#",
                                "Errors",
                                "ERROR",
                                "\t",
                                "\xFF",
                                std::string(1, '\0'),
                                "a.c",
                                " ",
                                "."};
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    // Joins 0 to 11 pieces, so the empty line is tried too; n is drawn once per line.
    for (int n = int(random() % 12); n > 0; --n) line += pieces[random() % std::size(pieces)];
    const auto place = ParseErrorLine(line);
    if (place) {
      EXPECT_GE(place->line, 0) << line;
      EXPECT_LE(place->line, 10000000) << line;
    }
    if (const auto result = ParseFindResult(line, "f.c")) {
      EXPECT_EQ(result->file, "f.c");
    }
    (void)MessageNumber(line);
    (void)SelectedErrorNumber(line);
    (void)IsErrorLine(line);
  }
  // Unbalanced quotes, numbers out of range and a very long line name nothing.
  EXPECT_FALSE(ParseErrorLine("*** Error 12 \"a.c Line 3(1,2): x"));
  EXPECT_FALSE(ParseErrorLine("*** Error 12 \"a.c\" Line 99999999999999999999(1,2): x"));
  EXPECT_FALSE(ParseErrorLine("Error[1]   a.c x : y"));
  const std::string longLine = "*** Error 1 \"" + std::string(100000, 'a') + "\" Line 3: long";
  // Length alone is no reason to refuse a line: a name of 100000 characters still parses, and its
  // line number after the name is found.
  ASSERT_TRUE(ParseErrorLine(longLine));
  EXPECT_EQ(ParseErrorLine(longLine)->line, 3);

  testsupport::TempDir dir;
  // The explicit length of 6 keeps the bytes after the NUL, which would otherwise end the string.
  // The reader must carry on past that NUL and the very long line to reach the error at index 2.
  const std::string err = dir.Write("bin.err", std::string("\x01\x02\0\xFF\r\n", 6) + std::string(100000, 'x') +
                                                   "\r\n*** Error 5 \"a.c\" Line 1: first\r\n");
  const ErrorFileLines lines = ReadErrorFile(err);
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(lines.lines[1].size(), 100000u);
  EXPECT_EQ(lines.firstError, 2);
}

TEST(ProjectUnits, AbsurdCountsReadOnlyTheKeysThere) {
  testsupport::TempDir dir;
  const std::string pjt = dir.Write("p.pjt", "[Units]\nCount=2147483647\n1=a.c\n2=b.c\nLink=1\n");
  // Count is the largest 32-bit int, yet just the two entries present come back, with no empty
  // ones for the missing keys.
  EXPECT_EQ(ProjectUnitEntries(pjt), (std::vector<std::string>{"a.c", "b.c"}));
  dir.Write("p.pjt", "[Units]\nCount=-5\n1=a.c\n");
  // A negative Count gives an empty list even though key 1 exists.
  EXPECT_TRUE(ProjectUnitEntries(pjt).empty());
  dir.Write("p.pjt", "[Other]\nx=1\n");
  // A project with no [Units] section yields no objects to link.
  EXPECT_TRUE(GetBuildFileLists(pjt, false).objects.empty());
}
