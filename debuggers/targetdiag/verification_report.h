#pragma once
// The driver's verification report after a download, read into the three
// pages the "Verification Results" window shows: program memory, data memory
// and the configuration fuses.
//
// The report has three sections divided by one empty line each: lines of
// program memory, lines of data memory, and groups of four lines for the
// configuration (two problem lines, then the actual and the expected fuse
// names, each a tab-separated list). A problem line is "address TAB actual
// TAB expected TAB" in hexadecimal.
#include <string>
#include <vector>

namespace targetdiag {

struct ProblemRow {
  std::string address, actual, expected;
  std::string note;  // the marker row's fourth cell
};

struct FuseRow {
  std::string actual, expected;
  bool hasExpected = false;
  // Drawn in red: the two names differ.
  bool Differs() const { return hasExpected && actual != expected; }
};

struct VerificationReport {
  static constexpr int kShownLines = 199;  // the 200th line becomes the marker
  static constexpr const char* kMarker = "****";
  static constexpr const char* kMarkerNote = "Additional verification errors not shown";

  std::vector<ProblemRow> program, data;
  std::string actualFuses, expectedFuses;
  std::vector<FuseRow> fuses;

  enum Page { kProgramPage = 0, kDataPage = 1, kFusePage = 2 };
  // The page shown first: program results when there are some, else data
  // results when there are some, else the fuses.
  Page ActivePage() const;
  bool Empty() const { return program.empty() && data.empty() && fuses.empty() && actualFuses.empty(); }
};

// Reads what it can of any text; nothing is an error.
VerificationReport ParseVerificationReport(const std::string& text);

// The hexadecimal value of the text after the first "x" (all of it without
// one), trimmed and upper-cased; -1 when it holds no digit or another
// character than 0-9 and A-F.
long long HexTextAfterX(const std::string& text);

}  // namespace targetdiag
