/*
 * Finds the word or web address that ends at the caret in a paragraph's text and works out its
 * replacement or link target, leaving the edit itself to the caller. Corrections come from a map
 * filled by parsing a "wrong=right" text, so a list has to be loaded before a lookup can find
 * something. Positions count UTF-16 units, and a caret outside the text is clamped to its ends.
 */
#include "rudmar_autocorrect.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "rudmar_text.h"

namespace rudmar {
namespace {

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == 0x00A0 || ch == 0x2028 || ch == 0x2029; }

char16_t UpperAscii(char16_t ch) { return ch >= u'a' && ch <= u'z' ? ch - 32 : ch; }
char16_t LowerAscii(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? ch + 32 : ch; }

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  std::u16string p(prefix);
  if (text.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (LowerAscii(text[i]) != p[i]) return false;
  return true;
}

}  // namespace

const char* AutoCorrectList::DefaultText() {
  return "# Auto-correct list of the documentation editor: one \"wrong=right\" pair a line.\n"
         "teh=the\nadn=and\nhte=the\nwiht=with\nwich=which\nrecieve=receive\nrecieved=received\n"
         "occured=occurred\nseperate=separate\ndefinately=definitely\nadress=address\nuntill=until\n"
         "accomodate=accommodate\ncalender=calendar\nenviroment=environment\nregsiter=register\n"
         "paramter=parameter\nfucntion=function\nintial=initial\nvaraible=variable\n";
}

bool AutoCorrectList::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The defaults go in before the write is tried, so the list is usable even when this returns
    // false.
    Parse(DefaultText());
    // Only a missing list is created; one that cannot be read stays.
    std::string error;
    return !plat::PathExists(path) && plat::WriteFileAtomically(path, DefaultText(), error);
  }
  std::ostringstream text;
  text << in.rdbuf();
  Parse(text.str());
  return true;
}

// Replaces the whole list. The first '=' splits a line, so "a=b=c" maps "a" to "b=c"; a pair with
// an empty side is dropped, and of two lines with the same wrong word the later wins.
void AutoCorrectList::Parse(const std::string& text) {
  pairs_.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    std::u16string wrong = Utf8ToUtf16(line.substr(0, eq));
    std::u16string right = Utf8ToUtf16(line.substr(eq + 1));
    if (!right.empty()) pairs_[wrong] = right;
  }
}

// The exact spelling is looked up first, so an entry with its own capital wins. Otherwise only the
// first letter is lowered: "Teh" finds "teh" and gives "The", while "TEH" becomes "tEH" and finds
// nothing in the default list.
std::optional<std::u16string> AutoCorrectList::Correction(const std::u16string& word) const {
  if (word.empty()) return std::nullopt;
  auto found = pairs_.find(word);
  if (found != pairs_.end()) return found->second;
  std::u16string lower = word;
  lower[0] = LowerAscii(lower[0]);
  if (lower == word) return std::nullopt;
  found = pairs_.find(lower);
  if (found == pairs_.end()) return std::nullopt;
  std::u16string right = found->second;
  right[0] = UpperAscii(right[0]);
  return right;
}

bool IsWordDelimiter(char16_t ch) {
  static const std::u16string delimiters = u" \t.,;:!?\"()[]{}<>/\\|+-*=&%$#@^~`\u2028\u2029\u00A0";
  return delimiters.find(ch) != std::u16string::npos;
}

// An apostrophe also stops the walk back, though IsWordDelimiter does not count it: with the caret
// after "don't" the word is "t".
void WordBeforeCaret(const std::u16string& text, int caret, int& start, int& length) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  start = caret;
  while (start > 0 && !IsWordDelimiter(text[start - 1]) && text[start - 1] != u'\'') --start;
  length = caret - start;
}

std::optional<TextEdit> AutoCorrect(const AutoCorrectList& list, const std::u16string& text, int caret) {
  int start = 0, length = 0;
  WordBeforeCaret(text, caret, start, length);
  auto right = list.Correction(text.substr(start, length));
  if (!right) return std::nullopt;
  return TextEdit{start, length, *right};
}

std::optional<UrlMatch> UrlBeforeCaret(const std::u16string& text, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  int start = caret;
  while (start > 0 && !IsBlank(text[start - 1])) --start;
  // Closing punctuation is cut from the end only, so the match may stop short of the caret.
  int end = caret;
  static const std::u16string trailing = u".,;:!?)]}'\"";
  while (end > start && trailing.find(text[end - 1]) != std::u16string::npos) --end;
  std::u16string word = text.substr(start, end - start);
  UrlMatch match{start, end - start, word};
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"mailto:"}) {
    if (StartsWith(word, scheme) && word.size() > std::u16string(scheme).size()) return match;
  }
  if (StartsWith(word, u"www.") && word.size() > 4) {
    match.target = u"http://" + word;
    return match;
  }
  return std::nullopt;
}

bool MayFollowLink(const std::u16string& target) {
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"mailto:"}) {
    if (StartsWith(target, scheme)) return true;
  }
  return false;
}

}  // namespace rudmar
