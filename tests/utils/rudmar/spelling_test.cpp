// Spelling and thesaurus on the system's dictionaries (hunspell-en-us and
// mythes-en-us), the language list, and the session's ignore and add.
#include <gtest/gtest.h>

#include <algorithm>

#include "rudmar_spelling.h"
#include "temp_dir.h"

namespace rudmar {
namespace {

// Runs the real dictionaries through the same path as the editor: folders give the list of
// languages, a language opens a checker and a thesaurus, and a session takes over the checker and
// adds the user's own words. The tests need both dictionary packages installed.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(RudmarSpelling, EnglishIsOfferedOnlyWithBothDictionaries) {
  std::vector<Language> found = AvailableLanguages(DictionaryFolders());
  ASSERT_EQ(found.size(), 1u) << "scripts/setup installs hunspell-en-us and mythes-en-us";
  EXPECT_EQ(found[0].name, "English (US)");
  EXPECT_EQ(found[0].dictionary, "/usr/share/hunspell/en_US");
  EXPECT_EQ(found[0].thesaurus, "/usr/share/mythes/th_en_US_v2");

  testsupport::TempDir empty;
  DictionaryFolders none{{empty.path()}, {empty.path()}};
  EXPECT_TRUE(AvailableLanguages(none).empty());
  // The spelling folder is the real one here, so the missing thesaurus alone drops the language.
  DictionaryFolders spellingOnly{{"/usr/share/hunspell"}, {empty.path(), ""}};
  EXPECT_TRUE(AvailableLanguages(spellingOnly).empty()) << "a language needs its thesaurus too";
}

TEST(RudmarSpelling, HunspellChecksAndSuggests) {
  std::unique_ptr<SpellChecker> checker = OpenSpellChecker(AvailableLanguages(DictionaryFolders()).at(0));
  ASSERT_TRUE(checker);
  EXPECT_TRUE(checker->IsCorrect("documentation"));
  EXPECT_TRUE(checker->IsCorrect("Editor"));
  EXPECT_FALSE(checker->IsCorrect("documentaion"));
  EXPECT_TRUE(Contains(checker->Suggestions("documentaion"), "documentation"));
}

TEST(RudmarSpelling, MythesFindsSynonyms) {
  std::unique_ptr<Thesaurus> thesaurus = OpenThesaurus(AvailableLanguages(DictionaryFolders()).at(0));
  ASSERT_TRUE(thesaurus);
  // Looked up with a capital, as the word stands at the start of a sentence.
  std::vector<Meaning> meanings = thesaurus->Lookup("Big");
  ASSERT_FALSE(meanings.empty());
  bool large = false;
  // One meaning with the synonym is enough, so the order of the meanings does not matter.
  for (const Meaning& m : meanings) large = large || Contains(m.synonyms, "large");
  EXPECT_TRUE(large);
  EXPECT_TRUE(thesaurus->Lookup("qxzvw").empty());
}

TEST(RudmarSpelling, SessionIgnoresAndAddsWords) {
  testsupport::TempDir dir;
  // The file has to exist before the session is made from it.
  std::string words = dir.Write("words.txt", "Vixc\n");
  SpellingSession session(OpenSpellChecker(AvailableLanguages(DictionaryFolders()).at(0)), words);
  EXPECT_FALSE(session.Misspelt("Vixc")) << "words of the user's file are known";
  EXPECT_FALSE(session.Misspelt("16F54")) << "words with digits are not checked";
  EXPECT_TRUE(session.Misspelt("wrng"));
  // Ignoring lasts for the session only: the file compared below has no wrng in it.
  session.IgnoreAll("wrng");
  EXPECT_FALSE(session.Misspelt("wrng"));
  EXPECT_TRUE(session.Misspelt("Rudmar"));
  EXPECT_TRUE(session.Add("Rudmar"));
  EXPECT_FALSE(session.Misspelt("Rudmar"));
  // Add puts the word on a line of its own after those already there.
  EXPECT_EQ(testsupport::ReadFile(words), "Vixc\nRudmar\n");

  SpellingSession off(nullptr, dir / "other.txt");
  EXPECT_FALSE(off.Misspelt("wrng")) << "without a dictionary nothing is marked";
}

}  // namespace
}  // namespace rudmar
