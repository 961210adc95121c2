#pragma once
// The documentation symbols of a compiled project: the records of its
// extended symbol file (".esym"), the source and output files of its symbol
// map (".sym") and the comment texts read from the sources.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orvane {

// `path` with its extension (if any) replaced by `ext` (".sym").
std::string ChangeFileExt(const std::string& path, std::string_view ext);

// A backslash before every '\', '{' and '}'; a UTF-8 character becomes
// its RTF Unicode form ("\u246?" for U+00F6), other bytes stay as they are.
std::string EscapeRtf(std::string_view text);

// The comment style of a comment, chosen on its first line.
enum class CommentStyle { Unknown, Block, Line, None };
// One source line of a comment without its comment marks, trimmed.
// `style` is chosen on the first line (Unknown) and kept for the others.
std::string StripCommentMarks(std::string_view line, CommentStyle& style);

struct TVIXDocumentationSymbol {
  std::string LineType;  // "F", "D", "T", "V", "C"
  std::string Scope;     // "G", "L"
  std::string Identifier;
  int FileNo = -1;
  int LineNo = -1;
  std::string DataType;
  int Lines = 0;
  std::string Description;
  uint8_t CommentType = 0;
  std::string Comment;
  // A comment record made of the documentation comment that the compiler
  // wrote as the trailing comment of the record before it (one at the top
  // of a function's body, or behind a declaration in it): its Comment is
  // that text, not lines of the source.
  bool Trailing = false;

  // A comment record whose description begins with '*'.
  bool IsDocumentationComment() const;
};

// Which field of a #define, type or variable record a token asks for.
enum class SymbolField { Id, Type, Description };

class TVIXDocumentationSymbols {
 public:
  std::string ESymFileName;
  std::string ProjectPath;  // folder of the .esym file, with '/'
  std::string ProjectName;
  bool IncludeNOLIST = true;
  std::vector<std::string> SourceFiles;
  std::vector<std::string> OutputFiles;
  std::vector<TVIXDocumentationSymbol> Records;

  void Clear();
  // Reads `path` and the symbol map of the same name; false when the file
  // is missing (the collection is then empty).
  bool LoadESymFile(const std::string& path);

  // Queries; out of range gives empty text or 0. n = 0: global records,
  // n > 0: the records of function n. The selections they make are kept
  // until Records is loaded, cleared or changes its size, so that a merge
  // over many records does not scan them again for every row.
  int FunctionCount() const;
  std::string FunctionName(int n) const;
  std::string FunctionComment(int n) const;
  int DefineCount(int n) const;
  int TypeCount(int n) const;
  int LocalCount(int n) const;
  int CommentCount(int n) const;
  int GlobalCount() const;
  std::string DefineField(int k, int n, SymbolField field) const;
  std::string TypeField(int k, int n, SymbolField field) const;
  std::string LocalField(int k, int n, SymbolField field) const;
  std::string GlobalField(int k, SymbolField field) const;
  std::string CommentName(int k, int n) const;
  std::string CommentText(int k, int n) const;

  // The comment lines of `record` from its source file.
  std::string ReadCommentText(const TVIXDocumentationSymbol& record) const;

 private:
  void ReadSymbolMap(const std::string& path);
  bool ReadRecordLine(const std::string& line);
  void AttachComments();
  void SplitTrailingComments();
  // The first record of function `at`'s: the comments just above its head.
  size_t FirstRecordOf(size_t at) const;
  // True when the lines `from` to `to` - 1 of source file `fileNo` hold no
  // blank line.
  bool Unbroken(int fileNo, int from, int to) const;
  // Records of kind/scope among the global ones (n = 0, any position) or
  // among those of function n.
  const std::vector<const TVIXDocumentationSymbol*>& Select(int n, char kind, char scope, bool documentationOnly) const;
  const TVIXDocumentationSymbol* Function(int n) const;
  // Drops the kept selections when Records is not the one they were made of.
  void CheckSelections() const;
  std::string SourcePath(int fileNo) const;

  using SelectionKey = std::tuple<int, char, char, bool>;
  mutable std::map<SelectionKey, std::vector<const TVIXDocumentationSymbol*>> selections_;
  mutable std::vector<const TVIXDocumentationSymbol*> functions_;  // the global functions, in order
  mutable std::vector<size_t> functionStarts_;                     // FirstRecordOf each of them
  mutable const TVIXDocumentationSymbol* selectedData_ = nullptr;
  mutable size_t selectedSize_ = 0;
};

}  // namespace orvane
