// #if, #ifdef, #ifndef, #elif, #else and #endif: the names that reach the
// compiler are compared with what the C preprocessor keeps of the same
// source, where the two languages agree; the cases where this language
// differs (skipping reads characters, not lines) have their own results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "expr_test_support.h"
#include "frontend/kx_read_cond.h"

using namespace lusk;
using namespace expr_test;

namespace {

struct Compiled {
  std::string names;  // the statements compiled, one name each, blank-separated
  Run run;
  uint16_t nesting = 0;
};

Compiled CompileNames(const std::string& source) {
  Install();
  Compiled out;
  out.run = Compile(source, [&](int) {
    if (CURRENT_TOKEN() == kTokIdentifier) out.names += IdName(int(CURRENT_TOKEN_VALUE())) + " ";
    return STATUS_NO_ERROR;
  });
  out.nesting = CONDITIONAL_NESTING();
  return out;
}

// The identifiers the C preprocessor keeps of the source.
std::string PreprocessorNames(const std::string& source) {
  char pattern[] = "/tmp/lusk_cpp_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::ofstream(dir + "/in.c") << source;
  const std::string command = "cpp -P -undef " + dir + "/in.c > " + dir + "/out.txt 2>/dev/null";
  const int result = std::system(command.c_str());
  std::string text = ReadText(dir + "/out.txt");
  std::filesystem::remove_all(dir);
  if (result != 0) return "cpp failed";
  std::string names, word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      names += word + " ";
      word.clear();
    }
  }
  return names;
}

TEST(Conditional, AgreesWithTheCPreprocessor) {
  const char* const kCases[] = {
      "#if 0\nA;\n#else\nB;\n#endif\nC;\n",
      "#if 0\nA;\n#elif 1\nB;\n#else\nD;\n#endif\nC;\n",
      "#if 1\nA;\n#elif 1\nB;\n#else\nD;\n#endif\nC;\n",
      "#if 0\nA;\n#elif 0\nB;\n#elif 2 > 1\nC;\n#else\nD;\n#endif\nE;\n",
      "#if 1\n#if 0\nA;\n#else\nB;\n#endif\n#endif\nC;\n",
      "#if 0\n#if 1\nA;\n#else\nB;\n#endif\nD;\n#endif\nC;\n",
      "#define X 3\n#if X * 2 == 6 && (X << 1) > 5\nA;\n#endif\n#if X % 2 == 0 || X - 4 >= 0\nB;\n#endif\nC;\n",
      "#define X 1\n#ifdef X\nA;\n#endif\n#ifndef X\nB;\n#endif\n#ifdef Y\nC;\n#else\nD;\n#endif\n#ifndef Y\nE;\n#endif\n",
      "#if UNDEFINED_NAME == 0\nA;\n#endif\n#if 0 && UNDEFINED_NAME\nB;\n#endif\nC;\n",
      "#if 0\n// #endif\n/* #endif */\nA;\n#endif\nB;\n",
      "#if (1 ? 0 : 1)\nA;\n#else\nB;\n#endif\n#if !0 && ~0 != 0\nC;\n#endif\n",
      "#define V 10\n#if defined(V) && V > 5\nA;\n#elif defined V\nB;\n#endif\n",
      "#if 0\n#ifdef X\nA;\n#elif 1\nB;\n#endif\nC;\n#else\nD;\n#endif\nE;\n",
  };
  for (const char* source : kCases) {
    const Compiled ours = CompileNames(source);
    EXPECT_EQ(ours.names, PreprocessorNames(source)) << source << ours.run.errors;
    EXPECT_EQ(ours.nesting, 0) << source;
  }
}

// Cases where skipping by characters differs from the C preprocessor, and
// the diagnostics of unbalanced groups.
struct ConditionalRow {
  const char* source;
  const char* names;
  const char* error;  // text expected in the error file ("" for none)
};

TEST(Conditional, CharacterLevelSkippingAndUnbalancedGroups) {
  const ConditionalRow kRows[] = {
      {"#if 0\nA;\n# endif\nB;\n#endif\nC;\n", "C ", ""},
      {"#if 0\nA;\nx = \"#endif\"\";\nB;\n#endif\nC;\n", "B C ", "#ENDIF with no corresponding #IF"},
      {"A;\n#if 0\nB;\n", "A ", "Missing #ENDIF"},
      {"#if (1\nA;\n#endif\nB;\n", "A B ", "#ENDIF with no corresponding #IF"},
      {"#endif\nA;\n", "A ", "#ENDIF with no corresponding #IF"},
      {"#else\nA;\n#endif\nB;\n", "B ", "ELSE with no corresponding IF"},
      {"#if 1\nA;\n#else\nB;\n#else\nC;\n#endif\nD;\n", "A C D ", "ELSE with no corresponding IF"},
      {"#if UNKNOWN_NAME\nA;\n#endif\nB;\n", "B ", "Undefined identifier"},
  };
  for (const ConditionalRow& row : kRows) {
    const Compiled ours = CompileNames(row.source);
    EXPECT_EQ(ours.names, row.names) << row.source << ours.run.errors;
    if (*row.error) {
      EXPECT_NE(ours.run.errors.find(row.error), std::string::npos) << row.source << ours.run.errors;
    }
    EXPECT_EQ(ours.nesting, 0) << row.source;
  }
  // The dropped right side of a false && is not reported.
  const Compiled quiet = CompileNames("#if 0 && UNKNOWN_NAME\nA;\n#endif\nB;\n");
  EXPECT_EQ(quiet.run.errors.find("Undefined identifier"), std::string::npos) << quiet.run.errors;
}

}  // namespace
