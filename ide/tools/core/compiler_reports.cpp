/*
 * Turns two text reports into plain data for a viewer. Both parsers cut the text with SplitLines,
 * which keeps empty lines, so an index plus one is the line number in error messages.
 * ParseCallTree places each node by its indentation, keeping a path of child positions;
 * ParseStatistics switches a section state on header lines and hands data lines to a StaReader,
 * which fills the StaFile. A bad line discards what was read so far and leaves just the error node
 * or error text.
 */
#include "compiler_reports.h"

#include <algorithm>
#include <filesystem>

#include "platform/safe_file.h"
#include "platform/text.h"

namespace tools {

namespace {

// The lines of a text without their line ends.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Removes the first occurrence of `what`, found ignoring case.
std::string RemoveFirstIgnoreCase(const std::string& s, std::string_view what) {
  const std::string upper = plat::UpperCase(s);
  const size_t at = upper.find(plat::UpperCase(what));
  return at == std::string::npos ? s : s.substr(0, at) + s.substr(at + what.size());
}

}  // namespace

// A quote may open inside a word and stays part of it; a quote of the other kind within it is
// plain text, and one left open runs to the end of the line. The line a "b c" d gives three words.
std::vector<std::string> SplitBlankWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string word;
    char quote = 0;
    for (; i < line.size() && (quote || line[i] != ' '); ++i) {
      if (quote && line[i] == quote) quote = 0;
      else if (!quote && (line[i] == '"' || line[i] == '\'')) quote = line[i];
      word += line[i];
    }
    words.push_back(plat::Trim(word));
  }
  return words;
}

// ---- call tree

std::string TreNode::Text() const { return columns[0] + ";" + columns[1] + ";" + columns[2] + ";" + columns[3]; }

namespace {

std::vector<TreNode> ErrorNode(const std::string& text) {
  TreNode node;
  node.columns[0] = text;
  return {node};
}

std::vector<TreNode> LineError(size_t line) { return ErrorNode("Error in file on line " + std::to_string(line) + "."); }

// `words` must not be empty. A second word "1/234" gives page "1" and ROM "234"; without a slash
// it is all page and ROM stays empty.
TreNode NodeOfWords(const std::vector<std::string>& words) {
  TreNode node;
  node.columns[0] = words[0];
  if (words.size() > 1) {
    const size_t slash = words[1].find('/');
    node.columns[1] = words[1].substr(0, slash);
    if (slash != std::string::npos) node.columns[2] = words[1].substr(slash + 1);
  }
  if (words.size() > 2) node.columns[3] = RemoveFirstIgnoreCase(words[2], "RAM=");
  return node;
}

}  // namespace

// Depths 0, 1, 2, 1 take the path through {0}, {0,0}, {0,0,0} and, cut back to {0,0}, to {0,1}.
// Empty text gives no nodes and no error.
std::vector<TreNode> ParseCallTree(std::string_view text) {
  std::vector<TreNode> top;
  // The path of child positions from the top level to the node added last.
  std::vector<size_t> path;
  // `levels` counts from 1, so node(path.size()) is the node added last and node(path.size() - 1)
  // its parent. Adding nodes can move them in memory, so the reference is fetched anew for each
  // line.
  const auto node = [&](size_t levels) -> TreNode& {
    TreNode* n = &top[path[0]];
    for (size_t i = 1; i < levels; ++i) n = &n->children[path[i]];
    return *n;
  };
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t number = 1; number <= lines.size(); ++number) {
    std::string line = lines[number - 1];
    if (number == 1 && (line.size() < 2 || uint8_t(line[0]) != 0xC0 || uint8_t(line[1]) != 0xC4))
      return ErrorNode("Not a valid \".tre\" file.");
    // Each level is three characters wide and its first one decides; the two characters before the
    // name are cut after that. Six blanks, C0 C4 and a name give depth 2.
    size_t depth = 0;
    while (!line.empty() && (line[0] == ' ' || uint8_t(line[0]) == 0xB3)) {
      ++depth;
      line.erase(0, 3);
    }
    if (!line.empty()) line.erase(0, 2);
    const std::vector<std::string> words = SplitBlankWords(line);
    if (words.empty()) continue;
    TreNode added = NodeOfWords(words);
    while (!path.empty() && path.size() - 1 > depth) path.pop_back();
    if (depth == 0) {
      top.insert(top.begin(), std::move(added));
      path = {0};
    } else if (!path.empty() && path.size() == depth) {
      auto& children = node(path.size()).children;
      children.push_back(std::move(added));
      path.push_back(children.size() - 1);
    } else if (!path.empty() && path.size() - 1 == depth) {
      auto& siblings = node(path.size() - 1).children;
      siblings.push_back(std::move(added));
      path.back() = siblings.size() - 1;
    } else {
      // The line is more than one level deeper than the node before it, or is indented with no
      // node above it.
      return LineError(number);
    }
  }
  return top;
}

std::vector<TreNode> LoadCallTree(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  std::string text;
  if (std::string error; !plat::ReadWholeFile(path, text, error)) return LineError(1);
  return ParseCallTree(text);
}

// ---- statistics

namespace {

// The section a header line selects (0: none); the ROM line is also data.
int SectionOfLine(const std::string& line) {
  // The key is compared with its leading blank, as in " SEGMENT", so the line must come untrimmed.
  // The result is the place in the list plus one.
  if (line.size() <= 8) return 0;
  const std::string key = plat::UpperCase(line.substr(0, 8));
  const char* const keys[] = {"ROM USED", "LINES ST", "PAGE ROM", "PROGRAM ", " SEGMENT", "THE FOLL"};
  for (int i = 0; i < 6; ++i)
    if (key == keys[i]) return i + 1;
  return 0;
}

// Reads one data line of `state`; false when it is invalid.
class StaReader {
 public:
  explicit StaReader(StaFile& sta) : sta_(sta) {}
  bool Line(int state, const std::string& line) {
    switch (state) {
      case 1: return Memory(line);
      case 2: return File(line);
      case 3: return Function(line);
      case 4: return Metric(line);
      case 5: return Segment(line);
      default: return true;
    }
  }

 private:
  bool Memory(const std::string& line) {
    // Lines are told apart only by their count, which works because ParseStatistics drops blank
    // and dash lines first: 1 to 4 are ROM, 5 and 6 RAM, 7 the stack; further ones are ignored.
    switch (++memoryLines_) {
      case 1: sta_.rom[0] = plat::Trim(RemoveFirstIgnoreCase(line, "ROM USED: ")); break;
      case 2:
      case 3:
      case 4: sta_.rom[size_t(memoryLines_ - 1)] = line; break;
      case 5: sta_.ram[0] = plat::Trim(RemoveFirstIgnoreCase(line, "RAM USED: ")); break;
      case 6: sta_.ram[1] = line; break;
      case 7: sta_.stack = plat::Trim(RemoveFirstIgnoreCase(line, "STACK USED: ")); break;
      default: break;
    }
    return true;
  }
  bool File(const std::string& line) {
    const std::vector<std::string> w = SplitBlankWords(line);
    if (w.size() < 3) return false;
    if (w.size() == 3) {
      sta_.linesTotal = w[0];
      sta_.statementsTotal = w[1];
    } else {
      sta_.files.push_back({w[0], w[1], w[2], line.substr(line.find(w[3]))});
    }
    return true;
  }
  // Page ROM % RAM [Volume Diff] Function: an inline function has "Inline"
  // in place of Page ROM %, a function without code nothing there.
  bool Function(const std::string& line) {
    const std::vector<std::string> w = SplitBlankWords(line);
    const bool isInline = !w.empty() && plat::UpperCase(w[0]) == "INLINE";
    // Five or more words mean that Page, ROM and % are there: "0 193 9 5 main" has lead 3 and rest
    // 2, "Inline 5 main" lead 1 and rest 2, "5 main" lead 0 and rest 2. Six plain words leave a
    // rest of 3 and are refused.
    const size_t lead = isInline ? 1 : (w.size() >= 5 ? 3 : 0);
    const size_t rest = w.size() - lead;  // RAM [Volume Diff] Function
    if (rest != 2 && rest != 4) return false;
    std::array<std::string, 7> row;
    std::copy(w.begin(), w.begin() + std::ptrdiff_t(lead), row.begin());
    row[3] = w[lead];
    if (rest == 4) row[4] = w[lead + 1], row[5] = w[lead + 2];
    row[6] = w.back();
    sta_.functions.push_back(row);
    return true;
  }
  bool Metric(const std::string& line) {
    // The first metric line fixes the value column for the whole section: "Total 40" sets it to 6,
    // the place after its last blank. Later lines are cut there, so names may hold blanks; min
    // keeps substr within a shorter line.
    if (valueColumn_ == std::string::npos) {
      const std::string trimmed = plat::TrimRight(line);
      const size_t blank = trimmed.rfind(' ');
      if (blank == std::string::npos) return false;
      valueColumn_ = blank + 1;
    }
    const size_t at = std::min(valueColumn_, line.size());
    sta_.metrics.push_back({plat::Trim(line.substr(0, at)), plat::Trim(line.substr(at))});
    return true;
  }
  bool Segment(const std::string& line) {
    const std::vector<std::string> w = SplitBlankWords(line);
    if (w.size() != 3) return false;
    sta_.segments.push_back({w[0], w[1], w[2]});
    return true;
  }

  StaFile& sta_;
  int memoryLines_ = 0;
  size_t valueColumn_ = std::string::npos;
};

StaFile LineErrorOf(size_t line) {
  StaFile sta;
  sta.error = "Error in file at line " + std::to_string(line) + ".";
  return sta;
}

// A separator of dashes, or blanks only.
bool Blank(const std::string& trimmed) { return trimmed.find_first_not_of("- ") == std::string::npos; }

}  // namespace

StaFile ParseStatistics(std::string_view text) {
  StaFile sta;
  StaReader reader(sta);
  int state = 0;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t number = 1; number <= lines.size(); ++number) {
    const std::string& raw = lines[number - 1];
    if (const int section = SectionOfLine(raw)) {
      state = section;
      // Section 6 ends the report. Only the ROM header goes on to the reader, since it holds the
      // first ROM value itself.
      if (section == 6) break;
      if (section != 1) continue;
    }
    const std::string line = plat::Trim(raw);
    if (Blank(line)) continue;
    if (!reader.Line(state, line)) return LineErrorOf(number);
  }
  return sta;
}

// `sta` is left alone when false comes back; an unreadable file still gives true so that its error
// can be shown.
bool LoadStatistics(const std::string& path, StaFile& sta) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::string text;
  std::string error;
  sta = plat::ReadWholeFile(path, text, error) ? ParseStatistics(text) : LineErrorOf(1);
  return true;
}

// Only digits are let through, so "9%" and "-5" get no bar. "50" between 10 and 110 gives a bar
// from 11 to 10 + 50 * 100 / 100 = 60.
BarSpan PercentBar(std::string_view text, int left, int right) {
  long long value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
      !plat::ParseInteger(text, value) || value <= 0)
    return {};
  return {left + 1, int(left + value * (right - left) / 100), true};
}

}  // namespace tools
