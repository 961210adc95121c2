#pragma once
// The compiler's call tree (.tre) and statistics (.sta) files as their
// viewers show them: a tree of functions with page, ROM and RAM, and the
// five sections of the statistics page. Bad files give the viewers' own
// error node or line instead of their contents.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Words separated by runs of blanks; text in single or double quotes is
// one word even with blanks inside. Each word trimmed.
std::vector<std::string> SplitBlankWords(std::string_view line);

// ---- call tree

struct TreNode {
  std::array<std::string, 4> columns;  // Item, Page, ROM, RAM
  std::vector<TreNode> children;
  std::string Text() const;  // the columns joined by ";"
};

// The top-level nodes of a call-tree file's text (a line at depth 0 goes
// above those before it). A file not starting with the bytes C0 C4 gives
// the one node "Not a valid ".tre" file."; a line deeper than its place
// allows gives "Error in file on line N.".
std::vector<TreNode> ParseCallTree(std::string_view text);
// The file's tree; empty when the file does not exist, the error node of
// its first line when it cannot be read.
std::vector<TreNode> LoadCallTree(const std::string& path);

// ---- statistics

struct StaFile {
  std::array<std::string, 4> rom;  // ROM lines 1 to 4 ("193 (9%)", ...)
  std::array<std::string, 2> ram;
  std::string stack;
  // Lines, Statements, %, Files
  std::vector<std::array<std::string, 4>> files;
  std::string linesTotal, statementsTotal;
  // Page, ROM, %, RAM, Volume, Diff, Functions
  std::vector<std::array<std::string, 7>> functions;
  std::vector<std::array<std::string, 2>> metrics;
  // Segment, Used, Free
  std::vector<std::array<std::string, 3>> segments;
  // "Error in file at line N." for a bad line; everything else is then empty.
  std::string error;
};

StaFile ParseStatistics(std::string_view text);
// False when the file does not exist (nothing to show); a file that cannot
// be read gives the error of its first line.
bool LoadStatistics(const std::string& path, StaFile& sta);

// The percentage bar of a cell from `left` to `right` (exclusive): a cell
// whose text is an integer above 0 gets a bar from left + 1 to left +
// value * width / 100; other text none (width 0 returned).
struct BarSpan {
  int from = 0, to = 0;
  bool shown = false;
};
BarSpan PercentBar(std::string_view text, int left, int right);

}  // namespace tools
