/*
 * Writes either a call tree or a statistics report, chosen by the requested name, next to the
 * first source file. The tree is built in memory before it is drawn, because each row's connector
 * depends on whether a sibling follows. The statistics run in a fixed order: source totals come
 * first and serve as divisors, then the function table prints its rows and returns the sums from
 * which the program metrics are worked out. FunctionTable also writes to the shared function
 * records.
 */
#include "output/kx_out_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "backend/kx_prc_tree.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_files.h"
#include "output/kx_out_file.h"
#include "output/kx_out_usage.h"
#include "platform/paths.h"

namespace lusk {

namespace {

std::string N(uint32_t value) { return std::to_string(value); }
std::string Right(uint32_t value, size_t width) { return RIGHT_ALIGNED(N(value), width); }

std::string OneDecimal(double value, size_t width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*.1f", int(width), value);
  return text;
}

// Gives "?" when the function has no page image (255) or its index lies outside the image list; a
// negative page is shown as 0.
std::string PageText(const FUNCTION_RECORD& f) {
  if (f.page_image == 255) return "?";
  const IMAGES_TYPE& images = PAGE_IMAGES();
  return f.page_image < images.size() ? N(uint32_t(std::max(images[f.page_image].page, 0))) : "?";
}

std::string FunctionName(uint16_t f) { return SYMBOL_NAME_TEXT(FUNCTION(f).symbol); }

// The tree of calls below function `f`; a function already on the path is
// shown without its calls again, so a cycle ends.
struct TreeNode {
  std::string text;
  std::vector<TreeNode> children;
};

TreeNode BuildTreeNode(uint16_t f, std::vector<uint16_t>& path) {
  TreeNode node;
  const FUNCTION_RECORD& r = FUNCTION(f);
  node.text = FunctionName(f);
  // Page and size appear only for functions with code of their own, as in "0/120" for 120 words on
  // page 0.
  if (r.code_size != 0) node.text += "  " + std::string(r.page_image == 255 ? "?" : PageText(r)) + "/" + N(r.code_size);
  if (r.kind == FK_INLINE) node.text += "  (Inline)";
  node.text += "  Ram=" + N(r.total);
  // The function whose locals were being placed when the link stopped.
  if (f == CURRENT_LOCALS_FUNCTION()) node.text += " <==";
  // Only the current chain of callers is searched. With main calling a, a calling b and b calling
  // a, the second a is printed without children, while a function called from two separate places
  // is expanded under both.
  if (std::find(path.begin(), path.end(), f) != path.end()) return node;
  path.push_back(f);
  for (uint16_t e = r.first_edge; e != 0; e = CALL_EDGE(e).next) node.children.push_back(BuildTreeNode(CALL_EDGE(e).callee, path));
  // Taking the function off again lets later branches expand it and leaves the path empty for the
  // next root.
  path.pop_back();
  return node;
}

// Bit k of `bars` says that the ancestor at level k still has siblings to come, so its column
// needs a vertical bar. A first child of two at level 0 passes on bars = 1, and its children's
// rows start with a bar; the last child leaves the bit clear and its column stays blank.
void DrawTree(OutputTextFile& file, const std::vector<TreeNode>& siblings, size_t level, uint64_t bars) {
  for (size_t i = 0; i < siblings.size(); ++i) {
    std::string line;
    for (size_t k = 0; k < level; ++k) line += (bars >> k) & 1 ? "\xB3  " : "   ";
    const bool last = i + 1 == siblings.size();
    file.Line(line + (last ? "\xC0\xC4" : "\xC3\xC4") + siblings[i].text);
    DrawTree(file, siblings[i].children, level + 1, last || level >= 63 ? bars : bars | (uint64_t(1) << level));
  }
}

void WriteCallTree(OutputTextFile& file, const std::string& requested) {
  const uint16_t main = MAIN_FUNCTION();
  if (main == 0) return;
  std::string base = plat::NameOf(requested);
  // The root row shows the requested name up to its first dot. Below it come main and then the
  // functions of kind FK_ROOT.
  base = base.substr(0, base.find('.'));
  std::vector<uint16_t> path;
  TreeNode root{base, {BuildTreeNode(main, path)}};
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (FUNCTION(f).kind == FK_ROOT) root.children.push_back(BuildTreeNode(f, path));
  DrawTree(file, {root}, 0, 0);
}

struct Totals {
  uint32_t lines = 0, statements = 0, comments = 0;
};

Totals SourceTotals() {
  Totals t;
  for (int n = 0;; ++n) {
    std::string name;
    uint16_t lines = 0, statements = 0, comments = 0;
    GET_SOURCE_FILE_STATS(n, name, lines, statements, comments);
    if (name.empty()) break;
    t.lines += lines;
    t.statements += statements;
    t.comments += comments;
  }
  // Lines and statements divide other figures later, so zero becomes 1. Comments are never a
  // divisor and may stay 0.
  if (t.lines == 0) t.lines = 1;
  if (t.statements == 0) t.statements = 1;
  return t;
}

void FileTable(OutputTextFile& file, const Totals& t) {
  file.Line("Lines Stmts  %   Files");
  file.Line("----- ----- ---  -----");
  for (const SourceFile& f : SOURCE_FILES())
    file.Line(Right(f.lines, 5) + Right(f.statements, 6) + Right(ROUNDED(f.statements * 100.0 / t.statements), 4) +
              "  " + f.name);
  file.Line("----- -----");
  file.Line(Right(t.lines, 5) + Right(t.statements, 6) + " Total");
  file.Line();
}

// Sums over the listed functions. Distinct operators and operands are added per function, so one
// used in two functions counts twice; `counted` takes only functions with a volume above 0.
struct Halstead {
  double n1 = 0, n2 = 0, N1 = 0, N2 = 0, decisions = 0;
  uint32_t counted = 0;
};

Halstead FunctionTable(OutputTextFile& file, uint32_t rom_used) {
  file.Line("Page ROM  %  RAM   Vol Diff  Functions:");
  file.Line("---- --- --- ---   --- ----  ----------");
  Halstead sums;
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
    FUNCTION_RECORD& r = FUNCTION(f);
    // An inline function is listed without being placed, provided main or an interrupt reaches it
    // according to its flags.
    const bool inline_used = r.kind == FK_INLINE && (r.calls_main || r.calls_interrupt);
    if (!r.placed && !inline_used) continue;
    std::string line;
    // Both branches fill 12 columns when the page is one digit: 1 for the page, 7 for the size and
    // 4 for the percentage.
    if (r.code_size != 0)
      line = PageText(r) + Right(r.code_size, 7) + Right(ROUNDED(r.code_size * 100.0 / (rom_used ? rom_used : 1)), 4);
    else
      line = r.kind == FK_INLINE ? " Inline     " : std::string(12, ' ');
    line += Right(r.total, 4);
    // Keeps the division by n2 below defined. The record is held by reference, so the 1 stays in
    // the function table after the report.
    if (r.distinct_operands == 0) r.distinct_operands = 1;
    const double n1 = r.distinct_operators, n2 = r.distinct_operands;
    // With 4 distinct operators, 4 distinct operands and totals of 10 and 6, the volume is 16 *
    // log2(8) = 48 and the difficulty (4 / 2) * (6 / 4) = 3.0.
    const double volume = (r.total_operators + r.total_operands) * std::log2(n1 + n2);
    const double difficulty = (n1 / 2) * (r.total_operands / n2);
    // No operators and one distinct operand give log2(1) = 0, hence no volume. Such a row gets 11
    // blanks, the width of the two columns, but still enters the sums.
    if (volume > 0) {
      line += Right(ROUNDED(volume), 6) + OneDecimal(difficulty, 5);
      ++sums.counted;
    } else {
      line += std::string(11, ' ');
    }
    file.Line(line + "  " + FunctionName(f));
    sums.n1 += n1;
    sums.n2 += n2;
    sums.N1 += r.total_operators;
    sums.N2 += r.total_operands;
    sums.decisions += r.decisions;
  }
  return sums;
}

// The base is slightly below e, so results differ a little from std::log; swapping it could change
// a rounded index.
double BaseLog(double x) { return std::log(x) / std::log(2.71828); }

void ProgramMetrics(OutputTextFile& file, const Halstead& h, const Totals& t) {
  const double functions = h.counted ? h.counted : 1, statements = t.statements;
  const double complexity = h.decisions ? h.decisions : 1, comments = t.comments;
  const double volume = std::log2(h.n1 + h.n2) * (h.N1 + h.N2);
  const double difficulty = (h.N2 / h.n2) * (h.n1 / 2);
  const double effort = volume * difficulty;
  // With no function listed, the sums are 0 and the formulas give values that are not numbers;
  // these are printed as 0.
  auto finite = [](double x) { return std::isfinite(x) ? x : 0.0; };
  file.Line();
  file.Line("Program metrics:");
  file.Line("    Functions               " + N(uint32_t(functions)));
  file.Line("    Statements              " + N(uint32_t(statements)));
  file.Line("    Comments                " + N(uint32_t(comments)));
  file.Line("    Volume (V)              " + N(ROUNDED(finite(volume))));
  file.Line("    Difficilty (D)          " + OneDecimal(finite(difficulty), 0));
  file.Line("    Effort to implement (E) " + N(ROUNDED(finite(effort))));
  // Effort / 1080 is passed on as minutes: 108000 gives 100, shown as "1 hours, 40 minutes".
  file.Line("    Time to implement (T)   " + DURATION_TEXT(ROUNDED(finite(effort) / 1080)));
  file.Line("    Est Delivered Bugs (B)  " + N(ROUNDED(std::pow(finite(effort), 2.0 / 3) / 3000)));
  file.Line("    Cyclomatic Complexity   " + N(uint32_t(complexity)));
  const double mi = 171 - 5.2 * BaseLog(volume / functions) - 0.23 * complexity / functions -
                    16.2 * BaseLog(statements / functions) + 50 * std::sin(std::sqrt(2.4 * comments / functions));
  // A volume of 0 makes the logarithm infinite, and the line is then left out rather than printed
  // as 0.
  if (std::isfinite(mi)) file.Line("    Maintainability (MI)    " + N(ROUNDED(mi)));
}

void SegmentMap(OutputTextFile& file) {
  file.Line();
  file.Line(" Segment     Used  Free");
  file.Line("-----------  ----  ----");
  const std::vector<SEGMENT_RECORD>& table = ROM_SEGMENTS().table;
  for (size_t s = 1; s < table.size(); ++s) {
    const SEGMENT_RECORD& r = table[s];
    // The used words count the page's entry stubs already, laid in the
    // segment that holds them.
    const int32_t free = int32_t(r.end) - r.start - r.used + 1;
    const uint32_t base = uint32_t(r.page) * 512;
    file.Line(HEX_DIGITS(base + r.start, 5) + "-" + HEX_DIGITS(base + r.end, 5) + "  " + Right(r.used, 4) + "  " +
              RIGHT_ALIGNED(std::to_string(free), 4) + "  ");
  }
}

void WriteStatistics(OutputTextFile& file) {
  const Totals t = SourceTotals();
  const RomUsage rom = ROM_USAGE();
  const RamUsage ram = RAM_USAGE();
  const std::string margin(10, ' ');
  file.Line();
  file.Line("ROM used: " + N(rom.used) + " (" + N(rom.percent) + "%)");
  file.Line(margin + N(rom.used_with_fragments) + " (" + N(rom.percent_with_fragments) + "%) including unused fragments");
  file.Line();
  file.Line(margin + N(ROUNDED(double(rom.used) / t.lines)) + " Average locations per line");
  file.Line(margin + N(ROUNDED(double(rom.used) / t.statements)) + " Average locations per statement");
  file.Line();
  file.Line("RAM used: " + N(ram.main_level) + " (" + N(ram.main_percent) + "%) at main() level");
  file.Line(margin + N(ram.worst_case) + " (" + N(ram.worst_percent) + "%) worst case");
  file.Line();
  uint16_t main_depth = 0, root_depth = 0;
  STACK_DEPTH(main_depth, root_depth);
  const uint32_t levels = HARDWARE_STACK_LEVELS();  // one fewer already in a debugger build
  file.Line("Stack used: " + N(uint32_t(main_depth) + root_depth) + " worst case (out of " + N(levels) +
            " total available)");
  file.Line();
  FileTable(file, t);
  // The table is an argument of this call, so its rows are written before the metrics begin.
  ProgramMetrics(file, FunctionTable(file, rom.used), t);
  SegmentMap(file);
  file.Line();
  file.Line();
  file.Line();
}

}  // namespace

std::string DURATION_TEXT(uint32_t minutes) {
  if (minutes < 60) return N(minutes) + " minutes";
  return N(minutes / 60) + " hours, " + N(minutes % 60) + " minutes";
}

void WRITE_TREE_OR_STATISTICS(const std::string& requested) {
  // Matches all upper or all lower case anywhere in the name; ".Tre" gives the statistics.
  const bool tree = requested.find(".TRE") != std::string::npos || requested.find(".tre") != std::string::npos;
  const std::vector<SourceFile> files = SOURCE_FILES();
  std::string first = files.empty() ? std::string() : files[0].name;
  if (!first.starts_with("/")) first = ProjectDirectory() + "/" + first;
  const size_t dot = first.find_last_of('.');
  // The path comes from the first source file, not from the requested name: "/p/main.c" becomes
  // "/p/main.tre" or "/p/main.sta".
  const std::string path = (dot == std::string::npos ? first + "." : first.substr(0, dot + 1)) + (tree ? "tre" : "sta");
  OutputTextFile file(path, tree ? "Call Tree" : "Statistics");
  if (!file.IsOpen()) return;
  if (tree) WriteCallTree(file, requested);
  else WriteStatistics(file);
  file.Finish();
}

}  // namespace lusk
