// Builds of several units without windows: unit lists, the out-of-date
// rule, the link text and what Clean may delete.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "temp_dir.h"
#include "tesk_project_build.h"

using namespace shell;
using testsupport::SetFileTime;

namespace {

// Checks which units a build compiles and links, and which files Clean may delete, using file
// times set by hand in place of the clock. The fixture is a linked project of three units in which
// nothing is out of date: sources at 1000, a shared header at 1500, objects and symbol files at
// 2000. Each test changes one thing, such as a time, a missing object or the project text, and
// reads the lists again.
class ProjectBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries carry marks and different extensions, yet they are read as the units main, a and
    // lib. The third is named by its object and is still compiled from lib.c.
    dir.Write("p/prog.pjt", "[Units]\nCount=3\n1=main.c (main)\n2=a.c\n3=lib.o (#import)\nLink=1\n");
    for (const char* unit : {"main", "a", "lib"}) {
      const std::string base = std::string("p/") + unit;
      SetFileTime(dir.Write(base + ".c", "x"), 1000);
      SetFileTime(dir.Write(base + ".o", "o"), 2000);
      SetFileTime(dir.Write(base + ".osym", "Project Files:\n    " + std::string(unit) + ".c\n    inc.h\n    far.c (link)\n\n"), 2000);
    }
    SetFileTime(dir.Write("p/inc.h", "h"), 1500);
    SetFileTime(dir.Write("p/far.c", "x"), 9000);  // a " (link)" source never counts
  }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(ProjectBuildTest, UpToDateUnitsAreNotCompiled) {
  BuildFileLists l = GetBuildFileLists(dir / "p/prog.pjt", false);
  EXPECT_EQ(l.units, (std::vector<std::string>{"main", "a", "lib"}));
  EXPECT_EQ(l.objects, (std::vector<std::string>{"main.o", "a.o", "lib.o"}));
  EXPECT_TRUE(l.compile.empty());
  EXPECT_EQ(LinkText(l), "LINK=prog.hex=main.o,a.o,lib.o");
  // With true, every unit is listed whatever its file times are.
  EXPECT_EQ(GetBuildFileLists(dir / "p/prog.pjt", true).compile, (std::vector<std::string>{"main.c", "a.c", "lib.c"}));

  // 3000 is later than the 2000 of the objects, and all three symbol files name inc.h, so all
  // three units are due.
  SetFileTime(dir / "p/inc.h", 3000);  // a header changed after the units were compiled
  EXPECT_EQ(GetBuildFileLists(dir / "p/prog.pjt", false).compile, (std::vector<std::string>{"main.c", "a.c", "lib.c"}));
  SetFileTime(dir / "p/inc.h", 1500);
  std::filesystem::remove(dir / "p/a.o");
  EXPECT_EQ(GetBuildFileLists(dir / "p/prog.pjt", false).compile, std::vector<std::string>{"a.c"});
  // The newest of a.c (1000) and inc.h (1500). far.c is at 9000 but is marked "(link)", so it is
  // passed over.
  EXPECT_DOUBLE_EQ(NewestProjectFileTime(dir / "p/a.osym"), 1500);
}

TEST_F(ProjectBuildTest, WithoutLinkTheMainUnitIsNoObject) {
  // The same units without Link=1: main.o drops out of the objects although the file exists.
  dir.Write("p/prog.pjt", "[Units]\nCount=2\n1=main.c (main)\n2=a.c\n");
  const BuildFileLists l = GetBuildFileLists(dir / "p/prog.pjt", false);
  EXPECT_EQ(l.objects, std::vector<std::string>{"a.o"});
  EXPECT_TRUE(l.compile.empty());
}

TEST_F(ProjectBuildTest, ProgramsWithoutProjectFile) {
  // One unit: up to date with its .sym and .hex.
  SetFileTime(dir.Write("q/one.c", "x"), 1000);
  EXPECT_EQ(GetBuildFileLists(dir / "q/one.c", false).compile, std::vector<std::string>{"one.c"});
  SetFileTime(dir.Write("q/one.sym", "Project Files:\n    one.c\n\n"), 2000);
  SetFileTime(dir.Write("q/one.hex", ""), 2000);
  EXPECT_TRUE(GetBuildFileLists(dir / "q/one.c", false).compile.empty());
  // Imported units: the program itself always compiles (no object list).
  dir.Write("q/one.sym", "Imported Files:\n    lib.o\n\nProject Files:\n    one.c\n\n");
  SetFileTime(dir / "q/one.sym", 2000);
  const BuildFileLists l = GetBuildFileLists(dir / "q/one.c", false);
  EXPECT_EQ(l.units, (std::vector<std::string>{"one", "lib"}));
  EXPECT_TRUE(l.objects.empty());
  // one.sym and one.hex are both at 2000 and one.c is at 1000, which counted as up to date above.
  // The import is what makes the program compile now.
  EXPECT_EQ(l.compile.front(), "one.c");
}

TEST_F(ProjectBuildTest, CleanDeletesOnlyOutputsInsideTheProject) {
  dir.Write("outside.txt", "keep");
  // Besides the two real outputs, the list names a source, a path that climbs out of the folder,
  // an absolute path, a file that is not there and one reached through a link.
  dir.Write("p/prog.sym", "Output Files:\n    Errors:      prog.err\n    Hex:         prog.hex\n"
                           "    Source:      main.c\n    Escape:      ../outside.txt\n    Abs:         /etc/passwd\n"
                           "    Missing:     gone.lst\n    Link:        linked/x.lst\n\n");
  dir.Write("p/prog.err", "");
  dir.Write("p/prog.hex", "");
  // p/linked points to the folder above, so linked/x.lst is really the x.lst outside the project.
  // The path looks local, so it has to be resolved to see that.
  std::filesystem::create_directory_symlink(dir.path(), dir / "p/linked");
  dir.Write("x.lst", "keep");
  EXPECT_EQ(CleanableOutputFiles(dir / "p/", "prog"), (std::vector<std::string>{dir / "p/prog.err", dir / "p/prog.hex"}));
}
