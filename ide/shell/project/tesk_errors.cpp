/*
 * Turns one line of text from the compiler's error file or a search into a place or a message
 * number. ParseErrorLine first tells the two forms apart: it splits the bracket form itself and,
 * for a quoted line, hands the text behind the closing quote to AfterQuote, which cuts out the
 * position for PositionPart. ParseFindResult takes the same path but gets its file from the
 * caller. The digits end up in Number, which sets the accepted range. No state is kept, and a line
 * that does not fit gives an empty result.
 */
#include "tesk_errors.h"

#include "platform/text.h"

namespace shell {

namespace {

// Blanks around the digits are allowed. The range 0 to 10000000 is checked before the cast, so the
// value fits an int; "", "-3" and "10000001" give none.
std::optional<int> Number(const std::string& text) {
  long long value = 0;
  const std::string t = plat::Trim(text);
  if (t.empty() || !plat::ParseInteger(t, value) || value < 0 || value > 10000000) return std::nullopt;
  return int(value);
}

// The size test must come before line[4] is read; a line that begins with '.' counts only if its
// fifth character is a quote.
bool QuotedForm(const std::string& line) {
  if (line.empty()) return false;
  const char c = line[0];
  return c == '*' || c == '-' || c == '>' || (c == '.' && line.size() > 4 && line[4] == '"');
}

// "l(a,b)" or "l": the line and the columns.
std::optional<ErrorLocation> PositionPart(const std::string& part) {
  ErrorLocation at;
  const size_t open = part.find('(');
  if (open == std::string::npos) {
    const auto line = Number(part);
    if (!line) return std::nullopt;
    at.line = *line;
    return at;
  }
  const size_t comma = part.find(',', open);
  const size_t close = part.rfind(')');
  if (comma == std::string::npos) return std::nullopt;
  const auto line = Number(part.substr(0, open));
  const auto first = Number(part.substr(open + 1, comma - open - 1));
  const auto last =
      Number(part.substr(comma + 1, (close == std::string::npos || close < comma ? part.size() : close) - comma - 1));
  if (!line || !first || !last) return std::nullopt;
  at.line = *line;
  at.firstColumn = *first;
  at.lastColumn = *last;
  return at;
}

// The position part of a quoted line after its closing quote: the text
// between the last blank before the first ':' and that ':'.
std::optional<ErrorLocation> AfterQuote(const std::string& rest) {
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const size_t blank = rest.rfind(' ', colon);
  if (blank == std::string::npos) return std::nullopt;
  return PositionPart(rest.substr(blank + 1, colon - blank - 1));
}

// Finds the first run of digits in [from, end). A start at or beyond the end gives none, so
// callers need not check it.
std::optional<int> DigitsAfter(const std::string& line, size_t from, size_t end) {
  size_t i = from;
  while (i < end && !(line[i] >= '0' && line[i] <= '9')) ++i;
  size_t j = i;
  while (j < end && line[j] >= '0' && line[j] <= '9') ++j;
  return j > i ? Number(line.substr(i, j - i)) : std::nullopt;
}

}  // namespace

std::optional<ErrorLocation> ParseErrorLine(const std::string& line) {
  if (plat::StartsWithIgnoreCase(line, "ERROR")) {
    // The search for the colon starts behind ']' so that nothing within the brackets is taken for
    // the end of the position.
    const size_t bracket = line.find(']');
    if (bracket == std::string::npos) return std::nullopt;
    // " : " ends the line number; a drive's colon in the file name does not.
    size_t colon = line.find(" : ", bracket);
    if (colon == std::string::npos) colon = line.find(':', bracket);
    if (colon == std::string::npos) return std::nullopt;
    const std::string head = plat::TrimRight(line.substr(bracket + 1, colon - bracket - 1));
    // The last blank splits name and number, so a file name may hold blanks: "my file.c 12" gives
    // "my file.c" and 12.
    const size_t blank = head.rfind(' ');
    if (blank == std::string::npos) return std::nullopt;
    const auto number = Number(head.substr(blank + 1));
    ErrorLocation at;
    at.file = plat::Trim(head.substr(0, blank));
    if (!number || at.file.empty()) return std::nullopt;
    at.line = *number;
    at.firstColumn = 0;
    at.lastColumn = int(line.size());
    return at;
  }
  if (!QuotedForm(line)) return std::nullopt;
  const size_t open = line.find('"');
  // A missing opening quote makes close npos too, so the one test below covers both quotes.
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return std::nullopt;
  auto at = AfterQuote(line.substr(close + 1));
  if (!at) return std::nullopt;
  at->file = line.substr(open + 1, close - open - 1);
  return at;
}

std::optional<ErrorLocation> ParseFindResult(const std::string& text, const std::string& file) {
  if (!QuotedForm(text)) return std::nullopt;
  // The match begins at the closing quote; cutting one character later keeps the blank that
  // AfterQuote searches for.
  const size_t at = text.find("\" Line ");
  if (at == std::string::npos) return std::nullopt;
  auto place = AfterQuote(text.substr(at + 1));
  if (!place || place->firstColumn < 0) return std::nullopt;
  place->file = file;
  return place;
}

std::optional<int> MessageNumber(const std::string& line) {
  if (line.empty() || !(line[0] == '*' || line[0] == '-' || line[0] == '>')) return std::nullopt;
  const size_t at = line.find("Error");
  if (at == std::string::npos) return std::nullopt;
  return DigitsAfter(line, at + 5, line.size());
}

std::optional<int> SelectedErrorNumber(const std::string& line) {
  const std::string upper = plat::UpperCase(line);
  const size_t at = upper.find("ERROR");
  // The position found in the upper-case copy is used on the original line, so both must have the
  // same length.
  if (at == std::string::npos || upper.find("ERRORS") != std::string::npos || line.empty()) return std::nullopt;
  return DigitsAfter(line, at + 5, line.size() - 1);
}

std::string ExpandFindTabs(const std::string& text) { return plat::ReplaceAll(text, "\t", "   "); }

}  // namespace shell
