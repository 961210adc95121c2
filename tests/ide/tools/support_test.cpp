// Data sheets and support mail without their windows: finding a data sheet
// or an older revision, the other PDFs, the handlers started with one
// argument per text, the mail's subject and attachment list, and the zip
// archive checked with unzip.
#include <gtest/gtest.h>

#include <filesystem>

#include "datasheet.h"
#include "desktop.h"
#include "recording_tool.h"
#include "run_tool.h"
#include "support_mail.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;

// A revision is the capital letter at the end of the name, and the search steps down from it past
// letters that have no file: 39582Z finds 39582B although nothing between them exists. A is the
// lowest letter, so 30010A has nowhere to go, and 40044b finds nothing even though 40044a.pdf is
// in the folder.
TEST(DataSheets, OlderRevisionsAndThePrintCopy) {
  testsupport::TempDir dir;
  const std::string folder = dir.MakeDir("Data Sheets");  // no trailing "/"
  for (const char* file : {"39582B.pdf", "41190C.pdf", "40044a.pdf", "30009A.pdf"})
    dir.Write(std::string("Data Sheets/") + file, "%PDF");
  const struct {
    const char* name;
    bool exists;
    const char* older;
  } cases[] = {{"39582C", false, "39582B.pdf"},
               {"39582B", true, ""},
               {"41190C-PRINT", false, "41190C.pdf"},
               {"40044b", false, ""},  // lower case: nothing older
               {"30009A", true, ""},
               {"30010A", false, ""},  // A: nothing older
               {"39582Z", false, "39582B.pdf"},
               {"", false, ""}};
  for (const auto& c : cases) {
    const tools::DataSheetLookup found = tools::FindDataSheet(folder, c.name);
    // The path is filled in even when there is no such file, so callers must look at exists first;
    // the empty name gives the folder followed by "/.pdf".
    EXPECT_EQ(found.file, folder + "/" + c.name + ".pdf");
    EXPECT_EQ(found.exists, c.exists) << c.name;
    EXPECT_EQ(found.older, *c.older ? folder + "/" + c.older : "") << c.name;
  }
  dir.Write("Data Sheets/C Reference Manual.pdf", "%PDF");
  dir.Write("Data Sheets/notes.txt", "");
  // Names of the revision form are left out, as is a file that is not a PDF, and what remains
  // comes back without its extension.
  EXPECT_EQ(tools::ListOtherDataSheets(folder), std::vector<std::string>{"C Reference Manual"});
  EXPECT_TRUE(tools::ListOtherDataSheets(dir / "missing").empty());
  // A part without a data sheet name, a folder that is not there.
  EXPECT_EQ(tools::DataSheetLookupError(folder, "PIC16F54", ""),
            "The device database names no data sheet for PIC16F54.");
  EXPECT_EQ(tools::DataSheetLookupError(dir / "missing/", "PIC16F54", "41213D"),
            "The data sheet folder " + dir / "missing/" + " does not exist.");
  // 41213D.pdf is not in the folder and still there is no error: this check covers only the name
  // and the folder, and a missing file is left to FindDataSheet.
  EXPECT_EQ(tools::DataSheetLookupError(folder, "PIC16F54", "41213D"), "");
}

TEST(DataSheets, TheHandlerGetsTheFileAsOneArgument) {
  testsupport::TempDir dir;
  toolstest::RecordingTool opener(dir, "xdg-open");
  std::string error;
  // A shell would split this path at the spaces and the semicolon and run the parts in $( ) and
  // backticks. A single bracketed line in the record shows that it arrived whole.
  ASSERT_TRUE(tools::OpenWithDesktop("/tmp/my sheets;rm -rf x/$(id) `a`.pdf", error)) << error;
  EXPECT_EQ(opener.Args(), "[/tmp/my sheets;rm -rf x/$(id) `a`.pdf]\n");
  EXPECT_FALSE(tools::StartDesktopProgram(dir / "bin/none", {}, error));
  EXPECT_EQ(error.rfind("ERROR: ", 0), 0u) << error;
}

TEST(SupportMail, SubjectAndAttachmentChoices) {
  EXPECT_EQ(tools::BuildSupportSubject("LUSK 12-bit core", false, "Wrong value"),
            "TESK Support for LUSK 12-bit core   Wrong value");
  EXPECT_EQ(tools::BuildSupportSubject("LUSK 12-bit core", true, "Wrong value"),
            "TESK Support for LUSK 12-bit core{?}   Wrong value");
  // The order is kept, sources before outputs, and the .hex and .cod entries come back with a
  // leading "~".
  EXPECT_EQ(tools::AttachmentChoices({"/p/main.c", "/p/lcd.c"},
                                     {"/p/main.sym", "/p/main.hex", "/p/main.lst", "/p/main.err", "/p/main.cod"}),
            (std::vector<std::string>{"/p/main.c", "/p/lcd.c", "/p/main.sym", "~/p/main.hex", "/p/main.lst",
                                      "/p/main.err", "~/p/main.cod"}));
}

TEST(SupportMail, ArchiveListedAndExtractedByUnzip) {
  testsupport::TempDir dir;
  std::string binary;
  // 7 and 256 share no factor, so the values run through all 256 bytes, zero, CR and LF among
  // them. A copy that stopped at a zero or converted line ends would fail the comparison after
  // extraction.
  for (int i = 0; i < 3000; ++i) binary += char(i * 7);
  // The archive stores bare file names, so the two main.c files collide and the second is stored
  // as "main (2).c".
  const std::vector<std::string> files{dir.Write("a/main.c", "void main() {}\r\n"), dir.Write("a/main.hex", binary),
                                       dir.Write("b/main.c", "other"), dir.Write("a/empty.h", "")};
  const std::string zip = dir / "out/attachment.zip";
  std::filesystem::create_directories(dir / "out");
  std::string error;
  ASSERT_TRUE(tools::WriteZipArchive(zip, files, error)) << error;
  ASSERT_EQ(testsupport::RunCaptured({"unzip", "-l", zip}, dir / "list"), 0) << ReadFile(dir / "list");
  const std::string list = ReadFile(dir / "list");
  for (const char* name : {"main.c", "main.hex", "main (2).c", "empty.h"})
    EXPECT_NE(list.find(std::string(name) + "\n"), std::string::npos) << list;
  ASSERT_EQ(testsupport::RunCaptured({"unzip", "-q", zip, "-d", dir / "x"}, dir / "log"), 0) << ReadFile(dir / "log");
  EXPECT_EQ(ReadFile(dir / "x/main.c"), "void main() {}\r\n");
  EXPECT_EQ(ReadFile(dir / "x/main.hex"), binary);
  EXPECT_EQ(ReadFile(dir / "x/main (2).c"), "other");
  EXPECT_EQ(ReadFile(dir / "x/empty.h"), "");
  // A file that cannot be read: its name, and the archive left as it was.
  EXPECT_FALSE(tools::WriteZipArchive(zip, {dir / "a/missing.c"}, error));
  EXPECT_NE(error.find("missing.c"), std::string::npos) << error;
  // unzip -t reads the entries and checks their CRCs, so an archive cut short by the failed call
  // would give a nonzero code.
  EXPECT_EQ(testsupport::RunCaptured({"unzip", "-tq", zip}, dir / "log"), 0);
}

TEST(SupportMail, MailProgramGetsOneArgumentPerText) {
  testsupport::TempDir dir;
  const tools::SupportMail mail{"support@example.com", "TESK Support for X   a \"b\" $(c) `d`; e | f", "",
                                "/t/a b.zip"};
  {
    toolstest::RecordingTool mailer(dir, "xdg-email");
    std::string error;
    ASSERT_TRUE(tools::ComposeMail(mail, error)) << error;
    // The empty body is still passed as an argument of its own; without it, --attach would be
    // taken as the text of --body.
    EXPECT_EQ(mailer.Args(),
              "[--subject]\n[TESK Support for X   a \"b\" $(c) `d`; e | f]\n[--body]\n[]\n[--attach]\n"
              "[/t/a b.zip]\n[support@example.com]\n");
  }
  // xdg-email that finds no mail program to hand the mail to.
  {
    const std::string tool = dir.Write("nomail/xdg-email", "#!/bin/sh\nexit 3\n");
    ::chmod(tool.c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = getenv("PATH");
    setenv("PATH", (dir / "nomail" + ":" + path).c_str(), 1);
    std::string error;
    EXPECT_FALSE(tools::ComposeMail(mail, error));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(error, "No mail program was found to send the mail (xdg-email ended with code 3).");
  }
  // No mail program at all.
  const std::string path = getenv("PATH");
  // This replaces the path instead of extending it, and the folder is never created, so no
  // installed xdg-email can be found.
  setenv("PATH", (dir / "empty").c_str(), 1);
  std::string error;
  EXPECT_FALSE(tools::ComposeMail(mail, error));
  setenv("PATH", path.c_str(), 1);
  EXPECT_NE(error.find("No mail program"), std::string::npos) << error;
}

// The real xdg-email takes the mail the dialog builds and hands it on (to a
// recording handler through BROWSER, as on a desktop without a mail
// program); a mail without a body it refuses, in its own words, which the
// user then reads.
TEST(SupportMail, RealXdgEmailTakesTheMailOrSaysWhyNot) {
  if (!std::filesystem::exists("/usr/bin/xdg-email")) GTEST_SKIP() << "no xdg-email";
  testsupport::TempDir dir;
  // The URL is written to a .tmp file and then renamed, so the wait loop below can't see the .url
  // file half written.
  const std::string handler = dir.Write("bin/handler", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.url\"\n");
  ::chmod(handler.c_str(), 0755);
  // With these set, xdg-email would detect a desktop and use its mail handler; without them it
  // falls back to BROWSER.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
    unsetenv(name);
  setenv("BROWSER", (handler + " %s").c_str(), 1);
  const std::string path = getenv("PATH");
  setenv("PATH", ("/usr/bin:" + path).c_str(), 1);
  tools::SupportMail mail{"support@example.com", tools::BuildSupportSubject("PCB", false, "Sum wrong"),
                          tools::BuildSupportBody("PCB", "Sum wrong", {"/w/main.c", "/w/main.lst"}), ""};
  EXPECT_EQ(mail.body.find("Problem: Sum wrong\nCompiler: PCB\nIDE version: "), 0u) << mail.body;
  EXPECT_NE(mail.body.find("\nAttached files:\n  main.c\n  main.lst\n"), std::string::npos) << mail.body;
  std::string error;
  EXPECT_TRUE(tools::ComposeMail(mail, error)) << error;
  // The handler may still be running when ComposeMail returns, so this waits up to 500 times 10
  // ms, about 5 seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(handler + ".url"); ++i) ::usleep(10000);
  const std::string url = ReadFile(handler + ".url");
  EXPECT_EQ(url.rfind("mailto:support@example.com?", 0), 0u) << url;
  EXPECT_NE(url.find("body=Problem%3A%20Sum%20wrong"), std::string::npos) << url;

  mail.body.clear();
  EXPECT_FALSE(tools::ComposeMail(mail, error));
  setenv("PATH", path.c_str(), 1);
  unsetenv("BROWSER");
  EXPECT_EQ(error, "The mail program did not take the mail (xdg-email ended with code 1): xdg-email: text "
                   "argument missing for --body option");
}

TEST(SupportMail, TemporaryFolderMustBeTheUsersOwn) {
  testsupport::TempDir dir;
  const char* old = getenv("TMPDIR");
  // A null pointer can't go into a std::string, so old is kept to tell an unset variable from an
  // empty one when restoring.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.MakeDir("tmp").c_str(), 1);
  std::string folder, error;
  EXPECT_TRUE(tools::SupportTempFolder(folder, error)) << error;
  EXPECT_EQ(folder.rfind(dir / "tmp/tesk-support-", 0), 0u) << folder;
  std::filesystem::remove(folder);
  // The link has the name the first call returned and leads to a directory the user owns. A check
  // that followed it would accept it, so the link itself has to be noticed.
  std::filesystem::create_directory_symlink(dir / "tmp", folder);
  EXPECT_FALSE(tools::SupportTempFolder(folder, error));
  EXPECT_NE(error.find("tesk-support-"), std::string::npos) << error;
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
