/*
 * Plans, runs and checks the build of a program made of several units. UnitBuildSteps turns the
 * file lists into ordered steps, and RunUnitBuild hands them to the caller's function until one
 * reports failure. UnitListProblem is a separate check that returns the first problem it finds.
 */
#include "unit_build.h"

#include <unordered_set>

#include "platform/paths.h"
#include "platform/text.h"

namespace kx {

std::vector<UnitBuildStep> UnitBuildSteps(const BuildFileLists& lists, UnitBuildRule rule) {
  std::vector<UnitBuildStep> steps;
  const bool project = rule != UnitBuildRule::BuildFile;
  // Counts the objects listed, not the sources to compile, so an empty compile list can still give
  // a lone link step.
  const bool link = rule != UnitBuildRule::UnlinkedProject && lists.objects.size() > 1;
  for (size_t i = lists.compile.size(); i-- > 0;) {
    // Entry 0 comes last: for a, b, c an unlinked project gives E c, E b, C a.
    const bool object = project ? i > 0 || rule == UnitBuildRule::LinkedProject : lists.objects.size() != 1;
    steps.push_back({object ? 'E' : 'C', lists.compile[i]});
  }
  if (link) steps.push_back({'L', LinkText(lists)});
  return steps;
}

bool RunUnitBuild(const std::vector<UnitBuildStep>& steps, const std::function<bool(const UnitBuildStep&)>& run) {
  for (const UnitBuildStep& step : steps)
    if (run(step)) return true;
  return false;
}

namespace {

// The compiler's file table holds 201 source files; a link takes one for
// its own source and at least one for each unit object.
constexpr size_t kMaxLinkedObjects = 200;

}  // namespace

std::string UnitListProblem(const BuildFileLists& lists, const std::string& folder, const std::string& buildFile) {
  if (lists.units.empty()) return "no unit is named in " + buildFile;
  std::unordered_set<std::string> seen;
  // Compared in lower case, so names that differ in case alone count as the same unit.
  for (const std::string& unit : lists.units)
    if (!seen.insert(plat::LowerCase(plat::JoinPath(folder, unit))).second)
      return "the unit " + unit + " is named more than once in " + buildFile;
  if (lists.objects.size() > kMaxLinkedObjects)
    return buildFile + " links " + std::to_string(lists.objects.size()) + " unit objects; a program holds at most " +
           std::to_string(kMaxLinkedObjects) + " (201 source files with the link's own)";
  for (const std::string& source : lists.compile) {
    const std::string path = plat::JoinPath(folder, source);
    if (!plat::FileExists(path)) return "the unit source " + path + " named in " + buildFile + " does not exist";
  }
  return "";
}

}  // namespace kx
