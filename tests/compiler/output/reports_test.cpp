// The project file, the call tree and statistics and the extended symbol
// file of small programs.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "output/kx_out_project.h"
#include "output/kx_out_tree.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "platform/ini_file.h"
#include "projectfileu.h"

namespace outputtest {
namespace {

const char kProgram[] = R"(#device PIC12F509
int8 total;
int8 add(int8 a, int8 b) {
  return a + b;
}
void step(void) {
  total = add(total, 3);
}
void main() {
  total = 1;
  step();
  step();
}
)";

Options WithProject() {
  Options o;
  o.option_bits = 0;
  return o;
}

TEST_F(OutputTest, NewProjectFileFromTheTemplate) {
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  ExpectGolden("prog.pjt", "new.pjt");
  plat::IniFile ini(dir / "prog.pjt");
  EXPECT_EQ(ini.ReadString("PROJECT", "Processor_Text"), "PIC12F509");
  EXPECT_EQ(ini.ReadString("Target Data", "OptionString"), "-p +FB");
  EXPECT_EQ(kx::TprojectIni(dir / "prog.pjt").UnitCount(), 1);
}

TEST_F(OutputTest, ExistingProjectFileIsUpdatedInPlaceFoundIgnoringCase) {
  const std::string before =
      "[PROJECT]\r\nTarget=prog.hex\r\nProcessor=0x0000\r\nMine=kept\r\n\r\n[Target Data]\r\n"
      "OptionString=-p +FM -x\r\nFileList=old.c\r\n\r\n[Units]\r\nCount=1\r\n1=gone.o\r\n\r\n[Other]\r\nKey=1\r\n";
  dir.Write("PROG.PJT", before);
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  EXPECT_FALSE(std::filesystem::exists(dir / "prog.pjt"));
  ExpectGolden("PROG.PJT", "updated.pjt");
  EXPECT_EQ(plat::IniFile(dir / "PROG.PJT").ReadString("Target Data", "OptionString"), "-p +FB -x");
  EXPECT_EQ(kx::TprojectIni(dir / "PROG.PJT").UnitCount(), 1);
}

// The unit list of a compile holds its main source, marked " (main)": the
// symbol map's "Units:" block and the project file's [Units] show it.
TEST_F(OutputTest, MainSourceIsTheOnlyUnit) {
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  const std::string map = Read("prog.sym");
  EXPECT_NE(map.find("\r\nUnits:\r\n    " + (dir / "prog.c") + " (main)\r\n"), std::string::npos) << map;
  plat::IniFile ini(dir / "prog.pjt");
  EXPECT_EQ(ini.ReadString("Units", "1"), "prog.c (main)");
  EXPECT_EQ(ini.ReadString("Units", "Link"), "0");
}

// A second compile of the same units finds the project file saying what it
// would write: the file is left as it is (not replaced by a new one).
// Changed text (another part) is written again.
TEST_F(OutputTest, UnchangedProjectFileIsNotWrittenAgain) {
  const auto inode = [&] {
    struct stat info {};
    EXPECT_EQ(stat((dir / "prog.pjt").c_str(), &info), 0);
    return info.st_ino;
  };
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");  // the update's own FileList
  const std::string first = Read("prog.pjt");
  const ino_t written = inode();
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(Read("prog.pjt"), first);
  std::string other = kProgram;
  other.replace(other.find("12F509"), 6, "12F508");
  ASSERT_EQ(Compile(other, WithProject()), 186) << Read("prog.err");
  EXPECT_NE(inode(), written);
  EXPECT_NE(Read("prog.pjt"), first);
}

TEST_F(OutputTest, ReadOnlyProjectFileIsLeftAlone) {
  const std::string before = "[PROJECT]\r\nProcessor=0x0000\r\n";
  dir.Write("prog.pjt", before);
  chmod((dir / "prog.pjt").c_str(), 0444);
  ASSERT_EQ(Compile(kProgram, WithProject()), 186) << Read("prog.err");
  EXPECT_EQ(Read("prog.pjt"), before);
}

TEST_F(OutputTest, MissingTemplateGivesAProjectFileWithUnitsOnly) {
  const std::string install = dir.MakeDir("install");
  std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", install + "/devices4.dat");
  std::filesystem::create_directory_symlink(SUITE_ROOT_DIR "/Devices", install + "/Devices");
  std::filesystem::create_symlink(SUITE_ROOT_DIR "/devices4.dat", dir / "devices4.dat");
  Options o = WithProject();
  o.install_dir = install + "/";
  ASSERT_EQ(Compile(kProgram, o), 186) << Read("prog.err");
  EXPECT_EQ(Read("prog.pjt"), "[Units]\nCount=1\n1=prog.c (main)\nLink=0\n");
}

TEST(ProjectTemplate, CodesAreReplacedOnceAndUnknownOnesDropped) {
  const auto code = [](char letter) -> std::string {
    if (letter == 'T') return "PIC12F509";
    if (letter == 'F') return "100%Free";
    return {};
  };
  EXPECT_EQ(lusk::SUBSTITUTE_TEMPLATE_LINE("Processor_Text=%T", code), "Processor_Text=PIC12F509");
  EXPECT_EQ(lusk::SUBSTITUTE_TEMPLATE_LINE("a%Zb", code), "ab");
  EXPECT_EQ(lusk::SUBSTITUTE_TEMPLATE_LINE("%F.%F", code), "100%Free.100%Free");
}

TEST_F(OutputTest, CallTreeAndStatistics) {
  Options o;
  o.option_bits = 0x10 | 0x01 | 0x02;
  ASSERT_EQ(Compile(kProgram, o), 186) << Read("prog.err");
  ExpectGolden("prog.tre", "prog.tre");
  ExpectGolden("prog.sta", "prog.sta");
  EXPECT_TRUE(Read("prog.tre").starts_with("\xC0\xC4prog\r\n   \xC0\xC4MAIN"));
}

// A main that calls nothing is one line under the program's name; no
// line names a function that is not there.
TEST_F(OutputTest, CallTreeOfAMainThatCallsNothing) {
  Options o;
  o.option_bits = 0x10 | 0x01;
  ASSERT_EQ(Compile("#device PIC16F505\nvoid main() {\n}\n", o), 186) << Read("prog.err");
  const std::string tree = Read("prog.tre");
  const std::string main_line = "   \xC0\xC4main  0/";
  ASSERT_TRUE(tree.starts_with("\xC0\xC4prog\r\n" + main_line)) << tree;
  EXPECT_TRUE(tree.ends_with("  Ram=0\r\n")) << tree;
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 2) << tree;
}

// The segment map of the statistics counts as free exactly the words of a
// segment the HEX file leaves empty, on a four-page part whose pages each
// carry entry stubs.
TEST_F(OutputTest, StatisticsFreeWordsAreThoseTheHexLeaves) {
  Options o;
  o.option_bits = 0x10 | 0x02;
  const std::string pages = testsupport::ReadFile(ACCEPTANCE_DIR "/programs/pages.c");
  ASSERT_EQ(Compile("#device PIC16F57 *=8\n" + pages, o), 186) << Read("prog.err");
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(Read("prog.hex"), words, error)) << error;
  const std::string statistics = Read("prog.sta");
  std::istringstream lines(statistics.substr(statistics.find(" Segment")));
  int segments = 0;
  for (std::string line; std::getline(lines, line);) {
    unsigned first = 0, last = 0;
    int used = 0, free = 0;
    if (std::sscanf(line.c_str(), "%5x-%5x %d %d", &first, &last, &used, &free) != 4) continue;
    ++segments;
    int empty = 0;
    for (unsigned a = first; a <= last; ++a) empty += words.count(a) == 0;
    EXPECT_EQ(free, empty) << line;
    EXPECT_EQ(used, int(last - first + 1) - empty) << line;
  }
  EXPECT_EQ(segments, 5) << statistics;
}

// Locals that do not fit stop the link at their function, which the call
// tree marks; a complete link marks nothing (the golden above).
TEST_F(OutputTest, CallTreeMarksTheFunctionWhoseLocalsStoppedTheLink) {
  const char source[] = R"(#device PIC16C54
int8 total;
void big(void) {
  int8 a[30];
  a[total] = 1;
  total = a[2];
}
void main() {
  big();
  big();
}
)";
  ASSERT_EQ(Compile(source), 63) << Read("prog.err");
  lusk::WRITE_TREE_OR_STATISTICS(dir / "prog.TRE");
  const std::string tree = Read("prog.tre");
  EXPECT_NE(tree.find("\xC4" "big  Ram=31 <==\r\n"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("MAIN  Ram=0 <=="), std::string::npos) << tree;
}

TEST(Statistics, DurationText) {
  EXPECT_EQ(lusk::DURATION_TEXT(1), "1 minutes");
  EXPECT_EQ(lusk::DURATION_TEXT(65), "1 hours, 5 minutes");
}

const char kDocumented[] = R"(#device PIC12F509
#define N 10 // count
////////////////////////
int8 value;  // the value
/* Adds one.
   ----------
   Second line. */
void bump(void) {
  value++;
}
/**helper Does nothing. */
int8 spare;
#nolist
int8 quiet;
#list
void main() {
  value = N;
  bump();
}
)";

TEST_F(OutputTest, ExtendedSymbolFile) {
  ASSERT_EQ(Compile(kDocumented), 186) << Read("prog.err");
  const std::string esym = Read("prog.esym");
  for (const char* line : {"D G \"N\" 0 2 \"10\" \"count\"\r\n", "V G \"value\" 0 4 \"int8\" \"the value\"\r\n",
                           "C L \"bump\" 0 5 2 \"FUNCTION\"\r\n", "v G \"quiet\""}) {
    EXPECT_NE(esym.find(line), std::string::npos) << line << "\n" << esym;
  }
  EXPECT_NE(esym.find("\"*helper\""), std::string::npos) << esym;
}

// A comment block before a function head is that function's and comes
// before its record, where the documentation generator looks for it; one
// between two functions belongs to the second. A documentation comment
// before a directive is written in its global form.
TEST_F(OutputTest, ExtendedSymbolCommentsStandBeforeTheirFunction) {
  ASSERT_EQ(Compile("#device PIC12F509\n/**:Overview\n   The program.\n*/\n#define N 1\n"
                    "// first\nvoid one(void) {\n}\n// second\nvoid two(void) {\n}\n"
                    "void main() {\n  one();\n  two();\n}\n"),
            186)
      << Read("prog.err");
  const std::string esym = Read("prog.esym");
  const std::vector<const char*> order = {"C G \"\" 0 2 2 \"*:Overview\"\r\n", "D G \"N\" 0 5",
                                          "C L \"one\" 0 6 1 \"FUNCTION\"\r\nF G \"one\" 0 7",
                                          "C L \"two\" 0 9 1 \"FUNCTION\"\r\nF G \"two\" 0 10"};
  size_t at = 0;
  for (const char* record : order) {
    const size_t found = esym.find(record, at);
    ASSERT_NE(found, std::string::npos) << record << "\n" << esym;
    at = found;
  }
}

TEST_F(OutputTest, UncreatableExtendedSymbolFileLeavesTheCompileAlone) {
  std::filesystem::create_directory(dir / "prog.esym");
  EXPECT_EQ(Compile(kDocumented), 186) << Read("prog.err");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "prog.esym"));
}

TEST_F(OutputTest, ExtendedSymbolFileThatCannotBeWrittenIsReported) {
  std::filesystem::create_symlink("/dev/full", dir / "prog.esym");
  EXPECT_EQ(Compile(kDocumented), 114);
  EXPECT_NE(Read("prog.err").find("prog.esym"), std::string::npos) << Read("prog.err");
}

}  // namespace
}  // namespace outputtest
