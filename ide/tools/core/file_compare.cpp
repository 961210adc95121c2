/*
 * Compares two text files by turning each line into a number and diffing the numbers. Execute
 * reads both files, detects the list kind when addresses are to be ignored, then runs BuildIds and
 * ResultLines and writes the text. The order matters: Normalize depends on the kind and family
 * flags, and ResultLines needs ids that run parallel to the lines BuildIds kept. Normalised text
 * serves only for matching, while the result shows the lines as read and trimmed.
 */
#include "file_compare.h"

#include <algorithm>

#include <filesystem>
#include <unordered_map>

#include "fastfc.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace tools {
namespace {

// 1-based character access; 0 past the end.
char At(const std::string& s, int p) { return p >= 1 && p <= int(s.size()) ? s[size_t(p - 1)] : '\0'; }

// A position outside the text is ignored, so the operand rules can probe short lines.
void DeleteAt(std::string& s, int p) {
  if (p >= 1 && p <= int(s.size())) s.erase(size_t(p - 1), 1);
}

bool IsOperandChar(char c) {
  return c == ',' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
         c == 'L' || c == 'W' || c == 'w' || c == '[' || c == ']';
}

// The run ends at the end of the text at the latest, because At gives 0 there and 0 is not an
// operand character.
void DeleteRun(std::string& s, int p) {
  int n = 0;
  while (IsOperandChar(At(s, p + n))) ++n;
  if (n > 0) s.erase(size_t(p - 1), size_t(n));
}

int FirstWordLength(const std::string& s) {
  const size_t blank = s.find(' ');
  return blank == std::string::npos ? int(s.size()) : int(blank);
}

// An empty line counts as an address word, a line with a leading blank does not. "0A3F  NOP"
// passes on its first word alone.
bool IsAddressWord(const std::string& s) {
  if (s.empty()) return true;
  if (s[0] == ' ') return false;
  for (int i = 0; i < FirstWordLength(s); ++i) {
    const char c = s[size_t(i)];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'W' || c == 'w'))
      return false;
  }
  return true;
}

// Overwrites rather than erases, so the columns behind keep the positions that later rules expect.
void BlankColumns(std::string& s, int from, int to) {
  for (int p = from; p <= to && p <= int(s.size()); ++p) s[size_t(p - 1)] = ' ';
}

void EraseFront(std::string& s, int n) { s.erase(0, size_t(std::min<int>(n, int(s.size())))); }

// The blank in "BC " keeps BCF out, while "BN" also takes in BNZ and BNC. The words are upper
// case, so lower-case text matches only after case folding.
bool StartsWithBranch(const std::string& s) {
  for (const char* word : {"GOTO", "CALL", "BC ", "BZ", "BN", "BOV", "RCALL", "BRA"})
    if (s.rfind(word, 0) == 0) return true;
  return false;
}

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

bool ReadTrimmedLines(const std::string& file, std::vector<std::string>& lines, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(file, bytes, error)) {
    // Replaces the reason given by the platform with the fixed text for the user.
    error = file + ": Error reading the file";
    return false;
  }
  lines.clear();
  size_t start = 0;
  // A newline at the very end adds no empty line, and a last line without one still counts.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(plat::Trim(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  return true;
}

}  // namespace

CFileCompare::CFileCompare(std::string file1, std::string file2, std::string resultFile, CompareOptions options)
    : file1_(std::move(file1)), file2_(std::move(file2)), resultFile_(std::move(resultFile)), options_(options) {}

void CFileCompare::SetLines(std::vector<std::string> lines1, std::vector<std::string> lines2) {
  lines1_ = std::move(lines1);
  lines2_ = std::move(lines2);
}

// The family comes from file 1 alone, but a kind needs its mark in both first lines, each longer
// than 4 characters. The first matching pair decides, so a line with both "MPASM" and "PIC" is an
// MPASM list.
ListKind CFileCompare::DetectListKind() {
  const std::string l1 = lines1_.empty() ? "" : lines1_[0], l2 = lines2_.empty() ? "" : lines2_[0];
  family24_ = Contains(l1, "JASK");
  family8_ = Contains(l1, "KESH") || Contains(l1, "LUSK") || Contains(l1, "DURN");
  kind_ = NoList;
  if (l1.size() > 4 && l2.size() > 4) {
    if (Contains(l1, "VIX") && Contains(l2, "VIX"))
      kind_ = CompilerList;
    else if (Contains(l1, "MPASM") && Contains(l2, "MPASM"))
      kind_ = MpasmList;
    else if (Contains(l1, "PIC") && Contains(l2, "PIC"))
      kind_ = OtherPicList;
  }
  return kind_;
}

// Removes the RAM operand from an instruction whose third mnemonic character is at 1-based column
// p. Each deletion shifts the rest left, so the later tests look at the already shortened text and
// their order must stay. Lines that are too short, and RETFIE, remain untouched.
void CFileCompare::ApplyRamOperandRule(std::string& s, int p) const {
  if (Contains(s, "RETFIE") || int(s.size()) <= p + 2) return;
  if (family24_) {
    if (At(s, p + 6) == '#' && !(At(s, p + 7) == 'W' || At(s, p + 8) == 'W' || At(s, p + 9) == 'W' ||
                                 At(s, p + 13) == 'W' || At(s, p + 1) == 'F' || At(s, p + 2) == 'F'))
      return;
    if (At(s, p + 6) == 'W' || At(s, p + 6) == 'w') DeleteAt(s, p + 6);
    DeleteRun(s, p + 6);
    if ((At(s, p + 1) == 'F' && At(s, p + 2) == 'F') || At(s, p + 1) == 'W' || At(s, p + 2) == 'W') {
      DeleteAt(s, p + 1);
      DeleteRun(s, p + 1);
    }
    if (At(s, p + 7) == 'W' || At(s, p + 6) == '[' || At(s, p + 6) == 'W' || At(s, p + 10) == ',') {
      DeleteAt(s, p + 10);
      DeleteRun(s, p + 6);
    }
  } else if (family8_) {
    // Without an F in these three columns the line is left whole: at p = 3 MOVWF has one in column
    // 5, while MOVLW has none and keeps its literal.
    if (At(s, p) != 'F' && At(s, p + 1) != 'F' && At(s, p + 2) != 'F') return;
    // X is no operand character, so DeleteRun would stop at it at once.
    if (At(s, p + 5) == 'X' || At(s, p + 5) == 'x') DeleteAt(s, p + 5);
    DeleteRun(s, p + 5);
    if (At(s, p + 1) == 'F' && At(s, p + 2) == 'F') {
      DeleteAt(s, p + 5);
      DeleteRun(s, p + 5);
    }
  }
}

// Gives the text by which lines are matched. Ignoring ROM addresses removes the leading columns
// and returns early; the fixed-column RAM rules below serve lines that keep their addresses.
std::string CFileCompare::Normalize(const std::string& line) const {
  std::string s = options_.ignoreCase ? plat::UpperCase(line) : line;
  if (options_.ignoreRomAddresses && s.size() >= 5) {
    bool removed = false;
    if (kind_ == CompilerList && (At(s, 5) == ':' || At(s, 6) == ':')) {
      // For "0004:  MOVWF  20" this drops 5 + 2 = 7 characters, which moves the operand rule from
      // column 10 to column 3. The result is "MOVWF  20", and the 8-bit family rule then leaves
      // "MOVWF" and its blanks.
      EraseFront(s, FirstWordLength(s) + 2);
      removed = true;
    } else if (kind_ == MpasmList && IsAddressWord(s)) {
      EraseFront(s, FirstWordLength(s) + 22);
      removed = true;
    } else if (kind_ == OtherPicList && IsAddressWord(s)) {
      EraseFront(s, 20);
      removed = true;
    }
    if (removed) {
      // Cutting to 4 characters drops a moved jump target: "GOTO 0123" and "GOTO 0456" both become
      // "GOTO".
      if (StartsWithBranch(s))
        s.resize(std::min<size_t>(s.size(), 4));
      else if (options_.ignoreRamAddresses)
        ApplyRamOperandRule(s, 3);
    }
    return s;
  }
  if (options_.ignoreRamAddresses && s.size() > 16) {
    if (kind_ == CompilerList) {
      ApplyRamOperandRule(s, 10);
    } else if (kind_ == MpasmList && IsAddressWord(s)) {
      BlankColumns(s, 6, 9);
      BlankColumns(s, 21, 25);
      ApplyRamOperandRule(s, 29);
    } else if (kind_ == OtherPicList && IsAddressWord(s)) {
      BlankColumns(s, 1, 4);
      BlankColumns(s, 15, 18);
      ApplyRamOperandRule(s, 23);
    }
  }
  return s;
}

// Filters on the normalised text but keeps the original line for display. The zero ids are
// placeholders that the other BuildIds fills in once the texts of both files are known.
void CFileCompare::BuildIds(std::vector<std::string>& lines, std::vector<int32_t>& ids) {
  std::vector<std::string> kept;
  ids.clear();
  for (std::string& line : lines) {
    const std::string text = Normalize(line);
    if ((options_.ignoreMovlb && Contains(text, "MOVLB")) || (options_.ignoreMovlw && Contains(text, "MOVLW")))
      continue;
    texts_.push_back(text);
    ids.push_back(0);
    kept.push_back(std::move(line));
  }
  lines = std::move(kept);
}

void CFileCompare::BuildIds() {
  texts_.clear();
  BuildIds(lines1_, ids1_);
  const size_t count1 = texts_.size();
  BuildIds(lines2_, ids2_);
  std::unordered_map<std::string, int32_t> idOf;
  for (size_t i = 0; i < texts_.size(); ++i) {
    // emplace adds a text only if it is new, with the current map size as its id; otherwise it
    // returns the existing entry. Texts x, y, x get 0, 1, 0. One map for both files is what makes
    // their ids comparable.
    const int32_t id = idOf.emplace(texts_[i], int32_t(idOf.size())).first->second;
    (i < count1 ? ids1_[i] : ids2_[i - count1]) = id;
  }
  texts_.clear();
}

// Unchanged lines come from file 1, even where file 2 differs in an ignored part. For x,y against
// x,z the script deletes 2 and inserts 2 after 2, giving "  x", "D <! y" and "I !> z".
std::vector<std::string> CFileCompare::ResultLines() {
  CIntArrayDiff diff(ids1_, ids2_);
  const CEditScript& script = diff.GetEditScript();
  std::vector<std::string> out;
  size_t a = 0;
  auto unchangedUpTo = [&](size_t n) {
    for (; a < n; ++a) out.push_back("  " + lines1_[a]);
  };
  for (int i = 0; i < script.count(); ++i) {
    const CEditScript::Edit& e = script.item(i);
    if (e.kind == CEditScript::Delete) {
      unchangedUpTo(size_t(e.index - 1));
      out.push_back("D <! " + lines1_[size_t(e.index - 1)]);
      a = size_t(e.index);
    } else {
      unchangedUpTo(size_t(e.position));
      out.push_back("I !> " + lines2_[size_t(e.index - 1)]);
    }
  }
  unchangedUpTo(lines1_.size());
  return out;
}

bool CFileCompare::Execute(std::string& error) {
  if (!ReadTrimmedLines(file1_, lines1_, error) || !ReadTrimmedLines(file2_, lines2_, error)) return false;
  std::string text;
  auto write = [&text](const std::string& line) { text += line + "\r\n"; };
  bool ok = true;
  // On this path the result file is still written, with the one message in it, although the call
  // returns false.
  if ((options_.ignoreRamAddresses || options_.ignoreRomAddresses) && DetectListKind() == NoList) {
    write("Files are not list file");
    error = "Error! One of the file is not a compatible list file.";
    ok = false;
  } else {
    BuildIds();
    write("Comparing " + file1_ + " and " + file2_);
    const std::vector<std::string> lines = ResultLines();
    // Changed lines start with D or I, so the two blanks identify unchanged ones. Two empty files
    // give no lines and count as identical.
    const bool same = std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  ", 0) == 0; });
    if (same) write("Files are identical");
    for (const std::string& line : lines) write(line);
  }
  std::string writeError;
  if (!plat::WriteFileAtomically(resultFile_, text, writeError)) {
    error = resultFile_ + ": Error creating the file";
    return false;
  }
  return ok;
}

bool CompareFiles(const std::string& file1, const std::string& file2, const std::string& resultFile,
                  const CompareOptions& options, std::string& error) {
  CFileCompare compare(file1, file2, resultFile, options);
  return compare.Execute(error);
}

// A directory also counts as not found. resultFile is set only after both checks, and a bare file
// name has an empty parent, which puts the result in the working directory.
bool RunCompareCommand(const std::string& file1, const std::string& file2, const CompareOptions& options,
                       std::string& resultFile, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file1, ec) || !std::filesystem::is_regular_file(file2, ec)) {
    error = "File not found";
    return false;
  }
  resultFile = (std::filesystem::path(file1).parent_path() / "compare.$$$").string();
  return CompareFiles(file1, file2, resultFile, options, error);
}

}  // namespace tools
