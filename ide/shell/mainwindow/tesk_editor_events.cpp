/*
 * Answers the editor's questions from text, numbers and one callback, so a window is not needed to
 * run it. The expression scan goes backwards from the cursor, and HintToken adds the rest of the
 * identifier to its right. Text is indexed from 0 inside, while GetIdentifierAt and BreakSyncItems
 * hand out numbers that start at 1. BreakpointLineCount alone remembers anything between calls.
 */
#include "tesk_editor_events.h"

#include <algorithm>

#include "platform/text.h"

namespace shell {

const char* const kHintMeasureText = "0123456789ABCDEFGHIJKLNMOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

namespace {

// Stand-ins for "(*" and "->" while an expression is scanned.
constexpr char kDerefMarker = 1, kArrowMarker = 2;

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsExpressionChar(char c) {
  return IsIdentifierChar(c) || c == '.' || c == '(' || c == ')' || c == '[' || c == ']' || c == kDerefMarker ||
         c == kArrowMarker;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') lines.emplace_back();
    else lines.back() += text[i];
  }
  return lines;
}

}  // namespace

std::string ExtractExpression(const std::string& text) {
  // Each pair shrinks to one marker character that the backward scan accepts, while a lone '-' or
  // '*' still ends the expression: "a-p->x" gives "p->x".
  const std::string t =
      plat::ReplaceAll(plat::ReplaceAll(text, "(*", std::string(1, kDerefMarker)), "->", std::string(1, kArrowMarker));
  size_t start = t.size();
  while (start > 0) {
    const size_t i = start - 1;
    const char c = t[i];
    if (!IsExpressionChar(c)) break;
    // A ')' passes at the end of the text or before a member access; otherwise it closes something
    // else, so "(a)b" gives "b".
    if (c == ')' && i + 1 < t.size() && t[i + 1] != '.' && t[i + 1] != kArrowMarker) break;
    if (c == '(' && i > 0 && t[i - 1] != '.') break;
    start = i;
  }
  return plat::ReplaceAll(plat::ReplaceAll(t.substr(start), std::string(1, kDerefMarker), "(*"),
                          std::string(1, kArrowMarker), "->");
}

IdentifierAt GetIdentifierAt(const std::string& text, int column, bool allowLeadingDigit) {
  const int length = int(text.size());
  if (length == 0 || column < 1) return {};
  // A column just past a word still finds it, because the leftward scan starts one character
  // before it: in "a = count;" columns 5 to 10 give "count" with columns 5 and 9.
  const int at = std::min(column - 1, length);
  int start = at;
  while (start > 0 && IsIdentifierChar(text[size_t(start - 1)])) --start;
  if (start > 0 && text[size_t(start - 1)] == '#') --start;
  int end = at - 1;
  while (end + 1 < length && IsIdentifierChar(text[size_t(end + 1)])) ++end;
  // `end` moves only onto identifier characters, so blanks after a lone "#use" stay out; "#use
  // delay" comes back whole, columns 1 to 10.
  if (plat::UpperCase(text.substr(size_t(start), 4)) == "#USE") {
    int next = end + 1;
    while (next < length && (text[size_t(next)] == ' ' || text[size_t(next)] == '\t')) ++next;
    while (next < length && IsIdentifierChar(text[size_t(next)])) end = next++;
  }
  if (end < start) return {};
  const char first = text[size_t(start)];
  if (!allowLeadingDigit && first >= '0' && first <= '9') return {};
  return {text.substr(size_t(start), size_t(end - start + 1)), start + 1, end + 1};
}

std::string HintToken(const std::string& line, int x) {
  x = std::clamp(x, 0, int(line.size()));
  std::string prefix = line.substr(0, size_t(x));
  // Taken before the cuts below, which shorten only the text searched for a member access: the '.'
  // in "a.b = c" must not make c a member.
  std::string token = ExtractExpression(prefix);
  for (const char cut : {'=', ';'})
    if (const size_t at = prefix.find(cut); at != std::string::npos) prefix.erase(0, at + 1);
  bool member = prefix.find('.') != std::string::npos || prefix.find("->") != std::string::npos;
  size_t stop = size_t(x);
  while (stop < line.size() && IsIdentifierChar(line[stop])) token += line[stop++];
  member = member || stop == line.find('.') || stop == line.find("->");
  if (member) token += '.';
  return token;
}

bool IsSourceFileName(const std::string& fileName) {
  const size_t dot = fileName.find_last_of("./");
  if (dot == std::string::npos || fileName[dot] != '.') return false;
  const std::string ext = plat::UpperCase(fileName.substr(dot));
  return ext == ".C" || ext == ".H";
}

TBreakSyncItems BreakSyncItems(const std::string& fileName, int lineCount,
                               const std::function<bool(int line)>& carriesBreakpoint) {
  TBreakSyncItems items{fileName, {}};
  for (int line = 0; line < lineCount; ++line)
    if (carriesBreakpoint(line)) items.Lines.push_back(line + 1);
  return items;
}

bool BreakpointLineCount::Changed(int lineCount) {
  // As 0 is recorded at the start, a first count of 1 reports no change; a count of 10 stores 9,
  // and 10 again gives false.
  if (lineCount == recorded_ + 1) return false;
  recorded_ = lineCount - 1;
  return true;
}

OfficeHint FormatOfficeHint(const std::string& text, bool editorControl, int charWidth) {
  OfficeHint hint;
  hint.notes = text;
  std::vector<std::string> lines = SplitLines(text);
  // A single line followed by a line break counts as two lines here, giving a title, empty notes
  // and the minimum width of 75.
  if (!editorControl || lines.size() < 2) return hint;
  hint.title = plat::Trim(lines.front());
  lines.erase(lines.begin());
  std::string notes;
  for (size_t i = 0; i < lines.size(); ++i) notes += (i ? "\n" : "") + lines[i];
  std::replace(notes.begin(), notes.end(), '\t', ' ');
  hint.notes = plat::Trim(notes);
  size_t longest = 0;
  for (const std::string& line : SplitLines(hint.notes)) longest = std::max(longest, line.size());
  hint.width = std::max(75, charWidth * int(longest));
  return hint;
}

// Both ends of the range are included, so '(' leaves the scan alone while ')' restarts it.
bool RestartsFolding(char key) { return !(key == 27 || (key >= '!' && key <= '(') || key == '-'); }

}  // namespace shell
