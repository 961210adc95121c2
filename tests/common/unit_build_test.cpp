// The unit-build loop of the IDE's Build and of Vixc's BUILD=: one table of
// the steps each rule takes, and the run that stops at the first failure.
#include "unit_build.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using kx::UnitBuildRule;

// The steps as "E lib.c, C prog.c, L ..." for the table.
std::string Steps(const kx::BuildFileLists& lists, UnitBuildRule rule) {
  // The separator is left out while the text is empty, so an empty step list gives an empty
  // string.
  std::string text;
  for (const kx::UnitBuildStep& step : kx::UnitBuildSteps(lists, rule))
    text += (text.empty() ? "" : ", ") + std::string(1, step.kind) + " " + step.name;
  return text;
}

// Units are compiled from the last entry of the list to the first, so prog.c comes at the end. The
// link step depends on the rule and on the number of objects: a linked project with three objects
// ends in L, with one object it ends at E prog.c.
TEST(UnitBuild, StepsOfEachRule) {
  const std::vector<std::string> three = {"prog.c", "lib.c", "third.c"};
  const std::vector<std::string> threeObjects = {"prog.o", "lib.o", "third.o"};
  // The link names the objects in list order, prog.o first, although the units are compiled the
  // other way round.
  const std::string link = "L LINK=prog.hex=prog.o,lib.o,third.o";
  struct Row {
    const char* what;
    // compile holds the units still to be compiled and objects what the link takes, so an empty
    // compile list with three objects still gives the link step.
    UnitBuildRule rule;
    std::vector<std::string> compile, objects;
    std::string expected;
  } rows[] = {
      {"linked project: all objects, the last first, then the link", UnitBuildRule::LinkedProject, three,
       threeObjects, "E third.c, E lib.c, E prog.c, " + link},
      {"linked project, all up to date: only the link", UnitBuildRule::LinkedProject, {}, threeObjects, link},
      {"linked project of one object: no link", UnitBuildRule::LinkedProject, {"prog.c"}, {"prog.o"}, "E prog.c"},
      {"unlinked project: the first entry a whole program, no link", UnitBuildRule::UnlinkedProject, three,
       {"lib.o", "third.o"}, "E third.c, E lib.c, C prog.c"},
      {"unlinked project, first unit up to date: objects only", UnitBuildRule::UnlinkedProject,
       {"lib.c", "third.c"}, {"lib.o", "third.o"}, "E third.c, C lib.c"},
      {"build file of units: objects, then the link", UnitBuildRule::BuildFile, three, threeObjects,
       "E third.c, E lib.c, E prog.c, " + link},
      {"build file of one program: a whole program, no link", UnitBuildRule::BuildFile, {"prog.c"}, {"prog.o"},
       "C prog.c"},
      {"build file with its objects up to date: only the link", UnitBuildRule::BuildFile, {}, threeObjects, link},
      {"empty lists: nothing", UnitBuildRule::BuildFile, {}, {}, ""},
  };
  for (const Row& row : rows) {
    kx::BuildFileLists lists;
    lists.hexName = "prog.hex";
    lists.compile = row.compile;
    lists.objects = row.objects;
    EXPECT_EQ(Steps(lists, row.rule), row.expected) << row.what;
  }
}

TEST(UnitBuild, TheFirstFailedStepEndsTheBuild) {
  const std::vector<kx::UnitBuildStep> steps = {{'E', "c.c"}, {'E', "b.c"}, {'E', "a.c"}, {'L', "LINK=p.hex=a.o"}};
  // The range goes one past the last step, so the final round has no failing step and covers a
  // build that runs to its end.
  for (size_t failing = 0; failing <= steps.size(); ++failing) {
    std::vector<kx::UnitBuildStep> ran;
    const bool failed = kx::RunUnitBuild(steps, [&](const kx::UnitBuildStep& step) {
      ran.push_back(step);
      // The current step is already in ran, so its size is the step's index plus one: with failing
      // = 1 the second call sees size 2 and returns true, which means failure.
      return ran.size() == failing + 1;
    });
    EXPECT_EQ(failed, failing < steps.size());
    // The failed step itself counts as run: failing = 1 leaves c.c and b.c. With failing = 4 the
    // sum would be 5, so it is held to the four steps there are.
    EXPECT_EQ(ran, std::vector<kx::UnitBuildStep>(steps.begin(), steps.begin() + long(std::min(failing + 1, steps.size()))));
  }
}

// An empty problem text means the lists can be built. Unit names are compared without regard to
// case, so LIB repeats lib, and the message shows the later spelling.
TEST(UnitBuild, ListsThatCannotBeBuilt) {
  testsupport::TempDir dir;
  dir.Write("prog.c", "");
  dir.Write("lib.c", "");
  struct Row {
    std::vector<std::string> units, compile;
    std::string problem;
  } rows[] = {
      {{"prog", "lib"}, {"prog.c", "lib.c"}, ""},
      {{"prog", "lib", "LIB"}, {"lib.c"}, "the unit LIB is named more than once in p.pjt"},
      {{"prog", "gone"}, {"gone.c"}, "the unit source " + dir / "gone.c" + " named in p.pjt does not exist"},
      {{}, {}, "no unit is named in p.pjt"},
  };
  for (const Row& row : rows) {
    kx::BuildFileLists lists;
    lists.units = row.units;
    lists.compile = row.compile;
    // Sources are looked up in the folder passed here, which is why the message for gone.c carries
    // its full path.
    EXPECT_EQ(kx::UnitListProblem(lists, dir.path(), "p.pjt"), row.problem);
  }
  // More objects than a link holds is known before any unit is compiled.
  kx::BuildFileLists lists;
  lists.units = {"prog"};
  lists.compile = {"prog.c"};
  // 200 is the highest count accepted. The same name repeated also shows that objects, unlike
  // units, are not checked for duplicates.
  lists.objects.assign(200, "prog.o");
  EXPECT_EQ(kx::UnitListProblem(lists, dir.path(), "p.pjt"), "");
  lists.objects.push_back("lib.o");
  EXPECT_EQ(kx::UnitListProblem(lists, dir.path(), "p.pjt"),
            "p.pjt links 201 unit objects; a program holds at most 200 (201 source files with the link's own)");
}

// A unit named 100,000 times is found in one pass over the project file
// (the benchmark in commandline/bench times it).
TEST(UnitBuild, AProjectListingOneUnitManyTimesIsRefused) {
  testsupport::TempDir dir;
  dir.Write("unit.c", "");
  // Count has to agree with the number of entries the loop writes, which are numbered from 1.
  std::string project = "[Units]\r\nCount=3000\r\n";
  for (int i = 1; i <= 3000; ++i) project += std::to_string(i) + "=unit.c\r\n";
  dir.Write("many.pjt", project + "Link=1\r\n");
  const kx::BuildFileLists lists = kx::GetBuildFileLists(dir / "many.pjt", false);
  // Reading the project keeps the repeats; it is UnitListProblem that refuses them. It names the
  // unit without its extension, so unit.c reads as "the unit unit".
  EXPECT_EQ(lists.units.size(), 3000u);
  EXPECT_EQ(kx::UnitListProblem(lists, dir.path(), "many.pjt"), "the unit unit is named more than once in many.pjt");
}

}  // namespace
