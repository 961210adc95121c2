// The documentation of a commented program as the IDE makes it: the
// compiler writes the program's extended symbol file, the documentation
// generator merges it into a template, and unrtf reads every description
// back in its place.
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const char* const kProgram =
    "#device PIC16F54\n"
    "/**:Overview\n"
    "   A counter that adds and subtracts.\n"
    "   Its second line.\n"
    "*/\n"
    "#define LIMIT 10   // the largest value\n"
    "\n"
    "int8 total;   // running total\n"
    "int8 start = 5;   // where the count begins\n"
    "\n"
    "// Adds two numbers\n"
    "// and returns their sum.\n"
    "int8 add(int8 a, int8 b) {\n"
    "   return a + b;\n"
    "}\n"
    "\n"
    "/* Takes b from a. */\n"
    "int8 sub(int8 a, int8 b) {\n"
    "   int8 d;\n"
    "   d = a - b;\n"
    "   /**Notes sub never goes below zero */\n"
    "   return d;\n"
    "}\n"
    "\n"
    "// Starts the count.\n"
    "void main() {\n"
    "   total = add(1, 2);\n"
    "   total = sub(total, LIMIT);\n"
    "}\n";

const char* const kTemplate =
    "{\\rtf1\\ansi {\\b %PROJECTNAME%}\\par\n"
    "Overview: %Overview%\\par\n"
    "%FOR EACH FUNCTION%\\par\n"
    "%j%. %F:FUNCTION%: %F:DESCRIPTION%\\par\n"
    "%Notes%\\par\n"
    "%END FOR%\\par\n"
    "Define %D:ID% = %D:VALUE% (%D:DESCRIPTION%)\\par\n"
    "Global %G:ID% %G:TYPE% (%G:DESCRIPTION%)\\par\n"
    "}\n";

// The counter compiled and documented with `templatePath`; the document's
// text as unrtf reads it.
std::string Documented(const testsupport::TempDir& dir, const std::string& templatePath) {
  const std::string source = dir.Write("counter.c", kProgram);
  EXPECT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir / "vixc.out"), 0)
      << testsupport::ReadFile(dir / "counter.err");
  EXPECT_EQ(testsupport::RunCaptured({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", SUITE_ROOT_DIR "/Orvane", "1",
                                      templatePath, dir / "counter.pjt", dir / "counter.rtf"},
                                     dir / "orvane.out"),
            0)
      << testsupport::ReadFile(dir / "orvane.out");
  return orvanetest::UnrtfText(dir / "counter.rtf");
}

TEST(CompiledProject, EveryDescriptionInItsPlace) {
  testsupport::TempDir dir;
  const std::string text = Documented(dir, dir.Write("template.rtf", kTemplate));
  for (const char* expected : {"counter\n", "Overview: \nA counter that adds and subtracts.\nIts second line.\n",
                               "1. add: Adds two numbers and returns their sum.\n",
                               "2. sub: Takes b from a.\nsub never goes below zero\n", "3. MAIN: Starts the count.\n",
                               "Define LIMIT = 10 (the largest value)\n", "Global total int8 (running total)\n",
                               "Global start int8 (where the count begins)\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(text.find('%'), std::string::npos) << "a token left for a function without notes:\n" << text;
}

// A named documentation comment above a function's head (which the
// compiler lists as a global comment just before the function) belongs to
// the function; with the project named by a relative path, run from its
// folder, the project path is that folder.
TEST(CompiledProject, NamedCommentAboveAFunctionAndARelativeProjectPath) {
  testsupport::TempDir dir;
  dir.Write("tally.c",
            "#device PIC16F54\n"
            "int8 total;\n"
            "void clear(void) {\n"
            "   total = 0;\n"
            "}\n"
            "/**Notes keeps the sum below 100 */\n"
            "int8 add(int8 a, int8 b) {\n"
            "   return a + b;\n"
            "}\n"
            "void main() {\n"
            "   clear();\n"
            "   total = add(1, 2);\n"
            "}\n");
  dir.Write("template.rtf",
            "{\\rtf1\\ansi Folder: %PROJECTPATH%\\par\n"
            "%FOR EACH FUNCTION%\\par\n"
            "%F:FUNCTION% notes: %Notes%\\par\n"
            "%END FOR%\\par\n}\n");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), SUITE_ROOT_DIR "/Vixc", "+CC", "tally.c"}, dir / "vixc.out"), 0)
      << testsupport::ReadFile(dir / "tally.err");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                      SUITE_ROOT_DIR "/Orvane", "1", "template.rtf", "tally.pjt", "tally.rtf"},
                                     dir / "orvane.out"),
            0)
      << testsupport::ReadFile(dir / "orvane.out");
  const std::string text = orvanetest::UnrtfText(dir / "tally.rtf");
  EXPECT_NE(text.find("Folder: " + dir.path()), std::string::npos) << text;
  EXPECT_NE(text.find("add notes: keeps the sum below 100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("clear notes: \n"), std::string::npos) << text;
  EXPECT_NE(text.find("MAIN notes: \n"), std::string::npos) << text;
  EXPECT_EQ(text.find('%'), std::string::npos) << text;
}

// The file's notes, set apart at its top, stay the file's; a function gets
// the notes right above its head and those in its body, at its top too
// (which the compiler lists as the trailing comment of the function or of
// its last parameter).
TEST(CompiledProject, EachFunctionGetsItsOwnNotes) {
  testsupport::TempDir dir;
  dir.Write("notes.c",
            "#device PIC16F54\n"
            "/**Notes of the {whole} file */\n"
            "\n"
            "void clear(void) {\n"
            "}\n"
            "/**Notes right above add */\n"
            "int8 add(int8 a, int8 b) {\n"
            "   /**Notes at the top of add */\n"
            "   return a + b;\n"
            "}\n"
            "void main() {\n"
            "   /**Notes at the top of main */\n"
            "   clear();\n"
            "   add(1, 2);\n"
            "   /**Notes further down in main */\n"
            "}\n");
  dir.Write("template.rtf",
            "{\\rtf1\\ansi File: %Notes%\\par\n"
            "%FOR EACH FUNCTION%\\par\n"
            "%F:FUNCTION%: [%Notes%] [%Notes%]\\par\n"
            "%END FOR%\\par\n}\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", dir / "notes.c"}, dir / "vixc.out"), 0)
      << testsupport::ReadFile(dir / "notes.err");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", SUITE_ROOT_DIR "/Orvane", "1",
                                      dir / "template.rtf", dir / "notes.pjt", dir / "notes.rtf"},
                                     dir / "orvane.out"),
            0)
      << testsupport::ReadFile(dir / "orvane.out");
  const std::string text = orvanetest::UnrtfText(dir / "notes.rtf");
  for (const char* expected :
       {"File: of the {whole} file\n", "clear: [] []\n", "add: [right above add] [at the top of add]\n",
        "MAIN: [at the top of main] [further down in main]\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
}

// The installed template, which the IDE's Generate Documentation offers.
TEST(CompiledProject, InstalledTemplateFillsEveryToken) {
  testsupport::TempDir dir;
  const std::string text = Documented(dir, SUITE_ROOT_DIR "/template_sdd.rtf");
  for (const char* expected :
       {"Software Design Description", "Project counter", "counter.c\n", "counter.hex\n", "add\tAdds two numbers",
        "Function sub\nTakes b from a.", "total\tint8\trunning total", "d\tint8"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(text.find('%'), std::string::npos) << text;
}

}  // namespace
