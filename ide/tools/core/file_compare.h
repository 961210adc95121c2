#pragma once
// File Compare without its window: two text files compared line by line
// through the difference engine, the result written as "compare.$$$"-style
// text ("  " unchanged, "D <! " removed, "I !> " added lines). List files
// of the compiler and of other PIC tools can be compared while ignoring
// what a rebuild moves: program addresses and jump targets, RAM operands,
// bank-select and literal-load lines.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct CompareOptions {
  bool ignoreRomAddresses = false, ignoreRamAddresses = false;
  bool ignoreMovlb = false, ignoreMovlw = false, ignoreCase = false;
};

// The list kinds: none, this suite's compiler, MPASM, another PIC tool.
enum ListKind : uint8_t { NoList = 0, CompilerList = 2, MpasmList = 3, OtherPicList = 4 };

class CFileCompare {
 public:
  CFileCompare(std::string file1, std::string file2, std::string resultFile, CompareOptions options);
  // Reads, compares and writes the result file; false with `error` (the
  // text of the error box) on a failure. The result file is replaced as a
  // whole or left as it was.
  bool Execute(std::string& error);

  // The steps, open for tests.
  void SetLines(std::vector<std::string> lines1, std::vector<std::string> lines2);
  // Sets the family flags from the first line of file 1 and the kind.
  ListKind DetectListKind();
  std::string Normalize(const std::string& line) const;
  // Drops the filtered lines and gives every kept line the id of its
  // normalised text (equal texts, equal ids).
  void BuildIds();
  // The result lines (without the "Comparing" line).
  std::vector<std::string> ResultLines();

 private:
  void ApplyRamOperandRule(std::string& text, int p) const;
  void BuildIds(std::vector<std::string>& lines, std::vector<int32_t>& ids);

  std::string file1_, file2_, resultFile_;
  CompareOptions options_;
  std::vector<std::string> lines1_, lines2_;
  std::vector<int32_t> ids1_, ids2_;
  std::vector<std::string> texts_;  // the normalised text of each id
  ListKind kind_ = NoList;
  bool family24_ = false, family8_ = false;
};

// Compares and writes `resultFile`; false with `error` on a failure.
bool CompareFiles(const std::string& file1, const std::string& file2, const std::string& resultFile,
                  const CompareOptions& options, std::string& error);

// The dialog's "Compare": "File not found" when a file is missing;
// otherwise the result path beside file 1 ("compare.$$$"). False when the
// caller must answer Cancel (a missing file or a failed comparison).
bool RunCompareCommand(const std::string& file1, const std::string& file2, const CompareOptions& options,
                       std::string& resultFile, std::string& error);

}  // namespace tools
