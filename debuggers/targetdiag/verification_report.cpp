/*
 * Turns the report text into rows in one pass. SplitLines cuts it up, and a section number that
 * empty lines advance decides what a line means: a single problem row, capped by AddProblem, or
 * the start of a fuse group taken four lines at a time. Absent lines or cells read as empty text,
 * so a report that is cut off still yields the rows before the cut.
 */
#include "verification_report.h"

#include "hexcommentinfo.h"

namespace targetdiag {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= gives a text that ends in a line break one more, empty line, which is dropped after the
  // loop: "a\n\n" splits into "a", "" and "" and keeps the first two.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // A final line break ends the last line; it opens no empty one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// An empty cell between tabs is kept, but a tab at the end opens none: "1F\t\t3A\t" gives three
// cells.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

std::string Field(const std::vector<std::string>& fields, size_t index) {
  return index < fields.size() ? fields[index] : "";
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

void AddProblem(std::vector<ProblemRow>& rows, int& count, const std::string& line) {
  ++count;
  if (count > VerificationReport::kShownLines + 1) return;
  if (count == VerificationReport::kShownLines + 1) {
    rows.push_back({VerificationReport::kMarker, VerificationReport::kMarker, VerificationReport::kMarker,
                    VerificationReport::kMarkerNote});
    return;
  }
  const std::vector<std::string> fields = SplitTabs(line);
  rows.push_back({Field(fields, 0), Field(fields, 1), Field(fields, 2), ""});
}

}  // namespace

VerificationReport::Page VerificationReport::ActivePage() const {
  if (!program.empty()) return kProgramPage;
  if (!data.empty()) return kDataPage;
  return kFusePage;
}

VerificationReport ParseVerificationReport(const std::string& text) {
  VerificationReport report;
  if (text.empty()) return report;
  const std::vector<std::string> lines = SplitLines(text);
  int section = 1, programCount = 0, dataCount = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      // Stops at 3, so two empty lines in a row skip the data section and further ones between
      // fuse groups change nothing.
      if (section < 3) ++section;
      continue;
    }
    if (section == 1) {
      AddProblem(report.program, programCount, line);
      continue;
    }
    if (section == 2) {
      AddProblem(report.data, dataCount, line);
      continue;
    }
    // A configuration group: two problem lines, then the actual and the
    // expected fuse names.
    for (size_t k = i; k < i + 2 && k < lines.size(); ++k) {
      const std::vector<std::string> fields = SplitTabs(lines[k]);
      report.actualFuses += Field(fields, 1) + " ";
      report.expectedFuses += Field(fields, 2) + " ";
    }
    const size_t groupStart = report.fuses.size();
    if (i + 2 < lines.size() && !Blank(lines[i + 2]))
      for (const std::string& name : SplitTabs(lines[i + 2])) report.fuses.push_back({name, "", false});
    if (i + 3 < lines.size() && !Blank(lines[i + 3])) {
      // Pairs names within this group only. Actual A, B with expected A, C, D gives A/A, B/C and
      // an added row with no actual name. An actual name without a partner keeps hasExpected false
      // and so does not count as different.
      size_t row = groupStart;
      for (const std::string& name : SplitTabs(lines[i + 3])) {
        if (row == report.fuses.size()) report.fuses.push_back({"", "", false});
        report.fuses[row].expected = name;
        report.fuses[row].hasExpected = true;
        ++row;
      }
    }
    // Together with the loop's own step this passes the four lines of the group.
    i += 3;
  }
  return report;
}

long long HexTextAfterX(const std::string& text) { return kx::HexStrToInt(text); }

}  // namespace targetdiag
