// The file types the setup registers, judged by the desktop's own readers:
// desktop-file-validate, update-mime-database and xdg-mime, all working in
// the test's temporary HOME and XDG folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx_filetypes.h"
#include "platform/registry.h"
#include "run_tool.h"
#include "setup_tree.h"

namespace {

using setuptest::SetupTree;
using testsupport::ReadFile;

// Runs the setup in a temporary tree and lets the desktop's tools judge the entries, MIME package
// and defaults it writes. The programs must be in the tree before the run, and a yes must be among
// the scripted answers, or no types are registered. RunTool then starts a tool on the result and
// gives back its exit code and output as one text. The last test needs no tree and checks the
// quoting of the command line directly.
const char* const kOwnExtensions[] = {"pjt", "lst", "sym", "sta", "tre", "hex", "cof", "cod", "rvf", "dgr"};
const char* const kFileTypes[] = {kx::kSourceFileType, kx::kOutputFileType, kx::kObjectFileType};

// An installation with the IDE and the debugger program.
void InstallPrograms(const SetupTree& tree) {
  // Without tesk the setup does not ask about file types at all; icd is the program that the
  // object file type opens with.
  for (const char* program : {"tesk", "icd"}) ::chmod(tree.WriteInRoot(program, "#!/bin/sh\n").c_str(), 0755);
}

// Code and output are joined by a colon so that one comparison checks both: "0:" means the tool
// succeeded and printed nothing.
std::string RunTool(const SetupTree& tree, std::vector<std::string> command) {
  // No desktop session is detected, so xdg-mime reads the files itself.
  for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_DATA_DIRS", "KDE_FULL_SESSION",
                               "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"})
    command.insert(command.begin(), {"-u", variable});
  // Every insertion goes to the front, so env has to come last to end up first: env -u NAME ...
  // tool arguments. The variables are removed for the tool only and stay set in the test.
  command.insert(command.begin(), "env");
  const std::string log = tree.dir / "tool.log";
  const int code = testsupport::RunCaptured(command, log, 60);
  return std::to_string(code) + ":" + ReadFile(log);
}

void ExpectValidEntries(const SetupTree& tree) {
  for (const char* type : kFileTypes) {
    SCOPED_TRACE(type);
    const std::string entry = kx::DesktopEntryPath(type);
    // Finding the folder at position 0 means the path starts with it, so the entry lies in the
    // test's data folder and not in the user's own.
    EXPECT_EQ(entry.rfind(tree.data + "applications/", 0), 0u);
    EXPECT_EQ(RunTool(tree, {"desktop-file-validate", entry}), "0:");
  }
}

TEST(SetupFileTypes, DesktopReadersAgreeWithWhatIsWritten) {
  SetupTree tree;
  InstallPrograms(tree);
  // A default editor for C sources must exist before the run, so that the setup has one to replace
  // and remember.
  tree.dir.Write("data/applications/former-editor.desktop",
                 "[Desktop Entry]\nType=Application\nName=Former\nExec=sh %f\nMimeType=text/x-csrc;\n");
  tree.dir.Write("config/mimeapps.list", "[Default Applications]\ntext/x-csrc=former-editor.desktop\n");
  const auto lines = tree.Run({true});
  ASSERT_NE(std::find(lines.begin(), lines.end(), "File associations made"), lines.end());
  ExpectValidEntries(tree);

  // Our package joins the user's MIME database: every extension of ours
  // maps to our type, and C sources keep the shared database's types.
  EXPECT_EQ(RunTool(tree, {"update-mime-database", tree.data + "mime"}), "0:");
  // A line of globs2 reads weight:type:*.extension. The searches start at the colon to leave the
  // weight open and end with the line break, so that "*.c" does not match "*.cof".
  const std::string globs = ReadFile(tree.data + "mime/globs2");
  for (const char* ext : kOwnExtensions) {
    SCOPED_TRACE(ext);
    const std::string type = kx::MimeTypeOfExtension(ext);
    EXPECT_NE(type.find("x-vix-"), std::string::npos);
    EXPECT_NE(globs.find(":" + type + ":*." + ext + "\n"), std::string::npos) << globs;
  }
  // This needs the system's shared MIME database. The types of c, h and rtf must come from there
  // and must not be defined a second time in ours.
  const std::string shared = ReadFile("/usr/share/mime/globs2");
  for (const char* ext : {"c", "h", "rtf"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(globs.find(std::string(":*.") + ext + "\n"), std::string::npos);
    EXPECT_NE(shared.find(":" + kx::MimeTypeOfExtension(ext) + ":*." + ext + "\n"), std::string::npos);
  }

  // The defaults, as xdg-mime reads them; the replaced one stays behind ours.
  EXPECT_EQ(RunTool(tree, {"xdg-mime", "query", "default", "text/x-csrc"}), "0:vix-csource.desktop\n");
  EXPECT_EQ(RunTool(tree, {"xdg-mime", "query", "default", "text/x-vix-list"}), "0:vix-coutput.desktop\n");
  EXPECT_EQ(RunTool(tree, {"xdg-mime", "query", "default", "text/x-vix-hex"}), "0:vix-ofile.desktop\n");
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::CurrentUser, "Software\\Classes\\.c", "OldAssociation"),
            "former-editor.desktop");
  // The empty value name stands for the default value of the key.
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::CurrentUser, "Software\\Classes\\.c", ""),
            kx::kSourceFileType);
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::CurrentUser, "Software\\Classes\\Vix.OFile\\shell\\open\\command", ""),
            "\"" + tree.root + "icd\" \"%1\"");
  // With our entry gone, xdg-mime passes over it to the next one in the list, which shows that the
  // former editor was kept there and not overwritten.
  std::remove(kx::DesktopEntryPath(kx::kSourceFileType).c_str());
  EXPECT_EQ(RunTool(tree, {"xdg-mime", "query", "default", "text/x-csrc"}), "0:former-editor.desktop\n");
}

TEST(SetupFileTypes, NoChangesWithoutYes) {
  SetupTree tree;
  InstallPrograms(tree);
  const auto lines = tree.Run({false});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "File associations not changed"), lines.end());
  // After a no there must be no trace in any of the three places: the registered types, the
  // defaults list and the MIME package.
  EXPECT_FALSE(kx::HasFileTypes());
  EXPECT_EQ(ReadFile(kx::MimeAppsListPath()), "");
  EXPECT_EQ(ReadFile(kx::MimePackagePath()), "");
}

TEST(SetupFileTypes, ProgramsInFoldersWithReservedCharacters) {
  SetupTree tree("my suite $1 \"q\" 50%");
  InstallPrograms(tree);
  tree.Run({true});
  ExpectValidEntries(tree);
  const std::string entry = ReadFile(kx::DesktopEntryPath(kx::kSourceFileType));
  // Inside quotes the Exec line needs a backslash before $ and ", and the desktop file's own
  // string escaping doubles that backslash, so the file holds two of them. A percent sign is
  // doubled because a single one starts a field code such as %f.
  EXPECT_NE(entry.find("Exec=\"" + tree.dir.path() + "/my suite \\\\$1 \\\\\"q\\\\\" 50%%/tesk\" %f\n"),
            std::string::npos)
      << entry;
}

TEST(SetupFileTypes, ExecLines) {
  EXPECT_EQ(kx::DesktopExecLine("/opt/suite/tesk"), "/opt/suite/tesk %f");
  EXPECT_EQ(kx::DesktopExecLine("/opt/my suite/tesk"), "\"/opt/my suite/tesk\" %f");
  // One backslash in the path becomes two by the quoting and four by the string escaping; the
  // literal here shows eight. A path without special characters, as in the first case, gets no
  // quotes.
  EXPECT_EQ(kx::DesktopExecLine("/opt/a\\b/tesk"), "\"/opt/a\\\\\\\\b/tesk\" %f");
}

}  // namespace
