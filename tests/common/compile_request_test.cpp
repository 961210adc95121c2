// The compile request every host goes through: a family that is not
// installed, a library that does not load, sources the compiler cannot
// read, a compiler that writes no error file, and a real compile with the
// files it wrote.
#include "compile_request.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "kx_dirs.h"
#include "temp_dir.h"
#include "teskdll.h"

using namespace kx;
using testsupport::TempDir;

namespace {

class CompileRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("Suite/dll");
    std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", dir / "Suite/devices4.dat");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ResetDirs(dir / "Suite/tesk");
  }
  void TearDown() override {
    UnloadCompilerLibrary();
    ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }
  void Install(const std::string& library, const std::string& code) {
    std::filesystem::copy_file(library, dir / ("Suite/dll/" + code + ".so"));
  }
  CompileRequest Request(const std::string& code, const std::string& source) {
    CompileRequest q;
    q.family = FamilyIndex(code);
    q.familyCode = code;
    q.source = source;
    q.installDir = GetInstallDir();
    return q;
  }
  TempDir dir;
};

}  // namespace

TEST_F(CompileRequestTest, FailuresBeforeTheCompileSayWhy) {
  const std::string source = dir.Write("w/p.c", "int x;\n");
  CompileOutcome o = RunCompile(Request("NOPE", source));
  EXPECT_EQ(o.state, CompileState::NotInstalled);
  EXPECT_EQ(o.diagnostic, "The selected compiler: \"NOPE\" is not installed on this PC");
  EXPECT_EQ(testsupport::ReadFile(dir / "w/p.err"), NotInstalledLine("NOPE") + "\r\n");
  EXPECT_TRUE(o.failed);

  o = RunCompile(Request("DURN", source));  // a family whose library is missing
  EXPECT_EQ(o.state, CompileState::NotLoadable);
  EXPECT_EQ(o.diagnostic, "durn.so not found");

  Install(std::string(FIXTURE_DIR) + "/fixture_good.so", "lusk");
  dir.MakeDir("w/folder.c");
  o = RunCompile(Request("lusk", dir / "w/folder.c"));
  EXPECT_EQ(o.state, CompileState::SourceRefused);
  EXPECT_EQ(o.diagnostic, "The source is a folder, not a file: " + dir / "w/folder.c");

  // The stand-in compiler reports success but writes no error file.
  o = RunCompile(Request("LUSK", source));
  EXPECT_EQ(o.state, CompileState::Compiled);
  EXPECT_EQ(o.raiseCode, kCompileCompleteCode);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.diagnostic, "The error file could not be written: " + dir / "w/p.err");
}

TEST_F(CompileRequestTest, ACompileListsTheFilesItWrote) {
  Install(SUITE_ROOT_DIR "/dll/lusk.so", "lusk");
  const std::string source = dir.Write("w/p.c", "#device PIC16C54\nint8 a;\nvoid main(void) { a = 1; }\n");
  dir.Write("w/p.err", "stale\n");
  dir.Write("w/other.txt", "left alone\n");
  std::string version;
  CompileRequest q = Request("LUSK", source);
  q.started = [&](const std::string& v) { version = v; };
  CompileOutcome o = RunCompile(q);
  ASSERT_EQ(o.state, CompileState::Compiled) << o.diagnostic;
  EXPECT_FALSE(o.failed) << o.message;
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(o.errorFile, dir / "w/p.err");
  EXPECT_EQ(testsupport::ReadFile(o.errorFile).find("stale"), std::string::npos);
  const std::vector<std::string> written(o.filesWritten.begin(), o.filesWritten.end());
  for (const char* name : {"p.err", "p.hex", "p.sym"})
    EXPECT_NE(std::find(written.begin(), written.end(), dir / ("w/" + std::string(name))), written.end()) << name;
  EXPECT_EQ(std::find(written.begin(), written.end(), dir / "w/other.txt"), written.end());
  EXPECT_EQ(std::find(written.begin(), written.end(), source), written.end());

  // An error: the first error comes back and the compile failed; an error
  // file named with ">>" is appended to, as a file the host started.
  dir.Write("w/p.c", "#device PIC16C54\nint ;\n");
  dir.Write("w/all.err", "first unit\n");
  q.errorSpec = ">>" + dir / "w/all.err";
  o = RunCompile(q);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message, "Expecting an identifier");
  EXPECT_EQ(o.file, "p.c");
  EXPECT_EQ(testsupport::ReadFile(dir / "w/all.err").rfind("first unit\n", 0), 0u);
}

// A part of a family whose compiler is not installed: the message and the
// error file name that family instead of sending the user to it.
TEST_F(CompileRequestTest, APartOfAFamilyWithoutItsCompilerNamesTheFamily) {
  Install(SUITE_ROOT_DIR "/dll/lusk.so", "lusk");
  const struct {
    const char *part, *text;
  } cases[] = {{"PIC16F877A", "the compiler for 14 Bit parts (DURN) is not installed on this PC"},
               {"PIC18F452", "the compiler for PIC18 parts (KESH) is not installed on this PC"},
               {"DSPIC30F2010", "the compiler for PIC24/dsPIC parts (JASK) is not installed on this PC"},
               {"SX28AC", "the compiler for SX parts (QUIST) is not installed on this PC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string source = dir.Write("w/p.c", "#device " + std::string(c.part) + "\nvoid main(void) { }\n");
    const CompileOutcome o = RunCompile(Request("LUSK", source));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.message, "Unknown device type: " + std::string(c.text));
    const std::string errors = testsupport::ReadFile(o.errorFile);
    EXPECT_NE(errors.find(c.text), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Try"), std::string::npos) << errors;
  }
}

TEST(CompileRequestNames, ErrorFileOfEachSpec) {
  EXPECT_EQ(ErrorFileOf("LST", "/w/p.c"), "/w/p.err");
  EXPECT_EQ(ErrorFileOf("", "/w.d/p"), "/w.d/p.err");
  EXPECT_EQ(ErrorFileOf(">>/w/all.err", "/w/p.c"), "/w/all.err");
  EXPECT_EQ(ErrorFileOf("C:\\w\\e.err^x", "/w/p.c"), "/w/e.err");
  EXPECT_EQ(FamilyIndex("lusk"), 0);
  EXPECT_EQ(FamilyIndex(""), -1);
}
