// Values packed from bytes and words: a widened value shifted left by 8,
// 16 or 24 joined by | or + with values whose bytes lie below it (or
// multiplied by 256 or 65536) is stored by moving each byte into its
// place. The forms run in gpsim against gcc's values on the 16F505 and
// the 16F57: values with their top bits set, signed and unsigned operands,
// destinations of 8, 16 and 32 bits, operands whose bytes overlap, a
// destination that is its own operand and packed call arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

const char kOperands[] =
    "int8 hi, lo, b[4];\nsigned int8 sb;\nint16 w, w1;\nsigned int16 s;\n"
    "void main(void) {\n"
    "  hi = 0xF1; lo = 0x82; sb = -3; w = 0x9AB7; w1 = 0xC3D4; s = -2;\n"
    "  b[0] = 0x80; b[1] = 0xFE; b[2] = 0x7F; b[3] = 0xE5;\n";

// Destinations of 8 and 16 bits.
const char kWordResults[] =
    "int8 r8[2];\nint16 r16[8];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x30\n#endif\n";
const char kPackedWords[] =
    "  r8[0] = ((int16)hi << 8) | lo;\n"
    "  r8[1] = ((int16)lo << 8) + hi;\n"
    "  r16[0] = ((int16)hi << 8) | lo;\n"
    "  r16[1] = (int16)lo * 256 + hi;\n"
    "  r16[2] = ((int16)hi << 8) | w;\n"
    "  r16[3] = ((int16)sb << 8) | lo;\n"
    "  r16[4] = w; r16[4] = (r16[4] << 8) | hi;\n"
    "  r16[5] = ((int16)b[3] << 8) | b[0];\n"
    "  r16[6] = (int16)hi << 8;\n"
    "  r16[7] = ((int16)lo << 8) | ((int16)lo << 8);\n"
    "}\n";

// Destinations of 32 bits, signed ones among them (packed arguments are
// the program of the temporaries' tests).
const char kLongResults[] =
    "int32 ra[4], rb[4];\n"
    "#ifdef __LUSK__\n#locate ra = 0x30\n#locate rb = 0x50\n#endif\n";
const char kPackedLongs[] =
    "  ra[0] = ((int32)w << 16) | w1;\n"
    "  ra[1] = ((int32)hi << 24) | ((int32)lo << 16) | ((int16)lo << 8) | hi;\n"
    "  ra[2] = ((int32)b[3] << 24) | ((int32)b[2] << 16) | ((int16)b[1] << 8) | b[0];\n"
    "  ra[3] = (int32)w1 * 65536 + w;\n"
    "  rb[0] = ((int32)sb << 8) | lo;\n"
    "  rb[1] = ra[0]; rb[1] = (rb[1] << 16) | w;\n"
    "  rb[2] = ((int32)w << 24) | ((int32)hi << 16) | w1;\n"
    "  rb[3] = ((signed int32)s << 16) | w1;\n"
    "}\n";

TEST(PackingRun, LeavesTheHostsValues) {
  const std::string sources[] = {kWordResults + std::string(kOperands) + kPackedWords,
                                 kLongResults + std::string(kOperands) + kPackedLongs};
  for (const std::string& source : sources) {
    for (const char* part : {"16F505", "16F57"}) {
      testsupport::TempDir dir;
      EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart(part), Route::Library, dir.path()), "") << part << source;
    }
  }
}

// Words of main's statement `body` beyond those of an empty main.
size_t WordsOfStatement(const std::string& body) {
  const std::string head = "int8 hi, lo;\nint16 w, w1, r16;\nint32 r32;\n";
  size_t words[2] = {};
  for (int k = 0; k < 2; ++k) {
    testsupport::TempDir dir;
    const std::string source = head + "void main(void) {\n" + (k == 0 ? "" : body) + "}\n";
    const CompileOutcome compiled = CompileForPart(source, *pic12::FindPart("16F505"), Route::Library, dir.path());
    EXPECT_TRUE(compiled.ok) << compiled.error << source;
    words[k] = compiled.words.size();
  }
  return words[1] - words[0];
}

// Each byte moved takes MOVF and MOVWF; a byte nothing fills, CLRF.
TEST(PackingRun, BytesAreMovedIntoPlace) {
  const struct {
    const char* statement;
    size_t words;
  } cases[] = {
      {"r16 = ((int16)hi << 8) | lo;", 4},
      {"r16 = (int16)hi * 256 + lo;", 4},
      {"r32 = ((int32)w << 16) | w1;", 8},
      {"r32 = ((int32)hi << 24) | ((int32)lo << 16) | ((int16)lo << 8) | hi;", 8},
      {"r32 = ((int32)hi << 16) | lo;", 6},
  };
  for (const auto& c : cases) EXPECT_LE(WordsOfStatement(c.statement), c.words) << c.statement;
}

}  // namespace
