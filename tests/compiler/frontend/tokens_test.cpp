// The token stream: operators, numbers, literals, keywords and the counts
// of the statistics file.
#include <gtest/gtest.h>

#include "frontend/kx_chips.h"
#include "kx_float.h"
#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

// The result of one scan. The vectors for bits, strings and fractions run parallel to the tokens,
// one entry for each, so a single index serves all four.
struct Scanned {
  std::vector<TokenRecord> tokens;
  std::vector<uint32_t> bits;
  std::vector<std::string> strings;
  std::vector<uint32_t> fractions;
  std::string errors;  // shown numbers of the errors, in order
};

// Scans `source` as a main file with every error and warning reported.
Scanned Scan(const std::string& source, uint16_t format = 0xC002) {
  // The tree is local, so the error file has to be read before this function returns.
  TempTree tree;
  tree.Write("t.c", source);
  Scanned out;
  EXPECT_EQ(BEGIN_COMPILE(tree.Path("t"), "c", "", true, "LST", "", format, ""), STATUS_NO_ERROR);
  for (int i = 0; i < 10000; ++i) {
    uint8_t code, status;
    uint32_t value;
    ADVANCE_TOKEN(code, value, status);
    if (code == kTokEndOfFile) break;
    if (code == kTokNothing) continue;
    out.tokens.push_back(TokenRecord{code, value, PREV_TOKEN_POS().line, 0});
    out.bits.push_back(GET_CONSTANT_BITS());
    std::string literal;
    GET_STRING_LITERAL(literal);
    out.strings.push_back(literal);
    out.fractions.push_back(GET_FRACTION_DIGITS());
  }
  END_OF_SOURCE();
  std::string summary;
  // The error file is complete only after this call, so it is read afterwards.
  FINISH_DIAGNOSTICS(summary);
  std::istringstream in(ReadFile(tree.Path("t.err")));
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("Error ");
    // The prefix is 10 characters long, 12 for a warning, and the number runs from there to the
    // next blank. One error 1 followed by a warning 235 gives "1,W235".
    if (line.starts_with("*** Error ")) out.errors += (out.errors.empty() ? "" : ",") + line.substr(10, line.find(' ', 10) - 10);
    if (line.starts_with(">>> Warning ")) out.errors += (out.errors.empty() ? "W" : ",W") + line.substr(12, line.find(' ', 12) - 12);
    (void)at;
  }
  return out;
}

std::vector<int> Codes(const Scanned& s) {
  std::vector<int> codes;
  for (const TokenRecord& t : s.tokens) codes.push_back(t.code);
  return codes;
}

TEST(Tokens, OperatorsTakeTheLongestSpelling) {
  EXPECT_EQ(Codes(Scan("a==b")), (std::vector<int>{50, 77, 50}));
  // The first = stands alone because no operator is spelled =<, and <= is then taken whole.
  EXPECT_EQ(Codes(Scan("a=<=b")), (std::vector<int>{50, 64, 83, 50}));
  EXPECT_EQ(Codes(Scan("<<= << <= < >>= >> >= > -> -- -= - ++ += + && &= & || |= | != ! %= % ^= ^ *= * /= / ~")),
            (std::vector<int>{62, 87, 83, 84, 61, 86, 81, 82, 71, 68, 57, 69, 72, 58, 73, 67, 56, 70, 79, 60, 80,
                              75, 74, 63, 76, 59, 78, 55, 66, 54, 65, 85}));
  EXPECT_EQ(Codes(Scan("( ) [ ] { } ? : , . ... ;")),
            (std::vector<int>{88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
  // The name used in the debug log and the spelling must agree for each operator code.
  for (uint8_t code = 54; code <= 99; ++code) {
    std::string name;
    TOKEN_NAME(code, name);
    EXPECT_EQ(name, OperatorSpelling(code));
  }
}

TEST(Tokens, PointsAndIllegalCharacters) {
  // Two points form no operator. They give one error and no token, while each illegal character
  // below gives an error of its own.
  Scanned s = Scan("x..y");
  EXPECT_EQ(Codes(s), (std::vector<int>{50, 50}));
  EXPECT_EQ(s.errors, "1");
  s = Scan("a $ @ \x0c b");
  EXPECT_EQ(Codes(s), (std::vector<int>{50, 50}));
  EXPECT_EQ(s.errors, "1,1,1");
}

TEST(Tokens, IntegerConstantsSizesAndErrors) {
  struct Case { const char* text; uint32_t value; uint32_t bits; const char* errors; };
  // A constant takes the smallest of 8, 16 and 32 bits that holds it: 255 fits in 8 and 256 needs
  // 16. L raises the size to at least 16 and LL to 32. The decimal 4294967296 is 2 to the power 32
  // and wraps to 0.
  const Case cases[] = {
      {"255", 255, 8, ""},          {"255L", 255, 16, ""},      {"255LL", 255, 32, ""},
      {"256", 256, 16, ""},         {"0x10000", 0x10000, 32, ""}, {"4294967296", 0, 32, ""},
      {"0x1F", 31, 8, ""},          {"0b101", 5, 8, ""},        {"017", 15, 8, ""},
      {"65535u", 65535, 16, ""},    {"'A'", 65, 8, ""},         {"'\\x41'", 65, 8, ""},
      {"'\\101'", 65, 8, ""},       {"'\\n'", 10, 8, ""},
  };
  for (const Case& c : cases) {
    const Scanned s = Scan(c.text);
    ASSERT_EQ(s.tokens.size(), 1u) << c.text;
    EXPECT_EQ(s.tokens[0].code, kTokInteger) << c.text;
    EXPECT_EQ(s.tokens[0].value, c.value) << c.text;
    EXPECT_EQ(s.bits[0], c.bits) << c.text;
    EXPECT_EQ(s.errors, c.errors) << c.text;
  }
  // A prefix with no digits after it and a 9 in an octal number give the same error.
  EXPECT_EQ(Scan("0x").errors, "51");
  EXPECT_EQ(Scan("09").errors, "51");
  EXPECT_EQ(Scan("0x100000000").errors, "103");
  EXPECT_EQ(Scan("99999999999999999999999").errors, "103");
  EXPECT_EQ(Scan("'ab'").errors, "5");
}

TEST(Tokens, RealConstantsBecomeMicrochipPatterns) {
  // The suffix F alone makes 3 a real constant. The digits after the point are counted as written,
  // so 2.50f has two.
  Scanned s = Scan("1.5 3F .25 1e3 2.50f");
  ASSERT_EQ(Codes(s), (std::vector<int>{52, 52, 52, 52, 52}));
  EXPECT_EQ(s.tokens[0].value, *kx::REAL_TO_MCHP_FLOAT32(1.5));
  EXPECT_EQ(s.fractions[0], 1u);
  EXPECT_EQ(s.tokens[1].value, *kx::REAL_TO_MCHP_FLOAT32(3.0));
  EXPECT_EQ(s.tokens[2].value, *kx::REAL_TO_MCHP_FLOAT32(0.25));
  EXPECT_EQ(s.tokens[3].value, *kx::REAL_TO_MCHP_FLOAT32(1000.0));
  EXPECT_EQ(s.tokens[4].value, *kx::REAL_TO_MCHP_FLOAT32(2.5));
  EXPECT_EQ(s.fractions[4], 2u);
  // For 1.5 the exponent byte is 7F and the next byte is 40, the top mantissa bit with a clear
  // sign. The first byte is the lowest one of the value, which gives 407F.
  EXPECT_EQ(s.tokens[0].value, 0x0000407Fu);  // exponent byte first, then sign and mantissa
  EXPECT_EQ(Scan("1E39").errors, "103");
}

TEST(Tokens, StringLiteralsJoinAndEscape) {
  // Literals with only blanks and line ends between them become one token. Both \x41 and \101
  // stand for A.
  Scanned s = Scan("\"ab\"  \n \"cd\" \"\\x41\\101\\t\\\"\"");
  ASSERT_EQ(Codes(s), (std::vector<int>{53}));
  EXPECT_EQ(s.strings[0], "abcdAA\t\"");
  EXPECT_EQ(Scan("\"open").errors, "6");  // an unterminated literal is reported
}

TEST(Tokens, CommentsAreSkippedAndAnOpenOneIsReported) {
  EXPECT_EQ(Codes(Scan("a /* x\n y */ b // z\n c")), (std::vector<int>{50, 50, 50}));
  const Scanned s = Scan("a /* never closed");
  EXPECT_EQ(Codes(s), (std::vector<int>{50}));
  EXPECT_EQ(s.errors, "25");
}

TEST(Tokens, KeywordsFollowCaseAndTypeSettings) {
  // Device and type settings are global and last beyond a scan, so each change is undone before
  // the next check.
  DEVICE_SETTINGS().const_mode = 1;  // CONST=READ_ONLY: const is the keyword
  Scanned s = Scan("int INT Char while INT64 int8 int16 const");
  DEVICE_SETTINGS().const_mode = 0;
  EXPECT_EQ(Codes(s), (std::vector<int>{12, 12, 22, 45, 50, 12, 13, 10}));
  EXPECT_EQ(s.tokens[0].value, 12u);
  // The code tells the type and the value tells which word was written. Further down, int keeps
  // the value 12 while its code becomes 13.
  EXPECT_EQ(s.tokens[6].value, 17u);
  EXPECT_EQ(IdName(int(s.tokens[4].value)), "INT64");
  EXPECT_EQ(Codes(Scan("const")), std::vector<int>{50});  // in program memory: a name of the library

  SetExtendedTypeWords(true);
  EXPECT_EQ(Codes(Scan("INT64 float48")), (std::vector<int>{20, 25}));
  SetExtendedTypeWords(false);

  TempTree tree;
  tree.Write("c.c", "int INT long\n");
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("c"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  // Now only the small spelling is a keyword, so INT comes back as a plain name.
  SetCaseSensitive(true);
  TYPE_SETTINGS().int_code = 13;  // #type making int 16 bits
  std::vector<std::pair<int, uint32_t>> got;
  for (int i = 0; i < 4; ++i) {
    uint8_t code, status;
    uint32_t value;
    ADVANCE_TOKEN(code, value, status);
    if (code != kTokNothing) got.emplace_back(code, value);
  }
  EXPECT_EQ(got[0], std::make_pair(13, 12u));
  EXPECT_EQ(got[1].first, 50);
  EXPECT_EQ(got[2], std::make_pair(13, 13u));
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
}

// A name is the same symbol however its characters reach the reader: from
// the file, from a macro's expansion, at the file's end, beside a trigraph,
// and cut to its first 64 characters.
TEST(Tokens, NamesReadAlikeFromEverySource) {
  const std::string long_name(64, 'n');
  // The x and y are the 65th characters and are cut off, so the two long names are one symbol. The
  // other names are all ab; indices 6 and 9 are the ~ from the trigraph and the single question
  // mark.
  const Scanned s = Scan(long_name + "x " + long_name + "y ab\n#define M ab\nM ab\nab?" "?-ab\nab?ab\nab");
  EXPECT_EQ(Codes(s), (std::vector<int>{50, 50, 50, 50, 50, 50, 85, 50, 50, 94, 50, 50}));
  ASSERT_EQ(s.tokens.size(), 12u);
  EXPECT_EQ(s.tokens[0].value, s.tokens[1].value);
  EXPECT_NE(s.tokens[0].value, s.tokens[2].value);
  for (size_t i : {3, 4, 5, 7, 8, 10, 11}) EXPECT_EQ(s.tokens[i].value, s.tokens[2].value) << i;
  EXPECT_EQ(s.errors, "");
}

TEST(Tokens, BackslashSplicesALineAndIsAnErrorElsewhere) {
  // Blanks may stand between the backslash and the line end.
  EXPECT_EQ(Codes(Scan("a \\  \n b")), (std::vector<int>{50, 50}));
  const Scanned s = Scan("a \\ x");
  EXPECT_EQ(s.errors, "1");
}

TEST(Tokens, HalsteadCounts) {
  // The counts are left from the latest compile, so they are read right after the scan. The two
  // decisions are the if and the for, and the code 88 is the opening parenthesis, which occurs
  // three times.
  Scan("if (a) { b = 1; } else for (;;) x(\"s\", 2.0);");
  uint16_t total_operators, distinct_operators, total_operands, distinct_operands, decisions;
  GET_HALSTEAD_COUNTS(total_operators, distinct_operators, total_operands, distinct_operands, decisions);
  EXPECT_EQ(decisions, 2);
  EXPECT_EQ(TokenCounter(88), 3);
  EXPECT_EQ(total_operands, 6);                       // a b 1 x "s" 2.0
  // codes 50 51 52 53; the log holds a b 1 x "s" 2.0 and the eight names the set-up interned
  EXPECT_EQ(distinct_operands, 4 + 6 + 8);
  EXPECT_EQ(total_operators, 1 + 3 + 1 + 1 + 4 + 1 + 1 + 1);  // if ( { = ; else for , -- not ) or }
  EXPECT_EQ(distinct_operators, 8);
}

TEST(Tokens, NamesForTheDebugLog) {
  // Codes without a name of their own give a fixed text. In the last pair 128 is added to 114 and
  // the name stays the same, so the top bit does not count.
  const std::pair<int, const char*> names[] = {{0, "Error"},  {1, "Nothing"},      {2, "AUTO"},
                                               {6, "OVERLOAD"}, {10, "? Unknown token"}, {50, "Id"},
                                               {52, "? Unknown token"}, {114, "Eof"}, {114 + 128, "Eof"}};
  for (const auto& [code, text] : names) {
    std::string name;
    TOKEN_NAME(uint8_t(code), name);
    EXPECT_EQ(name, text) << code;
  }
}

}  // namespace
