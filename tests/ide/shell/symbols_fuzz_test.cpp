// The extended symbol file's reader under AddressSanitizer: random and
// mutated files, every byte value, fields missing, bad numbers, no final
// line feed, a self-typed variable, and a file of a million lines; each is
// read and then asked for completion lists and hints.
#include <gtest/gtest.h>

#include <random>

#include "tesk_symbols.h"

using namespace shell;

namespace {

// Starts from records the reader accepts, so that a few edits reach deep into it. node points to
// itself and self has its own name as type, which gives member lookup two ways to go round in
// circles.
const char kSeed[] =
    "D G \"LIMIT\" 0 3 \"10\"\n"
    "T G \"node\" 0 6 \"{int8 val, node* next}\"\n"
    "E G \"RED\" 0 8 \"0\"\n"
    "T G \"colour\" 0 8 \"int8\"\n"
    "V G \"head\" 0 10 \"node*\"\n"
    "V G \"self\" 0 11 \"self\"\n"
    "F G \"put\" 0 12 \"int(char c)\" \"Puts a character.\"\n"
    "V L \"count\" 0 13 \"int8\"\n"
    "C L \"put\" 0 14 2 \"a comment\"\n"
    "F B \"delay_ms\" 1 0\n";

// Results are dropped on purpose: the calls only have to return. GetHint takes its position as
// column then line, GetCompletionList takes the line first, and -1 stands for no position.
void Ask(const TesymFileData& data) {
  for (const char* token : {"", "x", "head.", "head->next->", "self.", "self.self.", "RED.", ".", "->", "put"}) {
    std::string hint;
    data.GetHint(token, {3, 12}, hint, 0);
    data.GetCompletionList(token, 12, 3, 0);
    data.GetCompletionList(token, -1, -1, -1);
  }
}

}  // namespace

TEST(SymbolFuzz, MutatedFiles) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(20261214);
  const std::string seed = kSeed;
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    for (int edits = int(random() % 8) + 1; edits > 0; --edits) {
      // The position may equal the size, which is valid for an insertion but not for an overwrite,
      // hence the checks in cases 1 and 2. Eight edits remove at most 88 characters, fewer than
      // the seed has, so the modulo by text.size() below cannot divide by zero.
      const size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0: text.insert(at, 1, char(random() % 256)); break;
        case 1: if (at < text.size()) text.erase(at, random() % 12); break;
        case 2: if (at < text.size()) text[at] = char(random() % 256); break;
        default: text.insert(at, text.substr(random() % text.size(), random() % 40)); break;
      }
    }
    TesymFileData data;
    data.Parse(text);
    Ask(data);
  }
}

TEST(SymbolFuzz, EveryByteAndCut) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text = kSeed;
    for (size_t i = 0; i < text.size(); i += 7) text[i] = char(byte);
    TesymFileData data;
    data.Parse(text);
    Ask(data);
  }
  const std::string seed = kSeed;
  // Runs from the empty file up to the whole seed, so a cut falls inside each field once.
  for (size_t n = 0; n <= seed.size(); ++n) {
    TesymFileData data;
    data.Parse(seed.substr(0, n));
    Ask(data);
  }
}

TEST(SymbolFuzz, AMillionLines) {
  std::string text;
  // Half the lines have 12 characters and half 10, 11 million in all, so the text grows without
  // reallocating.
  text.reserve(14'000'000);
  for (int i = 0; i < 1'000'000; ++i) text += i % 2 ? "V L v 0 7 x\n" : "F G f 0 5\n";
  TesymFileData data;
  data.Parse(text);
  EXPECT_EQ(data.Count(), 1'000'000);
  std::string hint;
  data.GetHint("v", {1, 6}, hint, 0);
}
