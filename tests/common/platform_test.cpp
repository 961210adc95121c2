/*
 * Exercises the platform layer on Linux: path conversion, an ini-backed registry, day-number
 * dates, COM port naming and child processes. File-based tests work in their own temporary folder,
 * and the COM port tests pass in a made-up device folder, so the machine's real ports do not
 * matter. The registry's file names are static state, so a test must call SetFiles before it reads
 * or writes values.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/com_ports.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "temp_dir.h"

using testsupport::TempDir;

// Converting drops the drive letter but keeps a trailing separator. FolderOf returns the text as
// given, backslash included, up to and with the last separator. RelativePath takes a folder as its
// base: from /a/x/ one step up reaches /a/, then b/c/d.h follows.
TEST(Paths, ExternalPathsBecomeInternal) {
  EXPECT_EQ(plat::ToInternalPath("C:\\Program Files\\Suite\\"), "/Program Files/Suite/");
  EXPECT_EQ(plat::ToInternalPath("inc\\a.h"), "inc/a.h");
  EXPECT_EQ(plat::ToInternalPath("/already/fine"), "/already/fine");
  EXPECT_TRUE(plat::HasRootPart("d:x.c"));
  EXPECT_FALSE(plat::IsAbsolutePath("x/y"));
  EXPECT_EQ(plat::JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(plat::FolderOf("a\\b/c.h"), "a\\b/");
  EXPECT_EQ(plat::RelativePath("/a/b/c/d.h", "/a/x/"), "../b/c/d.h");
}

TEST(Paths, FindsFilesIgnoringCaseOnlyWhenTheExactNameIsMissing) {
  TempDir dir;
  dir.Write("Inc/Device.H", "x");
  dir.Write("inc2/a.h", "x");
  EXPECT_EQ(plat::FindPathIgnoringCase(dir / "inc/device.h"), dir / "Inc/Device.H");
  EXPECT_EQ(plat::FindPathIgnoringCase(dir / "INC\\DEVICE.h"), dir / "Inc/Device.H");
  EXPECT_EQ(plat::FindPathIgnoringCase(dir / "inc2/a.h"), dir / "inc2/a.h");
  // With no match in any case, or an empty path, the result holds no value.
  EXPECT_FALSE(plat::FindPathIgnoringCase(dir / "inc/none.h"));
  EXPECT_FALSE(plat::FindPathIgnoringCase(""));
}

TEST(Registry, ValuesLiveInIniFilesPerRoot) {
  TempDir dir;
  // The first file serves the current user, the second the machine. The user folder does not exist
  // yet, so the first write has to create it.
  plat::Registry::SetFiles(dir / "user/registry.ini", dir / "machine.ini");
  using plat::RegistryRoot;
  EXPECT_TRUE(plat::Registry::WriteString(RegistryRoot::CurrentUser, "Software\\Suite\\IDE", "Mode", "2"));
  // Key and value names match in any case and with either kind of slash.
  EXPECT_EQ(plat::Registry::ReadString(RegistryRoot::CurrentUser, "software/suite/ide", "MODE"), "2");
  EXPECT_EQ(plat::Registry::ReadInteger(RegistryRoot::CurrentUser, "Software\\Suite\\IDE", "Mode", 0), 2);
  EXPECT_EQ(plat::Registry::ReadString(RegistryRoot::LocalMachine, "Software\\Suite\\IDE", "Mode", "none"), "none");
  EXPECT_TRUE(plat::Registry::WriteString(RegistryRoot::ClassesRoot, "CLSID\\{x}", "", "lib.so"));
  EXPECT_EQ(plat::Registry::ReadString(RegistryRoot::ClassesRoot, "CLSID\\{x}", ""), "lib.so");
  EXPECT_FALSE(plat::Registry::KeyExists(RegistryRoot::LocalMachine, "CLSID\\{x}"));
  // Ini readers commonly strip outer quotes and blanks; these values must come back unchanged,
  // since a command line needs its quotes.
  for (const char* value : {"\"/opt/a b/tesk\" \"%1\"", " padded ", "\"\""}) {
    EXPECT_TRUE(plat::Registry::WriteString(RegistryRoot::CurrentUser, "K", "V", value));
    EXPECT_EQ(plat::Registry::ReadString(RegistryRoot::CurrentUser, "K", "V"), value);
  }
  // A folder in the file's place makes the write fail even for root, whom access rights would not
  // stop.
  dir.MakeDir("blocked.ini");
  plat::Registry::SetFiles(dir / "user/registry.ini", dir / "blocked.ini");
  EXPECT_FALSE(plat::Registry::WriteString(RegistryRoot::LocalMachine, "K", "V", "x"));
}

// Dates count days from 30 December 1899, with the time as a fraction: 18 hours is 0.75. A
// two-digit year 08 means 2008, and impossible days such as 29 February 2007 give no value.
TEST(DateTime, KnownDayNumbersAndMonthDayYearTexts) {
  EXPECT_EQ(plat::EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_EQ(plat::EncodeDateTime({2008, 12, 17}), 39799.0);
  EXPECT_DOUBLE_EQ(plat::EncodeDateTime({2000, 1, 1, 18, 0, 0}), 36526.75);
  plat::CivilTime t = plat::DecodeDateTime(36526.75);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.hour, 18);
  EXPECT_EQ(plat::ParseMonthDayYear("12/17/2008"), 39799.0);
  EXPECT_EQ(plat::ParseMonthDayYear("12/17/08"), 39799.0);
  EXPECT_FALSE(plat::ParseMonthDayYear("13/45/2008"));
  EXPECT_FALSE(plat::ParseMonthDayYear("2/29/2007"));
  EXPECT_FALSE(plat::ParseMonthDayYear("12-17-2008"));
  EXPECT_STREQ(plat::MonthShortName(3), "Mar");
}

// Numbers go first to ttyS devices, then to USB adapters in numeric order, so ttyUSB2 precedes
// ttyUSB10, then to ttyACM. Names without a number, like ttySX, are skipped. The settings table
// overrides this: COM2 becomes /dev/x. A number nobody claims falls back to ttyS(n-1), as COM9
// does to ttyS8.
TEST(ComPorts, SystemDevicesThenUsbAdaptersThenTheSettingsTable) {
  TempDir dir;
  std::string dev = dir.MakeDir("dev");
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttySX", "tty"})
    dir.Write(std::string("dev/") + name, "");
  std::string settings = dir.Write("tesk.ini", "[Serial Ports]\ncom7 = /tmp/peer\nCOM2=C:\\dev\\x\nCOMx=/y\n");
  struct Case {
    int number;
    std::string path;
  } cases[] = {{1, dev + "/ttyS0"},   {2, "/dev/x"},         {3, dev + "/ttyUSB0"}, {4, dev + "/ttyUSB2"},
               {5, dev + "/ttyUSB10"}, {6, dev + "/ttyACM0"}, {7, "/tmp/peer"},     {9, dev + "/ttyS8"}};
  for (const Case& c : cases) EXPECT_EQ(plat::ComPortDevicePath(c.number, settings, dev), c.path) << c.number;
  EXPECT_EQ(plat::ComPortDevicePath(2, "", dev), dev + "/ttyS1") << "without a table";

  std::string peer = dir.Write("peer", "");
  // The slash binds tighter than the plus, so the path is joined first. COM13 names no existing
  // file and must not be listed.
  dir.Write("tesk2.ini", "[serial ports]\nCOM12=" + peer + "\nCOM13=" + dir / "missing" + "\n");
  std::vector<std::pair<int, std::string>> listed;
  for (const plat::ComPortEntry& e : plat::ListComPorts(dir / "tesk2.ini", dev)) listed.push_back({e.number, e.path});
  std::vector<std::pair<int, std::string>> expected = {{1, dev + "/ttyS0"},   {2, dev + "/ttyS1"},
                                                       {3, dev + "/ttyUSB0"}, {4, dev + "/ttyUSB2"},
                                                       {5, dev + "/ttyUSB10"}, {6, dev + "/ttyACM0"}, {12, peer}};
  EXPECT_EQ(listed, expected);
}

TEST(ComPorts, WithoutSerialDevicesTheAdaptersStartAtComOne) {
  TempDir dir;
  std::string dev = dir.MakeDir("dev");
  dir.Write("dev/ttyACM3", "");
  EXPECT_EQ(plat::ComPortDevicePath(1, "", dev), dev + "/ttyACM3");
  EXPECT_EQ(plat::ComPortDevicePath(2, "", dev), dev + "/ttyS1");
}

// A started program is reaped when it ends, also after its Process object
// is gone (the IDE lets the programs it starts run on their own): no zombie
// stays behind (a zombie still answers kill 0). Wait still tells the exit code.
TEST(Process, ProgramsAreReapedWhenTheyEnd) {
  pid_t left = -1;
  {
    plat::Process process;
    ASSERT_TRUE(process.Start("sleep", {"0.2"}));
    // The pid is copied here because the object ends with this block while sleep still runs.
    left = process.Pid();
  }
  plat::Process waited;
  ASSERT_TRUE(waited.Start("sh", {"-c", "exit 3"}));
  EXPECT_EQ(waited.Wait(), 3);
  EXPECT_FALSE(waited.Running());
  EXPECT_EQ(waited.ExitCode(), 3);
  // Signal 0 only asks whether the process exists. Polling allows up to 150 * 20 ms = 3 s for a
  // program that sleeps 0.2 s.
  for (int i = 0; i < 150 && ::kill(left, 0) == 0; ++i) ::usleep(20000);
  EXPECT_NE(::kill(left, 0), 0) << "the program that was let go is reaped";
}
