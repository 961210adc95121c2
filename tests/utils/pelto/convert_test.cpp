// The rows' conversions: the edge cases as a table, bad texts, and a
// property test against the host's IEEE formats and the Microchip layouts
// rearranged here from the IEEE patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

#include "pelto_convert.h"

using namespace pelto;

namespace {

using Expect = std::vector<std::pair<int, std::string>>;

// One edit: the row typed into, its whole new text, and the rows to check afterwards with their
// expected texts. Rows not listed are not checked.
struct Step {
  int row;
  std::string text;
  Expect expect;
};

// One converter takes all the steps, so each step starts from what the ones before it left. That
// is what lets a refused text be checked against the last good value.
void RunSteps(const std::vector<Step>& steps) {
  Converter c;
  for (const Step& s : steps) {
    c.ValueChanged(s.row, s.text);
    for (const auto& [row, text] : s.expect) EXPECT_EQ(c.Text(row), text) << "after " << s.text << " in row " << s.row << ", row " << row;
  }
}

std::string Ones(int n) { return std::string(size_t(n), '1'); }

// Each inner list runs on a converter of its own. The row typed into sets the width: -1 in the
// signed 16-bit row gives FFFF and 16 ones. The number of hex digits picks the float row: 3F800000
// has 8 digits and is the single 1 (exponent byte 7F = 127, fraction 0), while the seven digits
// 3F80000 leave the float rows empty. A row whose range is too small is empty, as signed 8-bit for
// 255.
TEST(Converter, EdgeCases) {
  const std::vector<std::vector<Step>> cases = {
      {{kUnsigned8, "255", {{kUnsigned8, "255"}, {kUnsigned16, "255"}, {kUnsigned32, "255"}, {kUnsigned48, "255"},
                            {kSigned8, ""}, {kSigned16, "255"}, {kSigned64, "255"}, {kHex, "FF"}, {kBinary, Ones(8)}}},
       {kUnsigned8, "2556", {{kUnsigned8, "255"}, {kHex, "FF"}}}},
      {{kSigned16, "-1", {{kUnsigned16, "65535"}, {kUnsigned8, "255"}, {kSigned8, "-1"}, {kSigned16, "-1"},
                          {kHex, "FFFF"}, {kBinary, Ones(16)}, {kMchpFloat32, ""}}}},
      {{kSigned32, "-", {{kSigned8, "-"}, {kSigned16, "-"}, {kSigned32, "-"}, {kSigned48, "-"}, {kSigned64, "-"},
                         {kUnsigned8, "0"}, {kUnsigned48, "0"}}},
       {kSigned32, "-5", {{kSigned8, "-5"}, {kUnsigned8, "251"}}}},
      {{kHex, "3F800000", {{kIeeeFloat32, "1"}, {kUnsigned32, "1065353216"},
                           {kBinary, "00111111100000000000000000000000"}, {kIeeeFloat64, ""}}}},
      {{kHex, "0000007F", {{kMchpFloat32, "1"}}}},
      {{kHex, "3F80000", {{kMchpFloat32, ""}, {kIeeeFloat32, ""}, {kIeeeFloat48, ""}, {kIeeeFloat64, ""},
                          {kUnsigned32, "66584576"}}}},
      {{kHex, "3FF0000000000000", {{kIeeeFloat64, "1"}, {kIeeeFloat32, ""}}}},
      {{kHex, "3F8000000000", {{kIeeeFloat48, "1"}}}},
      {{kMchpFloat32, "1", {{kHex, "0000007F"}, {kBinary, "00000000000000000000000001111111"},
                            {kUnsigned8, ""}, {kSigned64, ""}, {kIeeeFloat32, "1.779649e-43"}, {kIeeeFloat64, ""}}}},
      {{kIeeeFloat32, "-2.5", {{kHex, "C0200000"}, {kIeeeFloat48, ""}}}},
      {{kIeeeFloat64, "0.1", {{kHex, "3FB999999999999A"}, {kIeeeFloat32, ""}}}},
      {{kIeeeFloat48, "-1", {{kHex, "BF8000000000"}}}},
      {{kBinary, "11111111", {{kHex, "FF"}, {kUnsigned8, "255"}, {kSigned8, ""}}}},
      {{kSigned64, "-9223372036854775807", {{kHex, "8000000000000001"}, {kUnsigned48, "1"}, {kSigned48, ""}}},
       {kSigned64, "-9223372036854775808", {{kSigned64, "-9223372036854775807"}}}},  // beyond: refused
  };
  for (const auto& steps : cases) RunSteps(steps);
}

TEST(Converter, BadTextsKeepTheLastValueOrEmptyTheRows) {
  // The order of these steps matters. 300 is 012C; "30x" leaves it as it was, and the hundred
  // nines also leave 300 but widen the hex to 16 digits. In "1x1" the x still takes a binary place
  // as a zero, so the value is 101, or 5. 1e999 is beyond a double and 1e39 beyond a single (about
  // 3.4e38); such a text stays in its row while the others go empty, until a valid text such as 7
  // fills them again.
  RunSteps({{kUnsigned16, "300", {{kHex, "012C"}}},
       {kUnsigned16, "30x", {{kUnsigned16, "300"}, {kHex, "012C"}}},
       {kSigned64, std::string(100, '9'), {{kSigned64, "300"}, {kHex, "000000000000012C"}}},
       {kHex, "00000000000000FF", {{kUnsigned16, "255"}}},
       {kHex, "00000000000000FFF", {{kHex, "00000000000000FF"}, {kUnsigned16, "255"}}},  // 17 digits: refused
       {kHex, "G0", {{kHex, "00000000000000FF"}}},                                     // not a hex digit
       {kBinary, Ones(65), {{kBinary, BinaryText(255, 64)}, {kUnsigned16, "255"}}},
       {kBinary, "1x1", {{kUnsigned8, "5"}}},                              // other characters add nothing
       {kIeeeFloat64, "1e999", {{kHex, ""}, {kUnsigned8, ""}, {kIeeeFloat64, "1e999"}}},
       {kMchpFloat32, "nan", {{kHex, ""}, {kMchpFloat32, "nan"}}},
       {kIeeeFloat32, "1e39", {{kHex, ""}}},
       {kIeeeFloat32, "abc", {{kHex, ""}}},
       {kUnsigned8, "7", {{kHex, "07"}}},
       {kUnsigned8, "", {{kHex, ""}, {kUnsigned16, ""}}}});
}

// The Microchip 32-bit layout from an IEEE single: bytes from the least
// significant: exponent, sign with mantissa bits 22-16, bits 15-8, bits 7-0.
uint32_t MchpFromIeee(uint32_t ieee) {
  const uint32_t sign = ieee >> 31, exponent = (ieee >> 23) & 0xFF, mantissa = ieee & 0x7FFFFF;
  // The second byte needs no mask, since mantissa >> 16 is at most 7F and leaves bit 7 to the
  // sign. For -2.5, C0200000, the sign is 1, the exponent 80 and the mantissa 200000, which gives
  // 80 | A0 << 8 = 0000A080.
  return exponent | ((sign << 7 | mantissa >> 16) << 8) | (((mantissa >> 8) & 0xFF) << 16) | ((mantissa & 0xFF) << 24);
}

// The leading zeros matter, because the number of digits decides which float row reads the text.
// The cast matches %llX on hosts where uint64_t is unsigned long.
std::string Hex(uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

// 17 significant digits bring a double back exactly and 9 do so for a single, so those counts are
// used for typing. The rows themselves show 16 and 8.
std::string General(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

TEST(Converter, PropertyAgainstHostFormats) {
  // The fixed seed gives the same patterns on every run, so a failing round can be repeated.
  std::mt19937_64 rng(13122026);
  for (int round = 0; round < 3000; ++round) {
    const uint64_t pattern = rng();
    Converter c;
    // Hex of 16 digits: the integer rows, binary and the double agree.
    c.ValueChanged(kHex, Hex(pattern, 16));
    EXPECT_EQ(c.Text(kSigned64), std::to_string(int64_t(pattern)));
    EXPECT_EQ(c.Text(kBinary), BinaryText(pattern, 64));
    ASSERT_EQ(BinaryTextToValue(c.Text(kBinary)), pattern);
    const double asDouble = std::bit_cast<double>(pattern);
    EXPECT_EQ(c.Text(kIeeeFloat64), General(asDouble, 16));
    // A 32-bit value typed as a signed integer: its two's complement in the
    // unsigned rows, hex and binary; the narrower rows only when in range.
    const uint32_t low = uint32_t(pattern);
    const int32_t signedLow = int32_t(low);
    c.ValueChanged(kSigned32, std::to_string(signedLow));
    EXPECT_EQ(c.Text(kHex), Hex(low, 8));
    EXPECT_EQ(c.Text(kBinary), BinaryText(low, 32));
    EXPECT_EQ(c.Text(kUnsigned32), std::to_string(low));
    // The comparison is signed, so each negative value passes and shows its low 16 bits: -1 gives
    // 65535. A positive 70000 does not fit and leaves the row empty.
    EXPECT_EQ(c.Text(kUnsigned16), signedLow < 65536 ? std::to_string(low & 0xFFFF) : "");
    // The value is in range when it survives the trip through int16_t. 70000 comes back as 4464,
    // so its row is empty.
    EXPECT_EQ(c.Text(kSigned16), signedLow == int16_t(signedLow) ? std::to_string(signedLow) : "");
    EXPECT_EQ(c.Text(kSigned64), std::to_string(signedLow));
    // 8 hex digits: the IEEE single and the Microchip float.
    c.ValueChanged(kHex, Hex(low, 8));
    EXPECT_EQ(c.Text(kIeeeFloat32), General(double(std::bit_cast<float>(low)), 8));
    // A real typed into the float rows gives the host's patterns.
    if (!std::isfinite(asDouble)) continue;
    c.ValueChanged(kIeeeFloat64, General(asDouble, 17));
    EXPECT_EQ(c.Text(kHex), Hex(pattern, 16));
    const float single = std::bit_cast<float>(low);
    // This leaves out zeros, subnormals, infinities and NaNs. The continue also skips the 48-bit
    // check below for that round.
    if (!std::isnormal(single)) continue;
    c.ValueChanged(kIeeeFloat32, General(double(single), 9));
    EXPECT_EQ(c.Text(kHex), Hex(low, 8));
    c.ValueChanged(kMchpFloat32, General(double(single), 9));
    EXPECT_EQ(c.Text(kHex), Hex(MchpFromIeee(low), 8));
    c.ValueChanged(kHex, Hex(MchpFromIeee(low), 8));
    EXPECT_EQ(c.Text(kMchpFloat32), General(double(single), 8));
    // The 48-bit float of a value whose fraction fits its 39 bits.
    const uint64_t fraction = pattern & ((uint64_t(1) << 39) - 1);
    // The exponent lies between -100 and 99, so with the bias of 127 it is stored as 27 to 226,
    // away from 0 and 255, which IEEE formats reserve.
    const int exponent = int((pattern >> 39) % 200) - 100;
    // The value is exact, as a double's 52 fraction bits hold all 39.
    const double value = std::ldexp(1.0 + std::ldexp(double(fraction), -39), exponent) * ((pattern >> 63) ? -1 : 1);
    c.ValueChanged(kIeeeFloat48, General(value, 17));
    // The sign is bit 47, the exponent bits 46 to 39 and the fraction the rest. For -1 that is 1
    // << 47 | 127 << 39 = BF8000000000.
    const uint64_t expected = (pattern >> 63) << 47 | uint64_t(exponent + 127) << 39 | fraction;
    EXPECT_EQ(c.Text(kHex), Hex(expected, 12)) << value;
  }
}

}  // namespace
