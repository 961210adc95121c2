// Subtraction across widths: a narrower left operand minus a computed
// 32-bit value held in the scratch bytes, and a 32-bit constant minus a
// value widened into them. The program runs in gpsim and its results are
// compared with what gcc computes from the same source.
#include <gtest/gtest.h>

#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

// The forms first reported wrong, as written there.
TEST(SubtractAcrossWidths, ReportedForms) {
  using namespace acceptance;
  const char source[] =
      "int8 a8, t8, u8;\nint16 a16, b16, t16, u16, w16;\nint32 b32, c32, t32;\nsigned int16 v0;\nint16 uu0;\n"
      "#ifdef __LUSK__\n#locate t8 = 0x10\n#locate u8 = 0x11\n#locate t16 = 0x12\n#locate u16 = 0x14\n"
      "#locate w16 = 0x16\n#locate c32 = 0x30\n#locate t32 = 0x34\n#endif\n"
      "void main(void) {\n"
      "  a8 = 100; a16 = 1000; b16 = 0x1234; b32 = 0x12345678;\n"
      "  t8 = a8 - (b16 | 1);\n  t16 = a16 - (b32 | 1);\n  c32 = 5; c32 = c32 - (b32 | 1);\n"
      "  u16 = a8 - (b16 ^ 1);\n  u8 = a8 - (b32 ^ 1);\n"
      "  v0 = -6744; uu0 = 6744;\n  t32 = 75700 - v0;\n  w16 = 75700 - v0;\n  t32 = t32 + (75700 - uu0);\n"
      "}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("16F505"), Route::Vixc, dir.path()), "");
}

}  // namespace
