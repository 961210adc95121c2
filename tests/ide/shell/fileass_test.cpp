// File associations in temporary XDG folders: the desktop entries pass
// desktop-file-validate, xdg-mime reads the defaults we write, and the
// replaced default comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "teskfileass.h"

using namespace shell;
using testsupport::ReadFile;

namespace {

// Exercises FileAssociations on a made-up installation, with settings and data folders in one
// temporary directory. Rows and chosen indexes travel as parallel vectors: a test loads rows,
// takes the choices they show, changes a few and passes both to ApplyRows. Results are read back
// from mimeapps.list, the ClassesRoot registry and xdg-mime itself. Two further tests cover the
// projects folder and the location values that SynchronizeRegistry fills in.
class Associations : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // The system-wide folders point here too, so desktop entries installed on the machine cannot
    // add choices or answer queries.
    setenv("XDG_DATA_DIRS", (dir / "data").c_str(), 1);
    // xdg-mime picks a desktop's own tool by these variables; without them it reads the plain
    // files that the tests check.
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      unsetenv(desktop);
    dir.MakeDir("root/dll");
    kx::ResetDirs(dir / "root/tesk");
    kx::GetInstallDir();
    // Must follow the setenv calls, since the folders are taken from the environment at this
    // moment.
    fa = FileAssociations(XdgFolders::FromEnvironment());
  }
  // The folders set in SetUp are process-wide, so they are reset before another test runs.
  void TearDown() override { kx::ResetDirs(); }
  std::string QueryDefault(const std::string& mime) {
    const std::string out = dir / "query.txt";
    EXPECT_EQ(testsupport::RunCaptured({"xdg-mime", "query", "default", mime}, out, 60, true), 0);
    return plat::Trim(ReadFile(out));
  }
  // Gives -1 for an unknown extension. The tests index with the result at once, so ask only for
  // extensions in the table.
  static int Row(const std::vector<AssociationRow>& rows, const std::string& ext) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].extension == ext) return int(i);
    return -1;
  }
  // Passing this vector back unaltered means "no change"; tests start from it and alter only the
  // rows they are about.
  static std::vector<int> Shown(const std::vector<AssociationRow>& rows) {
    std::vector<int> shown;
    for (const AssociationRow& r : rows) shown.push_back(r.shown);
    return shown;
  }
  testsupport::TempDir dir;
  // Holds empty folders only until SetUp assigns the real object.
  FileAssociations fa{XdgFolders{}};
};

TEST(ExtensionTableTest, ThirteenRowsByTheirMarks) {
  const std::vector<AssociationRow> rows = ExtensionTable();
  ASSERT_EQ(rows.size(), 13u);
  std::string summary;
  // One string checks order and both marks: "HEXoi" is a HEX row that is no source type and offers
  // the ICD.
  for (const AssociationRow& r : rows) summary += r.extension + (r.source ? "s" : "o") + (r.offersIcd ? "i " : " ");
  EXPECT_EQ(summary, "Cs Hs PJTs LSTo SYMo STAo TREo HEXoi COFoi CODoi RTFs RVFs DGRs ");
  EXPECT_EQ(MimeTypeOf("COF"), "application/x-vix-cof");
}

TEST_F(Associations, DesktopEntriesValidate) {
  std::string error;
  ASSERT_TRUE(fa.RegisterFileTypes(error)) << error;
  for (const char* entry : {"tesk.desktop", "vix-icd.desktop"}) {
    const std::string path = dir / (std::string("data/applications/") + entry);
    EXPECT_EQ(testsupport::RunCaptured({"desktop-file-validate", path}, dir / "validate.txt"), 0)
        << ReadFile(dir / "validate.txt");
  }
  // The division binds before the plus, so this expects "<dir>/root/tesk" "%1", both parts quoted
  // to keep paths with spaces whole.
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::ClassesRoot, "Vix.CSource\\Shell\\Open\\Command", ""),
            "\"" + dir / "root/tesk\" \"%1\"");
  EXPECT_TRUE(plat::FileExists(dir / "data/mime/packages/vix-suite.xml"));
}

TEST_F(Associations, ApplyThenRestoreTheReplacedDefault) {
  std::string error;
  ASSERT_TRUE(fa.RegisterFileTypes(error)) << error;  // "Apply" registers first
  for (const char* program : {"root/tesk", "root/icd"}) ::chmod(dir.Write(program, "").c_str(), 0755);
  dir.Write("data/applications/gedit.desktop",
            "[Desktop Entry]\nType=Application\nName=Gedit\nExec=/bin/cat %F\nMimeType=application/x-vix-c;\n");
  plat::CreateDirectories(dir / "config");
  // Set before LoadRows, so that the C row finds another program as its current default.
  plat::IniFile(dir / "config/mimeapps.list").WriteString("Default Applications", "application/x-vix-c", "gedit.desktop;");
  std::vector<AssociationRow> rows = fa.LoadRows();
  const int c = Row(rows, "C");
  // The foreign default is listed between TESK and "none", which makes its index 1.
  ASSERT_EQ(rows[size_t(c)].choices, (std::vector<std::string>{"TESK   ", "gedit.desktop   ", "none"}));
  EXPECT_EQ(rows[size_t(c)].shown, 1);
  std::vector<int> chosen = Shown(rows);
  chosen[size_t(c)] = 0;  // TESK
  const int cof = Row(rows, "COF");
  EXPECT_EQ(rows[size_t(cof)].choices, (std::vector<std::string>{"TESK   ", "ICD   ", "none"}));
  // The row tells which index stands for the ICD; rows without that offer have different choices,
  // so a fixed number would not do.
  chosen[size_t(cof)] = rows[size_t(cof)].icd;
  fa.ApplyRows(rows, chosen);
  EXPECT_EQ(QueryDefault("application/x-vix-c"), "tesk.desktop");
  EXPECT_EQ(QueryDefault("application/x-vix-cof"), "vix-icd.desktop");
  // Applying TESK stored the default it replaced. The next LoadRows offers it again through the
  // row's "other" index.
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::ClassesRoot, ".C", "OldAssociation"), "gedit.desktop");

  // The indexes c and cof stay valid after reloading because the rows keep the table's order.
  rows = fa.LoadRows();
  EXPECT_EQ(rows[size_t(c)].shown, 0);
  ASSERT_EQ(rows[size_t(c)].other, 1);
  EXPECT_EQ(rows[size_t(c)].choices[1], "gedit.desktop   ");
  EXPECT_EQ(rows[size_t(cof)].shown, rows[size_t(cof)].icd);
  chosen = Shown(rows);
  chosen[size_t(c)] = rows[size_t(c)].other;
  fa.ApplyRows(rows, chosen);
  EXPECT_EQ(QueryDefault("application/x-vix-c"), "gedit.desktop");

  // "none" clears the default and keeps the former one as the old association.
  rows = fa.LoadRows();
  chosen = Shown(rows);
  chosen[size_t(cof)] = rows[size_t(cof)].none;
  fa.ApplyRows(rows, chosen);
  EXPECT_FALSE(plat::IniFile(dir / "config/mimeapps.list").ValueExists("Default Applications", "application/x-vix-cof"));
  // The suite's own association is remembered by its class name, while gedit above was remembered
  // by its desktop entry.
  EXPECT_EQ(plat::Registry::ReadString(plat::RegistryRoot::ClassesRoot, ".COF", "OldAssociation"), "Vix.OFile");
}

// Does not register first: registration would write files itself and hide a write made by
// ApplyRows.
TEST_F(Associations, UnchangedRowsWriteNothing) {
  plat::CreateDirectories(dir / "config");
  plat::IniFile(dir / "config/mimeapps.list").WriteString("Default Applications", "application/x-vix-h", "kate.desktop;");
  const std::string before = ReadFile(dir / "config/mimeapps.list");
  const std::vector<AssociationRow> rows = fa.LoadRows();
  fa.ApplyRows(rows, Shown(rows));
  EXPECT_EQ(ReadFile(dir / "config/mimeapps.list"), before);
  // Not even an empty registry file may appear.
  EXPECT_FALSE(plat::FileExists(plat::Registry::FileOf(plat::RegistryRoot::ClassesRoot)));
}

TEST_F(Associations, ATeskLeftoverShowsAsNoneAndABrokenListLosesNothing) {
  plat::CreateDirectories(dir / "config");
  // Three kinds of damage: a line without an equals sign, a section header that is never closed
  // and a value without a key.
  const std::string junk = "\x01\x02garbage without equals\n[Default Applications\n=nokey\n";
  testsupport::TempDir other;
  const std::string path = dir / "config/mimeapps.list";
  {
    // Written with plain stdio so the broken lines reach the disk exactly as given, followed by
    // one good section.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fputs("[Default Applications]\napplication/x-vix-lst=VIX.TESKOLD;\n", f);
    std::fclose(f);
  }
  std::vector<AssociationRow> rows = fa.LoadRows();
  const int lst = Row(rows, "LST");
  // The leftover value is not offered as a program to go back to; the row counts as having no
  // association.
  EXPECT_EQ(rows[size_t(lst)].shown, rows[size_t(lst)].none);
  std::vector<int> chosen = Shown(rows);
  chosen[size_t(lst)] = 0;
  fa.ApplyRows(rows, chosen);
  // Setting the LST default rewrites the list, and the unreadable line has to survive that.
  EXPECT_NE(ReadFile(path).find("garbage without equals"), std::string::npos);
  EXPECT_EQ(fa.CurrentAssociation("LST"), "Vix.COutput");
}

TEST_F(Associations, ProjectsFolderStaysWritable) {
  std::string error;
  const std::string folder = dir / "Projects/";
  ASSERT_TRUE(CreateProjectsFolder(folder, error)) << error;
  EXPECT_NE(ReadFile(folder + "desktop.ini").find("InfoTip=VIX C Compiler Projects"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IWUSR);
  // The parent folders are missing here, and the call fails with a message.
  EXPECT_FALSE(CreateProjectsFolder(dir / "no/such/Projects/", error));
  EXPECT_NE(error.find("could not be created"), std::string::npos);
}

TEST_F(Associations, SynchronizeRegistryFillsTheLocationPage) {
  std::vector<std::string> before = LocationValues();
  // Entries 1 and 2 are blank until SynchronizeRegistry has run, which shows that the later values
  // come from it.
  EXPECT_EQ(before[1], "");
  EXPECT_EQ(before[2], "");
  SynchronizeRegistry();
  const std::vector<std::string> after = LocationValues();
  EXPECT_EQ(after[0], dir / "root/");
  EXPECT_EQ(after[1], dir / "root/");
  // The three leading spaces belong to the value, as with the program in entry 3.
  EXPECT_EQ(after[2], "   " + dir / "root/vixc");
  EXPECT_EQ(after[3], "   " + dir / "root/tesk");
}

}  // namespace
