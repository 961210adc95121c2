// Option texts of directives: words, numbers with units, times, the end check.
#include <gtest/gtest.h>

#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "place_test_support.h"

namespace {

using namespace lusk;

// Feeds option texts to the four readers SCAN_OPTION_VALUE, PARSE_OPTION_NUMBER, PARSE_OPTION_TIME
// and CHECK_OPTION_END. The first three take their text by reference and remove what they read, so
// the remaining string shows where the next read would start. Bad input throws, and
// place_test::Raised turns that into a code and a detail text, or 0 and an empty text when nothing
// was thrown.
TEST(OptionValues, ScanTakesOneWordAndItsStop) {
  std::string text = "clock=20mhz, x", word;
  char stop = 0;
  SCAN_OPTION_VALUE(text, "=,)", stop, word);
  EXPECT_EQ(word, "CLOCK");
  EXPECT_EQ(stop, '=');
  EXPECT_EQ(text, "20mhz, x");
  SCAN_OPTION_VALUE(text, ",)N", stop, word);
  EXPECT_EQ(word, "20000000");
  EXPECT_EQ(stop, ',');
  EXPECT_EQ(text, " x");

  text = "4.5K)";
  SCAN_OPTION_VALUE(text, ",)N", stop, word);
  EXPECT_EQ(word, "4500");
  text = "12N5";  // an upper-case N stops a numeric value
  SCAN_OPTION_VALUE(text, ",)N", stop, word);
  EXPECT_EQ(word, "12");
  EXPECT_EQ(stop, 'N');
  text = "abc";
  SCAN_OPTION_VALUE(text, ",)", stop, word);
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(text, "");
}

// A comma between groups of digits belongs to the number, while the comma in "4.5M,X" ends it and
// is removed. A closing parenthesis stays in the text for the caller.
TEST(OptionValues, Numbers) {
  struct Case {
    const char* text;
    const char* stops;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"20,000,000)", ",)N", 20000000, ")"},
      {"0x1F)", ",)", 31, ")"},
      {"4.5M,X", ",)N", 4500000, "X"},
      {"9600", ",)", 9600, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(PARSE_OPTION_NUMBER(text, c.stops), c.value) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(OptionValues, BadNumbersRaise87WithTheWord) {
  struct Case {
    // Leading blanks are not skipped, which is why the blank of " 9600" shows up in the detail. An
    // empty word has its own message, and 99999999999 fails because it exceeds 32 bits.
    const char* text;
    const char* detail;
  } cases[] = {{"abc", "Not a number: ABC"}, {" 9600", "Not a number:  9600"}, {"-5", "Not a number: -5"},
               {")", "Expecting Number"}, {"99999999999", "Not a number: 99999999999"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    const auto [code, detail] = place_test::Raised([&] { PARSE_OPTION_NUMBER(text, ",)"); });
    EXPECT_EQ(code, 87) << c.text;
    EXPECT_EQ(detail, c.detail) << c.text;
  }
}

// One millisecond is 10000 units, so 10ms gives 100000. A number without a unit counts as
// milliseconds, and 150ns, one and a half units, is cut to 1.
TEST(OptionValues, TimesIn100Nanoseconds) {
  struct Case {
    const char* text;
    int32_t value;
    const char* rest;
  } cases[] = {{"10ms", 100000, ""}, {"5us", 50, ""}, {"150ns", 1, ""}, {"2s", 20000000, ""},
               {"3", 30000, ""},     {"7MS,X", 70000, "X"}, {"4)", 40000, ""}, {"9us),", 90, ","}, {"9us)", 90, ")"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(PARSE_OPTION_TIME(text), c.value) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  // A lone M is no time unit, although PARSE_OPTION_NUMBER reads it as a million.
  std::string text = "5m)";
  const auto [code, detail] = place_test::Raised([&] { PARSE_OPTION_TIME(text); });
  EXPECT_EQ(code, 87);
  EXPECT_EQ(detail, "Expect S,MS,US or NS");
}

TEST(OptionValues, EndCheck) {
  std::string blanks = " \t ";
  EXPECT_EQ(place_test::Raised([&] { CHECK_OPTION_END(blanks); }).first, 0);
  // The detail quotes the leftover text without its leading blank.
  std::string rest = " X";
  const auto [code, detail] = place_test::Raised([&] { CHECK_OPTION_END(rest); });
  EXPECT_EQ(code, 91);
  EXPECT_EQ(detail, "\"X\"");
}

}  // namespace
