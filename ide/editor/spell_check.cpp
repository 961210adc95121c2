/*
 * Checks the words of a source with Hunspell and lets a callback decide about each rejected one.
 * RunSpellCheck draws characters from the parser, joins neighbouring letters to a word, and on a
 * misspelling selects it, asks, and then either replaces it or returns to where the walk had got
 * to. Words are Latin-1 throughout; HunspellSpeller converts them to and from UTF-8 when the
 * dictionary uses that encoding.
 */
#include "spell_check.h"

#include <hunspell/hunspell.hxx>

#include "memo.h"
#include "platform/paths.h"

namespace editor {

namespace {

// Latin-1 has its accented letters from 0xC0 up, except for the multiplication sign 0xD7 and the
// division sign 0xF7. The cast is needed because a plain char may be negative.
bool IsLetter(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // The upper two bits go into the lead byte and the lower six into the second: 0xE9 becomes
      // 0xC3 0xA9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Characters outside Latin-1 become '?'.
std::string Utf8ToLatin1(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      // Two bytes can reach beyond Latin-1: 0xC5 0x93 gives 0x153, which is not below 0x100 and so
      // turns into '?'. Longer sequences fall to the branch below, which skips their continuation
      // bytes so that one character yields one '?'.
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3Fu);
      out += code < 0x100 ? char(code) : '?';
    } else {
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      out += '?';
    }
  }
  return out;
}

class HunspellSpeller : public Speller {
 public:
  HunspellSpeller(const std::string& aff, const std::string& dic) : hunspell_(aff.c_str(), dic.c_str()) {
    utf8_ = hunspell_.get_dict_encoding() == "UTF-8";
  }
  bool Check(const std::string& word) override { return hunspell_.spell(Encode(word)); }
  std::vector<std::string> Suggest(const std::string& word) override {
    std::vector<std::string> out;
    for (const std::string& s : hunspell_.suggest(Encode(word))) out.push_back(utf8_ ? Utf8ToLatin1(s) : s);
    return out;
  }

 private:
  // A dictionary in any encoding other than UTF-8 gets the word's bytes unchanged.
  std::string Encode(const std::string& word) const { return utf8_ ? Latin1ToUtf8(word) : word; }
  Hunspell hunspell_;
  bool utf8_ = false;
};

}  // namespace

std::unique_ptr<Speller> OpenSystemDictionary(const std::string& language, std::string& error) {
  for (const char* folder : {"/usr/share/hunspell/", "/usr/share/myspell/dicts/"}) {
    const std::string base = std::string(folder) + language;
    // Hunspell needs both the affix file and the word list, so a folder holding just one of them
    // is passed over.
    if (plat::FileExists(base + ".aff") && plat::FileExists(base + ".dic"))
      return std::make_unique<HunspellSpeller>(base + ".aff", base + ".dic");
  }
  error = "No spelling dictionary for " + language + " is installed (hunspell-" + language + ").";
  return nullptr;
}

std::vector<std::string> RunSpellCheck(TAdvCustomMemo& memo, TSrcParser& parser, Speller& speller,
                                       const SpellQuestion& ask) {
  std::vector<std::string> asked;
  parser.Initialize(memo);
  bool more = memo.ActiveLines().Count() > 0;
  // MoveNext steps before it looks, so the very first position has to be tested here or a word
  // starting there would lose its first letter.
  if (more && (parser.CurrentChar() == 0 || !parser.Wanted(parser.Classify(parser.Line, parser.Column))))
    more = parser.MoveNext();
  while (more) {
    if (!IsLetter(parser.CurrentChar())) {
      more = parser.MoveNext();
      continue;
    }
    const int line = parser.Line;
    int last = parser.Column;
    std::string word(1, parser.CurrentChar());
    // A word also ends where the column jumps, because the parser has then skipped characters it
    // does not offer. The step that ends the word has already moved on, which is why the loop can
    // continue without another MoveNext.
    while ((more = parser.MoveNext()) && parser.Line == line && parser.Column == last + 1 &&
           (IsLetter(parser.CurrentChar()) || parser.CurrentChar() == '\'')) {
      word += parser.CurrentChar();
      last = parser.Column;
    }
    // An apostrophe inside "don't" belongs to the word, but a trailing one is a quote mark. The
    // first character is a letter, so the word cannot become empty.
    while (!word.empty() && word.back() == '\'') {
      word.pop_back();
      --last;
    }
    if (speller.Check(word)) continue;
    asked.push_back(word);
    // Selecting needs the parser just behind the word, so the place already reached is kept for
    // when the word is skipped.
    const int resumeColumn = parser.Column, resumeLine = parser.Line;
    parser.SetPosition(last + 1, line);
    parser.SelectWord(int(word.size()));
    std::string replacement;
    // Without a question to ask, the check ends at the first misspelt word, which stays selected.
    const SpellAnswer answer = ask ? ask(word, speller.Suggest(word), replacement) : SpellAnswer::Cancel;
    if (answer == SpellAnswer::Cancel) break;
    if (answer == SpellAnswer::Replace) {
      parser.ReplaceWord(replacement);
      // ReplaceWord has set ResumeColumn, which overrides the column given here; MoveNext then
      // steps to the character behind the new text.
      parser.SetPosition(last + 1, line);
      more = parser.MoveNext();
    } else {
      parser.SetPosition(resumeColumn, resumeLine);
    }
  }
  return asked;
}

}  // namespace editor
