// The documentation template as a user edits it in Rudmar: opened, a line
// added and saved through Rudmar's own document files; the documentation
// generator Orvane (the program the IDE's Generate Documentation runs) then
// fills every token of the saved file with what Vixc wrote for a program,
// and unrtf reads the document back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include "rudmar_document.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const char* const kProgram =
    "#device PIC16F54\n"
    "int8 total;   // running total\n"
    "\n"
    "// Adds two numbers.\n"
    "int8 add(int8 a, int8 b) {\n"
    "   return a + b;\n"
    "}\n"
    "\n"
    "// Starts the count.\n"
    "void main() {\n"
    "   total = add(1, 2);\n"
    "}\n";

std::string RunTool(const std::vector<std::string>& args, const testsupport::TempDir& dir) {
  const int code = testsupport::RunCaptured(args, dir / "out.txt", 60, true);
  EXPECT_EQ(code, 0) << args[0] << ": " << testsupport::ReadFile(dir / "out.txt");
  return testsupport::ReadFile(dir / "out.txt");
}

TEST(RudmarTemplate, OrvaneFillsEveryTokenOfTheTemplateRudmarSaved) {
  static int argc = 1;
  static char name[] = "rudmar_window_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);  // never destroyed, as in the window tests
  testsupport::TempDir dir;
  QTextDocument document;
  std::string error;
  std::vector<std::string> problems;
  ASSERT_TRUE(rudmar::LoadDocument(SUITE_ROOT_DIR "/template_sdd.rtf", rudmar::DocumentFormat::Rtf, document, error,
                                   problems))
      << error;
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText("Reviewed by the team.");
  const std::string saved = dir / "mine.rtf";
  ASSERT_TRUE(rudmar::SaveDocument(saved, rudmar::DocumentFormat::Rtf, document, error)) << error;

  const std::string source = dir.Write("counter.c", kProgram);
  RunTool({SUITE_ROOT_DIR "/Vixc", "+CC", source}, dir);
  RunTool({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", SUITE_ROOT_DIR "/Orvane", "1", saved, dir / "counter.pjt",
       dir / "counter.rtf"},
      dir);
  const std::string text = RunTool({"unrtf", "--text", dir / "counter.rtf"}, dir);
  for (const char* expected : {"Software Design Description", "Project counter", "add\tAdds two numbers.",
                               "total\tint8\trunning total", "Reviewed by the team."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(text.find('%'), std::string::npos) << "a token left unfilled:\n" << text;
}

}  // namespace
