// The merge of a prepared template with the documentation symbols.
#include <array>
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

  std::vector<std::string> Run(std::vector<std::string> lines) {
    // Loops start only on the template's own lines, so that the copies the
    // merge inserts (a loop token in a value, a loop left early) cannot start
    // loops again and again.
    std::vector<bool> fromTemplate(lines.size(), true);
    for (size_t i = 0; i < lines.size();) {
      if (!inLoop_ && fromTemplate[i]) StartLoop(lines, i);
      const std::string kept = lines[i];
      const size_t before = lines.size();
      if (inLoop_) FillLoopFunction(lines[i]);
      ReplaceFirst(lines[i], "%PROJECTPATH%", EscapeRtf(s_.ProjectPath));
      ReplaceFirst(lines[i], "%PROJECTNAME%", EscapeRtf(s_.ProjectName));
      FillComments(lines[i]);
      FillRows(lines[i]);
      if (inLoop_) EndLoopIteration(lines, i);
      ++i;
      if (ActiveRows()) lines.insert(lines.begin() + long(i), kept);
      fromTemplate.insert(fromTemplate.begin() + long(i), lines.size() - before, false);
    }
    return lines;
  }

 private:
  int LoopFunction() const { return inLoop_ ? f_ : 0; }

  void StartLoop(std::vector<std::string>& lines, size_t i) {
    if (!Holds(lines[i], "%FOR EACH FUNCTION%")) return;
    size_t end = i + 1;
    while (end < lines.size() && !Holds(lines[end], "%END FOR%")) ++end;
    if (end == lines.size()) return;
    body_.assign(lines.begin() + long(i) + 1, lines.begin() + long(end) + 1);
    ReplaceFirst(lines[i], "%FOR EACH FUNCTION%", "");
    inLoop_ = true;
    f_ = 1;
  }

  void FillLoopFunction(std::string& line) {
    ReplaceFirst(line, "%F:FUNCTION%", EscapeRtf(s_.FunctionName(f_)));
    ReplaceFirst(line, "%j%", std::to_string(f_));
    ReplaceFirst(line, "%F:DESCRIPTION%", EscapeRtf(s_.FunctionComment(f_)));
  }

  void EndLoopIteration(std::vector<std::string>& lines, size_t i) {
    if (!ReplaceFirst(lines[i], "%END FOR%", "")) return;
    if (f_ < s_.FunctionCount()) {
      ++f_;
      lines.insert(lines.begin() + long(i) + 1, body_.begin(), body_.end());
    } else {
      inLoop_ = false;
      f_ = 0;
      body_.clear();
    }
  }

  void FillComments(std::string& line) {
    const int n = LoopFunction();
    for (int c = 1, count = s_.CommentCount(n); c <= count; ++c) {
      const std::string name = s_.CommentName(c, n);
      if (!name.empty()) ReplaceFirst(line, "%" + name + "%", s_.CommentText(c, n));
    }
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
  std::vector<std::string> body_;
  std::array<int, kRowKinds> counter_{};
  std::array<bool, kRowKinds> completed_{};
};

}  // namespace

std::vector<std::string> MergeLines(const std::vector<std::string>& prepared, const TVIXDocumentationSymbols& symbols) {
  return Merger(symbols).Run(prepared);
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
