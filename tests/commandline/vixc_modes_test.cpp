// Whole runs of Vixc without a display for what it does besides compiling:
// the setup, the chip list, the About box and the file view, each in a
// temporary installation tree with its own HOME and XDG folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bad_database.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "vixc_chips.h"

namespace fs = std::filesystem;

namespace {

// Runs a copied Vixc as a child process inside a temporary installation and checks its exit code,
// both output streams and the files it leaves. SetUp builds the tree, a test adds the files it
// needs, and Vixc() starts the program with its home and settings folders pointed into that tree.
// Results come back through the files "out" and "err" in the temporary folder, which the next run
// overwrites. The runs of one test share the tree, so a later run sees what an earlier one wrote.
class VixcModes : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.MakeDir("inst") + "/";
    fs::copy_file(SUITE_ROOT_DIR "/Vixc", root + "Vixc");
    fs::create_directory_symlink(SUITE_ROOT_DIR "/dll", root + "dll");
    fs::create_directory_symlink(SUITE_ROOT_DIR "/Devices", root + "Devices");
    // Stands in for the desktop's opener: it writes its argument count and then each argument on a
    // line of its own to bin/xdg-open.args, so a path split at its blanks would show as a count
    // above 1.
    const std::string viewer = dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n");
    ::chmod(viewer.c_str(), 0755);
  }
  struct Result {
    int exit_code;
    std::string out;
    std::string err;
  };
  Result Vixc(const std::vector<std::string>& arguments) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> command = {"env",
                                        "-u",
                                        "DISPLAY",
                                        "-u",
                                        "WAYLAND_DISPLAY",
                                        "HOME=" + dir / "home",
                                        "XDG_CONFIG_HOME=" + dir / "config",
                                        "XDG_DATA_HOME=" + dir / "data",
                                        "PATH=" + dir / "bin:" + (path ? path : "/usr/bin:/bin"),
                                        "sh",
                                        "-c",
                                        "exec \"$0\" \"$@\" 2>\"" + dir / "err" + "\"",
                                        root + "Vixc"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int code = testsupport::RunCaptured(command, dir / "out", 60);
    return {code, testsupport::ReadFile(dir / "out"), testsupport::ReadFile(dir / "err")};
  }
  // Empty content means the suite's own database, by link; it cannot be used to place an empty
  // file. The link is made only if the name is still free, otherwise create_symlink throws.
  void InstallDatabase(const std::string& content = "") {
    if (content.empty())
      fs::create_symlink(SUITE_ROOT_DIR "/devices4.dat", root + "devices4.dat");
    else
      dir.Write("inst/devices4.dat", content);
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }

  testsupport::TempDir dir;
  // Ends with a slash, so file names are appended directly.
  std::string root;
};

TEST_F(VixcModes, SetupLogsToStandardOutputAndAnswersNo) {
  dir.Write("inst/tesk", "");
  const Result run = Vixc({"+SETUP"});
  EXPECT_EQ(run.exit_code, 11);
  const std::string user = dir / "config/inst/";
  EXPECT_EQ(run.out, "Install DIR: " + root + "\nCreating user data dir\nUser DIR: " + user + "\nCreating: " + user +
                         "tesk.ini\nCreated Project Directory\nPjt Dir: " + user +
                         "Projects/\nDo you want to associate TESK file extensions with TESK? No\n"
                         "File associations not changed\nCreated VIXC.INI\nLooking for MPLAB\n"
                         "MPLAB is not available on this system\nSetup utility complete\n");
  EXPECT_TRUE(fs::exists(user + "vixc.ini"));
  EXPECT_FALSE(fs::exists(dir / "config/mimeapps.list"));
  // Any "+S" token starts the setup; it has run, so the settings stay.
  EXPECT_EQ(Vixc({"+Sxyz"}).exit_code, 11);
  // Reads the output of the second run, which finds the tesk.ini the first one created.
  EXPECT_NE(testsupport::ReadFile(dir / "out").find("Using previous: " + user + "tesk.ini"), std::string::npos);
}

// The include path the setup writes into vixc.ini names folders the
// installation has.
TEST(VixcInstallation, HasTheFoldersOfTheIncludePath) {
  // Looks at the suite's own folder, as the fixture's tree links only dll and Devices.
  for (const char* folder : {"Devices", "Drivers"}) EXPECT_TRUE(fs::is_directory(SUITE_ROOT_DIR "/" + std::string(folder)));
}

TEST_F(VixcModes, ChipListPrintsItsLines) {
  InstallDatabase();
  const std::string expected = Joined(vixc::LoadChipList(SUITE_ROOT_DIR "/devices4.dat").entries);
  for (const char* option : {"+Q", "+?", "-?", "/q"}) {
    SCOPED_TRACE(option);
    const Result run = Vixc({option});
    EXPECT_EQ(run.exit_code, 11);
    EXPECT_EQ(run.out, expected);
  }
}

// The database table, for a compile and for the chip list: an unusable
// file is named in one message (no internal error), nothing is written,
// and the exit code follows +CC; a read-only file serves as usual.
TEST_F(VixcModes, DatabaseTable) {
  const std::string source = dir.Write("prog.c", "#device PIC16F54\nvoid main() { }\n");
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    SCOPED_TRACE(c.name);
    const std::string db = root + "devices4.dat";
    testsupport::PlaceDatabase(c.state, db);
    const std::string before = testsupport::ReadFile(db);
    // A prog.hex from the case before would otherwise be taken for this one's output.
    fs::remove(dir / "prog.hex");
    // Both compiles write prog.err, the plain one last, so the text read below is from the run
    // without +CC.
    const Result strict = Vixc({"+CC", source}), plain = Vixc({source});
    const Result chips = Vixc({"+Q"});
    const std::string errors = testsupport::ReadFile(dir / "prog.err");
    EXPECT_EQ(chips.exit_code, 11);
    // An empty problem text marks a database that is usable.
    if (*c.problem) {
      const std::string message = "The device database \"" + db + "\" " + c.problem;
      EXPECT_EQ(strict.exit_code, 1);
      EXPECT_EQ(plain.exit_code, 0);
      EXPECT_NE(errors.find(message), std::string::npos) << errors;
      EXPECT_NE(errors.find("Unknown device type"), std::string::npos) << errors;
      EXPECT_EQ(errors.find("Internal Error"), std::string::npos) << errors;
      EXPECT_FALSE(fs::exists(dir / "prog.hex"));
      EXPECT_EQ(chips.out, "");
      EXPECT_NE(chips.err.find(message), std::string::npos) << chips.err;
    } else {
      EXPECT_EQ(strict.exit_code, 0) << errors;
      EXPECT_TRUE(fs::exists(dir / "prog.hex"));
      EXPECT_NE(chips.out.find("PIC16F54\tLUSK\n"), std::string::npos) << chips.out;
    }
    EXPECT_EQ(testsupport::ReadFile(db), before);
  }
}

TEST_F(VixcModes, AboutBoxPrintsTheInstalledCompilers) {
  const Result run = Vixc({"+V"});
  EXPECT_EQ(run.exit_code, 11);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // version after LUSK open.
  EXPECT_EQ(run.out.rfind("VIX C Compiler\nIDE  Version ???\nLUSK  Version ", 0), 0u) << run.out;
}

TEST_F(VixcModes, FileViewHandsTheFileToTheViewerAsOneArgument) {
  // Blanks, a semicolon, a command substitution and quotes: a shell that read this name again
  // would split it or run touch.
  const std::string name = "a b;$(touch x) 'q'.c";
  dir.Write("inst/Drivers/" + name, "");
  dir.Write("inst/Examples/" + name, "");  // the examples folder is looked in first
  EXPECT_EQ(Vixc({"+X", name}).exit_code, 11);
  const std::string expected = "1\n" + root + "Examples/" + name + "\n";
  // The viewer runs on its own after Vixc has ended.
  for (int i = 0; i < 500 && testsupport::ReadFile(dir / "bin/xdg-open.args") != expected; ++i) ::usleep(10000);
  EXPECT_EQ(testsupport::ReadFile(dir / "bin/xdg-open.args"), expected);
  // Removed so that a file found after the next run could only come from that run.
  fs::remove(dir / "bin/xdg-open.args");
  EXPECT_EQ(Vixc({"+X", "missing.c"}).exit_code, 11);
  EXPECT_FALSE(fs::exists(dir / "bin/xdg-open.args"));
}

}  // namespace
