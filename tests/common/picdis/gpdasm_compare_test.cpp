// Every word of the 12-bit, 14-bit and PIC18 cores decoded by our decoders
// and by gpdasm, compared after normalising number formats.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "gpdasm_oracle.h"
#include "normalise.h"
#include "picdis.h"

namespace picdis_test {
namespace {

using picdis::DecoderState;

// A difference from gpdasm that the decoder makes on purpose: the words it
// covers, why, and what the decoder prints for them instead.
struct IntendedDifference {
  std::function<bool(uint16_t word)> covers;
  const char* reason;
  std::function<bool(uint16_t word, const std::string& text)> decoderText;
};

struct Mismatch {
  uint16_t word;
  std::string ours;
  std::string theirs;
};

// Compares the canonical forms word by word; intended differences are
// checked against their own expectation instead.
class Comparison {
 public:
  explicit Comparison(std::vector<IntendedDifference> differences)
      : differences_(std::move(differences)) {}

  void Check(Core core, uint16_t word, const std::string& text, const GpdasmLine& line) {
    for (const IntendedDifference& difference : differences_) {
      if (!difference.covers(word)) continue;
      if (!difference.decoderText(word, text)) mismatches_.push_back({word, text, difference.reason});
      return;
    }
    const std::string ours = CanonicalFromDecoder(core, text);
    const std::string theirs = CanonicalFromGpdasm(line);
    if (ours != theirs) mismatches_.push_back({word, text + "  [" + ours + "]", theirs});
  }

  void Report(const char* family) const {
    EXPECT_TRUE(mismatches_.empty()) << family << ": " << mismatches_.size() << " words differ";
    for (size_t i = 0; i < mismatches_.size() && i < 40; ++i) {
      char word[8];
      std::snprintf(word, sizeof word, "%04X", mismatches_[i].word);
      ADD_FAILURE() << family << " word " << word << ": ours \"" << mismatches_[i].ours
                    << "\", gpdasm \"" << mismatches_[i].theirs << "\"";
    }
  }

 private:
  std::vector<IntendedDifference> differences_;
  std::vector<Mismatch> mismatches_;
};

std::function<bool(uint16_t)> Range(uint16_t first, uint16_t last) {
  return [=](uint16_t w) { return w >= first && w <= last; };
}

std::function<bool(uint16_t, const std::string&)> Is(std::string expected) {
  return [expected](uint16_t, const std::string& text) { return text == expected; };
}

std::function<bool(uint16_t)> Word(uint16_t word) { return Range(word, word); }

// Differences that the 12-bit, classic and enhanced 14-bit decoders share.
const IntendedDifference kTrisPortsOnly = {
    Word(0x001), "TRIS names ports 5 to 7 only; other operands print as unknown", Is("???")};
const IntendedDifference kNopAliases = {
    [](uint16_t w) { return w == 0x20 || w == 0x40 || w == 0x60; },
    "only 0000 prints as NOP; the other NOP encodings print as unknown", Is("???")};
const IntendedDifference kNoHalt = {
    Word(0x061), "0061 is no instruction of the core (gpdasm's simulator HALT)", Is("???")};
const IntendedDifference kClrwAnyLowBits = {
    Range(0x100, 0x17F), "CLRW ignores its low seven bits; gpdasm accepts only 0103",
    Is("CLRW")};

std::vector<uint16_t> AllWords(unsigned count) {
  std::vector<uint16_t> words(count);
  for (unsigned i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(i);
  return words;
}

// gpdasm's line for a word address; a missing line compares as "(missing)".
const GpdasmLine& LineAt(const std::map<uint32_t, GpdasmLine>& lines, uint32_t address) {
  static const GpdasmLine missing{"(missing)", ""};
  const auto it = lines.find(address);
  return it == lines.end() ? missing : it->second;
}

std::map<uint32_t, GpdasmLine> Gpdasm(const char* processor, uint32_t first,
                                      const std::vector<uint16_t>& words) {
  std::string error;
  auto lines = RunGpdasm(processor, first, words, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(lines.size(), words.size()) << "gpdasm listed fewer words than it was given";
  return lines;
}

TEST(GpdasmComparison, EveryBaselineWord) {
  // Placed from 0x1000 so that no word lands on the configuration word or
  // the ID locations, which gpdasm lists as data.
  const uint32_t first = 0x1000;
  const std::vector<uint16_t> words = AllWords(4096);
  const auto lines = Gpdasm("p16f54", first, words);
  Comparison comparison({kTrisPortsOnly});
  for (uint16_t w : words) {
    const uint16_t target = (w & 0xE00) == 0xA00 ? (w & 0x1FF) : (w & 0xFF);
    comparison.Check(Core::Baseline, w, picdis::DecodeBaseline(w, target, {}), LineAt(lines, first + w));
  }
  comparison.Report("12-bit");
}

TEST(GpdasmComparison, EveryClassicMidRangeWord) {
  // From 0x4000, clear of the ID, configuration and EEPROM data areas.
  const uint32_t first = 0x4000;
  const std::vector<uint16_t> words = AllWords(16384);
  const auto lines = Gpdasm("p16f877a", first, words);
  Comparison comparison({kNopAliases, kNoHalt, kClrwAnyLowBits});
  for (uint16_t w : words) {
    comparison.Check(Core::MidRange, w, picdis::DecodeClassicMidRange(w, w & 0x7FF, {}),
                     LineAt(lines, first + w));
  }
  comparison.Report("classic 14-bit");
}

TEST(GpdasmComparison, EveryEnhancedMidRangeWord) {
  // Each word at its own address: a 16K-word part, so that every relative
  // branch lands inside program memory.
  const std::vector<uint16_t> words = AllWords(16384);
  const auto lines = Gpdasm("p16f1789", 0, words);
  const IntendedDifference shortIndirectMove = {
      Range(0x40, 0x4F), "0040..004F print as MOVWI/MOVIW (bit 1) with bit 0 as operand",
      [](uint16_t w, const std::string& text) {
        return text == std::string((w & 2) ? "MOVIW  " : "MOVWI  ") + char('0' + (w & 1));
      }};
  const IntendedDifference nopAlias = {
      Word(0x060), "only 0000 prints as NOP; the NOP encoding 0060 prints as unknown", Is("???")};
  Comparison comparison({nopAlias, kNoHalt, kClrwAnyLowBits, shortIndirectMove});
  for (uint16_t w : words) {
    comparison.Check(Core::MidRange, w, picdis::DecodeMidRange(w, w), LineAt(lines, w));
  }
  comparison.Report("enhanced 14-bit");
}

bool IsPic18FirstWord(uint16_t w) { return (w >> 12) == 0xC || (w >> 10) == 0x3B; }

// Half of the PIC18 words, each first word of a two-word instruction
// followed by a second word whose low bits vary. gpdasm folds GOTO and CALL
// targets into the part's 128 KB, so their second words stay below 0xF100.
void ComparePic18Half(unsigned firstWord, Comparison& comparison) {
  std::vector<uint16_t> layout;
  std::vector<uint16_t> tested;
  for (unsigned w = firstWord; w < firstWord + 0x8000; ++w) {
    layout.push_back(static_cast<uint16_t>(w));
    if (IsPic18FirstWord(static_cast<uint16_t>(w))) {
      const unsigned mask = (w >> 9) == 0x76 || (w >> 8) == 0xEF ? 0xFF : 0xFFF;
      layout.push_back(static_cast<uint16_t>(0xF000 | (((w * 2654435761u) >> 20) & mask)));
    }
  }
  const auto lines = Gpdasm("p18f8722", 0, layout);
  DecoderState state;
  for (size_t i = 0; i < layout.size(); ++i) {
    const uint16_t w = layout[i];
    std::string text = picdis::DecodePic18(w, static_cast<uint16_t>(i), state);
    const size_t at = i;
    if (IsPic18FirstWord(w)) {
      ++i;
      EXPECT_EQ(text, "");
      text = picdis::DecodePic18(layout[i], static_cast<uint16_t>(i), state);
    }
    comparison.Check(Core::Pic18, w, text, LineAt(lines, static_cast<uint32_t>(at)));
  }
}

TEST(GpdasmComparison, EveryPic18Word) {
  Comparison comparison({
      {Range(0x0001, 0x0002), "0001 and 0002 give an empty text, like a first word", Is("")},
      {Word(0xFFFF), "the erased word prints as NOP(FFFF)", Is("NOP(FFFF)")},
      {Range(0xEE40, 0xEEFF), "LFSR reads the FSR number from bits 5..4 only",
       [](uint16_t w, const std::string& text) {
         return text.rfind("LFSR  FSR" + std::to_string((w >> 4) & 3) + ",", 0) == 0;
       }},
  });
  ComparePic18Half(0, comparison);
  ComparePic18Half(0x8000, comparison);
  comparison.Report("PIC18");
}

}  // namespace
}  // namespace picdis_test
