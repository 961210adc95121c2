// Bad input never crashes, hangs or reads out of bounds: binary garbage,
// NUL bytes, unterminated comments and strings, very long lines, and
// random mutations of a source that uses macros and includes. The same
// cases run again in a build under AddressSanitizer.
#include <gtest/gtest.h>

#include <random>

#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

CompileRun CompileText(TempTree& tree, const std::string& source) {
  // Each call overwrites the same fz.c. The format word sets bits 14 and 15, so warnings and
  // errors after the first are reported too.
  return RunCompile(tree.Write("fz.c", source), 0xC002, "", 50000);
}

TEST(BadInput, EachCaseGivesADiagnostic) {
  TempTree tree;
  const std::string long_name(100000, 'a');
  // The NUL case passes its length of 9, because a std::string built from the bare literal would
  // end at the NUL.
  const std::pair<const char*, std::string> cases[] = {
      {"NUL byte", std::string("int a\0b;\n", 9)},
      {"unterminated comment", "int a; /* open\n\n"},
      {"unterminated string", "char *s = \"open\n\n"},
      {"unterminated character", "c = 'ab\n"},
      {"long identifier line", long_name + " $\n"},
      {"long string line", "\"" + long_name + "\n"},
      {"long number line", std::string(100000, '9') + "\n"},
      {"long directive line", "#define L " + long_name + "\nL $\n"},
      {"control characters", "\x01\x02\x7f\xff\x80 x\n"},
  };
  for (const auto& [name, source] : cases) {
    const CompileRun run = CompileText(tree, source);
    EXPECT_NE(run.first_error.raise_code, STATUS_NO_ERROR) << name;
    EXPECT_NE(run.errors.find("*** Error"), std::string::npos) << name;
  }
}

TEST(BadInput, BinaryGarbage) {
  TempTree tree;
  std::mt19937 random(1234);
  for (int i = 0; i < 40; ++i) {
    // The size runs from 0 to 3999, so an empty source is possible. The seed is constant, and the
    // index in the message is enough to find a failing input again.
    std::string source(size_t(random() % 4000), '\0');
    for (char& c : source) c = char(random());
    const CompileRun run = CompileText(tree, source);
    // Random bytes may or may not contain an error, so the test asks just for a compile that
    // reaches its summary.
    EXPECT_NE(run.summary, "") << i;
  }
}

TEST(BadInput, MutatedSources) {
  TempTree tree;
  tree.Write("inc.h", "#define TWICE(x) ((x)+(x))\n#define STR(s) #s\nint shared;\n");
  const std::string seed =
      "#include \"inc.h\"\n#define A(p, q) p ## q\n#define REC REC + 1\n/* comment */ int main() {\n"
      "  char *s = \"text\\x41\\n\" \"more\";\n  int v = TWICE(3) + A(1, 2) + 0x1F + 017 + 1.5e3f;\n"
      "  ?" "?= ?" "?( REC STR(v) '\\'' ; // end\n}\n#undef A\n#pragma unknown\n#include <missing.h>\n";
  std::mt19937 random(99);
  const char alphabet[] = "#()\"'\\/*,.\n \tA?=0x19eE;{}[]<>\x1a";
  for (int i = 0; i < 300; ++i) {
    std::string source = seed;
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // `at` may equal the size, which lets an insertion append at the end. Erasing and replacing
      // need an existing character and do nothing there. Edits build on each other, so the size is
      // read anew each time.
      const size_t at = random() % (source.size() + 1);
      // The 1 taken off leaves out the terminating NUL of the literal.
      const char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0: source.insert(at, 1, c); break;
        case 1: if (at < source.size()) source.erase(at, 1); break;
        default: if (at < source.size()) source[at] = c; break;
      }
    }
    const CompileRun run = CompileText(tree, source);
    EXPECT_NE(run.summary, "") << i;
  }
}

}  // namespace
