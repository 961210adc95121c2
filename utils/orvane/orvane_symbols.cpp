/*
 * Turns an extended symbol file, its symbol map and the sources into a list of records, and
 * answers numbered queries on it. LoadESymFile works in stages: the map gives the source names,
 * the record lines fill Records, trailing documentation becomes records of its own, and comment
 * text is then read from the sources. Queries go through Select, which keeps lists of pointers
 * into Records; CheckSelections drops them when the address or size of Records has changed.
 * Function and row numbers start at 1, and function number 0 means the global records.
 */
#include "orvane_symbols.h"

#include <cctype>
#include <charconv>
#include <fstream>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace orvane {

namespace {

// Splits a record line at blanks; a field in double or single quotes may
// hold blanks and keeps its quotes. False when a quote is not closed.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return true;
    size_t start = i;
    if (line[i] == '"' || line[i] == '\'') {
      size_t close = line.find(line[i], i + 1);
      if (close == std::string_view::npos) return false;
      // Characters glued to the closing quote stay in the same field, so "a b"x is one field and
      // not two.
      i = close + 1;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    fields.emplace_back(line.substr(start, i - start));
  }
}

// Strips repeated quotes at both ends, so a field of just "" becomes empty, which is how a record
// comes to have no name. Single quotes stay.
std::string WithoutDoubleQuotes(std::string_view field) {
  while (!field.empty() && field.front() == '"') field.remove_prefix(1);
  while (!field.empty() && field.back() == '"') field.remove_suffix(1);
  return std::string(field);
}

bool ToInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole field has to be the number: "12a" stops early and fails, and so does a value too
  // large for an int.
  return ec == std::errc() && ptr == end;
}

std::string ReadText(const std::string& path) {
  std::string bytes, error;
  plat::ReadWholeFile(path, bytes, error);
  return bytes;
}

// Lines of a text with CR LF, LF or CR endings.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // The string was just moved from, so its content is unspecified until it is cleared.
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line break; a text that ends with a break gets no extra empty
  // line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The lines after `heading` up to the first empty one.
std::vector<std::string> Block(const std::vector<std::string>& lines, std::string_view heading) {
  std::vector<std::string> block;
  size_t i = 0;
  while (i < lines.size() && plat::Trim(lines[i]) != heading) ++i;
  // Starts behind the heading. When the heading was not found, i is already at the end and the
  // block stays empty.
  for (++i; i < lines.size() && !plat::Trim(lines[i]).empty(); ++i) block.push_back(lines[i]);
  return block;
}

}  // namespace

std::string ChangeFileExt(const std::string& path, std::string_view ext) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last '/' belongs to a folder: "a.b/map" with ".sym" gives "a.b/map.sym". Only
  // '/' counts as a separator, so the path must be in internal form.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? path.substr(0, dot) : path) + std::string(ext);
}

namespace {

// The code point of the UTF-8 sequence at `text[at]` and its length; 0
// when no whole, shortest-form sequence of two to four bytes starts there.
size_t Utf8Sequence(std::string_view text, size_t at, char32_t& code) {
  const auto byte = [&](size_t k) { return uint8_t(text[at + k]); };
  const uint8_t lead = byte(0);
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size() || lead >= 0xF5) return 0;
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. For C3 B6 that leaves 3, and the loop makes it 3 << 6 | 0x36 = 0xF6.
  code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(k) & 0x3F);
  }
  // Indexed by length. A value below its entry could have been written shorter: E0 80 80 decodes
  // to 0, under 0x800, and is refused, as are surrogates and values past 0x10FFFF.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// "\uN?" for one UTF-16 code unit, N as a signed 16-bit number.
std::string RtfUnicode(char32_t unit) { return "\\u" + std::to_string(int16_t(uint16_t(unit))) + "?"; }

}  // namespace

std::string EscapeRtf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    char32_t code = 0;
    const size_t length = uint8_t(c) >= 0x80 ? Utf8Sequence(text, i, code) : 0;
    // Length 0 covers plain ASCII as well as high bytes that do not form a UTF-8 sequence; the
    // latter go out unchanged.
    if (length == 0) {
      if (c == '\\' || c == '{' || c == '}') out += '\\';
      out += c;
      continue;
    }
    if (code >= 0x10000)
      out += RtfUnicode(0xD800 + ((code - 0x10000) >> 10)) + RtfUnicode(0xDC00 + ((code - 0x10000) & 0x3FF));
    else
      out += RtfUnicode(code);
    i += length - 1;
  }
  return out;
}

std::string StripCommentMarks(std::string_view line, CommentStyle& style) {
  std::string text = plat::Trim(line);
  if (style == CommentStyle::Unknown) {
    size_t block = text.find("/*"), slashes = text.find("//");
    if (block != std::string::npos && (slashes == std::string::npos || block < slashes))
      style = CommentStyle::Block;
    else if (slashes != std::string::npos)
      style = CommentStyle::Line;
    else
      style = CommentStyle::None;
  }
  switch (style) {
    case CommentStyle::Block: {
      size_t open = text.find("/*");
      if (open != std::string::npos) text.erase(0, open + 2);
      size_t close = text.find("*/");
      if (close != std::string::npos) text.erase(close);
      break;
    }
    case CommentStyle::Line: {
      size_t slashes = text.find("//");
      if (slashes != std::string::npos) text.erase(0, slashes + 2);
      break;
    }
    default:
      text.clear();
  }
  return plat::Trim(text);
}

bool TVIXDocumentationSymbol::IsDocumentationComment() const {
  return LineType == "C" && Description.size() > 1 && Description[0] == '*';
}

// Leaves IncludeNOLIST alone: LoadESymFile calls this first, and the caller's choice has to
// survive until the records are read.
void TVIXDocumentationSymbols::Clear() {
  ESymFileName.clear();
  ProjectPath.clear();
  ProjectName.clear();
  SourceFiles.clear();
  OutputFiles.clear();
  Records.clear();
  // Notes the empty state at once. Without it, a reload that put the same number of records at the
  // same address would pass for the old list.
  CheckSelections();
}

void TVIXDocumentationSymbols::CheckSelections() const {
  // Only address and size are compared, so a record edited in place does not renew the selections.
  if (selectedData_ == Records.data() && selectedSize_ == Records.size()) return;
  selections_.clear();
  functions_.clear();
  functionStarts_.clear();
  selectedData_ = Records.data();
  selectedSize_ = Records.size();
  // Functions of another scope get no number here, so function n means the nth global one.
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i].LineType == "F" && Records[i].Scope == "G") {
      functions_.push_back(&Records[i]);
      functionStarts_.push_back(FirstRecordOf(i));
    }
}

bool TVIXDocumentationSymbols::LoadESymFile(const std::string& path) {
  Clear();
  // A relative path is taken from the current folder, so that the project's
  // folder is known.
  const std::string internal = plat::FullPath(plat::ToInternalPath(path));
  if (!plat::FileExists(internal)) return false;
  ESymFileName = internal;
  ProjectPath = plat::FolderOf(internal);
  ProjectName = plat::NameOf(ChangeFileExt(internal, ""));
  // Has to come before AttachComments, which finds the sources through the names read here.
  ReadSymbolMap(ChangeFileExt(internal, ".sym"));
  for (const std::string& line : SplitLines(ReadText(internal))) {
    // With IncludeNOLIST off, only lines starting with a capital letter are read. With it on, a
    // lower-case type letter passes too, and ReadRecordLine raises it, so afterwards the two kinds
    // cannot be told apart.
    if (!IncludeNOLIST && (line.size() < 2 || line[0] < 'A' || line[0] > 'Z')) continue;
    ReadRecordLine(line);
  }
  SplitTrailingComments();
  AttachComments();
  return true;
}

void TVIXDocumentationSymbols::ReadSymbolMap(const std::string& path) {
  auto found = plat::FindPathIgnoringCase(path);
  // Without a map SourceFiles stays empty, SourcePath then finds nothing and comments read from
  // sources have no text.
  if (!found) return;
  const std::vector<std::string> lines = SplitLines(ReadText(*found));
  for (const std::string& line : Block(lines, "Project Files:")) {
    std::string name = plat::Trim(line);
    // A record's FileNo is an index into this list, and link entries take no index in it.
    if (name.find(" (link)") == std::string::npos) SourceFiles.push_back(name);
  }
  for (const std::string& line : Block(lines, "Output Files:")) {
    // The name starts after the first 17 characters of the row; a row no longer than that gives an
    // empty name and is skipped.
    std::string name = plat::Trim(line.size() > 17 ? std::string_view(line).substr(17) : std::string_view());
    if (!name.empty()) OutputFiles.push_back(name);
  }
}

bool TVIXDocumentationSymbols::ReadRecordLine(const std::string& line) {
  std::vector<std::string> f;
  if (!SplitFields(line, f) || f.size() < 6) return false;
  TVIXDocumentationSymbol r;
  r.LineType = plat::UpperCase(f[0]);
  r.Scope = plat::UpperCase(f[1]);
  r.Identifier = WithoutDoubleQuotes(f[2]);
  if (!ToInt(f[3], r.FileNo) || !ToInt(f[4], r.LineNo)) return false;
  if (r.LineType == "C") {
    if (!ToInt(f[5], r.Lines)) return false;
  } else {
    r.DataType = WithoutDoubleQuotes(f[5]);
  }
  if (f.size() >= 7) r.Description = WithoutDoubleQuotes(f[6]);
  Records.push_back(std::move(r));
  return true;
}

namespace {

// A local comment written under the function's name.
bool IsCommentOf(const TVIXDocumentationSymbol& c, const TVIXDocumentationSymbol& function) {
  return c.LineType == "C" && c.Scope == "L" && c.Identifier == function.Identifier;
}

// A documentation comment outside functions, which the compiler writes as
// a global one without a name.
bool IsUnnamedDocumentation(const TVIXDocumentationSymbol& c) {
  return c.LineType == "C" && c.Scope == "G" && c.Identifier.empty() && c.IsDocumentationComment();
}

// "*Notes", "*:Notes" or "*^Notes": the name of the documentation comment
// that `text` begins with, as the compiler forms it.
size_t CommentNameLength(std::string_view text) {
  // Counts the leading '*' without testing for it, so callers must have done that. For "*:Notes on
  // use" the result is 7, leaving " on use" as the text.
  size_t end = text.size() > 1 && (text[1] == ':' || text[1] == '^') ? 2 : 1;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
  return end;
}

}  // namespace

void TVIXDocumentationSymbols::SplitTrailingComments() {
  std::vector<TVIXDocumentationSymbol> records;
  records.reserve(Records.size());
  std::string function;  // the global function whose records these are
  for (TVIXDocumentationSymbol& r : Records) {
    // A function that is not global empties the name, so no comments are split off until the next
    // global one.
    if (r.LineType == "F") function = r.Scope == "G" ? r.Identifier : "";
    const bool inFunction = !function.empty() && (r.Scope == "L" || r.LineType == "F");
    const bool documentation = r.LineType != "C" && r.Description.size() > 1 && r.Description[0] == '*';
    records.push_back(std::move(r));
    if (!inFunction || !documentation) continue;
    // Used in place of r, which has been moved from. The reference holds only until the next
    // push_back, so c is complete before it is added.
    const TVIXDocumentationSymbol& owner = records.back();
    TVIXDocumentationSymbol c;
    c.LineType = "C";
    c.Scope = "L";
    c.Identifier = function;
    c.FileNo = owner.FileNo;
    c.LineNo = owner.LineNo;
    const size_t name = CommentNameLength(owner.Description);
    c.Description = owner.Description.substr(0, name);
    c.CommentType = c.Description.size() >= 3 && c.Description[1] == ':' ? 1 : 0;
    // The text comes from the description and not from a source file, so it is escaped here:
    // "*:Notes use {x}" gives "use \{x\}" and then the paragraph mark.
    c.Comment = EscapeRtf(plat::Trim(std::string_view(owner.Description).substr(name)));
    if (c.CommentType == 1) c.Comment += "\\par ";
    c.Trailing = true;
    // Placed right behind its owner, so Select meets it among the records of the same function.
    records.push_back(std::move(c));
  }
  Records = std::move(records);
}

bool TVIXDocumentationSymbols::Unbroken(int fileNo, int from, int to) const {
  const std::string path = SourcePath(fileNo);
  // A source that cannot be read, or ends too early, counts as broken, so the comment is not given
  // to the function.
  if (path.empty() || from < 1) return false;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int n = 1; n < to; ++n) {
    if (!std::getline(in, line)) return false;
    if (n >= from && plat::Trim(line).empty()) return false;
  }
  return true;
}

size_t TVIXDocumentationSymbols::FirstRecordOf(size_t at) const {
  const TVIXDocumentationSymbol& function = Records[at];
  size_t first = at;
  int below = function.LineNo;  // the first line of what is taken so far
  while (first > 0) {
    const TVIXDocumentationSymbol& c = Records[first - 1];
    // A documentation comment belongs to the function when it stands right
    // above its head (or above another of its comments) without a blank
    // line between; one set apart is the file's.
    const bool above = IsCommentOf(c, function) || (IsUnnamedDocumentation(c) && c.FileNo == function.FileNo &&
                                                    c.LineNo < below && Unbroken(c.FileNo, c.LineNo, below));
    if (!above) break;
    below = c.LineNo;
    --first;
  }
  return first;
}

void TVIXDocumentationSymbols::AttachComments() {
  for (size_t i = 0; i < Records.size(); ++i) {
    TVIXDocumentationSymbol& r = Records[i];
    if (r.Trailing) continue;
    if (r.IsDocumentationComment()) {
      // Set before the text is read, because ReadCommentText looks at it to decide whether lines
      // become paragraphs.
      r.CommentType = (r.Description.size() >= 3 && r.Description[1] == ':') ? 1 : 0;
      std::string text = ReadCommentText(r);
      // Cuts as many characters as the description has, so "*Notes on use" with the description
      // "*Notes" leaves "on use".
      if (r.Description.size() < text.size()) text.erase(0, r.Description.size());
      r.Comment = plat::Trim(text);
      // A paragraph mark at the end keeps its blank, so that the template's
      // next letter cannot join the control word.
      if (r.CommentType == 1 && r.Comment.ends_with("\\par")) r.Comment += ' ';
    } else if (r.LineType == "F") {
      // Collects only the comments under the function's name directly before it. Documentation
      // ones among them are left out, since they keep their text in their own record.
      size_t first = i;
      while (first > 0 && IsCommentOf(Records[first - 1], r)) --first;
      std::string comment;
      for (size_t k = first; k < i; ++k)
        if (!Records[k].IsDocumentationComment()) comment += ReadCommentText(Records[k]) + " ";
      r.Comment = plat::Trim(comment);
    }
  }
}

std::string TVIXDocumentationSymbols::SourcePath(int fileNo) const {
  if (fileNo < 0 || fileNo >= int(SourceFiles.size())) return "";
  std::string name = plat::ToInternalPath(SourceFiles[fileNo]);
  // Relative names in the map are taken from the folder of the .esym file, not from the current
  // folder.
  if (!plat::IsAbsolutePath(name)) name = plat::JoinPath(ProjectPath, name);
  auto found = plat::FindPathIgnoringCase(name);
  return found && plat::FileExists(*found) ? *found : "";
}

std::string TVIXDocumentationSymbols::ReadCommentText(const TVIXDocumentationSymbol& record) const {
  const std::string path = SourcePath(record.FileNo);
  if (path.empty() || record.LineNo < 1) return "";
  std::ifstream in(path, std::ios::binary);
  std::string line, text;
  for (int skip = 1; skip < record.LineNo; ++skip)
    if (!std::getline(in, line)) return "";
  const bool documentation = record.IsDocumentationComment();
  CommentStyle style = CommentStyle::Unknown;
  // Stops at the end of the file even when the record promises more lines, and returns what was
  // read up to there.
  for (int n = 0; n < record.Lines && std::getline(in, line); ++n) {
    std::string part = StripCommentMarks(line, style);
    if (documentation) part = EscapeRtf(part);
    if (record.CommentType == 1)
      text += part + "\\par ";
    else
      text = plat::Trim(text + part) + " ";
  }
  return record.CommentType == 1 ? text : plat::Trim(text);
}

const TVIXDocumentationSymbol* TVIXDocumentationSymbols::Function(int n) const {
  CheckSelections();
  return n >= 1 && n <= int(functions_.size()) ? functions_[n - 1] : nullptr;
}

// The returned list belongs to the cache and stays valid while Records is unchanged; adding other
// selections to the map does not move it. `scope` filters only when n is 0. For a function,
// records after the head must be local, while those above it may have any scope.
const std::vector<const TVIXDocumentationSymbol*>& TVIXDocumentationSymbols::Select(int n, char kind, char scope,
                                                                                   bool documentationOnly) const {
  CheckSelections();
  const SelectionKey key{n, kind, scope, documentationOnly};
  // An unknown function number is kept too, as an empty list.
  if (auto kept = selections_.find(key); kept != selections_.end()) return kept->second;
  std::vector<const TVIXDocumentationSymbol*>& out = selections_[key];
  auto take = [&](const TVIXDocumentationSymbol& r, char wantedScope) {
    if (r.LineType.size() == 1 && r.LineType[0] == kind && r.Scope.size() == 1 && r.Scope[0] == wantedScope &&
        (!documentationOnly || r.IsDocumentationComment()))
      out.push_back(&r);
  };
  if (n == 0) {
    // The comments above a function's head are its own.
    size_t f = 0;
    for (size_t i = 0; i < Records.size(); ++i) {
      while (f < functions_.size() && size_t(functions_[f] - Records.data()) < i) ++f;
      // f is the first function whose head is not before record i. With heads at 5 and 9 and
      // starts at 3 and 9, records 3 to 5 are passed over and 6 to 8 are tested against `scope`.
      if (f == functions_.size() || i < functionStarts_[f]) take(Records[i], scope);
    }
    return out;
  }
  const TVIXDocumentationSymbol* function = Function(n);
  if (!function) return out;
  // The function's records: the comments just above its head, then those
  // after it up to the next function.
  const size_t at = size_t(function - Records.data());
  for (size_t i = functionStarts_[size_t(n - 1)]; i < at; ++i) take(Records[i], Records[i].Scope[0]);
  // Stops at an F record of any scope, so what follows a function that is not global is not
  // counted under the one before it.
  for (size_t i = at + 1; i < Records.size() && Records[i].LineType != "F"; ++i) take(Records[i], 'L');
  return out;
}

namespace {

std::string FieldOf(const std::vector<const TVIXDocumentationSymbol*>& list, int k, SymbolField field) {
  // k counts from 1, and a row outside the list gives empty text.
  if (k < 1 || k > int(list.size())) return "";
  const TVIXDocumentationSymbol& r = *list[k - 1];
  switch (field) {
    case SymbolField::Id: return r.Identifier;
    case SymbolField::Type: return r.DataType;
    default: return r.Description;
  }
}

}  // namespace

int TVIXDocumentationSymbols::FunctionCount() const {
  CheckSelections();
  return int(functions_.size());
}
std::string TVIXDocumentationSymbols::FunctionName(int n) const {
  const auto* f = Function(n);
  return f ? f->Identifier : "";
}
std::string TVIXDocumentationSymbols::FunctionComment(int n) const {
  const auto* f = Function(n);
  return f ? f->Comment : "";
}
// Each count passes Select the same arguments as the matching field query below, so row k of one
// is row k of the other. They have to be changed together.
int TVIXDocumentationSymbols::DefineCount(int n) const { return int(Select(n, 'D', 'G', false).size()); }
int TVIXDocumentationSymbols::TypeCount(int n) const { return int(Select(n, 'T', 'G', false).size()); }
int TVIXDocumentationSymbols::LocalCount(int n) const { return int(Select(n, 'V', 'L', false).size()); }
int TVIXDocumentationSymbols::CommentCount(int n) const { return int(Select(n, 'C', 'G', true).size()); }
int TVIXDocumentationSymbols::GlobalCount() const { return int(Select(0, 'V', 'G', false).size()); }
std::string TVIXDocumentationSymbols::DefineField(int k, int n, SymbolField field) const {
  return FieldOf(Select(n, 'D', 'G', false), k, field);
}
std::string TVIXDocumentationSymbols::TypeField(int k, int n, SymbolField field) const {
  return FieldOf(Select(n, 'T', 'G', false), k, field);
}
std::string TVIXDocumentationSymbols::LocalField(int k, int n, SymbolField field) const {
  return FieldOf(Select(n, 'V', 'L', false), k, field);
}
std::string TVIXDocumentationSymbols::GlobalField(int k, SymbolField field) const {
  return FieldOf(Select(0, 'V', 'G', false), k, field);
}
std::string TVIXDocumentationSymbols::CommentName(int k, int n) const {
  std::string name = FieldOf(Select(n, 'C', 'G', true), k, SymbolField::Description);
  // rfind from position 0 tests the beginning only. "*:Notes" loses two characters and "*Notes"
  // one, and both give "Notes"; an empty name loses none.
  size_t marks = name.rfind("*:", 0) == 0 ? 2 : (name.rfind('*', 0) == 0 ? 1 : 0);
  return name.substr(marks);
}
std::string TVIXDocumentationSymbols::CommentText(int k, int n) const {
  const auto& list = Select(n, 'C', 'G', true);
  // Returns the text prepared during the load, so no source file is opened here.
  return k >= 1 && k <= int(list.size()) ? list[k - 1]->Comment : "";
}

}  // namespace orvane
