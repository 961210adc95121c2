// User tools: the settings (defaults, stored tools, earlier sections), the
// menu slots, the command encoding, and commands run for real: a stand-in
// program records the arguments it got, so a HEX file's last line or an
// editor file name can be seen to arrive as one argument and nothing more.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "platform/process.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "user_tools.h"

namespace {

using testsupport::ReadFile;
using tools::UserTools;

// A program that writes each of its arguments on a line of its own.
std::string StandIn(const testsupport::TempDir& dir, const std::string& name) {
  // $0 is the path the program was started by, so the record lands beside it as "<name>.args", and
  // a new run overwrites the last one.
  const std::string path = dir.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  // Without the execute bit the script could not be started as a program.
  chmod(path.c_str(), 0755);
  return path;
}

// Slots and tools are numbered apart: slots 1 to 5 are the Tools menu, and slots from 6 on the
// program submenu. Of the four default tools, 1 and 3 go on the menu and 2 and 4 in the submenu,
// so slot 2 holds tool 3.
TEST(UserTools, DefaultsOnTheToolsMenuAndProgramSubmenuEnabledWhenTheProgramsExist) {
  testsupport::TempDir dir;
  const std::string icd = StandIn(dir, "icd");
  // Nothing has written tesk.ini in the new folder, so no stored tool replaces a default.
  plat::IniFile ini(dir / "tesk.ini");
  UserTools tools;
  tools.LoadUserTools(ini, icd, dir / "missing/BREVAN");
  EXPECT_EQ(tools.Tool(1).title, "ICD");
  EXPECT_EQ(tools.Tool(1).command, "\"" + icd + "\" \"-T%H\" \"%D\"");
  EXPECT_EQ(tools.Tool(4).title, "BREVAN");
  EXPECT_EQ(tools.SlotTool(1), 1);
  EXPECT_EQ(tools.SlotTool(2), 3);
  EXPECT_EQ(tools.SlotTool(6), 2);
  EXPECT_EQ(tools.SlotTool(7), 4);
  EXPECT_EQ(tools.Hint(6), "Program with ICD");
  EXPECT_TRUE(tools.IsUserToolAssigned(1));
  // The argument is a slot, not a tool: slot 2 holds tool 3, whose program path does not exist.
  // Slot 3 below holds no tool.
  EXPECT_FALSE(tools.IsUserToolAssigned(2)) << "BREVAN is not installed";
  EXPECT_FALSE(tools.IsUserToolAssigned(3));
}

TEST(UserTools, SlotsStoredToolsAndEarlierSections) {
  testsupport::TempDir dir;
  std::string text = "[usertools]\n";
  // Six tools of the menu type compete for five slots, so the sixth has to be left without one.
  for (int n = 1; n <= 6; ++n) text += "title" + std::to_string(n) + "=menu" + std::to_string(n) + "\ntype" +
                                       std::to_string(n) + "=1\ncommand" + std::to_string(n) + "=x\n";
  // The right-click tool's command is in the stored form, with braces for quotes. The two older
  // sections follow: one names a program and is to become tool 8, the other has an empty name and
  // is to add nothing.
  text += "title7=right\ntype7=4\ncommand7={a b{ %F\n[prgmer]\nname=Old\ncommand=old.exe\n[debugger2]\nname=\n";
  plat::IniFile ini(dir.Write("tesk.ini", text));
  UserTools tools;
  tools.LoadUserTools(ini, "icd", "brevan");
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(tools.SlotTool(s), s);
  EXPECT_EQ(tools.Tool(6).title, "menu6") << "kept, but the Tools menu is full";
  EXPECT_EQ(tools.SlotTool(16), 7);
  EXPECT_EQ(tools.Tool(7).command, "\"a b\" %F");
  EXPECT_EQ(tools.Tool(8).title, "Old");
  EXPECT_EQ(tools.SlotTool(6), 8);
  // Both sections are gone after loading, the nameless one too, so a later load cannot convert
  // them a second time.
  EXPECT_FALSE(ini.SectionExists("prgmer"));
  EXPECT_FALSE(ini.SectionExists("debugger2"));

  UserTools five;
  // Right-click tools fill slots 16 to 20 in the order they were added: slot 16 gives tool 1 and
  // slot 20 tool 5.
  for (int n = 0; n < 5; ++n) five.AddUserTool("r" + std::to_string(n), tools::kRightClick, "x");
  five.BuildSlots();
  for (int s = 16; s <= 20; ++s) EXPECT_EQ(five.SlotTool(s), s - 15);
}

TEST(UserTools, CommandEncodingRoundTrips) {
  struct Case {
    const char *command, *stored, *readBack;
  } cases[] = {
      {"c:\\program files\\x.exe -a", "{c:\\program files\\x.exe -a{", "\"c:\\program files\\x.exe -a\""},
      {"\"c:\\program files\\x.exe\" \"%H\"", "{c:\\program files\\x.exe{ {%H{", "\"c:\\program files\\x.exe\" \"%H\""},
      {"/usr/bin/tool %F", "/usr/bin/tool %F", "/usr/bin/tool %F"},
  };
  // The stored text need not read back as typed: the first command has no quotes, is stored whole
  // between braces and returns as one quoted text with -a inside it.
  for (const Case& c : cases) {
    EXPECT_EQ(tools::EncodeToolCommand(c.command), c.stored);
    EXPECT_EQ(tools::DecodeToolCommand(c.stored), c.readBack);
  }
}

TEST(UserTools, EventsRunTheirToolsInToolOrder) {
  UserTools tools;
  tools.AddUserTool("a", tools::kBeforeBuild, "a");
  tools.AddUserTool("b", tools::kIdeStart, "b");
  tools.AddUserTool("c", tools::kBeforeBuild, "c");
  tools.AddUserTool("d", tools::kAfterBuild, "");
  std::string order;
  // Event 23 picks the two before-build tools and passes over "b", which stands between them but
  // belongs to event 21.
  for (const tools::TUserTool* t : tools.ToolsToRun(23)) order += t->title;
  EXPECT_EQ(order, "ac");
  EXPECT_EQ(tools.ToolsToRun(21).size(), 1u);
  EXPECT_TRUE(tools.ToolsToRun(24).empty()) << "a tool without a command";
}

// The HEX file's last line and an editor file name with a blank arrive as
// one argument each; the text "; touch injected" runs nothing.
TEST(UserTools, MacrosStayInsideTheirArguments) {
  testsupport::TempDir dir;
  const std::string program = StandIn(dir, "Prog Tool");
  // %d takes the text after the first character of this last line, so "x; touch injected" arrives
  // as "; touch injected".
  const std::string hex = dir.Write("work/blink.hex", ":00000001FF\nx; touch injected\n");
  const std::string editor = dir.Write("work/a b.c", "");
  tools::ToolContext context{hex, dir / "work/blink", editor, dir / "work/"};
  UserTools tools;
  tools::ToolLaunch launch;
  std::string error;
  ASSERT_TRUE(tools.PlanToolCommand("T", "\"" + program + "\" \"-T%H\" %d %F -o%o", context, launch, error)) << error;
  plat::Process p;
  ASSERT_TRUE(p.Start(launch.program, launch.args, dir.path()));
  // The record is complete only once the program has ended.
  p.Wait();
  EXPECT_EQ(ReadFile(program + ".args"), "-T" + hex + "\n; touch injected\n" + editor + "\n-o" + dir / "work/" + "\n");
  // The program ran with the test folder as its working directory, so a shell acting on the text
  // would have left the file here.
  EXPECT_FALSE(std::filesystem::exists(dir / "injected"));

  // The second field, the project, is empty. Planning still succeeds, but the arguments go
  // although the HEX and editor names are known; launch held four from the plan before, so they
  // must be cleared too.
  ASSERT_TRUE(tools.PlanToolCommand("T", "\"" + program + "\" %H %F", {hex, "", editor, ""}, launch, error));
  EXPECT_TRUE(launch.args.empty()) << "no project, no arguments";
}

TEST(UserTools, CommandsThatCannotRun) {
  UserTools tools;
  tools::ToolLaunch launch;
  std::string error;
  // The opening quote has no partner, so planning stops before any program is looked for, and the
  // message repeats the whole command.
  EXPECT_FALSE(tools.PlanToolCommand("T", "\"/bin/sh -c", {}, launch, error));
  EXPECT_EQ(error, "Unbalanced quotes in the command: \"/bin/sh -c");
  EXPECT_FALSE(tools.PlanToolCommand("T", "", {}, launch, error));
  EXPECT_EQ(error, "Cannot find program: ");
  // The message gives the program's name as typed, upper case kept, without its arguments.
  EXPECT_FALSE(tools.PlanToolCommand("T", "nosuchprogram.EXE -x", {}, launch, error));
  EXPECT_EQ(error, "Cannot find program: nosuchprogram.EXE");
}

}  // namespace
