// Small programs through the whole compiler: the command-line compiler
// loads dll/lusk.so, whose parts are joined by the library's wiring.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string kCompiler = SUITE_ROOT_DIR "/Vixc";

std::string CompileErrors(testsupport::TempDir& dir, const std::string& text) {
  const std::string source = dir / "prog.c";
  std::ofstream(source) << text;
  testsupport::RunCaptured({kCompiler, source}, dir / "out.txt");
  return testsupport::ReadFile(dir / "prog.err");
}

// The front end, the function heads and the statement compiler take a
// function with an assignment into the link phases.
TEST(CompileEndToEnd, FunctionReachesTheLinkPhases) {
  testsupport::TempDir dir;
  const std::string errors = CompileErrors(dir, "#device PIC16F54\nint8 x;\nvoid set() { x = 5; }\n");
  EXPECT_NE(errors.find("linking not available in this build"), std::string::npos) << errors;
  EXPECT_NE(errors.find("1 Errors"), std::string::npos) << errors;
}

}  // namespace
