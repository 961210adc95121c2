#pragma once
// The RTF editor's logic without a window: the command line, the caption,
// the close question and the checks of the font boxes.
#include <optional>
#include <string>
#include <vector>

namespace rudmar {

enum class DocumentFormat { Rtf, Rvf };

// What the program opens at start: nothing (a new document) or one file.
struct StartFile {
  std::string path;  // empty: a new document
  DocumentFormat format = DocumentFormat::Rtf;
};
// A name containing ".RVF" in any case is the editor's own format, any
// other name RTF.
DocumentFormat FormatOfName(const std::string& path);
StartFile ParseCommandLine(const std::vector<std::string>& arguments);

// The name a new document has.
inline constexpr const char* kUntitledName = "Untitled.rvf";
// The file name without its folder.
std::string DocumentTitle(const std::string& path);
// "notes.rtf (*) - Documentation Editor" for a modified notes.rtf.
std::string EditorCaption(bool modified, const std::string& path);

// Closing a window or dropping its document.
enum class CloseAnswer { Save, Discard, Cancel };
// Asks through the message-box provider when the document is modified;
// an unmodified document is discarded without a question.
CloseAnswer AskToClose(bool modified, const std::string& path);

// The font boxes: the list's spelling of a typed name (matched ignoring
// case), or nothing when the list lacks it.
std::optional<std::string> CheckFontName(const std::string& typed, const std::vector<std::string>& names);
// A typed size in points (1 to 1638, halves allowed), or nothing.
std::optional<double> CheckFontSize(const std::string& typed);
// The sizes the size box lists.
const std::vector<int>& FontSizes();

}  // namespace rudmar
