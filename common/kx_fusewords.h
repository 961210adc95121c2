#pragma once
// The suite's own #fuses vocabulary: each word names one state of one
// configuration bit field. The device descriptions give each part's fields
// (mask and, for fields of several bits, the value of each word); the
// database builder, the device header generator, the wizards and the
// editors share this one table.
#include <string_view>
#include <vector>

namespace kx {

struct FuseWord {
  const char* word;     // as written after #fuses, upper case
  const char* field;    // the configuration bit field it sets
  int state;            // 1: every bit of the field set, 0: every bit clear, -1: the value is per part
  const char* meaning;  // short description for lists and wizards
};

const std::vector<FuseWord>& FuseWords();
// The word's entry (compared ignoring case); nullptr when the word is not ours.
const FuseWord* FindFuseWord(std::string_view word);
// The words that set `field`, in table order.
std::vector<const FuseWord*> FuseWordsOfField(std::string_view field);

}  // namespace kx
