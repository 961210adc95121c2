// The merge of a prepared template with the documentation symbols.
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "orvane_template.h"

namespace orvane {

namespace {

bool Holds(const std::string& line, std::string_view token) { return line.find(token) != std::string::npos; }

bool ReplaceFirst(std::string& line, std::string_view token, std::string_view value) {
  size_t at = line.find(token);
  if (at == std::string::npos) return false;
  line.replace(at, token.size(), value);
  return true;
}

// The repeated rows, in the order they are filled.
enum RowKind { kFunction, kSource, kOutput, kDefine, kType, kGlobal, kLocal, kRowKinds };

const std::array<std::vector<std::string_view>, kRowKinds> kRowTokens = {{
    {"%F:FUNCTION%", "%F:DESCRIPTION%"},
    {"%S:SOURCEFILES%"},
    {"%S:OUTPUTFILES%"},
    {"%D:ID%", "%D:VALUE%", "%D:DESCRIPTION%"},
    {"%T:ID%", "%T:TYPE%", "%T:DESCRIPTION%"},
    {"%G:ID%", "%G:TYPE%", "%G:DESCRIPTION%"},
    {"%L:ID%", "%L:TYPE%", "%L:DESCRIPTION%"},
}};
constexpr std::array<SymbolField, 3> kFields = {SymbolField::Id, SymbolField::Type, SymbolField::Description};

class Merger {
 public:
  explicit Merger(const TVIXDocumentationSymbols& symbols) : s_(symbols) {}

  // The template's lines in order, each loop's body once for every
  // function; the merged lines go to the end of `out`, so the work and the
  // memory grow with the template and the document, not with their product.
  void Run(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const Loop loop = LoopAt(lines, i);
      if (loop.body.empty()) {
        Merge(lines[i], out);
        continue;
      }
      // The pieces of the marker lines are lines of their own; an empty one
      // is left out.
      const auto mergePiece = [&](const std::string& piece) {
        if (!piece.empty()) Merge(piece, out);
      };
      mergePiece(loop.before);
      inLoop_ = true;
      for (f_ = 1; f_ <= std::max(1, s_.FunctionCount()); ++f_)
        for (const std::string& piece : loop.body) mergePiece(piece);
      inLoop_ = false;
      f_ = 0;
      mergePiece(loop.after);
      i = loop.endLine;
    }
  }

 private:
  static constexpr std::string_view kFor = "%FOR EACH FUNCTION%", kEnd = "%END FOR%";

  // A loop: the text before %FOR EACH FUNCTION%, the body from there to
  // %END FOR% (on the same line or a later one), the text after it.
  struct Loop {
    std::string before, after;
    std::vector<std::string> body;  // empty: no loop starts on the line
    size_t endLine = 0;
  };

  static Loop LoopAt(const std::vector<std::string>& lines, size_t i) {
    Loop loop;
    const size_t start = lines[i].find(kFor);
    if (start == std::string::npos) return loop;
    const size_t from = start + kFor.size();
    size_t endLine = i, end = lines[i].find(kEnd, from);
    while (end == std::string::npos && ++endLine < lines.size()) end = lines[endLine].find(kEnd);
    if (end == std::string::npos) return loop;
    loop.before = lines[i].substr(0, start);
    if (endLine == i) {
      loop.body.push_back(lines[i].substr(from, end - from));
    } else {
      loop.body.push_back(lines[i].substr(from));
      loop.body.insert(loop.body.end(), lines.begin() + long(i) + 1, lines.begin() + long(endLine));
      loop.body.push_back(lines[endLine].substr(0, end));
    }
    loop.after = lines[endLine].substr(end + kEnd.size());
    loop.endLine = endLine;
    return loop;
  }

  int LoopFunction() const { return inLoop_ ? f_ : 0; }

  // One template line, repeated while a row of it has entries left.
  void Merge(const std::string& kept, std::vector<std::string>& out) {
    do {
      std::string line = kept;
      if (inLoop_) FillLoopFunction(line);
      ReplaceFirst(line, "%PROJECTPATH%", EscapeRtf(s_.ProjectPath));
      ReplaceFirst(line, "%PROJECTNAME%", EscapeRtf(s_.ProjectName));
      FillComments(line);
      FillRows(line);
      out.push_back(std::move(line));
    } while (ActiveRows());
  }

  void FillLoopFunction(std::string& line) {
    ReplaceFirst(line, "%F:FUNCTION%", EscapeRtf(s_.FunctionName(f_)));
    ReplaceFirst(line, "%j%", std::to_string(f_));
    ReplaceFirst(line, "%F:DESCRIPTION%", EscapeRtf(s_.FunctionComment(f_)));
  }

  // Inside a loop the function's own documentation comments; a comment
  // name that another function has and this one lacks (or has fewer of
  // than the line asks for) becomes empty.
  void FillComments(std::string& line) {
    const int n = LoopFunction();
    for (int c = 1, count = s_.CommentCount(n); c <= count; ++c) {
      const std::string name = s_.CommentName(c, n);
      if (!name.empty()) ReplaceFirst(line, "%" + name + "%", s_.CommentText(c, n));
    }
    if (n == 0) return;
    for (const std::string& name : FunctionCommentNames())
      while (!name.empty() && ReplaceFirst(line, "%" + name + "%", "")) {}
  }

  const std::set<std::string>& FunctionCommentNames() {
    if (!functionCommentNames_) {
      functionCommentNames_.emplace();
      for (int n = 1; n <= s_.FunctionCount(); ++n)
        for (int c = 1, count = s_.CommentCount(n); c <= count; ++c) functionCommentNames_->insert(s_.CommentName(c, n));
    }
    return *functionCommentNames_;
  }

  int Count(int kind) const {
    const int n = LoopFunction();
    switch (kind) {
      case kFunction: return s_.FunctionCount();
      case kSource: return int(s_.SourceFiles.size());
      case kOutput: return int(s_.OutputFiles.size());
      case kDefine: return s_.DefineCount(n);
      case kType: return s_.TypeCount(n);
      case kGlobal: return s_.GlobalCount();
      default: return s_.LocalCount(n);
    }
  }

  std::string Value(int kind, size_t token, int k) const {
    const int n = LoopFunction();
    auto listed = [k](const std::vector<std::string>& list) {
      return k >= 1 && k <= int(list.size()) ? list[k - 1] : std::string();
    };
    switch (kind) {
      case kFunction: return token == 0 ? s_.FunctionName(k) : s_.FunctionComment(k);
      case kSource: return listed(s_.SourceFiles);
      case kOutput: return listed(s_.OutputFiles);
      case kDefine: return s_.DefineField(k, n, kFields[token]);
      case kType: return s_.TypeField(k, n, kFields[token]);
      case kGlobal: return s_.GlobalField(k, kFields[token]);
      default: return s_.LocalField(k, n, kFields[token]);
    }
  }

  void Fill(std::string& line, int kind, int k) const {
    for (size_t t = 0; t < kRowTokens[kind].size(); ++t) ReplaceFirst(line, kRowTokens[kind][t], EscapeRtf(Value(kind, t, k)));
  }

  bool HoldsRow(const std::string& line, int kind) const {
    for (std::string_view token : kRowTokens[kind])
      if (Holds(line, token)) return true;
    return false;
  }

  void EndRow(int kind) {
    counter_[kind] = 0;
    completed_[kind] = true;
  }

  int ActiveRows() const {
    int active = 0;
    for (int c : counter_) active += c > 0;
    return active;
  }

  // One line of the repeated rows. Each kind keeps its own counter; a line
  // holding several kinds repeats until the longest has shown every entry,
  // the shorter ones starting over meanwhile.
  void FillRows(std::string& line) {
    if (!ActiveRows()) completed_.fill(false);
    bool running = false;
    for (int k = 0; k < kRowKinds; ++k) running |= counter_[k] > 0 && !completed_[k];
    for (int kind = 0; kind < kRowKinds; ++kind) {
      if (kind == kFunction && inLoop_) {
        if (counter_[kind] > 0) EndRow(kind);
        continue;
      }
      const int count = Count(kind);
      int& counter = counter_[kind];
      if (counter > 0 && counter < count) {
        Fill(line, kind, ++counter);
        if (counter == count) EndRow(kind);
      } else if (counter > 0) {
        EndRow(kind);  // the entries ran out (the loop's function changed)
      }
      if (counter == 0 && HoldsRow(line, kind) && (!completed_[kind] || running)) {
        counter = 1;
        Fill(line, kind, 1);
        if (count <= 1) EndRow(kind);
      }
    }
    bool unfinished = false;
    for (int k = 0; k < kRowKinds; ++k) unfinished |= counter_[k] > 0 && !completed_[k];
    if (!unfinished) counter_.fill(0);
  }

  const TVIXDocumentationSymbols& s_;
  bool inLoop_ = false;
  int f_ = 0;
  std::optional<std::set<std::string>> functionCommentNames_;
  std::array<int, kRowKinds> counter_{};
  std::array<bool, kRowKinds> completed_{};
};

}  // namespace

std::vector<std::string> MergeLines(const std::vector<std::string>& prepared, const TVIXDocumentationSymbols& symbols) {
  std::vector<std::string> out;
  Merger(symbols).Run(prepared, out);
  return out;
}

bool MergeTemplate(const TVIXDocumentationSymbols& symbols, const std::string& templatePath,
                   std::vector<std::string>& lines) {
  std::vector<std::string> prepared;
  if (!LoadTemplateText(templatePath, prepared)) {
    lines.clear();
    return false;
  }
  lines = MergeLines(prepared, symbols);
  return true;
}

}  // namespace orvane
