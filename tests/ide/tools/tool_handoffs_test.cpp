// The hand-offs to outside tools: the project's part in the project file,
// the MPLAB project from a template, the emulator's settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "temp_dir.h"
#include "tool_handoffs.h"
#include "user_tools.h"

namespace {

using testsupport::ReadFile;
using tools::HandOffPart;

// The expansion checks use a hand-made part, so they do not depend on the device database; the
// lookups at the end do, and set it first.
TEST(ToolHandOffs, HexTextAndTemplateLines) {
  EXPECT_EQ(tools::WordToHex(0x0AE0), "0AE0");
  EXPECT_EQ(tools::WordToHex(0x0080), "0080");
  EXPECT_EQ(tools::ByteToHex(0xC3), "C3");
  const HandOffPart part{"PIC16F877A", 0x0ABC, 'M'};
  // %S joins the project name and the extension, and %O puts the part's family letter after "+F".
  // The unknown %Q vanishes, but the space before it stays, which is why the expected text ends in
  // a blank.
  EXPECT_EQ(tools::ExpandMcpLine("%S %O %Q", "blink", "c", "", part), "blink.c +FM ");
  // Markers work in lower case too: %p is the device id as four hex digits without "0x". A lone %
  // at the end of a line is dropped.
  EXPECT_EQ(tools::ExpandMcpLine("id=%p inc=%I f=%F.%E %", "blink", "c", "a;b", part), "id=0ABC inc=a;b f=blink.c ");
  // Here the project name itself contains "%S". A second pass over the result would turn it into
  // "5050%Sale.cale".
  EXPECT_EQ(tools::ExpandMcpLine("%F", "50%Sale", "c", "", part), "50%Sale") << "values are not expanded again";
  HandOffPart found;
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  ASSERT_TRUE(tools::FindHandOffPart("PIC16F877A", found));
  EXPECT_EQ(found.familyLetter, 'M') << "a 14-bit part";
  EXPECT_FALSE(tools::FindHandOffPart("PIC99X99", found));
}

TEST(ToolHandOffs, MplabProjectFromTheTemplate) {
  testsupport::TempDir dir;
  const HandOffPart part{"PIC16F877A", 0x0ABC, 'M'};
  // With "path=" this makes 70 characters, so the %F appended below starts far into its line. The
  // expected file shows that the line is neither cut nor wrapped and that the late marker is still
  // filled in.
  const std::string longLine = "path=" + std::string(65, 'x');
  const std::string templ = dir.Write("DEFAULT.MCP", "[HEADER]\r\nfile=%S\r\n" + longLine + "%F\r\n");
  std::string error;
  // The project is given here with its .pjt ending and further down without it. Both reach
  // blink.MCP, and %S uses the bare name.
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "blink.pjt", "c", "", part, templ, error)) << error;
  EXPECT_EQ(ReadFile(dir / "blink.MCP"), "[HEADER]\r\nfile=blink.c\r\n" + longLine + "blink\r\n");
  dir.Write("blink.MCP", "mine");
  // An MCP file that is already there counts as success, so callers cannot tell from the result
  // whether the template was used.
  ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "blink", "c", "", part, templ, error));
  EXPECT_EQ(ReadFile(dir / "blink.MCP"), "mine") << "never overwritten";
  // The length is given because the data starts with a zero byte; without it the string would be
  // empty and no binary template would be tested.
  const std::string binary = dir.Write("bin.MCP", std::string("\0%\xff%%\n\x01", 7));
  EXPECT_FALSE(tools::WriteMplabProjectFromTemplate(dir / "other", "c", "", part, binary, error));
  EXPECT_NE(error.find(binary), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "other.MCP")) << "nothing half-made from a binary template";
  // A missing template is not an error, unlike a binary one: the call succeeds and the project
  // reads as empty.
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
  // The superuser can write in spite of mode 0444, so the refusal is checked only when the
  // permission really holds for this user.
  if (access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(tools::WriteProjectProcessor(locked, part));
    EXPECT_EQ(ReadFile(locked), "[PROJECT]\n");
  }
  EXPECT_FALSE(tools::WriteProjectProcessor(dir / "missing.pjt", part));
  std::string error;
  // The project is named without an extension, and the emulator is pointed at its .cod file. The
  // settings file does not exist before this call.
  ASSERT_TRUE(tools::WriteIcePicSettings(dir / "icepic32.ini", dir / "blink", error)) << error;
  EXPECT_EQ(plat::IniFile(dir / "icepic32.ini").ReadString("Main Window", "File"), dir / "blink.cod");
}

// The template the suite installs, for a 12-bit and a 14-bit part: every
// field marker filled in, the file readable as an ini file.
TEST(ToolHandOffs, InstalledTemplateForA12And14BitPart) {
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  for (const auto& [name, letter] : {std::pair{"PIC12F508", 'B'}, std::pair{"PIC16F877A", 'M'}}) {
    // Each part needs its own folder: an existing blink.MCP is never overwritten, so in a shared
    // one the second part would be checked against the first part's file.
    testsupport::TempDir dir;
    HandOffPart part;
    ASSERT_TRUE(tools::FindHandOffPart(name, part)) << name;
    EXPECT_EQ(part.familyLetter, letter) << name;
    std::string error;
    ASSERT_TRUE(tools::WriteMplabProjectFromTemplate(dir / "blink", "c", "/inc;/drv", part,
                                                     SUITE_ROOT_DIR "/DEFAULT.MCP", error))
        << error;
    const std::string text = ReadFile(dir / "blink.MCP");
    // None of the values passed in holds a percent sign, so one found here would be a marker left
    // over from the template.
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    const plat::IniFile mcp(dir / "blink.MCP");
    EXPECT_EQ(mcp.ReadString("PROJECT", "MainSource"), "blink.c") << name;
    EXPECT_EQ(mcp.ReadString("PROJECT", "IncludeFolders"), "/inc;/drv");
    // The expected id is taken from the same lookup, so this checks that the number arrives in the
    // right form, not which number the database holds.
    EXPECT_EQ(mcp.ReadString("DEVICE", "DeviceId"), "0x" + tools::WordToHex(part.deviceId));
    EXPECT_EQ(mcp.ReadString("DEVICE", "CompilerFamily"), std::string("+F") + letter);
    EXPECT_EQ(mcp.ReadString("FILES", "Hex"), "blink.hex");
  }
}

// Which files a tool run leaves, by the tool's title and command: the part
// in the project file, the MPLAB project (which %P then names), the
// emulator's settings; nothing without a project.
TEST(ToolHandOffs, ChosenByTitleAndCommand) {
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  // The rows show how the choices combine, whatever the letter case. A title with MPLAB gets the
  // processor entry, or the MPLAB project instead when the command contains "dlls" or "core". A
  // command with "icepic32" gets the emulator's settings whatever the title, so "MPLAB emulator"
  // gets two hand-offs. "Programmer" gets none although its command has both folder names.
  struct Case {
    const char *title, *command;
    bool withProject, processor, mcp, emulator;
  } cases[] = {
      {"MPLAB IDE", "/opt/mplab/mplab.exe", true, true, false, false},
      {"Mplab sim", "/opt/Dlls/sim %P", true, false, true, false},
      {"mplab", "/opt/mplab/core/run %p", true, false, true, false},
      {"Emulator", "/opt/IcePic32/emu.exe", true, false, false, true},
      {"MPLAB emulator", "/opt/ICEPIC32/mplab.exe", true, true, false, true},
      {"Programmer", "/opt/dlls/core/prog", true, false, false, false},
      {"MPLAB IDE", "/opt/DLLS/ICEPIC32", false, false, false, false},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    // There is no Processor entry at the start, so a non-empty one afterwards can only come from
    // the hand-off.
    const std::string pjt = dir.Write("blink.pjt", "[PROJECT]\nProcessor_Text=PIC16F877A\n");
    dir.Write("DEFAULT.MCP", "file=%S\n");
    tools::HandOffSettings settings{"/opt/mplab", "", dir / "DEFAULT.MCP", "", dir / "emu.ini",
                                    [] { return std::string("PIC16F877A"); }};
    std::string error;
    ASSERT_TRUE(tools::RunToolHandOffs(c.title, c.command, c.withProject ? dir / "blink" : "", settings, error))
        << error;
    const std::string what = std::string(c.title) + " / " + c.command;
    EXPECT_EQ(plat::IniFile(pjt).ReadString("PROJECT", "Processor") != "", c.processor) << what;
    EXPECT_EQ(std::filesystem::exists(dir / "blink.MCP"), c.mcp) << what;
    EXPECT_EQ(std::filesystem::exists(dir / "emu.ini"), c.emulator) << what;
    if (c.mcp) {
      EXPECT_EQ(ReadFile(dir / "blink.MCP"), "file=blink.c\r\n");
      tools::ToolLaunch launch;
      // The command becomes arguments of /bin/echo, which puts the expanded %P last. The launch is
      // only planned, not started.
      ASSERT_TRUE(tools::UserTools().PlanToolCommand(c.title, std::string("/bin/echo ") + c.command,
                                                     {"", dir / "blink", "", ""}, launch, error));
      // Two rows get here. The "core" row also has its MPLAB project written, yet its %p still
      // names blink.pjt.
      const bool dlls = std::string(c.command).find("Dlls") != std::string::npos;
      EXPECT_EQ(launch.args.back(), dir / (dlls ? "blink.MCP" : "blink.pjt")) << "%P: the MPLAB project with DLLS";
    }
  }
}

// With no MPLAB folder recorded, an MPLAB tool first runs the setup and
// waits for it to end; the project file keeps its entries.
TEST(ToolHandOffs, SetupRunsAndIsWaitedForWithoutMplab) {
  testsupport::TempDir dir;
  const std::string log = dir / "log";
  // The sleep delays the log line, so a hand-off that did not wait would return before the line is
  // there.
  const std::string vixc = dir.Write("compiler/vixc", "#!/bin/sh\nsleep 0.3\necho \"setup $*\" >> \"" + log + "\"\n");
  const std::string tool = dir.Write("tool", "#!/bin/sh\necho \"tool $*\" >> \"" + log + "\"\n");
  chmod(vixc.c_str(), 0755);
  chmod(tool.c_str(), 0755);
  // These entries differ from the part the settings report, so any write to the project file would
  // show in the final comparison.
  const std::string project = "[PROJECT]\nProcessor=0x0123\nProcessor_Text=PIC12F508\n";
  const std::string pjt = dir.Write("blink.pjt", project);
  tools::HandOffSettings settings{"", vixc, "", "", "", [] { return std::string("PIC16F877A"); }};
  std::string error;
  // The hand-off does not start the tool itself: the log then holds the setup line alone, and the
  // test runs the tool afterwards.
  ASSERT_TRUE(tools::RunToolHandOffs("MPLAB", tool + " %H", dir / "blink", settings, error)) << error;
  EXPECT_EQ(ReadFile(log), "setup +SETUP\n") << "ended before the hand-off returned";
  plat::Process run;
  ASSERT_TRUE(run.Start(tool, {"x"}));
  run.Wait();
  EXPECT_EQ(ReadFile(log), "setup +SETUP\ntool x\n");
  EXPECT_EQ(ReadFile(pjt), project);

  settings.vixcProgram = dir / "compiler/missing";
  EXPECT_FALSE(tools::RunToolHandOffs("MPLAB", tool, dir / "blink", settings, error));
  EXPECT_NE(error.find(settings.vixcProgram), std::string::npos) << error;
}

// Hand-offs that cannot be made say which file, and leave nothing behind.
TEST(ToolHandOffs, FailuresNameTheFile) {
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  testsupport::TempDir dir;
  dir.Write("DEFAULT.MCP", "file=%S\n");
  // One set of settings holds two causes of failure, an unknown part and a folder that does not
  // exist; the title and command decide which one is met.
  tools::HandOffSettings settings{"/opt/mplab", "", dir / "DEFAULT.MCP", "", dir / "no/such/folder/emu.ini",
                                  [] { return std::string("PIC99X99"); }};
  std::string error;
  EXPECT_FALSE(tools::RunToolHandOffs("MPLAB", "/dlls/x", dir / "blink", settings, error));
  EXPECT_NE(error.find("PIC99X99"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "blink.MCP"));
  // This route does not need the part, so the unknown name does no harm and the error is about the
  // settings file.
  EXPECT_FALSE(tools::RunToolHandOffs("Emulator", "icepic32", dir / "blink", settings, error));
  EXPECT_NE(error.find(dir / "no/such/folder/emu.ini"), std::string::npos) << error;

  dir.MakeDir("locked");
  chmod((dir / "locked").c_str(), 0555);
  if (access((dir / "locked").c_str(), W_OK) != 0) {
    // With a part the database knows, the read-only folder is the only obstacle left.
    settings.part = [] { return std::string("PIC16F877A"); };
    EXPECT_FALSE(tools::RunToolHandOffs("MPLAB", "/dlls/x", dir / "locked/blink", settings, error));
    EXPECT_NE(error.find(dir / "locked/blink.MCP"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
  }
  chmod((dir / "locked").c_str(), 0755);
}

// The emulator's settings file is a tesk.ini setting, by default in the
// user's settings folder; a garbage tesk.ini gives the default.
TEST(ToolHandOffs, EmulatorSettingsFileIsASetting) {
  testsupport::TempDir dir;
  // The explicit length keeps the bytes after the embedded zero, so the reader meets an unclosed
  // section header, a line without a key and zero bytes.
  const std::string ini = dir.Write("tesk.ini", std::string("\x01\xfe[Tools\n=\0garbage\n", 20));
  EXPECT_EQ(tools::EmulatorSettingsFile(ini, "/home/u/.config/suite/"), "/home/u/.config/suite/icepic32.ini");
  EXPECT_EQ(tools::EmulatorSettingsFile(dir / "missing.ini", "/u/"), "/u/icepic32.ini");
  // A recorded path is used as it stands, and the folder argument is then ignored.
  dir.Write("tesk.ini", "[Tools]\nEmulatorSettingsFile=/emu/icepic32.ini\n");
  EXPECT_EQ(tools::EmulatorSettingsFile(ini, "/u/"), "/emu/icepic32.ini");
}

}  // namespace
