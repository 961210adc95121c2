// The outputs of one compile are one set: a write or a rename that fails
// at any step (a full disk, a read-only file system, made to fail through
// the file layer's fault hook) leaves the folder's earlier outputs every
// one as it was, with no temporary file behind; the message names the file
// and the cause, and the error file says it (never "No Errors") or, when
// the error file itself cannot be written, keeps its earlier text too.
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "output_fixture.h"
#include "platform/safe_file.h"

namespace outputtest {
namespace {

const char kFirst[] = "#device PIC16F505\nint8 r;\nvoid main() {\n  r = 0x5A;\n}\n";
const char kSecond[] = "#device PIC16F505\nint8 r, s;\nvoid main() {\n  r = 0x3C;\n  s = r + 1;\n}\n";

class OutputSetTest : public OutputTest {
 protected:
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    OutputTest::TearDown();
  }

  // Every file of the folder but the source and the error file, by name.
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "prog.c" && name != "prog.err") files[name] = Read(name);
    }
    return files;
  }

  // The steps of one kind a compile of the source takes.
  int StepsOfCompile(const std::string& source, plat::FileStep kind) {
    int steps = 0;
    plat::SetFileFaultHook([&steps, kind](plat::FileStep step) {
      steps += step == kind;
      return 0;
    });
    EXPECT_EQ(CompilePath(source, Everything()), 186);
    plat::SetFileFaultHook(nullptr);
    return steps;
  }

  static Options Everything() {
    Options o;
    o.list_format = 0;
    o.debug_type = 4;
    o.option_bits = 0x01 | 0x02;  // the call tree, the statistics and the project file too
    o.error_file_format = 1;      // a clean compile says "No Errors" in the error file
    return o;
  }
};

TEST_F(OutputSetTest, AFailedWriteOrRenameKeepsTheOldOutputsWhole) {
  // Compiled twice: the second compile updates the project file the first
  // made from the template.
  ASSERT_EQ(Compile(kFirst, Everything()), 186) << Read("prog.err");
  ASSERT_EQ(Compile(kFirst, Everything()), 186) << Read("prog.err");
  const std::map<std::string, std::string> old = Outputs();
  const std::string old_errors = Read("prog.err");
  ASSERT_GE(old.size(), 5u);
  const std::string source = dir.Write("prog.c", kSecond);
  const struct {
    plat::FileStep step;
    int error;
    const char* cause;
  } faults[] = {{plat::FileStep::Write, ENOSPC, ": No space left on device"},
                {plat::FileStep::Rename, EROFS, ": Read-only file system"}};
  for (const auto& fault : faults) {
    const int steps = StepsOfCompile(source, fault.step);
    ASSERT_GE(steps, 5);
    // The n-th step fails, for each n; the last one is the error file's own.
    for (int failing = 1; failing <= steps; ++failing) {
      SCOPED_TRACE(std::string(fault.cause) + " at step " + std::to_string(failing));
      ASSERT_EQ(Compile(kFirst, Everything()), 186);
      dir.Write("prog.c", kSecond);
      int n = 0;
      plat::SetFileFaultHook([&n, failing, &fault](plat::FileStep step) {
        return step == fault.step && ++n == failing ? fault.error : 0;
      });
      EXPECT_EQ(CompilePath(source, Everything()), 114);
      plat::SetFileFaultHook(nullptr);
      EXPECT_NE(message.find(fault.cause), std::string::npos) << message;
      EXPECT_NE(message.find(dir.path() + "/prog."), std::string::npos) << message;
      EXPECT_EQ(Outputs(), old);
      const std::string errors = Read("prog.err");
      if (failing == steps) {
        EXPECT_NE(message.find(dir.path() + "/prog.err"), std::string::npos) << message;
        EXPECT_EQ(errors, old_errors);
      } else {
        EXPECT_NE(errors.find(message), std::string::npos) << message << "\n" << errors;
        EXPECT_EQ(errors.find("No Errors"), std::string::npos) << errors;
      }
    }
  }
  // The steps going through, the whole set is the new one.
  EXPECT_EQ(CompilePath(source, Everything()), 186);
  EXPECT_NE(Outputs(), old);
  EXPECT_NE(Read("prog.err").find("No Errors"), std::string::npos);
}

}  // namespace
}  // namespace outputtest
