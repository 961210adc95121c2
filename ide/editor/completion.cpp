/*
 * Handles the text behind the completion pop-up and the parameter hint. An entry is one string: a
 * kind word, a blank, the name with its parameters and perhaps a tab with a type. Candidates are
 * first chosen by prefix, then narrowed by the pop-up's token, and the chosen entry is turned into
 * the text to insert. For hints, the scan finds the function and parameter number at the cursor,
 * and the split cuts the hint text around that parameter.
 */
#include "completion.h"

#include <algorithm>

#include "platform/text.h"

namespace editor {

namespace {
std::string Upper(std::string_view s) { return plat::UpperCase(s); }
bool BeginsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
}  // namespace

// Cuts at the first blank, so "function main(int a)" gives "main(int a)"; without a blank the
// whole entry is the name. The result points into the entry and must not outlive it.
std::string_view EntryName(std::string_view entry) {
  const size_t blank = entry.find(' ');
  return blank == std::string_view::npos ? entry : entry.substr(blank + 1);
}

EntryColumns EntryColumnsOf(std::string_view entry) {
  const std::string_view text = EntryName(entry);
  const size_t tab = text.find('\t');
  if (tab == std::string_view::npos) return {text, {}};
  std::string_view name = text.substr(0, tab);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return {name, text.substr(tab + 1)};
}

EntryKind EntryKindOf(std::string_view entry) {
  const size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return ekIdentifier;
  static const char* const words[] = {"VAR", "PROPERTY", "EVENT", "METHOD", "FUNCTION", "PROCEDURE"};
  const std::string word = Upper(entry.substr(0, blank));
  // The words stand in the order of EntryKind after ekIdentifier, hence i + 1: "PROPERTY" at index
  // 1 is ekProperty, 2.
  for (int i = 0; i < 6; ++i)
    if (word == words[i]) return EntryKind(i + 1);
  return ekIdentifier;
}

int KindImageOf(EntryKind kind) {
  switch (kind) {
    case ekVariable: return kiVariable;
    case ekProperty: return kiProperty;
    case ekEvent: return kiEvent;
    case ekMethod: return kiMethod;
    case ekFunction:
    case ekProcedure: return kiProcedure;
    default: return -1;
  }
}

std::vector<std::string> CompletionCandidates(const std::vector<std::string>& entries, const std::string& prefix) {
  std::vector<std::string> out;
  const std::string p = Upper(prefix);
  for (const auto& e : entries)
    if (p.empty() || BeginsWith(Upper(EntryName(e)), p)) out.push_back(e);
  return out;
}

std::vector<std::string> FilterCompletion(const std::vector<std::string>& candidates, const std::string& token) {
  std::vector<std::string> out;
  const std::string t = Upper(token);
  for (const auto& c : candidates) {
    std::string name = Upper(EntryName(c));
    // Typing after a dot supplies just the member part, so "Memo.Lines" is matched as "LINES" and
    // the token "li" finds it.
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(0, dot + 1);
    if (t.empty() || BeginsWith(name, t)) out.push_back(c);
  }
  return out;
}

std::string CompletionInsertText(const std::string& entry, bool& parens) {
  std::string text(EntryName(entry));
  parens = entry.find('(') != std::string::npos;
  // "main(int a)" is cut to "main" here and then gets its empty parentheses back.
  const size_t end = text.find_first_of(" (;");
  if (end != std::string::npos) text.erase(end);
  if (parens) text += "()";
  return text;
}

int CompletionListWidth(const std::vector<std::string>& entries, const TextMetrics& metrics, bool showImages,
                        int scrollBarWidth) {
  int kindWidth = 0, widest = 0;
  for (const auto& e : entries) {
    const size_t blank = e.find(' ');
    // The widest kind word sets one column width, which is then charged to each entry that has a
    // kind word, however short its own is.
    if (blank != std::string::npos) kindWidth = std::max(kindWidth, metrics.TextWidth(std::string_view(e).substr(0, blank + 1)));
  }
  for (const auto& e : entries) {
    std::string_view name = EntryName(e);
    const size_t paren = name.find('(');
    int w = (name.size() == e.size() ? 0 : kindWidth) + metrics.TextWidth(name.substr(0, paren), fsBold);
    if (paren != std::string_view::npos) w += metrics.TextWidth(name.substr(paren));
    widest = std::max(widest, w);
  }
  return widest + scrollBarWidth + 28 - (showImages ? 0 : 20);
}

// Walks left from the cursor. In "foo(a, b" with column 8 it passes one comma and stops at the
// parenthesis, giving "foo" and parameter 1. The parameter count means something only when found
// is true.
HintScan ScanParameterHint(std::string_view line, int column, const THintParameter& chars) {
  HintScan scan;
  int blanks = 0;
  for (int i = std::min(column, int(line.size())) - 1; i >= 0; --i) {
    const char c = line[size_t(i)];
    blanks = c == ' ' ? blanks + 1 : 0;
    if (blanks == 5 || c == chars.HintCharEnd) return scan;
    if (c == chars.HintCharWriteDelimiter) ++scan.parameter;
    if (c != chars.HintCharStart) continue;
    int start = i;
    // The name runs back to a blank or a bracket. With a blank right before the opening character
    // it is empty, and the scan reports nothing found.
    while (start > 0) {
      const char p = line[size_t(start - 1)];
      if (p == ' ' || p == chars.HintCharStart || p == chars.HintCharEnd) break;
      --start;
    }
    scan.name = plat::Trim(line.substr(size_t(start), size_t(i - start)));
    scan.found = !scan.name.empty();
    return scan;
  }
  return scan;
}

HintParts SplitParameterHint(std::string_view hint, int parameter, const THintParameter& chars) {
  HintParts parts;
  const size_t open = hint.find(chars.HintCharStart);
  std::string_view list = open == std::string_view::npos ? hint : hint.substr(open + 1);
  list = list.substr(0, list.find(chars.HintCharEnd));
  int index = 0;
  for (char c : list) {
    const bool delimiter = c == chars.HintCharWriteDelimiter || c == chars.HintCharDelimiter;
    if (delimiter) ++index;
    // A delimiter that leads up to the current parameter belongs to `before`, a later one to
    // `after`. For "(int a; int b)" and parameter 1, `before` is "int a;" and `current` is " int
    // b"; for parameter 0, `after` is "; int b".
    std::string& part = index < parameter || (delimiter && index == parameter) ? parts.before
                        : index == parameter                                  ? parts.current
                                                                              : parts.after;
    part += c;
  }
  if (parts.before.empty() && parts.current.empty() && parts.after.empty()) parts.before = "()";
  parts.mode = parts.current.empty() ? 1 : 2;
  return parts;
}

}  // namespace editor
