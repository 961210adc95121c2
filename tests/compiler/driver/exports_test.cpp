// dll/lusk.so as a host sees it: the exports by name with C linkage, and
// COMPILE's results for programs with errors, called through the exact
// function types of compiler_api.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler_api.h"
#include "platform/dynlib.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string kLibrary = SUITE_ROOT_DIR "/dll/lusk.so";

std::vector<int32_t>& Codes() {
  static std::vector<int32_t> codes;
  return codes;
}
std::vector<std::string>& Texts() {
  static std::vector<std::string> texts;
  return texts;
}
void Record(int32_t, const char* text, int32_t code) {
  Codes().push_back(code);
  Texts().push_back(text ? text : "(null)");
}

struct Outcome {
  std::string message = "host", file = "host";
  uint16_t line = 7, first = 7, last = 0, part = 7, raise = 7;
};

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
    compile = library.Bind<CompileFunction>("COMPILE");
    lines = library.Bind<GetLinesFunction>("GET_LINES");
    version = library.Bind<GetVersion32Function>("GET_VERSION32");
    abort = library.Bind<AbortCompileFunction>("ABORT_COMPILE");
    ASSERT_TRUE(compile && lines && version && abort);
  }

  Outcome Compile(const std::string& path, uint16_t host_kind = 0, uint32_t options = 0x10,
                  const std::string& output_spec = "", const std::string& error_file_arg = "LST") {
    Codes().clear();
    Texts().clear();
    Outcome out;
    out.last = host_kind;
    char message[1024], file[1024];
    compile(path.c_str(), SUITE_ROOT_DIR "/", "", "", "", 0, 0, 255, 1, 9, options, output_spec.c_str(),
            error_file_arg.c_str(), message, file, &out.line, &out.first, &out.last, &out.part, Record, &out.raise);
    out.message = message;
    out.file = file;
    return out;
  }

  plat::DynamicLibrary library;
  CompileFunction compile = nullptr;
  GetLinesFunction lines = nullptr;
  GetVersion32Function version = nullptr;
  AbortCompileFunction abort = nullptr;
  testsupport::TempDir dir;
};

TEST_F(ExportsTest, ExportsAreUndecoratedFunctions) {
  const std::string listing = dir / "nm.txt";
  ASSERT_EQ(testsupport::RunCaptured({"nm", "-D", "--defined-only", kLibrary}, listing), 0);
  const std::string text = testsupport::ReadFile(listing);
  for (const char* name : {"COMPILE", "GET_LINES", "GET_VERSION32", "ABORT_COMPILE"})
    EXPECT_NE(text.find(std::string(" T ") + name + "\n"), std::string::npos) << name << "\n" << text;
}

TEST_F(ExportsTest, VersionText) {
  char buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  version(buffer);
  EXPECT_STREQ(buffer, "4.084;12/17/2008");
}

TEST_F(ExportsTest, ProgramWithErrorsFillsTheOutArgumentsAndTheErrorFile) {
  const std::string path = dir.Write("prog.c", "// no device\n\nint x;\n");
  const Outcome out = Compile(path);
  EXPECT_EQ(out.raise, 113);
  EXPECT_EQ(out.message, "A #DEVICE required before this line");
  EXPECT_EQ(out.file, "prog.c");
  EXPECT_EQ(out.line, 3);
  EXPECT_GE(out.last, out.first);
  EXPECT_GE(lines(), 3u);
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_NE(errors.find("A #DEVICE required before this line"), std::string::npos) << errors;
  EXPECT_NE(errors.find("1 Errors"), std::string::npos) << errors;
  // Without the interactive host kind only the plain codes are sent.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 11, 0}));
  EXPECT_EQ(Texts()[0], "prog.c");
}

TEST_F(ExportsTest, InteractiveHostGetsTheFileAndClosingReports) {
  const std::string path = dir.Write("prog.c", "int x;\n");
  Compile(path, kInteractiveHostKind);
  ASSERT_EQ(Codes(), (std::vector<int32_t>{10, 11, 0, 75, 21}));
  EXPECT_EQ(Texts()[3], "Compiling:  prog.c");
  EXPECT_TRUE(Texts()[4].starts_with("1 Errors,  0 Warnings,  Time: ")) << Texts()[4];
}

// A compile that starts again (a goto into a branch known values left
// out, a variable placed after a fold read it) sends the host each
// progress line once, as the same program compiled in one go does.
TEST_F(ExportsTest, CompileStartedAgainReportsEachLineOnce) {
  dir.Write("part.h", "#device PIC16F505\n");
  const std::string body =
      "#include \"part.h\"\nint8 g, h;\nvoid main(void) {\n  int8 a, n;\n  a = 2;\n  n = 0;\n  g = 3;\n  h = g * 2;\n"
      "  if (a == CHOSEN) {\ninside:\n    n = n + 7;\n  }\n  if (n < 10) goto inside;\n}\n";
  const std::string once = dir.Write("once.c", "#define CHOSEN n\n" + body);
  const std::string again = dir.Write("again.c", "#define CHOSEN 3\n" + body + "#byte h = g\n");
  EXPECT_TRUE(Compile(once, kInteractiveHostKind).message.starts_with("No errors")) << Compile(once).message;
  const std::vector<int32_t> codes_once = Codes();
  EXPECT_TRUE(Compile(again, kInteractiveHostKind).message.starts_with("No errors")) << Compile(again).message;
  EXPECT_EQ(Codes(), codes_once);
  EXPECT_EQ(std::count(Texts().begin(), Texts().end(), "Compiling:  part.h"), 1);
}

TEST_F(ExportsTest, EachCallStartsAfresh) {
  const std::string bad = dir.Write("bad.c", "int x;\n");
  const std::string device = dir.Write("dev.c", "#device PIC99X99\n");
  EXPECT_EQ(Compile(bad).raise, 113);
  const Outcome second = Compile(device);
  EXPECT_EQ(second.raise, 19);
  EXPECT_EQ(second.file, "dev.c");
  EXPECT_EQ(testsupport::ReadFile(dir / "dev.err").find("#DEVICE required"), std::string::npos);
  // An abort request raised between compiles is cleared by the next call.
  abort();
  EXPECT_EQ(Compile(bad).raise, 113);
}

TEST_F(ExportsTest, ErrorFileSpecificationNamesTheFile) {
  const std::string path = dir.Write("prog.c", "int x;\n");
  Compile(path, 0, 0x10, "", dir / "elsewhere.txt");
  EXPECT_NE(testsupport::ReadFile(dir / "elsewhere.txt").find("#DEVICE required"), std::string::npos);
}

TEST_F(ExportsTest, LinkListBecomesImportsAndTheSourceIsNotRead) {
  const std::string out_base = dir / "app";
  dir.Write("u1.o", "");
  dir.Write("u2.o", "");
  // The program file named by the source path is not read in link mode:
  // no missing #device, no missing file (the units are there).
  const Outcome out = Compile(out_base + ".hex", 0, 0x14, "Lapp.hex=u1.o,u2.o");
  EXPECT_NE(out.raise, 13);
  EXPECT_NE(out.raise, 113);
  EXPECT_EQ(testsupport::ReadFile(out_base + ".err").find("can not be opened"), std::string::npos);
  // Without option bit 0x04 the same text is ignored and the source is read.
  const Outcome plain = Compile(out_base + ".hex", 0, 0x10, "Lapp.hex=u1.o,u2.o");
  EXPECT_EQ(plain.raise, 13);
  EXPECT_NE(testsupport::ReadFile(out_base + ".err").find("app.hex"), std::string::npos);
}

TEST_F(ExportsTest, NullArgumentsAreSurvived) {
  compile(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char message[256] = "", file[256] = "";
  uint16_t raise = 0;
  compile("", "", "", "", "", 0, 0, 0, 0, 0, 0, "", "LST", message, file, nullptr, nullptr, nullptr, nullptr,
          nullptr, &raise);
  EXPECT_EQ(raise, 13);
  EXPECT_STREQ(file, "???");
}

}  // namespace
