#pragma once
// Typing helpers of the editor: auto-correct of the word before the caret
// from a correction list, and turning a typed web address into a link.
#include <map>
#include <optional>
#include <string>

namespace rudmar {

// A replacement inside one paragraph's text (UTF-8 for the list, but the
// positions count UTF-16 units, as the editor's text does).
struct TextEdit {
  int start = 0;
  int length = 0;
  std::u16string replacement;
};

// The correction list: a text file the user may edit, one "wrong=right"
// pair a line; blank lines and lines starting with '#' are skipped.
class AutoCorrectList {
 public:
  // Reads `path`; when it does not exist, writes the default list there
  // first. Returns false (the list then holds the defaults) when the file
  // cannot be read or written.
  bool Load(const std::string& path);
  void Parse(const std::string& text);
  void Add(const std::u16string& wrong, const std::u16string& right) { pairs_[wrong] = right; }
  size_t Size() const { return pairs_.size(); }
  // The correction of `word`, with a capital first letter when the word
  // has one; nothing when the list has none.
  std::optional<std::u16string> Correction(const std::u16string& word) const;
  static const char* DefaultText();

 private:
  std::map<std::u16string, std::u16string> pairs_;
};

// Characters that end a word besides the blank.
bool IsWordDelimiter(char16_t ch);
// The word ending at `caret` in `text` (empty range when there is none).
void WordBeforeCaret(const std::u16string& text, int caret, int& start, int& length);
// The correction of the word before the caret, or nothing.
std::optional<TextEdit> AutoCorrect(const AutoCorrectList& list, const std::u16string& text, int caret);

// A web or mail address typed just before the caret: the range of its
// text (trailing punctuation left out) and the link target.
struct UrlMatch {
  int start = 0;
  int length = 0;
  std::u16string target;
};
std::optional<UrlMatch> UrlBeforeCaret(const std::u16string& text, int caret);
// Whether a link of this target may be opened by the desktop (web, ftp and
// mail addresses only).
bool MayFollowLink(const std::u16string& target);

}  // namespace rudmar
