// Bad heads and calls from random token soups: every one ends in
// diagnostics, never in a crash or an escaping exception.
#include <random>

#include "expr/kx_expr_calls.h"
#include "frontend/kx_chips.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

using BadInput = FunctionTest;

// Gives 1 to 40 words, each followed by a space, and a final line break. The line break is also
// one of the words, so a directive such as #separate can land at the start of a line.
std::string Soup(std::mt19937& random) {
  static const char* const words[] = {"int", "long", "void", "char", "float", "f", "g", "a", "b", "(", ")", ",",
                                      ";", "{", "}", "*", "=", "5", "-", "...", "&", "[", "]", "3", "\"AB\"",
                                      "return", "#separate", "#inline", "_readonly", "\n", "(*", "struct"};
  std::string text;
  const size_t n = 1 + random() % 40;
  for (size_t k = 0; k < n; ++k) text += std::string(words[random() % std::size(words)]) + " ";
  return text + "\n";
}

}  // namespace

TEST_F(BadInput, RandomHeadsAndCallsNeverCrash) {
  // The fixed seed makes a failing run repeatable, and the source is printed with the failure.
  std::mt19937 random(8);
  for (int round = 0; round < 150; ++round) {
    const std::string source = "int f(int a, int b = 2);\nint g(int a) { }\nint g(long a) { }\n"
                               "void v(int n, ...);\nvoid s(char *t, char *u);\n" + Soup(random) +
                               "\nreturn f(1);\nreturn g(" + Soup(random) + ");\nreturn v(" + Soup(random) +
                               ");\nreturn s(" + Soup(random) + ");\n";
    // False in every third round, while the second argument of ReadHeads alternates every round,
    // so six rounds in a row cover all four combinations.
    const bool strings_in_ram = round % 3 != 0;
    EXPECT_NO_THROW(ReadHeads(source, uint8_t(round % 2), [strings_in_ram](uint16_t name) {
      DEVICE_SETTINGS().strings_in_ram = strings_in_ram;
      EXPR_RECORD record;
      EXPR_INIT(record);
      NEW_OP(record);
      uint8_t status = STATUS_NO_ERROR;
      // A diagnostic raised by the call is an accepted result and ends here. Other exception types
      // pass through and fail the EXPECT_NO_THROW around the run.
      try {
        PARSE_CALL(record, name, status);
      } catch (const Ecerror&) {
      }
    })) << source;
  }
}
