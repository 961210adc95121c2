// The peripheral description parser: the format's worked example as a
// golden text, and its edge cases as one table.
#include <gtest/gtest.h>

#include "peripherals_parser.h"

namespace {

// Image bytes by address.
std::vector<uint8_t> Image(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  // Addresses that are not listed read as 0, and a repeated address keeps its last value. A listed
  // address must lie below 0x200, because the subscript does not check its range.
  std::vector<uint8_t> image(0x200, 0);
  for (const auto& [address, value] : bytes) image[address] = value;
  return image;
}

// 0x8D is 10001101, so bit 7 is 1 and GIE shows the name given for 1, "enabled". T0IF is tagged
// PIC18, which is not among the names passed in, so it leaves no line.
TEST(PeripheralsParser, WorkedExample) {
  std::vector<std::string> lines = {":INTCON,0B,FF(PIC16)", "!GIE,INTCON.7", "0:disabled", "1:enabled",
                                    "!T0IF,INTCON.2(PIC18)"};
  // The entry "old" is missing from the expected text: the call replaces the output instead of
  // appending to it.
  std::vector<std::string> output = {"old"};
  std::string error;
  ASSERT_TRUE(dbg::DescribePeripherals(Image({{0x0B, 0x8D}}), {"PIC16", "TIM1"}, lines, output, error)) << error;
  EXPECT_EQ(output, (std::vector<std::string>{"INTCON     0B    10001101   0x8D  ", "", "",
                                               "GIE        0B.7            1   enabled"}));
}

TEST(PeripheralsParser, EdgeCases) {
  // Every row runs on the same image, where 0x0B holds 0x9D, or 10011101. For "R.4:2,R.0" the
  // first item gives the two bits 01 and R.0 lands above them as bit 2, so the value is 1 + 4 = 5.
  // For "R.0:3" the low three bits are 101, again 5. Mask bits that are 0 print as X, yet the
  // hexadecimal column keeps the whole byte.
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> registers, groups;  // the lines before and after the two empty ones
  } rows[] = {
      {"a register defined twice keeps the last applying line, listed where it was first made",
       {":A,10,FF", ":B,11,0F", ":A,12,F0(PIC16)", ":A,13,FF(PIC18)"},
       {"A          12    0101XXXX   0x55  ", "B          11    XXXX0010   0x22  "},
       {}},
      {"a group listed twice keeps the last items; its names accumulate",
       {":R,0B,FF", "!G,R.0", "0:zero", "!G,R.4:2(!PIC18)", "1:one", "!G,R.7(PIC18)", "2:two"},
       {"R          0B    10011101   0x9D  "},
       {"G          0B.4-6          1   one"}},
      {"the first item lands in the lowest bits", {":R,0B,FF", "!G,R.4:2,R.0"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.4-6,0B.0     5   "}},
      {"a value beyond the names shows none; blank lines keep the run open",
       {":R,0B,FF", "!G,R.0:3", "", "0:zero", "// only a comment", "1:one"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.0-3          5   "}},
      {"a register line closes the run", {":R,0B,FF", "!G,R.0", ":S,0C,FF", "1:one"},
       {"R          0B    10011101   0x9D  ", "S          0C    00000000   0x00  "}, {"G          0B.0            1   "}},
      {"lower-case hexadecimal is no address; a mask ends at its tag", {":R,0b,FF", ":S,0B,0F(PIC16)"},
       {"S          0B    XXXX1101   0x9D  "}, {}},
      {"items of unknown registers are dropped", {":R,0B,FF", "!G,Q.1,R.2"}, {"R          0B    10011101   0x9D  "},
       {"G          0B.2            1   "}},
      {"malformed lines are skipped",
       {":R0B", ":,0B,FF", ":R,0B,FF(PIC16", "!G", "!G,.1", "!G,R.", "!H,R.1(PIC16", "text outside a run"}, {}, {}},
      {"a register past the image reads 0", {":R,FFFF,FF"}, {"R          FFFF  00000000   0x00  "}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The lines are copied because the parser edits them in place and the row is const.
    std::vector<std::string> lines = row.lines, output;
    std::string error;
    // A refused call ends the whole test here, while a wrong output below still lets the later
    // rows run.
    ASSERT_TRUE(dbg::DescribePeripherals(Image({{0x0B, 0x9D}, {0x10, 0x33}, {0x11, 0x22}, {0x12, 0x55}}),
                                         {"PIC16"}, lines, output, error))
        << error;
    std::vector<std::string> expected = row.registers;
    // The two empty lines are expected even when a row has neither registers nor groups, as with
    // the malformed lines.
    expected.insert(expected.end(), {"", ""});
    expected.insert(expected.end(), row.groups.begin(), row.groups.end());
    EXPECT_EQ(output, expected);
  }
}

TEST(PeripheralsParser, ValueNamesNeedDecimalNumbers) {
  std::vector<std::string> lines = {":R,0B,FF", "!G,R.0", " 1 : one  // cut", "x:two"}, output;
  std::string error;
  // " 1 : one" is accepted in spite of the blanks around its number, so the error comes from "x".
  // The part list is empty, but untagged lines apply anyway.
  EXPECT_FALSE(dbg::DescribePeripherals(Image({}), {}, lines, output, error));
  EXPECT_EQ(error, "'x' is not a valid integer value");
  EXPECT_EQ(lines[2], " 1 : one  ") << "comments are cut in place";
}

TEST(PeripheralsParser, Helpers) {
  // A column is filled with blanks up to its width. Text that is too long is not cut but gets one
  // blank after it, so neighbouring columns never touch; even an empty column of width 0 yields a
  // blank.
  EXPECT_EQ(dbg::PadColumns({{3, "abcdef"}, {4, "x"}}), "abcdef x   ");
  EXPECT_EQ(dbg::PadColumns({{0, ""}, {2, "a"}}), " a ");
  EXPECT_EQ(dbg::BitPatternText(0xA5, 0xF0), "1010XXXX");
  EXPECT_EQ(dbg::StripBlanks(" a b\tc\r\n"), "abc");
  uint32_t v = 0;
  EXPECT_TRUE(dbg::HexTextToInt(" 1F ", v));
  EXPECT_EQ(v, 0x1Fu);
  // Lower-case digits are refused here too, which matches the table's row where ":R,0b,FF" defines
  // nothing.
  EXPECT_FALSE(dbg::HexTextToInt("0b", v));
  EXPECT_FALSE(dbg::HexTextToInt("", v));
}

}  // namespace
