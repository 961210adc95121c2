// The program-image and interrupt directives read from a source through the
// dispatcher.
#include <gtest/gtest.h>

#include "../frontend/device/device_test_support.h"
#include "backend/kx_ins_hex.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_image_int.h"

namespace {

using namespace lusk;

// Runs one source through several directives, the last #fuses line holding an unknown name, to
// show that the error comes out without undoing what the earlier lines stored.
TEST(ImageDirectives, FusesIdAndHexComments) {
  device_test::Install();
  InstallProgramImage();
  InstallImageDirectives();
  InstallRomSegments();
  // The list outlives a single compile, so entries left by an earlier test would break the exact
  // comparison below.
  HEXCOMMENT_LIST().clear();
  const device_test::CompileResult run = device_test::Compile(
      "#device PIC12F509\n#define OSC INTRC\n#fuses NOWDT, OSC PROTECT\n#id 0x1234\n"
      "#hexcomment\\ after the end\n#hexcomment  before the records \n#fuses BOGUS\nint x;\n");
  EXPECT_EQ(PROGRAM_IMAGE().config_words[1], 0xFF2);  // gputils: _WDT_OFF & _IntRC_OSC & _CP_ON
  // 0x1234 is split into one hex digit per word, highest first, in slots 1 to 4; slot 0 stays 0.
  EXPECT_EQ(PROGRAM_IMAGE().id_words, (std::array<uint16_t, 5>{0, 1, 2, 3, 4}));
  // Text after a leading backslash keeps its blank, while the plain comment loses the blanks on
  // both sides.
  EXPECT_EQ(HEXCOMMENT_LIST(), (std::vector<std::string>{"\\ after the end", "before the records"}));
  EXPECT_EQ(run.first.raise_code, 97) << run.errors;
  EXPECT_NE(run.errors.find("BOGUS"), std::string::npos) << run.errors;
  EXPECT_EQ(SEGMENT_COUNT(), 3u);  // #device laid out the segments
}

// id_words has slots 0 to 4 and the list starts at slot 1, so a fifth value would land past the
// end of the array if it were stored.
TEST(ImageDirectives, IdWordsPastTheFourthAreIgnored) {
  device_test::Install();
  InstallProgramImage();
  InstallImageDirectives();
  const device_test::CompileResult run = device_test::Compile("#device PIC16F57\n#id 1,2,3,4,5\nint x;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;  // words past the fourth are ignored
  EXPECT_EQ(PROGRAM_IMAGE().id_words, (std::array<uint16_t, 5>{0, 1, 2, 3, 4}));
}

}  // namespace

namespace {

// Clears the comment list and build settings before each compile, so a test can call this
// repeatedly without seeing the results of its previous source.
device_test::CompileResult CompileImage(const std::string& source) {
  device_test::Install();
  InstallProgramImage();
  InstallImageDirectives();
  InstallRomSegments();
  HEXCOMMENT_LIST().clear();
  RESET_BUILD_SETTINGS();
  return device_test::Compile(source);
}

TEST(ImageDirectives, SerializeLines) {
  device_test::CompileResult run = CompileImage(
      "#device PIC12F509\nint serial;\n#serialize(id=serial, file=\"num.txt\")\n"
      "#serialize(dataee=0x10,\n   string=4)\nint x;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // The serialize line refers to the variable by its symbol number in decimal, so the expected
  // text is built from a lookup.
  const uint16_t serial = LOOKUP_SYMBOL(FIND_ID(false, "serial"));
  ASSERT_EQ(HEXCOMMENT_LIST().size(), 2u);
  EXPECT_EQ(HEXCOMMENT_LIST()[0], "\x1e" + std::to_string(serial) + " NEXTFILE=\"NUM.TXT\" ");
  // Address 0x10 with length 4 ends at 0x10 + 4 - 1 = 0x13, hence 010,013. The literal is split
  // because B is a hex digit and would otherwise extend the \x1f escape.
  EXPECT_EQ(HEXCOMMENT_LIST()[1], "\x1f" "BURNTIME 010,013 STRING EEPROM ");
  EXPECT_TRUE(ENTRY(serial).attributes & Attr(kAttrVol));

  struct Case {
    const char* source;
    int code;
  } cases[] = {{"#serialize(bogus=1)\n", 86},
               {"#serialize(next=\"1\", file=\"a\", id=x)\n", 86},
               {"#serialize(id=x, dataee=4)\n", 86},
               {"#serialize(prompt=\"p\")\n", 86},
               {"#serialize(id=nosuch)\n", 9},
               {"#serialize id=x)\n", 40}};
  // Unknown keywords, conflicting arguments and a prompt without a target give 86, an undeclared
  // name 9 and the missing parenthesis 40. None may leave a partial line in the list.
  for (const Case& c : cases) {
    run = CompileImage(std::string("#device PIC12F509\nint x;\n") + c.source + "int y;\n");
    EXPECT_EQ(run.first.raise_code, c.code) << c.source << run.errors;
    EXPECT_TRUE(HEXCOMMENT_LIST().empty()) << c.source;
  }
}

TEST(ImageDirectives, BuildSettingsAndZeroRam) {
  device_test::CompileResult run =
      CompileImage("#device PIC12F508\n#build(stack=16, reset=NONE,\n interrupt=NONE, nosleep)\n#zero_ram\nint x;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  // A stack of 16 covers 0x9F0 to 0x9FF inclusive.
  EXPECT_EQ(BUILD_SETTINGS().stack_start, 0x9F0);
  EXPECT_EQ(BUILD_SETTINGS().stack_end, 0x9FF);
  EXPECT_EQ(BUILD_SETTINGS().sleep_at_end, 0);
  EXPECT_TRUE(ZERO_RAM_REQUESTED());

  run = CompileImage("#device PIC12F508\n#build(reset=0x200)\nint x;\n");
  EXPECT_EQ(run.first.raise_code, 90);
  // 0x200 is 512, one past the last word of this 512-word part.
  EXPECT_NE(run.errors.find("512 is not 0..511"), std::string::npos) << run.errors;
  run = CompileImage("#device PIC12F508\n#build(memory=0x100:0x1FF, fast)\nint x;\n");
  EXPECT_EQ(run.first.raise_code, 120) << run.errors;
  // The range read before the rejected word fast is kept despite the error.
  EXPECT_EQ(BUILD_SETTINGS().memory_start, 0x100u);
}

}  // namespace


namespace {

TEST(InterruptDirectives, UnknownInterruptGivesNoToken) {
  device_test::Install();
  InstallInterruptDirectives();
  const device_test::CompileResult run = device_test::Compile("#device PIC16F57\n#int_timer0 noclear\nint x;\n");
  EXPECT_EQ(run.first.raise_code, 4) << run.errors;
  EXPECT_NE(run.dump.find(" x "), std::string::npos);  // the declaration after it is read
}

}  // namespace
