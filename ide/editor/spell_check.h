#pragma once
// The spell check of a source: the words that the parser delivers, one
// after the other, checked against a dictionary; a misspelt word is
// selected and the user chooses a replacement, skips it or ends the check.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_hooks.h"
#include "spell_parser.h"

namespace editor {

class Speller {
 public:
  virtual ~Speller() = default;
  virtual bool Check(const std::string& word) = 0;
  virtual std::vector<std::string> Suggest(const std::string& word) = 0;
};

// The system's dictionary for a language ("en_US"); none, with `error`
// naming what is missing, when it is not installed.
std::unique_ptr<Speller> OpenSystemDictionary(const std::string& language, std::string& error);

using SpellQuestion = std::function<SpellAnswer(const std::string& word, const std::vector<std::string>& suggestions,
                                                std::string& replacement)>;

// Walks the parser over the control's text from its start, asking about
// every word the speller rejects. Returns the words asked about, in order.
std::vector<std::string> RunSpellCheck(TAdvCustomMemo& memo, TSrcParser& parser, Speller& speller,
                                       const SpellQuestion& ask);

}  // namespace editor
