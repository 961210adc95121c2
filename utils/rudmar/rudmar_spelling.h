#pragma once
// Spelling and thesaurus of the editor behind small interfaces, with the
// dictionaries found on the system (hunspell and mythes files) and the
// session state: the words ignored and the words the user added.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace rudmar {

class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  // UTF-8 words.
  virtual bool IsCorrect(const std::string& word) = 0;
  virtual std::vector<std::string> Suggestions(const std::string& word) = 0;
  virtual void Add(const std::string& word) = 0;
};

struct Meaning {
  std::string definition;
  std::vector<std::string> synonyms;
};
class Thesaurus {
 public:
  virtual ~Thesaurus() = default;
  virtual std::vector<Meaning> Lookup(const std::string& word) = 0;
};

// A language the editor can be switched to: it has interface texts, a
// spelling dictionary and a thesaurus.
struct Language {
  std::string name;        // "English (US)"
  std::string code;        // "en_US"
  std::string dictionary;  // the .aff/.dic pair without extension
  std::string thesaurus;   // the .idx/.dat pair without extension
};
// Folders searched for dictionaries ("" entries are skipped).
struct DictionaryFolders {
  std::vector<std::string> spelling = {"/usr/share/hunspell"};
  std::vector<std::string> thesaurus = {"/usr/share/mythes"};
};
// The languages with interface texts whose dictionaries are all present.
std::vector<Language> AvailableLanguages(const DictionaryFolders& folders);
// The languages the interface has texts for, whether or not dictionaries are.
const std::vector<Language>& InterfaceLanguages();

std::unique_ptr<SpellChecker> OpenSpellChecker(const Language& language);
std::unique_ptr<Thesaurus> OpenThesaurus(const Language& language);

// The live spelling of one document: what the checker rejects and the
// user has not ignored is misspelt. Words added go to the checker and to
// the user's word file.
class SpellingSession {
 public:
  SpellingSession(std::unique_ptr<SpellChecker> checker, std::string wordFile);
  bool Misspelt(const std::string& word);
  std::vector<std::string> Suggestions(const std::string& word);
  void IgnoreAll(const std::string& word);
  // Adds to the checker and appends to the word file; false when the file
  // cannot be written (the word is still accepted for this session).
  bool Add(const std::string& word);

 private:
  std::unique_ptr<SpellChecker> checker_;
  std::string wordFile_;
  std::set<std::string> ignored_;
  std::unordered_map<std::string, bool> answers_;  // the checker's, by word
};

}  // namespace rudmar
