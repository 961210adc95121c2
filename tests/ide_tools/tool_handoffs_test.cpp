// The hand-offs to outside tools: the project's part in the project file,
// the MPLAB project from a template, the emulator's settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tool_handoffs.h"

namespace {

using testsupport::ReadFile;
using tools::HandOffPart;

TEST(ToolHandOffs, HexTextAndTemplateLines) {
  EXPECT_EQ(tools::WordToHex(0x0AE0), "0AE0");
  EXPECT_EQ(tools::WordToHex(0x0080), "0080");
  EXPECT_EQ(tools::ByteToHex(0xC3), "C3");
  const HandOffPart part{"PIC16F877A", 0x0ABC, 'M'};
  // %S gives the name with its extension and %O the option with the family letter, "+FM". %Q
  // expands to nothing, which leaves the blank at the end.
  EXPECT_EQ(tools::ExpandMcpLine("%S %O %Q", "blink", "c", "", part), "blink.c +FM ");
  // %F and %E give name and extension separately, and a lone % at the end of the line is dropped.
  EXPECT_EQ(tools::ExpandMcpLine("id=%p inc=%I f=%F.%E %", "blink", "c", "a;b", part), "id=0ABC inc=a;b f=blink.c ");
  // The name itself contains "%S", which a second pass over the result would replace.
  EXPECT_EQ(tools::ExpandMcpLine("%F", "50%Sale", "c", "", part), "50%Sale") << "values are not expanded again";
  HandOffPart found;
  // The device file has to be set before the lookup that follows.
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  ASSERT_TRUE(tools::FindHandOffPart("PIC16F877A", found));
  EXPECT_EQ(found.familyLetter, 'M') << "a 14-bit part";
  EXPECT_FALSE(tools::FindHandOffPart("PIC99X99", found));
}

TEST(ToolHandOffs, MplabProjectFromTheTemplate) {
  testsupport::TempDir dir;
  const HandOffPart part{"PIC16F877A", 0x0ABC, 'M'};
  // 70 characters, with the %F placed behind them: a long line must be neither cut nor left
  // unexpanded near its end.
  const std::string longLine = "path=" + std::string(65, 'x');
  const std::string templ = dir.Write("DEFAULT.MCP", "[HEADER]\r\nfile=%S\r\n" + longLine + "%F\r\n");
  std::string error;
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "blink.pjt", "c", "", part, templ, error)) << error;
  EXPECT_EQ(ReadFile(dir / "blink.MCP"), "[HEADER]\r\nfile=blink.c\r\n" + longLine + "blink\r\n");
  dir.Write("blink.MCP", "mine");
  // Without the .pjt extension the target is the same blink.MCP. Finding it already there counts
  // as success, so the return value does not tell whether anything was written.
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "blink", "c", "", part, templ, error));
  EXPECT_EQ(ReadFile(dir / "blink.MCP"), "mine") << "never overwritten";
  // The length is given because the text begins with a zero byte, where a plain C string would end
  // at once. Only success is checked for this template, not the bytes written.
  const std::string binary = dir.Write("bin.MCP", std::string("\0%\xff%%\n\x01", 7));
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "other", "c", "", part, binary, error));
  // A template that does not exist is no error either: the project file is created empty.
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "empty", "c", "", part, dir / "none.MCP", error));
  EXPECT_EQ(ReadFile(dir / "empty.MCP"), "");
}

TEST(ToolHandOffs, ProcessorInTheProjectFileUnlessReadOnly) {
  testsupport::TempDir dir;
  const HandOffPart part{"PIC16F877A", 0x0ABC, 'M'};
  const std::string pjt = dir.Write("p.pjt", "[PROJECT]\nTarget=p.hex\n");
  EXPECT_TRUE(tools::WriteProjectProcessor(pjt, part));
  plat::IniFile ini(pjt);
  EXPECT_EQ(ini.ReadString("PROJECT", "Processor"), "0x0ABC");
  EXPECT_EQ(ini.ReadString("PROJECT", "Processor_Text"), "PIC16F877A");
  const std::string locked = dir.Write("r.pjt", "[PROJECT]\n");
  chmod(locked.c_str(), 0444);
  // Root can write to a file despite mode 0444, so the refusal is tested only where the mode
  // really takes effect.
  if (access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(tools::WriteProjectProcessor(locked, part));
    EXPECT_EQ(ReadFile(locked), "[PROJECT]\n");
  }
  EXPECT_FALSE(tools::WriteProjectProcessor(dir / "missing.pjt", part));
  std::string error;
  ASSERT_TRUE(tools::WriteIcePicSettings(dir / "icepic32.ini", dir / "blink", error)) << error;
  // The settings name the project's .cod file, formed by adding that extension to the path passed
  // in.
  EXPECT_EQ(plat::IniFile(dir / "icepic32.ini").ReadString("Main Window", "File"), dir / "blink.cod");
}

}  // namespace
