// Functions called once are expanded where they are called; when the
// expansions make a function too large for any page, some of them are
// called instead, within the hardware stack. Each program runs in the rig's
// simulator (16F57) or in gpsim and the simulator (16F505) against the
// values g++ computes from the same source.
#include <gtest/gtest.h>

#include <string>

#include "acceptance_rig.h"
#include "pic12_parts.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

// Eight functions, each called once from main() and each calling one
// shared one-line helper: expanded all into main() they need far more than
// the 512 words of a page.
std::string EightOnceCalledFunctions() {
  std::string source =
      "int16 r[8];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
      "int16 mix(int16 v) { return v ^ (v >> 5); }\n";
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k), c = std::to_string(k * 0x1357 + 11);
    source += "int16 f" + n + "(int16 a) {\n  int32 t;\n  int8 i;\n";
    source += "  t = a;\n  t = t * " + std::to_string(k + 2) + " + " + c + ";\n";
    source += "  for (i = 0; i < " + n + "; i++) t = t + (t >> " + std::to_string(k + 3) + ") + " + c + ";\n";
    source += "  return mix((int16)(t ^ (t >> 16)));\n}\n";
  }
  source += "void main(void) {\n";
  for (int k = 1; k <= 8; ++k)
    source += "  r[" + std::to_string(k - 1) + "] = f" + std::to_string(k) + "(" + std::to_string(k * 0x321) + ");\n";
  return source + "}\n";
}

// Six float operations, each a library routine called once (conversion
// from an integer, multiply, divide, add, compare, conversion back), in a
// function called once from main(): all of them expanded there need more
// than a page of the 16F505. The values are exact in both float formats.
std::string SixFloatOperations() {
  return "int16 r1, r2;\nint32 seed;\n#ifdef __LUSK__\n#locate r1 = 0x10\n#locate r2 = 0x12\n#endif\n"
         "float a, b, c, d, e;\n"
         "void calc(int16 k) {\n"
         "  a = k;\n  b = 2.5;\n  c = a * b;\n  d = c / 4.0;\n  e = d + c;\n"
         "  if (e > a) r2 = 1; else r2 = 2;\n  r1 = (int16)e;\n}\n"
         "void main(void) {\n  seed = 7;\n  calc((int16)seed);\n}\n";
}

struct Case {
  const char* title;
  const char* part;
  std::string (*source)();
};

class TooLargeWhenExpanded : public testing::TestWithParam<Case> {};

TEST_P(TooLargeWhenExpanded, CallsInsteadAndRunsLikeTheHost) {
  const Case& c = GetParam();
  const pic12::Part& part = *pic12::FindPart(c.part);
  for (Route route : {Route::Vixc, Route::Library}) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunLikeTheHost(c.source(), part, route, dir.path()), "") << c.title;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TooLargeWhenExpanded,
                         testing::Values(Case{"eight once-called functions", "16F57", EightOnceCalledFunctions},
                                         Case{"six float operations", "16F505", SixFloatOperations}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.source == EightOnceCalledFunctions ? "EightFunctions"
                                                                                            : "SixFloats") +
                                  "_" + info.param.part;
                         });

}  // namespace
