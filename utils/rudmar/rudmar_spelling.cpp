/*
 * Puts Hunspell and MyThes behind the editor's own interfaces and keeps the spelling decisions of
 * a session. AvailableLanguages fills in the dictionary paths that the two Open functions need; an
 * entry straight from InterfaceLanguages has empty paths and opens as nullptr. A SpellingSession
 * owns its checker, feeds it the user's word file at the start, and later consults ignored words
 * and remembered answers before it asks the checker.
 */
#include "rudmar_spelling.h"

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>
#include <sys/stat.h>

#include <cctype>
#include <fstream>

#include "platform/safe_file.h"

namespace rudmar {
namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a dictionary file counts, but a folder of that name
  // does not.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first folder holding every one of `base` + `extensions`.
std::string FindPair(const std::vector<std::string>& folders, const std::string& base,
                     std::initializer_list<const char*> extensions) {
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = folder + "/" + base;
    bool all = true;
    // The files must sit together: an .aff in one folder and a .dic in the next do not make a
    // pair. The earliest complete folder wins.
    for (const char* ext : extensions) all = all && FileExists(path + ext);
    if (all) return path;
  }
  return {};
}

class HunspellChecker : public SpellChecker {
 public:
  explicit HunspellChecker(const std::string& base) : hunspell_((base + ".aff").c_str(), (base + ".dic").c_str()) {}
  bool IsCorrect(const std::string& word) override { return hunspell_.spell(word); }
  std::vector<std::string> Suggestions(const std::string& word) override { return hunspell_.suggest(word); }
  void Add(const std::string& word) override { hunspell_.add(word); }

 private:
  Hunspell hunspell_;
};

class MythesThesaurus : public Thesaurus {
 public:
  explicit MythesThesaurus(const std::string& base) : mythes_((base + ".idx").c_str(), (base + ".dat").c_str()) {}
  std::vector<Meaning> Lookup(const std::string& word) override {
    std::string lower = word;
    // tolower is undefined for negative values, and bytes of UTF-8 letters beyond ASCII can be
    // negative as plain char, hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mentry* entries = nullptr;
    int count = mythes_.Lookup(lower.c_str(), static_cast<int>(lower.size()), &entries);
    std::vector<Meaning> meanings;
    for (int i = 0; i < count; ++i) {
      Meaning m;
      if (entries[i].defn) m.definition = entries[i].defn;
      // The strings belong to MyThes, so they are copied before CleanUpAfterLookup releases the
      // entries.
      for (int k = 0; k < entries[i].count; ++k) m.synonyms.push_back(entries[i].psyns[k]);
      meanings.push_back(std::move(m));
    }
    if (count > 0) mythes_.CleanUpAfterLookup(&entries, count);
    return meanings;
  }

 private:
  MyThes mythes_;
};

}  // namespace

const std::vector<Language>& InterfaceLanguages() {
  static const std::vector<Language> languages = {{"English (US)", "en_US", "", ""}};
  return languages;
}

std::vector<Language> AvailableLanguages(const DictionaryFolders& folders) {
  std::vector<Language> found;
  // Taken by value, so that filling in the paths leaves the shared static list unchanged.
  for (Language language : InterfaceLanguages()) {
    language.dictionary = FindPair(folders.spelling, language.code, {".aff", ".dic"});
    language.thesaurus = FindPair(folders.thesaurus, "th_" + language.code + "_v2", {".idx", ".dat"});
    if (!language.dictionary.empty() && !language.thesaurus.empty()) found.push_back(language);
  }
  return found;
}

std::unique_ptr<SpellChecker> OpenSpellChecker(const Language& language) {
  if (language.dictionary.empty()) return nullptr;
  return std::make_unique<HunspellChecker>(language.dictionary);
}

std::unique_ptr<Thesaurus> OpenThesaurus(const Language& language) {
  if (language.thesaurus.empty()) return nullptr;
  return std::make_unique<MythesThesaurus>(language.thesaurus);
}

SpellingSession::SpellingSession(std::unique_ptr<SpellChecker> checker, std::string wordFile)
    : checker_(std::move(checker)), wordFile_(std::move(wordFile)) {
  std::ifstream in(wordFile_);
  std::string word;
  // The member is tested because the parameter has been moved from. A word file that cannot be
  // opened ends the loop at once, which leaves the session without added words.
  while (checker_ && std::getline(in, word)) {
    if (!word.empty()) checker_->Add(word);
  }
}

bool SpellingSession::Misspelt(const std::string& word) {
  // Without a checker no word is misspelt, which is how spelling behaves when no dictionary was
  // opened.
  if (!checker_ || word.empty() || ignored_.count(word)) return false;
  for (char c : word) {
    if (c >= '0' && c <= '9') return false;  // numbers and names with digits
  }
  // No dictionary holds a word this long; the checker is not asked.
  constexpr size_t kLongestWord = 100;
  if (word.size() > kLongestWord) return true;
  // try_emplace inserts only when the word is new, so the checker is asked once per spelling;
  // "The" and "the" are separate entries.
  auto [answer, added] = answers_.try_emplace(word, false);
  if (added) answer->second = !checker_->IsCorrect(word);
  return answer->second;
}

std::vector<std::string> SpellingSession::Suggestions(const std::string& word) {
  return checker_ ? checker_->Suggestions(word) : std::vector<std::string>{};
}

// answers_ can stay as it is, since Misspelt looks at the ignored words first. The match is exact,
// including case.
void SpellingSession::IgnoreAll(const std::string& word) { ignored_.insert(word); }

bool SpellingSession::Add(const std::string& word) {
  if (checker_) checker_->Add(word);
  // Misspelt may have remembered this word as wrong; without the erase it would go on being
  // reported after it was added.
  answers_.erase(word);
  std::string error;
  return plat::AppendToFile(wordFile_, word + "\n", error);
}

}  // namespace rudmar
