/*
 * Re-indents C source line by line, judging each line by its own text, the last line written and a
 * stack of open braces. A line is spaced, indented, compared with the output before it, split if
 * asked, given its keyword case and then handled by its brace. Pieces cut off at a brace or a
 * split go through the same pass first, so the output keeps their order. Spacing and keyword case
 * work on text whose comments and literals are masked. Indentation, pending conditions and the
 * block comment state carry over between lines, so lines must be fed in order after a reset.
 */
#include "formatsourcecode.h"

#include <cctype>
#include <cstdio>

#include "platform/debug_output.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace tools {

const char* const kFormatterKeywords[50] = {
    "ADDRESSMOD", "AUTO",     "BREAK",  "CASE",   "CHAR",      "CONST",    "CONTINUE", "DEFAULT", "DO",
    "DOUBLE",     "DSP",      "ELSE",   "ENTRY",  "ENUM",      "EXTERN",   "_FIXED",   "FLOAT",   "FLOAT48",
    "FLOAT32",    "FLOAT64",  "FOR",    "GOTO",   "IF",        "INLINE",   "INT",      "INT1",    "INT16",
    "_INT24",     "INT32",    "INT48",  "INT64",  "INT8",      "LONG",     "_READONLY", "REGISTER", "RETURN",
    "SEPARATE",   "SHORT",    "SIGNED", "SIZEOF", "STATIC",    "STRUCT",   "SWITCH",   "TYPEDEF", "TYPEMOD",
    "UNION",      "UNSIGNED", "VOID",   "VOLATILE", "WHILE"};

namespace {

bool IsBlankText(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// An all-blank text counts as its full length, so a caller can tell it from a line with code by
// comparing the count with the size.
int LeadingBlankCount(const std::string& s) {
  const size_t n = s.find_first_not_of(' ');
  return int(n == std::string::npos ? s.size() : n);
}

bool Has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// True when the first `c` of the text is its last character (or the text
// is empty).
bool EndsWithFirst(const std::string& s, char c) { return s.empty() || s.find(c) == s.size() - 1; }

std::string StripLineComment(const std::string& line) { return plat::Trim(line.substr(0, line.find("//"))); }

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool IsOperator(char c) { return std::string_view("!%*+-/<>^").find(c) != std::string_view::npos; }

// Stands in the code for one comment or literal while the text routines
// run, so that they neither space nor re-case what is inside.
constexpr char kKeptMark = '\x01';

// The end of the comment or literal that starts at `at` (a block comment
// already open when `inComment`): the position after it, or the end of the
// text.
size_t KeptEnd(const std::string& s, size_t at, bool inComment) {
  if (inComment) {
    const size_t close = s.find("*/", at);
    return close == std::string::npos ? s.size() : close + 2;
  }
  if (s.compare(at, 2, "//") == 0) return s.size();
  if (s.compare(at, 2, "/*") == 0) return KeptEnd(s, at + 2, true);
  const char quote = s[at];
  for (size_t i = at + 1; i < s.size(); ++i) {
    // The character after a backslash is stepped over, so an escaped quote does not end the
    // literal. A literal still open at the end of the text runs to that end.
    if (s[i] == '\\') ++i;
    else if (s[i] == quote) return i + 1;
  }
  return s.size();
}

bool OpensKept(const std::string& s, size_t i) {
  return s[i] == '"' || s[i] == '\'' || s.compare(i, 2, "//") == 0 || s.compare(i, 2, "/*") == 0;
}

}  // namespace

SourceFormatter::Masked SourceFormatter::Mask(const std::string& s, bool inComment) {
  Masked m;
  for (size_t i = 0; i < s.size();) {
    if (!inComment && !OpensKept(s, i)) {
      m.code += s[i++];
      continue;
    }
    const size_t end = KeptEnd(s, i, inComment);
    const std::string kept = s.substr(i, end - i);
    // A block comment (open or opened here) stays open unless this piece
    // ends with a "*/" of its own.
    const bool block = inComment || kept.compare(0, 2, "/*") == 0;
    const size_t opener = inComment ? 0 : 2;
    inComment = block && !(kept.size() >= opener + 2 && kept.compare(kept.size() - 2, 2, "*/") == 0);
    m.kept.push_back(kept);
    m.code += kKeptMark;
    i = end;
  }
  m.endsInComment = inComment;
  return m;
}

// Marks are refilled from left to right, which holds only while a routine neither drops nor
// reorders them. Both text routines leave them alone, since a mark is no blank, operator or word
// character.
std::string SourceFormatter::Unmask(const std::string& code, const std::vector<std::string>& kept) {
  std::string s;
  size_t next = 0;
  for (char c : code)
    if (c == kKeptMark && next < kept.size())
      s += kept[next++];
    else
      s += c;
  return s;
}

std::string SourceFormatter::CodeOnly(const std::string& text, std::string (SourceFormatter::*routine)(std::string) const) const {
  // A text that already holds the mark character comes back unchanged, because its own marks could
  // not be told from those that masking puts in.
  if (text.find(kKeptMark) != std::string::npos) return text;
  const Masked m = Mask(text, inComment_);
  return Unmask((this->*routine)(m.code), m.kept);
}

std::string SourceFormatter::ApplySpacing(std::string s) const { return CodeOnly(s, &SourceFormatter::SpaceCode); }

std::string SourceFormatter::ApplyKeywordCase(std::string line) const {
  return CodeOnly(line, &SourceFormatter::CaseKeywords);
}

std::string SourceFormatter::SpaceCode(std::string s) const {
  // Runs of blanks shrink to one first, so the helpers below need to look at just one character on
  // either side of a token.
  for (size_t i = 1; i < s.size();)
    if (s[i] == ' ' && s[i - 1] == ' ')
      s.erase(i, 1);
    else
      ++i;
  const FormatOptions& o = options_;
  bool firstBrace = true;
  size_t i = 0;
  // Blanks before position i and after position j (the token's last
  // character): ensure one, or remove one.
  const auto before = [&](bool insert) {
    // i must stay on the token while the text before it grows or shrinks: for "a=b" the insert
    // gives "a =b" and moves i from 1 to 2, and the blank after the token then gives "a = b".
    if (insert) {
      if (i > 0 && s[i - 1] != ' ') s.insert(i++, 1, ' ');
    } else if (i > 0 && s[i - 1] == ' ') {
      s.erase(--i, 1);
    }
  };
  const auto after = [&](size_t j, bool insert) {
    if (insert) {
      if (j + 1 < s.size() && s[j + 1] != ' ') s.insert(j + 1, 1, ' ');
    } else if (j + 1 < s.size() && s[j + 1] == ' ') {
      s.erase(j + 1, 1);
    }
  };
  // Inside the first "/*" or "*/" of the text, or right before one.
  const auto inComment = [&](size_t p) {
    for (const char* mark : {"/*", "*/"})
      if (const size_t at = s.find(mark); at != std::string::npos && (p == at || p == at + 1)) return true;
    return false;
  };
  const auto commentAfter = [&](size_t p) {
    for (const char* mark : {"/*", "*/"})
      if (const size_t at = s.find(mark); at != std::string::npos && at == p + 1) return true;
    return false;
  };
  for (; i < s.size(); ++i) {
    const char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (c) {
      case '(':
        before(o.outParentheses);
        after(i, o.inParentheses);
        break;
      case ')':
        before(o.inParentheses);
        after(i, o.outParentheses);
        break;
      case ',':
      case ';':
        before(false);
        after(i, c == ',' ? o.comma : o.semicolon);
        break;
      case '=':
        before(o.operators);
        if (next == '=') ++i;  // "==" as one operator
        after(i, o.operators);
        break;
      case '&':
      case '|':
        if (!o.andOr) break;  // off: the blanks stay as written
        // The first character of a pair takes the blank before it and the second the blank after
        // it, so "a&&b" becomes "a && b" with the pair kept together.
        before(!(i > 0 && s[i - 1] == c));
        after(i, next != c);
        break;
      case '{':
        if (firstBrace && !IsBlankText(s.substr(0, i))) before(o.braces);
        firstBrace = false;
        break;
      default: {
        if (!IsOperator(c)) break;
        if (c == '-' && next == '>') {  // "->" stays whole
          ++i;
          break;
        }
        // With the operators option on, "i++" and "a<<b" stay as written and "a<<=b" becomes "a<<=
        // b"; with it off, the blanks on both sides are removed.
        if (next == c) {  // a doubled operator ("++", "<<", "//")
          if (!o.operators) before(false);
          ++i;
          if (i + 1 < s.size() && s[i + 1] == '=') {  // "<<=", ">>="
            ++i;
            after(i, o.operators);
          } else if (!o.operators) {
            after(i, false);
          }
          break;
        }
        if (inComment(i)) break;
        const bool doubledBefore = i > 0 && s[i - 1] == c;
        before(o.operators && !doubledBefore);
        // Stepping over the "=" keeps the next round from spacing it as an operator of its own:
        // "a+=b" becomes "a += b".
        if (next == '=') {  // a compound operator keeps its "="
          ++i;
          after(i, o.operators);
        } else {
          after(i, o.operators && !commentAfter(i));
        }
      }
    }
  }
  return s;
}

std::string SourceFormatter::CaseKeywords(std::string line) const {
  for (size_t p = 0; p < line.size();) {
    if (!IsWordChar(line[p])) {
      ++p;
      continue;
    }
    size_t end = p;
    while (end < line.size() && IsWordChar(line[end])) ++end;
    const std::string_view word = std::string_view(line).substr(p, end - p);
    for (const char* keyword : kFormatterKeywords)
      if (plat::EqualsIgnoreCase(word, keyword)) {
        // The keyword is as long as the word it replaces, so the scan can go on at the same end.
        // The loop must stop here, because the word is a view into the line just changed.
        line.replace(p, end - p, options_.upperKeywords ? plat::UpperCase(keyword) : plat::LowerCase(keyword));
        break;
      }
    p = end;
  }
  return line;
}

void SourceFormatter::Reset() {
  indent_ = pending_ = lineCounter_ = 0;
  braceStack_.clear();
  output_.clear();
  current_ = 0;
  inComment_ = false;
  error_.clear();
}

// At an indentation of zero or below, the line keeps its own leading blanks; above zero they are
// replaced.
std::string SourceFormatter::Indented(const std::string& line) const {
  return indent_ > 0 ? std::string(size_t(indent_), ' ') + plat::Trim(line) : line;
}

bool SourceFormatter::PrecededByPreprocessorLine() const {
  // Looks back through the input, not the output, past blank lines; only a "#" in column 1 counts.
  for (size_t k = current_; k-- > 0;)
    if (!plat::Trim(input_[k]).empty()) return !input_[k].empty() && input_[k][0] == '#';
  return false;
}

void SourceFormatter::ProcessLine(std::string line) {
  while (ProcessOnce(line)) {
  }
}

void SourceFormatter::ProcessInputLine() {
  ProcessLine(input_[current_]);
  // The state moves on only after the line is processed, because masking during the pass needs the
  // state in which the line starts.
  inComment_ = Mask(input_[current_], inComment_).endsInComment;
}

bool SourceFormatter::ProcessOnce(std::string& line) {
  // Decided before indentation is added, which would turn an empty line into a run of blanks and
  // let it through.
  const bool write = !(line.empty() || line == " ");
  // A line that is indented or that goes into a block is spaced; a line
  // in column 1 outside blocks, and a preprocessor line there, keep theirs.
  if (const size_t lead = size_t(LeadingBlankCount(line)); lead < line.size() && (lead > 0 || (indent_ > 0 && line[0] != '#')))
    line = line.substr(0, lead) + ApplySpacing(line.substr(lead));
  line = Indented(line);

  bool blankBefore = false, blankAfter = false;
  // The counter is 0 until a run over the whole document has passed its first non-blank line,
  // which has nothing before it to be compared with.
  if (lineCounter_ >= 1) {
    if (PrecededByPreprocessorLine() && !Has(line, '#') && !IsBlankText(line)) blankBefore = options_.blankLines;
    const std::string cur = StripLineComment(line), prev = StripLineComment(LastOutput());
    const bool prevCondition = EndsWithFirst(prev, ')') && !IsBlankText(prev);
    // A condition right under a brace-less condition is that one's statement. The line was
    // indented at the old depth above, so its three blanks are added by hand, while the raised
    // indentation serves the lines that follow.
    if (prevCondition && !cur.empty() && EndsWithFirst(cur, ')') && cur[0] != '#') {
      ++pending_;
      indent_ += 3;
      line = "   " + line;
    }
    if (prevCondition && !EndsWithFirst(prev, ';') && !cur.empty() && EndsWithFirst(cur, ';') && !Has(cur, '{')) {
      ++pending_;
      indent_ += 3;
      line = "   " + line;
    }
    const std::string last = LastOutput();
    // The statement ends the chain of conditions. For "if (a)", "while (b)" and "x = 1;" it stands
    // six blanks in with two conditions pending, and the indentation then falls from 6 back to 0.
    if (EndsWithFirst(line, ';') && pending_ > 0 && !IsBlankText(line)) {
      if (!Has(last, '{')) {
        blankAfter = options_.blankLines;
        indent_ -= 3 * pending_;
      } else {
        indent_ = LeadingBlankCount(last);
      }
      pending_ = 0;
    }
    // A line without semicolon or brace that follows a finished statement, such as "if (b)" after
    // "x = 1;", gets an empty line before it.
    if (!Has(line, ';') && !Has(line, '{') && !Has(line, '}') && !IsBlankText(line) && !Has(last, '{') &&
        EndsWithFirst(last, ';') && !IsBlankText(last))
      blankBefore = options_.blankLines;
  }

  if (options_.splitLongLines) {
    // A line of 80 characters stays whole; one of 81 gives a head of 79, written first, and a rest
    // of 2 that goes on through this pass.
    if (line.size() > 80) {
      const std::string head = line.substr(0, 79);
      line = line.substr(79);
      if (!IsBlankText(head)) ProcessLine(head);
    }
    line = Indented(line);
  }
  line = ApplyKeywordCase(line);

  // Only a line with one kind of brace changes the depth; "int a[2] = {1, 2};" has both and passes
  // as an ordinary line.
  const size_t open = line.find('{'), close = line.find('}');
  if (open != std::string::npos && close == std::string::npos) {
    braceStack_.push_back({LeadingBlankCount(line), 0});
    const std::string head = line.substr(0, open), tail = line.substr(open + 1);
    if (options_.trailBrace) {
      if (IsBlankText(head) && IsBlankText(tail) && !output_.empty()) {
        std::string joined = output_.back();
        output_.pop_back();
        // The joined line runs through another pass that pushes its brace again, so this entry has
        // to go first.
        braceStack_.pop_back();
        if (const size_t comment = joined.find("//"); comment != std::string::npos)
          joined.insert(comment, "{  ");
        else
          joined += "{";
        line = joined;
        return true;
      }
    } else {
      char trace[32];
      std::snprintf(trace, sizeof trace, "%02X/%02X-%d |", unsigned(braceStack_.size()) & 0xFF,
                    unsigned(braceStack_.size() - 1) & 0xFF, braceStack_.back().indent);
      plat::DebugOutput("OPEN BRACE: " + std::string(trace) + line);
      // Text after the brace becomes a line of its own: "if (a) { x = 1;" is written as "if (a)",
      // "{" and the statement three blanks in.
      if (!IsBlankText(tail)) {
        braceStack_.pop_back();
        ProcessLine(line.substr(0, open + 1));
        line = tail;
        return true;
      }
      if (!IsBlankText(head)) {
        // The brace stands under its head as written, which a brace-less
        // condition before it may have indented.
        const size_t mark = output_.size();
        // The head holds no brace of either kind, so this call leaves the top of the stack as the
        // entry of this block.
        ProcessLine(plat::TrimRight(head));
        // The head may have put an empty line before itself, so the first non-blank line written
        // counts.
        for (size_t k = mark; k < output_.size(); ++k)
          if (!IsBlankText(output_[k])) {
            braceStack_.back().indent = LeadingBlankCount(output_[k]);
            break;
          }
      }
      line = std::string(size_t(braceStack_.back().indent), ' ') + "{";
      blankBefore = false;
    }
    // The block is three blanks deeper than its brace; the block is the
    // statement of the brace-less conditions before it, whose indentation
    // its closing brace takes back.
    indent_ = output_.empty() && IsBlankText(head) ? 0 : LeadingBlankCount(line) + 3;
    braceStack_.back().pending = pending_;
    pending_ = 0;
  } else if (close != std::string::npos && open == std::string::npos) {
    const Brace brace = braceStack_.empty() ? Brace{} : braceStack_.back();
    const std::string head = line.substr(0, close);
    // Text before the brace still belongs to the block, so it is written before the indentation is
    // reduced.
    if (!IsBlankText(head)) ProcessLine(plat::TrimRight(head));
    line = plat::Trim(line.substr(close));
    if (brace.indent > 0) line = std::string(size_t(brace.indent), ' ') + line;
    // With "while (b)" under "if (a)", the brace stands at 3, its block at 6 and one condition is
    // stored; closing takes back 3 * 2 and returns to 0.
    indent_ -= 3 * (1 + brace.pending);
    if (!braceStack_.empty()) braceStack_.pop_back();
    blankAfter = options_.blankLines;
    // Drops the empty line that an inner block or a brace-less statement left just before this
    // closing brace.
    if (!output_.empty() && IsBlankText(output_.back())) output_.pop_back();
  }

  if (blankBefore) writeline("");
  if (write) writeline(line);
  if (blankAfter) writeline("");
  return false;
}

std::vector<std::string> SourceFormatter::FormatCodeEX(const std::vector<std::string>& lines, int first, int last) {
  Reset();
  for (size_t n = 0; n < lines.size(); ++n)
    if (lines[n].size() > kLongestLine) {
      error_ = "Line " + std::to_string(n + 1) + " is longer than " + std::to_string(kLongestLine) +
               " characters: the source is left as it was.";
      return lines;
    }
  input_ = lines;
  // Indexes that select no existing line, such as -1 and -1, format the whole document.
  const bool selection = first >= 0 && last >= first && size_t(first) < lines.size();
  if (!selection) {
    for (current_ = 0; current_ < input_.size(); ++current_) {
      ProcessInputLine();
      if (lineCounter_ > 0)
        ++lineCounter_;
      else if (!plat::Trim(input_[current_]).empty())
        lineCounter_ = 1;
    }
    return output_;
  }
  const size_t end = std::min(size_t(last) + 1, lines.size());
  // The lines before the selection are run for the indentation, open braces and comment state they
  // leave; the result takes them as given.
  for (current_ = 0; current_ < size_t(first); ++current_) ProcessInputLine();
  const size_t mark = output_.size();
  for (; current_ < end; ++current_) ProcessInputLine();
  std::vector<std::string> result(lines.begin(), lines.begin() + first);
  result.insert(result.end(), output_.begin() + long(mark), output_.end());
  result.insert(result.end(), lines.begin() + long(end), lines.end());
  return result;
}

bool SourceFormatter::FormatCode(const std::string& fileName, const std::vector<std::string>& lines,
                                 std::string& error) {
  std::string text;
  for (const std::string& line : FormatCodeEX(lines)) text += line + "\n";
  // Checked before writing, so a refused document leaves the target file untouched.
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  if (plat::WriteFileAtomically(fileName, text, error)) return true;
  error = fileName + ": " + error;
  return false;
}

}  // namespace tools
