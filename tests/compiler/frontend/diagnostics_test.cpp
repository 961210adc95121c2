// Error table, the three line formats of the error file, the error cap and
// the first-error record.
#include <gtest/gtest.h>

#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

// Splits at newlines. A closing newline adds no empty last element and empty text gives an empty
// vector, so the sizes checked below are counts of written lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  // Has to return void, since ASSERT_EQ leaves the function with a plain return. The low bits of
  // `format` pick the line layout, bit 14 asks for warnings and bit 15 asks for errors after the
  // first.
  void Begin(uint16_t format) {
    main_ = tree_.Write("main.c", "int a;\n");
    ASSERT_EQ(BEGIN_COMPILE(tree_.Path("main"), "c", "", false, "LST", "", format, ""), STATUS_NO_ERROR);
    // The second number is the line and the last the start column. The end column is the start
    // plus the first number, so the expected lines read 12(4,7), with 7 = 4 + 3.
    TOKEN_POS() = SOURCE_POSITION{3, 12, 11, 0, 4};
  }
  std::vector<std::string> Finish() {
    // The finish has to come before the read, because it is what adds the totals line to the error
    // file and fills `summary_`.
    FINISH_DIAGNOSTICS(summary_);
    return Lines(ReadFile(tree_.Path("main.err")));
  }
  TempTree tree_;
  std::string main_, summary_;
};

TEST(ErrorTable, HoldsEveryRowWithItsTextsAsTheyStand) {
  EXPECT_EQ(ErrorTable().size(), 187u);
  // `code` is what a caller raises and `shown` is what the user sees. The two differ: code 14 is
  // printed as 19.
  struct Row { uint8_t code; uint16_t shown; uint16_t flags; const char* text; };
  const Row rows[] = {
      {0, 1, 1, "Illegal C character in input file"},
      {3, 6, 5, "String too long"},
      {14, 19, 1, "Filename must terminate with \" or >"},
      {36, 44, 2, "Internal Error - Contact VIX"},
      {41, 49, 1, "Expecting LVALUE such as a variable name  or  * expression"},
      {106, 212, 1, "Calls nest deeper than the hardware stack:"},
      {110, 225, 1, "Duplicate #define"},
      {116, 131, 1, "Macro is defined recursivly"},
      {150, 300, 0, "More info: "},
      {155, 225, 1, "Interrupt level changed"},
      {163, 169, 1, "Parametters must be located in RAM"},
      {172, 151, 1, "Linker Error: Section '%s' is found in the modules '%s' and '%s' with different section types."},
      {186, 0, 0, "No Errors"},
  };
  // Whole texts are compared, so a change of spelling or spacing fails here, even the loss of the
  // blank at the end of "More info: ".
  for (const Row& r : rows) {
    const ERROR_ROW& row = FindErrorRow(r.code);
    EXPECT_EQ(row.raise_code, r.code);
    EXPECT_EQ(row.shown_number, r.shown);
    EXPECT_EQ(row.flags, r.flags);
    EXPECT_STREQ(row.text, r.text);
  }
  EXPECT_EQ(FindErrorRow(250).raise_code, 186);  // no row: the "No Errors" row
  // Two codes share one text. The std::string on one side makes this compare characters and not
  // pointers.
  EXPECT_EQ(FindErrorRow(9).text, std::string(FindErrorRow(153).text));
  // The shown number alone decides the kind. These three values sit on the borders: 199 is still
  // an error, 200 is already a warning and 300 is information.
  EXPECT_EQ(KindOfShownNumber(199), DiagnosticKind::Error);
  EXPECT_EQ(KindOfShownNumber(200), DiagnosticKind::Warning);
  EXPECT_EQ(KindOfShownNumber(300), DiagnosticKind::Information);
}

TEST_F(DiagnosticsTest, LineFormatWordZero) {
  Begin(0);
  REPORT_DIAGNOSTIC(9, kPosToken);
  const auto lines = Finish();
  ASSERT_EQ(lines.size(), 2u);
  // The two 12s have nothing to do with each other: the line comes from TOKEN_POS, the error
  // number is what code 9 is shown as.
  EXPECT_EQ(lines[0], "*** \"main.c\" Line 12: Error #12: Undefined identifier");
  EXPECT_EQ(lines[1], "      1 Errors,  0 Warnings.");
  // The summary handed back has neither the indent nor the full stop of the line in the file.
  EXPECT_EQ(summary_, "1 Errors,  0 Warnings");
}

TEST_F(DiagnosticsTest, LineFormatWordOne) {
  Begin(1);
  REPORT_DIAGNOSTIC(9, kPosToken);
  EXPECT_EQ(Finish()[0], "Error[12]   main.c 12 : Undefined identifier");
}

TEST_F(DiagnosticsTest, LineFormatOtherWordsWithColumnsAndKinds) {
  Begin(0x4002);
  REPORT_DIAGNOSTIC(137, kPosToken);  // a warning while warnings are asked for
  // The detail follows the message after two blanks and the subject after one more, giving "  x
  // y". The info line reported next carries neither.
  SET_ERROR_DETAIL("x");
  SET_ERROR_SUBJECT("y");
  REPORT_DIAGNOSTIC(9, kPosToken);
  REPORT_DIAGNOSTIC(151, kPosTokenColumnsOne);
  REPORT_DIAGNOSTIC(250, kPosToken);  // no row: shown number 0, kind none
  const auto lines = Finish();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ">>> Warning 201 \"main.c\" Line 12(4,7): Assignment inside relational expression");
  EXPECT_EQ(lines[1], "*** Error 12 \"main.c\" Line 12(4,7): Undefined identifier  x y");
  EXPECT_EQ(lines[2], "--- Info 301 \"main.c\" Line 12(1,1): Info:");
  // A code without a row is written as bare text, with no number or position. Neither it nor the
  // info line is counted, so the totals stay at one error and one warning. Both are written
  // although an error came before them and bit 15 is off.
  EXPECT_EQ(lines[3], "No Errors");
  EXPECT_EQ(lines[4], "      1 Errors,  1 Warnings.");
}

TEST_F(DiagnosticsTest, WarningsAreDroppedWithoutBit14AndAfterTheFirstError) {
  Begin(2);
  SET_ERROR_DETAIL("kept");
  EXPECT_EQ(REPORT_DIAGNOSTIC(137, kPosToken), STATUS_NO_ERROR);
  EXPECT_EQ(DIAGNOSTIC_COUNT(2), 0);
  REPORT_DIAGNOSTIC(9, kPosToken);  // the detail survived the dropped warning
  REPORT_DIAGNOSTIC(17, kPosToken);  // second error: dropped without bit 15
  // Count 0 stays zero while the compilation may go on and gives the number of errors once it has
  // ended. Without bit 15 the first error ends it, and the dropped second one is not counted in
  // either value.
  EXPECT_EQ(DIAGNOSTIC_COUNT(0), 1);
  EXPECT_EQ(DIAGNOSTIC_COUNT(1), 1);
  const auto lines = Finish();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Undefined identifier  kept"), std::string::npos);
}

TEST_F(DiagnosticsTest, CapsTheErrorFileAtOneHundredAndOneLines) {
  // Bit 15 is needed here, as the first error would otherwise end the compilation long before the
  // cap.
  Begin(0x8002);
  for (int i = 0; i < 102; ++i) {
    REPORT_DIAGNOSTIC(17, kPosToken);
    // `i` starts at zero, so i = 98 is the 99th error and the last one that leaves the compilation
    // running.
    if (i < 99) {
      EXPECT_EQ(DIAGNOSTIC_COUNT(0), 0) << i;
    }
  }
  EXPECT_EQ(DIAGNOSTIC_COUNT(0), 102);  // from the 100th error on the compilation ends
  const auto lines = Finish();
  EXPECT_EQ(lines.size(), 102u);  // 101 error lines and the summary
  // Counting goes on after the file is full: the 102nd error has no line of its own but is in the
  // total.
  EXPECT_EQ(lines.back(), "      102 Errors,  0 Warnings.");
}

TEST_F(DiagnosticsTest, StoppingRowEndsEvenWhenEveryErrorIsAsked) {
  Begin(0x8002);
  // With bit 15 set, code 17 lets the compilation go on, while code 12 below ends it at once. The
  // count then read is 2, since both errors are included.
  REPORT_DIAGNOSTIC(17, kPosToken);
  EXPECT_EQ(DIAGNOSTIC_COUNT(0), 0);
  REPORT_DIAGNOSTIC(12, kPosToken);
  EXPECT_EQ(DIAGNOSTIC_COUNT(0), 2);
}

TEST_F(DiagnosticsTest, FirstErrorRecordAndFlagsOfOutOfMemory) {
  Begin(0x8002);
  FIRST_ERROR first;
  GET_FIRST_ERROR(first);
  // These are the values of the record before anything has been reported.
  EXPECT_EQ(first.message, "No Errors");
  EXPECT_EQ(first.file_name, "ABCD");
  EXPECT_EQ(first.raise_code, STATUS_NO_ERROR);
  REPORT_DIAGNOSTIC(63, kPosToken);
  // A second error, reported so that the checks below show the record still holding code 63 and
  // not the later 60.
  REPORT_DIAGNOSTIC(60, kPosToken);
  GET_FIRST_ERROR(first);
  EXPECT_EQ(first.raise_code, 63);
  EXPECT_EQ(first.message, "Not enough RAM for all variables");
  EXPECT_EQ(first.file_name, "main.c");
  EXPECT_EQ(first.line, 12);
  EXPECT_EQ(first.start_column, 4);
  EXPECT_EQ(first.end_column, 7);
  EXPECT_EQ(DIAGNOSTIC_COUNT(3), 1);
  EXPECT_EQ(DIAGNOSTIC_COUNT(4), 0);
  Finish();
}

TEST_F(DiagnosticsTest, UserErrorIsItsTextAloneAndFormattedRowsAreFilled) {
  Begin(0x8002);
  // For code 105 the detail takes the place of the message, so it follows the colon directly and
  // not after two blanks as it does for other rows.
  SET_ERROR_DETAIL("stop here");
  REPORT_DIAGNOSTIC(105, kPosToken);
  // The values fill the %s marks of the row in order: the symbol first, then the module.
  REPORT_FORMATTED_DIAGNOSTIC(171, {"sym", "mod.o"});
  const auto lines = Finish();
  EXPECT_EQ(lines[0], "*** Error 119 \"main.c\" Line 12(4,7): stop here");
  EXPECT_EQ(lines[1],
            "*** Error 150 \"main.c\" Line 12(4,7): Linker Error: Unresolved external symbol 'sym' inside the "
            "module 'mod.o'.");
}

TEST_F(DiagnosticsTest, SavedPositionMode) {
  Begin(2);
  SET_SAVED_POSITION(SOURCE_POSITION{5, 3, 2, 0, 10});
  REPORT_DIAGNOSTIC(25, kPosSaved);
  EXPECT_EQ(Finish()[0], "*** Error 31 \"main.c\" Line 3(10,15): Identifier is already used in this scope");
}

TEST(DiagnosticsMissingSource, NotesThePathAndKeepsTheLeadingBlank) {
  TempTree tree;
  const CompileRun run = RunCompile(tree.Path("absent.c"), 2);
  // The status is not the shown number: the run returns 13 while the error line prints 18.
  EXPECT_EQ(run.status, 13);
  const auto lines = Lines(run.errors);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "*** Error 18 \"absent.c\" Line 0(0,1): File can not be opened");
  EXPECT_EQ(lines[1], "     File: absent.c");
  // The record keeps the blank in front of the text. In the written line only one blank is seen
  // after the colon.
  EXPECT_EQ(run.first_error.message, " File can not be opened");
}

// An error file that cannot be written is named with the cause, and no
// other file takes its lines.
TEST(DiagnosticsErrorFile, ThatCannotBeWrittenIsNamedWithItsCause) {
  TempTree tree;
  tree.Write("main.c", "x\n");
  // Opening a folder for writing fails whatever the user's rights are, which makes the failure
  // easy to repeat. BEGIN_COMPILE still succeeds, and the cause is read from ErrorFileProblem.
  std::filesystem::create_directories(tree.Path("main.err"));  // a folder of that name
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("main"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  EXPECT_EQ(ErrorFileProblem(), tree.Path("main.err") + ": Is a directory");
  std::string summary;
  END_OF_SOURCE();
  EXPECT_FALSE(FINISH_DIAGNOSTICS(summary));
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("main.err")));
  // The name is looked for both beside the source and in the working directory, so a substitute
  // error file would be noticed in either place.
  EXPECT_FALSE(std::filesystem::exists(tree.Path("kx$.err")));
  EXPECT_FALSE(std::filesystem::exists("kx$.err"));
}

TEST(DiagnosticsErrorFile, AppendsWithDoubleAngle) {
  TempTree tree;
  tree.Write("main.c", "x\n");
  tree.Write("all.err", "earlier\n");
  // The part after ">>" is the path of the error file, used in place of main.err. Its old content
  // stays in front, and a run without reports adds just the totals line.
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("main"), "c", "", false, ">>" + tree.Path("all.err"), "", 2, ""),
            STATUS_NO_ERROR);
  std::string summary;
  END_OF_SOURCE();
  FINISH_DIAGNOSTICS(summary);
  EXPECT_EQ(ReadFile(tree.Path("all.err")), "earlier\n      0 Errors,  0 Warnings.\n");
}

}  // namespace
