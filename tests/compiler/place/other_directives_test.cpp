// #type, #error/#warning, #ignore_warnings, #opt, #use/#ocs/#task read from
// a source through the dispatcher.
#include <gtest/gtest.h>

#include "../frontend/device/device_test_support.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_read_image_other.h"

namespace {

using namespace lusk;

// Stands in for the built-in library and keeps the texts that #use, #ocs and #task hand over. The
// fixture below links this recorder and a hook for the optimisation level, compiles small sources,
// then looks at the recorded texts, the level, the type settings or the raise code. Both links
// point into the fixture object, so they must be set before a compile and dropped in TearDown.
struct RecordingLibrary : BuiltinLibrary {
  void USE_DIRECTIVE(const std::string& text, uint32_t) override { uses.push_back(text); }
  void TASK_DIRECTIVE(const std::string& text) override { tasks.push_back(text); }
  std::vector<std::string> uses, tasks;
};

class OtherDirectives : public ::testing::Test {
 protected:
  void SetUp() override {
    device_test::Install();
    InstallOtherDirectives();
    OtherDirectiveHooks().set_optimisation_level = [this](int level) { this->level = level; };
    SetBuiltinLibrary(&library);
  }
  void TearDown() override {
    // The library is a member of the fixture, so the global link has to go before the fixture is
    // destroyed.
    SetBuiltinLibrary(nullptr);
    ResetOtherDirectiveLinks();
  }
  device_test::CompileResult Run(const std::string& text) {
    return device_test::Compile("#device PIC16F57\n" + text + "int x;\n");
  }
  RecordingLibrary library;
  // Starts at -1, which no directive here passes, so a 9 later proves that the hook ran.
  int level = -1;
};

TEST_F(OtherDirectives, TypeSettings) {
  struct Case {
    const char* directive;
    int code;
  } cases[] = {{"#type int=16\n", STATUS_NO_ERROR},
               {"#type int=12\n", 21},
               {"#type short\n", 38},
               {"#type foo=8\n", 28},
               {"#type arg=W3:W5, recursive\n", STATUS_NO_ERROR},
               {"#type arg=3-5\n", 4}};
  // Each case fails for a different reason: a width of 12, a missing value, an unknown type name,
  // and a register range written without W and a colon.
  for (const Case& c : cases) {
    // No declaration follows: its parser would see the changed type codes.
    const device_test::CompileResult run = device_test::Compile(std::string("#device PIC16F57\n") + c.directive);
    EXPECT_EQ(run.first.raise_code, c.code) << c.directive << run.errors;
  }
  device_test::Compile("#device PIC16F57\n#type int=16\n");
  EXPECT_EQ(TYPE_SETTINGS().int_code, 17);
  // The classic setting replaces the code 17 left by int=16 with 12, and the later signed sets the
  // signedness without disturbing it.
  device_test::Compile("#device PIC16F57\n#type int=16\n#type classic\n#type signed\n");
  EXPECT_EQ(TYPE_SETTINGS().int_code, 12);
  EXPECT_EQ(TYPE_SETTINGS().signedness, kTokSigned);
  device_test::Compile("#device PIC16F57\n#type arg=W3:W5\n");
  // The registers form a bit mask: W3 to W5 set bits 3, 4 and 5, so 8 + 16 + 32 = 0x38.
  EXPECT_EQ(TYPE_DIRECTIVE_STATE().arg_registers, 0x38);
}

TEST_F(OtherDirectives, MessagesWarningsAndLevel) {
  device_test::CompileResult run = Run("#error stop here\n");
  EXPECT_EQ(run.first.raise_code, 105);
  EXPECT_NE(run.errors.find("stop here"), std::string::npos) << run.errors;
  run = Run("#error /warning careful\n");
  EXPECT_NE(run.errors.find("careful"), std::string::npos) << run.errors;
  // With /warning the text is still reported, but code 105 must not be raised.
  EXPECT_NE(run.first.raise_code, 105);
  run = Run("#ignore_warnings 203, 150\n");
  EXPECT_EQ(run.first.raise_code, 90);
  EXPECT_NE(run.errors.find("150 is not 200..299"), std::string::npos) << run.errors;
  run = Run("#opt 9\n");
  EXPECT_EQ(level, 9);
  run = Run("#opt fast\n");
  EXPECT_EQ(run.first.raise_code, 4);
}

TEST_F(OtherDirectives, UseOcsAndTaskReachTheLibrary) {
  const device_test::CompileResult run = Run("#use delay(clock = 4MHz)\n#ocs 20 mhz\n#task(rate=1ms)\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // The blanks around the equals sign are gone, and #ocs arrives as a DELAY text in the same list,
  // in source order.
  EXPECT_EQ(library.uses, (std::vector<std::string>{"delay(clock=4MHz)", "DELAY(CLOCK=20mhz)"}));
  // The task text starts after the opening parenthesis and keeps the closing one.
  EXPECT_EQ(library.tasks, (std::vector<std::string>{"rate=1ms)"}));
  // Compiled without Run, which would put a #device line ahead of the #use and hide the order
  // error 18.
  const device_test::CompileResult late = device_test::Compile("#use delay(clock=4MHz)\n#device PIC16F57\n");
  EXPECT_EQ(late.first.raise_code, 18) << late.errors;
}

}  // namespace
