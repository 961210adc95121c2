#include "orvane_template.h"

#include <cctype>

#include "platform/safe_file.h"

namespace orvane {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One piece of RTF: a control word (with its parameter and the blank that
// ends it), a control symbol, a brace, a line break or a text character.
// The texts are views into the template.
struct Token {
  enum Kind { Word, Symbol, Open, Close, Newline, Text, End } kind = End;
  std::string_view text;
  std::string_view word;  // the control word's letters
  bool delimited = false;  // a control word ended by its own blank
};

// The tokens of a template one at a time, so that a large template is never
// held as a list of tokens.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view rtf) : rtf_(rtf) {}

  Token Next() {
    const size_t n = rtf_.size(), i = pos_;
    if (i >= n) return {};
    const char c = rtf_[i];
    if (c == '\\' && i + 1 < n && IsLetter(rtf_[i + 1])) {
      size_t j = i + 1;
      while (j < n && IsLetter(rtf_[j])) ++j;
      Token t{Token::Word, {}, rtf_.substr(i + 1, j - i - 1)};
      if (j < n && rtf_[j] == '-' && j + 1 < n && IsDigit(rtf_[j + 1])) ++j;
      while (j < n && IsDigit(rtf_[j])) ++j;
      if (j < n && rtf_[j] == ' ') {
        t.delimited = true;
        ++j;
      }
      t.text = rtf_.substr(i, j - i);
      pos_ = j;
      return t;
    }
    if (c == '\\' && i + 1 < n) {
      const size_t len = std::min<size_t>(rtf_[i + 1] == '\'' ? 4 : 2, n - i);
      pos_ = i + len;
      return {Token::Symbol, rtf_.substr(i, len), {}};
    }
    pos_ = i + 1;
    const Token::Kind kind = c == '{' ? Token::Open : c == '}' ? Token::Close
                             : (c == '\r' || c == '\n') ? Token::Newline : Token::Text;
    return {kind, rtf_.substr(i, 1), {}};
  }

  // Whether the next token after the line breaks ahead is a text character.
  bool NextIsText() const {
    size_t i = pos_;
    while (i < rtf_.size() && (rtf_[i] == '\r' || rtf_[i] == '\n')) ++i;
    if (i >= rtf_.size()) return false;
    const char c = rtf_[i];
    return !(c == '{' || c == '}' || (c == '\\' && i + 1 < rtf_.size()));
  }

 private:
  std::string_view rtf_;
  size_t pos_ = 0;
};

// The prepared text: line breaks before paragraphs, each table row on one
// line.
class Preparer {
 public:
  std::string Run(std::string_view rtf) {
    Tokenizer tokens(rtf);
    for (Token t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
      switch (t.kind) {
        case Token::Newline: break;
        case Token::Open:
          opens_.push_back(out_.size());
          out_ += t.text;
          break;
        case Token::Close:
          if (!opens_.empty()) opens_.pop_back();
          out_ += t.text;
          if (breakAtClose_) EndRow();
          break;
        case Token::Word: Word(t, tokens.NextIsText()); break;
        default: out_ += t.text;
      }
    }
    return out_;
  }

 private:
  void Break() {
    if (!inRow_) out_ += '\n';
  }
  void EndRow() {
    inRow_ = breakAtClose_ = false;
    out_ += '\n';
  }
  void StartRow() {
    size_t at = out_.size();
    if (opens_.size() >= 2) {
      at = opens_.back();
      std::string tail;
      for (size_t k = at; k < out_.size(); ++k)
        if (out_[k] != '\n') tail += out_[k];
      out_.resize(at);
      out_ += tail;
    }
    out_.insert(at, 1, '\n');
    inRow_ = true;
  }
  void Word(const Token& t, bool textFollows) {
    if (t.word == "par" || t.word == "pard") Break();
    if (t.word == "trowd" && !inRow_) StartRow();
    out_ += t.text;
    // A control word that a removed line break ended needs a blank now.
    if (!t.delimited && textFollows) out_ += ' ';
    if (t.word == "row" && inRow_) {
      if (opens_.size() < 2)
        EndRow();
      else
        breakAtClose_ = true;
    }
  }

  std::string out_;
  std::vector<size_t> opens_;  // output positions of the open braces
  bool inRow_ = false;
  bool breakAtClose_ = false;
};

}  // namespace

std::vector<std::string> PrepareTemplate(const std::string& rtf) {
  const std::string text = Preparer().Run(std::string_view(rtf).substr(0, rtf.find('\0')));
  std::vector<std::string> lines;
  std::string line;
  bool broken = false;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      broken = false;
    } else if (!broken) {
      lines.push_back(std::move(line));
      line.clear();
      broken = true;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool IsRtfDocument(std::string_view bytes) {
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes.substr(start, 5) == "{\\rtf";
}

bool LoadTemplateText(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes, error;
  if (!plat::ReadWholeFile(path, bytes, error) || !IsRtfDocument(bytes)) return false;
  lines = PrepareTemplate(bytes);
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace orvane
