/*
 * Makes the decisions behind the editor's window that need no widget: which file and format to
 * start with, what the caption says, what a close answer means and which typed font values are
 * accepted. The caption and the close question name a document through DocumentTitle, so both show
 * the same text. The font checks give nothing for unusable input and leave the reaction to the
 * caller.
 */
#include "rudmar_core.h"

#include <cmath>
#include <cstdlib>

#include "platform/text.h"
#include "utility.h"

namespace rudmar {

DocumentFormat FormatOfName(const std::string& path) {
  return plat::UpperCase(path).find(".RVF") != std::string::npos ? DocumentFormat::Rvf : DocumentFormat::Rtf;
}

StartFile ParseCommandLine(const std::vector<std::string>& arguments) {
  StartFile start;
  if (arguments.empty() || arguments.front().empty()) return start;
  start.path = arguments.front();
  start.format = FormatOfName(start.path);
  return start;
}

std::string DocumentTitle(const std::string& path) {
  if (path.empty()) return kUntitledName;
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string EditorCaption(bool modified, const std::string& path) {
  return DocumentTitle(path) + (modified ? " (*)" : "") + " - Documentation Editor";
}

CloseAnswer AskToClose(bool modified, const std::string& path) {
  if (!modified) return CloseAnswer::Discard;
  int answer = kx::ShowXMessageBox("Save changes to " + DocumentTitle(path) + "?", "Documentation Editor", 8 | 4 | 2);
  if (answer == 3) return CloseAnswer::Save;
  if (answer == 2) return CloseAnswer::Discard;
  // Anything but 3 or 2 counts as Cancel, so an unexpected answer never drops the document.
  return CloseAnswer::Cancel;
}

std::optional<std::string> CheckFontName(const std::string& typed, const std::vector<std::string>& names) {
  std::string wanted = plat::UpperCase(plat::Trim(typed));
  if (wanted.empty()) return std::nullopt;
  for (const std::string& name : names) {
    if (plat::UpperCase(name) == wanted) return name;
  }
  return std::nullopt;
}

std::optional<double> CheckFontSize(const std::string& typed) {
  std::string text = plat::Trim(typed);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double size = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12pt" leaves `end` on the "p" and is
  // refused.
  if (*end != '\0' || !std::isfinite(size) || size < 1 || size > 1638) return std::nullopt;
  // Doubling makes halves whole: 10.5 gives 21 and passes, while 10.25 gives 20.5, half a unit
  // from its rounding, and fails.
  if (std::fabs(size * 2 - std::round(size * 2)) > 1e-9) return std::nullopt;
  return size;
}

const std::vector<int>& FontSizes() {
  static const std::vector<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  return sizes;
}

}  // namespace rudmar
