// The project without windows: project files, the symbol-file lists, the
// project state and its actions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "projectfileu.h"
#include "temp_dir.h"
#include "tesk_project.h"

using namespace shell;

namespace {

// Checks how project files and symbol files are read, and how ProjectState and the action states
// follow from them. Most tests write a small p/prog.pjt or p/prog.sym and compare what the readers
// return, including for gaps, missing folders and damaged text. SetProject also sets the project
// folder kept in kx, which outlives a test, so TearDown clears it.
class ProjectTest : public ::testing::Test {
 protected:
  void TearDown() override { kx::SetProjectDir(""); }
  // Each call overwrites the same p/prog.pjt, so a path kept from an earlier call reads the new
  // text.
  std::string Pjt(const std::string& text) { return dir.Write("p/prog.pjt", text); }
  testsupport::TempDir dir;
};

}  // namespace

TEST(ProjectFamily, LetterAfterPlusF) {
  // The letter directly after "+F" decides and its case matters: "+fm" gives no family. C and S
  // share one, while an unknown letter such as D, or none, gives "".
  const std::pair<const char*, const char*> cases[] = {
      {"+FM +EA", "DURN"}, {"+FB", "LUSK"}, {"+FC", "QUIST"}, {"+FS", "QUIST"}, {"+FH", "KESH"},
      {"+FA", "DORRANC"},  {"+FG", "GRESK"}, {"+FD", ""},     {"+F", ""},     {"", ""}, {"+fm", ""}};
  for (const auto& [options, family] : cases) EXPECT_EQ(FamilyFromOptionString(options), family) << options;
}

TEST_F(ProjectTest, MainFileFromFileListOrFirstUnit) {
  // The first name in the list is the main file, and a plain name is placed in the project's
  // folder.
  EXPECT_EQ(ProjectMainFile(Pjt("[Target Data]\nFileList=main.c;other.c\n")), dir / "p/main.c");
  EXPECT_EQ(ProjectMainFile(Pjt("[Units]\nCount=2\n1=unit1.c (main)\n2=b.c\n")), dir / "p/unit1.c");
  // The backslash becomes a slash, and a name with a folder of its own stays as written instead of
  // being joined to the project's folder.
  EXPECT_EQ(ProjectMainFile(Pjt("[Target Data]\nFileList=sub\\x.c\n")), "sub/x.c");  // as named: a path of its own
  EXPECT_EQ(ProjectMainFile(Pjt("[PROJECT]\nTarget=x\n")), "");
  dir.Write("p/a=b;[c].c", "");  // a name that holds the list's separator is taken whole
  // The same text would be cut at the semicolon if no file had the whole name; compare
  // main.c;other.c above.
  EXPECT_EQ(ProjectMainFile(Pjt("[Target Data]\nFileList=a=b;[c].c\n")), dir / "p/a=b;[c].c");
  EXPECT_EQ(ProjectFamily(Pjt("[Target Data]\nOptionString=+FM\n")), "DURN");
}

TEST_F(ProjectTest, OpenedFilesStopAtAGapAndSkipMissingFolders) {
  const std::string pjt = Pjt("[Opened Files]\n1=a.c\n2=gone/b.c\n3=c.c\n");
  // Entry 2 is dropped because its folder does not exist, and reading goes on to entry 3. The
  // files themselves are not required: a.c was never written.
  EXPECT_EQ(ReadOpenedFiles(pjt), (std::vector<std::string>{dir / "p/a.c", dir / "p/c.c"}));
  Pjt("[Opened Files]\n1=a.c\n3=c.c\n");
  // Number 2 is absent, so reading stops there and c.c is not reached.
  EXPECT_EQ(ReadOpenedFiles(pjt), std::vector<std::string>{dir / "p/a.c"});

  dir.MakeDir("p/sub");
  SaveOpenedFiles(pjt, {dir / "p/x.c", dir / "p/sub/y.c"});
  const plat::IniFile ini(pjt);
  // The section held 1 and 3. Key 1 is rewritten in place, the leftover 3 is blanked and 2 is
  // added at the end, hence the order 1, 3, 2. Reading goes by number and ends at the blank 3.
  EXPECT_EQ(ini.ReadSectionValues("Opened Files"),
            (std::vector<std::pair<std::string, std::string>>{{"1", "x.c"}, {"3", ""}, {"2", "sub/y.c"}}));
  EXPECT_EQ(ReadOpenedFiles(pjt), (std::vector<std::string>{dir / "p/x.c", dir / "p/sub/y.c"}));
}

// A damaged project file is refused by name; values out of range are named
// and read as their defaults. [Opened Files] leaves out and names what the
// file cannot hold, and a file that says what it said is not written.
TEST_F(ProjectTest, DamagedProjectsAreSaidAndValuesHeldToTheirRange) {
  // `problem` is a piece of text the refusal must contain, with "" meaning that the project is
  // accepted. `ignored` is the exact list of values reported as out of range.
  const struct {
    std::string text;
    const char* problem;
    std::vector<std::string> ignored;
  } cases[] = {
      {"[PROJECT]\nProcessor=0x16F5\n[Units]\nCount=1\n1=a.c\n", "", {}},
      {"[Target Data]\nFileList=a.c\n", "", {}},
      {"", "holds none of the sections", {}},
      {std::string("\x7f"
                   "ELF\x01") +
           std::string(2, '\0') + "garbage\n",
       "holds none of the sections",
       {}},
      {"[Opened Files]\n1=a.c\n", "holds none of the sections", {}},
      {"[Units]\nCount=2147483648\n[PROJECT]\nProcessor=-1\n",
       "",
       {"[Units] Count=2147483648 (0 to 1000000)", "[PROJECT] Processor=-1 (0 to 65535)"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ignored;
    const std::string problem = ProjectFileProblem(Pjt(c.text), ignored);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << plat::PrintableText(c.text) << ": " << problem;
    // Needed beside the search above, because an empty text is found in anything: an accepted case
    // must give no problem at all.
    EXPECT_EQ(problem.empty(), *c.problem == 0) << plat::PrintableText(c.text);
    EXPECT_EQ(ignored, c.ignored) << plat::PrintableText(c.text);
  }
  std::vector<std::string> ignored;
  EXPECT_NE(ProjectFileProblem(dir / "p/none.pjt", ignored).find("no such file"), std::string::npos);
  // A count above the range is read as the greatest number of units allowed.
  EXPECT_EQ(kx::TprojectIni(Pjt("[Units]\nCount=2147483648\n")).UnitCount(), kx::kMostProjectUnits);

  const std::string pjt = Pjt("[PROJECT]\n");
  // A line break cannot be kept in one entry, so that file is left out and returned by name with
  // the break written as \n. The other file is still saved.
  EXPECT_NE(SaveOpenedFiles(pjt, {dir / "p/a.c", dir / "p/new\nline.c"}).find("p/new\\nline.c"), std::string::npos);
  EXPECT_EQ(ReadOpenedFiles(pjt), std::vector<std::string>{dir / "p/a.c"});
  EXPECT_EQ(plat::IniFile(pjt).ReadSections(), (std::vector<std::string>{"PROJECT", "Opened Files"}));
  ::chmod(pjt.c_str(), 0444);
  EXPECT_EQ(SaveOpenedFiles(pjt, {dir / "p/a.c"}), "") << "the same list: nothing to write";
  EXPECT_NE(SaveOpenedFiles(pjt, {dir / "p/b.c"}).find("read-only"), std::string::npos);
  // The refused save left the earlier list as it was.
  EXPECT_EQ(ReadOpenedFiles(pjt), std::vector<std::string>{dir / "p/a.c"});
}

TEST_F(ProjectTest, SymbolFileLists) {
  dir.Write("p/prog.sym",
            "RAM map\n\nProject Files:\n    prog.c\n    lib.h\n    unit.c (link)\n\n"
            "Output Files:\n    Errors:      prog.err\n    Ext Symbols: prog.esym\n    short\n    Hex: x.hex\n"
            "    Processor:      PIC16C54\n    Processor:      PIC12F508\n");
  // Both names start after 17 characters, past the padded label. "short" and the unpadded "Hex:
  // x.hex" line, 14 characters long, end before that column and give nothing.
  EXPECT_EQ(ReadOutputFileList(dir / "p/prog.c", true), (std::vector<std::string>{"prog.err", "prog.esym"}));
  EXPECT_EQ(ReadOutputFileList(dir / "p/prog", false), (std::vector<std::string>{"prog.err", "prog.esym"}));
  EXPECT_EQ(ReadProjectFileList(dir / "p/prog.sym", false), (std::vector<std::string>{"prog.c", "lib.h"}));
  // With true, the sources marked "(link)" are included, without the mark.
  EXPECT_EQ(ReadProjectFileList(dir / "p/prog.sym", true), (std::vector<std::string>{"prog.c", "lib.h", "unit.c"}));
  // When several Processor lines are present, the last one counts.
  EXPECT_EQ(GetProjectPartName(dir / "p/prog.c"), "PIC12F508");
  EXPECT_EQ(StripLinkSuffix("  a.c (link)  "), "a.c");
}

TEST_F(ProjectTest, WithoutSymbolFileTheProjectUnitsAndPart) {
  Pjt("[Units]\nCount=3\n1=main.c (main)\n2=\n3=two.c\n[PROJECT]\nProcessor_Text=PIC16F505\n");
  // With no symbol file the units come from prog.pjt, their marks kept. The empty unit 2 is
  // skipped and does not end the list, unlike a gap in [Opened Files].
  EXPECT_EQ(ReadProjectFileList(dir / "p/prog.sym", true), (std::vector<std::string>{"main.c (main)", "two.c"}));
  EXPECT_EQ(ReadProjectFileList(dir / "p/prog.osym", true), (std::vector<std::string>{"main.c (main)", "two.c"}));
  // The list of outputs has no such fallback: without a symbol file it is empty.
  EXPECT_TRUE(ReadOutputFileList(dir / "p/prog", true).empty());
  EXPECT_EQ(GetProjectPartName(dir / "p/prog.pjt"), "PIC16F505");
  EXPECT_EQ(GetProjectPartName(dir / "p/none.c"), "");
}

TEST_F(ProjectTest, SetProjectAndMainFile) {
  ProjectState p;
  dir.Write("p/test.c", "");
  EXPECT_TRUE(p.SetProject(dir / "p/test.c"));
  EXPECT_EQ(p.ProjectName, "test");
  EXPECT_EQ(p.ProjectDir, dir / "p/");
  EXPECT_EQ(p.MainFileName, "test");
  EXPECT_EQ(kx::GetProjectDir(), dir / "p/");
  EXPECT_EQ(ProjectStatusText(p), "Pjt: test");
  // True means that the project changed; setting the one already open returns false.
  EXPECT_FALSE(p.SetProject(dir / "p/test.c"));

  Pjt("[Units]\nCount=2\n1=sub/unit1.c (main)\n2=x.c\nLink=1\n");
  // The file on disk is prog.pjt, so the extension is matched whatever its case. The main file
  // comes from unit 1 and keeps its folder.
  EXPECT_TRUE(p.SetProject(dir / "p/prog.PJT"));
  EXPECT_EQ(p.ProjectName, "prog");
  EXPECT_EQ(p.MainFileName, "sub/unit1");
  EXPECT_TRUE(p.ProjectLinked);
  // The unit is shown only when the main file differs from the project's name, as it did not for
  // "test" above.
  EXPECT_EQ(ProjectStatusText(p), "Pjt: prog     Unit: sub/unit1");
  // The object, source and ".?" extensions and the "(main)" mark are all removed, leaving one form
  // of the name.
  for (const char* name : {"unit2", "unit2.o", "unit2.c", "unit2.?", "unit2.c (main)"}) {
    p.SetMainFile(name);
    EXPECT_EQ(p.MainFileName, "unit2") << name;
  }
  EXPECT_TRUE(p.SetProject(""));
  EXPECT_FALSE(p.IsOpen());
  EXPECT_EQ(ProjectStatusText(p), "");
  // A file the compile wrote beside the project, opened first: the project
  // is its base name, not "p6.sta"; so is it for the dump the IDE shows of
  // a COD or COFF file.
  for (const char* output : {"p/p6.sta", "p/p6.LST", "p/p6.esym", "p/p6.cod.txt", "p/p6.COF.txt"}) {
    // Closes the project before each name, because these names must be resolved with nothing open.
    p.SetProject("");
    EXPECT_TRUE(p.SetProject(dir / output)) << output;
    EXPECT_EQ(p.ProjectName, "p6") << output;
    EXPECT_EQ(ProjectStatusText(p), "Pjt: p6") << output;
  }
  p.SetProject(dir / "p/notes.txt");
  EXPECT_EQ(p.ProjectName, "notes.txt") << "other files keep their whole name";
}

TEST_F(ProjectTest, ActionGroupsFollowTheOutputFiles) {
  ProjectState p;
  p.SetProject(dir.Write("p/prog.c", ""));
  ProjectActionStates s = UpdateProjectActions(p);
  EXPECT_TRUE(s.includeDirs);
  EXPECT_FALSE(s.group3 || s.listFile || s.callTree || s.statistics);
  for (const char* f : {"p/prog.sym", "p/prog.lst", "p/prog.tre", "p/prog.sta"}) dir.Write(f, "");
  // The states are a snapshot of the files present at the time of the call, so they have to be
  // asked for again after the files are written.
  s = UpdateProjectActions(p);
  EXPECT_TRUE(s.group3 && s.listFile && s.callTree && s.statistics);
  p.SetMainFile("unit");  // a unit needs its own .osym
  // prog.sym still exists, but the group now follows the main file `unit`, which has no symbol
  // file yet.
  EXPECT_FALSE(UpdateProjectActions(p).group3);
  dir.Write("p/unit.osym", "");
  EXPECT_TRUE(UpdateProjectActions(p).group3);
}
