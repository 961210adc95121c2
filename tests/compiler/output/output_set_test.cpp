// The outputs of one compile are one set: a write that fails part-way (a
// full disk, made to fail through the file layer's fault hook) leaves the
// folder's earlier outputs every one as it was (the program file of an
// earlier compile aside: a failed compile removes it), with no temporary
// file behind, and the message names the file and the reason.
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

  static Options Everything() {
    Options o;
    o.list_format = 0;
    o.debug_type = 4;
    return o;
  }
};

TEST_F(OutputSetTest, AFailedWriteKeepsTheOldOutputsWhole) {
  ASSERT_EQ(Compile(kFirst, Everything()), 186) << Read("prog.err");
  const std::map<std::string, std::string> old = Outputs();
  ASSERT_GE(old.size(), 4u);
  // The writes of one compile, counted.
  const std::string source = dir.Write("prog.c", kSecond);
  int writes = 0;
  plat::SetFileFaultHook([&writes](plat::FileStep step) {
    writes += step == plat::FileStep::Write;
    return 0;
  });
  ASSERT_EQ(CompilePath(source, Everything()), 186);
  plat::SetFileFaultHook(nullptr);
  ASSERT_GE(writes, 4);
  const std::map<std::string, std::string> fresh = Outputs();
  ASSERT_NE(fresh, old);
  ASSERT_EQ(Compile(kFirst, Everything()), 186);
  dir.Write("prog.c", kSecond);
  // The n-th write fails, for each n: the old set stays whole, but for the
  // program file, which a failed link removes (it would claim the compile
  // succeeded).
  std::map<std::string, std::string> failed = old;
  failed.erase("prog.hex");
  for (int failing = 1; failing <= writes; ++failing) {
    SCOPED_TRACE(failing);
    int n = 0;
    plat::SetFileFaultHook([&n, failing](plat::FileStep step) {
      return step == plat::FileStep::Write && ++n == failing ? ENOSPC : 0;
    });
    EXPECT_EQ(CompilePath(source, Everything()), 114);
    EXPECT_NE(message.find(": No space left on device"), std::string::npos) << message;
    EXPECT_NE(message.find(dir.path() + "/prog."), std::string::npos) << message;
    std::map<std::string, std::string> now = Outputs();
    if (now.count("prog.hex")) {
      EXPECT_EQ(now["prog.hex"], old.at("prog.hex"));
    }
    now.erase("prog.hex");
    EXPECT_EQ(now, failed);
  }
  // A rename that fails is reported the same way.
  plat::SetFileFaultHook([](plat::FileStep step) { return step == plat::FileStep::Rename ? EROFS : 0; });
  EXPECT_EQ(CompilePath(source, Everything()), 114);
  EXPECT_NE(message.find(": Read-only file system"), std::string::npos) << message;
  plat::SetFileFaultHook(nullptr);
  ASSERT_EQ(Compile(kFirst, Everything()), 186);
  dir.Write("prog.c", kSecond);
  // The writes going through, the whole set is the new one.
  EXPECT_EQ(CompilePath(source, Everything()), 186);
  EXPECT_EQ(Outputs(), fresh);
}

}  // namespace
}  // namespace outputtest
