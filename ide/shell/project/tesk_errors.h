#pragma once
// The lines of the Output window: how the IDE reads the compiler's error
// file lines and the results of Find in Files to find the file, line and
// columns they name, and the message numbers they carry for help.
#include <optional>
#include <string>

#include "project_build.h"

namespace shell {

struct ErrorLocation {
  std::string file;
  int line = 0;          // 1-based
  int firstColumn = -1;  // 1-based; -1 when the line names no columns
  int lastColumn = -1;
};

// The place an error-file line names: the bracket form ("Error[n]   file
// line : message"; columns 0 and the line's length), the quoted forms
// ("*** Error n \"file\" Line l(a,b): ..." and "*** \"file\" Line l: ...").
// None for any other line or a line number that is no number.
std::optional<ErrorLocation> ParseErrorLine(const std::string& line);
// The place of a Find in Files result: its own text gives line and
// columns after "\" Line ", the file comes from the parallel list.
std::optional<ErrorLocation> ParseFindResult(const std::string& text, const std::string& file);
using kx::IsErrorLine;
// "Help on this message": the first run of digits after "Error" of a line
// beginning with '*', '-' or '>'.
std::optional<int> MessageNumber(const std::string& line);
// Keyword at cursor in the error list: the digits after "ERROR" (in
// capitals), read up to the line's last character; none for summary lines
// ("Errors").
std::optional<int> SelectedErrorNumber(const std::string& line);
// A find result as the list shows it: each tab as three blanks.
std::string ExpandFindTabs(const std::string& text);

}  // namespace shell
