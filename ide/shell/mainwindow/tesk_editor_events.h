#pragma once
// What the main window's editor handlers decide without a window: the C
// expression that ends before the cursor (completion and hints), the
// identifier under a column (the debugger's hints), the token a hint asks
// the symbol data for, the lines that carry breakpoints after an edit, the
// layout of a several-line hint and the keys that restart the folding scan.
#include <functional>
#include <string>
#include <vector>

namespace shell {

// The C expression that ends at the end of `text`: "if (q->v" gives "q->v",
// "x = foo(a).b" gives "a).b" (the scan stops at a call's parenthesis).
std::string ExtractExpression(const std::string& text);

// The identifier at a 1-based column; "#use" joins the word after it. The
// columns are 1-based; an empty identifier when there is none (or it starts
// with a digit and that is not allowed).
struct IdentifierAt {
  std::string identifier;
  int firstColumn = 0, lastColumn = 0;
};
IdentifierAt GetIdentifierAt(const std::string& text, int column, bool allowLeadingDigit);

// The token a hint for the character at 0-based column `x` of `line` asks
// the symbol data for: the expression left of it, the identifier's rest,
// and "." after a member or a structure followed by "." or "->".
std::string HintToken(const std::string& line, int x);

// Whether a document's name marks a C source or header (".c", ".h").
bool IsSourceFileName(const std::string& fileName);

// The lines of a document that carry a breakpoint after an edit: its file
// name and the 1-based numbers in ascending order, as many as there are.
struct TBreakSyncItems {
  std::string FileName;
  std::vector<int> Lines;
};
TBreakSyncItems BreakSyncItems(const std::string& fileName, int lineCount,
                               const std::function<bool(int line)>& carriesBreakpoint);

// The line count of the last breakpoint adjustment, one for the whole
// window; kept as the count minus 1, 0 at start.
class BreakpointLineCount {
 public:
  // True (and the count noted) when an edit leaves `lineCount` lines where
  // the last adjustment saw another count.
  bool Changed(int lineCount);

 private:
  int recorded_ = 0;
};

// A hint of the editor as the office hint shows it: a several-line text
// gets its first line as title and the rest, tabs made blanks, as notes,
// sized to the longest note line; others keep their text and the width 300.
struct OfficeHint {
  std::string title, notes;
  int width = 300;
};
// `charWidth`: the width of the 63 identifier characters divided by 63.
OfficeHint FormatOfficeHint(const std::string& text, bool editorControl, int charWidth);
extern const char* const kHintMeasureText;

// Whether a typed character restarts the folding scan: all but Escape,
// "!" to "(" and "-".
bool RestartsFolding(char key);

}  // namespace shell
