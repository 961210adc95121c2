// The diagram loader under AddressSanitizer: random bytes, random lines of
// the format and mutated files either load into a sound diagram or are
// refused with a message.
#include <gtest/gtest.h>

#include <random>

#include "diagram_fixture.h"
#include "strovan_file.h"

using namespace strovan;

namespace {

TEST(DiagramFuzz, LoaderNeverTrips) {
  std::mt19937 rng(20261213);
  const std::string good = SaveDiagram(strovantest::EveryKind());
  const char* const pieces[] = {"block ", "link ", "1 ", "2 ", "Process ", "Line ", "x=", "y=", "w=", "h=", "from=",
                                "to=", "text=\"", "\\x4", "\\", "\"", "=", " ", "\n", "end\n", "1e400", "-1",
                                "picture=", "AAA=", "nextid=", "zoom=", "STROVAN-DIAGRAM 1\n", "\r"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    switch (round % 3) {
      case 0:
        for (int i = int(rng() % 200); i > 0; --i) text += char(rng());
        break;
      case 1:
        text = "STROVAN-DIAGRAM 1\n";
        for (int i = int(rng() % 40); i > 0; --i) text += pieces[rng() % std::size(pieces)];
        break;
      default:
        text = good;
        for (int i = 1 + int(rng() % 8); i > 0; --i) {
          const size_t at = rng() % text.size();
          if (rng() % 2)
            text[at] = char(rng());
          else
            text.erase(at, rng() % 20);
          if (text.empty()) break;
        }
    }
    Diagram d;
    std::string error;
    if (LoadDiagram(text, d, error)) {
      // What loads saves and loads again to the same model.
      Diagram again;
      ASSERT_TRUE(LoadDiagram(SaveDiagram(d), again, error)) << error;
      EXPECT_EQ(again, d);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
