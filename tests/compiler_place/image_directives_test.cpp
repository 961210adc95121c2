// #fuses, #id and #hexcomment read from a source through the dispatcher.
#include <gtest/gtest.h>

#include "../compiler_device/device_test_support.h"
#include "kx_ins_hex.h"
#include "kx_ins_image.h"
#include "kx_prc_rom.h"
#include "kx_read_image.h"

namespace {

using namespace lusk;

// Sends one source through four directives and then reads the shared program image and comment
// list. BOGUS comes last, so the good fuses are already applied when it is reported.
TEST(ImageDirectives, FusesIdAndHexComments) {
  device_test::Install();
  InstallProgramImage();
  InstallRomSegments();
  // The whole list is compared below, so texts from an earlier compile in this process have to go
  // first.
  HEXCOMMENT_LIST().clear();
  const device_test::CompileResult run = device_test::Compile(
      "#device PIC12F509\n#define OSC INTRC\n#fuses NOWDT, OSC PROTECT\n#id 0x1234\n"
      "#hexcomment\\ after the end\n#hexcomment  before the records \n#fuses BOGUS\nint x;\n");
  EXPECT_EQ(PROGRAM_IMAGE().config_words[1], 0xFF2);  // gputils: _WDT_OFF & _IntRC_OSC & _CP_ON
  // The single number 0x1234 is split into its hex digits, highest first, in elements 1 to 4;
  // element 0 stays 0.
  EXPECT_EQ(PROGRAM_IMAGE().id_words, (std::array<uint16_t, 5>{0, 1, 2, 3, 4}));
  EXPECT_EQ(HEXCOMMENT_LIST(), (std::vector<std::string>{"\\ after the end", "before the records"}));
  EXPECT_TRUE(WDT_FUSE_CHOSEN());
  EXPECT_EQ(run.first.raise_code, 97) << run.errors;
  EXPECT_NE(run.errors.find("BOGUS"), std::string::npos) << run.errors;
  EXPECT_EQ(SEGMENT_COUNT(), 3u);  // #device laid out the segments
}

// The comma form fills elements 1 to 4 in order.
TEST(ImageDirectives, IdWordsPastTheFourthAreIgnored) {
  device_test::Install();
  InstallProgramImage();
  const device_test::CompileResult run = device_test::Compile("#device PIC16F57\n#id 1,2,3,4,5\nint x;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;  // words past the fourth are ignored
  EXPECT_EQ(PROGRAM_IMAGE().id_words, (std::array<uint16_t, 5>{0, 1, 2, 3, 4}));
}

}  // namespace
