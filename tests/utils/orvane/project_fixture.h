#pragma once
// A small documented project written by hand in the compiler's formats:
// demo.esym, demo.sym and the sources they point into, plus templates and
// the unrtf reading of a merged file.
#include <string>
#include <vector>

#include "temp_dir.h"

namespace orvanetest {

// main.c: the lines the comment records point at.
inline const char* const kMainSource =
    "/* Demo project */\n"                                   // 1
    "//*:Notes First note line\n"                            // 2
    "// second {line} with \\ backslash\n"                   // 3
    "/**Summary One summary\n"                               // 4
    "   continued here */\n"                                 // 5
    "// adds one {\\b not bold}\n"                           // 6
    "// to its argument\n"                                   // 7
    "int add(int a) { return a + 1; }\n"                     // 8
    "//*Inner documented inside add\n"                       // 9
    "void main(void) {}\n"                                   // 10
    "int sub(int b) { return b - 1; }\n";                    // 11

// Records: three global functions (add with two defines, a local and a
// documentation comment of its own; main; sub with one local), five global
// defines, one type, two globals, and a NOLIST define in lower case.
inline const char* const kESym =
    "C G \"main\" 0 2 2 \"*:Notes\"\n"
    "C G \"main\" 0 4 2 \"*Summary\"\n"
    "D G \"ONE\" 0 1 \"1\" \"first {define}\"\n"
    "D G \"TWO\" 0 1 \"2\"\n"
    "D G \"PATH\" 0 1 \"c:\\dir\"\n"
    "D G \"FOUR\" 0 1 \"4\"\n"
    "D G \"FIVE\" 0 1 \"5\"\n"
    "d G \"HIDDEN\" 0 1 \"6\"\n"
    "T G \"byte\" 0 1 \"unsigned char\" \"a byte\"\n"
    "V G \"counter\" 0 1 \"int\" \"counts\"\n"
    "V G \"flags\" 0 1 \"char\"\n"
    "C L \"add\" 0 6 2 \"adds\"\n"
    "F G \"add\" 0 8 \"int\"\n"
    "V L \"a\" 0 8 \"int\" \"the input\"\n"
    "D L \"STEP\" 0 8 \"1\"\n"
    "D L \"LIMIT\" 0 8 \"9\"\n"
    "C L \"add\" 0 9 1 \"*Inner\"\n"
    "F G \"main\" 0 10 \"void\"\n"
    "F G \"sub\" 0 11 \"int\"\n"
    "V L \"b\" 0 11 \"int\"\n";

inline const char* const kSym =
    "Project Files:\n"
    "     main.c\n"
    "     lib.o (link)\n"
    "\n"
    "Output Files:\n"
    "HEX:             demo.hex\n"
    "SYMBOL:          demo.sym\n"
    "ERRORS:          \n"
    "\n";

// A project folder with demo.esym (`esym`), demo.sym and main.c.
struct Project {
  explicit Project(const std::string& esym = kESym) {
    dir.Write("main.c", kMainSource);
    dir.Write("demo.sym", kSym);
    esymPath = dir.Write("demo.esym", esym);
  }
  testsupport::TempDir dir;
  std::string esymPath;
};

// An RTF document around `body`, its last paragraph ended.
inline std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\pard\\f0\\fs20 " + body + "\\par\r\n}";
}

// The text unrtf reads from an RTF file: what follows its header lines.
std::string UnrtfText(const std::string& path);

}  // namespace orvanetest
