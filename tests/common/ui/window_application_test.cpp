// Each window program started where no window can be shown, as from a
// shell without a display: a message naming the program and exit status
// 1, never Qt's abort.
#include <gtest/gtest.h>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

TEST(WindowApplication, EachWindowProgramWithoutADisplayEndsWithAMessage) {
  testsupport::TempDir dir;
  // The display not named, and named where no X server answers.
  const std::vector<std::vector<std::string>> displays = {{"-u", "DISPLAY"}, {"DISPLAY=:4093"}};
  for (const char* program : {"Teskwiz", "Jaskwiz", "Morvane", "Rudmar", "Strovan", "Pelto"}) {
    for (const std::vector<std::string>& display : displays) {
      std::vector<std::string> args = {"env", "-u", "WAYLAND_DISPLAY"};
      args.insert(args.end(), display.begin(), display.end());
      args.insert(args.end(), {"QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + dir / "config",
                               std::string(SUITE_ROOT_DIR "/") + program});
      const std::string output = dir / "output.txt";
      const int code = testsupport::RunCaptured(args, output, 30);
      const std::string said = testsupport::ReadFile(output);
      SCOPED_TRACE(std::string(program) + " " + display.back());
      EXPECT_EQ(code, 1) << said;
      EXPECT_NE(said.find(std::string(program) + ": no window can be shown ("), std::string::npos) << said;
    }
  }
}

}  // namespace
