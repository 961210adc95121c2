// Template preparation and merge under AddressSanitizer: random RTF with
// the template's tokens, nested and unclosed loops and %END FOR% inside
// repeated rows always ends, and the output stays bounded by the template's
// size times the symbol counts.
#include <gtest/gtest.h>

#include <random>

#include "orvane_template.h"

using namespace orvane;

namespace {

const char* const kPieces[] = {
    "%FOR EACH FUNCTION%", "%END FOR%", "%F:FUNCTION%", "%F:DESCRIPTION%", "%j%", "%PROJECTPATH%",
    "%PROJECTNAME%", "%S:SOURCEFILES%", "%S:OUTPUTFILES%", "%D:ID%", "%D:VALUE%", "%T:TYPE%", "%G:ID%",
    "%L:ID%", "%L:DESCRIPTION%", "%Notes%", "\\par ", "\\pard", "\\trowd", "\\row", "\\cell", "{", "}", "\\",
    "\\\\", "\r\n", "text", " ", "%", "\\'e9", std::string("\0", 1).c_str(),
};

TVIXDocumentationSymbols Symbols(std::mt19937& rng) {
  TVIXDocumentationSymbols s;
  const char* kinds[] = {"F", "D", "T", "V", "C"};
  const int records = int(rng() % 12);
  for (int i = 0; i < records; ++i) {
    TVIXDocumentationSymbol r;
    r.LineType = kinds[rng() % 5];
    r.Scope = rng() % 2 ? "G" : "L";
    r.Identifier = "id%END FOR%" + std::to_string(i);
    r.DataType = "{t}";
    r.Description = rng() % 2 ? "*Notes" : "*:Notes";
    r.Comment = rng() % 2 ? "%D:ID%%END FOR%" : "c\\par ";
    s.Records.push_back(r);
  }
  for (int i = int(rng() % 3); i > 0; --i) s.SourceFiles.push_back("s%S:SOURCEFILES%");
  for (int i = int(rng() % 3); i > 0; --i) s.OutputFiles.push_back("o");
  return s;
}

TEST(OrvaneFuzz, PrepareAndMergeEndBounded) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 3000; ++round) {
    std::string rtf;
    const int pieces = 1 + int(rng() % 40);
    for (int i = 0; i < pieces; ++i) rtf += kPieces[rng() % std::size(kPieces)];
    if (rng() % 4 == 0) rtf[rng() % rtf.size()] = char(rng());
    const TVIXDocumentationSymbols s = Symbols(rng);
    const std::vector<std::string> prepared = PrepareTemplate(rtf);
    const std::vector<std::string> merged = MergeLines(prepared, s);
    size_t templateSize = 0;
    for (const auto& line : prepared) templateSize += line.size() + 1;
    size_t mergedSize = 0;
    for (const auto& line : merged) mergedSize += line.size() + 1;
    const size_t entries = s.Records.size() + s.SourceFiles.size() + s.OutputFiles.size() + 1;
    // Each template line repeats at most once per function (loops) times
    // once per entry of the rows it holds; each copy grows by values.
    EXPECT_LE(merged.size(), prepared.size() * entries * entries * 7) << rtf;
    EXPECT_LE(mergedSize, (templateSize + 1) * entries * entries * 7 * 64) << rtf;
  }
}

}  // namespace
