#pragma once
// The C source formatter without its window: re-indents by braces in steps
// of three blanks, indents the statement after a brace-less condition,
// places opening braces, adds blank lines between blocks, spaces
// parentheses, commas, semicolons and operators, splits long lines and
// writes the C keywords in one case. It works line by line without parsing
// C; the text of comments, strings and character constants is never spaced
// or re-cased.
#include <string>
#include <vector>

namespace tools {

struct FormatOptions {
  bool upperKeywords = true;    // "Key Words in Upper Case"
  bool blankLines = true;       // "Add blank lines between blocks"
  bool splitLongLines = false;  // "Split long lines"
  bool trailBrace = false;      // "Trail brace at end of line"
  bool inParentheses = false;   // "In Parentheses"
  bool outParentheses = true;   // "Out of Parentheses"
  bool comma = true, semicolon = true;
  bool operators = true;        // "Operators (+, -, *. /. =, <, >)"
  bool andOr = false;           // "And/Or Sign"
  bool braces = false;          // "Braces" (only with the trailing brace)
};

class SourceFormatter {
 public:
  explicit SourceFormatter(FormatOptions options) : options_(options) {}
  // The document's lines formatted: all of them, or lines first..last
  // (0-based) with the lines before them setting the indentation; -1 and
  // -1 for no selection.
  // A line longer than kLongestLine leaves the lines as they were, with
  // Error() saying which.
  std::vector<std::string> FormatCodeEX(const std::vector<std::string>& lines, int first = -1, int last = -1);
  static constexpr size_t kLongestLine = 4096;
  // Why the last run left the lines as they were; empty when it formatted.
  const std::string& Error() const { return error_; }
  // The whole list formatted into the text file `fileName`; false with
  // `error` naming the file when it cannot be written.
  bool FormatCode(const std::string& fileName, const std::vector<std::string>& lines, std::string& error);

  // The text routines; a text that begins inside a block comment is the
  // one being formatted when it began there.
  std::string ApplySpacing(std::string text) const;
  std::string ApplyKeywordCase(std::string line) const;

 private:
  // A text with each comment and literal replaced by one mark, what they
  // held, and whether a block comment is still open at its end.
  struct Masked {
    std::string code;
    std::vector<std::string> kept;
    bool endsInComment = false;
  };
  static Masked Mask(const std::string& text, bool inComment);
  static std::string Unmask(const std::string& code, const std::vector<std::string>& kept);
  // `routine` run on the code of `text` alone.
  std::string CodeOnly(const std::string& text, std::string (SourceFormatter::*routine)(std::string) const) const;
  std::string SpaceCode(std::string text) const;
  std::string CaseKeywords(std::string line) const;
  // ProcessLine of input line current_, then the comment state after it.
  void ProcessInputLine();
  void Reset();
  void ProcessLine(std::string line);
  // One pass of ProcessLine; true when `line` became a further line to
  // process in its place.
  bool ProcessOnce(std::string& line);
  void writeline(const std::string& line) { output_.push_back(line); }
  std::string LastOutput() const { return output_.empty() ? std::string() : output_.back(); }
  std::string Indented(const std::string& line) const;
  bool PrecededByPreprocessorLine() const;

  // An open brace: the indentation of its line, and the brace-less
  // conditions it is the statement of.
  struct Brace {
    int indent = 0, pending = 0;
  };

  FormatOptions options_;
  int indent_ = 0, pending_ = 0, lineCounter_ = 0;
  std::vector<Brace> braceStack_;
  std::vector<std::string> input_, output_;
  size_t current_ = 0;      // the input line being processed
  bool inComment_ = false;  // a block comment is open where it starts
  std::string error_;
};

// The keywords whose case the formatter sets, in the order it looks for them.
extern const char* const kFormatterKeywords[50];

}  // namespace tools
