// The template reader and the merge on mutated template files: no crash,
// no hang (this program runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>

#include "twiz_template.h"

namespace {

// Each round damages this small template with up to 12 random edits, loads it, fills tags for the
// segments found, merges into a source and asks for the bootloader text. Nothing is compared, so a
// round passes when these calls return. The generator's seed is fixed, so a failing round comes
// back on the next run of the same build.
const char* kSeed =
    "(<*--BLOCK_SECTION\r\n[A+]\r\n[!__main]\r\n[B]\r\n[main__!]\r\n[ C - ]\r\n--*>)\r\n"
    "(<*--CODE_SECTION\r\n||A o||\r\n_BEGIN_\r\nint a = $001;\r\n_END_\r\n||B||\r\n_BEGIN_\r\n"
    "   b($002, $0003, $);\r\n_END_\r\n|| C c ||\r\nx\r\n_BEGIN_\r\nc\r\n_end_\r\n--*>)\r\n";

TEST(TemplateFuzz, MutatedFilesNeverCrash) {
  std::mt19937 rng(20261213);
  const std::string alphabet = "[]+-|$0123456789_BEGINDEND(<*-->)!main \r\nvoid(){}oc";
  for (int round = 0; round < 3000; ++round) {
    std::string text = kSeed;
    const int edits = 1 + int(rng() % 12);
    // An erase can empty the text, and the modulo by its size would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text.erase(at, 1 + rng() % 8); break;
        case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 2: text[at] = char(rng() % 256); break;
        default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
      }
    }
    wiz::TwizTemplateFile t;
    t.LoadFromText(text);
    wiz::Targs args(2);
    wiz::TwizTemplateFile::SetArg(args[0], "$001", "$002$");
    wiz::TwizTemplateFile::SetArg(args[1], "$", "dollar");
    for (const auto& s : t.Segments()) t.AddTag(s.name, args);
    // Odd rounds merge into a third of the damaged text itself, even rounds into a plain main.
    std::string source = round % 2 ? text.substr(0, text.size() / 3) : "void main()\r\n{\r\n}\r\n";
    t.MergeIntoSource(source, 1 + round % 3);
    std::string lines;
    wiz::WriteTextLines(lines, source);
    (void)t.BootloaderHeaderText(round % 2);
  }
}

}  // namespace
