/*
 * Builds a C source in memory from numbered blocks, so the benchmarks need no input file.
 */
#pragma once
// The 100,000-line C file the editor's benchmarks work on.
#include <string>

namespace editor_bench {

constexpr int kLines = 100000;

inline std::string LargeCFile() {
  std::string text;
  for (int i = 0; i < kLines / 10; ++i) {
    text += "/* block " + std::to_string(i) + " */\r\n";
    text += "void f" + std::to_string(i) + "(int a)\r\n";
    text += "{\r\n";
    text += "    int x = 0x1F + a; // sum\r\n";
    text += "    if (a > 3) {\r\n";
    text += "        x = x * 2;\r\n";
    text += "        printf(\"%d\\n\", x);\r\n";
    text += "    }\r\n";
    text += "    return;\r\n";
    text += "}\r\n";
  }
  return text;
}

}  // namespace editor_bench
